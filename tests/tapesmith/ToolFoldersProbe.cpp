// SPDX-License-Identifier: MIT
// Prints where a program finds its helper programs and headers
// when run from wherever this executable has been copied to.
#include <ToolEnvironment.h>

#include <stdio.h>

int
main()
{
	printf("%s\n%s\n", HelperProgramFolder().c_str(), ProgramHeaderFolder().c_str());
	return 0;
}

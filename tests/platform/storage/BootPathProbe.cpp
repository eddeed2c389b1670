// Prints where the platform finds its helper programs and headers when run
// from wherever this executable has been copied to.
#include <BootPath.h>

#include <stdio.h>

int
main()
{
	printf("%s\n%s\n", helper_program_folder().c_str(), platform_header_folder().c_str());
	return 0;
}

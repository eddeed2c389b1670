// SPDX-License-Identifier: MIT
// listres FILE: prints each resource of FILE as TYPE ID NAME SIZE, one a line.

#include <File.h>
#include <Resources.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

int
main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: listres FILE\n");
		return 1;
	}
	BFile file(argv[1], B_READ_ONLY);
	if (file.InitCheck() != B_OK) {
		fprintf(stderr, "listres: cannot open %s: %s\n", argv[1], strerror(errno));
		return 1;
	}
	BResources resources;
	if (resources.SetTo(&file, false) != B_OK) {
		fprintf(stderr, "listres: %s is not an executable with readable resources\n", argv[1]);
		return 1;
	}
	type_code type;
	int32 id;
	const char* name;
	size_t size;
	for (int32 index = 0; resources.GetResourceInfo(index, &type, &id, &name, &size); index++) {
		printf("'%c%c%c%c' %d \"%s\" %zu\n", (char)(type >> 24), (char)(type >> 16),
			(char)(type >> 8), (char)type, (int)id, name, size);
	}
	return 0;
}

// SPDX-License-Identifier: MIT
// mimeset FILE...: sets each file's MIME type, found from its contents by
// libmagic, in the extended attribute user.mime_type. On a file system that
// keeps no user attributes it warns and goes on; a file that cannot be read
// is an error (exit status 1, after the other files have been done).

#include <errno.h>
#include <magic.h>
#include <stdio.h>
#include <string.h>
#include <sys/xattr.h>
#include <unistd.h>

int
main(int argc, char** argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: mimeset FILE...\n");
		return 1;
	}
	magic_t cookie = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
	if (cookie == NULL || magic_load(cookie, NULL) != 0) {
		fprintf(stderr, "mimeset: cannot load the file type database: %s\n",
			cookie != NULL ? magic_error(cookie) : strerror(errno));
		return 1;
	}

	int status = 0;
	for (int index = 1; index < argc; index++) {
		const char* path = argv[index];
		if (access(path, R_OK) != 0) {
			fprintf(stderr, "mimeset: cannot open %s: %s\n", path, strerror(errno));
			status = 1;
			continue;
		}
		const char* type = magic_file(cookie, path);
		if (type == NULL) {
			fprintf(stderr, "mimeset: cannot tell the type of %s: %s\n", path,
				magic_error(cookie));
			status = 1;
			continue;
		}
		if (setxattr(path, "user.mime_type", type, strlen(type), 0) != 0) {
			if (errno == ENOTSUP) {
				fprintf(stderr, "mimeset: warning: the file system of %s keeps no "
					"user attributes; its type (%s) was not recorded\n", path, type);
				continue;
			}
			fprintf(stderr, "mimeset: cannot set the type of %s: %s\n", path,
				strerror(errno));
			status = 1;
		}
	}
	magic_close(cookie);
	return status;
}

// SPDX-License-Identifier: MIT
// mimeset FILE...: sets each file's MIME type, found from its contents by
// libmagic, in the extended attribute user.mime_type. On a file system that
// keeps no user attributes it warns and goes on; a file that cannot be read
// is an error (exit status 1, after the other files have been done). Each
// file is opened once: its type is read from that descriptor and recorded
// through it, so both are of the same file.

#include <errno.h>
#include <fcntl.h>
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
	// libmagic reads up to 7 MiB of a file by default; a type is told by its
	// first bytes (an executable's by its headers, read apart), and a large
	// program would otherwise be read whole at every build.
	const size_t bytesRead = 1 << 20;
	magic_t cookie = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
	if (cookie == NULL || magic_load(cookie, NULL) != 0
			|| magic_setparam(cookie, MAGIC_PARAM_BYTES_MAX, &bytesRead) != 0) {
		fprintf(stderr, "mimeset: cannot load the file type database: %s\n",
			cookie != NULL ? magic_error(cookie) : strerror(errno));
		return 1;
	}

	int status = 0;
	for (int index = 1; index < argc; index++) {
		const char* path = argv[index];
		int file = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
		if (file < 0) {
			fprintf(stderr, "mimeset: cannot open %s: %s\n", path, strerror(errno));
			status = 1;
			continue;
		}
		const char* type = magic_descriptor(cookie, file);
		if (type == NULL) {
			fprintf(stderr, "mimeset: cannot tell the type of %s: %s\n", path,
				magic_error(cookie));
			status = 1;
		} else if (fsetxattr(file, "user.mime_type", type, strlen(type), 0) != 0) {
			if (errno == ENOTSUP) {
				fprintf(stderr, "mimeset: warning: the file system of %s keeps no "
					"user attributes; its type (%s) was not recorded\n", path, type);
			} else {
				fprintf(stderr, "mimeset: cannot set the type of %s: %s\n", path,
					strerror(errno));
				status = 1;
			}
		}
		close(file);
	}
	magic_close(cookie);
	return status;
}

// opsift FILE: rewrites FILE in place so that it holds only the BF command
// characters +-<>[]., in their order, on one line with no line feed. The new
// contents go to a temporary file beside FILE, which then replaces it, so a
// failure leaves FILE as it was.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

int
fail(const char* action, const std::string& path)
{
	fprintf(stderr, "opsift: cannot %s %s: %s\n", action, path.c_str(), strerror(errno));
	return 1;
}

bool
is_command(unsigned char byte)
{
	switch (byte) {
		case '+': case '-': case '<': case '>': case '[': case ']': case '.': case ',':
			return true;
		default:
			return false;
	}
}

}	// namespace


int
main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: opsift FILE\n");
		return 1;
	}
	const std::string path = argv[1];

	int input = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (input < 0)
		return fail("open", path);
	struct stat info;
	if (fstat(input, &info) != 0)
		return fail("examine", path);
	if (!S_ISREG(info.st_mode)) {
		fprintf(stderr, "opsift: %s is not a regular file\n", path.c_str());
		return 1;
	}

	std::string program;
	char buffer[65536];
	for (;;) {
		ssize_t count = read(input, buffer, sizeof(buffer));
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return fail("read", path);
		if (count == 0)
			break;
		for (ssize_t index = 0; index < count; index++) {
			if (is_command(buffer[index]))
				program.push_back(buffer[index]);
		}
	}
	close(input);

	std::string temporary = path + ".XXXXXX";
	int output = mkostemp(temporary.data(), O_CLOEXEC);
	if (output < 0)
		return fail("create a file beside", path);
	size_t done = 0;
	while (done < program.size()) {
		ssize_t count = write(output, program.data() + done, program.size() - done);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0) {
			int error = errno;
			unlink(temporary.c_str());
			errno = error;
			return fail("write", temporary);
		}
		done += count;
	}
	if (fchmod(output, info.st_mode & 07777) != 0 || close(output) != 0
		|| rename(temporary.c_str(), path.c_str()) != 0) {
		int error = errno;
		unlink(temporary.c_str());
		errno = error;
		return fail("replace", path);
	}
	return 0;
}

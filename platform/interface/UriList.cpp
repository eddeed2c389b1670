// SPDX-License-Identifier: MIT
// The first local path of a text/uri-list; see UriList.h.
#include "UriList.h"

#include <limits.h>
#include <string.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Turns a dropped list into one local path, giving an empty string as soon as a check fails.
// FirstLocalPath picks the line, strips scheme and host, then decodes the rest before its last
// checks, so escapes cannot hide a forbidden byte.
int
HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// The bytes a URI's path stands for; false on a broken escape.
bool
Unescape(const std::string& escaped, std::string* path)
{
	path->clear();
	for (size_t i = 0; i < escaped.size(); i++) {
		if (escaped[i] != '%') {
			*path += escaped[i];
			continue;
		}
		// Both digits must be there: for "%41" at 0, 2 < 3 holds and 4 * 16 + 1 gives 65, 'A';
		// "%4" is refused.
		int high = i + 2 < escaped.size() ? HexValue(escaped[i + 1]) : -1;
		int low = i + 2 < escaped.size() ? HexValue(escaped[i + 2]) : -1;
		if (high < 0 || low < 0)
			return false;
		*path += (char)(high * 16 + low);
		i += 2;
	}
	return true;
}

bool
IsThisHost(const std::string& host)
{
	if (host.empty() || host == "localhost")
		return true;
	// The last byte is kept from gethostname, so even a name filling the rest ends in NUL.
	char name[HOST_NAME_MAX + 1] = {};
	return gethostname(name, sizeof(name) - 1) == 0 && host == name;
}

}	// namespace


std::string
FirstLocalPath(const std::string& uriList)
{
	size_t start = 0;
	std::string uri;
	while (start < uriList.size()) {
		size_t end = uriList.find('\n', start);
		if (end == std::string::npos)
			end = uriList.size();
		std::string line = uriList.substr(start, end - start);
		start = end + 1;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		if (!line.empty() && line[0] != '#') {
			// The first entry decides, even when a file URI follows a different one.
			uri = line;
			break;
		}
	}
	if (uri.compare(0, 5, "file:") != 0)
		return "";
	std::string rest = uri.substr(5);
	if (rest.compare(0, 2, "//") == 0) {
		// In "//localhost/tmp" the slash is at 11, so the host is 9 characters; "///tmp" gives an
		// empty host.
		size_t slash = rest.find('/', 2);
		if (slash == std::string::npos || !IsThisHost(rest.substr(2, slash - 2)))
			return "";
		rest = rest.substr(slash);
	}
	std::string path;
	if (rest.empty() || rest[0] != '/' || !Unescape(rest, &path))
		return "";
	if (path.find('\0') != std::string::npos || path.find('\n') != std::string::npos
		|| path.find('\r') != std::string::npos)
		return "";
	return path;
}

}	// namespace BPrivate

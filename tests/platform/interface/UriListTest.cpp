// SPDX-License-Identifier: MIT
// The local path a dropped text/uri-list names.
#include "UriList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

TEST(UriList, TheFirstUriNamesTheDroppedFileOfThisMachine)
{
	char host[HOST_NAME_MAX + 1] = {};
	ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
	struct Case {
		std::string list;
		std::string path;
	};
	const Case cases[] = {
		{"file:///home/me/a.bf\r\n", "/home/me/a.bf"},
		{"file:///home/me/a.bf", "/home/me/a.bf"},
		{"file:/home/me/a.bf\n", "/home/me/a.bf"},
		{"file://localhost/tmp/x\r\n", "/tmp/x"},
		{"file://" + std::string(host) + "/tmp/x\r\n", "/tmp/x"},
		{"# from a file manager\r\nfile:///tmp/first\r\nfile:///tmp/second\r\n", "/tmp/first"},
		{"file:///tmp/with%20space%20%C3%BC%25\r\n", "/tmp/with space \u00fc%"},
		// Another machine's file, no file at all, and paths no field can hold.
		{"file://elsewhere.example/tmp/x\r\n", ""},
		{"https://example.org/a.bf\r\n", ""},
		{"file:///tmp/a%0Ab\r\n", ""},
		{"file:///tmp/a%00b\r\n", ""},
		{"file:///tmp/broken%2\r\n", ""},
		{"file:relative\r\n", ""},
		{"", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.list);
		EXPECT_EQ(BPrivate::FirstLocalPath(c.list), c.path);
	}
}

// SPDX-License-Identifier: MIT
// Reading the text/uri-list that a program drops: the local files it names.
#ifndef PLATFORM_INTERFACE_URI_LIST_H
#define PLATFORM_INTERFACE_URI_LIST_H

#include <string>

namespace BPrivate {

/// The path of the first file: URI of a text/uri-list (lines ended by CR
/// LF or LF, "#" lines comments), percent escapes decoded; "" when the first
/// URI is none of this machine's files ("file:/path", "file:///path",
/// "file://localhost/path" or this host's name), or its path holds a NUL or
/// a line break, or is not absolute.
std::string FirstLocalPath(const std::string& uriList);

}	// namespace BPrivate

#endif

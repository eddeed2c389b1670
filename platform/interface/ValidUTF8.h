// SPDX-License-Identifier: MIT
// Text from outside the kit (the clipboard, the input method, a caller) made
// fit for the text engine, which takes only valid UTF-8.
#ifndef PLATFORM_INTERFACE_VALID_UTF8_H
#define PLATFORM_INTERFACE_VALID_UTF8_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace BPrivate {

/// The bytes as valid UTF-8: every maximal invalid part of a sequence (a
/// stray continuation byte, a cut-off or overlong sequence, a surrogate, a
/// code point past U+10FFFF) becomes one U+FFFD, and NUL bytes are dropped.
/// The result ends before the first character that would take it past
/// maxBytes; only the bytes that make it up are read.
std::string MakeValidUTF8(const char* bytes, size_t length, size_t maxBytes = SIZE_MAX);

}	// namespace BPrivate

#endif

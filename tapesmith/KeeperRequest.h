// SPDX-License-Identifier: MIT
#ifndef KEEPER_REQUEST_H
#define KEEPER_REQUEST_H

#include <stdint.h>

/// What starts a request from the builder to tools/toolkeeper on their
/// socket. The program's path, its argv and its environment follow as
/// NUL-terminated strings, size bytes in all; the tool's standard error,
/// then its folder and its held descriptor when flags say so, come with the
/// header as SCM_RIGHTS. The keeper answers with the tool's exit status as
/// an int32_t once everything the tool started has ended, or with the
/// negated number of a signal that stopped the keeper itself, and the tool
/// with it.
struct RequestHeader {
	uint32_t size;
	uint32_t argumentCount;
	uint32_t environmentCount;
	uint32_t flags;
};

const uint32_t kHasFolder = 1;
const uint32_t kHasHeld = 2;

#endif

// SPDX-License-Identifier: MIT
#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

// Basic types and status codes of the platform. Kept free of includes beyond
// <stdint.h> and <stddef.h>: every produced program's compile reads this file.

#include <stddef.h>
#include <stdint.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef uint32 type_code;

enum {
	B_OK = 0,
	B_NO_ERROR = 0,
	B_ERROR = -1,
	B_BAD_VALUE = -2,
	B_NO_INIT = -3,
	B_NO_MEMORY = -4,
	B_BAD_THREAD_ID = -5,
	B_ENTRY_NOT_FOUND = -6,
	B_IO_ERROR = -7,
	B_NOT_ALLOWED = -8,
	B_BUSY = -9,
	B_TIMED_OUT = -10,
	B_BAD_HANDLER = -11,
	B_NAME_NOT_FOUND = -12
};

// Four-character codes: the first character is the most significant byte.
// Spelled in hex, because every produced program's compile reads this file and
// gcc warns about 'CSTR' unless the header is found on a system path.
enum {
	B_STRING_TYPE = 0x43535452	// 'CSTR'
};

#endif

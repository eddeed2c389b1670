// SPDX-License-Identifier: MIT
#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

// Basic types and status codes of the platform. Every produced program's
// compile reads this file, so it includes only the compiler's own <stddef.h>:
// the sized types come from the compiler's predefined names, the very types
// <stdint.h> gives int8_t and the others, without parsing the C library's
// headers in every build.

#include <stddef.h>

typedef __INT8_TYPE__ int8;
typedef __UINT8_TYPE__ uint8;
typedef __INT16_TYPE__ int16;
typedef __UINT16_TYPE__ uint16;
typedef __INT32_TYPE__ int32;
typedef __UINT32_TYPE__ uint32;
typedef __INT64_TYPE__ int64;
typedef __UINT64_TYPE__ uint64;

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

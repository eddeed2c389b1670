// SPDX-License-Identifier: MIT
#ifndef _STORAGE_DEFS_H
#define _STORAGE_DEFS_H

// Open modes of the storage kit. Light on purpose: File.h includes it, and
// every produced program's compile reads File.h.

enum {
	B_READ_ONLY = 0x0000,
	B_WRITE_ONLY = 0x0001,
	B_READ_WRITE = 0x0002,
	B_ACCESS_MODE_MASK = 0x0003,
	B_CREATE_FILE = 0x0200,
	B_FAIL_IF_EXISTS = 0x0400,
	B_ERASE_FILE = 0x0800,
	B_OPEN_AT_END = 0x1000
};

#endif

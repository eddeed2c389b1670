// SPDX-License-Identifier: MIT
#ifndef COMMAND_SIFTER_H
#define COMMAND_SIFTER_H

#include <stddef.h>
#include <stdint.h>

/// Sifts BF source a block at a time, in the source's order: keeps the
/// command characters +-<>[]., drops everything else, and follows the
/// brackets just far enough to tell at the end whether any of them matches
/// nothing. opsift and the build's copy of the source share it.
class CCommandSifter {
public:
	/// Moves the commands among the count bytes of block to its front, in
	/// their order, and returns how many there are.
	size_t Sift(char* block, size_t count);

	/// How many of the count bytes of block, from its start, are commands:
	/// what a sifting would leave where it is.
	static size_t CommandRun(const char* block, size_t count);

	/// Whether, in all that was sifted, some ‘]’ closed no ‘[’ or some ‘[’
	/// was never closed. Where they are is for a closer reading to find.
	bool BracketsUnmatched() const { return fDipped || fLevel != 0; }

private:
	/// Opens less closes so far.
	int64_t fLevel = 0;
	/// The level went below zero: a ‘]’ closed no ‘[’.
	bool fDipped = false;
};

#endif

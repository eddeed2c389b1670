// SPDX-License-Identifier: MIT
// Decoding as the Unicode standard recommends for replacement: a sequence
// ends at the first byte that cannot continue it, and that byte starts the
// next one.
#include "ValidUTF8.h"

#include <algorithm>

namespace BPrivate {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// How many continuation bytes a lead byte takes, and the range its first
// one must lie in (which rules out overlongs, surrogates and values past
// U+10FFFF); 0 for a byte that cannot start a sequence.
int
ContinuationsAfter(unsigned char lead, unsigned char* lowest, unsigned char* highest)
{
	*lowest = 0x80;
	*highest = 0xBF;
	if (lead >= 0xC2 && lead <= 0xDF)
		return 1;
	if (lead == 0xE0)
		*lowest = 0xA0;
	else if (lead == 0xED)
		*highest = 0x9F;
	if (lead >= 0xE0 && lead <= 0xEF)
		return 2;
	if (lead == 0xF0)
		*lowest = 0x90;
	else if (lead == 0xF4)
		*highest = 0x8F;
	if (lead >= 0xF0 && lead <= 0xF4)
		return 3;
	return 0;
}

}	// namespace

std::string
MakeValidUTF8(const char* bytes, size_t length, size_t maxBytes)
{
	std::string valid;
	valid.reserve(std::min(length, maxBytes));
	const unsigned char* text = (const unsigned char*)bytes;
	size_t i = 0;
	while (i < length) {
		unsigned char lead = text[i];
		if (lead < 0x80) {
			if (lead != 0) {
				if (valid.size() + 1 > maxBytes)
					break;
				valid += (char)lead;
			}
			i++;
			continue;
		}
		unsigned char lowest, highest;
		int needed = ContinuationsAfter(lead, &lowest, &highest);
		size_t end = i + 1;
		int found = 0;
		while (found < needed && end < length && text[end] >= lowest && text[end] <= highest) {
			lowest = 0x80;
			highest = 0xBF;
			end++;
			found++;
		}
		bool whole = needed > 0 && found == needed;
		if (valid.size() + (whole ? end - i : sizeof(kReplacement) - 1) > maxBytes)
			break;
		if (whole)
			valid.append(bytes + i, end - i);
		else
			valid += kReplacement;
		i = end;
	}
	return valid;
}

}	// namespace BPrivate

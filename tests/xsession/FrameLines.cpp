// SPDX-License-Identifier: MIT
#include "FrameLines.h"

namespace xsession {

// Scans rows and then columns for unbroken stretches of one colour, each stored as direction (0
// for rows), line, start, length and packed RGB, from which LineColours gathers the distinct
// colours.
std::vector<std::vector<int>>
LongRuns(const Image& image, int scale)
{
	std::vector<std::vector<int>> runs;
	auto pixel = [&image](int x, int y) {
		const unsigned char* p = (const unsigned char*)image.rgb.data() + 3 * (y * image.width + x);
		return p[0] << 16 | p[1] << 8 | p[2];
	};
	const int kPanel = 216 << 16 | 216 << 8 | 216;
	for (int across = 0; across < 2; across++) {
		int lines = across == 0 ? image.height : image.width;
		int length = across == 0 ? image.width : image.height;
		// One screen line stands for each layout pixel, so scale must be at least 1.
		for (int line = 0; line < lines; line += scale) {
			for (int start = 0; start < length;) {
				auto at = [&](int i) { return across == 0 ? pixel(i, line) : pixel(line, i); };
				int end = start;
				while (end < length && at(end) == at(start))
					end++;
				// At scale 2, a run from 10 to 70 is 60 long, passes the 48 needed and is stored
				// as start 5, length 30.
				if (end - start >= 24 * scale && at(start) != kPanel)
					runs.push_back({across, line / scale, start / scale, (end - start) / scale, at(start)});
				start = end;
			}
		}
	}
	return runs;
}

std::set<int>
LineColours(const std::vector<std::vector<int>>& runs)
{
	std::set<int> colours;
	for (const std::vector<int>& run : runs)
		colours.insert(run[4]);
	return colours;
}

}

// SPDX-License-Identifier: MIT
#include "PpmImage.h"

#include <algorithm>
#include <sstream>

namespace wsession {

// Reads the header by stream extraction and takes what follows as the pixels, which must be
// exactly width * height * 3 bytes; image may be altered even when the result is false.
bool
ReadPpm(const std::string& ppm, xsession::Image* image)
{
	std::istringstream header(ppm);
	std::string magic;
	int maximum = 0;
	header >> magic >> image->width >> image->height >> maximum;
	if (!header || magic != "P6" || maximum != 255 || image->width <= 0 || image->height <= 0)
		return false;
	// One white space ends the header.
	size_t start = (size_t)header.tellg() + 1;
	image->rgb = ppm.substr(std::min(start, ppm.size()));
	return image->rgb.size() == (size_t)image->width * image->height * 3;
}

}

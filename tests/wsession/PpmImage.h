// SPDX-License-Identifier: MIT
#ifndef PPM_IMAGE_H
#define PPM_IMAGE_H

// The pictures the compositors' screenshot tools write, as xsession's images.

#include <XSession.h>

#include <string>

namespace wsession {

/// Reads a binary PPM ("P6\n<width> <height>\n255\n" and the pixels) into
/// image; false if ppm is not one.
bool ReadPpm(const std::string& ppm, xsession::Image* image);

}

#endif

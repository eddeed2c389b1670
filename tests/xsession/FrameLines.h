// SPDX-License-Identifier: MIT
#ifndef FRAME_LINES_H
#define FRAME_LINES_H

// The frame lines of a window's picture, for telling a sharp line from one
// blurred into the panel at a scale.

#include "XSession.h"

#include <set>
#include <vector>

namespace xsession {

/// The runs of one colour at least 24 pixels long in each row and column of an
/// image, other than the panel's grey: the lines of frames, fields and buttons,
/// where text makes only short runs. Each is row or column, start, length,
/// colour, all divided by scale.
std::vector<std::vector<int>> LongRuns(const Image& image, int scale);

/// The colours of an image's long runs: its frame lines' colours.
std::set<int> LineColours(const std::vector<std::vector<int>>& runs);

}

#endif

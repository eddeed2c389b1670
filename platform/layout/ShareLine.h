// SPDX-License-Identifier: MIT
// Sharing a line's length among items.
#ifndef _SHARE_LINE_H
#define _SHARE_LINE_H

#include <vector>

/// One child along a group's main axis.
struct line_item {
	int min;
	int max;
	float weight;
};

/// The sizes of `items` laid end to end in `length` pixels. Each item gets at
/// least its minimum (the sum may then exceed `length`) and at most its
/// maximum (the sum may then fall short of it); the room between is shared in
/// proportion to the weights.
std::vector<int> ShareLine(const std::vector<line_item>& items, int length);

#endif

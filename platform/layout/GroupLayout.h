// SPDX-License-Identifier: MIT
// The arithmetic of groups, apart from views, so that it can be tested alone.
#ifndef _GROUP_LAYOUT_H
#define _GROUP_LAYOUT_H

#include <InterfaceDefs.h>
#include <MView.h>

#include <vector>

/// Pixels kept between two neighbouring children of a group, unless one of
/// them is a Space (which is itself room between items).
constexpr int kGroupSpacing = 5;

/// One child of a group as the group's arithmetic sees it.
struct group_child {
	minimax limits;	 // resolved: no -1 fields
	bool space;
};

/// What a group of `children` laid along `axis` needs: the sum of their
/// sizes along the axis and the largest across it.
minimax GroupNaturalLimits(orientation axis, const std::vector<group_child>& children);

/// The children's frames inside a group of `width` by `height` pixels, in the
/// group's own coordinates, in the order of `children`.
std::vector<layout_rect> PlaceGroupChildren(orientation axis,
	const std::vector<group_child>& children, int width, int height);

#endif

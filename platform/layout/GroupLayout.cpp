// SPDX-License-Identifier: MIT
// The arithmetic of a group: what its children need together, and where each
// goes in the room the group is given.
#include "GroupLayout.h"
#include "ShareLine.h"

#include <algorithm>

namespace {

struct extent {
	int min;
	int max;
};

extent MainExtent(orientation axis, const minimax& limits)
{
	if (axis == B_HORIZONTAL)
		return {limits.minWidth, limits.maxWidth};
	return {limits.minHeight, limits.maxHeight};
}

extent CrossExtent(orientation axis, const minimax& limits)
{
	if (axis == B_HORIZONTAL)
		return {limits.minHeight, limits.maxHeight};
	return {limits.minWidth, limits.maxWidth};
}

int GapAfter(const std::vector<group_child>& children, size_t i)
{
	if (i + 1 >= children.size() || children[i].space || children[i + 1].space)
		return 0;
	return kGroupSpacing;
}

int TotalGaps(const std::vector<group_child>& children)
{
	int gaps = 0;
	for (size_t i = 0; i < children.size(); i++)
		gaps += GapAfter(children, i);
	return gaps;
}

} // namespace

minimax GroupNaturalLimits(orientation axis, const std::vector<group_child>& children)
{
	const bool onlySpaces = std::all_of(children.begin(), children.end(),
		[](const group_child& child) { return child.space; });
	long mainMin = TotalGaps(children);
	long mainMax = mainMin;
	int crossMin = 0;
	int crossMax = 0;
	float weight = 0;
	for (const group_child& child : children) {
		const extent along = MainExtent(axis, child.limits);
		const extent across = CrossExtent(axis, child.limits);
		mainMin += along.min;
		mainMax += along.max;
		crossMin = std::max(crossMin, across.min);
		// A Space fills its line only; it neither lets the group grow across
		// the line nor makes the group eager for room in its own parent.
		if (!child.space || onlySpaces) {
			crossMax = std::max(crossMax, across.max);
			weight = std::max(weight, child.limits.weight);
		}
	}
	const int mainMinimum = static_cast<int>(std::min<long>(mainMin, kLayoutUnlimited));
	const int mainMaximum = static_cast<int>(std::clamp<long>(mainMax, mainMinimum, kLayoutUnlimited));
	crossMax = std::max(crossMax, crossMin);
	if (axis == B_HORIZONTAL)
		return minimax(mainMinimum, crossMin, mainMaximum, crossMax, weight);
	return minimax(crossMin, mainMinimum, crossMax, mainMaximum, weight);
}

std::vector<layout_rect> PlaceGroupChildren(orientation axis,
	const std::vector<group_child>& children, int width, int height)
{
	const int mainLength = axis == B_HORIZONTAL ? width : height;
	const int crossLength = axis == B_HORIZONTAL ? height : width;

	std::vector<line_item> line;
	for (const group_child& child : children) {
		const extent along = MainExtent(axis, child.limits);
		line.push_back({along.min, along.max, child.limits.weight});
	}
	const int room = mainLength - TotalGaps(children);
	const std::vector<int> sizes = ShareLine(line, room);

	// Room that no child could take is split before and after the children,
	// so a group of capped items stays centred.
	int used = 0;
	for (int size : sizes)
		used += size;
	int position = std::max(0, (room - used) / 2);

	std::vector<layout_rect> frames;
	for (size_t i = 0; i < children.size(); i++) {
		const extent across = CrossExtent(axis, children[i].limits);
		const int crossSize = std::clamp(crossLength, across.min, across.max);
		const int crossPosition = std::max(0, (crossLength - crossSize) / 2);
		if (axis == B_HORIZONTAL)
			frames.push_back({position, crossPosition, sizes[i], crossSize});
		else
			frames.push_back({crossPosition, position, crossSize, sizes[i]});
		position += sizes[i] + GapAfter(children, i);
	}
	return frames;
}

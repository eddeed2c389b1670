// SPDX-License-Identifier: MIT
// Sharing a line's length among items between their minimum and maximum, in
// proportion to their weights.
#include "ShareLine.h"

#include <algorithm>
#include <cmath>
#include <numeric>

std::vector<int> ShareLine(const std::vector<line_item>& items, int length)
{
	const size_t count = items.size();

	// Every item starts at its minimum; nothing is ever made smaller.
	std::vector<int> sizes(count);
	long spare = length;
	for (size_t i = 0; i < count; i++) {
		sizes[i] = items[i].min;
		spare -= items[i].min;
	}
	if (spare <= 0)
		return sizes;

	// Spare room is shared by weight among the items that can grow. An item
	// whose share would take it past its maximum is clamped there, and what
	// it could not take is shared again among the rest.
	std::vector<double> extra(count, 0.0);
	std::vector<bool> growing(count);
	for (size_t i = 0; i < count; i++)
		growing[i] = items[i].weight > 0 && items[i].max > items[i].min;
	double unshared = spare;
	for (;;) {
		double weights = 0;
		for (size_t i = 0; i < count; i++)
			if (growing[i])
				weights += items[i].weight;
		if (weights <= 0)
			break;
		bool clamped = false;
		for (size_t i = 0; i < count; i++) {
			if (!growing[i])
				continue;
			const int room = items[i].max - items[i].min;
			if (unshared * items[i].weight / weights >= room) {
				extra[i] = room;
				growing[i] = false;
				clamped = true;
			}
		}
		if (!clamped) {
			for (size_t i = 0; i < count; i++)
				if (growing[i])
					extra[i] = unshared * items[i].weight / weights;
			break;
		}
		unshared = spare;
		for (size_t i = 0; i < count; i++)
			if (!growing[i])
				unshared -= extra[i];
	}

	// Shares are fractional; each item takes the whole pixels of its share and
	// the pixels left over go one at a time to the largest fractions, earlier
	// items first on a tie, so equal items differ by at most one pixel.
	const long total = std::lround(std::accumulate(extra.begin(), extra.end(), 0.0));
	long handed = 0;
	for (size_t i = 0; i < count; i++) {
		const int whole = static_cast<int>(std::floor(extra[i] + 1e-9));
		sizes[i] += whole;
		handed += whole;
	}
	std::vector<size_t> order(count);
	std::iota(order.begin(), order.end(), 0);
	std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
		return extra[a] - std::floor(extra[a] + 1e-9) > extra[b] - std::floor(extra[b] + 1e-9);
	});
	for (size_t k = 0; handed < total && k < count; k++) {
		const size_t i = order[k];
		if (sizes[i] < items[i].max) {
			sizes[i]++;
			handed++;
		}
	}
	return sizes;
}

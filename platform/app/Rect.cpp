// SPDX-License-Identifier: MIT
// A rect's arithmetic: sizes, containment, intersection and moves.
#include <Rect.h>

#include <algorithm>
#include <cmath>

// Computes with the four edges directly; points on an edge count as inside. The in-place moves and
// insets do the work, and their Copy forms apply them to a copy, leaving the original alone.
int
BRect::IntegerWidth() const
{
	// Rounds up and adds no extra pixel: 10 to 20 gives 10, 10 to 20.5 gives 11.
	return (int)std::ceil(right - left);
}

int
BRect::IntegerHeight() const
{
	return (int)std::ceil(bottom - top);
}

bool
BRect::Contains(BPoint point) const
{
	return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
}

bool
BRect::Contains(const BRect& other) const
{
	return other.left >= left && other.right <= right && other.top >= top
		&& other.bottom <= bottom;
}

bool
BRect::Intersects(const BRect& other) const
{
	return IsValid() && other.IsValid() && (*this & other).IsValid();
}

// Rects that do not meet give crossed edges: 0 to 10 and 20 to 30 yield left 20, right 10.
// Intersects leaves that to IsValid.
BRect
BRect::operator&(const BRect& other) const
{
	return BRect(std::max(left, other.left), std::max(top, other.top),
		std::min(right, other.right), std::min(bottom, other.bottom));
}

BRect
BRect::operator|(const BRect& other) const
{
	// An invalid rect adds nothing, so a union can be gathered starting from one.
	if (!IsValid())
		return other;
	if (!other.IsValid())
		return *this;
	return BRect(std::min(left, other.left), std::min(top, other.top),
		std::max(right, other.right), std::max(bottom, other.bottom));
}

bool
BRect::operator==(const BRect& other) const
{
	return left == other.left && top == other.top && right == other.right
		&& bottom == other.bottom;
}

void
BRect::OffsetBy(float dx, float dy)
{
	left += dx;
	right += dx;
	top += dy;
	bottom += dy;
}

void
BRect::OffsetTo(float x, float y)
{
	OffsetBy(x - left, y - top);
}

BRect
BRect::OffsetByCopy(float dx, float dy) const
{
	BRect copy = *this;
	copy.OffsetBy(dx, dy);
	return copy;
}

BRect
BRect::OffsetToCopy(float x, float y) const
{
	BRect copy = *this;
	copy.OffsetTo(x, y);
	return copy;
}

void
BRect::InsetBy(float dx, float dy)
{
	// Both sides move, so the width shrinks by twice dx: 0 to 10 inset by 3 is 3 to 7. Nothing is
	// clamped; inset by 6 it becomes 6 to 4.
	left += dx;
	right -= dx;
	top += dy;
	bottom -= dy;
}

BRect
BRect::InsetByCopy(float dx, float dy) const
{
	BRect copy = *this;
	copy.InsetBy(dx, dy);
	return copy;
}

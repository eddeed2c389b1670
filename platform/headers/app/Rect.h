// SPDX-License-Identifier: MIT
#ifndef _RECT_H
#define _RECT_H

#include <Point.h>

/// A rectangle whose edges are all inside it: a rect from left 0 to right 9
/// covers ten pixels, and Width() is right - left, that is 9. The default
/// rect (right < left) is invalid and contains nothing.
class BRect {
public:
	constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
		: left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

	void Set(float l, float t, float r, float b) { left = l; top = t; right = r; bottom = b; }

	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	int IntegerWidth() const;
	int IntegerHeight() const;
	bool IsValid() const { return left <= right && top <= bottom; }

	BPoint LeftTop() const { return BPoint(left, top); }
	BPoint RightBottom() const { return BPoint(right, bottom); }
	BPoint LeftBottom() const { return BPoint(left, bottom); }
	BPoint RightTop() const { return BPoint(right, top); }

	bool Contains(BPoint point) const;
	bool Contains(const BRect& other) const;
	bool Intersects(const BRect& other) const;

	/// Intersection; invalid when the rects do not meet.
	BRect operator&(const BRect& other) const;
	/// The smallest rect holding both; an invalid operand is ignored.
	BRect operator|(const BRect& other) const;
	bool operator==(const BRect& other) const;
	bool operator!=(const BRect& other) const { return !(*this == other); }

	void OffsetBy(float dx, float dy);
	void OffsetBy(BPoint delta) { OffsetBy(delta.x, delta.y); }
	void OffsetTo(float x, float y);
	void OffsetTo(BPoint point) { OffsetTo(point.x, point.y); }
	BRect OffsetByCopy(float dx, float dy) const;
	BRect OffsetToCopy(float x, float y) const;
	/// Moves every edge inwards by dx, dy (outwards when negative).
	void InsetBy(float dx, float dy);
	BRect InsetByCopy(float dx, float dy) const;

	float left;
	float top;
	float right;
	float bottom;
};

#endif

// SPDX-License-Identifier: MIT
#ifndef _POINT_H
#define _POINT_H

/// A point in a view's, a window's or the screen's coordinates.
class BPoint {
public:
	// An unset point is the origin, so it cannot be told from a real (0, 0).
	constexpr BPoint() : x(0), y(0) {}
	constexpr BPoint(float newX, float newY) : x(newX), y(newY) {}

	void Set(float newX, float newY) { x = newX; y = newY; }

	BPoint operator+(const BPoint& other) const { return BPoint(x + other.x, y + other.y); }
	BPoint operator-(const BPoint& other) const { return BPoint(x - other.x, y - other.y); }
	BPoint& operator+=(const BPoint& other) { x += other.x; y += other.y; return *this; }
	BPoint& operator-=(const BPoint& other) { x -= other.x; y -= other.y; return *this; }
	// Compares exactly, without tolerance: coordinates that differ only by rounding make the
	// points unequal, and a point holding a NaN is unequal even to itself.
	bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
	bool operator!=(const BPoint& other) const { return !(*this == other); }

	float x;
	float y;
};

#endif

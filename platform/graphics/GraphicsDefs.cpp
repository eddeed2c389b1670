// SPDX-License-Identifier: MIT
// Patterns, the main screen's id and the system's colours.
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>

#include <algorithm>
#include <cmath>

// Defines the fill patterns, the main screen's id and a fixed table of system colours, and derives
// lighter or darker shades from a given colour.
const pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
const pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};
const pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

const screen_id B_MAIN_SCREEN_ID = {0};

rgb_color
ui_color(color_which which)
{
	switch (which) {
		case B_PANEL_BACKGROUND_COLOR:
		case B_CONTROL_BACKGROUND_COLOR:
			return make_color(216, 216, 216);
		case B_DOCUMENT_BACKGROUND_COLOR:
			return make_color(255, 255, 255);
		case B_CONTROL_HIGHLIGHT_COLOR:
			return make_color(102, 152, 203);
		case B_NAVIGATION_BASE_COLOR:
			return make_color(0, 0, 229);
		case B_SHINE_COLOR:
			return make_color(255, 255, 255);
		case B_SHADOW_COLOR:
		case B_PANEL_TEXT_COLOR:
		case B_DOCUMENT_TEXT_COLOR:
		case B_CONTROL_TEXT_COLOR:
			return make_color(0, 0, 0);
		case B_CONTROL_BORDER_COLOR:
			return make_color(96, 96, 96);
		case B_DISABLED_TEXT_COLOR:
			return make_color(152, 152, 152);
		case B_SELECTION_BACKGROUND_COLOR:
			return make_color(176, 196, 222);
	}
	// A constant without a case above gets the panel grey.
	return make_color(216, 216, 216);
}

rgb_color
tint_color(rgb_color color, float tint)
{
	auto channel = [tint](uint8 value) -> uint8 {
		float result;
		// Below 1 the distance to white is scaled, above 1 the value itself, and exactly 1 changes
		// nothing: 216 becomes 236 at tint 0.5 (235.5 rounded) and 108 at 1.5.
		if (tint < 1.0f)
			result = 255.0f - (255.0f - value) * tint;
		else
			result = value * (2.0f - tint);
		// Tints outside 0 to 2 can overshoot a byte: 216 at tint 3 gives -216, which is clamped to
		// 0.
		return (uint8)std::clamp(std::lround(result), 0L, 255L);
	};
	return make_color(channel(color.red), channel(color.green), channel(color.blue),
		color.alpha);
}

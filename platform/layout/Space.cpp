// SPDX-License-Identifier: MIT
// Empty room that a group may stretch.
#include <Space.h>

Space::Space()
	: MView(minimax()), BView(BRect(0, 0, 0, 0), "Space", B_FOLLOW_NONE, 0)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

Space::~Space() = default;

minimax Space::NaturalLimits()
{
	return minimax(0, 0, kLayoutUnlimited, kLayoutUnlimited, kSpaceWeight);
}

// SPDX-License-Identifier: MIT
// The running application's own icons, for windows that have none of their own.
#ifndef APP_ICON_H
#define APP_ICON_H

#include <SupportDefs.h>

#include <vector>

/// One icon of the running application, as 0xAARRGGBB pixels, rows top to
/// bottom.
struct app_icon_image {
	int32 side;
	std::vector<uint32> argb;
};

/// The icons in the running executable's own 'ICON' 101 (32 × 32) and
/// 'MICN' 101 (16 × 16) resources, large first; read once, on first use.
/// Empty when the executable carries neither.
const std::vector<app_icon_image>& app_icons();

#endif

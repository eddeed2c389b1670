// SPDX-License-Identifier: MIT
// Reading the running application's icons from its own resources, once.
#include "AppIcon.h"

#include <ColorMap.h>
#include <File.h>
#include <Resources.h>

namespace {

// Turns the executable's 8-bit icon resources into packed pixels by way of the system colour map.
// A resource that is missing, or not exactly one byte per pixel, is skipped, so the result holds
// from zero to two icons. The first call of app_icons runs this, and later calls return the same
// vector.
std::vector<app_icon_image>
LoadAppIcons()
{
	std::vector<app_icon_image> icons;
	BFile executable("/proc/self/exe", B_READ_ONLY);
	BResources resources;
	if (executable.InitCheck() != B_OK || resources.SetTo(&executable) != B_OK)
		return icons;

	struct Kind {
		type_code type;
		int32 side;
	};
	for (Kind kind : { Kind{ 'ICON', 32 }, Kind{ 'MICN', 16 } }) {
		size_t size = 0;
		const void* data = resources.LoadResource(kind.type, 101, &size);
		size_t count = size_t(kind.side) * kind.side;
		if (data == NULL || size != count)
			continue;

		std::vector<uint8> rgba(count * 4);
		cmap8_to_rgba(static_cast<const uint8*>(data), count, rgba.data());
		app_icon_image icon = { kind.side, std::vector<uint32>(count) };
		for (size_t i = 0; i < count; i++) {
			const uint8* pixel = &rgba[i * 4];
			// The bytes come as red, green, blue, alpha: FF 33 00 FF becomes 0xFFFF3300.
			icon.argb[i] = uint32(pixel[3]) << 24 | uint32(pixel[0]) << 16
				| uint32(pixel[1]) << 8 | pixel[2];
		}
		icons.push_back(icon);
	}
	return icons;
}

}	// namespace


const std::vector<app_icon_image>&
app_icons()
{
	static const std::vector<app_icon_image> sIcons = LoadAppIcons();
	return sIcons;
}

/*
 * Turns the running executable's palette icon into 32-bit pixels on the first request and gives
 * every later window the same shared pixels.
 */
#include "AppIcon.h"

#include <Application.h>
#include <ColorMap.h>
#include <File.h>
#include <Resources.h>
#include <Roster.h>
#include <Window.h>

#include <mutex>
#include <vector>

namespace {

const int32 kIconSize = 32;

// The icon as 0xAARRGGBB pixels, or empty when the executable has none.
std::vector<uint32>
LoadIcon()
{
	std::vector<uint32> pixels;
	app_info info;
	if (be_app == NULL || be_app->GetAppInfo(&info) != B_OK)
		return pixels;
	BFile executable(&info.ref, B_READ_ONLY);
	BResources resources;
	if (resources.SetTo(&executable, false) != B_OK)
		return pixels;
	size_t size = 0;
	const uint8* icon = static_cast<const uint8*>(
		resources.LoadResource('ICON', "BEOS:L:STD_ICON", &size));
	// One palette byte per pixel, so only 32 * 32 = 1024 bytes fit the dimensions later passed to
	// SetIcon.
	if (icon == NULL || size != size_t(kIconSize * kIconSize))
		return pixels;

	std::vector<uint8> rgba(size * 4);
	cmap8_to_rgba(icon, size, rgba.data());
	pixels.resize(size);
	for (size_t i = 0; i < size; i++) {
		const uint8* pixel = &rgba[i * 4];
		// Bytes 11 22 33 FF (hex) become 0xFF112233; widening first keeps the shift by 24 out of
		// int's sign bit.
		pixels[i] = uint32(pixel[3]) << 24 | uint32(pixel[0]) << 16 | uint32(pixel[1]) << 8
			| pixel[2];
	}
	return pixels;
}

}

void
SetApplicationIcon(BWindow* window)
{
	static std::once_flag loaded;
	static std::vector<uint32> pixels;
	// Concurrent first callers wait for one load. An empty result counts as loaded too, so be_app
	// must exist before the first call.
	std::call_once(loaded, [] { pixels = LoadIcon(); });
	if (!pixels.empty())
		window->SetIcon(pixels.data(), kIconSize, kIconSize);
}

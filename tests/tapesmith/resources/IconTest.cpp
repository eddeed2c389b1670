// SPDX-License-Identifier: MIT
// The icons drawn from the resources: their pixels and the hicolor PNGs.
#include "TestSupport.h"

#include <AppIcon.h>
#include <ColorMap.h>

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

struct Image {
	int width = 0;
	int height = 0;
	std::vector<uint8> rgba;
};

Image
ReadPng(const std::string& path)
{
	Image image;
	png_image png = {};
	png.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&png, path.c_str()))
		return image;
	png.format = PNG_FORMAT_RGBA;
	image.rgba.resize(PNG_IMAGE_SIZE(png));
	if (!png_image_finish_read(&png, NULL, image.rgba.data(), 0, NULL)) {
		image.rgba.clear();
		return image;
	}
	image.width = png.width;
	image.height = png.height;
	return image;
}

std::string
IconBytes(const char* name)
{
	return ReadFile(std::string(ICON_DIR) + "/" + name + ".cmap8");
}

std::set<uint8>
ColoursOf(const std::string& icon)
{
	return std::set<uint8>(icon.begin(), icon.end());
}

TEST(Icons, AboutHalfOfTheLargeIconIsTransparentAndItsCornersAreBackground)
{
	struct Case {
		const char* name;
		int side;
		double minShare, maxShare;
	};
	for (const Case& icon : { Case{ "large", 32, 0.40, 0.60 }, Case{ "mini", 16, 0.25, 0.60 } }) {
		std::string pixels = IconBytes(icon.name);
		ASSERT_EQ(pixels.size(), size_t(icon.side * icon.side)) << icon.name;
		double share = double(std::count(pixels.begin(), pixels.end(), '\xff')) / pixels.size();
		EXPECT_GE(share, icon.minShare) << icon.name;
		EXPECT_LE(share, icon.maxShare) << icon.name;
		for (size_t corner : { size_t(0), size_t(icon.side - 1), pixels.size() - icon.side,
				pixels.size() - 1 }) {
			EXPECT_EQ(uint8(pixels[corner]), B_TRANSPARENT_MAGIC_CMAP8)
				<< icon.name << " pixel " << corner;
		}
	}
}

TEST(Icons, DrawTheRobotsColoursAndTheMiniUsesNoneTheLargeLacks)
{
	std::set<uint8> large = ColoursOf(IconBytes("large"));
	std::set<uint8> mini = ColoursOf(IconBytes("mini"));
	const uint8 wanted[] = {
		index_for_color(0xff, 0x00, 0x00),	// eyes
		index_for_color(0xff, 0x99, 0x00),	// cone
		index_for_color(0xff, 0xff, 0xff),	// cone top
		index_for_color(0x99, 0x99, 0x99),	// body
		index_for_color(0x33, 0x33, 0x33),	// tracks
	};
	for (uint8 index : wanted) {
		EXPECT_EQ(large.count(index), 1u) << "large icon lacks index " << int(index);
		EXPECT_EQ(mini.count(index), 1u) << "mini icon lacks index " << int(index);
	}
	for (uint8 index : mini)
		EXPECT_EQ(large.count(index), 1u) << "mini icon alone uses index " << int(index);
}

TEST(Icons, HicolorIconsShowTheIconPixelsAtEachSize)
{
	// 16 and 32 pixels are the resource icons themselves; the larger sizes
	// are rendered from the large icon's scalable drawing. At 1.5 times a
	// pixel of the art cannot cover whole pixels, so there a pixel need only
	// show a colour of the art pixels it overlaps, never a blend.
	struct Case {
		const char* name;
		int size;
		int side;
	};
	for (const Case& png : { Case{ "mini", 16, 16 }, Case{ "large", 32, 32 },
			Case{ "large", 48, 32 }, Case{ "large", 64, 32 }, Case{ "large", 128, 32 } }) {
		std::string path = std::string(HICOLOR_DIR) + "/" + std::to_string(png.size) + "x"
			+ std::to_string(png.size) + "/apps/tapesmith.png";
		Image image = ReadPng(path);
		ASSERT_EQ(image.width, png.size) << path;
		ASSERT_EQ(image.height, png.size) << path;

		std::string pixels = IconBytes(png.name);
		std::vector<uint8> rgba(pixels.size() * 4);
		cmap8_to_rgba(reinterpret_cast<const uint8*>(pixels.data()), pixels.size(), rgba.data());
		auto art = [&](int x, int y) { return &rgba[(size_t(y) * png.side + x) * 4]; };
		// A transparent pixel's colour channels carry no meaning.
		auto same = [](const uint8* expected, const uint8* shown) {
			return expected[3] == 0 ? shown[3] == 0 : std::equal(expected, expected + 4, shown);
		};
		int wrong = 0;
		for (int y = 0; y < png.size; y++) {
			for (int x = 0; x < png.size; x++) {
				const uint8* shown = &image.rgba[(size_t(y) * png.size + x) * 4];
				bool matches = false;
				for (int artY = y * png.side / png.size; artY <= ((y + 1) * png.side - 1) / png.size;
						artY++) {
					for (int artX = x * png.side / png.size;
							artX <= ((x + 1) * png.side - 1) / png.size; artX++)
						matches = matches || same(art(artX, artY), shown);
				}
				wrong += matches ? 0 : 1;
			}
		}
		EXPECT_EQ(wrong, 0) << path;
	}
	std::string svg = ReadFile(std::string(HICOLOR_DIR) + "/scalable/apps/tapesmith.svg");
	EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos) << "no scalable icon drawn from the large icon";
}

}	// namespace

namespace {

// This test program carries no resources, unlike app_icon_test.
TEST(AppIcon, IsAbsentFromAnExecutableWithoutResources)
{
	EXPECT_TRUE(app_icons().empty());
}

}	// namespace

// SPDX-License-Identifier: MIT
// cmap8png [--scale N] INPUT OUTPUT: writes a square CMAP8 icon (one byte per
// pixel, rows top to bottom, 255 transparent) as an RGBA PNG, each pixel
// widened to N × N so that a scaled icon keeps its hard pixel edges.

#include <ColorMap.h>

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Expands a square of palette bytes to RGBA, repeats each pixel in both directions and encodes the
// result with libpng. main derives the side from the file's size and converts at the original size
// before enlarging. WritePng then expects side × side × 4 bytes. The output is opened last, so
// refused input leaves an existing file alone.
bool
WritePng(const char* path, const std::vector<uint8>& rgba, int side)
{
	FILE* file = fopen(path, "wbe");
	if (file == NULL) {
		fprintf(stderr, "cmap8png: cannot create %s: %s\n", path, strerror(errno));
		return false;
	}
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
	png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
	// libpng reports errors by jumping back here, so this branch also cleans up after failures in
	// the calls below. A null png leaves info null, which skips the setjmp.
	if (info == NULL || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		fclose(file);
		fprintf(stderr, "cmap8png: cannot encode %s\n", path);
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = 0; y < side; y++)
		png_write_row(png, rgba.data() + size_t(y) * side * 4);
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	// Buffered bytes may be written only now, so a full disk can first show here.
	if (fclose(file) != 0) {
		fprintf(stderr, "cmap8png: cannot write %s: %s\n", path, strerror(errno));
		return false;
	}
	return true;
}

}	// namespace


int
main(int argc, char** argv)
{
	int scale = 1;
	int first = 1;
	if (argc == 5 && strcmp(argv[1], "--scale") == 0) {
		scale = atoi(argv[2]);
		first = 3;
	}
	// atoi turns a word that is no number into 0, which the range check refuses.
	if (argc - first != 2 || scale < 1 || scale > 64) {
		fprintf(stderr, "usage: cmap8png [--scale N] INPUT OUTPUT\n");
		return 2;
	}
	const char* inputPath = argv[first];
	const char* outputPath = argv[first + 1];

	std::ifstream input(inputPath, std::ios::binary);
	if (!input) {
		fprintf(stderr, "cmap8png: cannot open %s: %s\n", inputPath, strerror(errno));
		return 1;
	}
	std::vector<uint8> pixels((std::istreambuf_iterator<char>(input)),
		std::istreambuf_iterator<char>());
	// 1024 bytes give side 32. For 1000 the root 31.6 also rounds to 32, but 32 × 32 differs from
	// 1000, so the file is refused.
	int side = int(std::lround(std::sqrt(double(pixels.size()))));
	if (pixels.empty() || size_t(side) * side != pixels.size()) {
		fprintf(stderr, "cmap8png: %s holds %zu bytes, not a square icon\n", inputPath,
			pixels.size());
		return 1;
	}

	std::vector<uint8> rgba(pixels.size() * 4);
	cmap8_to_rgba(pixels.data(), pixels.size(), rgba.data());

	int scaledSide = side * scale;
	std::vector<uint8> scaled(size_t(scaledSide) * scaledSide * 4);
	for (int y = 0; y < scaledSide; y++) {
		for (int x = 0; x < scaledSide; x++) {
			// Integer division picks the source pixel: with side 16 and scale 2, output x 5, y 3
			// reads column 2 of row 1, pixel 18, at byte 72.
			const uint8* source = &rgba[(size_t(y / scale) * side + x / scale) * 4];
			memcpy(&scaled[(size_t(y) * scaledSide + x) * 4], source, 4);
		}
	}
	return WritePng(outputPath, scaled, scaledSide) ? 0 : 1;
}

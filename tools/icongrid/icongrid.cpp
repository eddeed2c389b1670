// SPDX-License-Identifier: MIT
// icongrid SOURCE OUTDIR: turns the icon text grids of SOURCE into CMAP8
// bytes, one file OUTDIR/NAME.cmap8 per `icon NAME SIZE` block, and into a
// scalable drawing of the same pixels, OUTDIR/NAME.svg, from which the
// desktop's larger icon sizes are rendered.
//
// SOURCE holds `colour C transparent` and `colour C #rrggbb [note]` lines that
// map one character to an entry of the system colour map, then the grids. A
// colour must be an exact entry of the map, so that the art shows what the
// platform will draw. Blank lines and lines starting with '#' are skipped
// outside a grid.

#include <ColorMap.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Icon {
	std::string name;
	int size = 0;
	std::vector<uint8> pixels;

	bool Complete() const { return int(pixels.size()) == size * size; }
};


std::string
HexColor(const rgb_color& entry)
{
	char text[8];
	snprintf(text, sizeof(text), "#%02x%02x%02x", entry.red, entry.green, entry.blue);
	return text;
}


/// Reads the grids line by line; the first problem found ends the reading.
class GridReader {
public:
	explicit GridReader(const std::string& file) : fFile(file) {}

	bool Read();
	const std::vector<Icon>& Icons() const { return fIcons; }
	const std::string& Error() const { return fError; }

private:
	bool ReadLine(const std::string& text);
	bool ReadRow(Icon& icon, const std::string& text);
	std::optional<uint8> ParseColour(const std::string& value);
	bool Fail(const std::string& text);

	std::string fFile;
	int fLine = 0;
	std::map<char, uint8> fLegend;
	std::vector<Icon> fIcons;
	std::string fError;
};


bool
GridReader::Read()
{
	std::ifstream input(fFile);
	if (!input) {
		fError = "cannot open " + fFile + ": " + strerror(errno);
		return false;
	}
	std::string text;
	while (std::getline(input, text)) {
		fLine++;
		if (!ReadLine(text))
			return false;
	}
	if (fIcons.empty())
		return Fail("holds no icon");
	if (!fIcons.back().Complete())
		return Fail("icon " + fIcons.back().name + " ends before its last row");
	return true;
}


bool
GridReader::ReadLine(const std::string& text)
{
	if (!fIcons.empty() && !fIcons.back().Complete())
		return ReadRow(fIcons.back(), text);
	if (text.empty() || text[0] == '#')
		return true;

	std::istringstream words(text);
	std::string keyword;
	words >> keyword;
	if (keyword == "colour") {
		std::string key, value;
		words >> key >> value;
		if (key.size() != 1 || key[0] == '#')
			return Fail("a colour key is one character other than '#'");
		if (fLegend.count(key[0]) != 0)
			return Fail("'" + key + "' has a colour already");
		std::optional<uint8> index = ParseColour(value);
		if (!index)
			return false;
		fLegend[key[0]] = *index;
		return true;
	}
	if (keyword == "icon") {
		Icon icon;
		words >> icon.name >> icon.size;
		if (!words || icon.size <= 0 || icon.size > 256)
			return Fail("expected 'icon NAME SIZE'");
		fIcons.push_back(icon);
		return true;
	}
	return Fail("expected a colour or icon line, not '" + text + "'");
}


bool
GridReader::ReadRow(Icon& icon, const std::string& text)
{
	if (int(text.size()) != icon.size) {
		return Fail("row has " + std::to_string(text.size()) + " pixels, icon "
			+ icon.name + " needs " + std::to_string(icon.size));
	}
	for (char pixel : text) {
		auto found = fLegend.find(pixel);
		if (found == fLegend.end())
			return Fail(std::string("'") + pixel + "' has no colour line");
		icon.pixels.push_back(found->second);
	}
	return true;
}


std::optional<uint8>
GridReader::ParseColour(const std::string& value)
{
	if (value == "transparent")
		return B_TRANSPARENT_MAGIC_CMAP8;

	unsigned red, green, blue;
	char extra;
	if (value.size() != 7
		|| sscanf(value.c_str(), "#%2x%2x%2x%c", &red, &green, &blue, &extra) != 3) {
		Fail("'" + value + "' is neither #rrggbb nor transparent");
		return std::nullopt;
	}
	uint8 index = index_for_color(red, green, blue);
	const rgb_color& nearest = system_colors()->color_list[index];
	if (nearest.red != red || nearest.green != green || nearest.blue != blue) {
		Fail(value + " is not in the system colour map (nearest is " + HexColor(nearest) + ")");
		return std::nullopt;
	}
	return index;
}


bool
GridReader::Fail(const std::string& text)
{
	fError = fFile + ":" + std::to_string(fLine) + ": " + text;
	return false;
}


bool
WriteIcon(const Icon& icon, const std::string& directory, std::string& error)
{
	std::string path = directory + "/" + icon.name + ".cmap8";
	std::ofstream output(path, std::ios::binary | std::ios::trunc);
	output.write(reinterpret_cast<const char*>(icon.pixels.data()), icon.pixels.size());
	output.close();
	if (!output) {
		error = "cannot write " + path + ": " + strerror(errno);
		return false;
	}
	return true;
}

// One square per pixel, each row's runs of one colour joined into one
// rectangle, with edges kept crisp: the grid's design at any size.
bool
WriteSvg(const Icon& icon, const std::string& directory, std::string& error)
{
	std::string path = directory + "/" + icon.name + ".svg";
	std::ofstream output(path, std::ios::trunc);
	output << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
		<< "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << icon.size << "\" height=\""
		<< icon.size << "\" viewBox=\"0 0 " << icon.size << " " << icon.size
		<< "\" shape-rendering=\"crispEdges\">\n";
	const rgb_color* colours = system_colors()->color_list;
	for (int y = 0; y < icon.size; y++) {
		for (int x = 0; x < icon.size;) {
			uint8 index = icon.pixels[y * icon.size + x];
			int end = x + 1;
			while (end < icon.size && icon.pixels[y * icon.size + end] == index)
				end++;
			if (index != B_TRANSPARENT_MAGIC_CMAP8) {
				output << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x
					<< "\" height=\"1\" fill=\"" << HexColor(colours[index]) << "\"/>\n";
			}
			x = end;
		}
	}
	output << "</svg>\n";
	output.close();
	if (!output) {
		error = "cannot write " + path + ": " + strerror(errno);
		return false;
	}
	return true;
}

}	// namespace


int
main(int argc, char** argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: icongrid SOURCE OUTDIR\n");
		return 2;
	}
	GridReader reader(argv[1]);
	if (!reader.Read()) {
		fprintf(stderr, "icongrid: %s\n", reader.Error().c_str());
		return 1;
	}
	std::string error;
	for (const Icon& icon : reader.Icons()) {
		if (!WriteIcon(icon, argv[2], error) || !WriteSvg(icon, argv[2], error)) {
			fprintf(stderr, "icongrid: %s\n", error.c_str());
			return 1;
		}
	}
	return 0;
}

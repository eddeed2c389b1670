// SPDX-License-Identifier: MIT
#include "CompositorInput.h"

#include <Program.h>

namespace wsession {

// Answers questions about windows by reading the list Views() returns anew, with nothing kept
// between calls. The three waits look first and test the deadline afterwards, so even 0 seconds
// gives one look, and a timeout comes back as an empty id or false. The id from WaitForWindow is
// what WaitForFocus and Geometry match on.
std::string
CompositorInput::WaitForWindow(const std::string& title, double seconds) const
{
	double deadline = MonotonicSeconds() + seconds;
	do {
		for (const View& view : Views()) {
			if (view.title == title && view.visible && view.width > 0)
				return view.id;
		}
		Pause(0.02);
	} while (MonotonicSeconds() < deadline);
	return "";
}

bool
CompositorInput::WaitForNoWindow(const std::string& title, double seconds) const
{
	double deadline = MonotonicSeconds() + seconds;
	do {
		bool found = false;
		for (const View& view : Views())
			found = found || (view.title == title && view.visible);
		// A hidden window counts as gone, but a visible one of width 0 does not, though
		// WaitForWindow would not return it.
		if (!found)
			return true;
		Pause(0.02);
	} while (MonotonicSeconds() < deadline);
	return false;
}

bool
CompositorInput::WaitForFocus(const std::string& window, double seconds) const
{
	double deadline = MonotonicSeconds() + seconds;
	do {
		for (const View& view : Views()) {
			if (view.id == window && view.focused)
				return true;
		}
		Pause(0.02);
	} while (MonotonicSeconds() < deadline);
	return false;
}

std::vector<std::string>
CompositorInput::VisibleTitles() const
{
	std::vector<std::string> titles;
	for (const View& view : Views()) {
		if (view.visible)
			titles.push_back(view.title);
	}
	return titles;
}

bool
CompositorInput::Geometry(const std::string& window, int* x, int* y, int* width,
	int* height) const
{
	for (const View& view : Views()) {
		if (view.id == window) {
			*x = view.x;
			*y = view.y;
			*width = view.width;
			*height = view.height;
			return true;
		}
	}
	// Without a match the four outputs keep their old values.
	return false;
}

}

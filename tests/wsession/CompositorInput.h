// SPDX-License-Identifier: MIT
#ifndef COMPOSITOR_INPUT_H
#define COMPOSITOR_INPUT_H

// xsession's calls on a Wayland compositor, where a window is found in the
// list of windows the compositor gives (its views): the waits, the titles
// and the geometry come from that list; each compositor's session gives the
// list and the input.

#include <XSession.h>

#include <string>
#include <vector>

namespace wsession {

class CompositorInput : public xsession::Input {
public:
	CompositorInput() : Input("") {}

	/// One of the compositor's windows.
	struct View {
		std::string id;
		std::string title;
		bool focused = false;
		bool visible = false;
		bool floating = false;
		bool urgent = false;	// marked for the user's attention
		int x = 0, y = 0, width = 0, height = 0;	// the content, logical pixels
		int frameWidth = 0, frameHeight = 0;	// with the compositor's frame
	};
	virtual std::vector<View> Views() const = 0;

	std::string WaitForWindow(const std::string& title, double seconds = 10) const override;
	bool WaitForNoWindow(const std::string& title, double seconds = 10) const override;
	bool WaitForFocus(const std::string& window, double seconds = 10) const override;
	std::vector<std::string> VisibleTitles() const override;
	/// The window's content, in the layout's (logical) pixels.
	bool Geometry(const std::string& window, int* x, int* y, int* width,
		int* height) const override;
};

}

#endif

// SPDX-License-Identifier: MIT
// The headless display's test interface: input as a user would give it,
// the selections as other programs would hold them, a clock to move on, and
// what the screen shows. Coordinates are screen coordinates. Every call
// needs the headless backend to be the process's (TAPESMITH_BACKEND=headless)
// and a window to have been made; before that they do nothing and fail.
#ifndef PLATFORM_HEADLESS_HEADLESS_DRIVER_H
#define PLATFORM_HEADLESS_HEADLESS_DRIVER_H

#include <GraphicsDefs.h>
#include <Rect.h>

#include <string>
#include <vector>

namespace BPrivate {
namespace HeadlessDriver {

void MoveMouse(BPoint screen);
/// button 1 is the left, 2 the middle, 3 the right button.
void PressButton(int button);
void ReleaseButton(int button);
/// Presses and releases a key named as X names keysyms ("Return", "Tab",
/// "a", "Home"), holding the B_*_KEY modifiers; false for a name it lacks.
bool TapKey(const char* keysymName, uint32 modifiers);
/// Holds the B_*_KEY modifiers down, or lets go of them: the focused window
/// hears of the change.
void HoldModifiers(uint32 modifiers, bool down);
/// Types UTF-8 text character by character.
void Type(const char* utf8);

/// Another program takes the selection (the clipboard, or the primary
/// selection) with this text.
void SetSelection(bool clipboard, const std::string& text);
/// The selection's text; false when nobody holds it.
bool SelectionText(bool clipboard, std::string* text);

/// The keyboard goes to another program's window, or comes back to none.
void SetUserElsewhere(bool elsewhere);
/// Moves the clock that stamps input on, as time passing between events.
void AdvanceClock(int64 microseconds);
/// The display goes away: every window learns it at its next look.
void LoseConnection();

/// The screen's pixels inside rect, row by row; windows stacked, black
/// where none is.
bool ReadScreen(BRect rect, std::vector<rgb_color>& pixels);
bool SaveScreenPNG(BRect rect, const char* path);

/// What the display knows of the mapped window with this title.
struct WindowInfo {
	BRect frame;
	bool focused;
	bool busy;
	bool demandsAttention;
	std::string transientFor;	// the owner's title, empty for none
	int32 iconWidth;
};
bool FindWindow(const char* title, WindowInfo* info);
/// Asks the mapped window with this title to close, as its close box does.
bool RequestClose(const char* title);
/// The titles of the mapped windows, back to front.
std::vector<std::string> MappedTitles();

}	// namespace HeadlessDriver
}	// namespace BPrivate

#endif

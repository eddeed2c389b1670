// SPDX-License-Identifier: MIT
// Input for the headless display, made into the messages the X11 backend
// makes of the same input: keys go to the focused window (or the pop-up
// menu shown), the pointer to the window under it, or to the one a button
// was pressed in until it is released.
#include "HeadlessDriver.h"
#include "HeadlessWindow.h"
#include "HeadlessWindowSystem.h"

#include <AppDefs.h>
#include <AssistiveKeyFields.h>
#include <Message.h>

#include <cairo.h>

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>

namespace BPrivate {
namespace HeadlessDriver {

namespace {

// The window system under its lock, or nothing before the first window.
class Display {
public:
	// The lock is held for the object's whole life, so a function that makes one Display does all
	// its reads and posts as one step. Helpers take a Display& from their caller instead of making
	// a second one.
	Display()
		:
		fSystem(HeadlessWindowSystem::Current())
	{
		if (fSystem != nullptr)
			fSystem->lock.lock();
	}
	~Display()
	{
		if (fSystem != nullptr)
			fSystem->lock.unlock();
	}
	// There is no null check here, so callers test the object with operator bool before they use
	// the arrow.
	HeadlessWindowSystem* operator->() const { return fSystem; }
	explicit operator bool() const { return fSystem != nullptr; }

private:
	HeadlessWindowSystem* fSystem;
};

struct NamedKey {
	const char* name;
	char byte;
	uint32 keysym;	// X's number for the key
};

const NamedKey kNamedKeys[] = {
	{"Return", B_ENTER, 0xff0d}, {"KP_Enter", B_ENTER, 0xff8d}, {"Tab", B_TAB, 0xff09},
	{"ISO_Left_Tab", B_TAB, 0xfe20}, {"BackSpace", B_BACKSPACE, 0xff08},
	{"Escape", B_ESCAPE, 0xff1b}, {"Left", B_LEFT_ARROW, 0xff51},
	{"Right", B_RIGHT_ARROW, 0xff53}, {"Up", B_UP_ARROW, 0xff52},
	{"Down", B_DOWN_ARROW, 0xff54}, {"Home", B_HOME, 0xff50}, {"End", B_END, 0xff57},
	{"Delete", B_DELETE, 0xffff}, {"Insert", B_INSERT, 0xff63},
	{"Page_Up", B_PAGE_UP, 0xff55}, {"Page_Down", B_PAGE_DOWN, 0xff56},
	{"space", ' ', ' '}, {"minus", '-', '-'}, {"period", '.', '.'}, {"slash", '/', '/'},
	{"comma", ',', ','}, {"underscore", '_', '_'}, {"plus", '+', '+'}, {"equal", '=', '='},
};

constexpr uint32 kFirstFunctionKeysym = 0xffbe;	// F1

// A key as the X11 backend would read it: the bytes its press carries (the
// key's own byte for keys without a character, the plain key under Control
// or Alt), its key symbol and the text it types.
struct Key {
	std::string bytes;
	uint32 keysym = 0;
	std::string typed;
	const char* name = NULL;	// the symbol's name, for keys that type no text
};

Key
NamedKeyOf(const char* name, uint32 modifiers)
{
	Key key;
	key.name = name;
	for (const NamedKey& named : kNamedKeys) {
		if (strcmp(named.name, name) == 0) {
			key.bytes.assign(1, named.byte);
			key.keysym = named.keysym;
			// Space (0x20) is the lowest byte that types itself. For a smaller byte typed stays
			// empty, and the key is known by its byte, symbol and name.
			if (named.byte >= 0x20)
				key.typed = key.bytes;
			return key;
		}
	}
	// A lone "F" has the terminating NUL at name[1], fails the digit test and goes on to be read
	// as a letter.
	if (name[0] == 'F' && isdigit((unsigned char)name[1])) {
		key.bytes.assign(1, B_FUNCTION_KEY);
		// F1 is the base, so "F5" gives 0xffbe + 5 - 1 = 0xffc2. All function keys carry the same
		// byte, and only the key symbol tells them apart.
		key.keysym = kFirstFunctionKeysym + (uint32)atoi(name + 1) - 1;
		return key;
	}
	// An unknown name of several characters, or an empty one, comes back with empty bytes, which
	// TapKey reports as failure.
	if (strlen(name) != 1)
		return key;
	char character = name[0];
	if ((modifiers & B_SHIFT_KEY) != 0)
		character = (char)toupper((unsigned char)character);
	key.keysym = (unsigned char)character;
	key.typed.assign(1, character);
	// Control or Alt changes only the bytes. "a" with Shift and Control has the symbol and typed
	// text "A" but carries the byte "a".
	if ((modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0)
		key.bytes.assign(1, (char)tolower((unsigned char)character));
	else
		key.bytes = key.typed;
	return key;
}

// A typed character: Latin-1 keeps its code as its key symbol, the rest of
// Unicode is numbered as X numbers it; a line feed is Return.
Key
CharacterKeyOf(const std::string& character)
{
	if (character == "\n")
		return NamedKeyOf("Return", 0);
	Key key;
	key.bytes = key.typed = character;
	const unsigned char* bytes = (const unsigned char*)character.c_str();
	uint32 codepoint = bytes[0];
	// The lead byte gives the sequence length and, once masked, the top bits of the code point.
	// For E2 82 AC the length is 3 and the mask 0x0f, so the value grows from 0x2 to 0x82 to
	// 0x20ac.
	if (bytes[0] >= 0xc0) {
		size_t length = bytes[0] >= 0xf0 ? 4 : bytes[0] >= 0xe0 ? 3 : 2;
		codepoint = bytes[0] & (0x7f >> length);
		// The second bound ends the loop early when the string holds fewer bytes than its lead
		// byte announces.
		for (size_t i = 1; i < length && i < character.size(); i++)
			codepoint = (codepoint << 6) | (bytes[i] & 0x3f);
	}
	// C3 A9 decodes to 0xe9 and is its own symbol, while 0x20ac becomes 0x010020ac.
	key.keysym = codepoint < 0x100 ? codepoint : 0x01000000 | codepoint;
	return key;
}

// The kit's modifiers in the X keyboard's bits.
uint32
NativeModifiers(uint32 modifiers)
{
	uint32 native = 0;
	if ((modifiers & B_SHIFT_KEY) != 0)
		native |= 1;
	if ((modifiers & B_CAPS_LOCK) != 0)
		native |= 2;
	if ((modifiers & B_CONTROL_KEY) != 0)
		native |= 4;
	if ((modifiers & B_COMMAND_KEY) != 0)
		native |= 8;
	return native;
}

void
PostKey(const Key& key, uint32 modifiers, Display& display)
{
	// A grabbing window comes before the focused one. With neither, the key is dropped without an
	// error.
	HeadlessWindow* target = display->Grab();
	if (target == nullptr)
		target = display->focus;
	if (target == nullptr)
		return;
	BMessage message(B_KEY_DOWN);
	message.AddInt64("when", display->Now());
	message.AddString("bytes", key.bytes.c_str());
	// Only the first byte goes here, so a character sent as C3 A9 gives 195. The cast through
	// unsigned char keeps bytes above 127 from turning negative.
	message.AddInt32("key", (int32)(unsigned char)key.bytes[0]);
	message.AddInt32("raw_char", (int32)(unsigned char)key.bytes[0]);
	message.AddInt32("modifiers", (int32)modifiers);
	// The clock counts microseconds and X event times are milliseconds, hence the division. The
	// cast keeps the low 32 bits.
	AddAssistiveKeyFields(message, key.keysym, key.name, key.typed, NativeModifiers(modifiers),
		(uint32)(display->Now() / 1000));
	target->Post(message);
}

int32
ButtonBit(int button)
{
	// X numbers the middle button 2 and the right one 3, so the kit's tertiary button comes before
	// its secondary one. Any other number gives 0 and leaves the button mask as it is.
	switch (button) {
		case 1: return B_PRIMARY_MOUSE_BUTTON;
		case 2: return B_TERTIARY_MOUSE_BUTTON;
		case 3: return B_SECONDARY_MOUSE_BUTTON;
	}
	return 0;
}

// Where the pointer's events go: the pop-up menu shown takes them all, as
// its grab does on X; a pressed button keeps them in its window.
HeadlessWindow*
PointerTarget(Display& display)
{
	if (HeadlessWindow* grab = display->Grab())
		return grab;
	if (display->pressed != nullptr)
		return display->pressed;
	return display->TopmostAt(display->pointer);
}

BMessage
PointerMessage(uint32 what, HeadlessWindow* target, Display& display)
{
	BMessage message(what);
	message.AddInt64("when", display->Now());
	// The point is relative to the target's top left corner: a pointer at (130, 90) over a window
	// at (100, 50) gives (30, 40). It can be negative or beyond the window while a pressed button
	// holds the pointer there.
	message.AddPoint("where", BPoint(display->pointer.x - target->frame.left,
		display->pointer.y - target->frame.top));
	// The mask is read as it stands now, so callers update it first: a press message includes its
	// own button and a release message no longer does.
	message.AddInt32("buttons", display->buttons);
	message.AddInt32("modifiers", 0);
	return message;
}

HeadlessWindow*
MappedWithTitle(Display& display, const char* title)
{
	// The search runs from the back of the stack, so of several windows with the same title the
	// last one in the stack is found.
	for (auto it = display->stack.rbegin(); it != display->stack.rend(); ++it) {
		if ((*it)->title == title)
			return *it;
	}
	return nullptr;
}

}	// namespace


void
MoveMouse(BPoint screen)
{
	Display display;
	if (!display)
		return;
	// Flooring keeps whole pixels on both sides of zero: -0.5 becomes -1, where a plain cast would
	// give 0. The position is stored even when no window is there to be told.
	display->pointer = BPoint(std::floor(screen.x), std::floor(screen.y));
	if (HeadlessWindow* target = PointerTarget(display))
		target->Post(PointerMessage(B_MOUSE_MOVED, target, display));
}

void
PressButton(int button)
{
	Display display;
	HeadlessWindow* target = display ? PointerTarget(display) : nullptr;
	if (target == nullptr)
		return;
	int64 now = display->Now();
	// A press counts on when the same button was last pressed less than 400000 microseconds ago.
	// Presses at 0, 300000 and 600000 give 1, 2 and 3, since each is compared with the one before
	// it. The distance moved is not considered.
	if (button == display->lastClickButton && now - display->lastClickTime < 400000)
		display->clickCount++;
	else
		display->clickCount = 1;
	display->lastClickButton = button;
	display->lastClickTime = now;
	display->buttons |= ButtonBit(button);
	display->pressed = target;
	BMessage message = PointerMessage(B_MOUSE_DOWN, target, display);
	message.AddPoint("screen_where", display->pointer);
	message.AddInt32("clicks", display->clickCount);
	target->Post(message);
}

void
ReleaseButton(int button)
{
	Display display;
	HeadlessWindow* target = display ? PointerTarget(display) : nullptr;
	// The bit is cleared even when no window takes the release, so a button does not stay down in
	// the mask.
	if (display)
		display->buttons &= ~ButtonBit(button);
	if (target == nullptr)
		return;
	target->Post(PointerMessage(B_MOUSE_UP, target, display));
	// The window keeps the pointer until the last button is up. With two buttons held, the first
	// release leaves it in place, and it is cleared only after the message has gone to it.
	if (display->buttons == 0)
		display->pressed = nullptr;
}

bool
TapKey(const char* keysymName, uint32 modifiers)
{
	Key key = NamedKeyOf(keysymName, modifiers);
	if (key.bytes.empty())
		return false;
	Display display;
	if (!display)
		return false;
	// This symbol is what X gives for Shift+Tab, and its byte is the same as Tab's, so the
	// modifier is what tells the two apart.
	if (strcmp(keysymName, "ISO_Left_Tab") == 0)
		modifiers |= B_SHIFT_KEY;
	PostKey(key, modifiers, display);
	return true;
}

void
HoldModifiers(uint32 modifiers, bool down)
{
	Display display;
	if (!display || display->focus == nullptr)
		return;
	BMessage message(B_MODIFIERS_CHANGED);
	message.AddInt64("when", display->Now());
	// Letting go reports no modifiers at all, whatever value was passed in.
	message.AddInt32("modifiers", down ? (int32)modifiers : 0);
	display->focus->Post(message);
}

void
Type(const char* utf8)
{
	// One lock covers the whole string, so no input from another thread falls between its
	// characters.
	Display display;
	if (!display)
		return;
	const unsigned char* text = (const unsigned char*)utf8;
	while (*text != '\0') {
		size_t length = 1;
		if (*text >= 0xc0) {
			// Continuation bytes have 10 as their top bits. The terminating NUL does not, so a
			// sequence cut short at the end of the text stops there.
			while ((text[length] & 0xc0) == 0x80)
				length++;
		}
		PostKey(CharacterKeyOf(std::string((const char*)text, length)), 0, display);
		text += length;
	}
}

void
SetSelection(bool clipboard, const std::string& text)
{
	Display display;
	if (!display)
		return;
	display->selectionText[clipboard] = text;
	// Ownership is kept apart from the text, so an empty selection that was set still counts as
	// one in SelectionText.
	display->selectionOwned[clipboard] = true;
}

bool
SelectionText(bool clipboard, std::string* text)
{
	Display display;
	if (!display || !display->selectionOwned[clipboard])
		return false;
	*text = display->selectionText[clipboard];
	return true;
}

void
SetUserElsewhere(bool elsewhere)
{
	Display display;
	if (!display)
		return;
	display->userElsewhere = elsewhere;
	if (elsewhere)
		display->SetFocus(nullptr);
}

void
AdvanceClock(int64 microseconds)
{
	Display display;
	if (display)
		display->clockOffset += microseconds;
}

void
LoseConnection()
{
	Display display;
	if (!display)
		return;
	for (HeadlessWindow* window : display->windows)
		window->LoseConnection();
}

bool
ReadScreen(BRect rect, std::vector<rgb_color>& pixels)
{
	Display display;
	if (!display)
		return false;
	pixels.clear();
	// Both edges are included, and pixels go row by row from the top: a rect from (0, 0) to (9, 4)
	// gives 50. SaveScreenPNG relies on this order and count.
	for (int32 y = (int32)rect.top; y <= (int32)rect.bottom; y++) {
		for (int32 x = (int32)rect.left; x <= (int32)rect.right; x++) {
			// Places that no window covers stay black.
			uint32 rgb = 0;
			if (HeadlessWindow* window = display->TopmostAt(BPoint(x, y)))
				rgb = window->RGBAt(x - (int32)window->frame.left, y - (int32)window->frame.top);
			pixels.push_back(rgb_color{(uint8)(rgb >> 16), (uint8)(rgb >> 8), (uint8)rgb, 255});
		}
	}
	return true;
}

bool
SaveScreenPNG(BRect rect, const char* path)
{
	std::vector<rgb_color> pixels;
	if (!ReadScreen(rect, pixels))
		return false;
	// Width() is right minus left, so one is added to count the pixels: 0 to 9 is 10 columns.
	int width = (int)rect.Width() + 1;
	int height = (int)rect.Height() + 1;
	cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
	unsigned char* data = cairo_image_surface_get_data(image);
	int stride = cairo_image_surface_get_stride(image);
	for (int y = 0; y < height; y++) {
		// The stride is in bytes and may be more than four times the width, so each row is found
		// from the byte address.
		uint32* row = reinterpret_cast<uint32*>(data + (size_t)y * stride);
		for (int x = 0; x < width; x++) {
			const rgb_color& pixel = pixels[(size_t)y * width + x];
			row[x] = ((uint32)pixel.red << 16) | ((uint32)pixel.green << 8) | pixel.blue;
		}
	}
	// Cairo must be told that the pixels were written directly, behind its drawing calls.
	cairo_surface_mark_dirty(image);
	bool written = cairo_surface_write_to_png(image, path) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy(image);
	return written;
}

bool
FindWindow(const char* title, WindowInfo* info)
{
	Display display;
	HeadlessWindow* window = display ? MappedWithTitle(display, title) : nullptr;
	if (window == nullptr)
		return false;
	info->frame = window->frame;
	info->focused = display->focus == window;
	info->busy = window->busy;
	info->demandsAttention = window->demandsAttention;
	info->transientFor.clear();
	// The owner is looked up by serial among all windows of the system, not just those in the
	// stack. The name stays empty when none matches.
	for (HeadlessWindow* each : display->windows) {
		if (each->serial == window->transientFor)
			info->transientFor = each->title;
	}
	info->iconWidth = window->iconWidth;
	return true;
}

bool
RequestClose(const char* title)
{
	Display display;
	HeadlessWindow* window = display ? MappedWithTitle(display, title) : nullptr;
	if (window == nullptr)
		return false;
	// True means that the request was posted, not that the window has closed.
	window->Post(BMessage(B_QUIT_REQUESTED));
	return true;
}

std::vector<std::string>
MappedTitles()
{
	Display display;
	std::vector<std::string> titles;
	if (display) {
		for (HeadlessWindow* window : display->stack)
			titles.push_back(window->title);
	}
	return titles;
}

}	// namespace HeadlessDriver
}	// namespace BPrivate

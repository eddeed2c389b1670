// SPDX-License-Identifier: MIT
// Keys and the pointer on KWin's seat, through its fake input protocol,
// which KWin offers to the programs a desktop file names:
//
//   kwininput hold            keeps a device on the seat until ended, so
//                             that the seat offers a keyboard and a pointer
//   kwininput type TEXT       types the text with the seat's keymap
//   kwininput key ctrl+a      presses and releases keys, named as xdotool does
//   kwininput click X Y [B]   moves the pointer to X, Y of the desktop (its
//                             logical pixels) and clicks button B (1 to 3)
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>
#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Each run carries out one command. main connects and waits for one roundtrip, in which
// HandleGlobal fills sInput and sSeat, then authenticates before it sends any input. Typing and
// key presses also need sKeymap, which HandleKeymap builds during a second roundtrip, because
// FindKey searches it to turn symbols into key codes. Press and Click only queue requests; the
// roundtrip near the end of main delivers them. Fail prints the reason and returns the 1 that
// becomes the exit status.
org_kde_kwin_fake_input* sInput = nullptr;
wl_seat* sSeat = nullptr;
xkb_context* sContext = nullptr;
xkb_keymap* sKeymap = nullptr;

int
Fail(const std::string& sentence)
{
	fprintf(stderr, "kwininput: %s\n", sentence.c_str());
	return 1;
}

void
HandleGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
	uint32_t version)
{
	// Keyboard keys entered this protocol in version 4. An older offer leaves sInput null, which
	// main reports.
	if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
		sInput = (org_kde_kwin_fake_input*)wl_registry_bind(registry, name,
			&org_kde_kwin_fake_input_interface, 4);
	else if (strcmp(interface, wl_seat_interface.name) == 0 && sSeat == nullptr)
		sSeat = (wl_seat*)wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

void
HandleGlobalRemove(void*, wl_registry*, uint32_t)
{
}

void
HandleKeymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
	if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
		void* text = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
		if (text != MAP_FAILED) {
			// libxkbcommon parses the text during this call, so the mapping can go right after it.
			// Text that does not parse gives null, which main reports as no keymap.
			sKeymap = xkb_keymap_new_from_string(sContext, (const char*)text,
				XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
			munmap(text, size);
		}
	}
	// The descriptor belongs to the receiver, so it is closed for an unknown format or a failed
	// mapping too.
	close(fd);
}

void HandleEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void HandleLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void HandleKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void HandleModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}

// The evdev code of a key that gives keysym, and whether Shift must be held
// for it; false when the keymap has none.
bool
FindKey(xkb_keysym_t keysym, uint32_t* code, bool* shifted)
{
	xkb_keycode_t minimum = xkb_keymap_min_keycode(sKeymap);
	xkb_keycode_t maximum = xkb_keymap_max_keycode(sKeymap);
	// The level is the outer loop so that a key giving the symbol without Shift, anywhere on the
	// keyboard, wins over one that needs it. Only the first layout (0) is searched.
	for (xkb_level_index_t level = 0; level < 2; level++) {
		for (xkb_keycode_t key = minimum; key <= maximum; key++) {
			const xkb_keysym_t* symbols;
			int count = xkb_keymap_key_get_syms_by_level(sKeymap, key, 0, level, &symbols);
			for (int i = 0; i < count; i++) {
				// XKB keycodes are evdev codes plus 8: the A key is 38 in the keymap and goes out
				// as 30.
				if (symbols[i] == keysym) {
					*code = key - 8;
					*shifted = level == 1;
					return true;
				}
			}
		}
	}
	return false;
}

void
Press(uint32_t code, bool down)
{
	org_kde_kwin_fake_input_keyboard_key(sInput, code, down ? 1 : 0);
}

uint32_t
ModifierCode(const std::string& name)
{
	if (name == "ctrl" || name == "control")
		return KEY_LEFTCTRL;
	if (name == "shift")
		return KEY_LEFTSHIFT;
	if (name == "alt")
		return KEY_LEFTALT;
	if (name == "super" || name == "logo")
		return KEY_LEFTMETA;
	// No real key has code 0, so it can mean "not a modifier".
	return 0;
}

int
Type(const std::string& text)
{
	for (size_t at = 0; at < text.size();) {
		// One UTF-8 character.
		unsigned char lead = (unsigned char)text[at];
		// The lead byte tells the length, and the mask keeps its payload bits. For é, the bytes C3
		// A9, length is 2 and the mask 0x1f, which leaves 3; the next byte makes it 3 << 6 | 0x29
		// = 0xe9.
		int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
		uint32_t character = length == 1 ? lead : lead & (0x3f >> (length - 1));
		// The size check keeps a character cut off at the end of the text from reading past it.
		for (int i = 1; i < length && at + i < text.size(); i++)
			character = character << 6 | ((unsigned char)text[at + i] & 0x3f);
		at += length;
		// A line feed would otherwise become the Linefeed symbol, not the Enter key's.
		xkb_keysym_t keysym = character == '\n' ? XKB_KEY_Return : xkb_utf32_to_keysym(character);
		uint32_t code;
		bool shifted;
		// Characters before the missing one are already queued, and main still delivers them.
		if (!FindKey(keysym, &code, &shifted))
			return Fail("the seat's keymap has no key for U+" + std::to_string(character));
		if (shifted)
			Press(KEY_LEFTSHIFT, true);
		Press(code, true);
		Press(code, false);
		if (shifted)
			Press(KEY_LEFTSHIFT, false);
	}
	return 0;
}

int
Key(const std::string& combination)
{
	std::vector<std::string> parts;
	size_t start = 0;
	// "ctrl+shift+a" becomes ctrl, shift, a. The plus key itself must be given by name, as "plus".
	for (size_t plus; (plus = combination.find('+', start)) != std::string::npos; start = plus + 1)
		parts.push_back(combination.substr(start, plus - start));
	parts.push_back(combination.substr(start));
	std::vector<uint32_t> modifiers;
	// Every modifier is looked up before anything is pressed, so an unknown name leaves no key
	// held down.
	for (size_t i = 0; i + 1 < parts.size(); i++) {
		uint32_t code = ModifierCode(parts[i]);
		if (code == 0)
			return Fail("no modifier is called " + parts[i]);
		modifiers.push_back(code);
	}
	// The exact name comes first because case tells "a" from "A"; the second try lets "return"
	// find Return.
	xkb_keysym_t keysym = xkb_keysym_from_name(parts.back().c_str(), XKB_KEYSYM_NO_FLAGS);
	if (keysym == XKB_KEY_NoSymbol)
		keysym = xkb_keysym_from_name(parts.back().c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
	uint32_t code;
	bool shifted;
	if (keysym == XKB_KEY_NoSymbol || !FindKey(keysym, &code, &shifted))
		return Fail("the seat's keymap has no key called " + parts.back());
	for (uint32_t modifier : modifiers)
		Press(modifier, true);
	Press(code, true);
	Press(code, false);
	// Released in reverse order, so that the first modifier pressed is the last one let go.
	for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); modifier++)
		Press(*modifier, false);
	return 0;
}

int
Click(double x, double y, int button)
{
	// Numbered as X does, with the middle button second; evdev's own codes put the right one
	// second.
	static const uint32_t kButtons[] = {BTN_LEFT, BTN_MIDDLE, BTN_RIGHT};
	if (button < 1 || button > 3)
		return Fail("there is no button " + std::to_string(button));
	// The move goes first because the button requests carry no position.
	org_kde_kwin_fake_input_pointer_motion_absolute(sInput, wl_fixed_from_double(x),
		wl_fixed_from_double(y));
	org_kde_kwin_fake_input_button(sInput, kButtons[button - 1], 1);
	org_kde_kwin_fake_input_button(sInput, kButtons[button - 1], 0);
	return 0;
}

}	// namespace

int
main(int argc, char** argv)
{
	std::string command = argc > 1 ? argv[1] : "";
	if (!(command == "hold" && argc == 2) && !((command == "type" || command == "key")
			&& argc == 3) && !(command == "click" && (argc == 4 || argc == 5)))
		return Fail("usage: kwininput hold | type TEXT | key KEYS | click X Y [BUTTON]");
	wl_display* display = wl_display_connect(NULL);
	if (display == nullptr)
		return Fail("cannot connect to the Wayland display");
	static const wl_registry_listener registryListener = {HandleGlobal, HandleGlobalRemove};
	wl_registry* registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registryListener, nullptr);
	wl_display_roundtrip(display);
	if (sInput == nullptr)
		return Fail("the compositor offers this program no fake input");
	org_kde_kwin_fake_input_authenticate(sInput, "tapesmith tests", "drives the windows under test");
	int status = 0;
	wl_keyboard* keyboard = nullptr;
	if (command == "hold") {
		wl_display_roundtrip(display);
		printf("ready\n");
		// Into a pipe, stdout is buffered, and the loop below would keep "ready" from a waiting
		// reader.
		fflush(stdout);
		while (wl_display_dispatch(display) >= 0) {
		}
		return 0;
	}
	if (command == "click") {
		status = Click(atof(argv[2]), atof(argv[3]), argc == 5 ? atoi(argv[4]) : 1);
	} else {
		if (sSeat == nullptr)
			return Fail("the compositor offers no seat");
		sContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
		// Static because libwayland keeps the pointer and the last roundtrip may still dispatch
		// keyboard events after this block. The null entry is for repeat_info, which a seat bound
		// at version 1 never sends.
		static const wl_keyboard_listener keyboardListener = {HandleKeymap, HandleEnter,
			HandleLeave, HandleKey, HandleModifiers, nullptr};
		keyboard = wl_seat_get_keyboard(sSeat);
		wl_keyboard_add_listener(keyboard, &keyboardListener, nullptr);
		wl_display_roundtrip(display);
		if (sKeymap == nullptr)
			return Fail("the seat sent no keymap");
		status = command == "type" ? Type(argv[2]) : Key(argv[2]);
	}
	// Every event reached the compositor before the device goes.
	if (wl_display_roundtrip(display) < 0)
		return Fail("the connection to the compositor broke");
	// The library frees a proxy only when it is destroyed.
	for (void* proxy : {(void*)keyboard, (void*)sSeat, (void*)sInput, (void*)registry}) {
		// A click makes no keyboard, and the seat may be missing then too.
		if (proxy != nullptr)
			wl_proxy_destroy(static_cast<wl_proxy*>(proxy));
	}
	wl_display_disconnect(display);
	return status;
}

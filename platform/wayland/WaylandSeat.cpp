// SPDX-License-Identifier: MIT
// The seat's events into the kit's messages. Start at the listeners below:
// every handler runs on the reader thread, under fMutex for what the
// windows' threads read too.
#include "WaylandSeat.h"

#include "SurfaceInbox.h"
#include "WaylandWindowSystem.h"

#include <AppDefs.h>
#include <AssistiveKeyFields.h>
#include <InterfaceDefs.h>

#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <string>

namespace BPrivate {

namespace {

// Wall-clock microseconds for the "when" fields. The compositor's event times are milliseconds
// from an unspecified base, so they serve only for click spacing and the assistive key fields.
int64
Now()
{
	timeval now;
	gettimeofday(&now, NULL);
	return (int64)now.tv_sec * 1000000 + now.tv_usec;
}

// The key byte for keys that have no character of their own; 0 for others.
char
SpecialKeyByte(xkb_keysym_t keysym)
{
	switch (keysym) {
		// Keypad keys share the byte of their main-block twins; the message's "key" code still
		// tells them apart.
		case XKB_KEY_Return: case XKB_KEY_KP_Enter: return B_ENTER;
		case XKB_KEY_Tab: case XKB_KEY_ISO_Left_Tab: case XKB_KEY_KP_Tab: return B_TAB;
		case XKB_KEY_BackSpace: return B_BACKSPACE;
		case XKB_KEY_Escape: return B_ESCAPE;
		case XKB_KEY_Left: case XKB_KEY_KP_Left: return B_LEFT_ARROW;
		case XKB_KEY_Right: case XKB_KEY_KP_Right: return B_RIGHT_ARROW;
		case XKB_KEY_Up: case XKB_KEY_KP_Up: return B_UP_ARROW;
		case XKB_KEY_Down: case XKB_KEY_KP_Down: return B_DOWN_ARROW;
		case XKB_KEY_Home: case XKB_KEY_KP_Home: return B_HOME;
		case XKB_KEY_End: case XKB_KEY_KP_End: return B_END;
		case XKB_KEY_Delete: case XKB_KEY_KP_Delete: return B_DELETE;
		case XKB_KEY_Insert: case XKB_KEY_KP_Insert: return B_INSERT;
		case XKB_KEY_Page_Up: case XKB_KEY_KP_Page_Up: return B_PAGE_UP;
		case XKB_KEY_Page_Down: case XKB_KEY_KP_Page_Down: return B_PAGE_DOWN;
	}
	// All function keys give the same byte, so a receiver has to read "key" to know which one it
	// was.
	if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F35)
		return B_FUNCTION_KEY;
	return 0;
}

int32
ButtonBit(uint32_t button)
{
	switch (button) {
		case BTN_LEFT: return B_PRIMARY_MOUSE_BUTTON;
		case BTN_MIDDLE: return B_TERTIARY_MOUSE_BUTTON;
		case BTN_RIGHT: return B_SECONDARY_MOUSE_BUTTON;
	}
	// HandleButton drops a button with no bit before it touches any state.
	return 0;
}

// The locale whose compose table applies, as the C library would choose it.
const char*
ComposeLocale()
{
	// LC_ALL outranks LC_CTYPE, which outranks LANG, and an empty variable counts as unset.
	for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
		const char* value = getenv(variable);
		if (value != NULL && value[0] != '\0')
			return value;
	}
	return "C";
}

// libwayland aborts when an event arrives for a null listener slot, so events without a use here
// still need a function.
void HandlePointerFrame(void*, wl_pointer*) {}
void HandleAxisSource(void*, wl_pointer*, uint32_t) {}
void HandleAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void HandleAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

}	// namespace


WaylandSeat::WaylandSeat(WaylandWindowSystem& system, wl_seat* seat)
	:
	fSystem(system),
	fSeat(seat),
	fRepeatFD(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK))
{
	fContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
	// Without a context or a compose table fCompose stays null, and PressKey then takes each key's
	// plain text.
	if (fContext != nullptr) {
		fComposeTable = xkb_compose_table_new_from_locale(fContext, ComposeLocale(),
			XKB_COMPOSE_COMPILE_NO_FLAGS);
		if (fComposeTable != nullptr)
			fCompose = xkb_compose_state_new(fComposeTable, XKB_COMPOSE_STATE_NO_FLAGS);
	}
	fCursorSurface = wl_compositor_create_surface(system.Compositor());
	// A buffer scale is a whole number, so a display scale of 1.5 counts as 2. SetCursorLocked
	// must round the same way, or the image and its hotspot would not fit this surface.
	wl_surface_set_buffer_scale(fCursorSurface, (int32_t)std::lround(system.DisplayScale()));
	// Static because libwayland keeps the pointer to the listener instead of copying it. The
	// keyboard and pointer are made later, when HandleCapabilities runs.
	static const wl_seat_listener seatListener = {HandleCapabilities, HandleName};
	wl_seat_add_listener(fSeat, &seatListener, this);
}

WaylandSeat::~WaylandSeat()
{
	if (fRepeatFD >= 0)
		close(fRepeatFD);
}

void
WaylandSeat::HandleName(void*, wl_seat*, const char*)
{
}

void
WaylandSeat::HandleCapabilities(void* data, wl_seat*, uint32_t capabilities)
{
	static const wl_keyboard_listener keyboardListener = {HandleKeymap, HandleKeyboardEnter,
		HandleKeyboardLeave, HandleKey, HandleModifiers, HandleRepeatInfo};
	// The null slot belongs to an event of seat version 8; binding the seat at that version or
	// above needs a handler here.
	static const wl_pointer_listener pointerListener = {HandlePointerEnter,
		HandlePointerLeave, HandleMotion, HandleButton, HandleAxis, HandlePointerFrame,
		HandleAxisSource, HandleAxisStop, HandleAxisDiscrete, nullptr};
	WaylandSeat& seat = *static_cast<WaylandSeat*>(data);
	std::lock_guard<std::mutex> lock(seat.fMutex);
	// The event carries the whole set, not a change, so each device is compared with what is held.
	// Going from 3 (pointer and keyboard) to 1 releases the keyboard alone, and a repeated event
	// does nothing.
	bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
	if (keyboard && seat.fKeyboard == nullptr) {
		seat.fKeyboard = wl_seat_get_keyboard(seat.fSeat);
		wl_keyboard_add_listener(seat.fKeyboard, &keyboardListener, &seat);
	} else if (!keyboard && seat.fKeyboard != nullptr) {
		wl_keyboard_release(seat.fKeyboard);
		seat.fKeyboard = nullptr;
		// Zero means that no key repeats: ProcessRepeat then presses nothing, even if the timer
		// still fires.
		seat.fRepeatKey = 0;
	}
	bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
	if (pointer && seat.fPointer == nullptr) {
		seat.fPointer = wl_seat_get_pointer(seat.fSeat);
		wl_pointer_add_listener(seat.fPointer, &pointerListener, &seat);
	} else if (!pointer && seat.fPointer != nullptr) {
		wl_pointer_release(seat.fPointer);
		seat.fPointer = nullptr;
		seat.fPointerFocus = nullptr;
	}
}

void
WaylandSeat::HandleKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd,
	uint32_t size)
{
	WaylandSeat& seat = *static_cast<WaylandSeat*>(data);
	// MAP_PRIVATE is required from seat version 7 on, where the compositor may refuse a shared
	// mapping.
	void* map = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1
		? mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
	// The descriptor is this handler's to close on every path, a refused format included; the
	// mapping stays valid without it.
	close(fd);
	if (map == MAP_FAILED || seat.fContext == nullptr) {
		if (map != MAP_FAILED)
			munmap(map, size);
		return;
	}
	// The text ends with a NUL inside size.
	xkb_keymap* keymap = xkb_keymap_new_from_buffer(seat.fContext, (const char*)map,
		strnlen((const char*)map, size), XKB_KEYMAP_FORMAT_TEXT_V1,
		XKB_KEYMAP_COMPILE_NO_FLAGS);
	munmap(map, size);
	// A keymap that does not compile leaves the previous one in use.
	if (keymap == nullptr)
		return;
	// Taken only now, so that windows' threads need not wait while the keymap compiles. Keymap and
	// state change together under it, because PressKey uses them as a pair.
	std::lock_guard<std::mutex> lock(seat.fMutex);
	if (seat.fState != nullptr)
		xkb_state_unref(seat.fState);
	if (seat.fKeymap != nullptr)
		xkb_keymap_unref(seat.fKeymap);
	seat.fKeymap = keymap;
	// The new state holds its own reference to the keymap and has no modifiers set until the next
	// HandleModifiers.
	seat.fState = xkb_state_new(keymap);
}

void
WaylandSeat::HandleKeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface,
	wl_array*)
{
	WaylandSeat& seat = *static_cast<WaylandSeat*>(data);
	{
		std::lock_guard<std::mutex> lock(seat.fMutex);
		seat.fKeyboardFocus = surface;
		// Not cleared when focus goes, so KeyboardLeftProcess can tell "left" from "never had it".
		seat.fHadKeyboard = true;
	}
	BMessage message(B_WINDOW_ACTIVATED);
	message.AddInt64("when", Now());
	message.AddBool("active", true);
	// Posted after the focus is recorded and the lock released, so a window that answers by
	// calling into the seat sees the new focus.
	seat.PostToSurface(surface, message);
}

void
WaylandSeat::HandleKeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface)
{
	WaylandSeat& seat = *static_cast<WaylandSeat*>(data);
	{
		std::lock_guard<std::mutex> lock(seat.fMutex);
		if (seat.fKeyboardFocus == surface)
			seat.fKeyboardFocus = nullptr;
		// The key's release may go to another program, so a held key would otherwise repeat
		// without end.
		seat.fRepeatKey = 0;
		// An all-zero itimerspec disarms the timer.
		itimerspec stop = {};
		timerfd_settime(seat.fRepeatFD, 0, &stop, NULL);
		// A dead key typed in this window must not combine with the first letter typed in the
		// next.
		if (seat.fCompose != nullptr)
			xkb_compose_state_reset(seat.fCompose);
	}
	BMessage message(B_WINDOW_ACTIVATED);
	message.AddInt64("when", Now());
	message.AddBool("active", false);
	seat.PostToSurface(surface, message);
}

void
WaylandSeat::HandleKey(void* data, wl_keyboard*, uint32_t serial, uint32_t time, uint32_t key,
	uint32_t state)
{
	WaylandSeat& seat = *static_cast<WaylandSeat*>(data);
	if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
		{
			std::lock_guard<std::mutex> lock(seat.fMutex);
			// Serial and surface are recorded together, and for presses only, so they name the
			// last press and not a release.
			seat.fLastSerial = serial;
			seat.fLastInputSurface = seat.fKeyboardFocus;
			seat.fLastKeyTime = time;
		}
		// Called outside the block above because PressKey takes fMutex itself, and a std::mutex
		// cannot be locked twice by one thread.
		seat.PressKey(key, false);
		return;
	}
	{
		std::lock_guard<std::mutex> lock(seat.fMutex);
		seat.fLastKeyTime = time;
		// Only the repeating key's own release ends the repeat. Hold A, then press B, and B takes
		// over; letting go of A leaves B repeating.
		if (key == seat.fRepeatKey) {
			seat.fRepeatKey = 0;
			itimerspec stop = {};
			timerfd_settime(seat.fRepeatFD, 0, &stop, NULL);
		}
	}
	seat.ReleaseKey(key);
}

void
WaylandSeat::HandleModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed,
	uint32_t latched, uint32_t locked, uint32_t group)
{
	WaylandSeat& seat = *static_cast<WaylandSeat*>(data);
	std::lock_guard<std::mutex> lock(seat.fMutex);
	// The compositor works out the modifiers, so key events never update the state here. The group
	// goes in as the locked layout, with the depressed and latched layouts at 0.
	if (seat.fState != nullptr)
		xkb_state_update_mask(seat.fState, depressed, latched, locked, 0, 0, group);
}

void
WaylandSeat::HandleRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay)
{
	WaylandSeat& seat = *static_cast<WaylandSeat*>(data);
	std::lock_guard<std::mutex> lock(seat.fMutex);
	// The rate is in keys per second and the delay in milliseconds. A timer already running keeps
	// its old pace until the next ArmRepeat.
	seat.fRepeatRate = rate;
	seat.fRepeatDelay = delay;
}

// The caller holds fMutex. Without a keymap no modifier is reported.
int32
WaylandSeat::Modifiers() const
{
	int32 modifiers = 0;
	if (fState == nullptr)
		return modifiers;
	auto active = [this](const char* name) {
		// The call returns -1 for a modifier the keymap lacks, so the comparison with 0 counts it
		// as not held. Effective state includes locks: Caps Lock shows while it is on, not just
		// while pressed.
		return xkb_state_mod_name_is_active(fState, name, XKB_STATE_MODS_EFFECTIVE) > 0;
	};
	if (active(XKB_MOD_NAME_SHIFT))
		modifiers |= B_SHIFT_KEY;
	if (active(XKB_MOD_NAME_CTRL))
		modifiers |= B_CONTROL_KEY;
	// Alt acts as the kit's command key, so Alt+C arrives as a command shortcut.
	if (active(XKB_MOD_NAME_ALT))
		modifiers |= B_COMMAND_KEY;
	if (active(XKB_MOD_NAME_CAPS))
		modifiers |= B_CAPS_LOCK;
	return modifiers;
}

// Turns one press, from HandleKey or from the repeat timer, into a key message. The compose state
// sees the key first; then the bytes are chosen from the special keys, the shortcuts and the text,
// in that order.
void
WaylandSeat::PressKey(uint32_t key, bool repeated)
{
	BMessage message(B_KEY_DOWN);
	wl_surface* target;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		target = fKeyboardFocus;
		if (fState == nullptr || target == nullptr)
			return;
		xkb_keycode_t code = key + 8;	// evdev codes as X numbers them
		xkb_keysym_t keysym = xkb_state_key_get_one_sym(fState, code);
		std::string text;
		bool composing = false;
		// Repeats are not fed, or a held key would count as several keys of a sequence. Bare
		// modifiers are not accepted by the feed, so pressing Shift after a dead key does not
		// break the sequence.
		if (fCompose != nullptr && !repeated
			&& xkb_compose_state_feed(fCompose, keysym) == XKB_COMPOSE_FEED_ACCEPTED) {
			switch (xkb_compose_state_get_status(fCompose)) {
				case XKB_COMPOSE_COMPOSING:
					composing = true;
					break;
				case XKB_COMPOSE_COMPOSED:
				{
					char composed[64];
					xkb_compose_state_get_utf8(fCompose, composed, sizeof(composed));
					text = composed;
					// The composed keysym replaces the pressed one for all that follows: a dead
					// acute and then e give the text and keysym of é, not of e.
					keysym = xkb_compose_state_get_one_sym(fCompose);
					xkb_compose_state_reset(fCompose);
					break;
				}
				case XKB_COMPOSE_CANCELLED:
					xkb_compose_state_reset(fCompose);
					// The key that breaks a sequence is swallowed with it, so it is treated like a
					// dead key and types nothing.
					composing = true;
					break;
				case XKB_COMPOSE_NOTHING:
					break;
			}
		}
		if (text.empty() && !composing) {
			char plain[64];
			xkb_state_key_get_utf8(fState, code, plain, sizeof(plain));
			text = plain;
		}
		int32 modifiers = Modifiers();
		char special = SpecialKeyByte(keysym);
		// Special keys come first because the text of Return or Escape is a control character,
		// which the last branch drops. Ctrl+C has byte 3 as its text, but its keysym gives "c";
		// with Shift held too, "C" is lowered to "c" and Shift shows only in the modifiers.
		std::string bytes;
		// A dead key types nothing yet.
		if (composing)
			bytes.clear();
		else if (special != 0)
			bytes.assign(1, special);
		else if ((modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0 && keysym < 0x80) {
			// Shortcuts carry the plain key, not a control character.
			bytes.assign(1, (char)tolower((int)keysym));
		} else if (!text.empty() && (unsigned char)text[0] >= 0x20 && text[0] != 0x7f)
			bytes = text;
		// A repeat must not arm the timer again, or the long first delay would come before every
		// further one.
		if (!repeated && !composing && xkb_keymap_key_repeats(fKeymap, code))
			ArmRepeat(key);
		// Every key goes out, a bare Shift too: assistive tools hear them all,
		// and the window acts on those that carry bytes.
		if (bytes.empty())
			message.what = B_UNMAPPED_KEY_DOWN;
		message.AddInt64("when", Now());
		message.AddString("bytes", bytes.c_str());
		message.AddInt32("key", (int32)code);
		// The first byte only, so é, which is C3 A9 in UTF-8, gives 195. The cast to unsigned char
		// keeps it from turning negative.
		message.AddInt32("raw_char", bytes.empty() ? 0 : (int32)(unsigned char)bytes[0]);
		message.AddInt32("modifiers", modifiers);
		// Gets the text as typed, not the bytes chosen above, and needs the lock for fState and
		// fLastKeyTime.
		AddKeyFieldsLocked(message, keysym, text);
	}
	PostToSurface(target, message);
}

void
WaylandSeat::ReleaseKey(uint32_t key)
{
	BMessage message(B_KEY_UP);
	wl_surface* target;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		target = fKeyboardFocus;
		if (fState == nullptr || target == nullptr)
			return;
		xkb_keycode_t code = key + 8;
		// The compose state is not asked: the release names the key as the keymap has it now, even
		// if its press ended a sequence.
		xkb_keysym_t keysym = xkb_state_key_get_one_sym(fState, code);
		char text[64];
		xkb_state_key_get_utf8(fState, code, text, sizeof(text));
		// A key without text leaves a NUL in text[0], which fails the comparison, so it needs no
		// test of its own.
		bool mapped = SpecialKeyByte(keysym) != 0 || (unsigned char)text[0] >= 0x20;
		if (!mapped)
			message.what = B_UNMAPPED_KEY_UP;
		message.AddInt64("when", Now());
		message.AddInt32("key", (int32)code);
		message.AddInt32("modifiers", Modifiers());
		AddKeyFieldsLocked(message, keysym, text);
	}
	PostToSurface(target, message);
}

void
WaylandSeat::AddKeyFieldsLocked(BMessage& message, uint32_t keysym,
	const std::string& typed) const
{
	char name[64];
	// A keysym that has no name is passed on with an empty one.
	if (xkb_keysym_get_name(keysym, name, sizeof(name)) < 0)
		name[0] = '\0';
	// The modifiers' state before the key, in the keymap's order of them,
	// which for every usual keymap is the X keyboard's.
	uint32 modifiers = xkb_state_serialize_mods(fState, XKB_STATE_MODS_EFFECTIVE);
	AddAssistiveKeyFields(message, keysym, name, typed, modifiers, fLastKeyTime);
}

void
WaylandSeat::ArmRepeat(uint32_t key)
{
	// A rate of 0 is how the compositor turns repeat off; leaving here also avoids dividing by it.
	// The caller holds fMutex.
	if (fRepeatRate <= 0)
		return;
	fRepeatKey = key;
	itimerspec timer = {};
	timer.it_value.tv_sec = fRepeatDelay / 1000;
	timer.it_value.tv_nsec = (long)(fRepeatDelay % 1000) * 1000000;
	// A rate of 25 gives 40000000 ns between repeats. A rate of 1 gives a full second, which must
	// go into tv_sec because the kernel rejects a tv_nsec of 1000000000.
	long interval = 1000000000L / fRepeatRate;
	timer.it_interval.tv_sec = interval / 1000000000L;
	timer.it_interval.tv_nsec = interval % 1000000000L;
	timerfd_settime(fRepeatFD, 0, &timer, NULL);
}

void
WaylandSeat::ProcessRepeat()
{
	uint64_t expirations = 0;
	// The descriptor does not block, so the read fails when the timer was disarmed after it had
	// woken the thread. Several missed expirations come back as one count and make one press, so a
	// slow thread causes no burst of keys.
	if (read(fRepeatFD, &expirations, sizeof(expirations)) != sizeof(expirations))
		return;
	uint32_t key;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		// Copied out because PressKey takes the lock itself. Zero means the key was released or
		// the focus lost in the meantime.
		key = fRepeatKey;
	}
	if (key != 0)
		PressKey(key, true);
}

void
WaylandSeat::HandlePointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface,
	int32_t x, int32_t y)
{
	WaylandSeat& seat = *static_cast<WaylandSeat*>(data);
	WaylandWindowEntry entry;
	// Looked up before fMutex is taken, so the seat's lock is not held during the window system's
	// search.
	bool ours = seat.fSystem.FindWindow(surface, &entry);
	std::lock_guard<std::mutex> lock(seat.fMutex);
	// A window's frame is libdecor's, which shows its own pointer there and
	// takes its presses; to the kit the pointer is outside the window.
	if (!ours) {
		seat.fPointerFocus = nullptr;
		return;
	}
	bool busy = entry.inbox->busyPointer.load();
	seat.fPointerFocus = surface;
	seat.fPointerSerial = serial;
	// Wayland's fixed-point numbers count 256ths: 640 becomes 2.5.
	seat.fPointerX = wl_fixed_to_double(x);
	seat.fPointerY = wl_fixed_to_double(y);
	// A cursor has to be set on every enter, since the compositor keeps none for the surface, and
	// with this enter's serial, stored just above.
	seat.SetCursorLocked(busy);
}

void
WaylandSeat::HandlePointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface)
{
	WaylandSeat& seat = *static_cast<WaylandSeat*>(data);
	std::lock_guard<std::mutex> lock(seat.fMutex);
	// Compared first, so that a leave for one surface cannot clear a focus that is already on
	// another.
	if (seat.fPointerFocus == surface)
		seat.fPointerFocus = nullptr;
}

BMessage
WaylandSeat::PointerMessage(uint32 what) const
{
	BMessage message(what);
	message.AddInt64("when", Now());
	// Floor, not truncation: -0.5 becomes -1 and stays outside the window, where truncation would
	// give 0, which is inside. The caller holds fMutex.
	message.AddPoint("where", BPoint(std::floor(fPointerX), std::floor(fPointerY)));
	message.AddInt32("modifiers", Modifiers());
	return message;
}

void
WaylandSeat::HandleMotion(void* data, wl_pointer*, uint32_t, int32_t x, int32_t y)
{
	WaylandSeat& seat = *static_cast<WaylandSeat*>(data);
	BMessage message;
	wl_surface* target;
	{
		std::lock_guard<std::mutex> lock(seat.fMutex);
		seat.fPointerX = wl_fixed_to_double(x);
		seat.fPointerY = wl_fixed_to_double(y);
		// Null over a frame; PostToSurface then drops the message.
		target = seat.fPointerFocus;
		message = seat.PointerMessage(B_MOUSE_MOVED);
		message.AddInt32("buttons", seat.fButtons);
	}
	seat.PostToSurface(target, message);
}

void
WaylandSeat::HandleButton(void* data, wl_pointer*, uint32_t serial, uint32_t time,
	uint32_t button, uint32_t state)
{
	WaylandSeat& seat = *static_cast<WaylandSeat*>(data);
	int32 bit = ButtonBit(button);
	if (bit == 0)
		return;
	BMessage message;
	wl_surface* target;
	{
		std::lock_guard<std::mutex> lock(seat.fMutex);
		target = seat.fPointerFocus;
		if (seat.fGrab != nullptr && target != seat.fGrab) {
			// The compositor leaves a press on the menu's own program to the
			// program: the menu sees it, outside itself.
			if (state != WL_POINTER_BUTTON_STATE_PRESSED)
				return;
			// A press on a frame, where the focus is null, comes here as well. The point (-1, -1)
			// is outside the menu wherever the press really was.
			target = seat.fGrab;
			message = BMessage(B_MOUSE_DOWN);
			message.AddInt64("when", Now());
			message.AddPoint("where", BPoint(-1, -1));
			message.AddInt32("modifiers", seat.Modifiers());
			message.AddInt32("clicks", 1);
			message.AddInt32("buttons", seat.fButtons | bit);
		} else if (target == nullptr) {
			// On a frame: the kit sees no press and no release there.
			if (state != WL_POINTER_BUTTON_STATE_PRESSED)
				seat.fButtons &= ~bit;
			return;
		} else if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
			seat.fLastSerial = serial;
			seat.fLastInputSurface = target;
			// Times are milliseconds in 32 bits, and the unsigned subtraction survives their wrap:
			// from 4294967200 to 100 is 196, still the same series of clicks. A third quick press
			// counts 3; another button starts again at 1.
			if (button == seat.fLastClickButton && time - seat.fLastClickTime < 400)
				seat.fClickCount++;
			else
				seat.fClickCount = 1;
			seat.fLastClickButton = button;
			seat.fLastClickTime = time;
			// Changed before the message is built, so "buttons" holds the new button on a press
			// and lacks the old one on a release.
			seat.fButtons |= bit;
			message = seat.PointerMessage(B_MOUSE_DOWN);
			message.AddInt32("clicks", seat.fClickCount);
			message.AddInt32("buttons", seat.fButtons);
		} else {
			seat.fButtons &= ~bit;
			message = seat.PointerMessage(B_MOUSE_UP);
			message.AddInt32("buttons", seat.fButtons);
		}
	}
	seat.PostToSurface(target, message);
}

void
WaylandSeat::HandleAxis(void*, wl_pointer*, uint32_t, uint32_t, int32_t)
{
}

void
WaylandSeat::PostToSurface(wl_surface* surface, const BMessage& message)
{
	WaylandWindowEntry entry;
	// Events for a surface that belongs to no window are dropped here, so callers may pass a null
	// focus.
	if (surface == nullptr || !fSystem.FindWindow(surface, &entry))
		return;
	BMessage copy(message);
	BPoint where;
	// Only pointer messages carry "where". With the window's origin at (100, 50), a point (10, 20)
	// gets a "screen_where" of (110, 70).
	if (copy.FindPoint("where", &where) == B_OK)
		copy.AddPoint("screen_where", where + entry.origin);
	entry.inbox->Post(copy);
}

void
WaylandSeat::SetCursorLocked(bool busy)
{
	// The theme reads every image it has, which takes longer than the rest
	// of the start: it waits for the pointer's first visit.
	if (fCursorTheme == nullptr && !fCursorThemeLoaded) {
		// Set before loading, so a theme that fails to load is not tried again on each enter.
		fCursorThemeLoaded = true;
		const char* sizeText = getenv("XCURSOR_SIZE");
		// A missing, zero or unreadable size falls back to 24; at a scale of 2 the theme is then
		// asked for 48-pixel images.
		int size = sizeText != NULL && atoi(sizeText) > 0 ? atoi(sizeText) : 24;
		fCursorTheme = wl_cursor_theme_load(getenv("XCURSOR_THEME"),
			size * (int)std::lround(fSystem.DisplayScale()), fSystem.Shm());
	}
	if (fPointer == nullptr || fCursorTheme == nullptr)
		return;
	static const std::array<const char*, 3> kBusyNames = {"progress", "left_ptr_watch", "watch"};
	static const std::array<const char*, 3> kDefaultNames = {"default", "left_ptr", nullptr};
	wl_cursor* cursor = nullptr;
	// The first name the theme knows wins; the null only pads the shorter list.
	for (const char* name : busy ? kBusyNames : kDefaultNames) {
		if (cursor == nullptr && name != nullptr)
			cursor = wl_cursor_theme_get_cursor(fCursorTheme, name);
	}
	if (cursor == nullptr || cursor->image_count == 0)
		return;
	// Only the first image is used, so an animated cursor stands still.
	wl_cursor_image* image = cursor->images[0];
	wl_buffer* buffer = wl_cursor_image_get_buffer(image);
	int scale = (int)std::lround(fSystem.DisplayScale());
	// The image is measured in buffer pixels but the hotspot in surface units: 10 at a scale of 2
	// becomes 5.
	wl_pointer_set_cursor(fPointer, fPointerSerial, fCursorSurface,
		(int32_t)image->hotspot_x / scale, (int32_t)image->hotspot_y / scale);
	wl_surface_attach(fCursorSurface, buffer, 0, 0);
	wl_surface_damage_buffer(fCursorSurface, 0, 0, (int32_t)image->width,
		(int32_t)image->height);
	// Attach and damage only take effect with this commit. The buffer belongs to the theme and is
	// not destroyed here.
	wl_surface_commit(fCursorSurface);
}

void
WaylandSeat::RefreshCursor(wl_surface* surface, bool busy)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// When the pointer is elsewhere nothing needs doing: HandlePointerEnter reads busyPointer on
	// its next visit.
	if (fPointerFocus == surface)
		SetCursorLocked(busy);
}

uint32_t
WaylandSeat::LastInputSerial()
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fLastSerial;
}

wl_surface*
WaylandSeat::LastInputSurface()
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fLastInputSurface;
}

bool
WaylandSeat::KeyboardLeftProcess()
{
	std::lock_guard<std::mutex> lock(fMutex);
	// False before the first enter. It is also true briefly while focus moves between two of the
	// program's own windows, from the leave to the enter.
	return fKeyboardFocus == nullptr && fHadKeyboard;
}

void
WaylandSeat::SetGrab(wl_surface* menu)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// While this is set, HandleButton sends presses outside the menu to it; null ends that.
	fGrab = menu;
}

// To be called before the surface is destroyed: the seat compares and returns these pointers, and
// a later surface could get the same address.
void
WaylandSeat::Forget(wl_surface* surface)
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (fGrab == surface)
		fGrab = nullptr;
	if (fKeyboardFocus == surface) {
		fKeyboardFocus = nullptr;
		// Enough to end the repeat, as in HandleCapabilities: the next expiration finds no key.
		fRepeatKey = 0;
	}
	if (fPointerFocus == surface)
		fPointerFocus = nullptr;
	if (fLastInputSurface == surface)
		fLastInputSurface = nullptr;
}

}	// namespace BPrivate

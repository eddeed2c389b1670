// SPDX-License-Identifier: MIT
// The seat's keyboard and pointer: their events, which the reader thread
// dispatches, become the kit's messages in the inbox of the window whose
// surface they name. Keys go through xkbcommon, with the keymap the
// compositor sends and the locale's compose table; a held key repeats at
// the compositor's rate, timed by RepeatFD. The pointer shows the cursor
// theme's default or busy image.
#ifndef PLATFORM_WAYLAND_WAYLAND_SEAT_H
#define PLATFORM_WAYLAND_WAYLAND_SEAT_H

#include <Message.h>

#include <mutex>
#include <string>

struct wl_array;
struct wl_cursor_theme;
struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;
struct xkb_compose_state;
struct xkb_compose_table;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace BPrivate {

class WaylandWindowSystem;

class WaylandSeat {
public:
	WaylandSeat(WaylandWindowSystem& system, wl_seat* seat);
	~WaylandSeat();

	wl_seat* Seat() const { return fSeat; }
	/// A timer, readable when a held key is due to repeat; ProcessRepeat
	/// then delivers it.
	int RepeatFD() const { return fRepeatFD; }
	void ProcessRepeat();

	/// The serial of the user's last key or button press, 0 before any.
	uint32_t LastInputSerial();
	/// The surface the user last pressed a button in or typed into.
	wl_surface* LastInputSurface();
	/// Whether the keyboard was in one of the process's surfaces and is no
	/// longer.
	bool KeyboardLeftProcess();
	/// Shows the busy or the default pointer, if the pointer is over surface.
	void RefreshCursor(wl_surface* surface, bool busy);
	/// A menu holds the pointer while open: a press on another of the
	/// process's surfaces goes to it, as a press outside it. NULL: none.
	void SetGrab(wl_surface* menu);
	/// A window's surface is going: nothing may name it any more.
	void Forget(wl_surface* surface);

private:
	static void HandleCapabilities(void* data, wl_seat* seat, uint32_t capabilities);
	static void HandleName(void* data, wl_seat* seat, const char* name);
	static void HandleKeymap(void* data, wl_keyboard* keyboard, uint32_t format, int32_t fd,
		uint32_t size);
	static void HandleKeyboardEnter(void* data, wl_keyboard* keyboard, uint32_t serial,
		wl_surface* surface, wl_array* keys);
	static void HandleKeyboardLeave(void* data, wl_keyboard* keyboard, uint32_t serial,
		wl_surface* surface);
	static void HandleKey(void* data, wl_keyboard* keyboard, uint32_t serial, uint32_t time,
		uint32_t key, uint32_t state);
	static void HandleModifiers(void* data, wl_keyboard* keyboard, uint32_t serial,
		uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
	static void HandleRepeatInfo(void* data, wl_keyboard* keyboard, int32_t rate,
		int32_t delay);
	static void HandlePointerEnter(void* data, wl_pointer* pointer, uint32_t serial,
		wl_surface* surface, int32_t x, int32_t y);
	static void HandlePointerLeave(void* data, wl_pointer* pointer, uint32_t serial,
		wl_surface* surface);
	static void HandleMotion(void* data, wl_pointer* pointer, uint32_t time, int32_t x,
		int32_t y);
	static void HandleButton(void* data, wl_pointer* pointer, uint32_t serial, uint32_t time,
		uint32_t button, uint32_t state);
	static void HandleAxis(void* data, wl_pointer* pointer, uint32_t time, uint32_t axis,
		int32_t value);

	/// Delivers a key press or release to the window with the keyboard.
	void PressKey(uint32_t key, bool repeated);
	void ReleaseKey(uint32_t key);
	/// The fields assistive tools read of a key; under fMutex.
	void AddKeyFieldsLocked(BMessage& message, uint32_t keysym, const std::string& typed) const;
	void ArmRepeat(uint32_t key);
	void PostToSurface(wl_surface* surface, const BMessage& message);
	void SetCursorLocked(bool busy);
	int32 Modifiers() const;
	BMessage PointerMessage(uint32 what) const;

	WaylandWindowSystem& fSystem;
	wl_seat* fSeat;
	wl_keyboard* fKeyboard = nullptr;
	wl_pointer* fPointer = nullptr;

	// Read and written by the reader thread, and by the windows' threads
	// through the public calls: under fMutex.
	std::mutex fMutex;
	xkb_context* fContext = nullptr;
	xkb_keymap* fKeymap = nullptr;
	xkb_state* fState = nullptr;
	xkb_compose_table* fComposeTable = nullptr;
	xkb_compose_state* fCompose = nullptr;
	wl_surface* fKeyboardFocus = nullptr;
	bool fHadKeyboard = false;
	wl_surface* fPointerFocus = nullptr;
	uint32_t fPointerSerial = 0;
	double fPointerX = 0;	// surface coordinates: the kit's pixels
	double fPointerY = 0;
	int32 fButtons = 0;
	uint32_t fLastSerial = 0;
	uint32_t fLastKeyTime = 0;	// the compositor's, in ms
	wl_surface* fLastInputSurface = nullptr;
	wl_surface* fGrab = nullptr;
	uint32_t fLastClickTime = 0;
	uint32_t fLastClickButton = 0;
	int32 fClickCount = 0;

	int fRepeatFD;
	int32_t fRepeatRate = 25;	// per second; 0 for none
	int32_t fRepeatDelay = 600;	// milliseconds
	uint32_t fRepeatKey = 0;

	wl_cursor_theme* fCursorTheme = nullptr;
	bool fCursorThemeLoaded = false;
	wl_surface* fCursorSurface = nullptr;
};

}	// namespace BPrivate

#endif

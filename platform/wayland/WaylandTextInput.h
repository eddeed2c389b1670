// SPDX-License-Identifier: MIT
// The seat's text input (text-input-v3): the input method that the
// compositor relays learns of the field with the keyboard (its text around
// the caret, and where the caret is), and what it sends back for it (text
// to delete, to commit and to compose) reaches that field's window as one
// kMsgInputMethod message at each of the compositor's "done" events.
#ifndef PLATFORM_WAYLAND_WAYLAND_TEXT_INPUT_H
#define PLATFORM_WAYLAND_WAYLAND_TEXT_INPUT_H

#include <NativeWindow.h>

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>

struct wl_seat;
struct wl_surface;
struct zwp_text_input_manager_v3;
struct zwp_text_input_v3;

namespace BPrivate {

class WaylandWindowSystem;

class WaylandTextInput {
public:
	WaylandTextInput(WaylandWindowSystem& system, zwp_text_input_manager_v3* manager,
		wl_seat* seat);

	/// What the window of surface shows an input method; told to the
	/// compositor whenever it changes while the text input is in surface.
	void Set(wl_surface* surface, const TextInputState& state);
	/// A window's surface is going: nothing may name it any more.
	void Forget(wl_surface* surface);

private:
	static void HandleEnter(void* data, zwp_text_input_v3* input, wl_surface* surface);
	static void HandleLeave(void* data, zwp_text_input_v3* input, wl_surface* surface);
	static void HandlePreedit(void* data, zwp_text_input_v3* input, const char* text,
		int32_t cursorBegin, int32_t cursorEnd);
	static void HandleCommit(void* data, zwp_text_input_v3* input, const char* text);
	static void HandleDeleteSurrounding(void* data, zwp_text_input_v3* input, uint32_t before,
		uint32_t after);
	static void HandleDone(void* data, zwp_text_input_v3* input, uint32_t serial);

	/// Enables the text input with state, or disables it for an inactive
	/// one, and commits.
	void SendLocked(const TextInputState& state);

	WaylandWindowSystem& fSystem;
	zwp_text_input_v3* fInput;

	// Written by the reader thread's events and the windows' Set: under fMutex.
	std::mutex fMutex;
	std::map<wl_surface*, TextInputState> fStates;
	wl_surface* fFocus = nullptr;	// where the compositor has the text input
	bool fEnabled = false;
	bool fChangedByMethod = false;	// the next state follows what the method sent
	// What the events before the next "done" bring.
	std::string fPreedit;
	int32_t fPreeditCursor = -1;
	std::string fCommit;
	uint32_t fDeleteBefore = 0;
	uint32_t fDeleteAfter = 0;
};

}	// namespace BPrivate

#endif

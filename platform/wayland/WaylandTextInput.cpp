// SPDX-License-Identifier: MIT
// text-input-v3 for the seat. Its events come to the reader thread, on the
// connection's queue; the windows' threads tell it their fields' states.
#include "WaylandTextInput.h"

#include "SurfaceInbox.h"
#include "WaylandWindowSystem.h"

#include <Message.h>

#include <wayland-client.h>
#include "text-input-unstable-v3-client-protocol.h"

#include <algorithm>

namespace BPrivate {

namespace {

// The most bytes of surrounding text the protocol carries.
constexpr int32 kMaxSurroundingBytes = 4000;

// In UTF-8 the second and later bytes of a character have the top bits 10: 0xa9 gives 0x80 here
// and counts, while 'a' (0x61) gives 0x40 and starts a character.
bool
IsContinuation(char byte)
{
	return ((unsigned char)byte & 0xc0) == 0x80;
}

}	// namespace


WaylandTextInput::WaylandTextInput(WaylandWindowSystem& system,
	zwp_text_input_manager_v3* manager, wl_seat* seat)
	:
	fSystem(system),
	fInput(zwp_text_input_manager_v3_get_text_input(manager, seat))
{
	// Static because libwayland keeps the pointer to the listener and does not copy it.
	static const zwp_text_input_v3_listener listener = {HandleEnter, HandleLeave,
		HandlePreedit, HandleCommit, HandleDeleteSurrounding, HandleDone};
	zwp_text_input_v3_add_listener(fInput, &listener, this);
}

void
WaylandTextInput::Set(wl_surface* surface, const TextInputState& state)
{
	std::lock_guard<std::mutex> lock(fMutex);
	TextInputState& known = fStates[surface];
	// An unchanged state costs no request.
	if (known == state)
		return;
	known = state;
	// A state for a surface without the text input is only stored; HandleEnter sends it when the
	// text input arrives there.
	if (surface == fFocus && !fSystem.ConnectionLost()) {
		SendLocked(state);
		wl_display_flush(fSystem.Display());
	}
}

void
WaylandTextInput::Forget(wl_surface* surface)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// A later surface could get the same address, and would otherwise inherit this one's state.
	fStates.erase(surface);
	if (fFocus == surface)
		fFocus = nullptr;
}

// The caller holds fMutex. Requests gather on the compositor's side until the commit, so it sees
// the whole state at once.
void
WaylandTextInput::SendLocked(const TextInputState& state)
{
	if (!state.active) {
		if (fEnabled) {
			zwp_text_input_v3_disable(fInput);
			zwp_text_input_v3_commit(fInput);
			fEnabled = false;
		}
		return;
	}
	if (!fEnabled) {
		zwp_text_input_v3_enable(fInput);
		fEnabled = true;
	}
	// A long text goes as the part around the caret that the protocol carries.
	int32 length = (int32)state.text.size();
	int32 start = 0;
	int32 end = length;
	if (length > kMaxSurroundingBytes) {
		// Half the limit goes before the caret, shifted at the text's ends. With 10000 bytes, a
		// caret at 5000 gives 3000 to 7000, one at 100 gives 0 to 4000, and one at 9000 gives 6000
		// to 10000.
		start = std::clamp(state.caret - kMaxSurroundingBytes / 2, (int32)0,
			length - kMaxSurroundingBytes);
		// Neither end may split a character: the start moves forward and the end moves back, so
		// the part never grows past the limit.
		while (start < length && IsContinuation(state.text[start]))
			start++;
		end = std::min(length, start + kMaxSurroundingBytes);
		while (end > start && end < length && IsContinuation(state.text[end]))
			end--;
	}
	std::string part = state.text.substr(start, end - start);
	// Offsets count from the part's start. For the part 3000 to 7000, a caret at 5000 becomes
	// 2000, and an anchor at 100 is held to the edge and becomes 0.
	zwp_text_input_v3_set_surrounding_text(fInput, part.c_str(),
		std::clamp(state.caret, start, end) - start, std::clamp(state.anchor, start, end) - start);
	zwp_text_input_v3_set_text_change_cause(fInput, fChangedByMethod
		? ZWP_TEXT_INPUT_V3_CHANGE_CAUSE_INPUT_METHOD : ZWP_TEXT_INPUT_V3_CHANGE_CAUSE_OTHER);
	// The cause holds for one sent state; an inactive state returns earlier and leaves the flag
	// set.
	fChangedByMethod = false;
	zwp_text_input_v3_set_content_type(fInput, ZWP_TEXT_INPUT_V3_CONTENT_HINT_NONE,
		ZWP_TEXT_INPUT_V3_CONTENT_PURPOSE_NORMAL);
	BRect caret = state.caretRect;
	// A BRect includes its right and bottom edges, hence the added 1; an invalid rectangle still
	// gives a size of 1 by 1.
	zwp_text_input_v3_set_cursor_rectangle(fInput, (int32_t)caret.left, (int32_t)caret.top,
		std::max((int32_t)1, (int32_t)caret.IntegerWidth() + 1),
		std::max((int32_t)1, (int32_t)caret.IntegerHeight() + 1));
	zwp_text_input_v3_commit(fInput);
}

void
WaylandTextInput::HandleEnter(void* data, zwp_text_input_v3*, wl_surface* surface)
{
	WaylandTextInput& input = *static_cast<WaylandTextInput*>(data);
	std::lock_guard<std::mutex> lock(input.fMutex);
	input.fFocus = surface;
	// Entering a surface needs a new enable, whatever was sent for the last one.
	input.fEnabled = false;
	auto known = input.fStates.find(surface);
	if (known != input.fStates.end())
		input.SendLocked(known->second);
}

void
WaylandTextInput::HandleLeave(void* data, zwp_text_input_v3*, wl_surface* surface)
{
	WaylandTextInput& input = *static_cast<WaylandTextInput*>(data);
	{
		std::lock_guard<std::mutex> lock(input.fMutex);
		if (input.fEnabled) {
			zwp_text_input_v3_disable(input.fInput);
			zwp_text_input_v3_commit(input.fInput);
			input.fEnabled = false;
		}
		if (input.fFocus == surface)
			input.fFocus = nullptr;
		// Events still waiting for their "done" belonged to the field just left and must not reach
		// the next.
		input.fPreedit.clear();
		input.fCommit.clear();
		input.fDeleteBefore = input.fDeleteAfter = 0;
	}
	// What was being composed there is gone.
	WaylandWindowEntry entry;
	// The message carries no fields, so it brings neither text nor a preedit.
	if (surface != nullptr && input.fSystem.FindWindow(surface, &entry))
		entry.inbox->Post(BMessage(kMsgInputMethod));
}

void
WaylandTextInput::HandlePreedit(void* data, zwp_text_input_v3*, const char* text,
	int32_t cursorBegin, int32_t)
{
	WaylandTextInput& input = *static_cast<WaylandTextInput*>(data);
	std::lock_guard<std::mutex> lock(input.fMutex);
	// The text is copied, as it lives only during the call; null means no preedit. Nothing reaches
	// the window before HandleDone.
	input.fPreedit = text != NULL ? text : "";
	input.fPreeditCursor = cursorBegin;
}

void
WaylandTextInput::HandleCommit(void* data, zwp_text_input_v3*, const char* text)
{
	WaylandTextInput& input = *static_cast<WaylandTextInput*>(data);
	std::lock_guard<std::mutex> lock(input.fMutex);
	input.fCommit = text != NULL ? text : "";
}

void
WaylandTextInput::HandleDeleteSurrounding(void* data, zwp_text_input_v3*, uint32_t before,
	uint32_t after)
{
	WaylandTextInput& input = *static_cast<WaylandTextInput*>(data);
	std::lock_guard<std::mutex> lock(input.fMutex);
	input.fDeleteBefore = before;
	input.fDeleteAfter = after;
}

// The events since the last "done" take effect together, in the
// protocol's order: the deletion, the commit, then the new preedit.
void
WaylandTextInput::HandleDone(void* data, zwp_text_input_v3*, uint32_t)
{
	WaylandTextInput& input = *static_cast<WaylandTextInput*>(data);
	BMessage message(kMsgInputMethod);
	wl_surface* target;
	{
		std::lock_guard<std::mutex> lock(input.fMutex);
		target = input.fFocus;
		// The cap keeps the cast positive: a count of 3000000000 would turn negative as an int32.
		message.AddInt32("delete_before", (int32)std::min(input.fDeleteBefore, 1u << 30));
		message.AddInt32("delete_after", (int32)std::min(input.fDeleteAfter, 1u << 30));
		message.AddString("commit", input.fCommit.c_str());
		message.AddString("preedit", input.fPreedit.c_str());
		message.AddInt32("preedit_cursor", input.fPreeditCursor);
		// A preedit alone does not set the flag; only a commit or a deletion does.
		if (!input.fCommit.empty() || input.fDeleteBefore > 0 || input.fDeleteAfter > 0)
			input.fChangedByMethod = true;
		// Each "done" starts from nothing, so one without a preedit event posts an empty preedit.
		input.fPreedit.clear();
		input.fPreeditCursor = -1;
		input.fCommit.clear();
		input.fDeleteBefore = input.fDeleteAfter = 0;
	}
	WaylandWindowEntry entry;
	// The window is looked up after fMutex is released; with no focus, or a window no longer
	// found, the message is dropped.
	if (target != nullptr && input.fSystem.FindWindow(target, &entry))
		entry.inbox->Post(message);
}

}	// namespace BPrivate

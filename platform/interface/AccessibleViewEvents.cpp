// SPDX-License-Identifier: MIT
// What the kit tells assistive tools as it happens: windows shown, gone,
// activated; the focus moving; a check box toggled, a control enabled; text
// inserted and deleted; the caret and the selection moving. Each report is
// made by the thread that holds the window's lock and only queued for the
// bridge, which sends it from its own thread.
#include "AccessibleViews.h"

#include <AppDefs.h>
#include <CheckBox.h>
#include <Control.h>
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include <Registry.h>
#include "AccessibleViewTable.h"
#include "TextEditState.h"

#include <errno.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace BPrivate {

namespace {

// Turns changes in windows and controls into AccessibleEvent values and queues them with
// PostAccessibleEvent. WindowShown and WindowGone keep the list of shown windows, whose order
// gives the child index in their events; reports on a control's value, text, name or state are
// held back unless its window is in that list. While the bridge is inactive nothing is posted, but
// the list is still kept up. The list and the view table have a mutex each, and the code here
// never holds both at once.
struct ShownWindows {
	std::mutex mutex;
	std::vector<accessible_id> ids;
};

ShownWindows&
TheShownWindows()
{
	// Allocated once and never freed, so it stays usable for threads that still run while static
	// objects are destroyed at exit.
	static ShownWindows* windows = new ShownWindows;
	return *windows;
}

void
PostState(accessible_id id, AccessibleState state, bool on)
{
	AccessibleEvent event{AccessibleEvent::kStateChanged, id};
	event.state = state;
	event.on = on;
	PostAccessibleEvent(std::move(event));
}

void
PostWindowEvent(AccessibleEvent::Kind kind, accessible_id id, BWindow* window)
{
	AccessibleEvent event{kind, id};
	// The title is taken now, because the event is sent later, when the window may be gone.
	event.text = window->Title();
	PostAccessibleEvent(std::move(event));
}

void
PostChildEvent(AccessibleEvent::Kind kind, int32 index, accessible_id child)
{
	// The event's own id is 0; the window concerned is named in child and its place in the list in
	// offset.
	AccessibleEvent event{kind, 0};
	event.offset = index;
	event.child = child;
	PostAccessibleEvent(std::move(event));
}

// Tools are told only of what they can already reach, the shown windows: a
// tool that asks about a window still being built would read it while its
// builder, which does not hold its lock, changes it.
bool
InShownWindow(BHandler* object)
{
	// The object may be the window itself or a view in it. A view not attached to a window counts
	// as not shown.
	BWindow* window = dynamic_cast<BWindow*>(object);
	if (window == NULL) {
		BView* view = dynamic_cast<BView*>(object);
		window = view != NULL ? view->Window() : NULL;
	}
	return window != NULL && AccessibleViews::WasShown(window);
}

// Gaining the focus makes two events, the state change and then kFocus; losing it makes only the
// state change.
void
PostFocus(BView* view, bool on)
{
	accessible_id id = TokenOf(view);
	PostState(id, kStateFocused, on);
	if (on)
		PostAccessibleEvent(AccessibleEvent{AccessibleEvent::kFocus, id});
}

}	// namespace


// Returns a copy, so that the caller can go through it without the mutex.
std::vector<accessible_id>
AccessibleViews::Windows()
{
	ShownWindows& windows = TheShownWindows();
	std::lock_guard<std::mutex> lock(windows.mutex);
	return windows.ids;
}

bool
AccessibleViews::WasShown(const BWindow* window)
{
	accessible_id id = TokenOf(window);
	ShownWindows& windows = TheShownWindows();
	std::lock_guard<std::mutex> lock(windows.mutex);
	return std::find(windows.ids.begin(), windows.ids.end(), id) != windows.ids.end();
}

void
AccessibleViews::WindowShown(BWindow* window)
{
	StartAccessibilityBridge(&Get(), program_invocation_short_name);
	accessible_id id = TokenOf(window);
	int32 index;
	{
		ShownWindows& windows = TheShownWindows();
		std::lock_guard<std::mutex> lock(windows.mutex);
		// Showing a window again adds no second entry and reports nothing.
		if (std::find(windows.ids.begin(), windows.ids.end(), id) != windows.ids.end())
			return;
		// Taken before the append: with two windows listed, the new one gets index 2.
		index = (int32)windows.ids.size();
		windows.ids.push_back(id);
	}
	// The window is listed by now even if the bridge is inactive, so Windows() includes it should
	// the bridge become active later.
	if (!AccessibilityBridgeActive())
		return;
	PostChildEvent(AccessibleEvent::kChildAdded, index, id);
	PostWindowEvent(AccessibleEvent::kWindowCreated, id, window);
}

void
AccessibleViews::WindowGone(BWindow* window)
{
	accessible_id id = TokenOf(window);
	int32 index;
	{
		ShownWindows& windows = TheShownWindows();
		std::lock_guard<std::mutex> lock(windows.mutex);
		auto found = std::find(windows.ids.begin(), windows.ids.end(), id);
		if (found == windows.ids.end())
			return;
		// The index must be worked out before the erase. With ids 7, 9 and 12, removing 9 reports
		// index 1, and 12 moves down to that place.
		index = (int32)(found - windows.ids.begin());
		windows.ids.erase(found);
	}
	{
		ViewTable& table = TheViewTable();
		std::lock_guard<std::mutex> lock(table.mutex);
		// Descriptions are keyed by the window's address, so one left behind could turn up on a
		// later window allocated at the same place.
		table.windowDescriptions.erase(window);
	}
	if (!AccessibilityBridgeActive())
		return;
	// The reverse of WindowShown's order: the window's own event comes first, then its removal
	// from the list.
	PostWindowEvent(AccessibleEvent::kWindowDestroyed, id, window);
	PostChildEvent(AccessibleEvent::kChildRemoved, index, id);
}

void
AccessibleViews::WindowActivated(BWindow* window, bool active)
{
	if (!AccessibilityBridgeActive())
		return;
	accessible_id id = TokenOf(window);
	PostState(id, kStateActive, active);
	PostWindowEvent(active ? AccessibleEvent::kWindowActivated
		: AccessibleEvent::kWindowDeactivated, id, window);
	// The focused view gains or loses the keyboard along with its window. FocusChanged keeps
	// silent for inactive windows, so a focus set in the meantime is reported here.
	if (BView* focus = window->CurrentFocus())
		PostFocus(focus, active);
}

void
AccessibleViews::FocusChanged(BWindow* window, BView* from, BView* to)
{
	// Only the active window's focus is the keyboard's.
	if (!AccessibilityBridgeActive() || !window->IsActive())
		return;
	// The old view is reported first, so that two views are never announced as focused at once.
	// Either one may be NULL.
	if (from != NULL)
		PostFocus(from, false);
	if (to != NULL)
		PostFocus(to, true);
}

// Reports a highlighted item as both selected and focused. Unlike FocusChanged, it does not ask
// whether the window is active.
void
AccessibleViews::ItemHighlighted(BView* from, BView* to)
{
	if (!AccessibilityBridgeActive())
		return;
	if (from != NULL) {
		PostState(TokenOf(from), kStateSelected, false);
		PostFocus(from, false);
	}
	if (to != NULL) {
		PostState(TokenOf(to), kStateSelected, true);
		PostFocus(to, true);
	}
}

void
AccessibleViews::ValueChanged(BControl* control)
{
	// Other kinds of control are ignored here, as only a check box's value is reported as a
	// checked state.
	if (!AccessibilityBridgeActive() || dynamic_cast<BCheckBox*>(control) == NULL
		|| !InShownWindow(control))
		return;
	PostState(TokenOf(control), kStateChecked, control->Value() != B_CONTROL_OFF);
}

void
AccessibleViews::EnabledChanged(BControl* control)
{
	if (!AccessibilityBridgeActive() || !InShownWindow(control))
		return;
	accessible_id id = TokenOf(control);
	PostState(id, kStateEnabled, control->IsEnabled());
	PostState(id, kStateSensitive, control->IsEnabled());
	// Whether the control can take the focus is asked separately, through IsNavigable, and not
	// derived from the enabled state.
	PostState(id, kStateFocusable, control->IsNavigable());
}

// start, removed and insertedLength count bytes, while events count characters. Replacing the
// two-byte "é" in "héllo" by "e" comes in as start 1, removed 2 and insertedLength 1, and goes out
// as a deletion and an insertion, both at offset 1 with length 1. oldText must be the text before
// the change, since the deleted part is read from it.
void
AccessibleViews::TextReplaced(BTextControl* control, const std::string& oldText, int32 start,
	int32 removed, const char* inserted, int32 insertedLength)
{
	if (!AccessibilityBridgeActive() || !InShownWindow(control))
		return;
	accessible_id id = TokenOf(control);
	int32 offset = CountCharacters(oldText.c_str(), start);
	if (removed > 0) {
		AccessibleEvent event{AccessibleEvent::kTextDeleted, id};
		event.offset = offset;
		event.length = CountCharacters(oldText.c_str() + start, removed);
		event.text = oldText.substr(start, removed);
		PostAccessibleEvent(std::move(event));
	}
	// The insertion follows the deletion and can use the same offset, because the text before
	// start has not changed.
	if (insertedLength > 0) {
		AccessibleEvent event{AccessibleEvent::kTextInserted, id};
		event.offset = offset;
		event.length = CountCharacters(inserted, insertedLength);
		event.text.assign(inserted, insertedLength);
		PostAccessibleEvent(std::move(event));
	}
}

// May be called when nothing moved: it compares the positions with those recorded last and posts
// only the differences. anchor and caret are byte positions in text, in either order.
void
AccessibleViews::CaretMayHaveMoved(BTextControl* control, const std::string& text, int32 anchor,
	int32 caret)
{
	if (!AccessibilityBridgeActive())
		return;
	int32 caretOffset = CountCharacters(text.c_str(), caret);
	int32 selectionStart = CountCharacters(text.c_str(), std::min(anchor, caret));
	int32 selectionEnd = CountCharacters(text.c_str(), std::max(anchor, caret));
	bool caretMoved, selectionChanged;
	{
		ViewTable& table = TheViewTable();
		std::lock_guard<std::mutex> lock(table.mutex);
		// Creates the entry on the control's first call; ViewGone removes it.
		ViewExtras& extras = table.views[control];
		caretMoved = extras.reportedCaret != caretOffset;
		bool wasSelected = extras.reportedSelectionStart != extras.reportedSelectionEnd;
		// An empty selection that merely travels with the caret is no change: from 3 to 5 with
		// nothing selected, only the caret is reported. Collapsing a selection of 2 to 5 down to 5
		// does count, as something was selected before.
		selectionChanged = (selectionStart != selectionEnd || wasSelected)
			&& (selectionStart != extras.reportedSelectionStart
				|| selectionEnd != extras.reportedSelectionEnd);
		extras.reportedCaret = caretOffset;
		extras.reportedSelectionStart = selectionStart;
		extras.reportedSelectionEnd = selectionEnd;
	}
	// Checked only after the positions are recorded, so that moves made before the window is shown
	// are not reported later as new. The table's mutex is already released here, before the window
	// list's is taken.
	if (!InShownWindow(control))
		return;
	accessible_id id = TokenOf(control);
	if (caretMoved) {
		AccessibleEvent event{AccessibleEvent::kCaretMoved, id};
		event.offset = caretOffset;
		PostAccessibleEvent(std::move(event));
	}
	if (selectionChanged)
		PostAccessibleEvent(AccessibleEvent{AccessibleEvent::kSelectionChanged, id});
}

void
AccessibleViews::NameChanged(BHandler* object, const char* name)
{
	if (!AccessibilityBridgeActive() || !InShownWindow(object))
		return;
	accessible_id id = TokenOf(object);
	AccessibleEvent event{AccessibleEvent::kNameChanged, id};
	event.text = name != NULL ? name : "";
	// Posts a copy, because a text control needs the event again: its label is a separate part
	// with its own id and has the same new name.
	PostAccessibleEvent(event);
	if (dynamic_cast<BTextControl*>(object) != NULL) {
		event.id = id | kLabelPart;
		PostAccessibleEvent(std::move(event));
	}
}

void
AccessibleViews::DescriptionChanged(BHandler* object, const char* description)
{
	if (!AccessibilityBridgeActive() || !InShownWindow(object))
		return;
	AccessibleEvent event{AccessibleEvent::kDescriptionChanged, TokenOf(object)};
	event.text = description;
	PostAccessibleEvent(std::move(event));
}

// Fields missing from the message become 0, empty or false. Any message that is not one of the two
// key-down kinds counts as a release.
AccessibleKeyEvent
AccessibleViews::KeyEventOf(const BMessage* message)
{
	AccessibleKeyEvent key;
	key.pressed = message->what == B_KEY_DOWN || message->what == B_UNMAPPED_KEY_DOWN;
	key.keysym = message->GetInt32("keysym", 0);
	key.keycode = (uint32)message->GetInt32("key", 0);
	key.modifiers = (uint32)message->GetInt32("native_modifiers", 0);
	key.timestamp = message->GetInt32("native_time", 0);
	key.name = message->GetString("key_name", "");
	key.isText = message->GetBool("key_is_text", false);
	return key;
}

// The table is keyed by address, so a stale entry would lend its recorded caret and selection to a
// later view allocated at the same place.
void
AccessibleViews::ViewGone(BView* view)
{
	ViewTable& table = TheViewTable();
	std::lock_guard<std::mutex> lock(table.mutex);
	table.views.erase(view);
}

}	// namespace BPrivate

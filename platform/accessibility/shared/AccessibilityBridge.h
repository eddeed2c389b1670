// SPDX-License-Identifier: MIT
// The seam between the interface kit and the desktop's accessibility bus
// (AT-SPI 2 over D-Bus). Everything here speaks plain C++ types; only
// accessibility/*.cpp know D-Bus and GLib. The interface kit describes its
// windows and views through an AccessibleTree and reports what changes as
// AccessibleEvents; the bridge answers the bus on a thread of its own.
#ifndef PLATFORM_ACCESSIBILITY_ACCESSIBILITY_BRIDGE_H
#define PLATFORM_ACCESSIBILITY_ACCESSIBILITY_BRIDGE_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

/// Names one accessible object of the application: 0 is the application
/// itself; the tree gives out the others and never gives one out again.
typedef uint64 accessible_id;

enum class AccessibleRole {
	Application,
	Frame,
	Dialog,
	Alert,
	Panel,
	Label,
	PushButton,
	CheckBox,
	Entry,
	Window,
	Menu,
	MenuItem,
	Separator
};

/// The states an object may have, as bits of AccessibleNode::states.
enum AccessibleState : uint32 {
	kStateActive = 1 << 0,
	kStateCheckable = 1 << 1,
	kStateChecked = 1 << 2,
	kStateDefault = 1 << 3,
	kStateEditable = 1 << 4,
	kStateEnabled = 1 << 5,
	kStateFocusable = 1 << 6,
	kStateFocused = 1 << 7,
	kStateModal = 1 << 8,
	kStateResizable = 1 << 9,
	kStateSensitive = 1 << 10,
	kStateShowing = 1 << 11,
	kStateSingleLine = 1 << 12,
	kStateVisible = 1 << 13,
	kStateSelectableText = 1 << 14,
	kStateSelectable = 1 << 15,
	kStateSelected = 1 << 16
};

enum class AccessibleRelation {
	LabelFor,
	LabelledBy
};

/// A rectangle in screen pixels.
struct AccessibleExtents {
	int32 x = 0;
	int32 y = 0;
	int32 width = 0;
	int32 height = 0;
};

/// What an object is at one moment. Text offsets count characters (Unicode
/// code points), as assistive tools do.
struct AccessibleNode {
	AccessibleRole role = AccessibleRole::Label;
	std::string name;
	std::string description;
	uint32 states = 0;
	accessible_id parent = 0;
	int32 indexInParent = -1;
	std::vector<accessible_id> children;
	std::vector<std::pair<AccessibleRelation, accessible_id>> relations;
	AccessibleExtents extents;	// the whole object, on the screen

	/// The one action a control has ("press", "toggle"), or empty.
	std::string action;

	bool hasText = false;
	std::string text;	// UTF-8
	int32 caret = 0;
	int32 selectionStart = 0;	// equal to selectionEnd when nothing is selected
	int32 selectionEnd = 0;
};

/// What the bridge asks of the kit. Called on the bridge's thread; every
/// call reads or changes one window under that window's lock, held briefly,
/// and fails (false) when the object is gone or its window stays busy.
class AccessibleTree {
public:
	virtual ~AccessibleTree() {}

	/// The application's windows that have been shown and not closed.
	virtual std::vector<accessible_id> Windows() = 0;
	virtual bool Describe(accessible_id id, AccessibleNode* node) = 0;
	/// Has the control's window carry out its action as a click would.
	virtual bool DoAction(accessible_id id) = 0;
	virtual bool GrabFocus(accessible_id id) = 0;
	/// Replaces characters [start, end) of an editable text with text, as
	/// typing over a selection of them would.
	virtual bool ReplaceText(accessible_id id, int32 start, int32 end, const std::string& text) = 0;
	/// Selects characters [start, end) (the caret goes to end).
	virtual bool Select(accessible_id id, int32 start, int32 end) = 0;
	/// Puts characters [start, end) on the clipboard, and removes them if cut.
	virtual bool Copy(accessible_id id, int32 start, int32 end, bool cut) = 0;
	/// Pastes the clipboard at a character offset.
	virtual bool Paste(accessible_id id, int32 offset) = 0;
	/// Where a character of a text is drawn, on the screen.
	virtual bool CharacterExtents(accessible_id id, int32 offset, AccessibleExtents* extents) = 0;
	/// The character of a text under a point on the screen, or -1.
	virtual int32 OffsetAtPoint(accessible_id id, int32 x, int32 y) = 0;
	/// The bridge has just come onto the bus: what happened before it did
	/// (a window activated, the focus given) is told again.
	virtual void BridgeConnected() = 0;
};

/// A change that assistive tools are told of.
struct AccessibleEvent {
	enum Kind {
		kStateChanged,		// state, on
		kFocus,				// the object got the keyboard focus
		kTextInserted,		// offset, length, text
		kTextDeleted,		// offset, length, text
		kCaretMoved,		// offset
		kSelectionChanged,
		kNameChanged,		// text
		kDescriptionChanged,	// text
		kChildAdded,		// child, index
		kChildRemoved,		// child, index
		kWindowCreated,		// text: the window's title
		kWindowActivated,
		kWindowDeactivated,
		kWindowDestroyed
	};

	AccessibleEvent(Kind kind, accessible_id id) : kind(kind), id(id) {}

	Kind kind;
	accessible_id id;
	AccessibleState state = kStateActive;
	bool on = false;
	int32 offset = 0;
	int32 length = 0;
	std::string text;
	accessible_id child = 0;
};

/// Starts the bridge once, on a thread of its own, unless NO_AT_BRIDGE is 1
/// or there is no session bus: the thread looks for the accessibility bus
/// (org.a11y.Bus on the session bus) and ends at once when there is none.
/// The caller returns at once; tree must live as long as the process.
void StartAccessibilityBridge(AccessibleTree* tree, const char* applicationName);

/// True while the bridge is on the accessibility bus; when false, events
/// need not be made at all.
bool AccessibilityBridgeActive();

/// Queues an event for the bridge's thread to send; never blocks on the bus.
void PostAccessibleEvent(AccessibleEvent event);

/// A key pressed or let go in a window, as the desktop's device event
/// controller passes it on to the tools that listen for keys.
struct AccessibleKeyEvent {
	bool pressed = true;
	int32 keysym = 0;		// the window system's symbol for the key
	uint32 keycode = 0;		// the key's hardware code
	uint32 modifiers = 0;	// the modifier state, in the window system's bits
	int32 timestamp = 0;	// the window system's time of the key, in ms
	std::string name;		// the text it types, or the key's name ("Left")
	bool isText = false;
};

/// Offers a key to the assistive tools that listen for keys (a screen
/// reader's echo and commands) before the window acts on it; true when one
/// of them consumed it, and the window must then leave it alone. Returns
/// false at once while no tool listens for keys. Waits for the answer at
/// most kKeyAnswerLimitMs; after a tool has let that pass, keys are offered
/// without waiting until one is answered again, so a hung tool never holds
/// the window up for more than one key.
bool KeyConsumedByListeners(const AccessibleKeyEvent& key);

/// A screen reader still speaking the last key's echo on a busy machine may
/// take over a second to answer for the next one; a key it answers for too
/// late reaches it after the window has acted, and it reads the wrong thing
/// (a character where Ctrl+Left moved by a word).
constexpr int kKeyAnswerLimitMs = 3000;

}	// namespace BPrivate

#endif

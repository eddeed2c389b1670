// SPDX-License-Identifier: MIT
// The kit's windows and views as assistive tools see them, through the
// accessibility bridge: what each one is (AccessibleViews.cpp) and the
// changes the windows and controls report (AccessibleViewEvents.cpp).
//
// An object is named by its handler's token; a text control is two
// objects, its label and its field. Views that only arrange others (groups,
// borders without a label, spaces) are left out and their children taken
// up by the nearest object above them.
#ifndef PLATFORM_INTERFACE_ACCESSIBLE_VIEWS_H
#define PLATFORM_INTERFACE_ACCESSIBLE_VIEWS_H

#include <AccessibilityBridge.h>

#include <string>

class BControl;
class BHandler;
class BMessage;
class BTextControl;
class BView;
class BWindow;

namespace BPrivate {

class AccessibleViews : public AccessibleTree {
public:
	/// The one tree, made on first use.
	static AccessibleViews& Get();

	std::vector<accessible_id> Windows() override;
	bool Describe(accessible_id id, AccessibleNode* node) override;
	bool DoAction(accessible_id id) override;
	bool GrabFocus(accessible_id id) override;
	bool ReplaceText(accessible_id id, int32 start, int32 end, const std::string& text) override;
	bool Select(accessible_id id, int32 start, int32 end) override;
	bool Copy(accessible_id id, int32 start, int32 end, bool cut) override;
	bool Paste(accessible_id id, int32 offset) override;
	bool CharacterExtents(accessible_id id, int32 offset, AccessibleExtents* extents) override;
	int32 OffsetAtPoint(accessible_id id, int32 x, int32 y) override;
	void BridgeConnected() override;

	// What the kit reports, each from the thread that holds the window's
	// lock. Only the first two do anything while no assistive tool listens.

	/// A window's first Show; starts the bridge with the first window.
	static void WindowShown(BWindow* window);
	/// Whether the window has been shown and not gone since: before that it
	/// is being built, and no object for tools.
	static bool WasShown(const BWindow* window);
	static void WindowGone(BWindow* window);
	static void WindowActivated(BWindow* window, bool active);
	static void FocusChanged(BWindow* window, BView* from, BView* to);
	/// A menu's highlight moved from one item to another (either may be NULL);
	/// the highlighted item has the keyboard while the menu is open.
	static void ItemHighlighted(BView* from, BView* to);
	static void ValueChanged(BControl* control);
	static void EnabledChanged(BControl* control);
	/// Before removed bytes at start of oldText give way to inserted ones.
	static void TextReplaced(BTextControl* control, const std::string& oldText, int32 start,
		int32 removed, const char* inserted, int32 insertedLength);
	/// After any change that may have moved the caret or the selection.
	static void CaretMayHaveMoved(BTextControl* control, const std::string& text, int32 anchor,
		int32 caret);
	/// A window's title, a control's label or a string view's text.
	static void NameChanged(BHandler* object, const char* name);
	static void DescriptionChanged(BHandler* object, const char* description);
	static void ViewGone(BView* view);

	/// What a key message of the window system tells the tools that listen for keys.
	static AccessibleKeyEvent KeyEventOf(const BMessage* message);

	/// Carries out an action message the bridge posted, in the window's thread.
	static void PerformAction(BWindow* window, BMessage* message);

private:
	AccessibleViews() = default;

	/// Selects the characters from start to end of the field's text.
	static void SelectCharacters(BTextControl* field, int32 start, int32 end);
	/// Where the character at offset is on the screen; call with the field measured.
	static void FieldExtents(BTextControl* field, int32 offset, AccessibleExtents* extents);
};

/// The message that carries an action to the control's window.
enum {
	kMsgAccessibleAction = '_AXA'	// "token": the control to click
};

}	// namespace BPrivate

#endif

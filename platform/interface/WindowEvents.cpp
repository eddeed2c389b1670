// SPDX-License-Identifier: MIT
// How a window handles what happens to it: the messages its X events turn
// into, the mouse going to the view under it (or to the one that holds the
// button), keys going to the shortcuts, the mnemonics or the focus, Tab
// moving the focus, Enter invoking the default button, and drops from other
// programs going to the text field under them.
#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Control.h>
#include <Message.h>
#include <Messenger.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include <NativeWindow.h>
#include "AccessibleViews.h"
#include "UriList.h"
#include "WindowState.h"

#include <ctype.h>
#include <string.h>

#include <vector>

namespace {

// DispatchMessage passes messages for other handlers to BLooper and acts on the window's own:
// mouse messages go to HandleMouse, keys to HandleKey, and others update WindowState or call
// hooks. Nothing is drawn here; areas are marked dirty or exposed, and PresentUpdates deals with
// them later in the loop's turn. WindowState keeps plain pointers to the focus, the default button
// and the views that hold or lie under the mouse. ViewRemoved must therefore be told when a view
// leaves the tree.
void
CollectNavigable(BView* view, std::vector<BView*>& views)
{
	// Lists a view before its own children, which gives the Tab order. A hidden view is skipped
	// with everything inside it, while one that is merely not navigable still has its children
	// searched.
	for (int32 i = 0; BView* child = view->ChildAt(i); i++) {
		if (child->IsHidden())
			continue;
		if (child->IsNavigable())
			views.push_back(child);
		CollectNavigable(child, views);
	}
}

// Climbs the parent links from view; a view counts as inside itself, and NULL is inside nothing.
bool
IsInside(const BView* view, const BView* ancestor)
{
	for (; view != NULL; view = view->Parent()) {
		if (view == ancestor)
			return true;
	}
	return false;
}

// The deepest shown view under a point given in view's parent coordinates;
// later children are drawn on top, so they are asked first.
BView*
ViewAt(BView* view, BPoint point)
{
	// The search stops here for the children too, so a child isn't found where it reaches beyond
	// its parent's frame.
	if (view->IsHidden() || !view->Frame().Contains(point))
		return NULL;
	// The view's own coordinates are its children's parent coordinates: (30, 40) in a view at (10,
	// 10) is passed down as (20, 30).
	BPoint local = view->ConvertFromParent(point);
	for (int32 i = view->CountChildren() - 1; i >= 0; i--) {
		if (BView* found = ViewAt(view->ChildAt(i), local))
			return found;
	}
	return view;
}

// The first shown, enabled control in view's subtree whose mnemonic is letter.
BControl*
ControlWithMnemonic(BView* view, char letter)
{
	for (int32 i = 0; BView* child = view->ChildAt(i); i++) {
		if (child->IsHidden())
			continue;
		BControl* control = dynamic_cast<BControl*>(child);
		if (control != NULL && control->Mnemonic() == letter && control->IsEnabled())
			return control;
		if (BControl* found = ControlWithMnemonic(child, letter))
			return found;
	}
	return NULL;
}

// The enabled text field under a point of the window, which takes drops.
BTextControl*
DropTargetAt(BView* root, BPoint where)
{
	BView* view = ViewAt(root, where);
	BTextControl* field = dynamic_cast<BTextControl*>(view);
	return field != NULL && field->IsEnabled() ? field : NULL;
}

// Labels underline their mnemonics exactly while Alt is held, as on other
// desktops, so the windows look as ever when it is not.
void
ShowMnemonics(BPrivate::WindowState& state, bool shown)
{
	if (shown == state.mnemonicsShown)
		return;
	state.mnemonicsShown = shown;
	if (state.root != nullptr)
		state.root->Invalidate();
}

}	// namespace


void
BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler != NULL && handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	BPrivate::WindowState& state = *fWindowState;
	switch (message->what) {
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
			HandleMouse(message);
			break;
		case B_KEY_DOWN:
			HandleKey(message);
			break;
		case B_MODIFIERS_CHANGED:
			ShowMnemonics(state, (message->GetInt32("modifiers", 0) & B_COMMAND_KEY) != 0);
			break;
		case BPrivate::kMsgUpdate:
		{
			BRect rect;
			if (message->FindRect("rect", &rect) == B_OK)
				state.exposed = state.exposed | rect;
			break;
		}
		case BPrivate::kMsgPasteText:
		case BPrivate::kMsgInputMethod:
			if (state.focus != nullptr)
				state.focus->MessageReceived(message);
			break;
		case BPrivate::kMsgDropQuery:
		{
			// Answered in the message itself: its sender waits for it.
			BPoint where;
			message->AddBool("accepted", message->FindPoint("where", &where) == B_OK
				&& !state.waitingModally && DropTargetAt(state.root, where) != NULL);
			break;
		}
		case BPrivate::kMsgDrop:
			HandleDrop(message);
			break;
		case BPrivate::kMsgAccessibleAction:
			BPrivate::AccessibleViews::PerformAction(this, message);
			break;
		case BPrivate::kMsgMapped:
			state.mapped = true;
			state.dirty = Bounds();
			break;
		case BPrivate::kMsgConnectionLost:
		{
			// Nothing can be shown any more: the application quits as when
			// asked, and keeps the reason for whoever reports the end.
			BMessage request(B_QUIT_REQUESTED);
			request.AddString("reason", message->GetString("reason", ""));
			BMessenger(be_app).SendMessage(&request);
			break;
		}
		case B_WINDOW_MOVED:
		{
			BPoint where;
			if (message->FindPoint("where", &where) == B_OK
				&& where != state.frame.LeftTop()) {
				state.frame.OffsetTo(where);
				FrameMoved(where);
			}
			break;
		}
		case B_WINDOW_RESIZED:
		{
			float width = message->GetInt32("width", 0);
			float height = message->GetInt32("height", 0);
			if (width != state.frame.Width() || height != state.frame.Height()) {
				state.frame.right = state.frame.left + width;
				state.frame.bottom = state.frame.top + height;
				state.root->ResizeTo(width, height);
				state.dirty = Bounds();
				FrameResized(width, height);
			}
			break;
		}
		case B_WINDOW_ACTIVATED:
		{
			bool active = message->GetBool("active", false);
			if (active != state.active) {
				state.active = active;
				// Alt released in another window is never seen here.
				if (!active)
					ShowMnemonics(state, false);
				if (state.focus != nullptr)
					state.focus->Invalidate();
				if (active)
					ApplicationActivated();
				BPrivate::AccessibleViews::WindowActivated(this, active);
				WindowActivated(active);
			}
			break;
		}
		case BPrivate::kMsgUserCameBack:
			UserCameBack();
			break;
		case BPrivate::kMsgDemandAttention:
			DemandAttention();
			break;
		default:
			BLooper::DispatchMessage(message, handler);
	}
}

void
BWindow::MessageReceived(BMessage* message)
{
	// A file dropped on a field: its path, unless the window checks it first.
	BTextControl* field = NULL;
	if (message->what == B_SIMPLE_DATA && message->FindPointer("field", (void**)&field) == B_OK
		&& message->HasField("path")) {
		field->SetText(message->GetString("path", ""));
		return;
	}
	BLooper::MessageReceived(message);
}

// Text dropped on a field goes in as a paste would; a dropped file's path
// reaches MessageReceived as a B_SIMPLE_DATA message, with the field.
void
BWindow::HandleDrop(BMessage* message)
{
	BPoint where;
	const void* bytes = NULL;
	ssize_t length = 0;
	if (message->FindPoint("where", &where) != B_OK
		|| message->FindData("text", B_RAW_TYPE, &bytes, &length) != B_OK)
		return;
	BTextControl* field = DropTargetAt(fWindowState->root, where);
	if (field == NULL)
		return;
	std::string text((const char*)bytes, (size_t)length);
	if (!message->GetBool("uri_list", false)) {
		field->Insert(text.c_str());
		return;
	}
	std::string path = BPrivate::FirstLocalPath(text);
	if (path.empty())
		return;
	BMessage dropped(B_SIMPLE_DATA);
	dropped.AddString("path", path.c_str());
	dropped.AddPointer("field", field);
	MessageReceived(&dropped);
}

void
BWindow::HandleMouse(BMessage* message)
{
	BPrivate::WindowState& state = *fWindowState;
	BPoint where;
	message->FindPoint("where", &where);
	int32 buttons = message->GetInt32("buttons", 0);

	if (message->what == B_MOUSE_DOWN) {
		BView* target = ViewAt(state.root, where);
		if (target == nullptr)
			return;
		// The first press picks the view that holds the mouse; a second button pressed elsewhere
		// still goes to that view.
		if (state.mouseView == nullptr)
			state.mouseView = target;
		state.mouseButtons = buttons;
		// Goes by way of the screen: in a window at (100, 100), (15, 25) is (115, 125) on the
		// screen and (5, 5) in a view at (10, 20).
		state.mouseView->MouseDown(state.mouseView->ConvertFromScreen(ConvertToScreen(where)));
		return;
	}
	if (message->what == B_MOUSE_UP) {
		state.mouseButtons = buttons;
		BView* target = state.mouseView;
		// Let go before MouseUp runs, so the hook finds the mouse already free; while another
		// button is down the view keeps it.
		if (buttons == 0)
			state.mouseView = nullptr;
		if (target != nullptr)
			target->MouseUp(target->ConvertFromScreen(ConvertToScreen(where)));
		return;
	}

	// While a button is held, the view it went down in follows the mouse.
	if (state.mouseView != nullptr) {
		BView* target = state.mouseView;
		BPoint local = target->ConvertFromScreen(ConvertToScreen(where));
		target->MouseMoved(local, target->Bounds().Contains(local) ? B_INSIDE_VIEW
			: B_OUTSIDE_VIEW, NULL);
		return;
	}
	BView* target = ViewAt(state.root, where);
	// hoverView isn't updated while a button is held, so the first move after the release sends
	// the exit and entry that were put off.
	if (target != state.hoverView) {
		if (state.hoverView != nullptr) {
			BView* old = state.hoverView;
			old->MouseMoved(old->ConvertFromScreen(ConvertToScreen(where)), B_EXITED_VIEW,
				NULL);
		}
		state.hoverView = target;
		if (target != nullptr) {
			target->MouseMoved(target->ConvertFromScreen(ConvertToScreen(where)),
				B_ENTERED_VIEW, NULL);
		}
	} else if (target != nullptr) {
		target->MouseMoved(target->ConvertFromScreen(ConvertToScreen(where)), B_INSIDE_VIEW,
			NULL);
	}
}

void
BWindow::HandleKey(BMessage* message)
{
	BPrivate::WindowState& state = *fWindowState;
	const char* bytes = message->GetString("bytes", "");
	int32 modifiers = message->GetInt32("modifiers", 0);
	int32 length = (int32)strlen(bytes);
	if (length == 0)
		return;

	uint32 held = (uint32)modifiers & (B_CONTROL_KEY | B_COMMAND_KEY);
	ShowMnemonics(state, (held & B_COMMAND_KEY) != 0);
	for (const BPrivate::Shortcut& shortcut : state.shortcuts) {
		if (length == 1 && (uint32)(unsigned char)bytes[0] == shortcut.key
			&& held == shortcut.modifiers) {
			shortcut.target.SendMessage(shortcut.message.get());
			return;
		}
	}
	// Alt with a letter or digit is a mnemonic, never typed text.
	if (held == B_COMMAND_KEY && length == 1 && isalnum((unsigned char)bytes[0])) {
		if (BControl* control = ControlWithMnemonic(state.root, (char)tolower(bytes[0])))
			control->MnemonicActivated();
		return;
	}
	if (bytes[0] == B_TAB && held == 0) {
		MoveFocus((modifiers & B_SHIFT_KEY) != 0);
		return;
	}
	if (bytes[0] == B_ENTER && state.defaultButton != nullptr
		&& state.defaultButton->IsEnabled() && !state.defaultButton->IsHidden()) {
		state.defaultButton->Invoke();
		return;
	}
	if (state.focus != nullptr)
		state.focus->KeyDown(bytes, length);
}

void
BWindow::SetFocus(BView* view)
{
	BPrivate::WindowState& state = *fWindowState;
	if (view == state.focus)
		return;
	BView* old = state.focus;
	if (old != nullptr)
		old->Invalidate();
	state.focus = view;
	if (view != nullptr)
		view->Invalidate();
	BPrivate::AccessibleViews::FocusChanged(this, old, view);
}

void
BWindow::MoveFocus(bool backward)
{
	std::vector<BView*> views;
	CollectNavigable(fWindowState->root, views);
	if (views.empty())
		return;
	BView* focus = fWindowState->focus;
	int32 count = (int32)views.size();
	// Stays -1 when the focus is not in the list, for instance because it is hidden; Tab then
	// starts at the first view and Shift-Tab at the last.
	int32 index = -1;
	for (int32 i = 0; i < count; i++) {
		if (views[i] == focus)
			index = i;
	}
	// Adding count - 1 steps back without a negative remainder: of 3 views, index 0 goes back to
	// (0 + 2) % 3 = 2, and index 2 goes on to 3 % 3 = 0.
	int32 next;
	if (index < 0)
		next = backward ? count - 1 : 0;
	else
		next = (index + (backward ? count - 1 : 1)) % count;
	views[next]->MakeFocus(true);
}

// Forgets each kept pointer to the view or to something inside it. The parent links from there up
// to view must still be in place, or IsInside would miss them.
void
BWindow::ViewRemoved(BView* view)
{
	BPrivate::WindowState& state = *fWindowState;
	if (state.focus != nullptr && IsInside(state.focus, view))
		state.focus = nullptr;
	if (state.defaultButton != nullptr && IsInside(state.defaultButton, view))
		state.defaultButton = nullptr;
	if (state.mouseView != nullptr && IsInside(state.mouseView, view))
		state.mouseView = nullptr;
	if (state.hoverView != nullptr && IsInside(state.hoverView, view))
		state.hoverView = nullptr;
}

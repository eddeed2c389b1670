// SPDX-License-Identifier: MIT
// What each window and view is to assistive tools, read under its window's
// lock on the bridge's thread, and the bridge's requests carried out there
// or, for a click, posted to the window. What a view's class does not tell
// (a border's label, a description) is kept beside it in a table of its own.
#include "AccessibleViews.h"

#include <Accessibility.h>
#include <Alert.h>
#include <AppDefs.h>
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include <NativeWindow.h>
#include <Registry.h>
#include <ViewAccessibility.h>
#include "AccessibleViewTable.h"
#include "FieldMeasuring.h"
#include "TextEditState.h"
#include "TextLayout.h"
#include "WindowPrivate.h"
#include "WindowSystemChoice.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace BPrivate {

namespace {

// How long the bridge waits for a busy window before it answers with an error.
constexpr bigtime_t kLockTimeout = 250000;

// Creates the entry if there is none and leaves a description or reported caret already in it
// unchanged.
void
SetKind(BView* view, ViewKind kind, const char* name)
{
	ViewTable& table = TheViewTable();
	std::lock_guard<std::mutex> lock(table.mutex);
	ViewExtras& extras = table.views[view];
	extras.kind = kind;
	extras.name = name != NULL ? name : "";
}

ViewKind
KindOf(const BView* view)
{
	ViewKind kind = ExtrasOf(view).kind;
	if (kind != ViewKind::None)
		return kind;
	AccessibleNode node;
	return view->DescribeAccessible(&node) ? ViewKind::Described : ViewKind::None;
}

// A text control that shows a label stands for two objects, the label first.
bool
HasLabelObject(const BView* view)
{
	const BTextControl* field = dynamic_cast<const BTextControl*>(view);
	return field != NULL && field->Label() != NULL && field->Label()[0] != '\0';
}

// This and AppendView call each other to walk the views depth first, which gives the order
// assistive tools see.
void AppendChildrenOf(BView* view, std::vector<accessible_id>& ids);

// The objects a view stands for among its parent's, in order.
void
AppendView(BView* view, std::vector<accessible_id>& ids)
{
	if (view->IsHidden())
		return;
	accessible_id id = TokenOf(view);
	switch (KindOf(view)) {
		case ViewKind::None:
			AppendChildrenOf(view, ids);
			break;
		case ViewKind::Label:
			ids.push_back(id);
			AppendChildrenOf(view, ids);
			break;
		case ViewKind::Panel:
			ids.push_back(id);
			break;
		case ViewKind::Described:
			if (HasLabelObject(view))
				ids.push_back(id | kLabelPart);
			ids.push_back(id);
			break;
	}
}

void
AppendChildrenOf(BView* view, std::vector<accessible_id>& ids)
{
	for (int32 i = 0; BView* child = view->ChildAt(i); i++)
		AppendView(child, ids);
}

std::vector<accessible_id>
ChildrenOfWindow(BWindow* window)
{
	std::vector<accessible_id> ids;
	for (int32 i = 0; BView* child = window->ChildAt(i); i++)
		AppendView(child, ids);
	return ids;
}

// The panel that holds the view's object, or NULL for its window.
BView*
ContainerOf(BView* view)
{
	for (BView* up = view->Parent(); up != NULL; up = up->Parent()) {
		ViewKind kind = KindOf(up);
		if (kind == ViewKind::Panel || kind == ViewKind::Described)
			return up;
	}
	return NULL;
}

// Tests the view and its ancestors but not the window, which Describe checks separately.
bool
IsHiddenInTree(const BView* view)
{
	for (; view != NULL; view = view->Parent()) {
		if (view->IsHidden())
			return true;
	}
	return false;
}

// A rect in the kit's screen coordinates in the desktop's pixels.
AccessibleExtents
ScreenExtents(BRect rect)
{
	double scale = DesktopScale();
	AccessibleExtents extents;
	extents.x = (int32)std::lround(rect.left * scale);
	extents.y = (int32)std::lround(rect.top * scale);
	extents.width = (int32)std::lround((rect.Width() + 1) * scale);
	extents.height = (int32)std::lround((rect.Height() + 1) * scale);
	return extents;
}

// The handler of an object with its window locked for as long as this lives.
class LockedObject {
public:
	explicit LockedObject(accessible_id id)
		:
		fHandler(LockHandlerWithToken(id & ~kLabelPart, kLockTimeout)),
		fLabelPart((id & kLabelPart) != 0)
	{
		// A window still being built is no object yet: its builder changes
		// it without holding its lock.
		if (fHandler == NULL)
			return;
		BWindow* window = dynamic_cast<BWindow*>(fHandler->Looper());
		if (window != NULL && !AccessibleViews::WasShown(window)) {
			fHandler->Looper()->Unlock();
			fHandler = NULL;
		}
	}

	~LockedObject()
	{
		// The looper is asked for again, not stored, so the handler must not change loopers while
		// this object lives.
		if (fHandler != NULL)
			fHandler->Looper()->Unlock();
	}

	// A copy would unlock the same looper a second time.
	LockedObject(const LockedObject&) = delete;
	LockedObject& operator=(const LockedObject&) = delete;

	bool IsValid() const { return fHandler != NULL; }
	BWindow* Window() const { return dynamic_cast<BWindow*>(fHandler); }
	/// A view in a window, or NULL.
	BView* View() const
	{
		BView* view = dynamic_cast<BView*>(fHandler);
		return view != NULL && view->Window() != NULL ? view : NULL;
	}
	bool LabelPart() const { return fLabelPart; }
	/// The field of a text control that is named, or NULL.
	BTextControl* Field() const
	{
		return fLabelPart ? NULL : dynamic_cast<BTextControl*>(View());
	}
	/// The field, if its window takes input now: NULL while the window waits
	/// for a modal alert or menu, which holds back every other input too.
	BTextControl* EditableField() const
	{
		BTextControl* field = Field();
		return field != NULL && field->IsEnabled() && !Blocked(field) ? field : NULL;
	}
	/// Whether the view's window waits for a modal window.
	static bool Blocked(BView* view)
	{
		return WindowPrivate::IsWaitingModally(view->Window());
	}

private:
	BHandler* fHandler;
	bool fLabelPart;
};

}	// namespace


ViewTable&
TheViewTable()
{
	static ViewTable* table = new ViewTable;
	return *table;
}

ViewExtras
ExtrasOf(const BView* view)
{
	ViewTable& table = TheViewTable();
	std::lock_guard<std::mutex> lock(table.mutex);
	// Uses find, not the index operator, so that merely asking adds no entry for the view.
	auto found = table.views.find(view);
	return found != table.views.end() ? found->second : ViewExtras();
}

// Takes the registry's mutex, which is not recursive: code already holding it must call
// HandlerTokenLocked directly.
uint64
TokenOf(const BHandler* handler)
{
	std::lock_guard<std::mutex> lock(RegistryMutex());
	return HandlerTokenLocked(handler);
}

// Counts the bytes that begin a character, so "aé", three bytes long, gives 2.
int32
CountCharacters(const char* text, int32 bytes)
{
	int32 count = 0;
	for (int32 i = 0; i < bytes; i++) {
		if (!IsContinuationByte(text[i]))
			count++;
	}
	return count;
}

// In "aéb", four bytes long, character 2 starts at byte 3, character 9 gives 4 and character -1
// gives 0.
int32
ByteOffsetOfCharacter(const std::string& text, int32 characters)
{
	int32 offset = 0;
	for (int32 i = 0; i < characters && offset < (int32)text.size(); i++)
		offset = NextBoundary(text, offset);
	return offset;
}

AccessibleViews&
AccessibleViews::Get()
{
	static AccessibleViews* tree = new AccessibleViews;
	return *tree;
}

bool
AccessibleViews::Describe(accessible_id id, AccessibleNode* node)
{
	LockedObject object(id);
	if (!object.IsValid())
		return false;
	if (BWindow* window = object.Window()) {
		node->role = dynamic_cast<BAlert*>(window) != NULL ? AccessibleRole::Alert
			: window->Type() == B_MODAL_WINDOW ? AccessibleRole::Dialog
			: window->Type() == B_POPUP_MENU_WINDOW ? AccessibleRole::Window
			: AccessibleRole::Frame;
		node->name = window->Title();
		{
			ViewTable& table = TheViewTable();
			std::lock_guard<std::mutex> lock(table.mutex);
			auto found = table.windowDescriptions.find(window);
			if (found != table.windowDescriptions.end())
				node->description = found->second;
		}
		node->states = kStateEnabled | kStateSensitive;
		if (window->IsActive())
			node->states |= kStateActive;
		if (!window->IsHidden())
			node->states |= kStateShowing | kStateVisible;
		if (window->Type() == B_MODAL_WINDOW)
			node->states |= kStateModal;
		if ((window->Flags() & B_NOT_RESIZABLE) == 0)
			node->states |= kStateResizable;
		node->parent = 0;
		std::vector<accessible_id> windows = Windows();
		auto found = std::find(windows.begin(), windows.end(), id);
		node->indexInParent = found != windows.end() ? (int32)(found - windows.begin()) : -1;
		node->children = ChildrenOfWindow(window);
		node->extents = ScreenExtents(window->Frame());
		return true;
	}

	BView* view = object.View();
	if (view == NULL)
		return false;
	BWindow* window = view->Window();
	ViewExtras extra = ExtrasOf(view);
	ViewKind kind = KindOf(view);
	accessible_id token = id & ~kLabelPart;

	node->description = extra.description;
	node->states = kStateEnabled | kStateSensitive;
	if (!IsHiddenInTree(view)) {
		node->states |= kStateVisible;
		if (!window->IsHidden())
			node->states |= kStateShowing;
	}
	if (!object.LabelPart()) {
		if (view->IsNavigable())
			node->states |= kStateFocusable;
		if (window->CurrentFocus() == view && window->IsActive())
			node->states |= kStateFocused;
	}
	BRect bounds = view->Bounds();
	node->extents = {(int32)std::lround(bounds.left), (int32)std::lround(bounds.top),
		(int32)std::lround(bounds.Width() + 1), (int32)std::lround(bounds.Height() + 1)};

	switch (kind) {
		case ViewKind::Panel:
			node->role = AccessibleRole::Panel;
			node->name = extra.name;
			break;
		case ViewKind::Label:
			node->role = AccessibleRole::Label;
			node->name = extra.name;
			node->hasText = true;
			node->text = node->name;
			break;
		case ViewKind::Described:
			if (object.LabelPart()) {
				BTextControl* field = static_cast<BTextControl*>(view);
				node->role = AccessibleRole::Label;
				node->name = field->Label() != NULL ? field->Label() : "";
				node->hasText = true;
				node->text = node->name;
				node->relations.push_back({AccessibleRelation::LabelFor, token});
				if (!field->IsEnabled())
					node->states &= ~(uint32)(kStateEnabled | kStateSensitive);
				node->extents.width = (int32)std::lround(std::max(bounds.left,
					field->TextRect().left - 1) - bounds.left + 1);
				break;
			}
			view->DescribeAccessible(node);
			if (HasLabelObject(view))
				node->relations.push_back({AccessibleRelation::LabelledBy, token | kLabelPart});
			break;
		case ViewKind::None:
			return false;
	}
	const AccessibleExtents& local = node->extents;
	node->extents = ScreenExtents(view->ConvertToScreen(BRect(local.x, local.y,
		local.x + local.width - 1, local.y + local.height - 1)));

	BView* container = ContainerOf(view);
	node->parent = TokenOf(container != NULL ? static_cast<BHandler*>(container) : window);
	std::vector<accessible_id> siblings;
	if (container != NULL)
		AppendChildrenOf(container, siblings);
	else
		siblings = ChildrenOfWindow(window);
	auto found = std::find(siblings.begin(), siblings.end(), id);
	node->indexInParent = found != siblings.end() ? (int32)(found - siblings.begin()) : -1;
	if (kind == ViewKind::Panel || kind == ViewKind::Described)
		AppendChildrenOf(view, node->children);
	return true;
}

bool
AccessibleViews::DoAction(accessible_id id)
{
	LockedObject object(id);
	BView* view = object.View();
	if (view == NULL || object.LabelPart() || LockedObject::Blocked(view))
		return false;
	AccessibleNode node;
	node.states = kStateEnabled;
	if (!view->DescribeAccessible(&node) || node.action.empty()
		|| (node.states & kStateEnabled) == 0)
		return false;
	// A click runs in the window's thread, where it may open an alert and
	// wait for it: the bridge's thread must not be the one that waits.
	BMessage message(kMsgAccessibleAction);
	message.AddInt64("token", (int64)id);
	return view->Window()->PostMessage(&message) == B_OK;
}

void
AccessibleViews::BridgeConnected()
{
	// A window shown before the bridge was on the bus was activated unheard:
	// a screen reader that is already running learns where the keyboard is.
	for (accessible_id id : Windows()) {
		LockedObject object(id);
		BWindow* window = object.Window();
		if (window != NULL && window->IsActive())
			WindowActivated(window, true);
	}
}

void
AccessibleViews::PerformAction(BWindow* window, BMessage* message)
{
	int64 token = 0;
	if (message->FindInt64("token", &token) != B_OK)
		return;
	BView* view = NULL;
	{
		std::lock_guard<std::mutex> lock(RegistryMutex());
		BHandler* handler = HandlerWithTokenLocked((uint64)token);
		if (handler == NULL || LooperOfLiveHandlerLocked(handler) != window)
			return;
		view = dynamic_cast<BView*>(handler);
	}
	if (view != NULL && !IsHiddenInTree(view))
		view->DoAccessibleAction();
}

bool
AccessibleViews::GrabFocus(accessible_id id)
{
	LockedObject object(id);
	if (BWindow* window = object.Window()) {
		window->Activate();
		// For a window the answer tells whether it can be seen, not whether it has become active.
		return !window->IsHidden();
	}
	BView* view = object.View();
	if (view == NULL || object.LabelPart() || !view->IsNavigable())
		return false;
	view->MakeFocus(true);
	view->Window()->Activate();
	return view->IsFocus();
}

bool
AccessibleViews::ReplaceText(accessible_id id, int32 start, int32 end, const std::string& text)
{
	LockedObject object(id);
	BTextControl* field = object.EditableField();
	if (field == NULL)
		return false;
	const std::string& current = field->fEdit->text;
	int32 from = ByteOffsetOfCharacter(current, start);
	int32 to = ByteOffsetOfCharacter(current, std::max(end, start));
	field->Select(from, to);
	field->Insert(text.c_str());
	return true;
}

// A disabled field is accepted, as selecting does not alter its text.
bool
AccessibleViews::Select(accessible_id id, int32 start, int32 end)
{
	LockedObject object(id);
	BTextControl* field = object.Field();
	if (field == NULL)
		return false;
	SelectCharacters(field, start, end);
	return true;
}

// The caller must hold the window's lock, because the field's live text is read.
void
AccessibleViews::SelectCharacters(BTextControl* field, int32 start, int32 end)
{
	const std::string& text = field->fEdit->text;
	field->Select(ByteOffsetOfCharacter(text, start), ByteOffsetOfCharacter(text, end));
}

bool
AccessibleViews::Copy(accessible_id id, int32 start, int32 end, bool cut)
{
	LockedObject object(id);
	BTextControl* field = cut ? object.EditableField() : object.Field();
	if (field == NULL || LockedObject::Blocked(field))
		return false;
	SelectCharacters(field, start, end);
	// The clipboard is the window's to own, from its own thread.
	BMessage command(cut ? B_CUT : B_COPY);
	return field->Window()->PostMessage(&command, field) == B_OK;
}

bool
AccessibleViews::Paste(accessible_id id, int32 offset)
{
	LockedObject object(id);
	BTextControl* field = object.EditableField();
	if (field == NULL)
		return false;
	int32 byte = ByteOffsetOfCharacter(field->fEdit->text, offset);
	field->Select(byte, byte);
	BMessage command(B_PASTE);
	return field->Window()->PostMessage(&command, field) == B_OK;
}

// Calls answer with the field that id names, its window locked and its text
// measured; false when id names no field. A text not measured since it
// changed is measured with the lock let go, so that the window goes on
// meanwhile; only a text that changes again each time it was measured is
// measured under the lock, by the field itself.
template <typename Answer>
bool
WithMeasuredField(accessible_id id, Answer answer)
{
	constexpr int kMeasurings = 2;
	std::shared_ptr<const TextLayout> measured;
	for (int measurings = 0;; measurings++) {
		FieldMeasuring::Request request;
		{
			LockedObject object(id);
			BTextControl* field = object.Field();
			if (field == NULL)
				return false;
			if (measured != nullptr)
				FieldMeasuring::Offer(field, measured);
			if (measurings == kMeasurings || !FieldMeasuring::Wanted(field, &request)) {
				answer(field);
				return true;
			}
		}
		measured = request.Measure();
	}
}

bool
AccessibleViews::CharacterExtents(accessible_id id, int32 offset, AccessibleExtents* extents)
{
	return WithMeasuredField(id, [&](BTextControl* field) {
		FieldExtents(field, offset, extents);
	});
}

void
AccessibleViews::FieldExtents(BTextControl* field, int32 offset, AccessibleExtents* extents)
{
	const std::string& text = field->fEdit->text;
	int32 byte = ByteOffsetOfCharacter(text, offset);
	float left = field->PositionOf(byte);
	float right = byte < (int32)text.size() ? field->PositionOf(NextBoundary(text, byte)) : left + 1;
	BRect rect = field->TextRect();
	rect.left = std::floor(std::min(left, right));
	rect.right = std::ceil(std::max(left, right)) - 1;
	*extents = ScreenExtents(field->ConvertToScreen(rect));
}

int32
AccessibleViews::OffsetAtPoint(accessible_id id, int32 x, int32 y)
{
	int32 offset = -1;
	WithMeasuredField(id, [&](BTextControl* field) {
		float scale = (float)DesktopScale();
		BPoint where = field->ConvertFromScreen(BPoint(x / scale, y / scale));
		if (field->TextRect().Contains(where))
			offset = CountCharacters(field->fEdit->text.c_str(), field->OffsetAt(where.x));
	});
	return offset;
}

void
SetAccessiblePanel(BView* view, const char* name)
{
	SetKind(view, ViewKind::Panel, name);
}

void
SetAccessibleLabel(BView* view, const char* text)
{
	SetKind(view, ViewKind::Label, text);
}

}	// namespace BPrivate


bool
BView::DescribeAccessible(BPrivate::AccessibleNode*) const
{
	return false;
}

bool
BView::DoAccessibleAction()
{
	return false;
}

namespace {

// Stores text as the description kept at stored, under the table's lock, and
// tells assistive tools, after the lock is let go, when it changed.
template <typename Object, typename Find>
void
SetDescription(Object* object, const char* description, Find stored)
{
	if (object == NULL)
		return;
	std::string text = description != NULL ? description : "";
	{
		BPrivate::ViewTable& table = BPrivate::TheViewTable();
		std::lock_guard<std::mutex> lock(table.mutex);
		std::string& current = stored(table);
		if (current == text)
			return;
		current = text;
	}
	BPrivate::AccessibleViews::DescriptionChanged(object, text.c_str());
}

}	// namespace


void
set_accessible_description(BView* view, const char* description)
{
	SetDescription(view, description, [view](BPrivate::ViewTable& table) -> std::string& {
		return table.views[view].description;
	});
}

void
set_accessible_description(BWindow* window, const char* description)
{
	SetDescription(window, description, [window](BPrivate::ViewTable& table) -> std::string& {
		return table.windowDescriptions[window];
	});
}

// A window is a looper whose WaitForWork also watches its X connection.
// Each turn of the loop dispatches posted messages, then in AfterDispatch
// turns X events into messages (ProcessDisplayEvents) and draws what was
// invalidated (Redraw). Views are drawn only here, in the window's thread.
#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "../app/Registry.h"
#include "../x11/Backend.h"
#include "AppIcon.h"
#include "WindowState.h"

#include <errno.h>
#include <poll.h>
#include <string.h>

#include <mutex>
#include <vector>

namespace {

class WindowSink : public BPrivate::EventSink {
public:
	explicit WindowSink(BWindow* window) : fWindow(window) {}
	void Deliver(BMessage* message) override { fDispatch(fWindow, message); }

	void (*fDispatch)(BWindow*, BMessage*) = nullptr;

private:
	BWindow* fWindow;
};

void
CollectNavigable(BView* view, std::vector<BView*>& views)
{
	for (int32 i = 0; BView* child = view->ChildAt(i); i++) {
		if (child->IsHidden())
			continue;
		if (child->IsNavigable())
			views.push_back(child);
		CollectNavigable(child, views);
	}
}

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
	if (view->IsHidden() || !view->Frame().Contains(point))
		return NULL;
	BPoint local = view->ConvertFromParent(point);
	for (int32 i = view->CountChildren() - 1; i >= 0; i--) {
		if (BView* found = ViewAt(view->ChildAt(i), local))
			return found;
	}
	return view;
}

struct DefaultIcon {
	std::mutex mutex;
	std::vector<uint32> pixels;
	int32 width = 0;
	int32 height = 0;
};

DefaultIcon&
TheDefaultIcon()
{
	static DefaultIcon* icon = new DefaultIcon;
	return *icon;
}

}	// namespace


BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags,
	uint32 workspace)
	:
	BLooper(title, B_DISPLAY_PRIORITY),
	fWindowState(new BPrivate::WindowState)
{
	BPrivate::WindowState& state = *fWindowState;
	state.frame = frame;
	state.title = title != NULL ? title : "";
	state.type = type;
	state.flags = flags;
	state.workspaces = workspace;
	state.root = new BView(Bounds(), "top view", B_FOLLOW_ALL, 0);
	state.root->SetWindowRecursive(this);
	// Every window shows the application's own icon; the window manager
	// scales the large one for its smaller places.
	const std::vector<app_icon_image>& icons = app_icons();
	if (!icons.empty())
		SetIcon(icons.front().argb.data(), icons.front().side, icons.front().side);
	BPrivate::RegisterWindow(this);
}

BWindow::~BWindow()
{
	BPrivate::UnregisterWindow(this);
	fWindowState->closing = true;
	delete fWindowState->root;
	delete fWindowState->native;
	delete fWindowState;
}

void
BWindow::AddChild(BView* child, BView* before)
{
	fWindowState->root->AddChild(child, before);
}

bool
BWindow::RemoveChild(BView* child)
{
	return fWindowState->root->RemoveChild(child);
}

int32
BWindow::CountChildren() const
{
	return fWindowState->root->CountChildren();
}

BView*
BWindow::ChildAt(int32 index) const
{
	return fWindowState->root->ChildAt(index);
}

BView*
BWindow::FindView(const char* name) const
{
	for (int32 i = 0; BView* child = ChildAt(i); i++) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return NULL;
}

void
BWindow::Show()
{
	BPrivate::WindowState& state = *fWindowState;
	Lock();
	bool firstShow = state.native == nullptr;
	if (firstShow) {
		BPrivate::WindowAttributes attributes = {state.frame, state.title.c_str(), state.type, state.flags,
			state.transientFor};
		state.native = BPrivate::NativeWindow::Create(attributes);
		if (state.native == nullptr)
			BPrivate::ExitNoDisplay();
		if (state.icon.empty()) {
			DefaultIcon& icon = TheDefaultIcon();
			std::lock_guard<std::mutex> lock(icon.mutex);
			state.icon = icon.pixels;
			state.iconWidth = icon.width;
			state.iconHeight = icon.height;
		}
		if (!state.icon.empty())
			state.native->SetIcon(state.icon.data(), state.iconWidth, state.iconHeight);
	}
	if (state.hidden) {
		state.hidden = false;
		state.dirty = Bounds();
		state.native->Map();
		WakeUp();
	}
	// The thread starts while this thread still holds the lock, so no other
	// thread can lock and quit the window between its creation and its start.
	if (firstShow)
		Run();
	Unlock();
}

void
BWindow::Hide()
{
	Lock();
	if (!fWindowState->hidden) {
		fWindowState->hidden = true;
		fWindowState->mapped = false;
		fWindowState->drawnSinceMapped = false;
		if (fWindowState->native != nullptr) {
			fWindowState->native->Unmap();
			WakeUp();
		}
	}
	Unlock();
}

bool
BWindow::IsHidden() const
{
	return fWindowState->hidden;
}

void
BWindow::Quit()
{
	if (fWindowState->native != nullptr && !fWindowState->hidden) {
		fWindowState->hidden = true;
		fWindowState->native->Unmap();
	}
	BLooper::Quit();
}

bool
BWindow::QuitRequested()
{
	return true;
}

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
		case BPrivate::kMsgUpdate:
		{
			BRect rect;
			if (message->FindRect("rect", &rect) == B_OK)
				state.exposed = state.exposed | rect;
			break;
		}
		case BPrivate::kMsgPasteText:
			if (state.focus != nullptr)
				state.focus->MessageReceived(message);
			break;
		case BPrivate::kMsgMapped:
			state.mapped = true;
			state.dirty = Bounds();
			break;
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
				if (state.focus != nullptr)
					state.focus->Invalidate();
				WindowActivated(active);
			}
			break;
		}
		default:
			BLooper::DispatchMessage(message, handler);
	}
}

void
BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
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
		if (state.mouseView == nullptr)
			state.mouseView = target;
		state.mouseButtons = buttons;
		state.mouseView->MouseDown(state.mouseView->ConvertFromScreen(ConvertToScreen(where)));
		return;
	}
	if (message->what == B_MOUSE_UP) {
		state.mouseButtons = buttons;
		BView* target = state.mouseView;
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

	if (bytes[0] == B_TAB && (modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) == 0) {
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
	if (state.focus != nullptr)
		state.focus->Invalidate();
	state.focus = view;
	if (view != nullptr)
		view->Invalidate();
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
	int32 index = -1;
	for (int32 i = 0; i < count; i++) {
		if (views[i] == focus)
			index = i;
	}
	int32 next;
	if (index < 0)
		next = backward ? count - 1 : 0;
	else
		next = (index + (backward ? count - 1 : 1)) % count;
	views[next]->MakeFocus(true);
}

void
BWindow::ViewInvalidated(BRect windowRect)
{
	if (fWindowState->closing || !windowRect.IsValid())
		return;
	fWindowState->dirty = fWindowState->dirty | windowRect;
	// Another thread may have made the change; the window's thread draws it.
	if (fWindowState->native != nullptr)
		WakeUp();
}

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

void
BWindow::Redraw()
{
	BPrivate::WindowState& state = *fWindowState;
	if (state.native == nullptr || state.hidden || !state.dirty.IsValid())
		return;
	BRect dirty = state.dirty & Bounds();
	state.dirty = BRect();
	if (!dirty.IsValid())
		return;
	BPrivate::Painter& painter = state.native->BeginPaint(dirty);
	state.root->DrawTree(painter, dirty);
	state.native->EndPaint(dirty);
	if (state.mapped)
		state.drawnSinceMapped = true;
}

namespace BPrivate {

bool
WindowIsOnScreen(BWindow* window)
{
	const WindowState& state = *window->fWindowState;
	return !state.hidden && state.mapped && state.drawnSinceMapped;
}

}	// namespace BPrivate

void
BWindow::ProcessDisplayEvents()
{
	WindowSink sink(this);
	sink.fDispatch = [](BWindow* window, BMessage* message) {
		if (!window->IsQuitting())
			window->DispatchDirectly(message, window);
	};
	fWindowState->native->ProcessEvents(sink, false);
}

void
BWindow::WaitForWork()
{
	if (fWindowState->eventsPending || CountMessages() > 0 || IsQuitting())
		return;
	pollfd fds[2] = {{WakeFD(), POLLIN, 0}, {fWindowState->native->ConnectionFD(), POLLIN, 0}};
	while (poll(fds, 2, -1) < 0 && errno == EINTR) {
	}
}

void
BWindow::AfterDispatch()
{
	BPrivate::WindowState& state = *fWindowState;
	if (state.native == nullptr)
		return;
	ProcessDisplayEvents();
	if (IsQuitting())
		return;
	PresentUpdates();
	state.eventsPending = state.native->HasPendingEvents();
}

void
BWindow::ServiceUpdatesOnly()
{
	BPrivate::WindowState& state = *fWindowState;
	if (state.native == nullptr)
		return;
	WindowSink sink(this);
	sink.fDispatch = [](BWindow* window, BMessage* message) {
		window->DispatchMessage(message, window);
	};
	state.native->ProcessEvents(sink, true);
	PresentUpdates();
}

// Draws what was invalidated, copies what the server lost back from the
// back buffer, and sends it all out.
void
BWindow::PresentUpdates()
{
	BPrivate::WindowState& state = *fWindowState;
	Redraw();
	if (state.exposed.IsValid()) {
		BRect exposed = state.exposed & Bounds();
		state.exposed = BRect();
		if (exposed.IsValid() && !state.hidden)
			state.native->Show(exposed);
	}
	state.native->Flush();
}

void
BWindow::UpdateIfNeeded()
{
	Redraw();
	if (fWindowState->native != nullptr)
		fWindowState->native->Flush();
}

BRect
BWindow::Frame() const
{
	return fWindowState->frame;
}

BRect
BWindow::Bounds() const
{
	return BRect(0, 0, fWindowState->frame.Width(), fWindowState->frame.Height());
}

void
BWindow::MoveTo(float x, float y)
{
	BPrivate::WindowState& state = *fWindowState;
	if (x == state.frame.left && y == state.frame.top)
		return;
	state.frame.OffsetTo(x, y);
	if (state.native != nullptr) {
		state.native->Move(BPoint(x, y));
		WakeUp();
	}
}

void
BWindow::MoveBy(float dx, float dy)
{
	MoveTo(fWindowState->frame.left + dx, fWindowState->frame.top + dy);
}

void
BWindow::ResizeTo(float width, float height)
{
	BPrivate::WindowState& state = *fWindowState;
	if (width < 0)
		width = 0;
	if (height < 0)
		height = 0;
	if (width == state.frame.Width() && height == state.frame.Height())
		return;
	state.frame.right = state.frame.left + width;
	state.frame.bottom = state.frame.top + height;
	state.root->ResizeTo(width, height);
	if (state.native != nullptr) {
		state.native->Resize(width, height);
		state.dirty = Bounds();
		WakeUp();
	}
}

void
BWindow::ResizeBy(float dx, float dy)
{
	ResizeTo(fWindowState->frame.Width() + dx, fWindowState->frame.Height() + dy);
}

const char*
BWindow::Title() const
{
	return fWindowState->title.c_str();
}

void
BWindow::SetTitle(const char* title)
{
	fWindowState->title = title != NULL ? title : "";
	if (fWindowState->native != nullptr) {
		fWindowState->native->SetTitle(fWindowState->title.c_str());
		WakeUp();
	}
}

window_type
BWindow::Type() const
{
	return fWindowState->type;
}

uint32
BWindow::Flags() const
{
	return fWindowState->flags;
}

uint32
BWindow::Workspaces() const
{
	return fWindowState->workspaces;
}

void
BWindow::SetDefaultButton(BButton* button)
{
	BPrivate::WindowState& state = *fWindowState;
	if (button == state.defaultButton)
		return;
	BButton* old = state.defaultButton;
	state.defaultButton = button;
	if (old != nullptr)
		old->MakeDefault(false);
	if (button != nullptr)
		button->MakeDefault(true);
}

BButton*
BWindow::DefaultButton() const
{
	return fWindowState->defaultButton;
}

BView*
BWindow::CurrentFocus() const
{
	return fWindowState->focus;
}

bool
BWindow::IsActive() const
{
	return fWindowState->active;
}

void
BWindow::Activate(bool active)
{
	if (fWindowState->native == nullptr || fWindowState->hidden || !active)
		return;
	fWindowState->native->Activate();
	WakeUp();
}

BPoint
BWindow::ConvertToScreen(BPoint point) const
{
	return point + fWindowState->frame.LeftTop();
}

BPoint
BWindow::ConvertFromScreen(BPoint point) const
{
	return point - fWindowState->frame.LeftTop();
}

BRect
BWindow::ConvertToScreen(BRect rect) const
{
	return rect.OffsetByCopy(fWindowState->frame.left, fWindowState->frame.top);
}

void
BWindow::FrameMoved(BPoint)
{
}

void
BWindow::FrameResized(float, float)
{
}

void
BWindow::WindowActivated(bool)
{
}

void
BWindow::SetDefaultIcon(const uint32* argbPixels, int32 width, int32 height)
{
	DefaultIcon& icon = TheDefaultIcon();
	std::lock_guard<std::mutex> lock(icon.mutex);
	if (argbPixels == NULL || width <= 0 || height <= 0) {
		icon.pixels.clear();
		icon.width = icon.height = 0;
		return;
	}
	icon.pixels.assign(argbPixels, argbPixels + (size_t)width * height);
	icon.width = width;
	icon.height = height;
}

void
BWindow::SetIcon(const uint32* argbPixels, int32 width, int32 height)
{
	if (argbPixels == NULL || width <= 0 || height <= 0)
		return;
	BPrivate::WindowState& state = *fWindowState;
	state.icon.assign(argbPixels, argbPixels + (size_t)width * height);
	state.iconWidth = width;
	state.iconHeight = height;
	if (state.native != nullptr) {
		state.native->SetIcon(argbPixels, width, height);
		WakeUp();
	}
}

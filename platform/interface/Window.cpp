// SPDX-License-Identifier: MIT
// A window is a looper whose WaitForWork also watches its X connection.
// Each turn of the loop dispatches posted messages, then in AfterDispatch
// turns X events into messages (ProcessDisplayEvents) and draws what was
// invalidated (Redraw). Views are drawn only here, in the window's thread.
// What the window does with its messages, mouse and keys is in
// WindowEvents.cpp.
#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <private/app/Registry.h>
#include <private/x11/Backend.h>
#include <private/interface/AppIcon.h>
#include <private/interface/WindowState.h>
#include <private/kernel/WaitForInput.h>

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

struct DefaultIcon {
	std::mutex mutex;
	std::vector<uint32> pixels;
	int32 width = 0;
	int32 height = 0;
};

// Starts as the application's own icon; the window manager scales the large
// one for its smaller places.
DefaultIcon*
MakeDefaultIcon()
{
	DefaultIcon* icon = new DefaultIcon;
	const std::vector<app_icon_image>& icons = app_icons();
	if (!icons.empty()) {
		icon->pixels = icons.front().argb;
		icon->width = icon->height = icons.front().side;
	}
	return icon;
}

DefaultIcon&
TheDefaultIcon()
{
	static DefaultIcon* icon = MakeDefaultIcon();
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
	BPrivate::RegisterWindow(this, this);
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
	BPrivate::WaitForInput({WakeFD(), fWindowState->native->ConnectionFD()});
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

void
BWindow::SetOwner(BWindow* owner)
{
	BPrivate::WindowState& state = *fWindowState;
	state.transientFor = owner != NULL ? owner->NativeHandle() : 0;
	if (state.native != nullptr) {
		state.native->SetTransientFor(state.transientFor);
		WakeUp();
	}
}

unsigned long
BWindow::NativeHandle() const
{
	return fWindowState->native != nullptr ? fWindowState->native->Handle() : 0;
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

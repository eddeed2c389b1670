// SPDX-License-Identifier: MIT
// A window's life: making it, its children, showing and hiding it and the
// quit path, its title, owner and icons, and the hooks a subclass
// overrides. Its turn of the loop and drawing are in WindowLoop.cpp, its
// frame in WindowFrame.cpp, the focus and default button in WindowFocus.cpp,
// and what it does with its messages, mouse and keys in WindowEvents.cpp.
#include <View.h>
#include <Window.h>

#include <Registry.h>
#include <WindowSystem.h>
#include "WindowSystemChoice.h"
#include "AccessibleViews.h"
#include "AppIcon.h"
#include "WindowState.h"

#include <mutex>
#include <vector>

namespace {

// Keeps a window's state from construction to deletion and mirrors it to a native window that
// exists only from the first Show. Until then, setters merely store their values, and Show hands
// them over when it creates the native window; afterwards they update both. Children hang from one
// root view that fills the window. The icon for windows without their own is shared by the whole
// process, so its pixels and size are read and replaced under one mutex.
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
	// Allocated once, on first use, and never deleted, so the mutex stays usable while other
	// statics are destroyed at exit.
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
	// Registered last, when the state and root view are already in place.
	BPrivate::RegisterWindow(this, this);
}

BWindow::~BWindow()
{
	// The window is taken out of the accessibility bridge and the registry before anything is
	// freed. The state goes last, because the root and the native window are reached through it.
	BPrivate::AccessibleViews::WindowGone(this);
	BPrivate::UnregisterWindow(this);
	UserCameBack();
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
	// The loop ends at the NULL that ChildAt gives past the last child. The root itself is not
	// asked, so its own name is not matched.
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
	// A missing native window marks the first Show; Hide only unmaps it, so later calls reuse it
	// and do not start the thread again.
	bool firstShow = state.native == nullptr;
	if (firstShow) {
		BPrivate::WindowAttributes attributes = {state.frame, state.title.c_str(), state.type, state.flags,
			state.owner};
		BPrivate::WindowSystem* system = BPrivate::TheWindowSystem();
		if (system == nullptr)
			BPrivate::ExitNoWindowSystem();
		state.native = system->CreateWindow(attributes);
		// An icon set before the first Show wins over the default. The default is copied here, so
		// a later SetDefaultIcon leaves this window as it is.
		if (state.icon.empty()) {
			DefaultIcon& icon = TheDefaultIcon();
			std::lock_guard<std::mutex> lock(icon.mutex);
			state.icon = icon.pixels;
			state.iconWidth = icon.width;
			state.iconHeight = icon.height;
		}
		if (!state.icon.empty())
			state.native->SetIcon(state.icon.data(), state.iconWidth, state.iconHeight);
		if (state.busyPointer)
			state.native->SetBusyPointer(true);
	}
	// Showing a window that is already shown skips this. One that was hidden is marked dirty over
	// its whole bounds, to be drawn afresh.
	if (state.hidden) {
		state.hidden = false;
		state.dirty = Bounds();
		state.native->Map();
		WakeUp();
	}
	// The thread starts while this thread still holds the lock, so no other
	// thread can lock and quit the window between its creation and its start.
	if (firstShow) {
		BPrivate::AccessibleViews::WindowShown(this);
		Run();
	}
	Unlock();
}

void
BWindow::Hide()
{
	Lock();
	if (!fWindowState->hidden) {
		fWindowState->hidden = true;
		// Cleared here and set again only when kMsgMapped is dispatched, so a window shown again
		// does not count as mapped before that message arrives.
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
	// The window leaves the screen before the looper is told to quit. One that was never shown has
	// nothing to unmap.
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

const char*
BWindow::Title() const
{
	return fWindowState->title.c_str();
}

void
BWindow::SetTitle(const char* title)
{
	// NULL becomes an empty title, so Title never returns NULL.
	fWindowState->title = title != NULL ? title : "";
	BPrivate::AccessibleViews::NameChanged(this, fWindowState->title.c_str());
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
BWindow::SetOwner(BWindow* owner)
{
	BPrivate::WindowState& state = *fWindowState;
	// An owner without a native window yet gives an empty name, though the messenger still points
	// to it. The name is not looked up again here, so the owner should be shown first.
	state.owner = owner != NULL && owner->fWindowState->native != nullptr
		? owner->fWindowState->native->Name() : BPrivate::NativeWindowName();
	state.ownerMessenger = owner != NULL ? BMessenger(owner) : BMessenger();
	if (state.native != nullptr) {
		state.native->SetTransientFor(state.owner);
		WakeUp();
	}
}

std::string
BWindow::HelperWindowArgument() const
{
	return fWindowState->native != nullptr ? fWindowState->native->HelperArgument() : "";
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
	// Unusable input removes the default: windows first shown later without an icon of their own
	// get none.
	if (argbPixels == NULL || width <= 0 || height <= 0) {
		icon.pixels.clear();
		icon.width = icon.height = 0;
		return;
	}
	// The product is taken in size_t, since width times height can pass the int32 range: 50000 by
	// 50000 is 2.5 billion.
	icon.pixels.assign(argbPixels, argbPixels + (size_t)width * height);
	icon.width = width;
	icon.height = height;
}

void
BWindow::SetIcon(const uint32* argbPixels, int32 width, int32 height)
{
	// Unlike SetDefaultIcon, unusable input changes nothing and the present icon stays.
	if (argbPixels == NULL || width <= 0 || height <= 0)
		return;
	BPrivate::WindowState& state = *fWindowState;
	// The pixels are copied, so a call before the first Show still has them when the native window
	// is made.
	state.icon.assign(argbPixels, argbPixels + (size_t)width * height);
	state.iconWidth = width;
	state.iconHeight = height;
	if (state.native != nullptr) {
		state.native->SetIcon(argbPixels, width, height);
		WakeUp();
	}
}

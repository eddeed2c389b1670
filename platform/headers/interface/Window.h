// SPDX-License-Identifier: MIT
#ifndef _WINDOW_H
#define _WINDOW_H

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>

#include <string>

class BButton;
class BView;
class BWindow;
namespace BPrivate {
struct WindowState;
class WindowPrivate;
}

/// A window on the screen: a looper whose thread starts at the first Show
/// and handles the window's events and messages. Its frame is the content
/// area in screen coordinates, without the window manager's decoration.
///
/// The window owns its views. Quit closes it and deletes it; the close box
/// and the application's quit first ask QuitRequested.
class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	virtual ~BWindow();

	/// Adds a view to the window's content, before the sibling given.
	virtual void AddChild(BView* child, BView* before = NULL);
	virtual bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;

	/// Shows the window; the first call opens the display connection and
	/// starts the window's thread. Without a display the process ends with
	/// "cannot open display" and status 1.
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	virtual void Quit();
	virtual bool QuitRequested();
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	/// A file dropped on a text field comes as B_SIMPLE_DATA with its "path"
	/// and the "field" (a BTextControl pointer); this one puts the path in
	/// the field, and a window that checks what its fields take overrides it.
	virtual void MessageReceived(BMessage* message);

	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(float x, float y);
	void MoveTo(BPoint where) { MoveTo(where.x, where.y); }
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);

	const char* Title() const;
	void SetTitle(const char* title);
	window_type Type() const;
	uint32 Flags() const;
	uint32 Workspaces() const;

	/// Posts a copy of message to target (this window when NULL) when key is
	/// pressed with exactly these of B_CONTROL_KEY and B_COMMAND_KEY held,
	/// whatever has the focus: a letter in lower case, or a key byte such as
	/// B_ESCAPE. The window owns the message.
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target = NULL);
	/// The button that Enter invokes, or NULL.
	void SetDefaultButton(BButton* button);
	BButton* DefaultButton() const;
	/// The view that receives key events, or NULL.
	BView* CurrentFocus() const;
	bool IsActive() const;
	void Activate(bool active = true);
	/// Unless the keyboard is in one of the application's windows (or in
	/// none), marks this shown window for the user's attention, as the
	/// end of a long task asks: the window manager flashes it in its task
	/// bar until the user comes back to one of the application's windows.
	/// Its owner (SetOwner), whose task-bar entry it shares, is marked too.
	/// True when the user was elsewhere, so that the window is marked.
	bool DemandAttention();
	/// Shows the busy pointer over the window while busy, the default one
	/// otherwise.
	void SetBusyPointer(bool busy);
	/// Waits, in the window's own thread, until fd has something to read or
	/// has reached its end, as the owner of a modal dialog waits for it
	/// (another program's, such as a file chooser): the window keeps drawing
	/// and answering the window manager, and drops input and close requests
	/// meanwhile.
	void WaitModally(int fd);
	/// Draws every invalidated view now.
	void UpdateIfNeeded();

	/// Keeps this window above owner, whose window it belongs to (the
	/// window manager's transient-for); NULL frees it. Call with owner
	/// locked; an owner not shown yet has nothing to stay above.
	void SetOwner(BWindow* owner);
	/// How a helper program whose window belongs to this one names it on its
	/// command line (the words after "--parent"), as the window system's
	/// backend writes it; empty before the first Show.
	std::string HelperWindowArgument() const;

	BPoint ConvertToScreen(BPoint point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;

	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);

	/// Gives the window an icon: width x height pixels, 0xAARRGGBB, rows top
	/// to bottom. The pixels are copied.
	void SetIcon(const uint32* argbPixels, int32 width, int32 height);
	/// The icon of every window shown later that was given none of its own;
	/// until it is set, the largest icon among the application's resources.
	/// NULL leaves such windows without an icon.
	static void SetDefaultIcon(const uint32* argbPixels, int32 width, int32 height);

protected:
	virtual void WaitForWork();
	virtual void AfterDispatch();

private:
	friend class BView;
	friend class BPrivate::WindowPrivate;
	void HandleMouse(BMessage* message);
	void HandleKey(BMessage* message);
	void HandleDrop(BMessage* message);
	void SetFocus(BView* view);
	void ApplicationActivated();
	void UserCameBack();
	void MoveFocus(bool backward);
	void ViewInvalidated(BRect windowRect);
	void ViewRemoved(BView* view);
	void Redraw();
	void PresentUpdates();
	void ProcessDisplayEvents();
	/// Draws pending updates while the window's thread waits for something
	/// else (an alert); input is dropped.
	void ServiceUpdatesOnly();

	BPrivate::WindowState* fWindowState;
};

#endif

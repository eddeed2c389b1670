// SPDX-License-Identifier: MIT
// The seam between the interface kit and X11. Everything here speaks the
// kit's own types; only x11/*.cpp know what is behind it.
#ifndef PLATFORM_X11_BACKEND_H
#define PLATFORM_X11_BACKEND_H

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Rect.h>

#include <string>


class BMessage;

namespace BPrivate {

class Painter;

// Messages the backend makes that only the kit sees.
enum {
	kMsgUpdate = '_UPD',		// "rect": part of the window to show again
	kMsgPasteText = '_PTX',		// "text" (B_RAW_TYPE), "clipboard": a selection's bytes arrived
	kMsgMapped = '_MAP',		// the window is on screen
	kMsgConnectionLost = '_LST'	// "reason": the display went away; nothing can be shown
};

/// Receives the messages that a window's X events turn into.
class EventSink {
public:
	virtual ~EventSink() {}
	/// The message belongs to the caller and lives only during the call.
	virtual void Deliver(BMessage* message) = 0;
};

/// Names a shown window to the backend, and to a helper program that opens a
/// window of its own for it. Only the backend reads what is inside; a default
/// one names no window.
class NativeWindowName {
public:
	bool IsEmpty() const { return fValue == 0; }
	/// How a helper's command line names the window ("--parent" takes it).
	std::string HelperArgument() const;

private:
	friend class NativeWindow;
	unsigned long fValue = 0;
};

struct WindowAttributes {
	BRect frame;
	const char* title;
	window_type type;
	uint32 flags;
	NativeWindowName owner;	// the window this one belongs to, or none
};

struct NativeWindowData;

/// One window on its own X connection. After Create, use it only from the
/// window's thread or while holding the window's lock.
class NativeWindow {
public:
	/// Opens a connection and makes the (unmapped) X window; NULL without
	/// a display.
	static NativeWindow* Create(const WindowAttributes& attributes);
	~NativeWindow();

	/// The connection's descriptor for poll, -1 once the connection broke.
	int ConnectionFD() const;
	/// Events already read from the connection, which poll would not report.
	bool HasPendingEvents() const;
	/// Reads every available event and delivers what it means. With
	/// updatesOnly, input and close requests are dropped: the window is
	/// waiting for something else. Once the connection has broken, it
	/// delivers kMsgConnectionLost, once.
	void ProcessEvents(EventSink& sink, bool updatesOnly);

	/// Maps the window, with the time of the user's last input in the
	/// process's windows (or of the program's start, for its first window)
	/// as its user time, or 0 (it may not take the keyboard) when it comes
	/// while the user works in another program.
	void Map();
	void Unmap();
	/// Whether the keyboard is in another program's window: neither in one
	/// of the process's windows nor in none at all.
	bool UserIsElsewhere() const;
	/// Marks the window for the user's attention (the urgency hint and the
	/// window manager's demands-attention state), or takes the mark away.
	void SetDemandsAttention(bool demands);
	/// The cursor theme's busy pointer over the window, or the default one.
	void SetBusyPointer(bool busy);
	/// Raises the window and gives it the keyboard focus.
	void Activate();
	/// Moves the content's top-left corner to a point on the screen.
	void Move(BPoint leftTop);
	/// Width and height as in BRect: one less than the pixel count.
	void Resize(float width, float height);
	void SetTitle(const char* title);
	void SetIcon(const uint32* argbPixels, int32 width, int32 height);
	/// Asks the window manager to keep this window above owner (an empty
	/// name: above none).
	void SetTransientFor(NativeWindowName owner);

	/// Drawing goes to a back buffer; EndPaint puts the dirty part on screen.
	Painter& BeginPaint(BRect dirty);
	void EndPaint(BRect dirty);
	/// Puts part of the back buffer on screen again, for an expose.
	void Show(BRect rect);

	/// Offers text as the clipboard's (or the primary selection's) contents.
	void OwnSelection(bool clipboard, const char* text);
	/// Asks for the selection's text; a kMsgPasteText message brings it,
	/// unless a newer request comes first or the owner does not answer in
	/// time. Events carry the transfer on: nothing here waits for the owner.
	void RequestSelection(bool clipboard);
	/// Milliseconds until a selection transfer times out, which
	/// ProcessEvents then notices; -1 with none under way.
	int MillisecondsToDeadline() const;

	void Flush();
	NativeWindowName Name() const;
	/// The X window's id, for the test driver.
	unsigned long Handle() const;

private:
	NativeWindow();
	NativeWindowData* fData;
};

/// The main screen's rect, from RandR's primary output or the root window,
/// in the kit's coordinates: screen pixels divided by DisplayScale.
bool MainScreenFrame(BRect* frame);

/// How many screen pixels one of the kit's pixels spans: Xft.dpi over 96
/// exactly (1.5 at 144 dpi), at least 1, 1 when unset. Read once, from the
/// first connection; windows, their events and the screen's frame all use it.
double DisplayScale();

/// Prints "cannot open display" and ends the process with status 1.
[[noreturn]] void ExitNoDisplay();

}	// namespace BPrivate

#endif

// SPDX-License-Identifier: MIT
// The X11 backend's one connection to the display, shared by every window
// of the process, and the thread that reads it.
//
// One reader thread takes every event off the connection and hands it to
// its window's queue, waking that window's looper through the window's
// eventfd; a looper only ever waits on its own eventfd. The alternative, each
// looper polling the shared socket and whichever wakes first sorting the
// events, would wake every window on every event and make a window that
// waits modally read the others' events; with one reader, Xlib's event queue
// has a single consumer, the windows' threads only send requests and read
// replies, which Xlib with XInitThreads serializes itself.
//
// Two rules keep an event from being missed or stolen:
//  - a window's thread may read events into Xlib's queue while it waits for
//    a reply, when the socket no longer shows them to the reader; every
//    entry point of a window ends in AfterRequests (through a
//    ConnectionUse), which routes them as the reader would;
//  - the input method may wait inside Xlib for its server's answer
//    (XIfEvent); every call into it holds EventLock, which the reader holds
//    while it takes events, so the answer stays for the caller.
#ifndef PLATFORM_X11_X11_WINDOW_SYSTEM_H
#define PLATFORM_X11_X11_WINDOW_SYSTEM_H

#include <WindowSystem.h>

#include <X11/Xlib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace BPrivate {

struct X11WindowData;

/// The atoms of drag and drop (XDND), and of the data types it takes.
struct XdndAtoms {
	Atom aware, enter, position, status, leave, drop, finished, selection, typeList;
	Atom actionCopy, uriList, textPlain;
};

/// Atoms every window uses, interned once for the connection.
struct X11Atoms {
	Atom wmProtocols, wmDeleteWindow, netWmPing, utf8String, netWmIcon;
	Atom clipboard, targets, timestamp, text, textPlainUTF8, incr;
	// Each paste asks for its answer in the next of these, so that a late
	// answer to an older one cannot be taken for the newest's.
	static constexpr int kPasteProperties = 4;
	Atom pasteProperties[kPasteProperties];
	XdndAtoms xdnd;
};

class X11WindowSystem final : public WindowSystem {
public:
	/// Connects to $DISPLAY and starts the reader; NULL and why in *failure
	/// when it cannot connect or cannot draw on the display.
	static WindowSystem* Open(std::string* failure);

	NativeWindow* CreateWindow(const WindowAttributes& attributes) override;
	bool MainScreenFrame(BRect* frame) override;
	double DisplayScale() const override { return fScale; }

	Display* XDisplay() const { return fDisplay; }
	Visual* XVisual() const { return fVisual; }
	const X11Atoms& Atoms() const { return fAtoms; }
	bool ConnectionLost() const { return fLost.load(); }

	/// Ends a stretch of requests: events that they read in go to their
	/// windows' queues, and a connection found broken wakes every window.
	/// Call with none of the locks below held.
	void AfterRequests();

	/// Routes the window's events to data's queue from now on, or no more.
	void AddWindow(Window window, X11WindowData* data);
	void RemoveWindow(Window window);
	bool IsOwnWindow(Window window);
	/// The leader of the application's window group, which task bars and
	/// window managers take the whole application by: the first window
	/// that asks, this one when none did before.
	Window GroupLeader(Window window);
	/// Another program's window whose property changes data follows (a
	/// selection going out in pieces), or follows no more.
	void Watch(Window foreign, X11WindowData* data);
	void Unwatch(Window foreign, X11WindowData* data);

	/// Held around every call into the input method (see above).
	std::mutex& EventLock() { return fEventLock; }
	/// The connection's input method, opened on the first call; NULL when
	/// none opens. Call with EventLock held.
	XIM InputMethod();

private:
	X11WindowSystem(Display* display, double scale);

	void ReadEvents();
	/// Routes every event Xlib has or can read without waiting.
	void TakeEvents();
	void Route(XEvent& event);
	void WakeAllWindows();
	static void MarkLost(Display* display, void* system);

	Display* fDisplay;
	Visual* fVisual;
	double fScale;
	X11Atoms fAtoms;
	std::atomic<bool> fLost;
	std::atomic<bool> fWindowsWoken;

	std::mutex fEventLock;
	XIM fInputMethod = nullptr;
	bool fInputMethodOpened = false;

	std::mutex fRoutesLock;
	std::map<Window, X11WindowData*> fWindows;
	Window fGroupLeader = None;
	std::map<Window, std::vector<X11WindowData*>> fWatched;
	std::mutex fWatchLock;	// orders Watch and Unwatch with their XSelectInput
};

/// Every X11Window entry point holds one for its requests: Lost says
/// whether to make none, and its end hands on what they read in.
class ConnectionUse {
public:
	explicit ConnectionUse(X11WindowSystem& system) : fSystem(system) {}
	~ConnectionUse() { fSystem.AfterRequests(); }
	ConnectionUse(const ConnectionUse&) = delete;
	ConnectionUse& operator=(const ConnectionUse&) = delete;

	bool Lost() const { return fSystem.ConnectionLost(); }

private:
	X11WindowSystem& fSystem;
};

}	// namespace BPrivate

#endif

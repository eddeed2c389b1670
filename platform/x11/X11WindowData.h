// SPDX-License-Identifier: MIT
// What an X11Window holds, shared by the files that make up the class:
// X11Window.cpp (creation, hints, painting), X11WindowEvents.cpp (X events
// into the kit's messages), X11WindowSelection.cpp (the clipboard and the
// primary selection) and X11WindowDesktop.cpp.
#ifndef PLATFORM_X11_X11_WINDOW_DATA_H
#define PLATFORM_X11_X11_WINDOW_DATA_H

#include <NativeWindow.h>
#include <Drawing.h>
#include "IndexedColors.h"
#include "X11WindowSystem.h"

#include <Message.h>

#include <X11/Xlib.h>
#include <cairo.h>

#include <cmath>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace BPrivate {

/// What a window offers as the clipboard's or the primary selection's text.
struct SelectionOffer {
	bool owned = false;
	Time since = CurrentTime;	// when the window became the owner
	std::string text;
};

/// A paste asked of another program, carried on by events until it has
/// arrived whole or its deadline has passed.
struct IncomingSelection {
	Atom selection = None;
	Atom target = None;
	Atom property = None;
	Time time = CurrentTime;
	bool incremental = false;	// arriving in INCR pieces
	bool reading = false;		// a whole answer, read a part per turn of the loop
	long readOffset = 0;		// of the part to read next, in 32-bit units
	size_t limit = SIZE_MAX;	// the most bytes wanted; the rest goes unread
	Atom type = None;			// of the pieces
	std::string bytes;
	int64 deadline = 0;			// microseconds on the monotonic clock
};

/// Text going to another program in INCR pieces, the next one each time it
/// deletes the property.
struct OutgoingSelection {
	Window requestor = None;
	Atom property = None;
	Atom type = None;
	std::string bytes;
	size_t sent = 0;
	int64 deadline = 0;
};

/// A drag from another program over the window (XDND), from its XdndEnter
/// to its XdndLeave, or to the end of the transfer its XdndDrop started.
struct IncomingDrop {
	Window source = None;
	int version = 0;
	Atom type = None;		// the best type it offers, None when none will do
	BPoint where;			// the latest position, in the window's kit pixels
	bool accepted = false;	// what the latest XdndStatus said
};

struct X11WindowData {
	X11WindowSystem* system = nullptr;
	Display* display = nullptr;
	bool connectionLossReported = false;
	Window window = None;
	Visual* visual = nullptr;
	XIC inputContext = nullptr;
	bool inputMethodOpened = false;
	long eventMask = 0;
	int width = 1;		// in the screen's pixels: the window's size times scale
	int height = 1;
	double scale = 1;	// screen pixels per kit pixel
	uint32 flags = 0;

	// What the reader routed to the window, which its thread takes in
	// order; eventFD counts the deliveries, for the looper's poll.
	std::mutex queueLock;
	std::deque<XEvent> queue;
	int eventFD = -1;

	cairo_surface_t* backBuffer = nullptr;
	// The back buffer reaches the window through cairo on a TrueColor
	// visual, through a colour map's cells on the others.
	cairo_surface_t* windowSurface = nullptr;
	std::optional<IndexedColors> indexedColors;
	GC indexedGC = nullptr;
	std::optional<Painter> painter;

	Atom wmProtocols, wmDeleteWindow, netWmPing, utf8String, netWmIcon;
	Atom clipboard, targets, timestamp, text, textPlainUTF8, incr;
	static constexpr int kPasteProperties = X11Atoms::kPasteProperties;
	Atom pasteProperties[kPasteProperties];
	uint32 pasteCount = 0;

	SelectionOffer clipboardOffer;
	SelectionOffer primaryOffer;
	std::optional<IncomingSelection> incoming;
	std::vector<OutgoingSelection> outgoing;
	XdndAtoms xdnd;
	std::optional<IncomingDrop> drop;
	std::deque<BMessage> synthesized;

	Time lastEventTime = CurrentTime;
	Time lastClickTime = 0;
	unsigned int lastClickButton = 0;
	int32 clickCount = 0;

	bool mayTakeFocus = true;	// mapped with a user time: the user asked for it
	bool popup = false;		// a menu, which holds the pointer and keyboard while mapped
	Cursor busyCursor = None;

	/// A length or position in kit pixels as whole screen pixels.
	int ToScreen(double kit) const { return (int)std::lround(kit * scale); }

	void ResizeBuffers(int newWidth, int newHeight);
	/// Makes the window's input context once, adding the events it filters
	/// to eventMask.
	void OpenInputMethod();

	/// The reader's side of the queue: adds the event and wakes the looper.
	void Enqueue(const XEvent& event);
	/// Wakes the looper to find the connection broken.
	void WakeForLoss();
	/// Takes the queue's first event, false when it is empty.
	bool Dequeue(XEvent* event);
	/// Whether the queue holds an event of this type after its first.
	bool HasQueued(int type);
};

// The user's last key or button in any of the process's windows
// (X11WindowDesktop.cpp).
void NoteUserInput(Time time);

// The selection events, which the event table hands on.
void TranslateSelectionRequest(X11WindowData& data, XEvent& event, EventSink& sink,
	bool updatesOnly);
void TranslateSelectionNotify(X11WindowData& data, XEvent& event, EventSink& sink,
	bool updatesOnly);
void TranslateSelectionClear(X11WindowData& data, XEvent& event, EventSink& sink,
	bool updatesOnly);
// Drag and drop from other programs (X11WindowDrop.cpp): the window takes
// drops on the views the kit says yes to.
void MakeDropTarget(X11WindowData& data);
/// An Xdnd client message; false for any other.
bool TranslateDropMessage(X11WindowData& data, XClientMessageEvent& client, EventSink& sink,
	bool updatesOnly);
/// The dropped data arrived whole (bytes), or not at all (NULL): the kit
/// gets it, and the source hears whether it was taken.
void FinishDrop(X11WindowData& data, const std::string* bytes, EventSink* sink);
/// Asks the drag's source for its data as type (X11WindowSelection.cpp):
/// it arrives as a paste does, and ends in FinishDrop.
void RequestDropData(X11WindowData& data, Atom type, Time time);
/// A property changed: the next INCR piece arrived, or another program took
/// the last one sent.
void TranslatePropertyNotify(X11WindowData& data, XEvent& event, EventSink& sink,
	bool updatesOnly);
/// Gives up on the transfers whose deadline has passed.
void ExpireSelectionTransfers(X11WindowData& data);
/// Reads the next part of an answer that is being read, and delivers the
/// answer once it is read.
void ContinueReadingAnswer(X11WindowData& data, EventSink& sink, bool updatesOnly);
/// Until the earliest transfer's deadline; -1 with no transfer under way.
int MillisecondsToSelectionDeadline(const X11WindowData& data);

}	// namespace BPrivate

#endif

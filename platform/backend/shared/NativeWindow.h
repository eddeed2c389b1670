// SPDX-License-Identifier: MIT
// A window as a window system shows it: what the interface kit asks of one
// shown window, whatever backend is behind it. Everything here speaks the
// kit's own types; WindowSystem.h says how a backend makes these.
#ifndef PLATFORM_BACKEND_NATIVE_WINDOW_H
#define PLATFORM_BACKEND_NATIVE_WINDOW_H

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
	// "where": whether another program's drag may drop there; the kit answers
	// by adding "accepted" (a bool) to the message it was given
	kMsgDropQuery = '_DRQ',
	// "where", "text" (B_RAW_TYPE), "uri_list": another program's data was
	// dropped there; with "uri_list" true, the text is a text/uri-list
	kMsgDrop = '_DRP',
	kMsgConnectionLost = '_LST',	// "reason": the display went away; nothing can be shown
	// For the field with the keyboard, from an input method, in this order:
	// "delete_before" and "delete_after" bytes around the caret to remove,
	// "commit" to insert there, and "preedit" (with "preedit_cursor", a byte
	// offset into it, -1 for none) to show at the caret until the next one
	kMsgInputMethod = '_IME'
};

/// What the text field with the keyboard shows an input method: its text,
/// the caret and the selection's other end (byte offsets into it) and where
/// the caret is, in the window's coordinates. Inactive without such a field.
struct TextInputState {
	bool active = false;
	std::string text;
	int32 caret = 0;
	int32 anchor = 0;
	BRect caretRect;

	bool operator==(const TextInputState& other) const
	{
		return active == other.active && text == other.text && caret == other.caret
			&& anchor == other.anchor && caretRect == other.caretRect;
	}
};

/// Receives the messages that a window's events turn into.
class EventSink {
public:
	virtual ~EventSink() {}
	/// The message belongs to the caller and lives only during the call.
	virtual void Deliver(BMessage* message) = 0;
};

/// Names a shown window to the backend that made it, which alone reads the
/// value (an X window's id, a backend's own serial). A default one names no
/// window; a name whose window has gone names none either.
class NativeWindowName {
public:
	NativeWindowName() = default;
	explicit NativeWindowName(uint64 value) : fValue(value) {}

	bool IsEmpty() const { return fValue == 0; }
	uint64 Value() const { return fValue; }

private:
	uint64 fValue = 0;
};

struct WindowAttributes {
	BRect frame;
	const char* title;
	window_type type;
	uint32 flags;
	NativeWindowName owner;	// the window this one belongs to, or none
};

/// One shown window. Its looper's thread waits on EventFD and calls
/// ProcessEvents; any other call comes from that thread or from a thread
/// that holds the window's lock, so a window is never used from two threads
/// at once. Different windows are used from different threads at once: the
/// backend keeps what they share (the connection) sound for that.
class NativeWindow {
public:
	virtual ~NativeWindow();

	/// The descriptor the window's looper polls for this window's events
	/// (readable when there are some to process), -1 once the connection
	/// broke and the loss has been reported.
	virtual int EventFD() const = 0;
	/// Events already taken in for the window, which poll would not report.
	virtual bool HasPendingEvents() const = 0;
	/// Delivers what every event that arrived for the window means. With
	/// updatesOnly, input and close requests are dropped: the window is
	/// waiting for something else. Once the connection has broken, it
	/// delivers kMsgConnectionLost, once.
	virtual void ProcessEvents(EventSink& sink, bool updatesOnly) = 0;

	/// Shows the window, with the time of the user's last input in the
	/// process's windows (or of the program's start, for its first window)
	/// as what allows it the keyboard, or none when it comes while the user
	/// works in another program.
	virtual void Map() = 0;
	virtual void Unmap() = 0;
	/// Whether the keyboard is in another program's window: neither in one
	/// of the process's windows nor in none at all.
	virtual bool UserIsElsewhere() const = 0;
	/// Marks the window for the user's attention, or takes the mark away.
	virtual void SetDemandsAttention(bool demands) = 0;
	/// The cursor theme's busy pointer over the window, or the default one.
	virtual void SetBusyPointer(bool busy) = 0;
	/// Raises the window and gives it the keyboard focus.
	virtual void Activate() = 0;
	/// Moves the content's top-left corner to a point on the screen.
	virtual void Move(BPoint leftTop) = 0;
	/// Width and height as in BRect: one less than the pixel count.
	virtual void Resize(float width, float height) = 0;
	virtual void SetTitle(const char* title) = 0;
	virtual void SetIcon(const uint32* argbPixels, int32 width, int32 height) = 0;
	/// Asks to keep this window above owner (an empty name: above none).
	virtual void SetTransientFor(NativeWindowName owner) = 0;

	/// Drawing goes to a back buffer; EndPaint puts the dirty part on screen.
	virtual Painter& BeginPaint(BRect dirty) = 0;
	virtual void EndPaint(BRect dirty) = 0;
	/// Puts part of the back buffer on screen again, for an expose.
	virtual void Show(BRect rect) = 0;

	/// Offers text as the clipboard's (or the primary selection's) contents.
	virtual void OwnSelection(bool clipboard, const char* text) = 0;
	/// Asks for the selection's text; a kMsgPasteText message brings it,
	/// unless a newer request comes first or the owner does not answer in
	/// time. Events carry the transfer on: nothing here waits for the owner.
	/// At most maxBytes of the text are read and brought; the rest is
	/// taken from the owner and dropped.
	virtual void RequestSelection(bool clipboard, size_t maxBytes) = 0;
	/// Milliseconds until a selection transfer times out, which
	/// ProcessEvents then notices; -1 with none under way.
	virtual int MillisecondsToDeadline() const = 0;

	/// Sends what the window asked of the server so far.
	virtual void Flush() = 0;
	virtual NativeWindowName Name() const = 0;
	/// How a helper program's command line names the window, to open a
	/// window of its own for it ("--parent" takes it); empty for none.
	virtual std::string HelperArgument() const = 0;

	/// Tells the window system's input method about the field with the
	/// keyboard, after every turn of the window's loop; its text comes back
	/// as kMsgInputMethod. A window system whose input method needs none of
	/// it (X's, which sends composed text as keys) ignores it.
	virtual void SetTextInput(const TextInputState&) {}
};

}	// namespace BPrivate

#endif

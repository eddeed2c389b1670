// SPDX-License-Identifier: MIT
// The seam between the interface kit and X11, cairo and pango. Everything
// here speaks the kit's own types; only x11/*.cpp know what is behind it.
#ifndef PLATFORM_X11_BACKEND_H
#define PLATFORM_X11_BACKEND_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Rect.h>

#include <vector>


class BMessage;
struct _cairo;

namespace BPrivate {

// Messages the backend makes that only the kit sees.
enum {
	kMsgUpdate = '_UPD',		// "rect": part of the window to show again
	kMsgPasteText = '_PTX',		// "text" (B_RAW_TYPE), "clipboard": a selection's bytes arrived
	kMsgMapped = '_MAP'			// the window is on screen
};

/// Width in pixels of length bytes of UTF-8 text (all of it when negative).
/// Works without a display; safe from any thread.
float MeasureText(const BFont& font, const char* text, int32 length);
void MeasureFont(const BFont& font, font_height* height);
/// The x position of every byte offset 0..length of the text as one line, in
/// one pass over it; an offset inside a character gets that character's
/// start. Long texts are measured on several threads. Returns whether all
/// of the text runs left to right: only then are the positions of a part of
/// it those of the same part measured alone, moved by where it begins.
bool MeasureOffsets(const BFont& font, const char* text, int32 length,
	std::vector<double>& positions);

/// Draws into a window's back buffer, in the coordinates of one view at a
/// time: SetOrigin names where the view's (0, 0) lies in the window.
class Painter {
public:
	explicit Painter(_cairo* context);
	~Painter();

	void SetOrigin(BPoint origin);
	/// Limits drawing to a rect in window coordinates.
	void SetClip(BRect windowRect);

	void FillRect(BRect rect, rgb_color color);
	void StrokeRect(BRect rect, rgb_color color, float penSize);
	void StrokeLine(BPoint start, BPoint end, rgb_color color, float penSize);
	void FillEllipse(BRect rect, rgb_color color);
	void StrokeEllipse(BRect rect, rgb_color color, float penSize);
	void FillPolygon(const BPoint* points, int32 count, rgb_color color);
	/// Returns the width drawn.
	float DrawString(const char* text, int32 length, BPoint baseline, const BFont& font,
		rgb_color color);

private:
	_cairo* fContext;
	BPoint fOrigin;
};

/// Receives the messages that a window's X events turn into.
class EventSink {
public:
	virtual ~EventSink() {}
	/// The message belongs to the caller and lives only during the call.
	virtual void Deliver(BMessage* message) = 0;
};

struct WindowAttributes {
	BRect frame;
	const char* title;
	window_type type;
	uint32 flags;
	unsigned long transientFor;	// the X window of the window this one belongs to, or 0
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

	int ConnectionFD() const;
	/// Events already read from the connection, which poll would not report.
	bool HasPendingEvents() const;
	/// Reads every available event and delivers what it means. With
	/// updatesOnly, input and close requests are dropped: the window is
	/// waiting for something else.
	void ProcessEvents(EventSink& sink, bool updatesOnly);

	void Map();
	void Unmap();
	/// Raises the window and gives it the keyboard focus.
	void Activate();
	/// Moves the content's top-left corner to a point on the screen.
	void Move(BPoint leftTop);
	/// Width and height as in BRect: one less than the pixel count.
	void Resize(float width, float height);
	void SetTitle(const char* title);
	void SetIcon(const uint32* argbPixels, int32 width, int32 height);
	/// Asks the window manager to keep this window above the X window owner
	/// (0: above none).
	void SetTransientFor(unsigned long owner);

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
	/// The X window's id, for the test driver.
	unsigned long Handle() const;

private:
	NativeWindow();
	NativeWindowData* fData;
};

/// The main screen's rect, from RandR's primary output or the root window,
/// in the kit's coordinates: screen pixels divided by DisplayScale.
bool MainScreenFrame(BRect* frame);

/// How many screen pixels one of the kit's pixels spans: Xft.dpi over 96,
/// rounded to a whole number, 1 when unset. Read once, from the first
/// connection; windows, their events and the screen's frame all use it.
int DisplayScale();

/// Prints "cannot open display" and ends the process with status 1.
[[noreturn]] void ExitNoDisplay();

}	// namespace BPrivate

#endif

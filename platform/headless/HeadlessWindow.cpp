// SPDX-License-Identifier: MIT
// A headless window: painting into memory and a queue of messages that the
// looper's poll learns of through an eventfd.
#include "HeadlessWindow.h"
#include "HeadlessWindowSystem.h"

#include <AppDefs.h>

#include <cairo.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace BPrivate {

namespace {

// Painting goes into a back buffer between BeginPaint and EndPaint, and Show copies the painted
// part to the image that counts as on screen. Calls such as Map, Move and Resize change the
// window's state and post messages to its own queue; ProcessEvents takes the queue out in one go
// and hands it to the sink. The window system's lock guards the queue, the screen image and the
// shared stack and focus. Post, LoseConnection and RGBAt do not take that lock themselves: their
// callers must hold it.
cairo_surface_t*
NewImage(int width, int height, cairo_surface_t* keep)
{
	cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24,
		std::max(1, width), std::max(1, height));
	// Takes over keep: its pixels land at the top left and it is then destroyed, so the caller
	// must replace its pointer with the result. A smaller image crops them; in a larger one the
	// added area stays black.
	if (keep != nullptr) {
		cairo_t* copy = cairo_create(image);
		cairo_set_source_surface(copy, keep, 0, 0);
		cairo_paint(copy);
		cairo_destroy(copy);
		cairo_surface_destroy(keep);
	}
	return image;
}

// A BRect's right and bottom edges are part of it: a frame from 0 to 99 has Width() 99 and covers
// 100 pixels.
int
PixelWidth(BRect frame)
{
	return (int)std::lround(frame.Width()) + 1;
}

int
PixelHeight(BRect frame)
{
	return (int)std::lround(frame.Height()) + 1;
}

// The window's area in its own coordinates: a frame of (10, 20, 109, 69) gives (0, 0, 99, 49).
BRect
Bounds(BRect frame)
{
	return BRect(0, 0, PixelWidth(frame) - 1, PixelHeight(frame) - 1);
}

// What a looper waiting for something else (a modal alert) still takes:
// everything but input, as the X11 backend does; a close request goes to
// the kit, which decides when the modal window ends.
bool
IsInput(uint32 what)
{
	switch (what) {
		case B_KEY_DOWN: case B_KEY_UP: case B_MOUSE_DOWN: case B_MOUSE_UP:
		case B_MOUSE_MOVED: case kMsgPasteText:
			return true;
	}
	return false;
}

}	// namespace


// Takes no lock, because CreateWindow constructs the window while holding it and the mutex is not
// recursive.
HeadlessWindow::HeadlessWindow(HeadlessWindowSystem& system,
		const WindowAttributes& attributes, uint64 serial)
	:
	serial(serial),
	title(attributes.title != NULL ? attributes.title : ""),
	type(attributes.type),
	flags(attributes.flags),
	frame(attributes.frame),
	transientFor(attributes.owner.Value()),
	fSystem(system),
	fEventFD(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
	fBackBuffer = NewImage(PixelWidth(frame), PixelHeight(frame), nullptr);
	fScreenImage = NewImage(PixelWidth(frame), PixelHeight(frame), nullptr);
}

// Takes the lock, so a window must not be deleted by a thread that holds it. Forget comes first,
// so that nobody going through the system's lists finds a window whose images are gone.
HeadlessWindow::~HeadlessWindow()
{
	{
		std::lock_guard<std::mutex> guard(fSystem.lock);
		fSystem.Forget(this);
	}
	fPainter.reset();
	cairo_surface_destroy(fBackBuffer);
	cairo_surface_destroy(fScreenImage);
	close(fEventFD);
}

// The eventfd adds up its writes: three posts leave it at 3, and the single read in ProcessEvents
// clears them all.
void
HeadlessWindow::Post(const BMessage& message)
{
	fQueue.push_back(message);
	eventfd_write(fEventFD, 1);
}

void
HeadlessWindow::LoseConnection()
{
	fConnectionLost = true;
	eventfd_write(fEventFD, 1);
}

uint32
HeadlessWindow::RGBAt(int32 x, int32 y) const
{
	cairo_surface_flush(fScreenImage);
	// The stride is in bytes and may exceed four times the width, so rows are found through it. x
	// and y must lie inside the image. The mask drops the top byte, which RGB24 leaves unused.
	const unsigned char* row = cairo_image_surface_get_data(fScreenImage)
		+ (size_t)y * cairo_image_surface_get_stride(fScreenImage);
	return reinterpret_cast<const uint32*>(row)[x] & 0xffffff;
}

// Gives -1 once ProcessEvents has taken up the connection loss, as there is nothing left to wait
// for.
int
HeadlessWindow::EventFD() const
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	return fConnectionLossReported ? -1 : fEventFD;
}

bool
HeadlessWindow::HasPendingEvents() const
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	return !fQueue.empty() || (fConnectionLost && !fConnectionLossReported);
}

// Delivery happens after the lock is released: a handler may call Resize or Activate, which take
// it again and would deadlock. Messages posted meanwhile go into the emptied queue and wait for
// the next call.
void
HeadlessWindow::ProcessEvents(EventSink& sink, bool updatesOnly)
{
	std::deque<BMessage> arrived;
	bool reportLoss = false;
	{
		std::lock_guard<std::mutex> guard(fSystem.lock);
		eventfd_t count;
		// Resets the counter without blocking, even if it is zero already. Post runs under the
		// same lock, so no wake-up can fall between this read and the swap.
		eventfd_read(fEventFD, &count);
		arrived.swap(fQueue);
		reportLoss = fConnectionLost && !fConnectionLossReported;
		fConnectionLossReported = fConnectionLossReported || reportLoss;
	}
	for (BMessage& message : arrived) {
		// Input skipped here is lost, not put off, since it has already left fQueue: of a key
		// press and a kMsgUpdate, only the update gets through.
		if (!updatesOnly || !IsInput(message.what))
			sink.Deliver(&message);
	}
	// The loss comes last, after the messages that were queued before it.
	if (reportLoss) {
		BMessage message(kMsgConnectionLost);
		message.AddString("reason", "the connection to the headless display was lost");
		sink.Deliver(&message);
	}
}

void
HeadlessWindow::Map()
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	mapped = true;
	// Being in the stack is what lets TopmostAt and Grab find the window.
	fSystem.Raise(this);
	Post(BMessage(kMsgMapped));
	BMessage update(kMsgUpdate);
	update.AddRect("rect", Bounds(frame));
	Post(update);
	// A pop-up menu gets its keys through Grab and leaves the focus where it was.
	if (type != B_POPUP_MENU_WINDOW && (flags & B_AVOID_FOCUS) == 0 && !fSystem.userElsewhere)
		fSystem.SetFocus(this);
}

void
HeadlessWindow::Unmap()
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	mapped = false;
	// Leaves the stack only; the window stays in the system's windows list until it is destroyed,
	// and can be mapped again.
	fSystem.stack.erase(std::remove(fSystem.stack.begin(), fSystem.stack.end(), this),
		fSystem.stack.end());
	// The focus goes to no window rather than to the next one in the stack.
	if (fSystem.focus == this)
		fSystem.SetFocus(nullptr);
	if (fSystem.pressed == this)
		fSystem.pressed = nullptr;
}

bool
HeadlessWindow::UserIsElsewhere() const
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	return fSystem.userElsewhere;
}

void
HeadlessWindow::SetDemandsAttention(bool demands)
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	demandsAttention = demands;
}

void
HeadlessWindow::SetBusyPointer(bool isBusy)
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	busy = isBusy;
}

void
HeadlessWindow::Activate()
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	// Raising an unmapped window would put it into the stack, where it would count as shown.
	if (!mapped)
		return;
	fSystem.Raise(this);
	fSystem.userElsewhere = false;
	fSystem.SetFocus(this);
}

void
HeadlessWindow::Move(BPoint leftTop)
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	// Positions are whole pixels: 10.6 becomes 11. The size stays, so the images are kept.
	frame.OffsetTo(std::round(leftTop.x), std::round(leftTop.y));
	BMessage moved(B_WINDOW_MOVED);
	moved.AddInt64("when", fSystem.Now());
	moved.AddPoint("where", frame.LeftTop());
	Post(moved);
}

void
HeadlessWindow::Resize(float width, float height)
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	// Width and height are BRect extents: Resize(99, 49) makes images of 100 by 50 pixels, and the
	// message reports 99 and 49 again.
	BRect resized(frame.left, frame.top, frame.left + std::round(width),
		frame.top + std::round(height));
	if (resized == frame)
		return;
	frame = resized;
	fBackBuffer = NewImage(PixelWidth(frame), PixelHeight(frame), fBackBuffer);
	fScreenImage = NewImage(PixelWidth(frame), PixelHeight(frame), fScreenImage);
	BMessage message(B_WINDOW_RESIZED);
	message.AddInt64("when", fSystem.Now());
	message.AddInt32("width", PixelWidth(frame) - 1);
	message.AddInt32("height", PixelHeight(frame) - 1);
	Post(message);
	BMessage update(kMsgUpdate);
	update.AddRect("rect", Bounds(frame));
	Post(update);
}

void
HeadlessWindow::SetTitle(const char* newTitle)
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	title = newTitle != NULL ? newTitle : "";
}

// Keeps the width alone; the pixels are not read.
void
HeadlessWindow::SetIcon(const uint32*, int32 width, int32)
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	iconWidth = width;
}

void
HeadlessWindow::SetTransientFor(NativeWindowName owner)
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	transientFor = owner.Value();
}

// The painter stays valid until EndPaint. It has to hold its own reference to the context, as this
// one is dropped at once.
Painter&
HeadlessWindow::BeginPaint(BRect dirty)
{
	// Only this window's thread draws into the back buffer; a resize, which
	// replaces it, comes from the same thread.
	cairo_t* context = cairo_create(fBackBuffer);
	fPainter.emplace(context);
	cairo_destroy(context);
	fPainter->SetClip(dirty);
	return *fPainter;
}

void
HeadlessWindow::EndPaint(BRect dirty)
{
	// The painter ends before the flush, so that its drawing is complete when Show copies it.
	fPainter.reset();
	cairo_surface_flush(fBackBuffer);
	Show(dirty);
}

void
HeadlessWindow::Show(BRect rect)
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	cairo_t* context = cairo_create(fScreenImage);
	cairo_set_source_surface(context, fBackBuffer, 0, 0);
	// Clips to the window: (50, 50, 150, 150) in a window of 100 by 100 pixels copies (50, 50, 99,
	// 99).
	AddPixelRect(context, BPoint(0, 0), rect & Bounds(frame));
	cairo_fill(context);
	cairo_destroy(context);
	cairo_surface_flush(fScreenImage);
}

// The flag serves as index: false is 0, the primary selection, and true is 1, the clipboard.
void
HeadlessWindow::OwnSelection(bool clipboard, const char* text)
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	fSystem.selectionText[clipboard] = text;
	fSystem.selectionOwned[clipboard] = true;
}

// The answer comes as a queued kMsgPasteText, not as a result; when nobody owns the selection, no
// message comes at all.
void
HeadlessWindow::RequestSelection(bool clipboard, size_t maxBytes)
{
	std::lock_guard<std::mutex> guard(fSystem.lock);
	if (!fSystem.selectionOwned[clipboard])
		return;
	const std::string& text = fSystem.selectionText[clipboard];
	BMessage message(kMsgPasteText);
	// The length is in bytes, at most maxBytes, and no terminating null is included.
	message.AddData("text", B_RAW_TYPE, text.data(), (ssize_t)std::min(text.size(), maxBytes));
	message.AddBool("clipboard", clipboard);
	Post(message);
}

int
HeadlessWindow::MillisecondsToDeadline() const
{
	return -1;
}

void
HeadlessWindow::Flush()
{
}

NativeWindowName
HeadlessWindow::Name() const
{
	return NativeWindowName(serial);
}

std::string
HeadlessWindow::HelperArgument() const
{
	// No helper program can open a window of its own beside these.
	return std::string();
}

}	// namespace BPrivate

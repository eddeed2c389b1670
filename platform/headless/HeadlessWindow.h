// SPDX-License-Identifier: MIT
// A window of the headless backend: a back buffer the kit draws into, the
// image that counts as on screen, and a queue of the messages that the test
// interface's input (HeadlessDriver) makes for it.
#ifndef PLATFORM_HEADLESS_HEADLESS_WINDOW_H
#define PLATFORM_HEADLESS_HEADLESS_WINDOW_H

#include <NativeWindow.h>

#include <Drawing.h>
#include <Message.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

struct _cairo_surface;

namespace BPrivate {

class HeadlessWindowSystem;

class HeadlessWindow final : public NativeWindow {
public:
	HeadlessWindow(HeadlessWindowSystem& system, const WindowAttributes& attributes,
		uint64 serial);
	~HeadlessWindow() override;

	int EventFD() const override;
	bool HasPendingEvents() const override;
	void ProcessEvents(EventSink& sink, bool updatesOnly) override;

	void Map() override;
	void Unmap() override;
	bool UserIsElsewhere() const override;
	void SetDemandsAttention(bool demands) override;
	void SetBusyPointer(bool busy) override;
	void Activate() override;
	void Move(BPoint leftTop) override;
	void Resize(float width, float height) override;
	void SetTitle(const char* title) override;
	void SetIcon(const uint32* argbPixels, int32 width, int32 height) override;
	void SetTransientFor(NativeWindowName owner) override;

	Painter& BeginPaint(BRect dirty) override;
	void EndPaint(BRect dirty) override;
	void Show(BRect rect) override;

	void OwnSelection(bool clipboard, const char* text) override;
	void RequestSelection(bool clipboard, size_t maxBytes) override;
	int MillisecondsToDeadline() const override;

	void Flush() override;
	NativeWindowName Name() const override;
	std::string HelperArgument() const override;

	// What the window system reads and changes, under its lock.
	/// Queues a message for the window's looper and wakes it.
	void Post(const BMessage& message);
	/// Marks the display as gone: the next ProcessEvents says so, once.
	void LoseConnection();
	uint32 RGBAt(int32 x, int32 y) const;

	uint64 serial;
	std::string title;
	window_type type;
	uint32 flags;
	BRect frame;			// screen coordinates, as the window was placed
	bool mapped = false;
	bool busy = false;
	bool demandsAttention = false;
	uint64 transientFor = 0;
	int32 iconWidth = 0;

private:
	HeadlessWindowSystem& fSystem;
	int fEventFD;
	std::deque<BMessage> fQueue;
	bool fConnectionLost = false;
	bool fConnectionLossReported = false;
	_cairo_surface* fBackBuffer = nullptr;
	_cairo_surface* fScreenImage = nullptr;
	std::optional<Painter> fPainter;
};

}	// namespace BPrivate

#endif

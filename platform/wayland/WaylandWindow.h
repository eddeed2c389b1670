// SPDX-License-Identifier: MIT
// A window of the Wayland backend: an xdg toplevel (or, for a menu, an xdg
// popup on the window the user last pressed in) whose surface shows a back
// buffer through wl_shm buffers. Its surface's events come on a queue of its
// own, which ProcessEvents dispatches; the seat's events come through its
// SurfaceInbox.
#ifndef PLATFORM_WAYLAND_WAYLAND_WINDOW_H
#define PLATFORM_WAYLAND_WAYLAND_WINDOW_H

#include <Drawing.h>
#include <Message.h>
#include <NativeWindow.h>

#include <stdint.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _cairo_surface;
struct wl_array;
struct wl_buffer;
struct wl_event_queue;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct xdg_activation_token_v1;
struct xdg_popup;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_exported_v1;
struct zxdg_toplevel_decoration_v1;

namespace BPrivate {

class SurfaceInbox;
class WaylandFrame;
class WaylandWindowSystem;

class WaylandWindow final : public NativeWindow {
public:
	WaylandWindow(WaylandWindowSystem& system, const WindowAttributes& attributes);
	~WaylandWindow() override;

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
	void SetTextInput(const TextInputState& state) override;

private:
	/// A wl_shm buffer the back buffer is copied into for the compositor,
	/// which holds it until it releases it.
	struct ShmBuffer {
		wl_buffer* buffer = nullptr;
		void* pixels = nullptr;
		size_t size = 0;
		int width = 0;
		int height = 0;
		bool busy = false;
	};

	static void HandleConfigure(void* data, xdg_surface* surface, uint32_t serial);
	static void HandleToplevelConfigure(void* data, xdg_toplevel* toplevel, int32_t width,
		int32_t height, wl_array* states);
	static void HandleToplevelClose(void* data, xdg_toplevel* toplevel);
	static void HandlePopupConfigure(void* data, xdg_popup* popup, int32_t x, int32_t y,
		int32_t width, int32_t height);
	static void HandlePopupDone(void* data, xdg_popup* popup);
	static void HandleRelease(void* data, wl_buffer* buffer);
	static void HandlePreferredScale(void* data, wp_fractional_scale_v1* fractionalScale,
		uint32_t scale);
	static void HandleExported(void* data, zxdg_exported_v1* exported, const char* handle);
	static void HandleActivationToken(void* data, xdg_activation_token_v1* token,
		const char* name);

	void MakeToplevel(const WindowAttributes& attributes);
	/// The compositor's configuration, acknowledged, with the size it
	/// suggests (0 for none): the window shows what it has drawn.
	void Configure(int32_t width, int32_t height);
	/// What the frame told the window; false for the kit's messages.
	bool TakeFrameMessage(const BMessage& message);
	/// Opens the menu on the window the user last pressed in; false when
	/// there is none.
	bool OpenPopup();
	void SetSizeLimits();
	/// A back buffer for a window of width x height of the kit's pixels at
	/// the window's scale, holding what the old one showed.
	void ResizeBackBuffer(int width, int height);
	ShmBuffer* FreeBuffer();
	/// Puts the damaged part of the back buffer on the surface, once the
	/// compositor has configured it and a buffer is free.
	void Present();
	void RequestActivation(bool forFocus);
	void Deliver(EventSink& sink, BMessage& message);
	/// The buffer pixels that length of the kit's pixels covers.
	int ToBuffer(int length) const;

	WaylandWindowSystem& fSystem;
	std::shared_ptr<SurfaceInbox> fInbox;
	uint64 fName = 0;
	uint32 fFlags;
	bool fPopup;
	uint32_t fScale120;	// the window's scale, in 120ths
	double fScale;
	BPoint fOrigin;

	wl_event_queue* fQueue = nullptr;
	wl_surface* fSurface = nullptr;
	xdg_surface* fXdgSurface = nullptr;
	xdg_toplevel* fToplevel = nullptr;
	xdg_popup* fXdgPopup = nullptr;
	zxdg_toplevel_decoration_v1* fDecoration = nullptr;
	// Where offered: the scale the compositor prefers for the surface, and
	// the viewport that shows a buffer of that scale at the window's size.
	wp_fractional_scale_v1* fFractionalScale = nullptr;
	wp_viewport* fViewport = nullptr;
	// Where the compositor draws no frame: the one drawn for the window,
	// which owns its xdg surface and toplevel.
	std::unique_ptr<WaylandFrame> fFrame;
	// Made when a helper first needs the window's name.
	mutable zxdg_exported_v1* fExported = nullptr;
	mutable std::string fExportedHandle;

	int fLogicalWidth;	// the kit's size, in its pixels
	int fLogicalHeight;
	int fWidth;		// in buffer pixels: the kit's size times scale, rounded
	int fHeight;
	_cairo_surface* fBackBuffer = nullptr;
	double fBackBufferScale = 1;	// the scale it was made for
	std::optional<Painter> fPainter;
	std::vector<ShmBuffer*> fBuffers;
	BRect fDamage;	// in buffer pixels, not yet on the surface

	bool fMapped = false;		// asked to be on screen
	bool fConfigured = false;	// and the compositor has said how
	bool fMappedReported = false;
	int32_t fPendingWidth = 0;	// the compositor's suggested size, in the kit's pixels
	int32_t fPendingHeight = 0;
	std::vector<xdg_activation_token_v1*> fTokens;
	std::deque<BMessage> fMessages;	// made by the window's own events
	bool fLossReported = false;
	uint64 fTransfer = 0;			// the paste under way, or 0
	int64 fTransferDeadline = 0;	// microseconds on the monotonic clock
};

}	// namespace BPrivate

#endif

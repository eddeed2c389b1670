// SPDX-License-Identifier: MIT
// The title bar, borders and close box of a window on a compositor that
// draws none, as libdecor draws them: the desktop's libdecor plugin, so the
// frames look and act as other libdecor programs' do, and the kit draws no
// frame of its own, which would need moves, menus and scales done anew.
// libdecor is made for one thread: its
// objects and its decoration plugin's (a seat, a pointer, the frame's
// subsurfaces) are all on the connection's own queue, which the reader
// thread dispatches. So every call into libdecor runs there, handed over by
// WaylandWindowSystem::OnReaderThread, and what libdecor tells a window (a
// configuration, a close request, a commit the frame needs) comes to the
// window's looper as a message in its inbox.
#ifndef PLATFORM_WAYLAND_WAYLAND_FRAME_H
#define PLATFORM_WAYLAND_WAYLAND_FRAME_H

#include <SupportDefs.h>

#include <atomic>
#include <memory>
#include <string>

struct libdecor_configuration;
struct libdecor_frame;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;

namespace BPrivate {

class SurfaceInbox;
class WaylandWindowSystem;

/// What a frame's messages mean to its window; the window acts on them and
/// delivers none to the kit.
enum {
	/// The compositor configured the frame, which has acknowledged it; an
	/// int32 "width" and "height" give the content size it suggests, where
	/// it suggests one.
	kMsgFrameConfigured = '_FCF',
	/// The frame changed its drawing, which shows with the window's next
	/// commit.
	kMsgFrameCommit = '_FCM'
};

class WaylandFrame {
public:
	/// Decorates surface, content of width x height of the kit's pixels,
	/// waiting for the reader thread; Toplevel() is NULL when libdecor could
	/// not.
	WaylandFrame(WaylandWindowSystem& system, wl_surface* surface,
		std::shared_ptr<SurfaceInbox> inbox, const char* title, uint32 flags, int width,
		int height);
	/// Takes the frame away, with its xdg surface and toplevel, before the
	/// window's surface goes.
	~WaylandFrame();

	WaylandFrame(const WaylandFrame&) = delete;
	WaylandFrame& operator=(const WaylandFrame&) = delete;

	xdg_surface* XdgSurface() const { return fXdgSurface; }
	xdg_toplevel* Toplevel() const { return fToplevel; }

	void SetTitle(const char* title);
	/// The content's new size, in the kit's pixels; the frame fits itself
	/// around it.
	void SetContentSize(int width, int height);
	/// Where the content's top left corner is in the window's geometry,
	/// which begins at the frame's: the place of a popup on the window is
	/// given in it. Any thread may ask.
	int ContentLeft() const { return fContentLeft.load(); }
	int ContentTop() const { return fContentTop.load(); }

private:
	static void HandleConfigure(libdecor_frame* frame, libdecor_configuration* configuration,
		void* data);
	static void HandleClose(libdecor_frame* frame, void* data);
	static void HandleCommit(libdecor_frame* frame, void* data);
	static void HandleDismissPopup(libdecor_frame* frame, const char* seatName, void* data);

	/// Applies the content size; on the reader thread.
	void Commit(libdecor_configuration* configuration);

	WaylandWindowSystem& fSystem;
	std::shared_ptr<SurfaceInbox> fInbox;
	xdg_surface* fXdgSurface = nullptr;
	xdg_toplevel* fToplevel = nullptr;
	std::atomic<int> fContentLeft = 0;
	std::atomic<int> fContentTop = 0;

	// Read and written on the reader thread only.
	libdecor_frame* fFrame = nullptr;
	bool fResizable;
	bool fConfigured = false;
	int fWidth;
	int fHeight;
};

}	// namespace BPrivate

#endif

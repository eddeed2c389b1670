// SPDX-License-Identifier: MIT
// One window on the process's Wayland connection: its xdg surface and
// toplevel (or menu popup), the frame the compositor draws for it (or, where
// it draws none, the WaylandFrame that owns the xdg surface and toplevel), its
// size limits and owner, and painting. Drawing goes to an image back buffer;
// what changed is copied into a free wl_shm buffer and committed with its
// damage, so nothing flickers and the compositor never waits on a buffer the
// window still draws in.
#include "WaylandWindow.h"

#include "SurfaceInbox.h"
#include "WaylandFrame.h"
#include "WaylandSeat.h"
#include "WaylandSelection.h"
#include "WaylandTextInput.h"
#include "WaylandWindowSystem.h"

#include <AppDefs.h>

#include <cairo.h>
#include <wayland-client.h>
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-foreign-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace BPrivate {

namespace {

// The same object, with its events (and those of what it makes) on queue.
template<typename Proxy>
Proxy*
OnQueue(Proxy* proxy, wl_event_queue* queue)
{
	Proxy* wrapper = static_cast<Proxy*>(wl_proxy_create_wrapper(proxy));
	wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
	return wrapper;
}

template<typename Proxy>
void
DestroyWrapper(Proxy* wrapper)
{
	wl_proxy_wrapper_destroy(wrapper);
}

// How long a paste may take before the window gives up on it.
constexpr int64 kTransferTimeout = 5000000;

int64
Now()
{
	return std::chrono::duration_cast<std::chrono::microseconds>(
		std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What a window waiting for a modal one does not take; a close request goes
// to the kit, which decides when the modal window ends.
bool
IsInput(uint32 what)
{
	return what == B_KEY_DOWN || what == B_MOUSE_DOWN || what == B_MOUSE_UP
		|| what == B_MOUSE_MOVED;
}

}	// namespace


WaylandWindow::WaylandWindow(WaylandWindowSystem& system, const WindowAttributes& attributes)
	:
	fSystem(system),
	fInbox(std::make_shared<SurfaceInbox>()),
	fFlags(attributes.flags),
	fPopup(attributes.type == B_POPUP_MENU_WINDOW),
	fScale120((uint32_t)std::lround(system.DisplayScale()) * 120),
	fScale(fScale120 / 120.0),
	fOrigin(attributes.frame.LeftTop()),
	fLogicalWidth(std::max(1, (int)std::lround(attributes.frame.Width()) + 1)),
	fLogicalHeight(std::max(1, (int)std::lround(attributes.frame.Height()) + 1)),
	fWidth(0),
	fHeight(0)
{
	fQueue = wl_display_create_queue(system.Display());

	wl_compositor* compositor = OnQueue(system.Compositor(), fQueue);
	fSurface = wl_compositor_create_surface(compositor);
	DestroyWrapper(compositor);
	if (system.FractionalScales() != nullptr) {
		// Buffers at the compositor's fraction, shown at the window's size;
		// until it names one, the outputs' integer scale.
		static const wp_fractional_scale_v1_listener scaleListener = {HandlePreferredScale};
		wp_viewporter* viewporter = OnQueue(system.Viewporter(), fQueue);
		fViewport = wp_viewporter_get_viewport(viewporter, fSurface);
		DestroyWrapper(viewporter);
		wp_fractional_scale_manager_v1* scales = OnQueue(system.FractionalScales(), fQueue);
		fFractionalScale = wp_fractional_scale_manager_v1_get_fractional_scale(scales,
			fSurface);
		DestroyWrapper(scales);
		wp_fractional_scale_v1_add_listener(fFractionalScale, &scaleListener, this);
	} else
		wl_surface_set_buffer_scale(fSurface, (int32_t)std::lround(fScale));
	if (!fPopup && system.Frames() != nullptr) {
		fFrame = std::make_unique<WaylandFrame>(system, fSurface, fInbox, attributes.title,
			fFlags, fLogicalWidth, fLogicalHeight);
		fXdgSurface = fFrame->XdgSurface();
		fToplevel = fFrame->Toplevel();
		if (fToplevel == nullptr)
			fFrame.reset();
	}
	if (fFrame == nullptr) {
		xdg_wm_base* windowManager = OnQueue(system.WindowManager(), fQueue);
		fXdgSurface = xdg_wm_base_get_xdg_surface(windowManager, fSurface);
		DestroyWrapper(windowManager);
		static const xdg_surface_listener surfaceListener = {HandleConfigure};
		xdg_surface_add_listener(fXdgSurface, &surfaceListener, this);
		if (!fPopup)
			MakeToplevel(attributes);
	}
	ResizeBackBuffer(fLogicalWidth, fLogicalHeight);

	WaylandWindowEntry entry;
	entry.surface = fSurface;
	entry.xdgSurface = fXdgSurface;
	entry.toplevel = fToplevel;
	entry.inbox = fInbox;
	entry.frame = fFrame.get();
	entry.origin = fOrigin;
	fName = system.AddWindow(entry);
	if (!attributes.owner.IsEmpty())
		SetTransientFor(attributes.owner);
}

void
WaylandWindow::MakeToplevel(const WindowAttributes& attributes)
{
	static const xdg_toplevel_listener toplevelListener = {HandleToplevelConfigure,
		HandleToplevelClose, nullptr, nullptr};
	fToplevel = xdg_surface_get_toplevel(fXdgSurface);
	xdg_toplevel_add_listener(fToplevel, &toplevelListener, this);
	xdg_toplevel_set_title(fToplevel, attributes.title != NULL ? attributes.title : "");
	// The desktop file and the icon are found by the program's name.
	xdg_toplevel_set_app_id(fToplevel, program_invocation_short_name);
	SetSizeLimits();
	if (fSystem.Decorations() != nullptr) {
		zxdg_decoration_manager_v1* decorations = OnQueue(fSystem.Decorations(), fQueue);
		fDecoration = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations,
			fToplevel);
		DestroyWrapper(decorations);
		zxdg_toplevel_decoration_v1_set_mode(fDecoration,
			ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
	}
}

WaylandWindow::~WaylandWindow()
{
	fPainter.reset();
	fSystem.RemoveWindow(fName);
	if (fSystem.Seat() != nullptr)
		fSystem.Seat()->Forget(fSurface);
	if (fSystem.TextInput() != nullptr)
		fSystem.TextInput()->Forget(fSurface);
	for (xdg_activation_token_v1* token : fTokens)
		xdg_activation_token_v1_destroy(token);
	if (fXdgPopup != nullptr)
		xdg_popup_destroy(fXdgPopup);
	if (fExported != nullptr)
		zxdg_exported_v1_destroy(fExported);
	if (fDecoration != nullptr)
		zxdg_toplevel_decoration_v1_destroy(fDecoration);
	if (fFractionalScale != nullptr)
		wp_fractional_scale_v1_destroy(fFractionalScale);
	if (fViewport != nullptr)
		wp_viewport_destroy(fViewport);
	if (fFrame != nullptr)
		fFrame.reset();
	else {
		if (fToplevel != nullptr)
			xdg_toplevel_destroy(fToplevel);
		xdg_surface_destroy(fXdgSurface);
	}
	// The surface outlives the window's queue, which its events leave.
	wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(fSurface), NULL);
	fSystem.DestroySurface(fSurface);
	for (ShmBuffer* buffer : fBuffers) {
		wl_buffer_destroy(buffer->buffer);
		munmap(buffer->pixels, buffer->size);
		delete buffer;
	}
	wl_display_flush(fSystem.Display());
	wl_event_queue_destroy(fQueue);
	if (fBackBuffer != nullptr)
		cairo_surface_destroy(fBackBuffer);
}

// Rounded halfway away from zero, as the compositor rounds a toplevel's
// size at a fractional scale: a buffer of any other size it would stretch.
int
WaylandWindow::ToBuffer(int length) const
{
	return (int)(((int64)length * fScale120 + 60) / 120);
}

void
WaylandWindow::SetSizeLimits()
{
	// A frame puts its own size around the content's.
	if (fFrame != nullptr) {
		fFrame->SetContentSize(fLogicalWidth, fLogicalHeight);
		return;
	}
	if (fToplevel == nullptr || (fFlags & B_NOT_RESIZABLE) == 0)
		return;
	xdg_toplevel_set_min_size(fToplevel, fLogicalWidth, fLogicalHeight);
	xdg_toplevel_set_max_size(fToplevel, fLogicalWidth, fLogicalHeight);
}

void
WaylandWindow::ResizeBackBuffer(int width, int height)
{
	fLogicalWidth = std::max(1, width);
	fLogicalHeight = std::max(1, height);
	fWidth = ToBuffer(fLogicalWidth);
	fHeight = ToBuffer(fLogicalHeight);
	cairo_surface_t* buffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, fWidth, fHeight);
	if (fBackBuffer != nullptr) {
		// What the window showed, at the new scale, until it is drawn anew.
		cairo_t* copy = cairo_create(buffer);
		cairo_scale(copy, fScale / fBackBufferScale, fScale / fBackBufferScale);
		cairo_set_source_surface(copy, fBackBuffer, 0, 0);
		cairo_paint(copy);
		cairo_destroy(copy);
		cairo_surface_destroy(fBackBuffer);
	}
	fBackBuffer = buffer;
	fBackBufferScale = fScale;
	fDamage = BRect(0, 0, fWidth - 1, fHeight - 1);
	if (fViewport != nullptr)
		wp_viewport_set_destination(fViewport, fLogicalWidth, fLogicalHeight);
}

int
WaylandWindow::EventFD() const
{
	return fSystem.ConnectionLost() && fLossReported ? -1 : fInbox->FD();
}

bool
WaylandWindow::HasPendingEvents() const
{
	return !fMessages.empty() || fInbox->HasMessages()
		|| (fSystem.ConnectionLost() && !fLossReported);
}

bool
WaylandWindow::TakeFrameMessage(const BMessage& message)
{
	if (message.what == kMsgFrameConfigured) {
		int32 width = 0;
		int32 height = 0;
		message.FindInt32("width", &width);
		message.FindInt32("height", &height);
		Configure(width, height);
		return true;
	}
	if (message.what == kMsgFrameCommit) {
		if (fMapped && !fSystem.ConnectionLost())
			wl_surface_commit(fSurface);
		return true;
	}
	return false;
}

void
WaylandWindow::ProcessEvents(EventSink& sink, bool updatesOnly)
{
	std::deque<BMessage> input;
	fInbox->Take(input);
	input.erase(std::remove_if(input.begin(), input.end(),
		[this](const BMessage& message) { return TakeFrameMessage(message); }), input.end());
	if (fTransfer != 0 && Now() >= fTransferDeadline) {
		fSystem.Selection()->Cancel(fTransfer);
		fTransfer = 0;
	}
	if (!fSystem.ConnectionLost())
		wl_display_dispatch_queue_pending(fSystem.Display(), fQueue);
	Present();
	// The window's own events (its configuration first) before the seat's.
	for (std::deque<BMessage>* messages : {&fMessages, &input}) {
		while (!messages->empty()) {
			BMessage message = std::move(messages->front());
			messages->pop_front();
			if (message.what == kMsgPasteText) {
				// Only the answer to the newest paste, while it is awaited.
				int64 transfer = 0;
				message.FindInt64("transfer", &transfer);
				if ((uint64)transfer != fTransfer)
					continue;
				fTransfer = 0;
			}
			if (!updatesOnly || !IsInput(message.what))
				sink.Deliver(&message);
		}
	}
	if (fSystem.ConnectionLost() && !fLossReported) {
		fLossReported = true;
		BMessage message(kMsgConnectionLost);
		message.AddString("reason", ("the connection to " + fSystem.DisplayDescription()
			+ " was lost").c_str());
		sink.Deliver(&message);
	}
}

void
WaylandWindow::HandleConfigure(void* data, xdg_surface* surface, uint32_t serial)
{
	WaylandWindow& window = *static_cast<WaylandWindow*>(data);
	xdg_surface_ack_configure(surface, serial);
	window.Configure(window.fPendingWidth, window.fPendingHeight);
}

void
WaylandWindow::Configure(int32_t suggestedWidth, int32_t suggestedHeight)
{
	if (!fMapped)
		return;
	fConfigured = true;
	if ((fFlags & B_NOT_RESIZABLE) == 0 && suggestedWidth > 0 && suggestedHeight > 0) {
		if (suggestedWidth != fLogicalWidth || suggestedHeight != fLogicalHeight) {
			ResizeBackBuffer(suggestedWidth, suggestedHeight);
			BMessage resized(B_WINDOW_RESIZED);
			resized.AddInt32("width", suggestedWidth - 1);
			resized.AddInt32("height", suggestedHeight - 1);
			fMessages.push_back(resized);
		}
	}
	if (!fMappedReported) {
		fMappedReported = true;
		fDamage = BRect(0, 0, fWidth - 1, fHeight - 1);
		fMessages.push_back(BMessage(kMsgMapped));
	}
	Present();
}

void
WaylandWindow::HandleToplevelConfigure(void* data, xdg_toplevel*, int32_t width,
	int32_t height, wl_array*)
{
	WaylandWindow& window = *static_cast<WaylandWindow*>(data);
	window.fPendingWidth = width;
	window.fPendingHeight = height;
}

void
WaylandWindow::HandleToplevelClose(void* data, xdg_toplevel*)
{
	static_cast<WaylandWindow*>(data)->fMessages.push_back(BMessage(B_QUIT_REQUESTED));
}

void
WaylandWindow::HandlePopupConfigure(void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t)
{
}

void
WaylandWindow::HandlePopupDone(void* data, xdg_popup*)
{
	// The compositor ended the menu's grab, for a press outside it: the
	// press a menu that holds the pointer would have seen.
	BMessage press(B_MOUSE_DOWN);
	press.AddPoint("where", BPoint(-1, -1));
	press.AddInt32("buttons", B_PRIMARY_MOUSE_BUTTON);
	press.AddInt32("clicks", 1);
	static_cast<WaylandWindow*>(data)->fMessages.push_back(press);
}

bool
WaylandWindow::OpenPopup()
{
	WaylandSeat* seat = fSystem.Seat();
	WaylandWindowEntry parent;
	uint64 parentName = 0;
	if (seat == nullptr || !fSystem.FindWindow(seat->LastInputSurface(), &parent, &parentName))
		return false;
	static const xdg_popup_listener popupListener = {HandlePopupConfigure, HandlePopupDone,
		nullptr};
	xdg_positioner* positioner = xdg_wm_base_create_positioner(fSystem.WindowManager());
	xdg_positioner_set_size(positioner, fLogicalWidth, fLogicalHeight);
	xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
	xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
	xdg_positioner_set_constraint_adjustment(positioner,
		XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y
		| XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y);
	bool opened = fSystem.WithWindow(parentName, [&](const WaylandWindowEntry& owner) {
		// The place is in the owner's geometry, which a frame of its own
		// begins.
		int frameLeft = owner.frame != nullptr ? owner.frame->ContentLeft() : 0;
		int frameTop = owner.frame != nullptr ? owner.frame->ContentTop() : 0;
		xdg_positioner_set_anchor_rect(positioner,
			(int32_t)std::lround(fOrigin.x - owner.origin.x) + frameLeft,
			(int32_t)std::lround(fOrigin.y - owner.origin.y) + frameTop, 1, 1);
		fXdgPopup = xdg_surface_get_popup(fXdgSurface, owner.xdgSurface, positioner);
	});
	xdg_positioner_destroy(positioner);
	if (!opened)
		return false;
	xdg_popup_add_listener(fXdgPopup, &popupListener, this);
	xdg_popup_grab(fXdgPopup, seat->Seat(), seat->LastInputSerial());
	seat->SetGrab(fSurface);
	return true;
}

void
WaylandWindow::Map()
{
	if (fMapped)
		return;
	bool first = fName == 1;
	if (fPopup && fXdgPopup == nullptr && !OpenPopup() && fToplevel == nullptr) {
		WindowAttributes attributes = {BRect(), "Menu", B_POPUP_MENU_WINDOW, fFlags, {}};
		MakeToplevel(attributes);
	}
	fMapped = true;
	fConfigured = false;
	fMappedReported = false;
	// The first commit carries no buffer; the compositor answers it with
	// the configuration that lets the window show one.
	wl_surface_attach(fSurface, NULL, 0, 0);
	wl_surface_commit(fSurface);
	// A window the user asked for by input in one of ours may take the
	// keyboard; the first may too, with the token its launcher left it.
	if ((fFlags & B_AVOID_FOCUS) == 0 && !fPopup) {
		const char* token = getenv("XDG_ACTIVATION_TOKEN");
		if (first && token != NULL && token[0] != '\0' && fSystem.Activation() != nullptr) {
			xdg_activation_v1_activate(fSystem.Activation(), token, fSurface);
			unsetenv("XDG_ACTIVATION_TOKEN");
		} else if (!first && !UserIsElsewhere())
			RequestActivation(true);
	}
	wl_display_flush(fSystem.Display());
}

void
WaylandWindow::Unmap()
{
	if (!fMapped)
		return;
	fMapped = false;
	fConfigured = false;
	if (fXdgPopup != nullptr) {
		xdg_popup_destroy(fXdgPopup);
		fXdgPopup = nullptr;
		fSystem.Seat()->SetGrab(nullptr);
	}
	wl_surface_attach(fSurface, NULL, 0, 0);
	wl_surface_commit(fSurface);
	wl_display_flush(fSystem.Display());
}

bool
WaylandWindow::UserIsElsewhere() const
{
	return fSystem.Seat() != nullptr && fSystem.Seat()->KeyboardLeftProcess();
}

void
WaylandWindow::HandleActivationToken(void* data, xdg_activation_token_v1* token,
	const char* name)
{
	WaylandWindow& window = *static_cast<WaylandWindow*>(data);
	xdg_activation_v1_activate(window.fSystem.Activation(), name, window.fSurface);
	xdg_activation_token_v1_destroy(token);
	window.fTokens.erase(std::remove(window.fTokens.begin(), window.fTokens.end(), token),
		window.fTokens.end());
}

// A token made with the user's last input may move the keyboard; one made
// without asks only for the user's attention, which compositors show.
void
WaylandWindow::RequestActivation(bool forFocus)
{
	static const xdg_activation_token_v1_listener tokenListener = {HandleActivationToken};
	if (fSystem.Activation() == nullptr)
		return;
	xdg_activation_v1* activation = OnQueue(fSystem.Activation(), fQueue);
	xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
	DestroyWrapper(activation);
	xdg_activation_token_v1_add_listener(token, &tokenListener, this);
	WaylandSeat* seat = fSystem.Seat();
	if (forFocus && seat != nullptr && seat->LastInputSerial() != 0) {
		xdg_activation_token_v1_set_serial(token, seat->LastInputSerial(), seat->Seat());
		WaylandWindowEntry last;
		if (fSystem.FindWindow(seat->LastInputSurface(), &last))
			xdg_activation_token_v1_set_surface(token, last.surface);
	}
	xdg_activation_token_v1_set_app_id(token, program_invocation_short_name);
	xdg_activation_token_v1_commit(token);
	fTokens.push_back(token);
	wl_display_flush(fSystem.Display());
}

void
WaylandWindow::SetDemandsAttention(bool demands)
{
	// The compositor takes the mark away when the user comes to the window.
	if (demands)
		RequestActivation(false);
}

void
WaylandWindow::SetBusyPointer(bool busy)
{
	fInbox->busyPointer.store(busy);
	if (fSystem.Seat() != nullptr)
		fSystem.Seat()->RefreshCursor(fSurface, busy);
	wl_display_flush(fSystem.Display());
}

void
WaylandWindow::Activate()
{
	RequestActivation(true);
}

void
WaylandWindow::Move(BPoint leftTop)
{
	// The compositor places toplevels; the place is kept for menus, which
	// open relative to their parent, and for the events' screen points.
	fOrigin = leftTop;
	fSystem.SetWindowOrigin(fName, leftTop);
}

void
WaylandWindow::Resize(float width, float height)
{
	int logicalWidth = std::max(1, (int)std::lround(width) + 1);
	int logicalHeight = std::max(1, (int)std::lround(height) + 1);
	if (logicalWidth == fLogicalWidth && logicalHeight == fLogicalHeight)
		return;
	ResizeBackBuffer(logicalWidth, logicalHeight);
	SetSizeLimits();
	Present();
}

void
WaylandWindow::SetTitle(const char* title)
{
	if (fFrame != nullptr)
		fFrame->SetTitle(title);
	else if (fToplevel != nullptr)
		xdg_toplevel_set_title(fToplevel, title);
	wl_display_flush(fSystem.Display());
}

void
WaylandWindow::SetIcon(const uint32*, int32, int32)
{
	// Wayland compositors show the icon that the desktop file of the
	// window's app id names.
}

void
WaylandWindow::SetTransientFor(NativeWindowName owner)
{
	if (fToplevel == nullptr)
		return;
	if (owner.IsEmpty() || !fSystem.WithWindow(owner.Value(),
			[this](const WaylandWindowEntry& entry) {
				xdg_toplevel_set_parent(fToplevel, entry.toplevel);
			}))
		xdg_toplevel_set_parent(fToplevel, NULL);
	wl_display_flush(fSystem.Display());
}

Painter&
WaylandWindow::BeginPaint(BRect dirty)
{
	cairo_t* context = cairo_create(fBackBuffer);
	cairo_scale(context, fScale, fScale);
	fPainter.emplace(context);
	cairo_destroy(context);
	fPainter->SetClip(dirty);
	return *fPainter;
}

void
WaylandWindow::EndPaint(BRect dirty)
{
	fPainter.reset();
	cairo_surface_flush(fBackBuffer);
	Show(dirty);
}

void
WaylandWindow::Show(BRect rect)
{
	// Every buffer pixel that the kit's pixels touch.
	int left = std::max(0, (int)std::floor(std::floor(rect.left) * fScale));
	int top = std::max(0, (int)std::floor(std::floor(rect.top) * fScale));
	int right = std::min(fWidth, (int)std::ceil((std::floor(rect.right) + 1) * fScale));
	int bottom = std::min(fHeight, (int)std::ceil((std::floor(rect.bottom) + 1) * fScale));
	if (right <= left || bottom <= top)
		return;
	fDamage = fDamage | BRect(left, top, right - 1, bottom - 1);
	Present();
}

void
WaylandWindow::HandlePreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale)
{
	WaylandWindow& window = *static_cast<WaylandWindow*>(data);
	scale = std::clamp<uint32_t>(scale, 120, 8 * 120);
	if (scale == window.fScale120)
		return;
	window.fScale120 = scale;
	window.fScale = scale / 120.0;
	window.ResizeBackBuffer(window.fLogicalWidth, window.fLogicalHeight);
	// Drawn anew at the new scale, as when the window first showed.
	if (window.fMappedReported)
		window.fMessages.push_back(BMessage(kMsgMapped));
	window.Present();
}

void
WaylandWindow::HandleRelease(void* data, wl_buffer*)
{
	static_cast<ShmBuffer*>(data)->busy = false;
}

WaylandWindow::ShmBuffer*
WaylandWindow::FreeBuffer()
{
	// Buffers of an old size go once the compositor lets go of them.
	for (auto buffer = fBuffers.begin(); buffer != fBuffers.end();) {
		if (!(*buffer)->busy && ((*buffer)->width != fWidth || (*buffer)->height != fHeight)) {
			wl_buffer_destroy((*buffer)->buffer);
			munmap((*buffer)->pixels, (*buffer)->size);
			delete *buffer;
			buffer = fBuffers.erase(buffer);
		} else
			buffer++;
	}
	for (ShmBuffer* buffer : fBuffers) {
		if (!buffer->busy)
			return buffer;
	}
	if (fBuffers.size() >= 3)
		return nullptr;

	static const wl_buffer_listener bufferListener = {HandleRelease};
	int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, fWidth);
	size_t size = (size_t)stride * fHeight;
	int fd = memfd_create("tapesmith-window", MFD_CLOEXEC);
	if (fd < 0)
		return nullptr;
	void* pixels = ftruncate(fd, (off_t)size) == 0
		? mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
	if (pixels == MAP_FAILED) {
		close(fd);
		return nullptr;
	}
	wl_shm* shm = OnQueue(fSystem.Shm(), fQueue);
	wl_shm_pool* pool = wl_shm_create_pool(shm, fd, (int32_t)size);
	DestroyWrapper(shm);
	ShmBuffer* buffer = new ShmBuffer;
	buffer->buffer = wl_shm_pool_create_buffer(pool, 0, fWidth, fHeight, stride,
		WL_SHM_FORMAT_XRGB8888);
	wl_shm_pool_destroy(pool);
	close(fd);
	buffer->pixels = pixels;
	buffer->size = size;
	buffer->width = fWidth;
	buffer->height = fHeight;
	wl_buffer_add_listener(buffer->buffer, &bufferListener, buffer);
	fBuffers.push_back(buffer);
	return buffer;
}

void
WaylandWindow::Present()
{
	if (!fMapped || !fConfigured || !fDamage.IsValid() || fSystem.ConnectionLost())
		return;
	ShmBuffer* buffer = FreeBuffer();
	if (buffer == nullptr)
		return;	// a release brings the next turn
	cairo_surface_flush(fBackBuffer);
	memcpy(buffer->pixels, cairo_image_surface_get_data(fBackBuffer), buffer->size);
	wl_surface_attach(fSurface, buffer->buffer, 0, 0);
	wl_surface_damage_buffer(fSurface, (int32_t)fDamage.left, (int32_t)fDamage.top,
		(int32_t)fDamage.IntegerWidth() + 1, (int32_t)fDamage.IntegerHeight() + 1);
	wl_surface_commit(fSurface);
	buffer->busy = true;
	fDamage = BRect();
}

void
WaylandWindow::OwnSelection(bool clipboard, const char* text)
{
	if (fSystem.Selection() == nullptr || fSystem.ConnectionLost())
		return;
	fSystem.Selection()->Own(clipboard, text != NULL ? text : "");
	wl_display_flush(fSystem.Display());
}

void
WaylandWindow::RequestSelection(bool clipboard, size_t maxBytes)
{
	if (fSystem.Selection() == nullptr || fSystem.ConnectionLost())
		return;
	// A newer paste overtakes one still under way.
	if (fTransfer != 0)
		fSystem.Selection()->Cancel(fTransfer);
	fTransfer = fSystem.Selection()->Request(clipboard, maxBytes, fInbox);
	fTransferDeadline = Now() + kTransferTimeout;
	wl_display_flush(fSystem.Display());
}

int
WaylandWindow::MillisecondsToDeadline() const
{
	if (fTransfer == 0)
		return -1;
	return (int)std::max<int64>(0, (fTransferDeadline - Now() + 999) / 1000);
}

void
WaylandWindow::SetTextInput(const TextInputState& state)
{
	if (fSystem.TextInput() != nullptr)
		fSystem.TextInput()->Set(fSurface, state);
}

void
WaylandWindow::Flush()
{
	wl_display_flush(fSystem.Display());
}

NativeWindowName
WaylandWindow::Name() const
{
	return NativeWindowName(fName);
}

void
WaylandWindow::HandleExported(void* data, zxdg_exported_v1*, const char* handle)
{
	static_cast<WaylandWindow*>(data)->fExportedHandle = handle;
}

// The toplevel exported through xdg-foreign, as "wayland:" and the handle
// the compositor gave it, which the helper imports to stay above it; asked
// for once, waiting for the compositor's answer.
std::string
WaylandWindow::HelperArgument() const
{
	if (fExported == nullptr && fToplevel != nullptr && fSystem.Exporter() != nullptr
		&& !fSystem.ConnectionLost()) {
		static const zxdg_exported_v1_listener exportedListener = {HandleExported};
		zxdg_exporter_v1* exporter = OnQueue(fSystem.Exporter(), fQueue);
		fExported = zxdg_exporter_v1_export(exporter, fSurface);
		DestroyWrapper(exporter);
		zxdg_exported_v1_add_listener(fExported, &exportedListener,
			const_cast<WaylandWindow*>(this));
		// Dispatching the queue here handles the window's other events too,
		// whose messages wait for the next ProcessEvents.
		if (wl_display_roundtrip_queue(fSystem.Display(), fQueue) < 0)
			return "";
	}
	return fExportedHandle.empty() ? "" : "wayland:" + fExportedHandle;
}

}	// namespace BPrivate

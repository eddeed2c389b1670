// SPDX-License-Identifier: MIT
// The Wayland backend's one connection to the compositor, shared by every
// window of the process: the globals it offers, the outputs, the seat, and
// the thread that reads the connection. Each window has an event queue of its
// own for its surface's events, which its looper dispatches; the reader
// thread dispatches the connection's own queue (the registry, the outputs,
// the seat) and wakes every window after each read.
#ifndef PLATFORM_WAYLAND_WAYLAND_WINDOW_SYSTEM_H
#define PLATFORM_WAYLAND_WAYLAND_WINDOW_SYSTEM_H

#include <WindowSystem.h>

#include <stdint.h>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct libdecor;
struct wl_compositor;
struct wl_data_device_manager;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_activation_v1;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct zwp_primary_selection_device_manager_v1;
struct zxdg_decoration_manager_v1;
struct zxdg_exporter_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwp_text_input_manager_v3;

namespace BPrivate {

class SurfaceInbox;
class WaylandFrame;
class WaylandSeat;
class WaylandSelection;
class WaylandTextInput;

/// What the process knows of one of its windows, looked up by name (for an
/// owner) or by surface (for the seat's events).
struct WaylandWindowEntry {
	wl_surface* surface = nullptr;
	xdg_surface* xdgSurface = nullptr;
	xdg_toplevel* toplevel = nullptr;	// none for a menu
	std::shared_ptr<SurfaceInbox> inbox;
	WaylandFrame* frame = nullptr;	// where the window draws its own frame
	BPoint origin;	// where the kit thinks the window is: Wayland does not say
};

class WaylandWindowSystem final : public WindowSystem {
public:
	/// Connects to $WAYLAND_DISPLAY; NULL and why in *failure when it cannot.
	static WindowSystem* Open(std::string* failure);

	NativeWindow* CreateWindow(const WindowAttributes& attributes) override;
	bool MainScreenFrame(BRect* frame) override;
	/// The largest integer scale of the outputs: the cursor's, and the
	/// windows' until the compositor tells each its own.
	double DisplayScale() const override;
	/// 1: other programs count in the compositor's logical pixels, which
	/// are the kit's.
	double DesktopScale() const override;

	wl_display* Display() const { return fDisplay; }
	wl_compositor* Compositor() const { return fCompositor; }
	wl_shm* Shm() const { return fShm; }
	xdg_wm_base* WindowManager() const { return fWindowManager; }
	zxdg_decoration_manager_v1* Decorations() const { return fDecorations; }
	/// libdecor, which draws the windows' frames where the compositor
	/// draws none; NULL where it does. Only the reader thread may use it.
	libdecor* Frames() const { return fFrames; }
	/// Runs work on the reader thread, which alone calls libdecor, and
	/// waits for it to end when wait is true. False when the connection is
	/// lost and work did not run.
	bool OnReaderThread(std::function<void()> work, bool wait);
	xdg_activation_v1* Activation() const { return fActivation; }
	/// The surfaces' scales in 120ths and the buffers' sizes on screen, both
	/// NULL unless the compositor offers both.
	wp_fractional_scale_manager_v1* FractionalScales() const { return fFractionalScales; }
	wp_viewporter* Viewporter() const { return fViewporter; }
	/// Names a toplevel to another program, or NULL where not offered.
	zxdg_exporter_v1* Exporter() const { return fExporter; }
	/// The seat, or NULL where the compositor offers none.
	WaylandSeat* Seat() const { return fSeat; }
	/// The clipboard and the primary selection, or NULL without a seat.
	WaylandSelection* Selection() const { return fSelection; }
	/// The seat's text input for input methods, or NULL where not offered.
	WaylandTextInput* TextInput() const { return fTextInput; }
	/// "the Wayland display wayland-1", for sentences.
	const std::string& DisplayDescription() const { return fDescription; }
	bool ConnectionLost() const { return fConnectionLost.load(); }

	/// The process's windows; a name is never given twice.
	uint64 AddWindow(const WaylandWindowEntry& entry);
	void RemoveWindow(uint64 name);
	void SetWindowOrigin(uint64 name, BPoint origin);
	bool FindWindow(wl_surface* surface, WaylandWindowEntry* entry, uint64* name = nullptr);
	/// Calls use with the named window's entry while its objects cannot go
	/// away; false when the name names no window.
	bool WithWindow(uint64 name, const std::function<void(const WaylandWindowEntry&)>& use);
	/// Wakes every window's looper.
	void SignalWindows();
	/// Destroys a closed window's surface on the reader thread, at a moment
	/// when no event read from the connection can still name it:
	/// libwayland-client never frees a destroyed surface that a seat event
	/// dispatched after its destruction names.
	void DestroySurface(wl_surface* surface);

private:
	WaylandWindowSystem();
	bool Connect(std::string* failure);
	void ReadEvents();
	/// Runs what the windows handed the reader thread; with lost set, lets
	/// each of it know that it will not run.
	void RunReaderWork(bool lost);
	void DestroyClosedSurfaces();

	static void HandleGlobal(void* data, wl_registry* registry, uint32_t name,
		const char* interface, uint32_t version);
	static void HandleGlobalRemove(void* data, wl_registry* registry, uint32_t name);

	struct Output {
		uint32_t name = 0;
		wl_output* output = nullptr;
		int32_t width = 0;	// of the current mode, in pixels
		int32_t height = 0;
		int32_t scale = 1;
		zxdg_output_v1* logical = nullptr;
		int32_t logicalWidth = 0;	// in the layout's pixels, where told
		int32_t logicalHeight = 0;
	};
	/// Asks for the output's size in the layout's pixels, which differs
	/// from its mode over its integer scale at a fractional scale.
	void WatchLogicalSize(Output& output);
	static void HandleLogicalSize(void* data, zxdg_output_v1* output, int32_t width,
		int32_t height);
	static void HandleOutputMode(void* data, wl_output* output, uint32_t flags,
		int32_t width, int32_t height, int32_t refresh);
	static void HandleOutputScale(void* data, wl_output* output, int32_t factor);

	wl_display* fDisplay = nullptr;
	wl_registry* fRegistry = nullptr;
	wl_compositor* fCompositor = nullptr;
	wl_shm* fShm = nullptr;
	xdg_wm_base* fWindowManager = nullptr;
	zxdg_decoration_manager_v1* fDecorations = nullptr;
	libdecor* fFrames = nullptr;
	xdg_activation_v1* fActivation = nullptr;
	zxdg_exporter_v1* fExporter = nullptr;
	wp_fractional_scale_manager_v1* fFractionalScales = nullptr;
	wp_viewporter* fViewporter = nullptr;
	zxdg_output_manager_v1* fOutputManager = nullptr;
	WaylandSeat* fSeat = nullptr;
	WaylandSelection* fSelection = nullptr;
	WaylandTextInput* fTextInput = nullptr;
	zwp_text_input_manager_v3* fTextInputManager = nullptr;
	wl_data_device_manager* fClipboardManager = nullptr;
	zwp_primary_selection_device_manager_v1* fPrimaryManager = nullptr;
	uint32_t fSeatName = 0;
	uint32_t fSeatVersion = 0;
	std::string fDescription;
	double fScale = 1;
	std::atomic<bool> fConnectionLost = false;

	std::mutex fOutputsMutex;
	std::vector<std::unique_ptr<Output>> fOutputs;

	struct ReaderWork {
		std::function<void()> work;
		std::shared_ptr<std::promise<bool>> done;	// NULL when nobody waits
	};
	int fWorkFD = -1;
	std::mutex fWorkMutex;
	std::deque<ReaderWork> fWork;
	// Surfaces of closed windows, which the reader thread destroys; once it
	// has stopped, a surface goes at once.
	std::vector<wl_surface*> fClosedSurfaces;
	bool fReaderStopped = false;

	std::mutex fWindowsMutex;
	uint64 fNextName = 1;
	std::map<uint64, WaylandWindowEntry> fWindows;

};

}	// namespace BPrivate

#endif

// SPDX-License-Identifier: MIT
// Connecting to the compositor, its globals and outputs, the window names,
// and the reader thread that reads the connection for every window.
#include "WaylandWindowSystem.h"
#include <WaylandBackend.h>

#include "SurfaceInbox.h"
#include "WaylandFrame.h"
#include "WaylandSeat.h"
#include "WaylandSelection.h"
#include "WaylandTextInput.h"
#include "WaylandWindow.h"

#include <libdecor.h>
#include <wayland-client.h>
#include "fractional-scale-v1-client-protocol.h"
#include "primary-selection-unstable-v1-client-protocol.h"
#include "text-input-unstable-v3-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-foreign-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace BPrivate {

namespace {

void
HandlePing(void*, xdg_wm_base* windowManager, uint32_t serial)
{
	xdg_wm_base_pong(windowManager, serial);
}

const xdg_wm_base_listener kWindowManagerListener = {HandlePing};

void HandleOutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
	const char*, const char*, int32_t) {}
void HandleOutputDone(void*, wl_output*) {}
void HandleOutputName(void*, wl_output*, const char*) {}
void HandleOutputDescription(void*, wl_output*, const char*) {}
void HandleLogicalPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
void HandleLogicalDone(void*, zxdg_output_v1*) {}
void HandleLogicalName(void*, zxdg_output_v1*, const char*) {}
void HandleLogicalDescription(void*, zxdg_output_v1*, const char*) {}

// libdecor failed for good (the compositor lacks what it needs, or a frame
// was configured wrongly): the windows still show, without frames.
void
HandleFramesError(libdecor*, libdecor_error, const char* message)
{
	fprintf(stderr, "%s: cannot draw the windows' frames: %s\n",
		program_invocation_short_name, message);
}

}	// namespace


const WindowSystemEntry kWaylandBackend = {"wayland", "WAYLAND_DISPLAY",
	WaylandWindowSystem::Open};

WaylandWindowSystem::WaylandWindowSystem()
{
}

WindowSystem*
WaylandWindowSystem::Open(std::string* failure)
{
	// The connection lives as long as the process: windows come and go on it.
	WaylandWindowSystem* system = new WaylandWindowSystem;
	system->fWorkFD = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	if (system->fWorkFD < 0) {
		*failure = std::string("cannot make a wake-up descriptor (") + strerror(errno) + ")";
		delete system;
		return nullptr;
	}
	if (system->Connect(failure)) {
		std::thread(&WaylandWindowSystem::ReadEvents, system).detach();
		return system;
	}
	if (system->fFrames != nullptr)
		libdecor_unref(system->fFrames);
	if (system->fDisplay != nullptr)
		wl_display_disconnect(system->fDisplay);
	close(system->fWorkFD);
	delete system;
	return nullptr;
}

bool
WaylandWindowSystem::Connect(std::string* failure)
{
	const char* name = getenv("WAYLAND_DISPLAY");
	fDescription = std::string("the Wayland display ")
		+ (name != NULL && name[0] != '\0' ? name : "wayland-0");
	// libwayland finds a relative name in XDG_RUNTIME_DIR, and would print
	// a line of its own without it.
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if ((name == NULL || name[0] != '/') && (runtime == NULL || runtime[0] == '\0')) {
		*failure = "cannot open " + fDescription + ": XDG_RUNTIME_DIR is not set";
		return false;
	}
	fDisplay = wl_display_connect(NULL);
	if (fDisplay == nullptr) {
		*failure = "cannot open " + fDescription + " (" + strerror(errno) + ")";
		return false;
	}
	static const wl_registry_listener registryListener = {HandleGlobal, HandleGlobalRemove};
	fRegistry = wl_display_get_registry(fDisplay);
	wl_registry_add_listener(fRegistry, &registryListener, this);
	// The globals, then what they tell of themselves: the outputs' modes and
	// scales, the seat's devices.
	if (wl_display_roundtrip(fDisplay) < 0 || wl_display_roundtrip(fDisplay) < 0) {
		*failure = "cannot talk to " + fDescription + " (" + strerror(errno) + ")";
		return false;
	}
	const char* missing = fCompositor == nullptr ? "wl_compositor" : fShm == nullptr
		? "wl_shm" : fWindowManager == nullptr ? "xdg_wm_base" : nullptr;
	if (missing != nullptr) {
		*failure = "cannot show windows on " + fDescription + ", whose compositor offers no "
			+ missing;
		return false;
	}
	// A fractional scale is drawn at buffer scale 1 and shown at the
	// window's size through a viewport: one without the other is no use.
	if (fFractionalScales == nullptr || fViewporter == nullptr) {
		if (fFractionalScales != nullptr)
			wp_fractional_scale_manager_v1_destroy(fFractionalScales);
		if (fViewporter != nullptr)
			wp_viewporter_destroy(fViewporter);
		fFractionalScales = nullptr;
		fViewporter = nullptr;
	}
	{
		std::lock_guard<std::mutex> lock(fOutputsMutex);
		for (const std::unique_ptr<Output>& output : fOutputs)
			fScale = std::max(fScale, (double)std::clamp(output->scale, 1, 8));
	}
	// Where the compositor draws no frames, libdecor draws them; GNOME's
	// and weston offer no decoration manager. Its objects are on the
	// connection's own queue, with the reader thread's; the round trips
	// let it and its plugin bind what they need before any window.
	if (fDecorations == nullptr) {
		static libdecor_interface framesInterface = {HandleFramesError, nullptr, nullptr,
			nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
		fFrames = libdecor_new(fDisplay, &framesInterface);
		if (fFrames != nullptr
			&& (wl_display_roundtrip(fDisplay) < 0 || wl_display_roundtrip(fDisplay) < 0)) {
			*failure = "cannot talk to " + fDescription + " (" + strerror(errno) + ")";
			return false;
		}
	}
	// The seat's cursor images are chosen for the scale.
	if (fSeatName != 0) {
		fSeat = new WaylandSeat(*this, (wl_seat*)wl_registry_bind(fRegistry, fSeatName,
			&wl_seat_interface, std::min(fSeatVersion, 5u)));
		// Its devices and keymap come to the reader thread, while the first
		// window is made.
		fSelection = new WaylandSelection(*fSeat, fClipboardManager, fPrimaryManager);
		if (fTextInputManager != nullptr)
			fTextInput = new WaylandTextInput(*this, fTextInputManager, fSeat->Seat());
	}
	return true;
}

void
WaylandWindowSystem::HandleGlobal(void* data, wl_registry* registry, uint32_t name,
	const char* interface, uint32_t version)
{
	WaylandWindowSystem& system = *static_cast<WaylandWindowSystem*>(data);
	auto bind = [&](const wl_interface* type, uint32_t wanted) {
		return wl_registry_bind(registry, name, type, std::min(version, wanted));
	};
	if (strcmp(interface, wl_compositor_interface.name) == 0) {
		system.fCompositor = (wl_compositor*)bind(&wl_compositor_interface, 4);
	} else if (strcmp(interface, wl_shm_interface.name) == 0) {
		system.fShm = (wl_shm*)bind(&wl_shm_interface, 1);
	} else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
		system.fWindowManager = (xdg_wm_base*)bind(&xdg_wm_base_interface, 2);
		xdg_wm_base_add_listener(system.fWindowManager, &kWindowManagerListener, &system);
	} else if (strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
		system.fDecorations = (zxdg_decoration_manager_v1*)bind(
			&zxdg_decoration_manager_v1_interface, 1);
	} else if (strcmp(interface, xdg_activation_v1_interface.name) == 0) {
		system.fActivation = (xdg_activation_v1*)bind(&xdg_activation_v1_interface, 1);
	} else if (strcmp(interface, zxdg_exporter_v1_interface.name) == 0) {
		// Version 1, which GTK 3's choosers import.
		system.fExporter = (zxdg_exporter_v1*)bind(&zxdg_exporter_v1_interface, 1);
	} else if (strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
		system.fFractionalScales = (wp_fractional_scale_manager_v1*)bind(
			&wp_fractional_scale_manager_v1_interface, 1);
	} else if (strcmp(interface, wp_viewporter_interface.name) == 0) {
		system.fViewporter = (wp_viewporter*)bind(&wp_viewporter_interface, 1);
	} else if (strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
		system.fOutputManager = (zxdg_output_manager_v1*)bind(&zxdg_output_manager_v1_interface,
			1);
		std::lock_guard<std::mutex> lock(system.fOutputsMutex);
		for (const std::unique_ptr<Output>& output : system.fOutputs)
			system.WatchLogicalSize(*output);
	} else if (strcmp(interface, wl_data_device_manager_interface.name) == 0) {
		system.fClipboardManager = (wl_data_device_manager*)bind(
			&wl_data_device_manager_interface, 3);
	} else if (strcmp(interface, zwp_primary_selection_device_manager_v1_interface.name) == 0) {
		system.fPrimaryManager = (zwp_primary_selection_device_manager_v1*)bind(
			&zwp_primary_selection_device_manager_v1_interface, 1);
	} else if (strcmp(interface, zwp_text_input_manager_v3_interface.name) == 0) {
		system.fTextInputManager = (zwp_text_input_manager_v3*)bind(
			&zwp_text_input_manager_v3_interface, 1);
	} else if (strcmp(interface, wl_seat_interface.name) == 0 && system.fSeatName == 0) {
		system.fSeatName = name;
		system.fSeatVersion = version;
	} else if (strcmp(interface, wl_output_interface.name) == 0) {
		static const wl_output_listener outputListener = {HandleOutputGeometry,
			HandleOutputMode, HandleOutputDone, HandleOutputScale, HandleOutputName,
			HandleOutputDescription};
		auto output = std::make_unique<Output>();
		output->name = name;
		output->output = (wl_output*)bind(&wl_output_interface, 2);
		wl_output_add_listener(output->output, &outputListener, output.get());
		std::lock_guard<std::mutex> lock(system.fOutputsMutex);
		system.WatchLogicalSize(*output);
		system.fOutputs.push_back(std::move(output));
	}
}

void
WaylandWindowSystem::HandleGlobalRemove(void* data, wl_registry*, uint32_t name)
{
	WaylandWindowSystem& system = *static_cast<WaylandWindowSystem*>(data);
	std::lock_guard<std::mutex> lock(system.fOutputsMutex);
	for (auto output = system.fOutputs.begin(); output != system.fOutputs.end(); output++) {
		if ((*output)->name == name) {
			if ((*output)->logical != nullptr)
				zxdg_output_v1_destroy((*output)->logical);
			wl_output_destroy((*output)->output);
			system.fOutputs.erase(output);
			return;
		}
	}
}

void
WaylandWindowSystem::HandleOutputMode(void* data, wl_output*, uint32_t flags, int32_t width,
	int32_t height, int32_t)
{
	// Written before the reader thread starts or by it; read under the
	// mutex by MainScreenFrame.
	if ((flags & WL_OUTPUT_MODE_CURRENT) == 0)
		return;
	Output& output = *static_cast<Output*>(data);
	output.width = width;
	output.height = height;
}

void
WaylandWindowSystem::WatchLogicalSize(Output& output)
{
	static const zxdg_output_v1_listener logicalListener = {HandleLogicalPosition,
		HandleLogicalSize, HandleLogicalDone, HandleLogicalName, HandleLogicalDescription};
	if (fOutputManager == nullptr || output.logical != nullptr)
		return;
	output.logical = zxdg_output_manager_v1_get_xdg_output(fOutputManager, output.output);
	zxdg_output_v1_add_listener(output.logical, &logicalListener, &output);
}

void
WaylandWindowSystem::HandleLogicalSize(void* data, zxdg_output_v1*, int32_t width,
	int32_t height)
{
	Output& output = *static_cast<Output*>(data);
	output.logicalWidth = width;
	output.logicalHeight = height;
}

void
WaylandWindowSystem::HandleOutputScale(void* data, wl_output*, int32_t factor)
{
	static_cast<Output*>(data)->scale = factor;
}

// Reads the connection for every window, as long as it lasts. Each window's
// events land on its own queue, which its looper dispatches when woken; the
// connection's own queue (the registry, the outputs, the seat) is
// dispatched here.
void
WaylandWindowSystem::ReadEvents()
{
	std::vector<pollfd> waits;
	for (;;) {
		while (wl_display_prepare_read(fDisplay) != 0) {
			if (wl_display_dispatch_pending(fDisplay) < 0)
				break;
		}
		if (wl_display_get_error(fDisplay) != 0)
			break;
		// The connection's queue is empty, and no thread reads into it
		// before this one does.
		DestroyClosedSurfaces();
		// What the windows asked for waits in the buffer until flushed; a
		// full socket is retried when it drains.
		bool unsent = wl_display_flush(fDisplay) < 0 && errno == EAGAIN;
		waits.assign({{wl_display_get_fd(fDisplay), (short)(POLLIN | (unsent ? POLLOUT : 0)),
			0}});
		if (fSeat != nullptr)
			waits.push_back({fSeat->RepeatFD(), POLLIN, 0});
		waits.push_back({fWorkFD, POLLIN, 0});
		size_t selectionStart = waits.size();
		if (fSelection != nullptr)
			fSelection->AddDescriptors(waits);
		if (poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR) {
			wl_display_cancel_read(fDisplay);
			break;
		}
		if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
			if (wl_display_read_events(fDisplay) < 0)
				break;
		} else
			wl_display_cancel_read(fDisplay);
		if (wl_display_dispatch_pending(fDisplay) < 0)
			break;
		if (fSeat != nullptr && (waits[1].revents & POLLIN) != 0)
			fSeat->ProcessRepeat();
		if (fSelection != nullptr)
			fSelection->ProcessDescriptors(waits.data() + selectionStart,
				waits.size() - selectionStart);
		RunReaderWork(false);
		SignalWindows();
	}
	fConnectionLost.store(true);
	RunReaderWork(true);
	DestroyClosedSurfaces();
	SignalWindows();
}

bool
WaylandWindowSystem::OnReaderThread(std::function<void()> work, bool wait)
{
	std::shared_ptr<std::promise<bool>> done;
	std::future<bool> ran;
	if (wait) {
		done = std::make_shared<std::promise<bool>>();
		ran = done->get_future();
	}
	{
		std::lock_guard<std::mutex> lock(fWorkMutex);
		if (fReaderStopped)
			return false;
		fWork.push_back({std::move(work), done});
	}
	uint64_t one = 1;
	(void)!write(fWorkFD, &one, sizeof(one));
	return !wait || ran.get();
}

void
WaylandWindowSystem::RunReaderWork(bool lost)
{
	if (fWorkFD < 0)
		return;
	uint64_t count;
	(void)!read(fWorkFD, &count, sizeof(count));
	std::deque<ReaderWork> work;
	{
		std::lock_guard<std::mutex> lock(fWorkMutex);
		work.swap(fWork);
		fReaderStopped = lost;
	}
	for (ReaderWork& item : work) {
		if (!lost)
			item.work();
		if (item.done != nullptr)
			item.done->set_value(!lost);
	}
}

void
WaylandWindowSystem::DestroySurface(wl_surface* surface)
{
	{
		std::lock_guard<std::mutex> lock(fWorkMutex);
		if (!fReaderStopped) {
			fClosedSurfaces.push_back(surface);
			uint64_t one = 1;
			(void)!write(fWorkFD, &one, sizeof(one));
			return;
		}
	}
	// Nothing is read or dispatched any more.
	wl_surface_destroy(surface);
}

void
WaylandWindowSystem::DestroyClosedSurfaces()
{
	std::vector<wl_surface*> closed;
	{
		std::lock_guard<std::mutex> lock(fWorkMutex);
		closed.swap(fClosedSurfaces);
	}
	for (wl_surface* surface : closed)
		wl_surface_destroy(surface);
}

void
WaylandWindowSystem::SignalWindows()
{
	std::lock_guard<std::mutex> lock(fWindowsMutex);
	for (auto& [name, entry] : fWindows)
		entry.inbox->Signal();
}

NativeWindow*
WaylandWindowSystem::CreateWindow(const WindowAttributes& attributes)
{
	return new WaylandWindow(*this, attributes);
}

bool
WaylandWindowSystem::MainScreenFrame(BRect* frame)
{
	std::lock_guard<std::mutex> lock(fOutputsMutex);
	if (fOutputs.empty() || fOutputs[0]->width <= 0 || fOutputs[0]->height <= 0)
		return false;
	// Wayland gives no output's place to a client: the first is at 0, 0.
	// Its size in the layout's pixels comes from xdg-output where offered.
	const Output& output = *fOutputs[0];
	if (output.logicalWidth > 0 && output.logicalHeight > 0)
		*frame = BRect(0, 0, output.logicalWidth - 1, output.logicalHeight - 1);
	else {
		*frame = BRect(0, 0, std::floor(output.width / fScale) - 1,
			std::floor(output.height / fScale) - 1);
	}
	return true;
}

double
WaylandWindowSystem::DisplayScale() const
{
	return fScale;
}

double
WaylandWindowSystem::DesktopScale() const
{
	return 1;
}

uint64
WaylandWindowSystem::AddWindow(const WaylandWindowEntry& entry)
{
	std::lock_guard<std::mutex> lock(fWindowsMutex);
	uint64 name = fNextName++;
	fWindows[name] = entry;
	return name;
}

void
WaylandWindowSystem::RemoveWindow(uint64 name)
{
	std::lock_guard<std::mutex> lock(fWindowsMutex);
	fWindows.erase(name);
}

void
WaylandWindowSystem::SetWindowOrigin(uint64 name, BPoint origin)
{
	std::lock_guard<std::mutex> lock(fWindowsMutex);
	auto found = fWindows.find(name);
	if (found != fWindows.end())
		found->second.origin = origin;
}

bool
WaylandWindowSystem::FindWindow(wl_surface* surface, WaylandWindowEntry* entry, uint64* name)
{
	std::lock_guard<std::mutex> lock(fWindowsMutex);
	for (auto& [key, value] : fWindows) {
		if (value.surface == surface) {
			*entry = value;
			if (name != nullptr)
				*name = key;
			return true;
		}
	}
	return false;
}

bool
WaylandWindowSystem::WithWindow(uint64 name,
	const std::function<void(const WaylandWindowEntry&)>& use)
{
	std::lock_guard<std::mutex> lock(fWindowsMutex);
	auto found = fWindows.find(name);
	if (found == fWindows.end())
		return false;
	use(found->second);
	return true;
}

}	// namespace BPrivate

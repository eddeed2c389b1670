// SPDX-License-Identifier: MIT
// A window's frame through libdecor. Everything below that touches libdecor
// runs on the reader thread: the handlers, because libdecor's objects are on
// the queue it dispatches, and the calls, because they are handed to it.
#include "WaylandFrame.h"

#include "SurfaceInbox.h"
#include "WaylandWindowSystem.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>

#include <libdecor.h>

#include <errno.h>
#include <stdlib.h>

namespace BPrivate {

WaylandFrame::WaylandFrame(WaylandWindowSystem& system, wl_surface* surface,
	std::shared_ptr<SurfaceInbox> inbox, const char* title, uint32 flags, int width,
	int height)
	:
	fSystem(system),
	fInbox(std::move(inbox)),
	fResizable((flags & B_NOT_RESIZABLE) == 0),
	fWidth(width),
	fHeight(height)
{
	static libdecor_frame_interface frameInterface = {HandleConfigure, HandleClose,
		HandleCommit, HandleDismissPopup, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
		nullptr, nullptr, nullptr, nullptr};
	std::string titleText = title != NULL ? title : "";
	system.OnReaderThread([&]() {
		fFrame = libdecor_decorate(system.Frames(), surface, &frameInterface, this);
		if (fFrame == nullptr)
			return;
		libdecor_frame_set_title(fFrame, titleText.c_str());
		// The desktop file and the icon are found by the program's name.
		libdecor_frame_set_app_id(fFrame, program_invocation_short_name);
		// The frame offers what the window allows, as a window manager's
		// frame does on X.
		uint32 withheld = 0;
		if (!fResizable)
			withheld |= LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN;
		if ((flags & B_NOT_ZOOMABLE) != 0)
			withheld |= LIBDECOR_ACTION_FULLSCREEN;
		if ((flags & B_NOT_MINIMIZABLE) != 0)
			withheld |= LIBDECOR_ACTION_MINIMIZE;
		if ((flags & B_NOT_CLOSABLE) != 0)
			withheld |= LIBDECOR_ACTION_CLOSE;
		if ((flags & B_NOT_MOVABLE) != 0)
			withheld |= LIBDECOR_ACTION_MOVE;
		if (withheld != 0)
			libdecor_frame_unset_capabilities(fFrame, (libdecor_capabilities)withheld);
		fXdgSurface = libdecor_frame_get_xdg_surface(fFrame);
		fToplevel = libdecor_frame_get_xdg_toplevel(fFrame);
	}, true);
}

WaylandFrame::~WaylandFrame()
{
	fSystem.OnReaderThread([this]() {
		if (fFrame != nullptr)
			libdecor_frame_unref(fFrame);
		fFrame = nullptr;
	}, true);
}

void
WaylandFrame::SetTitle(const char* title)
{
	std::string text = title != NULL ? title : "";
	fSystem.OnReaderThread([this, text]() {
		if (fFrame != nullptr)
			libdecor_frame_set_title(fFrame, text.c_str());
	}, false);
}

void
WaylandFrame::SetContentSize(int width, int height)
{
	fSystem.OnReaderThread([this, width, height]() {
		fWidth = width;
		fHeight = height;
		// Before the first configuration the size goes with the answer to it.
		if (fFrame != nullptr && fConfigured)
			Commit(nullptr);
	}, false);
}

void
WaylandFrame::Commit(libdecor_configuration* configuration)
{
	libdecor_state* state = libdecor_state_new(fWidth, fHeight);
	libdecor_frame_commit(fFrame, state, configuration);
	libdecor_state_free(state);
	int left = 0;
	int top = 0;
	libdecor_frame_translate_coordinate(fFrame, 0, 0, &left, &top);
	fContentLeft.store(left);
	fContentTop.store(top);
}

void
WaylandFrame::HandleConfigure(libdecor_frame* frame, libdecor_configuration* configuration,
	void* data)
{
	WaylandFrame& self = *static_cast<WaylandFrame*>(data);
	BMessage configured(kMsgFrameConfigured);
	int width = 0;
	int height = 0;
	// A window that can be resized takes the compositor's size; one that
	// cannot keeps its own, which its size limits already ask for.
	if (self.fResizable
		&& libdecor_configuration_get_content_size(configuration, frame, &width, &height)
		&& width > 0 && height > 0) {
		self.fWidth = width;
		self.fHeight = height;
		configured.AddInt32("width", width);
		configured.AddInt32("height", height);
	}
	self.Commit(configuration);
	// libdecor knows the title bar's height only once it has drawn it: the
	// first size limits it set lacked it.
	if (!self.fConfigured)
		self.Commit(nullptr);
	self.fConfigured = true;
	self.fInbox->Post(configured);
}

void
WaylandFrame::HandleClose(libdecor_frame*, void* data)
{
	// The close box, or the compositor: the request a server-side frame's
	// close box sends.
	static_cast<WaylandFrame*>(data)->fInbox->Post(BMessage(B_QUIT_REQUESTED));
}

void
WaylandFrame::HandleCommit(libdecor_frame*, void* data)
{
	static_cast<WaylandFrame*>(data)->fInbox->Post(BMessage(kMsgFrameCommit));
}

void
WaylandFrame::HandleDismissPopup(libdecor_frame*, const char*, void*)
{
	// A press on the frame reaches an open menu through the seat, as a
	// press outside it.
}

}	// namespace BPrivate

// SPDX-License-Identifier: MIT
// The clipboard and the primary selection: offering a window's text to
// other programs, and asking for theirs.
#include "NativeWindowData.h"

#include <Message.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace BPrivate {

// Serves this window's text to other programs and turns text that comes back into kMsgPasteText
// messages. OwnSelection stores the text before it claims the selection, so a later request finds
// it in place. RequestSelection queues a message in synthesized when this window is itself the
// owner; otherwise it asks the owner to convert, and the answer arrives as the event that
// TranslateSelectionNotify reads and delivers to the sink.
void
TranslateSelectionRequest(NativeWindowData& data, XEvent& event, EventSink&, bool)
{
	XSelectionRequestEvent& request = event.xselectionrequest;
	const std::string& text = request.selection == data.clipboard
		? data.clipboardText : data.primaryText;

	XSelectionEvent reply = {};
	reply.type = SelectionNotify;
	reply.display = request.display;
	reply.requestor = request.requestor;
	reply.selection = request.selection;
	reply.target = request.target;
	reply.time = request.time;
	// A requestor may leave the property as None; the target atom then names the property, as
	// ICCCM lays down for older clients.
	reply.property = request.property != None ? request.property : request.target;

	if (request.target == data.targets) {
		Atom offered[] = {data.targets, data.utf8String, XA_STRING};
		XChangeProperty(data.display, request.requestor, reply.property, XA_ATOM, 32,
			PropModeReplace, (unsigned char*)offered, 3);
	} else if (request.target == data.utf8String || request.target == XA_STRING) {
		XChangeProperty(data.display, request.requestor, reply.property, request.target, 8,
			PropModeReplace, (const unsigned char*)text.data(), (int)text.size());
	} else
		reply.property = None;
	// The reply goes out for a refused target too: its property of None tells the requestor not to
	// wait for data.
	XSendEvent(data.display, request.requestor, False, NoEventMask, (XEvent*)&reply);
}

void
TranslateSelectionNotify(NativeWindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	XSelectionEvent& selection = event.xselection;
	if (selection.property == None)
		return;
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char* value = nullptr;
	// The length counts 32-bit units, so 1 << 24 allows 64 MiB. True deletes the property once it
	// is read to its end, and this happens under updatesOnly as well, where just the message is
	// dropped.
	if (XGetWindowProperty(data.display, data.window, selection.property, 0, 1 << 24, True,
			AnyPropertyType, &type, &format, &count, &remaining, &value) != Success)
		return;
	if (value != nullptr && format == 8 && !updatesOnly) {
		std::string text((const char*)value, count);
		BMessage message(kMsgPasteText);
		message.AddString("text", text.c_str());
		message.AddBool("clipboard", selection.selection == data.clipboard);
		sink.Deliver(&message);
	}
	if (value != nullptr)
		XFree(value);
}

void
NativeWindow::OwnSelection(bool clipboard, const char* text)
{
	NativeWindowData& data = *fData;
	(clipboard ? data.clipboardText : data.primaryText) = text != NULL ? text : "";
	// Null text was stored as an empty string, and the window still takes ownership. The server
	// ignores a claim whose time is older than the selection's last change.
	XSetSelectionOwner(data.display, clipboard ? data.clipboard : XA_PRIMARY, data.window,
		data.lastEventTime);
	XFlush(data.display);
}

void
NativeWindow::RequestSelection(bool clipboard)
{
	NativeWindowData& data = *fData;
	Atom selection = clipboard ? data.clipboard : XA_PRIMARY;
	Window owner = XGetSelectionOwner(data.display, selection);
	if (owner == data.window) {
		BMessage message(kMsgPasteText);
		message.AddString("text", (clipboard ? data.clipboardText : data.primaryText).c_str());
		message.AddBool("clipboard", clipboard);
		data.synthesized.push_back(message);
		return;
	}
	if (owner == None)
		return;
	XConvertSelection(data.display, selection, data.utf8String, data.pasteProperty,
		data.window, data.lastEventTime);
	XFlush(data.display);
}

}	// namespace BPrivate

// SPDX-License-Identifier: MIT
// Drops from other programs, by the XDND protocol (version 5): the window
// says it takes drops (XdndAware), asks the kit at every XdndPosition
// whether the view under the pointer takes one, fetches the data of an
// XdndDrop through the XdndSelection as a paste is fetched, hands it to the
// kit and tells the source the drop's end (XdndFinished).
#include "X11WindowData.h"

#include <Message.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

constexpr long kVersion = 5;
// Sources older than this send no time with their drop.
constexpr long kOldestVersion = 3;

void
SendToSource(X11WindowData& data, Window source, Atom type, long l1, long l2, long l3, long l4)
{
	XEvent message = {};
	message.xclient.type = ClientMessage;
	message.xclient.display = data.display;
	message.xclient.window = source;
	message.xclient.message_type = type;
	message.xclient.format = 32;
	message.xclient.data.l[0] = (long)data.window;
	message.xclient.data.l[1] = l1;
	message.xclient.data.l[2] = l2;
	message.xclient.data.l[3] = l3;
	message.xclient.data.l[4] = l4;
	XSendEvent(data.display, source, False, NoEventMask, &message);
	XFlush(data.display);
}

// The type to ask for, best first: a list of files, then UTF-8 text, then
// text of the locale's encoding, then Latin-1. None when nothing will do.
Atom
BestType(const X11WindowData& data, const std::vector<Atom>& offered)
{
	const Atom preferred[] = {data.xdnd.uriList, data.utf8String, data.textPlainUTF8,
		data.xdnd.textPlain, XA_STRING};
	for (Atom type : preferred) {
		if (std::find(offered.begin(), offered.end(), type) != offered.end())
			return type;
	}
	return None;
}

// The types an XdndEnter offers: up to three in the message, more in the
// source's XdndTypeList.
std::vector<Atom>
OfferedTypes(X11WindowData& data, const XClientMessageEvent& enter)
{
	std::vector<Atom> types;
	Window source = (Window)enter.data.l[0];
	if ((enter.data.l[1] & 1) != 0) {
		Atom type;
		int format;
		unsigned long count, after;
		unsigned char* value = NULL;
		if (XGetWindowProperty(data.display, source, data.xdnd.typeList, 0, 1024, False,
				XA_ATOM, &type, &format, &count, &after, &value) == Success && value != NULL
				&& format == 32) {
			const long* atoms = (const long*)value;
			types.assign(atoms, atoms + count);
		}
		if (value != NULL)
			XFree(value);
	}
	for (int i = 2; i <= 4; i++) {
		if (enter.data.l[i] != None)
			types.push_back((Atom)enter.data.l[i]);
	}
	return types;
}

// Where a position given on the screen is in the window, in kit pixels.
BPoint
WindowPoint(X11WindowData& data, long packed)
{
	int rootX = (int)((packed >> 16) & 0xffff);
	int rootY = (int)(packed & 0xffff);
	int x = 0, y = 0;
	Window child;
	XTranslateCoordinates(data.display, DefaultRootWindow(data.display), data.window, rootX,
		rootY, &x, &y, &child);
	return BPoint(std::floor(x / data.scale), std::floor(y / data.scale));
}

}	// namespace


void
MakeDropTarget(X11WindowData& data)
{
	long version = kVersion;
	XChangeProperty(data.display, data.window, data.xdnd.aware, XA_ATOM, 32, PropModeReplace,
		(unsigned char*)&version, 1);
}

bool
TranslateDropMessage(X11WindowData& data, XClientMessageEvent& client, EventSink& sink,
	bool updatesOnly)
{
	const XdndAtoms& xdnd = data.xdnd;
	Atom type = client.message_type;
	if (client.format != 32 || (type != xdnd.enter && type != xdnd.position
			&& type != xdnd.leave && type != xdnd.drop))
		return false;
	Window source = (Window)client.data.l[0];

	if (type == xdnd.enter) {
		int version = (int)((unsigned long)client.data.l[1] >> 24);
		data.drop.reset();
		if (version < kOldestVersion)
			return true;
		IncomingDrop& drop = data.drop.emplace();
		drop.source = source;
		drop.version = std::min<int>(version, kVersion);
		drop.type = BestType(data, OfferedTypes(data, client));
		return true;
	}
	if (!data.drop || data.drop->source != source)
		return true;
	IncomingDrop& drop = *data.drop;

	if (type == xdnd.position) {
		drop.where = WindowPoint(data, client.data.l[2]);
		drop.accepted = false;
		// A window that waits for a dialog takes no input, drops included.
		if (drop.type != None && !updatesOnly) {
			BMessage query(kMsgDropQuery);
			query.AddPoint("where", drop.where);
			sink.Deliver(&query);
			drop.accepted = query.GetBool("accepted", false);
		}
		// No rectangle to stay quiet in: every move asks again.
		SendToSource(data, source, xdnd.status, drop.accepted ? 3 : 2, 0, 0,
			drop.accepted ? (long)xdnd.actionCopy : (long)None);
		return true;
	}
	if (type == xdnd.leave) {
		data.drop.reset();
		return true;
	}

	// The drop: its data comes as a paste does; refused, it ends now.
	if (!drop.accepted || updatesOnly) {
		FinishDrop(data, nullptr, nullptr);
		return true;
	}
	RequestDropData(data, drop.type, (Time)client.data.l[2]);
	return true;
}

void
FinishDrop(X11WindowData& data, const std::string* bytes, EventSink* sink)
{
	if (!data.drop)
		return;
	IncomingDrop drop = *data.drop;
	data.drop.reset();
	if (bytes != nullptr && sink != nullptr) {
		BMessage message(kMsgDrop);
		message.AddPoint("where", drop.where);
		message.AddData("text", B_RAW_TYPE, bytes->data(), (ssize_t)bytes->size());
		message.AddBool("uri_list", drop.type == data.xdnd.uriList);
		sink->Deliver(&message);
	}
	bool taken = bytes != nullptr;
	SendToSource(data, drop.source, data.xdnd.finished, taken ? 1 : 0,
		taken ? (long)data.xdnd.actionCopy : (long)None, 0, 0);
}

}	// namespace BPrivate

// SPDX-License-Identifier: MIT
// The clipboard and the primary selection as the X conventions have them:
// offering a window's text to other programs in the forms they ask for, and
// asking for theirs. Both directions are driven by events, never by waiting
// on the other program: a large text goes in INCR pieces, one per property
// change, and every transfer has a deadline after which it is given up.
#include "X11Window.h"
#include "X11WindowData.h"

#include <Message.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

namespace BPrivate {

namespace {

// How long another program may keep a transfer waiting: for an answer, or
// between two pieces.
constexpr int64 kTransferTimeout = 5000000;

// The most of an answer read in one request, in 32-bit units: a longer one
// is read a part per turn of the window's loop, so that the window handles
// its other events meanwhile.
constexpr long kReadPart = 64 * 1024;

int64
Now()
{
	return std::chrono::duration_cast<std::chrono::microseconds>(
		std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Characters outside Latin-1 become '?', as STRING can hold nothing else.
std::string
Latin1FromUTF8(const std::string& text)
{
	std::string latin1;
	latin1.reserve(text.size());
	for (size_t i = 0; i < text.size();) {
		unsigned char lead = (unsigned char)text[i];
		size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
		if (length == 2 && lead <= 0xC3 && i + 1 < text.size())
			latin1 += (char)(((lead & 0x03) << 6) | ((unsigned char)text[i + 1] & 0x3F));
		else
			latin1 += length == 1 ? (char)lead : '?';
		i += length;
	}
	return latin1;
}

std::string
UTF8FromLatin1(const unsigned char* bytes, size_t length)
{
	std::string text;
	text.reserve(length);
	for (size_t i = 0; i < length; i++) {
		if (bytes[i] < 0x80)
			text += (char)bytes[i];
		else {
			text += (char)(0xC0 | (bytes[i] >> 6));
			text += (char)(0x80 | (bytes[i] & 0x3F));
		}
	}
	return text;
}

// The most a property may hold in one request; more goes in INCR pieces.
size_t
MaximumPropertyBytes(Display* display)
{
	return ((size_t)XMaxRequestSize(display) - 100) * 4;
}

SelectionOffer&
OfferFor(X11WindowData& data, Atom selection)
{
	return selection == data.clipboard ? data.clipboardOffer : data.primaryOffer;
}

bool
IsPasteProperty(const X11WindowData& data, Atom property)
{
	return std::find(data.pasteProperties, data.pasteProperties
		+ X11WindowData::kPasteProperties, property)
		!= data.pasteProperties + X11WindowData::kPasteProperties;
}

// Gives up the paste or drop under way; the source of a drop hears that it
// was not taken.
void
GiveUpIncoming(X11WindowData& data)
{
	bool drop = data.incoming && data.incoming->selection == data.xdnd.selection;
	data.incoming.reset();
	if (drop)
		FinishDrop(data, nullptr, nullptr);
}

void
DeliverPaste(X11WindowData& data, Atom selection, const std::string& bytes, EventSink& sink,
	bool updatesOnly)
{
	if (selection == data.xdnd.selection) {
		FinishDrop(data, updatesOnly ? nullptr : &bytes, &sink);
		return;
	}
	if (updatesOnly)
		return;
	BMessage message(kMsgPasteText);
	message.AddData("text", B_RAW_TYPE, bytes.data(), (ssize_t)bytes.size());
	message.AddBool("clipboard", selection == data.clipboard);
	sink.Deliver(&message);
}

// Text of the type STRING is Latin-1; every other text type the kit asks
// for is UTF-8.
std::string
TextOfType(Atom type, const unsigned char* bytes, size_t length)
{
	if (type == XA_STRING)
		return UTF8FromLatin1(bytes, length);
	return std::string((const char*)bytes, length);
}

// A property of the window, read whole and deleted, which tells an owner
// sending in pieces to send the next one.
struct TakenProperty {
	Atom type;
	int format;
	unsigned long count;	// items of format bits
	std::string bytes;	// the value, when its format is 8
};

std::optional<TakenProperty>
TakeProperty(X11WindowData& data, Atom property)
{
	TakenProperty taken;
	unsigned long remaining;
	unsigned char* value = nullptr;
	if (XGetWindowProperty(data.display, data.window, property, 0, 1 << 24, True,
			AnyPropertyType, &taken.type, &taken.format, &taken.count, &remaining, &value)
			!= Success)
		return std::nullopt;
	if (value != nullptr) {
		if (taken.format == 8)
			taken.bytes.assign((const char*)value, taken.count);
		XFree(value);
	}
	return taken;
}

void
AskOwner(X11WindowData& data)
{
	IncomingSelection& incoming = *data.incoming;
	XConvertSelection(data.display, incoming.selection, incoming.target, incoming.property,
		data.window, incoming.time);
	XFlush(data.display);
}

void
StopWatching(X11WindowData& data, Window requestor)
{
	for (const OutgoingSelection& transfer : data.outgoing) {
		if (transfer.requestor == requestor)
			return;
	}
	data.system->Unwatch(requestor, &data);
}

// Puts the next piece into the requestor's property, or the empty one that
// ends the transfer; false once that is sent.
bool
SendNextPiece(X11WindowData& data, OutgoingSelection& transfer)
{
	size_t piece = std::min(transfer.bytes.size() - transfer.sent,
		MaximumPropertyBytes(data.display));
	XChangeProperty(data.display, transfer.requestor, transfer.property, transfer.type, 8,
		PropModeReplace, (const unsigned char*)transfer.bytes.data() + transfer.sent,
		(int)piece);
	transfer.sent += piece;
	transfer.deadline = Now() + kTransferTimeout;
	return piece > 0;
}

// Answers a request for the text in one of its forms; false for a form
// that is not offered.
bool
AnswerWithText(X11WindowData& data, const XSelectionRequestEvent& request, Atom property,
	const std::string& text)
{
	Atom type;
	std::string bytes;
	if (request.target == XA_STRING) {
		type = XA_STRING;
		bytes = Latin1FromUTF8(text);
	} else if (request.target == data.utf8String || request.target == data.text
		|| request.target == data.textPlainUTF8) {
		// TEXT lets the owner choose the encoding.
		type = request.target == data.text ? data.utf8String : request.target;
		bytes = text;
	} else
		return false;

	if (bytes.size() <= MaximumPropertyBytes(data.display)) {
		XChangeProperty(data.display, request.requestor, property, type, 8, PropModeReplace,
			(const unsigned char*)bytes.data(), (int)bytes.size());
		return true;
	}
	// Watching the requestor's properties comes first: it may delete this
	// one as soon as it is written.
	data.system->Watch(request.requestor, &data);
	long size = (long)bytes.size();
	XChangeProperty(data.display, request.requestor, property, data.incr, 32, PropModeReplace,
		(const unsigned char*)&size, 1);
	OutgoingSelection transfer;
	transfer.requestor = request.requestor;
	transfer.property = property;
	transfer.type = type;
	transfer.bytes = std::move(bytes);
	transfer.deadline = Now() + kTransferTimeout;
	data.outgoing.push_back(std::move(transfer));
	return true;
}

}	// namespace


void
TranslateSelectionRequest(X11WindowData& data, XEvent& event, EventSink&, bool)
{
	XSelectionRequestEvent& request = event.xselectionrequest;
	const SelectionOffer& offer = OfferFor(data, request.selection);

	XSelectionEvent reply = {};
	reply.type = SelectionNotify;
	reply.display = request.display;
	reply.requestor = request.requestor;
	reply.selection = request.selection;
	reply.target = request.target;
	reply.time = request.time;
	// Requestors older than the conventions name no property.
	reply.property = request.property != None ? request.property : request.target;

	// A request from before the window owned the selection is not for it.
	bool answered = false;
	if (offer.owned && (request.time == CurrentTime || offer.since == CurrentTime
			|| request.time >= offer.since)) {
		if (request.target == data.targets) {
			Atom offered[] = {data.targets, data.timestamp, data.utf8String, XA_STRING,
				data.text, data.textPlainUTF8};
			XChangeProperty(data.display, request.requestor, reply.property, XA_ATOM, 32,
				PropModeReplace, (unsigned char*)offered, sizeof(offered) / sizeof(offered[0]));
			answered = true;
		} else if (request.target == data.timestamp) {
			long since = (long)offer.since;
			XChangeProperty(data.display, request.requestor, reply.property, XA_INTEGER, 32,
				PropModeReplace, (unsigned char*)&since, 1);
			answered = true;
		} else
			answered = AnswerWithText(data, request, reply.property, offer.text);
	}
	if (!answered)
		reply.property = None;
	XSendEvent(data.display, request.requestor, False, NoEventMask, (XEvent*)&reply);
	XFlush(data.display);
}

void
TranslateSelectionClear(X11WindowData& data, XEvent& event, EventSink&, bool)
{
	OfferFor(data, event.xselectionclear.selection) = SelectionOffer();
}

void
TranslateSelectionNotify(X11WindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	XSelectionEvent& selection = event.xselection;
	std::optional<IncomingSelection>& incoming = data.incoming;
	bool current = incoming && !incoming->incremental && !incoming->reading
		&& selection.selection == incoming->selection && selection.target == incoming->target
		&& (selection.property == None || selection.property == incoming->property);
	if (!current) {
		// An answer to a paste given up or overtaken: clear it away, so
		// that an owner sending it in pieces can finish.
		if (selection.property != None && IsPasteProperty(data, selection.property)
			&& !(incoming && selection.property == incoming->property))
			XDeleteProperty(data.display, data.window, selection.property);
		return;
	}
	if (selection.property == None) {
		// Owners older than UTF8_STRING may still offer STRING.
		if (incoming->target == data.utf8String) {
			incoming->target = XA_STRING;
			AskOwner(data);
		} else
			GiveUpIncoming(data);
		return;
	}

	// What the answer is, before any of it is read.
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char* value = nullptr;
	if (XGetWindowProperty(data.display, data.window, selection.property, 0, 0, False,
			AnyPropertyType, &type, &format, &count, &remaining, &value) != Success) {
		GiveUpIncoming(data);
		return;
	}
	if (value != nullptr)
		XFree(value);
	if (type == data.incr) {
		// Deleting the property asks for the first piece.
		XDeleteProperty(data.display, data.window, selection.property);
		XFlush(data.display);
		incoming->incremental = true;
		incoming->deadline = Now() + kTransferTimeout;
		return;
	}
	incoming->reading = true;
	incoming->readOffset = 0;
	ContinueReadingAnswer(data, sink, updatesOnly);
}

void
ContinueReadingAnswer(X11WindowData& data, EventSink& sink, bool updatesOnly)
{
	std::optional<IncomingSelection>& incoming = data.incoming;
	if (!incoming || !incoming->reading)
		return;
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char* value = nullptr;
	if (XGetWindowProperty(data.display, data.window, incoming->property, incoming->readOffset,
			kReadPart, False, AnyPropertyType, &type, &format, &count, &remaining, &value)
			!= Success || format != 8) {
		if (value != nullptr)
			XFree(value);
		XDeleteProperty(data.display, data.window, incoming->property);
		GiveUpIncoming(data);
		return;
	}
	size_t room = incoming->limit - std::min(incoming->limit, incoming->bytes.size());
	incoming->bytes.append((const char*)value, std::min<size_t>(count, room));
	XFree(value);
	incoming->type = type;
	incoming->readOffset += (long)(count / 4);
	incoming->deadline = Now() + kTransferTimeout;
	if (remaining > 0 && incoming->bytes.size() < incoming->limit)
		return;
	XDeleteProperty(data.display, data.window, incoming->property);
	IncomingSelection arrived = std::move(*incoming);
	incoming.reset();
	DeliverPaste(data, arrived.selection, TextOfType(arrived.type,
		(const unsigned char*)arrived.bytes.data(), arrived.bytes.size()), sink, updatesOnly);
}

void
TranslatePropertyNotify(X11WindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	XPropertyEvent& property = event.xproperty;
	if (property.window != data.window) {
		if (property.state != PropertyDelete)
			return;
		for (auto transfer = data.outgoing.begin(); transfer != data.outgoing.end();
				++transfer) {
			if (transfer->requestor != property.window || transfer->property != property.atom)
				continue;
			if (!SendNextPiece(data, *transfer)) {
				Window requestor = transfer->requestor;
				data.outgoing.erase(transfer);
				StopWatching(data, requestor);
			}
			XFlush(data.display);
			return;
		}
		return;
	}

	if (property.state != PropertyNewValue || !IsPasteProperty(data, property.atom))
		return;
	std::optional<IncomingSelection>& incoming = data.incoming;
	if (!incoming || property.atom != incoming->property) {
		// A piece of an answer no longer awaited: taking it lets its sender
		// go on to the end.
		XDeleteProperty(data.display, data.window, property.atom);
		XFlush(data.display);
		return;
	}
	// The answer itself, which its SelectionNotify will bring.
	if (!incoming->incremental)
		return;
	std::optional<TakenProperty> piece = TakeProperty(data, property.atom);
	if (!piece) {
		GiveUpIncoming(data);
		return;
	}
	XFlush(data.display);
	if (piece->format == 8 && piece->count > 0) {
		// Pieces beyond what is wanted are taken, so that the owner goes on
		// to the end, and left unread.
		size_t room = incoming->limit - std::min(incoming->limit, incoming->bytes.size());
		incoming->bytes.append(piece->bytes, 0, std::min(piece->bytes.size(), room));
		incoming->type = piece->type;
		incoming->deadline = Now() + kTransferTimeout;
	} else if (piece->count == 0) {
		// The empty piece ends the transfer.
		IncomingSelection arrived = std::move(*incoming);
		incoming.reset();
		DeliverPaste(data, arrived.selection, TextOfType(arrived.type,
			(const unsigned char*)arrived.bytes.data(), arrived.bytes.size()), sink, updatesOnly);
	} else
		GiveUpIncoming(data);
}

void
ExpireSelectionTransfers(X11WindowData& data)
{
	int64 now = Now();
	if (data.incoming && data.incoming->deadline <= now) {
		XDeleteProperty(data.display, data.window, data.incoming->property);
		GiveUpIncoming(data);
	}
	for (size_t i = 0; i < data.outgoing.size();) {
		if (data.outgoing[i].deadline > now) {
			i++;
			continue;
		}
		Window requestor = data.outgoing[i].requestor;
		data.outgoing.erase(data.outgoing.begin() + i);
		StopWatching(data, requestor);
	}
}

int
MillisecondsToSelectionDeadline(const X11WindowData& data)
{
	int64 deadline = data.incoming ? data.incoming->deadline : INT64_MAX;
	for (const OutgoingSelection& transfer : data.outgoing)
		deadline = std::min(deadline, transfer.deadline);
	if (deadline == INT64_MAX)
		return -1;
	return (int)std::max<int64>(0, (deadline - Now() + 999) / 1000);
}

void
RequestDropData(X11WindowData& data, Atom type, Time time)
{
	GiveUpIncoming(data);
	IncomingSelection& incoming = data.incoming.emplace();
	incoming.selection = data.xdnd.selection;
	incoming.target = type;
	incoming.property = data.pasteProperties[data.pasteCount++ % X11WindowData::kPasteProperties];
	incoming.time = time;
	incoming.deadline = Now() + kTransferTimeout;
	XDeleteProperty(data.display, data.window, incoming.property);
	AskOwner(data);
}

void
X11Window::OwnSelection(bool clipboard, const char* text)
{
	X11WindowData& data = *fData;
	ConnectionUse use(*data.system);
	if (use.Lost())
		return;
	Atom selection = clipboard ? data.clipboard : XA_PRIMARY;
	SelectionOffer& offer = OfferFor(data, selection);
	XSetSelectionOwner(data.display, selection, data.window, data.lastEventTime);
	// The server refuses a time older than the current owner's.
	offer.owned = XGetSelectionOwner(data.display, selection) == data.window;
	offer.since = data.lastEventTime;
	offer.text = offer.owned && text != NULL ? text : "";
}

void
X11Window::RequestSelection(bool clipboard, size_t maxBytes)
{
	X11WindowData& data = *fData;
	ConnectionUse use(*data.system);
	if (use.Lost())
		return;
	Atom selection = clipboard ? data.clipboard : XA_PRIMARY;
	// A newer paste overtakes one still under way.
	GiveUpIncoming(data);
	Window owner = XGetSelectionOwner(data.display, selection);
	if (owner == data.window) {
		const SelectionOffer& offer = OfferFor(data, selection);
		BMessage message(kMsgPasteText);
		message.AddData("text", B_RAW_TYPE, offer.text.data(),
			(ssize_t)std::min(offer.text.size(), maxBytes));
		message.AddBool("clipboard", clipboard);
		data.synthesized.push_back(message);
		return;
	}
	if (owner == None)
		return;
	IncomingSelection& incoming = data.incoming.emplace();
	incoming.selection = selection;
	incoming.target = data.utf8String;
	incoming.limit = maxBytes;
	incoming.property = data.pasteProperties[data.pasteCount++ % X11WindowData::kPasteProperties];
	incoming.time = data.lastEventTime;
	incoming.deadline = Now() + kTransferTimeout;
	// Whatever an earlier paste left there is not this one's answer.
	XDeleteProperty(data.display, data.window, incoming.property);
	AskOwner(data);
}

int
X11Window::MillisecondsToDeadline() const
{
	return MillisecondsToSelectionDeadline(*fData);
}

}	// namespace BPrivate

// SPDX-License-Identifier: MIT
// The clipboard and the primary selection. Offers and sources are the
// reader thread's events; the windows' calls reach the same state under
// fMutex. A paste reads the owner's pipe on the reader thread, which polls
// it beside the connection.
#include "WaylandSelection.h"

#include "SurfaceInbox.h"
#include "WaylandSeat.h"

#include <NativeWindow.h>

#include <wayland-client.h>
#include "primary-selection-unstable-v1-client-protocol.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace BPrivate {

namespace {

// What a paste asks for, best first; what a copy offers.
const char* const kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
	"TEXT", "STRING"};

}	// namespace


// Binds a device of the seat for each manager the compositor has. Where a manager is NULL its
// device stays NULL: Own returns early for that selection, and Request finds no offer to paste
// from. The object is handed to the listeners as their data, so it must stay at this address while
// events are dispatched.
WaylandSelection::WaylandSelection(WaylandSeat& seat, wl_data_device_manager* clipboard,
	zwp_primary_selection_device_manager_v1* primary)
	:
	fSeat(seat),
	fClipboardManager(clipboard),
	fPrimaryManager(primary),
	fWakeFD(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
	// The listener tables are static because libwayland keeps the pointer and not a copy. Their
	// entries must stand in the order of the protocol's events.
	static const wl_data_device_listener deviceListener = {HandleDataOffer, HandleEnter,
		HandleLeave, HandleMotion, HandleDrop, HandleSelection};
	static const zwp_primary_selection_device_v1_listener primaryListener = {
		HandlePrimaryOffer, HandlePrimarySelection};
	if (fClipboardManager != nullptr) {
		fClipboardDevice = wl_data_device_manager_get_data_device(fClipboardManager,
			seat.Seat());
		wl_data_device_add_listener(fClipboardDevice, &deviceListener, this);
	}
	if (fPrimaryManager != nullptr) {
		fPrimaryDevice = zwp_primary_selection_device_manager_v1_get_device(fPrimaryManager,
			seat.Seat());
		zwp_primary_selection_device_v1_add_listener(fPrimaryDevice, &primaryListener, this);
	}
}

// A new offer arrives before the event that says what it is for, a drag or the selection, so it is
// only filed here under its proxy. The listener has to be added within this handler, because the
// offer's types are the events that follow at once.
void
WaylandSelection::HandleDataOffer(void* data, wl_data_device*, wl_data_offer* offer)
{
	static const wl_data_offer_listener offerListener = {HandleOfferType,
		HandleSourceActions, HandleAction};
	WaylandSelection& selection = *static_cast<WaylandSelection*>(data);
	std::lock_guard<std::mutex> lock(selection.fMutex);
	selection.fOffers[offer] = Offer{offer, true, {}};
	wl_data_offer_add_listener(offer, &offerListener, &selection);
}

void
WaylandSelection::HandleOfferType(void* data, wl_data_offer* offer, const char* type)
{
	WaylandSelection& selection = *static_cast<WaylandSelection*>(data);
	std::lock_guard<std::mutex> lock(selection.fMutex);
	auto found = selection.fOffers.find(offer);
	if (found != selection.fOffers.end())
		found->second.types.push_back(type);
}

// These events need no action, but the functions must exist: libwayland aborts when an event meets
// a NULL entry in its listener.
void WaylandSelection::HandleSourceActions(void*, wl_data_offer*, uint32_t) {}
void WaylandSelection::HandleAction(void*, wl_data_offer*, uint32_t) {}
void WaylandSelection::HandleMotion(void*, wl_data_device*, uint32_t, int32_t, int32_t) {}
void WaylandSelection::HandleDrop(void*, wl_data_device*) {}

// Nothing is dropped on the windows: a dragged offer is refused and goes
// when the drag leaves.
void
WaylandSelection::HandleEnter(void* data, wl_data_device*, uint32_t serial, wl_surface*,
	int32_t, int32_t, wl_data_offer* offer)
{
	WaylandSelection& selection = *static_cast<WaylandSelection*>(data);
	// Accepting with a NULL type is how the protocol says that nothing here takes the drag. The
	// offer is remembered all the same, so that HandleLeave can destroy it.
	if (offer != nullptr)
		wl_data_offer_accept(offer, serial, NULL);
	std::lock_guard<std::mutex> lock(selection.fMutex);
	selection.fDragOffer = offer;
}

void
WaylandSelection::HandleLeave(void* data, wl_data_device*)
{
	WaylandSelection& selection = *static_cast<WaylandSelection*>(data);
	std::lock_guard<std::mutex> lock(selection.fMutex);
	if (selection.fDragOffer != nullptr)
		selection.DestroyOffer(selection.fDragOffer);
	selection.fDragOffer = nullptr;
}

// Call with fMutex held. The proxy is an untyped pointer, so the flag kept in its Offer picks the
// matching destroy call. A proxy that is not in fOffers, NULL included, is ignored.
void
WaylandSelection::DestroyOffer(void* proxy)
{
	auto found = fOffers.find(proxy);
	if (found == fOffers.end())
		return;
	if (found->second.clipboard)
		wl_data_offer_destroy(static_cast<wl_data_offer*>(proxy));
	else
		zwp_primary_selection_offer_v1_destroy(static_cast<zwp_primary_selection_offer_v1*>(proxy));
	fOffers.erase(found);
}

void
WaylandSelection::HandleSelection(void* data, wl_data_device*, wl_data_offer* offer)
{
	WaylandSelection& selection = *static_cast<WaylandSelection*>(data);
	std::lock_guard<std::mutex> lock(selection.fMutex);
	// The offer being replaced is destroyed here, as nothing else would release it. If the same
	// offer is announced again it must survive, hence the comparison. A NULL offer means the
	// selection is empty, and Request then finds nothing.
	if (selection.fClipboardOffer != nullptr && selection.fClipboardOffer != offer)
		selection.DestroyOffer(selection.fClipboardOffer);
	selection.fClipboardOffer = offer;
}

void
WaylandSelection::HandlePrimaryOffer(void* data, zwp_primary_selection_device_v1*,
	zwp_primary_selection_offer_v1* offer)
{
	static const zwp_primary_selection_offer_v1_listener offerListener = {
		HandlePrimaryOfferType};
	WaylandSelection& selection = *static_cast<WaylandSelection*>(data);
	std::lock_guard<std::mutex> lock(selection.fMutex);
	// The false marks the offer as a primary one, which DestroyOffer relies on to choose the right
	// protocol call.
	selection.fOffers[offer] = Offer{offer, false, {}};
	zwp_primary_selection_offer_v1_add_listener(offer, &offerListener, &selection);
}

void
WaylandSelection::HandlePrimaryOfferType(void* data, zwp_primary_selection_offer_v1* offer,
	const char* type)
{
	WaylandSelection& selection = *static_cast<WaylandSelection*>(data);
	std::lock_guard<std::mutex> lock(selection.fMutex);
	auto found = selection.fOffers.find(offer);
	if (found != selection.fOffers.end())
		found->second.types.push_back(type);
}

void
WaylandSelection::HandlePrimarySelection(void* data, zwp_primary_selection_device_v1*,
	zwp_primary_selection_offer_v1* offer)
{
	WaylandSelection& selection = *static_cast<WaylandSelection*>(data);
	std::lock_guard<std::mutex> lock(selection.fMutex);
	if (selection.fPrimaryOffer != nullptr && selection.fPrimaryOffer != offer)
		selection.DestroyOffer(selection.fPrimaryOffer);
	selection.fPrimaryOffer = offer;
}

// The text goes on a thread of its own, so that a reader that takes its
// time holds up neither the connection nor a window.
void
WaylandSelection::SendText(const std::string& text, int fd)
{
	// The descriptor comes from the program that pastes and may be non-blocking. Left so, a full
	// pipe would make write fail with EAGAIN, and the loop below would stop with the text cut
	// short.
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	// The text is captured by value, since the thread outlives this call and the caller's string.
	// The thread also takes over the descriptor, and its close tells the reader that the text has
	// ended.
	std::thread([text, fd] {
		size_t sent = 0;
		while (sent < text.size()) {
			ssize_t written = write(fd, text.data() + sent, text.size() - sent);
			if (written < 0 && errno == EINTR)
				continue;
			if (written <= 0)
				break;
			// A pipe may take only part of the text: if 65536 of 100000 bytes go out, the next
			// write starts at 65536 with 34464 left.
			sent += (size_t)written;
		}
		close(fd);
	}).detach();
}

void
WaylandSelection::HandleTarget(void*, wl_data_source*, const char*)
{
}

// The requested type is not looked at: each type Own offers is answered with the same bytes. The
// text is copied under the lock, which is released before the sending starts.
void
WaylandSelection::HandleSend(void* data, wl_data_source*, const char*, int32_t fd)
{
	OwnedText& owned = *static_cast<OwnedText*>(data);
	std::string text;
	{
		std::lock_guard<std::mutex> lock(owned.selection->fMutex);
		text = owned.text;
	}
	SendText(text, fd);
}

void
WaylandSelection::HandlePrimarySend(void* data, zwp_primary_selection_source_v1*, const char*,
	int32_t fd)
{
	HandleSend(data, nullptr, nullptr, fd);
}

// Call with fMutex held. This destroys the source and frees owned, so the caller must not touch it
// afterwards. The current pointer is cleared only if it still names this text.
void
WaylandSelection::DropSource(OwnedText* owned)
{
	if (owned->clipboard)
		wl_data_source_destroy(static_cast<wl_data_source*>(owned->source));
	else
		zwp_primary_selection_source_v1_destroy(
			static_cast<zwp_primary_selection_source_v1*>(owned->source));
	OwnedText*& current = owned->clipboard ? fOwnedClipboard : fOwnedPrimary;
	if (current == owned)
		current = nullptr;
	delete owned;
}

void
WaylandSelection::HandleCancelled(void* data, wl_data_source*)
{
	// Another program owns the selection now.
	OwnedText* owned = static_cast<OwnedText*>(data);
	// The selection is fetched before DropSource frees owned. The lock is on the selection's
	// mutex, so it can still be released afterwards.
	WaylandSelection& selection = *owned->selection;
	std::lock_guard<std::mutex> lock(selection.fMutex);
	selection.DropSource(owned);
}

void
WaylandSelection::HandlePrimaryCancelled(void* data, zwp_primary_selection_source_v1*)
{
	HandleCancelled(data, nullptr);
}

void WaylandSelection::HandleDropPerformed(void*, wl_data_source*) {}
void WaylandSelection::HandleFinished(void*, wl_data_source*) {}
void WaylandSelection::HandleSourceAction(void*, wl_data_source*, uint32_t) {}

void
WaylandSelection::Own(bool clipboard, const std::string& text)
{
	static const wl_data_source_listener sourceListener = {HandleTarget, HandleSend,
		HandleCancelled, HandleDropPerformed, HandleFinished, HandleSourceAction};
	static const zwp_primary_selection_source_v1_listener primaryListener = {
		HandlePrimarySend, HandlePrimaryCancelled};
	if (clipboard ? fClipboardManager == nullptr : fPrimaryManager == nullptr)
		return;
	// The compositor judges a claim to the selection by the serial of a recent input event. It is
	// read before fMutex is taken, so that this lock is not held while the seat is asked.
	uint32_t serial = fSeat.LastInputSerial();
	std::lock_guard<std::mutex> lock(fMutex);
	// A new source each time: another program may have taken the selection
	// from the current one, which would not be told yet.
	OwnedText*& current = clipboard ? fOwnedClipboard : fOwnedPrimary;
	if (current != nullptr)
		DropSource(current);
	// The OwnedText is the source's listener data, so it must live as long as the source does.
	// DropSource ends both together.
	OwnedText* owned = new OwnedText{this, nullptr, clipboard, text};
	if (clipboard) {
		wl_data_source* source = wl_data_device_manager_create_data_source(fClipboardManager);
		wl_data_source_add_listener(source, &sourceListener, owned);
		for (const char* type : kTextTypes)
			wl_data_source_offer(source, type);
		wl_data_device_set_selection(fClipboardDevice, source, serial);
		owned->source = source;
	} else {
		zwp_primary_selection_source_v1* source
			= zwp_primary_selection_device_manager_v1_create_source(fPrimaryManager);
		zwp_primary_selection_source_v1_add_listener(source, &primaryListener, owned);
		for (const char* type : kTextTypes)
			zwp_primary_selection_source_v1_offer(source, type);
		zwp_primary_selection_device_v1_set_selection(fPrimaryDevice, source, serial);
		owned->source = source;
	}
	current = owned;
}

// Text this process owns is answered from memory, without a pipe; anything else becomes a Transfer
// that the reader thread completes. In the first case the answer is posted before the number is
// returned. Numbers start at 1, which leaves 0 to mean that nothing will come.
uint64
WaylandSelection::Request(bool clipboard, size_t maxBytes,
	const std::shared_ptr<SurfaceInbox>& inbox)
{
	std::lock_guard<std::mutex> lock(fMutex);
	uint64 id = fNextTransfer++;
	auto answer = [&](const std::string& text) {
		BMessage message(kMsgPasteText);
		message.AddData("text", B_RAW_TYPE, text.data(), (ssize_t)std::min(text.size(), maxBytes));
		message.AddBool("clipboard", clipboard);
		message.AddInt64("transfer", (int64)id);
		inbox->Post(message);
	};
	OwnedText* owned = clipboard ? fOwnedClipboard : fOwnedPrimary;
	if (owned != nullptr) {
		answer(owned->text);
		return id;
	}
	// With no current selection the key is NULL, which is never filed in fOffers, so the search
	// fails and 0 is returned.
	auto offer = fOffers.find(clipboard ? fClipboardOffer : fPrimaryOffer);
	if (offer == fOffers.end())
		return 0;
	const char* type = nullptr;
	// The order of kTextTypes decides, not the order in the offer. If the owner lists STRING and
	// then UTF8_STRING, UTF8_STRING is chosen, because it is met first here.
	for (const char* wanted : kTextTypes) {
		const std::vector<std::string>& types = offer->second.types;
		if (type == nullptr && std::find(types.begin(), types.end(), wanted) != types.end())
			type = wanted;
	}
	int pipeFDs[2];
	if (type == nullptr || pipe2(pipeFDs, O_CLOEXEC | O_NONBLOCK) != 0)
		return 0;
	if (clipboard)
		wl_data_offer_receive(static_cast<wl_data_offer*>(offer->first), type, pipeFDs[1]);
	else {
		zwp_primary_selection_offer_v1_receive(
			static_cast<zwp_primary_selection_offer_v1*>(offer->first), type, pipeFDs[1]);
	}
	// libwayland duplicates a descriptor when it queues the request, so this copy can be closed.
	// It has to be: while a write end stays open here, the read end would never report the end of
	// the text.
	close(pipeFDs[1]);
	fTransfers.push_back(Transfer{id, pipeFDs[0], clipboard, maxBytes, {}, inbox});
	// The reader thread may be sleeping in a poll whose list lacks the new pipe. Waking it lets it
	// build the list again.
	Wake();
	return id;
}

// Closes the read end and forgets the transfer. A number that is unknown or already answered does
// nothing, and a message already posted is not recalled.
void
WaylandSelection::Cancel(uint64 transfer)
{
	std::lock_guard<std::mutex> lock(fMutex);
	for (auto each = fTransfers.begin(); each != fTransfers.end(); each++) {
		if (each->id == transfer) {
			close(each->fd);
			fTransfers.erase(each);
			return;
		}
	}
}

void
WaylandSelection::Wake()
{
	// An eventfd adds up what is written, so several wakes before the reader runs are cleared by a
	// single read.
	uint64_t one = 1;
	(void)!write(fWakeFD, &one, sizeof(one));
}

// The list is a snapshot: transfers may come or go while the reader polls without the lock.
// ProcessDescriptors therefore matches by descriptor and not by position.
void
WaylandSelection::AddDescriptors(std::vector<pollfd>& descriptors)
{
	std::lock_guard<std::mutex> lock(fMutex);
	descriptors.push_back({fWakeFD, POLLIN, 0});
	for (const Transfer& transfer : fTransfers)
		descriptors.push_back({transfer.fd, POLLIN, 0});
}

void
WaylandSelection::ProcessDescriptors(const pollfd* descriptors, size_t count)
{
	std::lock_guard<std::mutex> lock(fMutex);
	for (size_t i = 0; i < count; i++) {
		// Any event counts, not only POLLIN, because an owner that closes its end without leaving
		// data may be reported as POLLHUP alone.
		if (descriptors[i].revents == 0)
			continue;
		if (descriptors[i].fd == fWakeFD) {
			uint64_t value;
			(void)!read(fWakeFD, &value, sizeof(value));
			continue;
		}
		// Looked up afresh for each descriptor, since an erase below moves the other transfers. If
		// the number was closed and reused by a newer transfer meanwhile, the non-blocking read
		// just finds no data yet.
		auto transfer = std::find_if(fTransfers.begin(), fTransfers.end(),
			[&](const Transfer& each) { return each.fd == descriptors[i].fd; });
		if (transfer == fTransfers.end())
			continue;	// given up meanwhile
		char buffer[65536];
		ssize_t got;
		// What goes beyond the most wanted is read, so that the owner can
		// write to the end, and dropped.
		while ((got = read(transfer->fd, buffer, sizeof(buffer))) > 0) {
			// Taking the smaller value keeps the unsigned subtraction from wrapping. With maxBytes
			// 100 and 90 bytes held, room is 10, so a read of 64 adds 10 and later reads add none.
			size_t room = transfer->maxBytes - std::min(transfer->maxBytes, transfer->bytes.size());
			transfer->bytes.append(buffer, std::min((size_t)got, room));
		}
		// The pipe is empty for now but still open, so the transfer stays and a later poll goes on
		// with it.
		if (got < 0 && (errno == EAGAIN || errno == EINTR))
			continue;
		// The owner closed its end: the text is whole (or, on an error,
		// what came is all there is).
		BMessage message(kMsgPasteText);
		message.AddData("text", B_RAW_TYPE, transfer->bytes.data(),
			(ssize_t)transfer->bytes.size());
		message.AddBool("clipboard", transfer->clipboard);
		message.AddInt64("transfer", (int64)transfer->id);
		if (got == 0)
			transfer->inbox->Post(message);
		close(transfer->fd);
		fTransfers.erase(transfer);
	}
}

}	// namespace BPrivate

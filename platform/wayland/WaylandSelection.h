// SPDX-License-Identifier: MIT
// The clipboard (wl_data_device) and the primary selection
// (zwp_primary_selection_device_v1) of the seat: the text a window offers,
// sent to whoever asks, and pastes, read from the owner's pipe by the
// reader thread and posted to the asking window's inbox, each marked with
// its transfer, so that the window can drop one a newer paste overtook or
// one whose time ran out.
#ifndef PLATFORM_WAYLAND_WAYLAND_SELECTION_H
#define PLATFORM_WAYLAND_WAYLAND_SELECTION_H

#include <SupportDefs.h>

#include <poll.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct wl_data_device;
struct wl_data_device_manager;
struct wl_data_offer;
struct wl_data_source;
struct wl_surface;
struct zwp_primary_selection_device_manager_v1;
struct zwp_primary_selection_device_v1;
struct zwp_primary_selection_offer_v1;
struct zwp_primary_selection_source_v1;

namespace BPrivate {

class SurfaceInbox;
class WaylandSeat;

class WaylandSelection {
public:
	/// Either manager may be NULL where the compositor offers none.
	WaylandSelection(WaylandSeat& seat, wl_data_device_manager* clipboard,
		zwp_primary_selection_device_manager_v1* primary);

	/// Offers text as the selection's, with the user's last input.
	void Own(bool clipboard, const std::string& text);
	/// Asks for the selection's text: a kMsgPasteText with "transfer" set to
	/// the returned number comes to inbox, with at most maxBytes of the
	/// text. 0 when there is nothing to paste.
	uint64 Request(bool clipboard, size_t maxBytes, const std::shared_ptr<SurfaceInbox>& inbox);
	/// Gives up a transfer: its answer no longer matters.
	void Cancel(uint64 transfer);

	/// For the reader thread: what to poll besides the connection, and what
	/// to do with the descriptors poll found ready.
	void AddDescriptors(std::vector<pollfd>& descriptors);
	void ProcessDescriptors(const pollfd* descriptors, size_t count);

private:
	struct Offer {
		void* proxy = nullptr;	// a wl_data_offer or a primary selection offer
		bool clipboard = true;
		std::vector<std::string> types;
	};
	struct OwnedText {
		WaylandSelection* selection = nullptr;
		void* source = nullptr;
		bool clipboard = true;
		std::string text;
	};
	struct Transfer {
		uint64 id = 0;
		int fd = -1;
		bool clipboard = true;
		size_t maxBytes = SIZE_MAX;
		std::string bytes;
		std::shared_ptr<SurfaceInbox> inbox;
	};

	static void HandleDataOffer(void* data, wl_data_device* device, wl_data_offer* offer);
	static void HandleEnter(void* data, wl_data_device* device, uint32_t serial,
		wl_surface* surface, int32_t x, int32_t y, wl_data_offer* offer);
	static void HandleLeave(void* data, wl_data_device* device);
	static void HandleMotion(void* data, wl_data_device* device, uint32_t time, int32_t x,
		int32_t y);
	static void HandleDrop(void* data, wl_data_device* device);
	static void HandleSelection(void* data, wl_data_device* device, wl_data_offer* offer);
	static void HandleOfferType(void* data, wl_data_offer* offer, const char* type);
	static void HandleSourceActions(void* data, wl_data_offer* offer, uint32_t actions);
	static void HandleAction(void* data, wl_data_offer* offer, uint32_t action);
	static void HandlePrimaryOffer(void* data, zwp_primary_selection_device_v1* device,
		zwp_primary_selection_offer_v1* offer);
	static void HandlePrimarySelection(void* data, zwp_primary_selection_device_v1* device,
		zwp_primary_selection_offer_v1* offer);
	static void HandlePrimaryOfferType(void* data, zwp_primary_selection_offer_v1* offer,
		const char* type);
	static void HandleTarget(void* data, wl_data_source* source, const char* type);
	static void HandleSend(void* data, wl_data_source* source, const char* type, int32_t fd);
	static void HandleCancelled(void* data, wl_data_source* source);
	static void HandleDropPerformed(void* data, wl_data_source* source);
	static void HandleFinished(void* data, wl_data_source* source);
	static void HandleSourceAction(void* data, wl_data_source* source, uint32_t action);
	static void HandlePrimarySend(void* data, zwp_primary_selection_source_v1* source,
		const char* type, int32_t fd);
	static void HandlePrimaryCancelled(void* data, zwp_primary_selection_source_v1* source);

	static void SendText(const std::string& text, int fd);
	void DestroyOffer(void* proxy);
	void DropSource(OwnedText* owned);
	void Wake();

	WaylandSeat& fSeat;
	wl_data_device_manager* fClipboardManager;
	zwp_primary_selection_device_manager_v1* fPrimaryManager;
	wl_data_device* fClipboardDevice = nullptr;
	zwp_primary_selection_device_v1* fPrimaryDevice = nullptr;
	int fWakeFD;

	// Touched by the reader thread's handlers and the windows' calls.
	std::mutex fMutex;
	std::map<void*, Offer> fOffers;
	void* fClipboardOffer = nullptr;	// the current selections, when another's
	void* fPrimaryOffer = nullptr;
	void* fDragOffer = nullptr;
	OwnedText* fOwnedClipboard = nullptr;	// when ours
	OwnedText* fOwnedPrimary = nullptr;
	std::vector<Transfer> fTransfers;
	uint64 fNextTransfer = 1;
};

}	// namespace BPrivate

#endif

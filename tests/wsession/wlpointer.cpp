// SPDX-License-Identifier: MIT
// Holds a virtual pointer on a wlroots compositor's seat until it is ended,
// so that the seat offers its clients a pointer, which the compositor's own
// cursor commands (swaymsg seat - cursor ...) then move and press. Prints
// "ready" once the pointer exists.
#include <wayland-client.h>
#include "virtual-pointer-unstable-v1-client-protocol.h"

#include <stdio.h>
#include <string.h>

namespace {

wl_seat* sSeat = nullptr;
zwlr_virtual_pointer_manager_v1* sManager = nullptr;

void
HandleGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
	if (strcmp(interface, wl_seat_interface.name) == 0 && sSeat == nullptr)
		sSeat = (wl_seat*)wl_registry_bind(registry, name, &wl_seat_interface, 1);
	else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
		sManager = (zwlr_virtual_pointer_manager_v1*)wl_registry_bind(registry, name,
			&zwlr_virtual_pointer_manager_v1_interface, 1);
}

void
HandleGlobalRemove(void*, wl_registry*, uint32_t)
{
}

}	// namespace

int
main()
{
	wl_display* display = wl_display_connect(NULL);
	if (display == nullptr) {
		fprintf(stderr, "wlpointer: cannot connect to the Wayland display\n");
		return 1;
	}
	static const wl_registry_listener listener = {HandleGlobal, HandleGlobalRemove};
	wl_registry_add_listener(wl_display_get_registry(display), &listener, nullptr);
	wl_display_roundtrip(display);
	if (sManager == nullptr) {
		fprintf(stderr, "wlpointer: the compositor offers no virtual pointer\n");
		return 1;
	}
	zwlr_virtual_pointer_manager_v1_create_virtual_pointer(sManager, sSeat);
	wl_display_roundtrip(display);
	printf("ready\n");
	fflush(stdout);
	while (wl_display_dispatch(display) >= 0) {
	}
	return 0;
}

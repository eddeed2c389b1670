// SPDX-License-Identifier: MIT
#ifndef _APP_DEFS_H
#define _APP_DEFS_H

// The platform's own message codes.
enum {
	B_QUIT_REQUESTED = '_QRQ',
	B_READY_TO_RUN = '_RTR',
	B_MOUSE_DOWN = '_MDN',
	B_MOUSE_UP = '_MUP',
	B_MOUSE_MOVED = '_MMV',
	B_KEY_DOWN = '_KYD',
	B_KEY_UP = '_KYU',
	// A key that types nothing (Shift, Alt, Insert alone), pressed or let go.
	B_UNMAPPED_KEY_DOWN = '_UKD',
	B_UNMAPPED_KEY_UP = '_UKU',
	B_MODIFIERS_CHANGED = '_MCH',
	B_SIMPLE_DATA = 'DATA',
	B_WINDOW_ACTIVATED = '_ACT',
	B_WINDOW_MOVED = '_WMV',
	B_WINDOW_RESIZED = '_WRS',
	B_UNDO = 'UNDO',
	B_REDO = 'REDO',
	B_CUT = 'CCUT',
	B_COPY = 'COPY',
	B_PASTE = 'PSTE',
	B_CLEAR = 'CLER',
	B_SELECT_ALL = 'SALL'
};

#endif

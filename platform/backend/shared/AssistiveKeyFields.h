// SPDX-License-Identifier: MIT
// What a key message carries for assistive tools, the same from every
// backend: the window acts on "bytes", a screen reader hears the key.
#ifndef PLATFORM_BACKEND_ASSISTIVE_KEY_FIELDS_H
#define PLATFORM_BACKEND_ASSISTIVE_KEY_FIELDS_H

#include <SupportDefs.h>

#include <string>

class BMessage;

namespace BPrivate {

/// Adds to a key's message its key symbol (X's numbering, which xkbcommon
/// shares) as "keysym", as "key_name" the text it types when that is
/// printable and else the symbol's name ("Left", "Shift_L"), as "key_is_text"
/// which of the two it is, the modifier state in the X keyboard's bits
/// (Shift 1, Lock 2, Control 4, Mod1 8...) as "native_modifiers" and the
/// window system's time of the key in milliseconds as "native_time".
void AddAssistiveKeyFields(BMessage& message, uint32 keysym, const char* keysymName,
	const std::string& typed, uint32 nativeModifiers, uint32 time);

}	// namespace BPrivate

#endif

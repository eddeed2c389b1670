// SPDX-License-Identifier: MIT
// The key fields for assistive tools; see AssistiveKeyFields.h.
#include <AssistiveKeyFields.h>

#include <Message.h>

namespace BPrivate {

// Decides whether the key typed printable text, then fills the message from that.
void
AddAssistiveKeyFields(BMessage& message, uint32 keysym, const char* keysymName,
	const std::string& typed, uint32 nativeModifiers, uint32 time)
{
	// Tests the first byte only: "a" (0x61) passes, a tab (0x09) fails. The cast keeps UTF-8 bytes
	// from comparing as negative.
	bool printable = !typed.empty() && (unsigned char)typed[0] >= 0x20 && typed[0] != 0x7f;
	message.AddInt32("keysym", (int32)keysym);
	message.AddString("key_name", printable ? typed.c_str()
		: keysymName != NULL ? keysymName : "");
	message.AddBool("key_is_text", printable);
	message.AddInt32("native_modifiers", (int32)nativeModifiers);
	message.AddInt32("native_time", (int32)time);
}

}	// namespace BPrivate

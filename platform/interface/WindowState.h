// SPDX-License-Identifier: MIT
// What a window keeps besides its looper: shared by the interface kit's sources.
#ifndef PLATFORM_INTERFACE_WINDOW_STATE_H
#define PLATFORM_INTERFACE_WINDOW_STATE_H

#include <NativeWindow.h>
#include <Rect.h>
#include <SupportDefs.h>
#include <View.h>
#include <Window.h>

#include <Message.h>
#include <Messenger.h>

#include <memory>
#include <string>
#include <vector>

class BButton;

namespace BPrivate {

enum {
	// Sent by a window the user comes back to, to the others of the application.
	kMsgUserCameBack = '_UCB',
	// Sent by a window that asks for the user's attention to its owner, whose
	// task-bar entry it shares.
	kMsgDemandAttention = '_DAT'
};

struct Shortcut {
	uint32 key;
	uint32 modifiers;
	std::unique_ptr<BMessage> message;
	BMessenger target;
};

struct WindowState {
	BRect frame;
	std::string title;
	window_type type;
	uint32 flags;
	uint32 workspaces;

	BView* root = nullptr;
	NativeWindow* native = nullptr;
	bool hidden = true;
	bool active = false;
	bool closing = false;
	bool eventsPending = false;
	bool mapped = false;			// the server has shown the window
	bool drawnSinceMapped = false;

	BView* focus = nullptr;
	BButton* defaultButton = nullptr;
	BView* mouseView = nullptr;	// gets the mouse while a button is held
	BView* hoverView = nullptr;
	int32 mouseButtons = 0;

	BRect dirty;		// to draw again, in window coordinates
	BRect exposed;		// to copy from the back buffer to the screen again

	NativeWindowName owner;	// the owner's window (SetOwner), or none
	BMessenger ownerMessenger;	// the owner itself, which may have gone
	bool demandsAttention = false;
	bool waitingModally = false;	// its thread waits for an alert or another program
	bool closeRequested = false;	// its close box was pressed while it waited
	bool busyPointer = false;
	bool mnemonicsShown = false;	// Alt is held: labels underline their letters

	std::vector<Shortcut> shortcuts;

	std::vector<uint32> icon;
	int32 iconWidth = 0;
	int32 iconHeight = 0;
};

}	// namespace BPrivate

#endif

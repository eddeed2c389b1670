// SPDX-License-Identifier: MIT
// The narrow access the interface kit's controls and alerts have to a window's
// backend, so that none of them reaches into its state: the selections, the
// window an alert belongs to, and waiting while a modal alert runs.
#ifndef PLATFORM_INTERFACE_WINDOW_PRIVATE_H
#define PLATFORM_INTERFACE_WINDOW_PRIVATE_H

#include <functional>

class BWindow;

namespace BPrivate {

class WindowPrivate {
public:
	/// Offers text as the clipboard's (or the primary selection's) contents;
	/// does nothing before the window is first shown.
	static void OwnSelection(BWindow* window, bool clipboard, const char* text);
	/// Asks for the selection's text, which arrives as a kMsgPasteText
	/// message with at most maxBytes of it.
	static void RequestSelection(BWindow* window, bool clipboard, size_t maxBytes);

	/// Makes alert belong to owner for the window manager, unless SetOwner
	/// gave it an owner already; owner may be NULL.
	static void SetDefaultOwner(BWindow* alert, BWindow* owner);
	/// The window whose thread is the calling one, other than except; NULL
	/// when the caller is no window's thread.
	static BWindow* CallingWindow(BWindow* except);
	/// Sleeps until done() holds, waking when answerFD can be read. The
	/// caller (the window whose thread is waiting, or NULL) is unlocked
	/// meanwhile and keeps drawing but gets no input; it is locked again as
	/// often as before when done() holds. A close request for the caller
	/// meanwhile is dropped, or with endOnClose ends the wait at once: then
	/// the result is true.
	static bool WaitForModal(BWindow* caller, int answerFD, const std::function<bool()>& done,
		bool endOnClose = false);

	/// Runs work with the window, which the calling thread holds, unlocked
	/// meanwhile, as between two messages; locks it again as often as before.
	static void RunUnlocked(BWindow* window, const std::function<void()>& work);

	/// True while the labels of window's controls underline their mnemonics:
	/// while Alt is held in it.
	static bool ShowsMnemonics(const BWindow* window);

	/// True once the shown window is mapped and drawn; call with it locked.
	/// Defined in the test driver library, for tests and benchmarks.
	static bool IsOnScreen(BWindow* window);
	/// True while the window's thread waits in WaitForModal, when the window
	/// takes no input; call with the window locked.
	static bool IsWaitingModally(BWindow* window);
};

}	// namespace BPrivate

#endif

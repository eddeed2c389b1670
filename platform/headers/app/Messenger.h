// SPDX-License-Identifier: MIT
#ifndef _MESSENGER_H
#define _MESSENGER_H

#include <SupportDefs.h>

class BHandler;
class BMessage;

/// Aims at a handler (a looper, window or view) that may be deleted while
/// the messenger is kept, from any thread. The messenger never reads its
/// target: it asks the registry of live handlers, by address and by a token
/// that a new handler at the same address does not share.
class BMessenger {
public:
	BMessenger();
	/// Aims at the handler now at that address; invalid when there is none,
	/// so a pointer that is already dangling may be given.
	explicit BMessenger(const BHandler* target);

	/// True while the target has not been deleted.
	bool IsValid() const;
	/// Locks the target's looper, waiting as BLooper::Lock does. False when
	/// the target is gone, belongs to no looper, or goes while waiting. The
	/// target is alive while the lock is held; unlock with its UnlockLooper.
	bool LockTarget() const;
	/// Posts a copy of message to the target in its looper. B_BAD_VALUE when
	/// the target is gone or belongs to no looper.
	status_t SendMessage(uint32 what) const;
	status_t SendMessage(BMessage* message) const;

private:
	const BHandler* fTarget;
	uint64 fToken;
};

#endif

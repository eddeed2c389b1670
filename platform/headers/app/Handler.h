// SPDX-License-Identifier: MIT
#ifndef _HANDLER_H
#define _HANDLER_H

#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;
namespace BPrivate { BLooper* LooperOfLiveHandlerLocked(const BHandler* handler); }

/// Something that receives messages in a looper's thread.
class BHandler {
public:
	explicit BHandler(const char* name = NULL);
	virtual ~BHandler();

	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const;
	const char* Name() const;
	void SetName(const char* name);

	/// Locks the looper this handler belongs to, from any thread. Fails when
	/// the handler is deleted or its looper quits meanwhile. A thread that
	/// may hold a pointer to a handler that is already gone aims at it with
	/// a BMessenger instead: a call through such a pointer reads the object.
	bool LockLooper();
	void UnlockLooper();

private:
	friend class BLooper;
	friend class BView;
	friend BLooper* BPrivate::LooperOfLiveHandlerLocked(const BHandler* handler);
	void SetLooper(BLooper* looper);

	char* fName;
	BLooper* fLooper;
};

#endif

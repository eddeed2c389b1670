#ifndef _HANDLER_H
#define _HANDLER_H

#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;
namespace BPrivate { BLooper* LooperOfLiveHandler(const BHandler* handler); }

/// Something that receives messages in a looper's thread.
class BHandler {
public:
	explicit BHandler(const char* name = NULL);
	virtual ~BHandler();

	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const;
	const char* Name() const;
	void SetName(const char* name);

	/// Locks the looper this handler belongs to. Safe to call from any thread
	/// on a handler that may already be gone: it then fails and touches
	/// nothing. Returns false when there is no live looper to lock.
	bool LockLooper();
	void UnlockLooper();

private:
	friend class BLooper;
	friend class BView;
	friend BLooper* BPrivate::LooperOfLiveHandler(const BHandler* handler);
	void SetLooper(BLooper* looper);

	char* fName;
	BLooper* fLooper;
};

#endif

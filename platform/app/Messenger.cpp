// SPDX-License-Identifier: MIT
// Messengers: a handler named by address and token, so that a thread may
// lock or post to a looper, window or view that may have gone meanwhile.
#include <Message.h>
#include <Messenger.h>

#include "LooperState.h"
#include <Registry.h>

namespace {

struct LiveTarget {
	std::shared_ptr<BPrivate::LooperShared> shared;
	bool isLooper = false;
};

// The looper of the target, found through the registry alone: the target is
// read only once the registry lists it under the same token.
LiveTarget
FindTarget(const BHandler* target, uint64 token)
{
	std::lock_guard<std::mutex> lock(BPrivate::RegistryMutex());
	if (token == 0 || BPrivate::HandlerTokenLocked(target) != token)
		return {};
	BLooper* looper = BPrivate::LooperOfLiveHandlerLocked(target);
	return {BPrivate::LooperSharedLocked(looper), looper == target};
}

bool
TargetAlive(const BHandler* target, uint64 token)
{
	std::lock_guard<std::mutex> lock(BPrivate::RegistryMutex());
	return token != 0 && BPrivate::HandlerTokenLocked(target) == token;
}

}	// namespace


BMessenger::BMessenger()
	:
	fTarget(NULL),
	fToken(0)
{
}

BMessenger::BMessenger(const BHandler* target)
	:
	fTarget(target),
	fToken(0)
{
	std::lock_guard<std::mutex> lock(BPrivate::RegistryMutex());
	fToken = BPrivate::HandlerTokenLocked(target);
}

bool
BMessenger::IsValid() const
{
	return TargetAlive(fTarget, fToken);
}

bool
BMessenger::LockTarget() const
{
	LiveTarget live = FindTarget(fTarget, fToken);
	if (live.shared == nullptr || live.shared->Acquire(-1) != B_OK)
		return false;
	// The target may have been deleted by the lock's holder while we waited.
	if (!TargetAlive(fTarget, fToken)) {
		live.shared->Release();
		return false;
	}
	return true;
}

status_t
BMessenger::SendMessage(uint32 what) const
{
	BMessage message(what);
	return SendMessage(&message);
}

status_t
BMessenger::SendMessage(BMessage* message) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	LiveTarget live = FindTarget(fTarget, fToken);
	if (live.shared == nullptr)
		return B_BAD_VALUE;
	// The looper checks again at dispatch that the handler is still its own.
	return live.shared->Post(*message,
		live.isLooper ? NULL : const_cast<BHandler*>(fTarget));
}

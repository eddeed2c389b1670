// SPDX-License-Identifier: MIT
// Handlers: named message receivers that belong to at most one looper, and the
// looper calls a handler may make from any thread, checked against the registry.
#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include "LooperState.h"
#include <Registry.h>

#include <stdlib.h>
#include <string.h>

namespace {

// The shared part of the looper that handler belongs to, if both are alive.
// Reads nothing of the handler unless the registry still lists it.
std::shared_ptr<BPrivate::LooperShared>
LooperOf(const BHandler* handler, BLooper* const& looperField)
{
	std::lock_guard<std::mutex> lock(BPrivate::RegistryMutex());
	if (!BPrivate::HandlerAliveLocked(handler))
		return nullptr;
	return BPrivate::LooperSharedLocked(looperField);
}

}	// namespace

BLooper*
BPrivate::LooperOfLiveHandlerLocked(const BHandler* handler)
{
	return HandlerAliveLocked(handler) ? handler->fLooper : NULL;
}

BLooper*
BPrivate::LooperOfLiveHandler(const BHandler* handler)
{
	std::lock_guard<std::mutex> lock(RegistryMutex());
	return LooperOfLiveHandlerLocked(handler);
}

BHandler::BHandler(const char* name)
	:
	fName(name != NULL ? strdup(name) : NULL),
	fLooper(NULL)
{
	BPrivate::RegisterHandler(this);
}

BHandler::~BHandler()
{
	BPrivate::UnregisterHandler(this);
	free(fName);
}

void
BHandler::MessageReceived(BMessage*)
{
}

BLooper*
BHandler::Looper() const
{
	std::lock_guard<std::mutex> lock(BPrivate::RegistryMutex());
	return fLooper;
}

const char*
BHandler::Name() const
{
	return fName;
}

void
BHandler::SetName(const char* name)
{
	char* copy = name != NULL ? strdup(name) : NULL;
	free(fName);
	fName = copy;
}

void
BHandler::SetLooper(BLooper* looper)
{
	std::lock_guard<std::mutex> lock(BPrivate::RegistryMutex());
	fLooper = looper;
}

bool
BHandler::LockLooper()
{
	std::shared_ptr<BPrivate::LooperShared> shared = LooperOf(this, fLooper);
	return shared != nullptr && shared->Acquire(-1) == B_OK;
}

void
BHandler::UnlockLooper()
{
	std::shared_ptr<BPrivate::LooperShared> shared = LooperOf(this, fLooper);
	if (shared != nullptr)
		shared->Release();
}

// SPDX-License-Identifier: MIT
// The GLib main-loop thread; see MainLoopThread.h.
#include <MainLoopThread.h>

#include <gio/gio.h>
#include <pthread.h>

#include <utility>

namespace BPrivate {

namespace {

gboolean
QuitLoop(gpointer data)
{
	g_main_loop_quit(static_cast<GMainLoop*>(data));
	// Removes the idle source after its one call.
	return G_SOURCE_REMOVE;
}

}	// namespace


MainLoopThread::MainLoopThread(const char* name)
	:
	fName(name),
	fContext(g_main_context_new()),
	fLoop(g_main_loop_new(fContext, FALSE)),
	fCancellable(g_cancellable_new())
{
}

MainLoopThread::~MainLoopThread()
{
	// The thread uses the context and the loop until it ends, so it is joined before they are
	// released.
	Stop();
	g_object_unref(fCancellable);
	g_main_loop_unref(fLoop);
	g_main_context_unref(fContext);
}

void
MainLoopThread::Start(std::function<void()> body)
{
	fThread = std::thread([this, body = std::move(body)] {
		pthread_setname_np(pthread_self(), fName);
		// GLib's asynchronous calls made in body then deliver their callbacks to this context,
		// which Run serves.
		g_main_context_push_thread_default(fContext);
		body();
		g_main_context_pop_thread_default(fContext);
	});
}

void
MainLoopThread::Stop()
{
	// Nothing to do if the thread never started or was already joined, as when the destructor
	// follows an explicit Stop.
	if (!fThread.joinable())
		return;
	g_cancellable_cancel(fCancellable);
	// Quits the loop once it runs, if it does not run yet.
	Invoke(QuitLoop, fLoop);
	fThread.join();
}

void
MainLoopThread::Run()
{
	g_main_loop_run(fLoop);
}

void
MainLoopThread::Invoke(int (*callback)(void*), void* data)
{
	GSource* source = g_idle_source_new();
	g_source_set_callback(source, callback, data, NULL);
	// The context takes its own reference, so the source outlives the unref below.
	g_source_attach(source, fContext);
	g_source_unref(source);
}

}	// namespace BPrivate

// SPDX-License-Identifier: MIT
// A window is a looper whose WaitForWork also watches its X connection.
// Each turn of the loop dispatches posted messages, then in AfterDispatch
// turns X events into messages (ProcessDisplayEvents) and draws what was
// invalidated (Redraw). Views are drawn only here, in the window's thread.
#include <AppDefs.h>
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include <AccessibilityBridge.h>
#include <NativeWindow.h>
#include "AccessibleViews.h"
#include "FieldMeasuring.h"
#include "WindowState.h"
#include <WaitForInput.h>

namespace {

class WindowSink : public BPrivate::EventSink {
public:
	explicit WindowSink(BWindow* window) : fWindow(window) {}
	void Deliver(BMessage* message) override { fDispatch(fWindow, message); }

	void (*fDispatch)(BWindow*, BMessage*) = nullptr;

private:
	BWindow* fWindow;
};

}	// namespace

void
BWindow::ViewInvalidated(BRect windowRect)
{
	if (fWindowState->closing || !windowRect.IsValid())
		return;
	fWindowState->dirty = fWindowState->dirty | windowRect;
	// Another thread may have made the change; the window's thread draws it.
	if (fWindowState->native != nullptr)
		WakeUp();
}

void
BWindow::Redraw()
{
	BPrivate::WindowState& state = *fWindowState;
	if (state.native == nullptr || state.hidden || !state.dirty.IsValid())
		return;
	BRect dirty = state.dirty & Bounds();
	state.dirty = BRect();
	if (!dirty.IsValid())
		return;
	BPrivate::Painter& painter = state.native->BeginPaint(dirty);
	state.root->DrawTree(painter, dirty);
	state.native->EndPaint(dirty);
	if (state.mapped)
		state.drawnSinceMapped = true;
}


void
BWindow::ProcessDisplayEvents()
{
	WindowSink sink(this);
	sink.fDispatch = [](BWindow* window, BMessage* message) {
		if (window->IsQuitting())
			return;
		int32 keysym;
		bool key = message->what == B_KEY_DOWN || message->what == B_KEY_UP
			|| message->what == B_UNMAPPED_KEY_DOWN || message->what == B_UNMAPPED_KEY_UP;
		if (key && message->FindInt32("keysym", &keysym) == B_OK
			&& BPrivate::AccessibilityBridgeActive()) {
			// A screen reader hears every key first and may keep it for
			// itself. The lock is let go while it decides, as between two
			// messages, so that it can read the window meanwhile.
			BPrivate::AccessibleKeyEvent key = BPrivate::AccessibleViews::KeyEventOf(message);
			int32 locks = window->UnlockFully();
			bool consumed = BPrivate::KeyConsumedByListeners(key);
			window->RelockFully(locks);
			if (consumed || window->IsQuitting())
				return;
		}
		window->DispatchDirectly(message, window);
	};
	fWindowState->native->ProcessEvents(sink, false);
}

void
BWindow::WaitForWork()
{
	if (fWindowState->eventsPending || CountMessages() > 0 || IsQuitting())
		return;
	BPrivate::WaitForInput({WakeFD(), fWindowState->native->EventFD()},
		fWindowState->native->MillisecondsToDeadline());
}

void
BWindow::AfterDispatch()
{
	BPrivate::WindowState& state = *fWindowState;
	if (state.native == nullptr)
		return;
	ProcessDisplayEvents();
	if (IsQuitting())
		return;
	PresentUpdates();
	// The input method follows the window's focused field, whatever the
	// window system says of the keyboard meanwhile (a compositor hands it
	// back and forth when a keyboard is added), and asks for nothing while
	// an alert is up.
	BPrivate::TextInputState input;
	BTextControl* field = dynamic_cast<BTextControl*>(state.focus);
	if (field != NULL && !state.waitingModally)
		field->DescribeTextInput(&input);
	state.native->SetTextInput(input);
	state.eventsPending = state.native->HasPendingEvents();
}

void
BWindow::ServiceUpdatesOnly()
{
	BPrivate::WindowState& state = *fWindowState;
	if (state.native == nullptr)
		return;
	WindowSink sink(this);
	// A close request waits for the modal window's end, which decides.
	sink.fDispatch = [](BWindow* window, BMessage* message) {
		if (message->what == B_QUIT_REQUESTED)
			window->fWindowState->closeRequested = true;
		else
			window->DispatchMessage(message, window);
	};
	state.native->ProcessEvents(sink, true);
	PresentUpdates();
}

// Draws what was invalidated, copies what the server lost back from the
// back buffer, and sends it all out. Fields whose text changed are measured
// first, with the window unlocked.
void
BWindow::PresentUpdates()
{
	BPrivate::WindowState& state = *fWindowState;
	if (state.dirty.IsValid() && !state.hidden) {
		BPrivate::FieldMeasuring::MeasureFieldsOf(this);
		if (IsQuitting() || state.native == nullptr)
			return;
	}
	Redraw();
	if (state.exposed.IsValid()) {
		BRect exposed = state.exposed & Bounds();
		state.exposed = BRect();
		if (exposed.IsValid() && !state.hidden)
			state.native->Show(exposed);
	}
	state.native->Flush();
}

void
BWindow::UpdateIfNeeded()
{
	Redraw();
	if (fWindowState->native != nullptr)
		fWindowState->native->Flush();
}

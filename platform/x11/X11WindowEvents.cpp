// SPDX-License-Identifier: MIT
// A window's X events become the kit's messages. Start at ProcessEvents:
// each event goes through kTranslators, a table indexed by event type.
#include "X11Window.h"
#include "X11WindowData.h"
#include "XSupport.h"

#include <AppDefs.h>
#include <AssistiveKeyFields.h>
#include <Message.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <errno.h>
#include <stdint.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

namespace {

// A point in screen pixels as the kit's pixel that holds it.
BPoint
ToKit(const X11WindowData& data, int x, int y)
{
	return BPoint(std::floor(x / data.scale), std::floor(y / data.scale));
}

using Translator = void (*)(X11WindowData& data, XEvent& event, EventSink& sink,
	bool updatesOnly);

int64
Now()
{
	timeval now;
	gettimeofday(&now, NULL);
	return (int64)now.tv_sec * 1000000 + now.tv_usec;
}

int32
Modifiers(unsigned int state)
{
	int32 modifiers = 0;
	if (state & ShiftMask)
		modifiers |= B_SHIFT_KEY;
	if (state & ControlMask)
		modifiers |= B_CONTROL_KEY;
	if (state & Mod1Mask)
		modifiers |= B_COMMAND_KEY;
	if (state & LockMask)
		modifiers |= B_CAPS_LOCK;
	return modifiers;
}

int32
Buttons(unsigned int state)
{
	int32 buttons = 0;
	if (state & Button1Mask)
		buttons |= B_PRIMARY_MOUSE_BUTTON;
	if (state & Button3Mask)
		buttons |= B_SECONDARY_MOUSE_BUTTON;
	if (state & Button2Mask)
		buttons |= B_TERTIARY_MOUSE_BUTTON;
	return buttons;
}

int32
ButtonBit(unsigned int button)
{
	switch (button) {
		case Button1: return B_PRIMARY_MOUSE_BUTTON;
		case Button2: return B_TERTIARY_MOUSE_BUTTON;
		case Button3: return B_SECONDARY_MOUSE_BUTTON;
	}
	return 0;
}

// The key byte for keys that have no character of their own; 0 for others.
char
SpecialKeyByte(KeySym keysym)
{
	switch (keysym) {
		case XK_Return: case XK_KP_Enter: return B_ENTER;
		case XK_Tab: case XK_ISO_Left_Tab: case XK_KP_Tab: return B_TAB;
		case XK_BackSpace: return B_BACKSPACE;
		case XK_Escape: return B_ESCAPE;
		case XK_Left: case XK_KP_Left: return B_LEFT_ARROW;
		case XK_Right: case XK_KP_Right: return B_RIGHT_ARROW;
		case XK_Up: case XK_KP_Up: return B_UP_ARROW;
		case XK_Down: case XK_KP_Down: return B_DOWN_ARROW;
		case XK_Home: case XK_KP_Home: return B_HOME;
		case XK_End: case XK_KP_End: return B_END;
		case XK_Delete: case XK_KP_Delete: return B_DELETE;
		case XK_Insert: case XK_KP_Insert: return B_INSERT;
		case XK_Page_Up: case XK_KP_Page_Up: return B_PAGE_UP;
		case XK_Page_Down: case XK_KP_Page_Down: return B_PAGE_DOWN;
		case XK_Menu: return B_FUNCTION_KEY;
	}
	if (keysym >= XK_F1 && keysym <= XK_F35)
		return B_FUNCTION_KEY;
	return 0;
}

// What a key message carries: "bytes" for the window, and for assistive
// tools the key symbol, its name ("Left", "a"), the text it types and the
// modifier state in the X server's own bits.
void
AddKeyFields(BMessage& message, const XEvent& event, KeySym keysym, const std::string& bytes,
	const std::string& typed)
{
	message.AddInt64("when", Now());
	message.AddString("bytes", bytes.c_str());
	message.AddInt32("key", (int32)event.xkey.keycode);
	message.AddInt32("raw_char", bytes.empty() ? 0 : (int32)(unsigned char)bytes[0]);
	message.AddInt32("modifiers", Modifiers(event.xkey.state));
	if (keysym >= XK_F1 && keysym <= XK_F35)
		message.AddInt32("function_key", (int32)(keysym - XK_F1 + 1));
	else if (keysym == XK_Menu)
		message.AddInt32("function_key", B_MENU_KEY);
	AddAssistiveKeyFields(message, (uint32)keysym,
		keysym != NoSymbol ? XKeysymToString(keysym) : NULL, typed, event.xkey.state,
		(uint32)event.xkey.time);
}

// Alt alone, pressed or released: the window shows its controls' mnemonics
// while it is held. False for every other key. The key itself goes out too,
// for assistive tools.
bool
TranslateAltKey(XEvent& event, EventSink& sink)
{
	KeySym keysym = XLookupKeysym(&event.xkey, 0);
	if (keysym != XK_Alt_L && keysym != XK_Alt_R && keysym != XK_Meta_L && keysym != XK_Meta_R)
		return false;
	// The event's state is the one before the key.
	int32 modifiers = Modifiers(event.xkey.state) & ~B_COMMAND_KEY;
	if (event.type == KeyPress)
		modifiers |= B_COMMAND_KEY;
	BMessage message(B_MODIFIERS_CHANGED);
	message.AddInt64("when", Now());
	message.AddInt32("modifiers", modifiers);
	sink.Deliver(&message);
	return true;
}

void
TranslateKeyPress(X11WindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	data.lastEventTime = event.xkey.time;
	NoteUserInput(event.xkey.time);
	if (updatesOnly)
		return;
	TranslateAltKey(event, sink);

	std::vector<char> text(64);
	KeySym keysym = NoSymbol;
	int length;
	if (data.inputContext != nullptr) {
		Status status;
		length = Xutf8LookupString(data.inputContext, &event.xkey, text.data(),
			(int)text.size() - 1, &keysym, &status);
		if (status == XBufferOverflow) {
			text.resize(length + 1);
			length = Xutf8LookupString(data.inputContext, &event.xkey, text.data(),
				(int)text.size() - 1, &keysym, &status);
		}
		if (status != XLookupChars && status != XLookupBoth)
			length = 0;
		if (status != XLookupKeySym && status != XLookupBoth)
			keysym = NoSymbol;
	} else
		length = XLookupString(&event.xkey, text.data(), (int)text.size() - 1, &keysym, NULL);
	text[std::max(0, length)] = '\0';

	int32 modifiers = Modifiers(event.xkey.state);
	char special = SpecialKeyByte(keysym);
	std::string bytes;
	if (special != 0)
		bytes.assign(1, special);
	else if ((modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0 && keysym != NoSymbol
		&& keysym < 0x80) {
		// Shortcuts carry the plain key, not a control character.
		bytes.assign(1, (char)tolower((int)keysym));
	} else if (length > 0 && (unsigned char)text[0] >= 0x20 && text[0] != 0x7f)
		bytes.assign(text.data(), length);

	// Every key goes out, a bare Shift too: assistive tools hear them all,
	// and the window acts on those that carry bytes.
	BMessage message(bytes.empty() ? B_UNMAPPED_KEY_DOWN : B_KEY_DOWN);
	AddKeyFields(message, event, keysym != NoSymbol ? keysym : XLookupKeysym(&event.xkey, 0),
		bytes, length > 0 ? std::string(text.data(), length) : std::string());
	sink.Deliver(&message);
}

// A key let go: only Alt's mnemonics and assistive tools want it.
void
TranslateKeyRelease(X11WindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	data.lastEventTime = event.xkey.time;
	if (updatesOnly)
		return;
	TranslateAltKey(event, sink);
	std::vector<char> text(64);
	KeySym keysym = NoSymbol;
	int length = XLookupString(&event.xkey, text.data(), (int)text.size() - 1, &keysym, NULL);
	std::string typed(text.data(), std::max(0, length));
	bool mapped = SpecialKeyByte(keysym) != 0 || (!typed.empty() && (unsigned char)typed[0] >= 0x20);
	BMessage message(mapped ? B_KEY_UP : B_UNMAPPED_KEY_UP);
	AddKeyFields(message, event, keysym, "", typed);
	sink.Deliver(&message);
}

void
TranslateButtonPress(X11WindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	data.lastEventTime = event.xbutton.time;
	NoteUserInput(event.xbutton.time);
	int32 button = ButtonBit(event.xbutton.button);
	if (updatesOnly || button == 0)
		return;

	if (event.xbutton.button == data.lastClickButton
		&& event.xbutton.time - data.lastClickTime < 400)
		data.clickCount++;
	else
		data.clickCount = 1;
	data.lastClickButton = event.xbutton.button;
	data.lastClickTime = event.xbutton.time;

	BMessage message(B_MOUSE_DOWN);
	message.AddInt64("when", Now());
	message.AddPoint("where", ToKit(data, event.xbutton.x, event.xbutton.y));
	message.AddPoint("screen_where", ToKit(data, event.xbutton.x_root, event.xbutton.y_root));
	message.AddInt32("buttons", Buttons(event.xbutton.state) | button);
	message.AddInt32("modifiers", Modifiers(event.xbutton.state));
	message.AddInt32("clicks", data.clickCount);
	sink.Deliver(&message);
}

void
TranslateButtonRelease(X11WindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	data.lastEventTime = event.xbutton.time;
	int32 button = ButtonBit(event.xbutton.button);
	if (updatesOnly || button == 0)
		return;
	BMessage message(B_MOUSE_UP);
	message.AddInt64("when", Now());
	message.AddPoint("where", ToKit(data, event.xbutton.x, event.xbutton.y));
	message.AddInt32("buttons", Buttons(event.xbutton.state) & ~button);
	message.AddInt32("modifiers", Modifiers(event.xbutton.state));
	sink.Deliver(&message);
}

void
TranslateMotion(X11WindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	data.lastEventTime = event.xmotion.time;
	// Only the latest position of a burst matters.
	if (data.HasQueued(MotionNotify))
		return;
	if (updatesOnly)
		return;
	BMessage message(B_MOUSE_MOVED);
	message.AddInt64("when", Now());
	message.AddPoint("where", ToKit(data, event.xmotion.x, event.xmotion.y));
	message.AddInt32("buttons", Buttons(event.xmotion.state));
	message.AddInt32("modifiers", Modifiers(event.xmotion.state));
	sink.Deliver(&message);
}

void
TranslateExpose(X11WindowData& data, XEvent& event, EventSink& sink, bool)
{
	BMessage message(kMsgUpdate);
	// Every kit pixel that the exposed screen pixels touch.
	double scale = data.scale;
	message.AddRect("rect", BRect(std::floor(event.xexpose.x / scale),
		std::floor(event.xexpose.y / scale),
		std::ceil((event.xexpose.x + event.xexpose.width) / scale) - 1,
		std::ceil((event.xexpose.y + event.xexpose.height) / scale) - 1));
	sink.Deliver(&message);
}

void
TranslateConfigure(X11WindowData& data, XEvent& event, EventSink& sink, bool)
{
	// Only the latest size and place matter.
	if (data.HasQueued(ConfigureNotify))
		return;
	XConfigureEvent& configure = event.xconfigure;
	int x = configure.x;
	int y = configure.y;
	if (!configure.send_event) {
		// A real event is relative to the parent, which a window manager may
		// have put in between; ask where the content is on the screen.
		Window child;
		XTranslateCoordinates(data.display, data.window, DefaultRootWindow(data.display),
			0, 0, &x, &y, &child);
	}
	BMessage moved(B_WINDOW_MOVED);
	moved.AddInt64("when", Now());
	moved.AddPoint("where", ToKit(data, x, y));
	sink.Deliver(&moved);

	if (configure.width != data.width || configure.height != data.height) {
		data.ResizeBuffers(configure.width, configure.height);
		BMessage resized(B_WINDOW_RESIZED);
		resized.AddInt64("when", Now());
		resized.AddInt32("width", (int32)std::lround(configure.width / data.scale) - 1);
		resized.AddInt32("height", (int32)std::lround(configure.height / data.scale) - 1);
		sink.Deliver(&resized);
	}
}

void
TranslateMap(X11WindowData& data, XEvent&, EventSink& sink, bool)
{
	// A menu takes every press, so that one outside closes it, and the keys.
	// The grabs end when it is unmapped.
	if (data.popup) {
		XGrabPointer(data.display, data.window, False,
			ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
			GrabModeAsync, None, None, CurrentTime);
		XGrabKeyboard(data.display, data.window, False, GrabModeAsync, GrabModeAsync,
			CurrentTime);
	}
	// Without a window manager nobody hands out the focus; ask for it, for
	// a window the user asked for.
	if ((data.flags & B_AVOID_FOCUS) == 0 && data.mayTakeFocus)
		XSetInputFocus(data.display, data.window, RevertToParent, CurrentTime);
	BMessage message(kMsgMapped);
	sink.Deliver(&message);
}

void
TranslateFocus(X11WindowData& data, XEvent& event, EventSink& sink, bool)
{
	if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
		return;
	bool active = event.type == FocusIn;
	if (data.inputContext != nullptr) {
		std::lock_guard<std::mutex> lock(data.system->EventLock());
		if (active)
			XSetICFocus(data.inputContext);
		else
			XUnsetICFocus(data.inputContext);
	}
	BMessage message(B_WINDOW_ACTIVATED);
	message.AddInt64("when", Now());
	message.AddBool("active", active);
	sink.Deliver(&message);
}

void
TranslateClientMessage(X11WindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	XClientMessageEvent& client = event.xclient;
	if (TranslateDropMessage(data, client, sink, updatesOnly))
		return;
	if (client.message_type != data.wmProtocols || client.format != 32)
		return;
	Atom protocol = (Atom)client.data.l[0];
	if (protocol == data.netWmPing) {
		client.window = DefaultRootWindow(data.display);
		XSendEvent(data.display, client.window, False,
			SubstructureNotifyMask | SubstructureRedirectMask, &event);
	} else if (protocol == data.wmDeleteWindow) {
		// Also while the window waits for a modal one: the kit decides.
		BMessage message(B_QUIT_REQUESTED);
		sink.Deliver(&message);
	}
}

constexpr std::array<Translator, LASTEvent>
MakeTranslators()
{
	std::array<Translator, LASTEvent> table = {};
	table[KeyPress] = TranslateKeyPress;
	table[KeyRelease] = TranslateKeyRelease;
	table[ButtonPress] = TranslateButtonPress;
	table[ButtonRelease] = TranslateButtonRelease;
	table[MotionNotify] = TranslateMotion;
	table[Expose] = TranslateExpose;
	table[ConfigureNotify] = TranslateConfigure;
	table[MapNotify] = TranslateMap;
	table[FocusIn] = TranslateFocus;
	table[FocusOut] = TranslateFocus;
	table[ClientMessage] = TranslateClientMessage;
	table[SelectionRequest] = TranslateSelectionRequest;
	table[SelectionNotify] = TranslateSelectionNotify;
	table[SelectionClear] = TranslateSelectionClear;
	table[PropertyNotify] = TranslatePropertyNotify;
	return table;
}

constexpr std::array<Translator, LASTEvent> kTranslators = MakeTranslators();

}	// namespace


bool
X11Window::HasPendingEvents() const
{
	X11WindowData& data = *fData;
	if (!data.synthesized.empty() || (data.system->ConnectionLost()
			&& !data.connectionLossReported) || (data.incoming && data.incoming->reading))
		return true;
	std::lock_guard<std::mutex> lock(data.queueLock);
	return !data.queue.empty();
}

void
X11Window::ProcessEvents(EventSink& sink, bool updatesOnly)
{
	X11WindowData& data = *fData;
	ConnectionUse use(*data.system);
	uint64_t deliveries;
	while (read(data.eventFD, &deliveries, sizeof(deliveries)) < 0 && errno == EINTR) {
	}
	if (!use.Lost()) {
		ExpireSelectionTransfers(data);
		ContinueReadingAnswer(data, sink, updatesOnly);
	}
	for (;;) {
		if (!data.synthesized.empty()) {
			BMessage message = data.synthesized.front();
			data.synthesized.pop_front();
			if (!updatesOnly)
				sink.Deliver(&message);
			continue;
		}
		XEvent event;
		if (!data.Dequeue(&event))
			break;
		// Translating asks the server again; over a broken connection the
		// events left only say what no longer is.
		if (use.Lost())
			continue;
		// The window is on screen, or a key or the focus comes first.
		if (event.type == MapNotify || event.type == KeyPress || event.type == KeyRelease
				|| event.type == FocusIn)
			data.OpenInputMethod();
		if (event.type >= 0 && event.type < LASTEvent && kTranslators[event.type] != nullptr)
			kTranslators[event.type](data, event, sink, updatesOnly);
	}
	if (use.Lost() && !data.connectionLossReported) {
		data.connectionLossReported = true;
		BMessage message(kMsgConnectionLost);
		message.AddString("reason", (std::string("the connection to the display ")
			+ DisplayString(data.display) + " was lost").c_str());
		sink.Deliver(&message);
	}
}


}	// namespace BPrivate

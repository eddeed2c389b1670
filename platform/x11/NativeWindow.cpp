// One X window on a connection of its own. Start at ProcessEvents: X events
// become the kit's messages through kTranslators, a table indexed by event
// type. Drawing goes to an image back buffer that EndPaint copies to the
// window, so nothing flickers and an expose needs no redraw.
#include "Backend.h"
#include "XSupport.h"

#include <AppDefs.h>
#include <Message.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <errno.h>
#include <locale.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace BPrivate {

// Each window's state is gathered here, and the whole of it is shared by the translators and the
// NativeWindow methods below. Create opens the connection and fills it in, leaving the window
// unmapped until Map is called. ProcessEvents then drains first the messages the window made for
// itself and then the X queue, handing each event to its translator, which delivers messages to
// the sink. Painting goes the other way: BeginPaint opens a painter on the back buffer, EndPaint
// closes it and Show copies the rectangle to the window. The destructor releases everything, the
// connection last.
struct NativeWindowData {
	Display* display = nullptr;
	Window window = None;
	Visual* visual = nullptr;
	XIM inputMethod = nullptr;
	XIC inputContext = nullptr;
	int width = 1;
	int height = 1;
	uint32 flags = 0;

	// The back buffer is an image in this process that outlives each paint; windowSurface is the X
	// window itself. Both must have the size in width and height, which ResizeBuffers sees to.
	cairo_surface_t* backBuffer = nullptr;
	cairo_surface_t* windowSurface = nullptr;
	// Holds a value only between BeginPaint and EndPaint.
	std::optional<Painter> painter;

	Atom wmProtocols, wmDeleteWindow, netWmPing, utf8String, clipboard, targets,
		pasteProperty, netWmIcon;

	// The X server records only which window owns a selection, not its contents, so the text stays
	// here to answer each SelectionRequest.
	std::string clipboardText;
	std::string primaryText;
	// Messages that come from no X event, at present pastes of this window's own selection.
	// ProcessEvents delivers them before reading from X.
	std::deque<BMessage> synthesized;

	// Server time of the latest key, button or motion event, sent with selection requests so that
	// the server can order rival claims. It stays CurrentTime until the first such event.
	Time lastEventTime = CurrentTime;
	Time lastClickTime = 0;
	unsigned int lastClickButton = 0;
	int32 clickCount = 0;

	void ResizeBuffers(int newWidth, int newHeight);
};

namespace {

using Translator = void (*)(NativeWindowData& data, XEvent& event, EventSink& sink,
	bool updatesOnly);

// Microseconds of wall-clock time for the "when" fields. It can't be compared with the times in X
// events, which are milliseconds on the server's own clock. The seconds are widened before
// multiplying so that a 32-bit time_t doesn't overflow.
int64
Now()
{
	timeval now;
	gettimeofday(&now, NULL);
	return (int64)now.tv_sec * 1000000 + now.tv_usec;
}

// Mod1, which is Alt on common keyboard maps, stands for the command key. Other bits of the state,
// such as the held buttons, are ignored.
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

// X numbers the middle button 2 and the right one 3, so the third bit maps to secondary and the
// second to tertiary. The state in an X event is the one just before it, so press and release
// handlers must add or remove their own button.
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

// Returns 0 for buttons past the third, among them 4 and 5 that X uses for the wheel; callers take
// 0 to mean that the event is dropped.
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
	}
	// The function keys share one byte; the "key" field with the keycode is what tells them apart.
	if (keysym >= XK_F1 && keysym <= XK_F35)
		return B_FUNCTION_KEY;
	return 0;
}

// Picks the bytes of a key in order of preference: a special key's byte, then the plain letter of
// a shortcut, then the text that was typed. A key that yields none of these, such as Shift alone,
// sends no message.
void
TranslateKeyPress(NativeWindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	data.lastEventTime = event.xkey.time;
	if (updatesOnly)
		return;

	std::vector<char> text(64);
	KeySym keysym = NoSymbol;
	int length;
	// With an input context the text may be a whole composed string in UTF-8; without one,
	// XLookupString knows only the plain keyboard mapping.
	if (data.inputContext != nullptr) {
		Status status;
		length = Xutf8LookupString(data.inputContext, &event.xkey, text.data(),
			(int)text.size() - 1, &keysym, &status);
		// On overflow nothing was stored and length is the size needed, so the second call can
		// fetch the same text. For 100 bytes the buffer grows to 101, leaving one for the
		// terminator.
		if (status == XBufferOverflow) {
			text.resize(length + 1);
			length = Xutf8LookupString(data.inputContext, &event.xkey, text.data(),
				(int)text.size() - 1, &keysym, &status);
		}
		// The status says which results are valid: length and keysym hold nothing usable unless it
		// names them, so the unnamed one is cleared.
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
	// Special keys come first because Return or Escape would otherwise be looked at as control
	// characters and dropped. In the next branch Control+Shift+C has keysym 0x43 and becomes 'c',
	// the shift remaining visible in "modifiers". In the last, the unsigned comparison lets UTF-8
	// lead bytes, which are 0x80 and above, through.
	if (special != 0)
		bytes.assign(1, special);
	else if ((modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0 && keysym != NoSymbol
		&& keysym < 0x80) {
		// Shortcuts carry the plain key, not a control character.
		bytes.assign(1, (char)tolower((int)keysym));
	} else if (length > 0 && (unsigned char)text[0] >= 0x20 && text[0] != 0x7f)
		bytes.assign(text.data(), length);
	if (bytes.empty())
		return;

	BMessage message(B_KEY_DOWN);
	message.AddInt64("when", Now());
	message.AddString("bytes", bytes.c_str());
	message.AddInt32("key", (int32)event.xkey.keycode);
	message.AddInt32("raw_char", (int32)(unsigned char)bytes[0]);
	message.AddInt32("modifiers", modifiers);
	sink.Deliver(&message);
}

// Counts successive clicks as well as reporting the press. The time is recorded even when only
// updates are wanted, but the click count isn't touched then.
void
TranslateButtonPress(NativeWindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	data.lastEventTime = event.xbutton.time;
	int32 button = ButtonBit(event.xbutton.button);
	if (updatesOnly || button == 0)
		return;

	// The gap is measured from the previous press, not from the first of the series. Presses of
	// one button at 1000, 1300 and 1750 ms count 1, 2 and then 1 again, as 450 is not below 400.
	// No button is numbered 0, so the first press counts 1.
	if (event.xbutton.button == data.lastClickButton
		&& event.xbutton.time - data.lastClickTime < 400)
		data.clickCount++;
	else
		data.clickCount = 1;
	data.lastClickButton = event.xbutton.button;
	data.lastClickTime = event.xbutton.time;

	BMessage message(B_MOUSE_DOWN);
	message.AddInt64("when", Now());
	message.AddPoint("where", BPoint(event.xbutton.x, event.xbutton.y));
	message.AddPoint("screen_where", BPoint(event.xbutton.x_root, event.xbutton.y_root));
	// The state predates this press: a left click with nothing else held arrives with no button
	// bits, hence the or.
	message.AddInt32("buttons", Buttons(event.xbutton.state) | button);
	message.AddInt32("modifiers", Modifiers(event.xbutton.state));
	message.AddInt32("clicks", data.clickCount);
	sink.Deliver(&message);
}

void
TranslateButtonRelease(NativeWindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	data.lastEventTime = event.xbutton.time;
	int32 button = ButtonBit(event.xbutton.button);
	if (updatesOnly || button == 0)
		return;
	BMessage message(B_MOUSE_UP);
	message.AddInt64("when", Now());
	message.AddPoint("where", BPoint(event.xbutton.x, event.xbutton.y));
	// The state still includes the button being released, so its bit is taken out; what remains
	// are the buttons still held.
	message.AddInt32("buttons", Buttons(event.xbutton.state) & ~button);
	message.AddInt32("modifiers", Modifiers(event.xbutton.state));
	sink.Deliver(&message);
}

// Each matching event taken from the queue overwrites the last, so one message goes out with the
// final position. The queue is drained even when only updates are wanted.
void
TranslateMotion(NativeWindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	// Only the latest position of a burst matters.
	while (XCheckTypedWindowEvent(data.display, data.window, MotionNotify, &event)) {
	}
	data.lastEventTime = event.xmotion.time;
	if (updatesOnly)
		return;
	BMessage message(B_MOUSE_MOVED);
	message.AddInt64("when", Now());
	message.AddPoint("where", BPoint(event.xmotion.x, event.xmotion.y));
	message.AddInt32("buttons", Buttons(event.xmotion.state));
	message.AddInt32("modifiers", Modifiers(event.xmotion.state));
	sink.Deliver(&message);
}

// Runs even when only updates are wanted. BRect includes its right and bottom edges, hence the
// minus one: an area at x 10 that is 20 wide becomes 10 to 29.
void
TranslateExpose(NativeWindowData&, XEvent& event, EventSink& sink, bool)
{
	BMessage message(kMsgUpdate);
	message.AddRect("rect", BRect(event.xexpose.x, event.xexpose.y,
		event.xexpose.x + event.xexpose.width - 1, event.xexpose.y + event.xexpose.height - 1));
	sink.Deliver(&message);
}

// Folds the queued changes into the last one, then reports the position, and the size only if it
// differs from the one recorded.
void
TranslateConfigure(NativeWindowData& data, XEvent& event, EventSink& sink, bool)
{
	while (XCheckTypedWindowEvent(data.display, data.window, ConfigureNotify, &event)) {
	}
	XConfigureEvent& configure = event.xconfigure;
	int x = configure.x;
	int y = configure.y;
	// An event sent by the window manager already carries root coordinates, so it is used as it
	// stands.
	if (!configure.send_event) {
		// A real event is relative to the parent, which a window manager may
		// have put in between; ask where the content is on the screen.
		Window child;
		XTranslateCoordinates(data.display, data.window, DefaultRootWindow(data.display),
			0, 0, &x, &y, &child);
	}
	BMessage moved(B_WINDOW_MOVED);
	moved.AddInt64("when", Now());
	moved.AddPoint("where", BPoint(x, y));
	sink.Deliver(&moved);

	if (configure.width != data.width || configure.height != data.height) {
		// The buffers follow before the message goes out, so a receiver that paints at once finds
		// a back buffer of the new size.
		data.ResizeBuffers(configure.width, configure.height);
		BMessage resized(B_WINDOW_RESIZED);
		resized.AddInt64("when", Now());
		// Sizes in messages follow BRect, whose width is right minus left: a window 100 pixels
		// wide reports 99. Resize adds the one back.
		resized.AddInt32("width", configure.width - 1);
		resized.AddInt32("height", configure.height - 1);
		sink.Deliver(&resized);
	}
}

// Reports that the window is now shown. The focus is requested here and not in Map, because the
// server refuses it with an error while a window isn't viewable.
void
TranslateMap(NativeWindowData& data, XEvent&, EventSink& sink, bool)
{
	// Without a window manager nobody hands out the focus; ask for it.
	if ((data.flags & B_AVOID_FOCUS) == 0)
		XSetInputFocus(data.display, data.window, RevertToParent, CurrentTime);
	BMessage message(kMsgMapped);
	sink.Deliver(&message);
}

void
TranslateFocus(NativeWindowData& data, XEvent& event, EventSink& sink, bool)
{
	// Keyboard grabs, such as a window manager's shortcut, move the focus only for a moment;
	// passing them on would make the window flicker between active and inactive.
	if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
		return;
	bool active = event.type == FocusIn;
	if (data.inputContext != nullptr) {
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

// Handles the two protocols that SetWindowManagerHints registers. Pings are answered even when
// only updates are wanted, so the window manager doesn't take a busy window for a hung one; a
// close request is then dropped.
void
TranslateClientMessage(NativeWindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	XClientMessageEvent& client = event.xclient;
	if (client.message_type != data.wmProtocols || client.format != 32)
		return;
	Atom protocol = (Atom)client.data.l[0];
	if (protocol == data.netWmPing) {
		// The answer to a ping is the same event with its window changed to the root, sent there
		// for the window manager to pick up.
		client.window = DefaultRootWindow(data.display);
		XSendEvent(data.display, client.window, False,
			SubstructureNotifyMask | SubstructureRedirectMask, &event);
	} else if (protocol == data.wmDeleteWindow && !updatesOnly) {
		BMessage message(B_QUIT_REQUESTED);
		sink.Deliver(&message);
	}
}

// Answers another program that wants the selected text: the data is written to a property on its
// window first, and then a SelectionNotify tells it to look there.
void
TranslateSelectionRequest(NativeWindowData& data, XEvent& event, EventSink&, bool)
{
	XSelectionRequestEvent& request = event.xselectionrequest;
	const std::string& text = request.selection == data.clipboard
		? data.clipboardText : data.primaryText;

	XSelectionEvent reply = {};
	reply.type = SelectionNotify;
	reply.display = request.display;
	reply.requestor = request.requestor;
	reply.selection = request.selection;
	reply.target = request.target;
	reply.time = request.time;
	// Older clients may leave the property as None; the convention is to use the target's atom as
	// the property name for them.
	reply.property = request.property != None ? request.property : request.target;

	// TARGETS asks which formats are on offer. A target outside this list is refused by a reply
	// whose property is None, so the requester isn't left waiting.
	if (request.target == data.targets) {
		Atom offered[] = {data.targets, data.utf8String, XA_STRING};
		XChangeProperty(data.display, request.requestor, reply.property, XA_ATOM, 32,
			PropModeReplace, (unsigned char*)offered, 3);
	} else if (request.target == data.utf8String || request.target == XA_STRING) {
		XChangeProperty(data.display, request.requestor, reply.property, request.target, 8,
			PropModeReplace, (const unsigned char*)text.data(), (int)text.size());
	} else
		reply.property = None;
	XSendEvent(data.display, request.requestor, False, NoEventMask, (XEvent*)&reply);
}

// The second half of a paste that RequestSelection began: the owner has stored the text in a
// property of this window. A property of None means it refused, and no message is sent.
void
TranslateSelectionNotify(NativeWindowData& data, XEvent& event, EventSink& sink, bool updatesOnly)
{
	XSelectionEvent& selection = event.xselection;
	if (selection.property == None)
		return;
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char* value = nullptr;
	// The limit counts 32-bit units, so 1 << 24 allows 64 MiB. True deletes the property once it
	// has been read in full, and this happens even if the text is then not delivered.
	if (XGetWindowProperty(data.display, data.window, selection.property, 0, 1 << 24, True,
			AnyPropertyType, &type, &format, &count, &remaining, &value) != Success)
		return;
	if (value != nullptr && format == 8 && !updatesOnly) {
		std::string text((const char*)value, count);
		BMessage message(kMsgPasteText);
		message.AddString("text", text.c_str());
		message.AddBool("clipboard", selection.selection == data.clipboard);
		sink.Deliver(&message);
	}
	if (value != nullptr)
		XFree(value);
}

// Xlib caches the keyboard mapping; without this, lookups would go on using the old layout after a
// change.
void
TranslateMapping(NativeWindowData&, XEvent& event, EventSink&, bool)
{
	XRefreshKeyboardMapping(&event.xmapping);
}

// Types left at null are skipped by ProcessEvents. KeyRelease is one: the window selects it, but
// no message is made of it.
constexpr std::array<Translator, LASTEvent>
MakeTranslators()
{
	std::array<Translator, LASTEvent> table = {};
	table[KeyPress] = TranslateKeyPress;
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
	table[MappingNotify] = TranslateMapping;
	return table;
}

constexpr std::array<Translator, LASTEvent> kTranslators = MakeTranslators();

// Motif hints: which decorations and functions the window manager offers.
struct MotifHints {
	// Property data of format 32 is passed to Xlib as an array of longs, even where a long has 64
	// bits. All five fields must therefore stay long-sized and in this order.
	unsigned long flags;
	unsigned long functions;
	unsigned long decorations;
	long inputMode;
	unsigned long status;
};

// Describes the window to the window manager. It needs the window, the atoms and the size in data,
// and has to run before Map, since window managers read most of these properties when the window
// is mapped.
void
SetWindowManagerHints(NativeWindowData& data, const WindowAttributes& attributes)
{
	Display* display = data.display;
	bool fixedSize = (attributes.flags & B_NOT_RESIZABLE) != 0;

	XSizeHints* size = XAllocSizeHints();
	size->flags = PPosition | USPosition | PWinGravity;
	size->x = (int)std::lround(attributes.frame.left);
	size->y = (int)std::lround(attributes.frame.top);
	// Static gravity makes positions refer to the content and not to the frame around it, so the
	// title bar doesn't shift a window from where it was asked to be.
	size->win_gravity = StaticGravity;
	if (fixedSize) {
		// Equal minimum and maximum sizes are how X says that a window can't be resized. Resize
		// has to move both along.
		size->flags |= PMinSize | PMaxSize;
		size->min_width = size->max_width = data.width;
		size->min_height = size->max_height = data.height;
	}
	XWMHints* wm = XAllocWMHints();
	wm->flags = InputHint | StateHint;
	wm->input = True;
	wm->initial_state = NormalState;
	// The program's name, with a capital for the class, as X programs do.
	std::string name = program_invocation_short_name;
	std::string className = name;
	if (!className.empty())
		className[0] = (char)toupper((unsigned char)className[0]);
	XClassHint* classHint = XAllocClassHint();
	classHint->res_name = (char*)name.c_str();
	classHint->res_class = (char*)className.c_str();
	const char* title = attributes.title != NULL ? attributes.title : "";
	Xutf8SetWMProperties(display, data.window, title, title, NULL, 0, size, wm, classHint);
	XFree(size);
	XFree(wm);
	XFree(classHint);

	Atom protocols[] = {data.wmDeleteWindow, data.netWmPing};
	XSetWMProtocols(display, data.window, protocols, 2);

	// A long and not a pid_t, because Xlib reads a whole long for each item of format 32.
	long pid = getpid();
	XChangeProperty(display, data.window, XInternAtom(display, "_NET_WM_PID", False),
		XA_CARDINAL, 32, PropModeReplace, (unsigned char*)&pid, 1);

	enum { kFunctions = 1, kDecorations = 2 };
	// kAll is not used: when it is set, the other bits name what to leave out instead of what to
	// offer.
	enum { kAll = 1, kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32 };
	enum { kBorder = 2, kResizeHandle = 4, kTitle = 8, kMenu = 16, kMinimizeButton = 32,
		kMaximizeButton = 64 };
	MotifHints motif = {kFunctions | kDecorations, kMove | kMinimize | kMaximize | kClose
		| kResize, kBorder | kResizeHandle | kTitle | kMenu | kMinimizeButton
		| kMaximizeButton, 0, 0};
	if (fixedSize) {
		motif.functions &= ~(unsigned long)kResize;
		motif.decorations &= ~(unsigned long)kResizeHandle;
	}
	if (attributes.flags & B_NOT_ZOOMABLE) {
		motif.functions &= ~(unsigned long)kMaximize;
		motif.decorations &= ~(unsigned long)kMaximizeButton;
	}
	if (attributes.flags & B_NOT_CLOSABLE)
		motif.functions &= ~(unsigned long)kClose;
	if (attributes.flags & B_NOT_MINIMIZABLE) {
		motif.functions &= ~(unsigned long)kMinimize;
		motif.decorations &= ~(unsigned long)kMinimizeButton;
	}
	if (attributes.flags & B_NOT_MOVABLE)
		motif.functions &= ~(unsigned long)kMove;
	Atom motifAtom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
	XChangeProperty(display, data.window, motifAtom, motifAtom, 32, PropModeReplace,
		(unsigned char*)&motif, 5);

	Atom windowType = XInternAtom(display, attributes.type == B_MODAL_WINDOW
		? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL", False);
	XChangeProperty(display, data.window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False),
		XA_ATOM, 32, PropModeReplace, (unsigned char*)&windowType, 1);
	if (attributes.type == B_MODAL_WINDOW) {
		Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
		// Writing the state directly works only before the window is mapped; afterwards the window
		// manager owns this property and has to be asked by a message.
		XChangeProperty(display, data.window, XInternAtom(display, "_NET_WM_STATE", False),
			XA_ATOM, 32, PropModeReplace, (unsigned char*)&modal, 1);
	}
}

// Without an input method the window still works: inputContext stays null and TranslateKeyPress
// falls back to XLookupString. On success, the events the method needs are added to the mask,
// which the caller must then select.
void
OpenInputMethod(NativeWindowData& data, long* eventMask)
{
	// Xlib's input methods need a locale that speaks UTF-8; keep the
	// program's own choice when it made one. The locale and the modifiers
	// are process-wide, hence the mutex.
	static std::mutex inputMethodMutex;
	std::lock_guard<std::mutex> lock(inputMethodMutex);
	const char* current = setlocale(LC_CTYPE, NULL);
	if (current == NULL || strcmp(current, "C") == 0 || strcmp(current, "POSIX") == 0)
		setlocale(LC_CTYPE, "C.UTF-8");
	XSetLocaleModifiers("");
	data.inputMethod = XOpenIM(data.display, NULL, NULL, NULL);
	if (data.inputMethod == nullptr) {
		// The input method that XMODIFIERS names is not running: use Xlib's own.
		XSetLocaleModifiers("@im=none");
		data.inputMethod = XOpenIM(data.display, NULL, NULL, NULL);
	}
	if (data.inputMethod == nullptr)
		return;
	data.inputContext = XCreateIC(data.inputMethod,
		XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
		XNClientWindow, data.window, XNFocusWindow, data.window, NULL);
	if (data.inputContext == nullptr)
		return;
	long filterMask = 0;
	// The input method sees its events only through XFilterEvent in ProcessEvents, so the window
	// must receive these types too.
	XGetICValues(data.inputContext, XNFilterEvents, &filterMask, NULL);
	*eventMask |= filterMask;
}

}	// namespace


// Replaces the back buffer and keeps the old picture at the top left, so the window can be shown
// before it is repainted. Area gained by growing is black until painted. Sizes below 1 are raised
// to 1.
void
NativeWindowData::ResizeBuffers(int newWidth, int newHeight)
{
	newWidth = std::max(1, newWidth);
	newHeight = std::max(1, newHeight);
	cairo_surface_t* buffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, newWidth,
		newHeight);
	if (backBuffer != nullptr) {
		cairo_t* copy = cairo_create(buffer);
		cairo_set_source_surface(copy, backBuffer, 0, 0);
		cairo_paint(copy);
		cairo_destroy(copy);
		cairo_surface_destroy(backBuffer);
	}
	backBuffer = buffer;
	width = newWidth;
	height = newHeight;
	if (windowSurface != nullptr)
		cairo_xlib_surface_set_size(windowSurface, width, height);
}


NativeWindow::NativeWindow()
	:
	fData(new NativeWindowData)
{
}

// Returns NULL when no display can be opened; otherwise the new window, not yet mapped and with
// its buffers ready.
NativeWindow*
NativeWindow::Create(const WindowAttributes& attributes)
{
	Display* display = OpenDisplay();
	if (display == NULL)
		return NULL;

	NativeWindow* native = new NativeWindow;
	NativeWindowData& data = *native->fData;
	data.display = display;
	data.flags = attributes.flags;
	// A frame from 0 to 99 has a width of 99 but covers 100 pixels, hence the one added.
	data.width = std::max(1, (int)std::lround(attributes.frame.Width()) + 1);
	data.height = std::max(1, (int)std::lround(attributes.frame.Height()) + 1);
	data.visual = DefaultVisual(display, DefaultScreen(display));

	data.wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
	data.wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
	data.netWmPing = XInternAtom(display, "_NET_WM_PING", False);
	data.utf8String = XInternAtom(display, "UTF8_STRING", False);
	data.clipboard = XInternAtom(display, "CLIPBOARD", False);
	data.targets = XInternAtom(display, "TARGETS", False);
	data.pasteProperty = XInternAtom(display, "TAPESMITH_PASTE", False);
	data.netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);

	long eventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask
		| ButtonReleaseMask | PointerMotionMask | StructureNotifyMask | FocusChangeMask;
	XSetWindowAttributes settings = {};
	// No background: the server must not clear what the back buffer will cover.
	settings.background_pixmap = None;
	// On a resize the server keeps the old contents at the top left, the same corner ResizeBuffers
	// keeps in the back buffer.
	settings.bit_gravity = NorthWestGravity;
	settings.event_mask = eventMask;
	data.window = XCreateWindow(display, DefaultRootWindow(display),
		(int)std::lround(attributes.frame.left), (int)std::lround(attributes.frame.top),
		data.width, data.height, 0, CopyFromParent, InputOutput, CopyFromParent,
		CWBackPixmap | CWBitGravity | CWEventMask, &settings);

	SetWindowManagerHints(data, attributes);
	if (attributes.transientFor != 0)
		XSetTransientForHint(display, data.window, (Window)attributes.transientFor);
	OpenInputMethod(data, &eventMask);
	// Replaces the mask given at creation, now that the input method has added its own events.
	XSelectInput(display, data.window, eventMask);

	data.ResizeBuffers(data.width, data.height);
	data.windowSurface = cairo_xlib_surface_create(display, data.window, data.visual,
		data.width, data.height);
	return native;
}

// The order matters: the painter goes before the surface it draws on, the input context before its
// method, and everything that uses the connection before XCloseDisplay.
NativeWindow::~NativeWindow()
{
	NativeWindowData& data = *fData;
	data.painter.reset();
	if (data.windowSurface != nullptr)
		cairo_surface_destroy(data.windowSurface);
	if (data.backBuffer != nullptr)
		cairo_surface_destroy(data.backBuffer);
	if (data.inputContext != nullptr)
		XDestroyIC(data.inputContext);
	if (data.inputMethod != nullptr)
		XCloseIM(data.inputMethod);
	if (data.window != None)
		XDestroyWindow(data.display, data.window);
	XCloseDisplay(data.display);
	delete fData;
}

int
NativeWindow::ConnectionFD() const
{
	return ConnectionNumber(fData->display);
}

// Looks only at what Xlib has already read. Such events, and the synthesized messages, don't make
// the descriptor of ConnectionFD readable, so a loop must ask here before it waits on that.
bool
NativeWindow::HasPendingEvents() const
{
	return !fData->synthesized.empty() || XEventsQueued(fData->display, QueuedAlready) > 0;
}

// Runs until both queues are empty. With updatesOnly set, input is taken off the queues but not
// delivered, while exposes, size, mapping and focus changes still are.
void
NativeWindow::ProcessEvents(EventSink& sink, bool updatesOnly)
{
	NativeWindowData& data = *fData;
	for (;;) {
		// Checked on every turn, because a receiver may call RequestSelection while a message is
		// being delivered.
		if (!data.synthesized.empty()) {
			BMessage message = data.synthesized.front();
			data.synthesized.pop_front();
			if (!updatesOnly)
				sink.Deliver(&message);
			continue;
		}
		if (XPending(data.display) == 0)
			break;
		XEvent event;
		XNextEvent(data.display, &event);
		// The input method gets first sight of each event; keys it takes for composing must not
		// reach the translators as well.
		if (XFilterEvent(&event, None))
			continue;
		if (event.type >= 0 && event.type < LASTEvent && kTranslators[event.type] != nullptr)
			kTranslators[event.type](data, event, sink, updatesOnly);
	}
}

void
NativeWindow::Map()
{
	XMapRaised(fData->display, fData->window);
	XFlush(fData->display);
}

void
NativeWindow::Unmap()
{
	XUnmapWindow(fData->display, fData->window);
	XFlush(fData->display);
}

void
NativeWindow::Activate()
{
	XRaiseWindow(fData->display, fData->window);
	XWindowAttributes attributes;
	// Setting the focus to a window that isn't viewable is an X error, so a hidden window is only
	// raised.
	if (XGetWindowAttributes(fData->display, fData->window, &attributes)
		&& attributes.map_state == IsViewable)
		XSetInputFocus(fData->display, fData->window, RevertToParent, CurrentTime);
	XFlush(fData->display);
}

void
NativeWindow::Move(BPoint leftTop)
{
	XMoveWindow(fData->display, fData->window, (int)std::lround(leftTop.x),
		(int)std::lround(leftTop.y));
	XFlush(fData->display);
}

void
NativeWindow::Resize(float width, float height)
{
	NativeWindowData& data = *fData;
	int pixelWidth = std::max(1, (int)std::lround(width) + 1);
	int pixelHeight = std::max(1, (int)std::lround(height) + 1);
	// The limits of a fixed-size window must change before the resize, or a window manager may
	// hold it to the old size. The existing hints are read first so that position and gravity
	// survive.
	if ((data.flags & B_NOT_RESIZABLE) != 0) {
		XSizeHints* size = XAllocSizeHints();
		long supplied;
		XGetWMNormalHints(data.display, data.window, size, &supplied);
		size->flags |= PMinSize | PMaxSize;
		size->min_width = size->max_width = pixelWidth;
		size->min_height = size->max_height = pixelHeight;
		XSetWMNormalHints(data.display, data.window, size);
		XFree(size);
	}
	XResizeWindow(data.display, data.window, pixelWidth, pixelHeight);
	// The new size is recorded at once, so the caller can paint without waiting for the server.
	// The ConfigureNotify that follows then matches it and sends no B_WINDOW_RESIZED.
	data.ResizeBuffers(pixelWidth, pixelHeight);
	XFlush(data.display);
}

void
NativeWindow::SetTitle(const char* title)
{
	// The NULL arguments leave the size, manager and class hints from creation as they are.
	Xutf8SetWMProperties(fData->display, fData->window, title, title, NULL, 0, NULL, NULL,
		NULL);
	XFlush(fData->display);
}

void
NativeWindow::SetIcon(const uint32* argbPixels, int32 width, int32 height)
{
	if (argbPixels == NULL || width <= 0 || height <= 0)
		return;
	// Format 32 properties travel as longs, whatever their size.
	std::vector<long> icon;
	icon.reserve(2 + (size_t)width * height);
	icon.push_back(width);
	icon.push_back(height);
	for (int32 i = 0; i < width * height; i++)
		icon.push_back((long)argbPixels[i]);
	XChangeProperty(fData->display, fData->window, fData->netWmIcon, XA_CARDINAL, 32,
		PropModeReplace, (unsigned char*)icon.data(), (int)icon.size());
	XFlush(fData->display);
}

// The reference stays valid until EndPaint, and each call must be paired with one. cairo_destroy
// drops only this function's hold on the context, so the painter needs its own.
Painter&
NativeWindow::BeginPaint(BRect dirty)
{
	cairo_t* context = cairo_create(fData->backBuffer);
	fData->painter.emplace(context);
	cairo_destroy(context);
	fData->painter->SetClip(dirty);
	return *fData->painter;
}

void
NativeWindow::EndPaint(BRect dirty)
{
	// Drawing has to be finished and flushed before Show reads the buffer.
	fData->painter.reset();
	cairo_surface_flush(fData->backBuffer);
	Show(dirty);
}

// Copies from the back buffer without drawing anything anew, so it can also serve an expose. The
// surface is flushed before the connection, since cairo may still hold requests back.
void
NativeWindow::Show(BRect rect)
{
	NativeWindowData& data = *fData;
	cairo_t* context = cairo_create(data.windowSurface);
	cairo_set_source_surface(context, data.backBuffer, 0, 0);
	AddPixelRect(context, BPoint(0, 0), rect);
	cairo_fill(context);
	cairo_destroy(context);
	cairo_surface_flush(data.windowSurface);
	XFlush(data.display);
}

void
NativeWindow::OwnSelection(bool clipboard, const char* text)
{
	NativeWindowData& data = *fData;
	(clipboard ? data.clipboardText : data.primaryText) = text != NULL ? text : "";
	XSetSelectionOwner(data.display, clipboard ? data.clipboard : XA_PRIMARY, data.window,
		data.lastEventTime);
	XFlush(data.display);
}

// The text arrives later as kMsgPasteText, never from within this call. When nobody owns the
// selection, no message follows at all.
void
NativeWindow::RequestSelection(bool clipboard)
{
	NativeWindowData& data = *fData;
	Atom selection = clipboard ? data.clipboard : XA_PRIMARY;
	Window owner = XGetSelectionOwner(data.display, selection);
	// The window's own text needs no round trip through the server; it is queued, so the caller
	// sees the same order of events as with a foreign owner.
	if (owner == data.window) {
		BMessage message(kMsgPasteText);
		message.AddString("text", (clipboard ? data.clipboardText : data.primaryText).c_str());
		message.AddBool("clipboard", clipboard);
		data.synthesized.push_back(message);
		return;
	}
	if (owner == None)
		return;
	// The owner writes its text to pasteProperty on this window, and TranslateSelectionNotify
	// picks it up.
	XConvertSelection(data.display, selection, data.utf8String, data.pasteProperty,
		data.window, data.lastEventTime);
	XFlush(data.display);
}

void
NativeWindow::Flush()
{
	XFlush(fData->display);
}

unsigned long
NativeWindow::Handle() const
{
	return fData->window;
}

}	// namespace BPrivate

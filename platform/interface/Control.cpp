// SPDX-License-Identifier: MIT
// What every control shares: a label, a value, an enabled state, a message
// sent to a target on Invoke, and tracking the mouse while a button is held.
#include <Control.h>
#include <Looper.h>
#include <Message.h>
#include <Window.h>

#include <Registry.h>
#include "AccessibleViews.h"
#include "WindowPrivate.h"

#include <cctype>
#include <cmath>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

// Turns mouse, keyboard, mnemonic and accessibility input into one virtual call, Clicked, which by
// default posts a copy of the control's message through Invoke. A press runs from MouseDown
// through MouseMoved to MouseUp: fTracking lasts for the whole press, while fPressed says whether
// the pointer is over PressableArea at the moment. Setters redraw the control, and those for
// label, value and enabled state also notify the accessibility side. The label is copied and the
// message is owned, but the target is only pointed to. Subclasses build their looks from the
// drawing helpers at the end.
BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fLabel(label != NULL ? strdup(label) : NULL),
	fMessage(message),
	fTarget(NULL),
	fValue(B_CONTROL_OFF),
	fMnemonic(0),
	fEnabled(true),
	fPressed(false),
	fTracking(false)
{
}

BControl::~BControl()
{
	free(fLabel);
	delete fMessage;
}

void
BControl::SetLabel(const char* label)
{
	// Copied before the old label is freed, so that passing in this control's own Label() works.
	// Pointers from earlier Label() calls end here.
	char* copy = label != NULL ? strdup(label) : NULL;
	free(fLabel);
	fLabel = copy;
	Invalidate();
	BPrivate::AccessibleViews::NameChanged(this, fLabel);
}

const char*
BControl::Label() const
{
	return fLabel;
}

void
BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
	BPrivate::AccessibleViews::ValueChanged(this);
}

int32
BControl::Value() const
{
	return fValue;
}

void
BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	// A disabled control can't keep the keyboard. MakeFocus refuses only to take focus while
	// disabled, so giving it up still works after fEnabled is cleared.
	if (!enabled && IsFocus())
		MakeFocus(false);
	Invalidate();
	BPrivate::AccessibleViews::EnabledChanged(this);
}

bool
BControl::IsEnabled() const
{
	return fEnabled;
}

void
BControl::SetMessage(BMessage* message)
{
	// Setting the message already held must not delete it; any other replaced message is deleted,
	// as the control owns it.
	if (message != fMessage)
		delete fMessage;
	fMessage = message;
}

BMessage*
BControl::Message() const
{
	return fMessage;
}

uint32
BControl::Command() const
{
	return fMessage != NULL ? fMessage->what : 0;
}

status_t
BControl::SetTarget(BHandler* target)
{
	fTarget = target;
	return B_OK;
}

BHandler*
BControl::Target() const
{
	return fTarget;
}

status_t
BControl::Invoke(BMessage* message)
{
	if (message == NULL)
		message = fMessage;
	if (message == NULL)
		return B_BAD_VALUE;

	// The fields are added to a copy; otherwise the stored message would gain another "when" and
	// "source" with each Invoke.
	BMessage copy(*message);
	timeval now;
	gettimeofday(&now, NULL);
	// Microseconds since the epoch: 2 seconds and 5 microseconds give 2000005. The cast comes
	// first so that the product is computed in 64 bits.
	copy.AddInt64("when", (int64)now.tv_sec * 1000000 + now.tv_usec);
	copy.AddPointer("source", this);
	if (fTarget != NULL) {
		// The target may have been deleted since SetTarget.
		BLooper* looper = BPrivate::LooperOfLiveHandler(fTarget);
		if (looper == NULL)
			return B_BAD_HANDLER;
		return looper->PostMessage(&copy, fTarget);
	}
	// Without a target the message goes to the window itself, which a control not yet attached
	// doesn't have.
	if (Window() == NULL)
		return B_NO_INIT;
	return Window()->PostMessage(&copy);
}

bool
BControl::IsNavigable() const
{
	return fEnabled && BView::IsNavigable();
}

void
BControl::MakeFocus(bool focus)
{
	if (focus && !fEnabled)
		return;
	BView::MakeFocus(focus);
}

void
BControl::SetMnemonic(char letter)
{
	// Kept in lower case because DrawLabel compares lowered letters: 'S' and 's' both mark "Save".
	// The unsigned cast keeps tolower defined for negative chars.
	fMnemonic = (char)tolower((unsigned char)letter);
	Invalidate();
}

char
BControl::Mnemonic() const
{
	return fMnemonic;
}

void
BControl::MnemonicActivated()
{
	if (fEnabled)
		Clicked();
}

rgb_color
BControl::LabelColor() const
{
	return fEnabled ? ui_color(B_CONTROL_TEXT_COLOR) : ui_color(B_DISABLED_TEXT_COLOR);
}

BRect
BControl::PressableArea() const
{
	return Bounds();
}

namespace {

// The buttons held in the mouse event being handled; the primary one when
// the control is called outside an event.
int32
HeldButtons(BWindow* window)
{
	BMessage* current = window != NULL ? window->CurrentMessage() : NULL;
	return current != NULL ? current->GetInt32("buttons", B_PRIMARY_MOUSE_BUTTON)
		: B_PRIMARY_MOUSE_BUTTON;
}

}	// namespace

void
BControl::MouseDown(BPoint where)
{
	// Only the primary button presses: the middle one pastes elsewhere and
	// the right one opens menus, and neither should press Cancel on the way.
	if (!fEnabled || fTracking || HeldButtons(Window()) != B_PRIMARY_MOUSE_BUTTON)
		return;
	fTracking = true;
	fPressed = PressableArea().Contains(where);
	Invalidate();
}

void
BControl::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fTracking)
		return;
	// Dragging off the control releases its look and dragging back presses it again; it redraws
	// only when the pointer crosses the edge.
	bool inside = PressableArea().Contains(where);
	if (inside != fPressed) {
		fPressed = inside;
		Invalidate();
	}
}

void
BControl::MouseUp(BPoint where)
{
	// Letting go of another button while the primary one is still held doesn't end the press.
	if (!fTracking || (HeldButtons(Window()) & B_PRIMARY_MOUSE_BUTTON) != 0)
		return;
	fTracking = false;
	// Worked out before fPressed is cleared. A control disabled during the press still ends its
	// tracking here, but isn't clicked.
	bool click = fPressed && PressableArea().Contains(where) && fEnabled;
	fPressed = false;
	Invalidate();
	// Comes last, so that Clicked runs with the press already over and nothing here touches the
	// control afterwards.
	if (click)
		Clicked();
}

void
BControl::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && bytes[0] == B_SPACE && fEnabled) {
		Clicked();
		return;
	}
	// The arrows are used up even when there is no sibling to move to, so they never reach
	// BView::KeyDown.
	if (numBytes == 1 && (bytes[0] == B_LEFT_ARROW || bytes[0] == B_UP_ARROW
			|| bytes[0] == B_RIGHT_ARROW || bytes[0] == B_DOWN_ARROW)) {
		FocusSibling(bytes[0] == B_LEFT_ARROW || bytes[0] == B_UP_ARROW);
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

// The arrows walk the controls of one box, as in other toolkits' dialogs:
// the nearest navigable sibling before or after this one, none past the ends.
void
BControl::FocusSibling(bool backward)
{
	BView* sibling = this;
	do
		sibling = backward ? sibling->PreviousSibling() : sibling->NextSibling();
	while (sibling != NULL && !sibling->IsNavigable());
	if (sibling != NULL)
		sibling->MakeFocus(true);
}

void
BControl::Clicked()
{
	Invoke();
}

bool
BControl::IsPressed() const
{
	return fPressed;
}

void
BControl::DrawLabel(const char* label, BPoint baseline)
{
	DrawString(label, baseline);
	if (fMnemonic == 0 || !BPrivate::WindowPrivate::ShowsMnemonics(Window()))
		return;
	const char* letter = label;
	while (*letter != '\0' && tolower((unsigned char)*letter) != fMnemonic)
		letter++;
	if (*letter == '\0')
		return;
	// Underlines the first match only, from the width of the text before it to the width including
	// it. With x at 20, "S" 7.4 wide and "Sa" 13.2, the line under the 'a' runs from 27 to 33.
	float left = std::floor(baseline.x + StringWidth(label, (int32)(letter - label)));
	float right = std::ceil(baseline.x + StringWidth(label, (int32)(letter - label) + 1)) - 1;
	StrokeLine(BPoint(left, baseline.y + 1), BPoint(right, baseline.y + 1));
}

void
BControl::DrawFocusMark(BPoint baseline, float width)
{
	if (!IsFocus() || !fEnabled || !Window()->IsActive())
		return;
	SetHighColor(ui_color(B_NAVIGATION_BASE_COLOR));
	// One pixel below the mnemonic's underline, so that both can show. A width of 40 from x 20
	// covers 20 to 59.
	StrokeLine(baseline + BPoint(0, 2), baseline + BPoint(std::ceil(width) - 1, 2));
}

void
BControl::StrokeSunkenEdge(BRect rect)
{
	StrokeBevel(rect, tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DARKEN_1_TINT),
		make_color(255, 255, 255));
}

void
BControl::StrokeBevel(BRect rect, rgb_color topLeft, rgb_color bottomRight)
{
	SetHighColor(topLeft);
	StrokeLine(rect.LeftBottom(), rect.LeftTop());
	StrokeLine(rect.LeftTop(), rect.RightTop());
	SetHighColor(bottomRight);
	// Starts one pixel in at both ends, leaving the top right and bottom left corners in the first
	// colour. The second colour stays set afterwards, so callers must choose their own before
	// drawing on.
	StrokeLine(rect.RightTop() + BPoint(0, 1), rect.RightBottom());
	StrokeLine(rect.RightBottom(), rect.LeftBottom() + BPoint(1, 0));
}

void
BControl::StrokeSunkenWell(BRect rect, rgb_color frame)
{
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	StrokeSunkenEdge(rect);
	if (!fEnabled) {
		SetHighColor(make_color(168, 168, 168));
		StrokeRect(rect.InsetByCopy(1, 1));
	} else
		StrokeBevel(rect.InsetByCopy(1, 1), frame, tint_color(panel, B_LIGHTEN_1_TINT));
}

bool
BControl::DescribeAccessible(BPrivate::AccessibleNode* node) const
{
	node->name = Label() != NULL ? Label() : "";
	BRect area = PressableArea();
	// A BRect's edges lie inside it, so one is added for the size in pixels: 0 to 61 is 62 wide.
	node->extents = {(int32)std::lround(area.left), (int32)std::lround(area.top),
		(int32)std::lround(area.Width() + 1), (int32)std::lround(area.Height() + 1)};
	if (!IsEnabled())
		node->states &= ~(uint32)(BPrivate::kStateEnabled | BPrivate::kStateSensitive);
	// A control of no kind of its own has no role to show.
	return false;
}

bool
BControl::DoAccessibleAction()
{
	if (!IsEnabled())
		return false;
	// Takes the same path as a mouse click, so a subclass's Clicked applies here too, but without
	// the pressed look.
	Clicked();
	return true;
}

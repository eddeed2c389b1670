// SPDX-License-Identifier: MIT
// An alert is a window of its own. Go() shows it and sleeps on an eventfd
// that Dismiss (or the alert's destruction) signals; when Go is called in
// another window's thread, that window keeps drawing meanwhile but gets no
// input and no messages.
#include <Alert.h>
#include <AppDefs.h>
#include <Button.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>

#include "ModalAnswer.h"
#include <Registry.h>
#include <ViewAccessibility.h>
#include "WindowPrivate.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

enum {
	kMsgAlertButton = '_ALB'
};

constexpr float kAlertWidth = 330;
constexpr float kStripeWidth = 30;
constexpr float kTextLeft = 58;
constexpr float kMargin = 10;

// The length of the longest start of text, cut between UTF-8 characters,
// that fits in width; at least one character.
size_t
FittingPrefix(const BView& view, const std::string& text, float width)
{
	size_t fits = 0;
	for (size_t end = 1; end <= text.size(); end++) {
		if (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
			continue;
		if (fits > 0 && view.StringWidth(text.substr(0, end).c_str()) > width)
			break;
		fits = end;
	}
	return fits;
}

// Greedy word wrap by measured width; explicit newlines are kept, and a word
// wider than a whole line (a long path in a tool's message) is broken between
// characters rather than cut off at the edge.
std::vector<std::string>
WrapText(const BView& view, const std::string& text, float width)
{
	std::vector<std::string> lines;
	size_t paragraphStart = 0;
	while (paragraphStart <= text.size()) {
		size_t paragraphEnd = text.find('\n', paragraphStart);
		if (paragraphEnd == std::string::npos)
			paragraphEnd = text.size();
		std::string paragraph = text.substr(paragraphStart, paragraphEnd - paragraphStart);
		std::string line;
		size_t position = 0;
		while (position < paragraph.size()) {
			size_t wordEnd = paragraph.find(' ', position);
			if (wordEnd == std::string::npos)
				wordEnd = paragraph.size();
			std::string word = paragraph.substr(position, wordEnd - position);
			std::string candidate = line.empty() ? word : line + " " + word;
			if (!line.empty() && view.StringWidth(candidate.c_str()) > width) {
				lines.push_back(line);
				line = word;
			} else
				line = candidate;
			while (view.StringWidth(line.c_str()) > width) {
				size_t fits = FittingPrefix(view, line, width);
				if (fits >= line.size())
					break;
				lines.push_back(line.substr(0, fits));
				line.erase(0, fits);
			}
			position = wordEnd + 1;
		}
		lines.push_back(line);
		paragraphStart = paragraphEnd + 1;
	}
	return lines;
}

class AlertView : public BView {
public:
	AlertView(BRect frame, const char* text, alert_type type)
		:
		BView(frame, "alert", B_FOLLOW_ALL, B_WILL_DRAW),
		fText(text != NULL ? text : ""),
		fType(type)
	{
	}

	float TextHeight()
	{
		Wrap();
		return fLines.size() * LineHeight();
	}

	void Draw(BRect) override
	{
		BRect bounds = Bounds();
		rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
		SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
		FillRect(BRect(0, 0, kStripeWidth, bounds.bottom));
		DrawIcon(BPoint(18, 8));

		font_height metrics;
		GetFontHeight(&metrics);
		Wrap();
		SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
		float y = kMargin + std::ceil(metrics.ascent) - 1;
		for (const std::string& line : fLines) {
			DrawString(line.c_str(), BPoint(kTextLeft, y));
			y += LineHeight();
		}
	}

private:
	float LineHeight()
	{
		font_height metrics;
		GetFontHeight(&metrics);
		return std::ceil(metrics.ascent + metrics.descent + metrics.leading) + 2;
	}

	void Wrap()
	{
		if (fLines.empty())
			fLines = WrapText(*this, fText, Bounds().Width() - kTextLeft - kMargin);
	}

	void DrawIcon(BPoint origin)
	{
		if (fType == B_STOP_ALERT)
			DrawStopIcon(origin);
		else if (fType == B_IDEA_ALERT)
			DrawIdeaIcon(origin);
		else if (fType != B_EMPTY_ALERT)
			DrawExclamationIcon(origin, fType == B_WARNING_ALERT
				? make_color(255, 203, 0) : make_color(80, 128, 208));
	}

	// A red octagon with a white bar: "stop".
	void DrawStopIcon(BPoint o)
	{
		BPoint outer[8] = {o + BPoint(10, 0), o + BPoint(21, 0), o + BPoint(31, 10),
			o + BPoint(31, 21), o + BPoint(21, 31), o + BPoint(10, 31), o + BPoint(0, 21),
			o + BPoint(0, 10)};
		SetHighColor(make_color(96, 0, 0));
		FillPolygon(outer, 8);
		BPoint inner[8] = {o + BPoint(11, 2), o + BPoint(20, 2), o + BPoint(29, 11),
			o + BPoint(29, 20), o + BPoint(20, 29), o + BPoint(11, 29), o + BPoint(2, 20),
			o + BPoint(2, 11)};
		SetHighColor(make_color(216, 32, 32));
		FillPolygon(inner, 8);
		SetHighColor(make_color(255, 255, 255));
		FillRect(BRect(o.x + 7, o.y + 13, o.x + 24, o.y + 18));
	}

	// A yellow light bulb on a grey screw base: "idea".
	void DrawIdeaIcon(BPoint o)
	{
		SetHighColor(make_color(152, 120, 0));
		FillEllipse(BRect(o.x + 5, o.y, o.x + 26, o.y + 21));
		SetHighColor(make_color(255, 232, 64));
		FillEllipse(BRect(o.x + 6, o.y + 1, o.x + 25, o.y + 20));
		SetHighColor(make_color(255, 255, 200));
		FillEllipse(BRect(o.x + 10, o.y + 4, o.x + 15, o.y + 9));
		SetHighColor(make_color(255, 232, 64));
		FillRect(BRect(o.x + 11, o.y + 18, o.x + 20, o.y + 22));
		SetHighColor(make_color(120, 120, 120));
		FillRect(BRect(o.x + 11, o.y + 23, o.x + 20, o.y + 28));
		SetHighColor(make_color(200, 200, 200));
		StrokeLine(o + BPoint(11, 25), o + BPoint(20, 25));
		SetHighColor(make_color(64, 64, 64));
		FillRect(BRect(o.x + 13, o.y + 29, o.x + 18, o.y + 31));
	}

	void DrawExclamationIcon(BPoint o, rgb_color color)
	{
		BPoint triangle[3] = {o + BPoint(15, 0), o + BPoint(31, 30), o + BPoint(0, 30)};
		SetHighColor(color);
		FillPolygon(triangle, 3);
		SetHighColor(make_color(0, 0, 0));
		FillRect(BRect(o.x + 14, o.y + 9, o.x + 17, o.y + 21));
		FillRect(BRect(o.x + 14, o.y + 24, o.x + 17, o.y + 27));
	}

	std::string fText;
	alert_type fType;
	std::vector<std::string> fLines;
};

// The first letter of label that none of the buttons before it uses, so
// that Alt with it presses this button; 0 when every letter is taken.
char
MnemonicFor(const char* label, BButton* const* before, int32 count)
{
	for (const char* c = label; *c != '\0'; c++) {
		char letter = (char)tolower((unsigned char)*c);
		if (!isalnum((unsigned char)letter))
			continue;
		bool taken = false;
		for (int32 i = 0; i < count; i++)
			taken = taken || before[i]->Mnemonic() == letter;
		if (!taken)
			return letter;
	}
	return 0;
}

}	// namespace


struct BAlert::Wait {
	std::shared_ptr<BPrivate::ModalAnswer> signal = std::make_shared<BPrivate::ModalAnswer>();
};

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2, button_width width, alert_type type)
	:
	BWindow(BRect(0, 0, kAlertWidth - 1, 99), title, B_MODAL_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, B_CURRENT_WORKSPACE),
	fButtonCount(0),
	fText(strdup(text != NULL ? text : "")),
	fType(type),
	fWait(new Wait)
{
	AlertView* view = new AlertView(Bounds(), fText, type);
	BPrivate::SetAccessibleLabel(view, fText);
	AddChild(view);

	const char* labels[3] = {button0, button1, button2};
	for (int32 i = 0; i < 3; i++) {
		fButtons[i] = NULL;
		if (labels[i] == NULL)
			continue;
		BMessage* message = new BMessage(kMsgAlertButton);
		message->AddInt32("which", fButtonCount);
		fButtons[fButtonCount] = new BButton(BRect(0, 0, 10, 10), labels[i], labels[i], message);
		fButtons[fButtonCount]->SetMnemonic(MnemonicFor(labels[i], fButtons, fButtonCount));
		fButtonCount++;
	}

	// Buttons sit at the bottom right, the last (the default) rightmost.
	float buttonWidth = 0;
	float buttonHeight = 0;
	for (int32 i = 0; i < fButtonCount; i++) {
		float w, h;
		fButtons[i]->GetPreferredSize(&w, &h);
		buttonWidth = std::max(buttonWidth, w);
		buttonHeight = std::max(buttonHeight, h);
	}
	float textHeight = view->TextHeight();
	float buttonTop = std::max(kMargin + textHeight + kMargin, 48.0f);
	float height = buttonTop + buttonHeight + kMargin - 3;
	ResizeTo(kAlertWidth - 1, height);

	float right = Bounds().right - kMargin + 3;
	for (int32 i = fButtonCount - 1; i >= 0; i--) {
		float w, h;
		fButtons[i]->GetPreferredSize(&w, &h);
		if (width != B_WIDTH_FROM_LABEL)
			w = buttonWidth;
		fButtons[i]->ResizeTo(w, buttonHeight);
		fButtons[i]->MoveTo(right - w, buttonTop);
		view->AddChild(fButtons[i]);
		right -= w + 6;
	}
	// The default button also has the focus, so Space presses it as Enter does.
	if (fButtonCount > 0) {
		fButtons[fButtonCount - 1]->MakeDefault(true);
		fButtons[fButtonCount - 1]->MakeFocus(true);
	}
}

BAlert::~BAlert()
{
	// Closed some other way than by a button: Go returns -1.
	fWait->signal->Give(-1);
	delete fWait;
	free(fText);
}

int32
BAlert::Go()
{
	std::shared_ptr<BPrivate::ModalAnswer> signal = fWait->signal;

	BScreen screen(B_MAIN_SCREEN_ID);
	BRect frame = screen.Frame();
	MoveTo(std::floor(frame.left + (frame.Width() - Frame().Width()) / 2),
		std::floor(frame.top + frame.Height() / 4));

	// The window whose thread is calling, if any: it keeps drawing meanwhile.
	BWindow* caller = BPrivate::WindowPrivate::CallingWindow(this);

	// An alert that was given no owner belongs to the window that asks.
	BPrivate::WindowPrivate::SetDefaultOwner(this, caller);
	Show();
	// From here on the alert may be gone at any moment: only signal is used.

	BPrivate::WindowPrivate::WaitForModal(caller, signal->fd,
		[&signal] { return signal->done.load(); });
	// Without a window manager nobody gives the keyboard back.
	if (caller != NULL)
		caller->Activate();
	return signal->result;
}

BButton*
BAlert::ButtonAt(int32 index) const
{
	return index >= 0 && index < fButtonCount ? fButtons[index] : NULL;
}

int32
BAlert::CountButtons() const
{
	return fButtonCount;
}

const char*
BAlert::Text() const
{
	return fText;
}

alert_type
BAlert::Type() const
{
	return fType;
}

void
BAlert::Dismiss(int32 index)
{
	fWait->signal->Give(index);
	Quit();
}

void
BAlert::MessageReceived(BMessage* message)
{
	if (message->what == kMsgAlertButton) {
		Dismiss(message->GetInt32("which", -1));
		return;
	}
	BWindow::MessageReceived(message);
}

void
BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_KEY_DOWN && fButtonCount > 0) {
		const char* bytes = message->GetString("bytes", "");
		if (bytes[0] == B_ESCAPE && bytes[1] == '\0') {
			Dismiss(0);
			return;
		}
	}
	BWindow::DispatchMessage(message, handler);
}

bool
BAlert::QuitRequested()
{
	return true;
}

// SPDX-License-Identifier: MIT
// A label and a one-line field. Offsets into the text are bytes, always on
// UTF-8 character boundaries; the selection runs from anchor to caret.
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include <private/interface/WindowPrivate.h>
#include <private/x11/Backend.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace BPrivate {

struct TextEditState {
	std::string text;
	int32 anchor = 0;
	int32 caret = 0;
	double scroll = 0;		// pixels of text hidden to the left of the field
	bool selecting = false;	// the mouse is extending the selection
	std::vector<double> positions;	// x of each byte offset; empty when stale
	bool leftToRight = true;	// all of the measured text runs left to right
};

}	// namespace BPrivate

namespace {

constexpr float kFieldPadding = 3;
constexpr float kLabelGap = 6;
constexpr float kMinimumFieldWidth = 120;

bool
IsContinuationByte(char byte)
{
	return ((unsigned char)byte & 0xc0) == 0x80;
}

int32
PreviousBoundary(const std::string& text, int32 offset)
{
	if (offset <= 0)
		return 0;
	offset--;
	while (offset > 0 && IsContinuationByte(text[offset]))
		offset--;
	return offset;
}

int32
NextBoundary(const std::string& text, int32 offset)
{
	int32 length = (int32)text.size();
	if (offset >= length)
		return length;
	offset++;
	while (offset < length && IsContinuationByte(text[offset]))
		offset++;
	return offset;
}

// How far an edit looks for the spaces around the word it changes; a word
// that long is measured again from that far on.
constexpr int32 kWordSearch = 64;

// The start of the word around offset: just after a space.
int32
WordStart(const std::string& text, int32 offset)
{
	int32 limit = std::max(0, offset - kWordSearch);
	while (offset > limit && text[offset - 1] != ' ')
		offset--;
	while (offset > 0 && IsContinuationByte(text[offset]))
		offset--;
	return offset;
}

// The end of the word around offset: at a space or the text's end.
int32
WordEnd(const std::string& text, int32 offset)
{
	int32 length = (int32)text.size();
	int32 limit = std::min(length, offset + kWordSearch);
	while (offset < limit && text[offset] != ' ')
		offset++;
	while (offset < length && IsContinuationByte(text[offset]))
		offset++;
	return offset;
}

}	// namespace


BTextControl::BTextControl(BRect frame, const char* name, const char* label,
	const char* initialText, BMessage* message, uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags),
	fEdit(new BPrivate::TextEditState),
	fDivider(-1)
{
	SetText(initialText);
}

BTextControl::~BTextControl()
{
	delete fEdit;
}

const char*
BTextControl::Text() const
{
	return fEdit->text.c_str();
}

void
BTextControl::SetText(const char* text)
{
	fEdit->text = text != NULL ? text : "";
	fEdit->positions.clear();
	fEdit->caret = fEdit->anchor = (int32)fEdit->text.size();
	fEdit->scroll = 0;
	ScrollToCursor();
	Invalidate();
}

void
BTextControl::SetDivider(float position)
{
	fDivider = std::max(0.0f, position);
	Invalidate();
}

float
BTextControl::Divider() const
{
	if (fDivider >= 0)
		return fDivider;
	const char* label = Label();
	if (label == NULL || label[0] == '\0')
		return 0;
	return std::ceil(StringWidth(label)) + kLabelGap;
}

void
BTextControl::SetFont(const BFont* font, uint32 mask)
{
	BControl::SetFont(font, mask);
	fEdit->positions.clear();
	ScrollToCursor();
}

BRect
BTextControl::TextRect() const
{
	BRect bounds = Bounds();
	return BRect(Divider(), 0, bounds.right, bounds.bottom);
}

void
BTextControl::GetPreferredSize(float* width, float* height)
{
	font_height metrics;
	GetFontHeight(&metrics);
	if (width != NULL)
		*width = Divider() + kMinimumFieldWidth;
	if (height != NULL)
		*height = std::ceil(metrics.ascent + metrics.descent) + 2 * kFieldPadding + 2;
}

void
BTextControl::Select(int32 start, int32 end)
{
	int32 length = (int32)fEdit->text.size();
	start = std::clamp(start, (int32)0, length);
	end = std::clamp(end, (int32)0, length);
	while (start > 0 && start < length && IsContinuationByte(fEdit->text[start]))
		start--;
	while (end > 0 && end < length && IsContinuationByte(fEdit->text[end]))
		end--;
	fEdit->anchor = start;
	fEdit->caret = end;
	ScrollToCursor();
	Invalidate();
}

void
BTextControl::GetSelection(int32* start, int32* end) const
{
	if (start != NULL)
		*start = std::min(fEdit->anchor, fEdit->caret);
	if (end != NULL)
		*end = std::max(fEdit->anchor, fEdit->caret);
}

void
BTextControl::Insert(const char* text)
{
	if (text == NULL)
		return;
	// One line only: line breaks that arrive by paste become spaces.
	std::string line(text);
	std::replace(line.begin(), line.end(), '\n', ' ');
	std::replace(line.begin(), line.end(), '\r', ' ');
	ReplaceSelection(line.c_str(), (int32)line.size());
}

void
BTextControl::ReplaceSelection(const char* text, int32 length)
{
	int32 start, end;
	GetSelection(&start, &end);
	fEdit->text.replace(start, end - start, text, length);
	MeasureChange(start, end - start, length);
	fEdit->caret = fEdit->anchor = start + length;
	ScrollToCursor();
	Invalidate();
}

void
BTextControl::MoveCursor(int32 offset, bool extend)
{
	fEdit->caret = std::clamp(offset, (int32)0, (int32)fEdit->text.size());
	if (!extend)
		fEdit->anchor = fEdit->caret;
	else
		ExportPrimary();
	ScrollToCursor();
	Invalidate();
}

void
BTextControl::DeleteBackward()
{
	if (fEdit->anchor == fEdit->caret)
		fEdit->anchor = PreviousBoundary(fEdit->text, fEdit->caret);
	ReplaceSelection("", 0);
}

void
BTextControl::DeleteForward()
{
	if (fEdit->anchor == fEdit->caret)
		fEdit->anchor = NextBoundary(fEdit->text, fEdit->caret);
	ReplaceSelection("", 0);
}

void
BTextControl::CopySelection(bool cut)
{
	int32 start, end;
	GetSelection(&start, &end);
	if (start == end || Window() == NULL)
		return;
	std::string selected = fEdit->text.substr(start, end - start);
	BPrivate::WindowPrivate::OwnSelection(Window(), true, selected.c_str());
	if (cut)
		ReplaceSelection("", 0);
}

void
BTextControl::ExportPrimary()
{
	int32 start, end;
	GetSelection(&start, &end);
	if (start == end || Window() == NULL)
		return;
	std::string selected = fEdit->text.substr(start, end - start);
	BPrivate::WindowPrivate::OwnSelection(Window(), false, selected.c_str());
}

double
BTextControl::TextWidthTo(int32 offset) const
{
	if (fEdit->positions.size() != fEdit->text.size() + 1) {
		BFont font;
		GetFont(&font);
		fEdit->leftToRight = BPrivate::MeasureOffsets(font, fEdit->text.c_str(),
			(int32)fEdit->text.size(), fEdit->positions);
	}
	return fEdit->positions[std::clamp(offset, (int32)0, (int32)fEdit->text.size())];
}

void
BTextControl::MeasureChange(int32 start, int32 removed, int32 inserted)
{
	// Text that runs left to right is measured again only around the change,
	// from the space before it to the space after it; the rest moves by the
	// change in width. Anything else is measured anew when next needed.
	std::vector<double>& positions = fEdit->positions;
	const std::string& text = fEdit->text;
	if (!fEdit->leftToRight || positions.size() != text.size() + removed - inserted + 1) {
		positions.clear();
		return;
	}
	int32 first = WordStart(text, start);
	int32 last = WordEnd(text, start + inserted);
	int32 oldLast = last - inserted + removed;
	BFont font;
	GetFont(&font);
	std::vector<double> word;
	if (!BPrivate::MeasureOffsets(font, text.c_str() + first, last - first, word)) {
		positions.clear();
		return;
	}
	double origin = positions[first];
	double shift = origin + word.back() - positions[oldLast];
	for (double& x : word)
		x += origin;
	word.pop_back();
	positions.erase(positions.begin() + first, positions.begin() + oldLast);
	for (auto tail = positions.begin() + first; tail != positions.end(); ++tail)
		*tail += shift;
	positions.insert(positions.begin() + first, word.begin(), word.end());
}

double
BTextControl::TextOrigin() const
{
	return TextRect().left + kFieldPadding + 1 - fEdit->scroll;
}

float
BTextControl::PositionOf(int32 offset) const
{
	return (float)(TextOrigin() + TextWidthTo(offset));
}

int32
BTextControl::OffsetAt(float x) const
{
	// The boundary nearest to x.
	const std::string& text = fEdit->text;
	double target = x - TextOrigin();
	int32 best = 0;
	for (int32 offset = 0; offset <= (int32)text.size(); offset = NextBoundary(text, offset)) {
		if (std::fabs(TextWidthTo(offset) - target) < std::fabs(TextWidthTo(best) - target))
			best = offset;
		if (offset == (int32)text.size())
			break;
	}
	return best;
}

void
BTextControl::ScrollToCursor()
{
	BRect field = TextRect().InsetByCopy(kFieldPadding + 1, 0);
	double visible = std::max(1.0f, field.Width());
	double caret = TextWidthTo(fEdit->caret);
	if (caret - fEdit->scroll > visible)
		fEdit->scroll = caret - visible;
	if (caret < fEdit->scroll)
		fEdit->scroll = caret;
	double total = TextWidthTo((int32)fEdit->text.size());
	fEdit->scroll = std::max(0.0, std::min(fEdit->scroll, std::max(0.0, total - visible)));
}

void
BTextControl::Draw(BRect)
{
	BRect bounds = Bounds();
	bool enabled = IsEnabled();
	bool focused = IsFocus() && Window() != NULL && Window()->IsActive();
	font_height metrics;
	GetFontHeight(&metrics);
	float baseline = std::floor((bounds.Height() + 1 - metrics.ascent - metrics.descent) / 2
		+ metrics.ascent - 1);

	if (Label() != NULL && Label()[0] != '\0') {
		SetHighColor(LabelColor());
		DrawString(Label(), BPoint(0, baseline));
	}

	BRect field = TextRect();
	StrokeSunkenWell(field, make_color(96, 96, 96));
	if (focused && enabled) {
		SetHighColor(ui_color(B_NAVIGATION_BASE_COLOR));
		StrokeRect(field.InsetByCopy(1, 1));
	}
	BRect inside = field.InsetByCopy(2, 2);
	SetHighColor(enabled ? make_color(255, 255, 255) : make_color(236, 236, 236));
	FillRect(inside);

	// Text, selection and caret are drawn only inside the field.
	int32 start, end;
	GetSelection(&start, &end);
	float textTop = inside.top + 1;
	float textBottom = inside.bottom - 1;
	if (start != end && focused) {
		float left = std::max(inside.left, PositionOf(start));
		float right = std::min(inside.right, PositionOf(end) - 1);
		SetHighColor(ui_color(B_SELECTION_BACKGROUND_COLOR));
		FillRect(BRect(left, textTop, right, textBottom));
	}

	// Only whole characters that fit inside the field are drawn.
	const std::string& text = fEdit->text;
	int32 length = (int32)text.size();
	double origin = TextOrigin();
	int32 first = 0;
	while (first < length && origin + TextWidthTo(first) < inside.left)
		first = NextBoundary(text, first);
	int32 last = first;
	while (last < length && origin + TextWidthTo(NextBoundary(text, last)) <= inside.right + 1)
		last = NextBoundary(text, last);
	SetHighColor(enabled ? ui_color(B_DOCUMENT_TEXT_COLOR) : ui_color(B_DISABLED_TEXT_COLOR));
	DrawString(text.c_str() + first, last - first,
		BPoint((float)(origin + TextWidthTo(first)), baseline));

	if (focused && enabled) {
		float x = std::min(inside.right, PositionOf(fEdit->caret));
		SetHighColor(make_color(0, 0, 0));
		StrokeLine(BPoint(x, textTop), BPoint(x, textBottom));
	}
}

void
BTextControl::MakeFocus(bool focus)
{
	bool hadFocus = IsFocus();
	BControl::MakeFocus(focus);
	if (focus && !hadFocus && IsFocus()) {
		// Arriving by keyboard selects the whole text, as a dialog expects.
		fEdit->anchor = 0;
		fEdit->caret = (int32)fEdit->text.size();
		ScrollToCursor();
		Invalidate();
	}
}

void
BTextControl::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	BMessage* current = Window() != NULL ? Window()->CurrentMessage() : NULL;
	int32 buttons = current != NULL ? current->GetInt32("buttons", B_PRIMARY_MOUSE_BUTTON)
		: B_PRIMARY_MOUSE_BUTTON;
	int32 modifiers = current != NULL ? current->GetInt32("modifiers", 0) : 0;
	int32 clicks = current != NULL ? current->GetInt32("clicks", 1) : 1;

	MakeFocus(true);
	int32 offset = OffsetAt(where.x);
	if (buttons & B_TERTIARY_MOUSE_BUTTON) {
		MoveCursor(offset, false);
		BPrivate::WindowPrivate::RequestSelection(Window(), false);
		return;
	}
	if (clicks >= 2) {
		Select(0, (int32)fEdit->text.size());
		ExportPrimary();
		return;
	}
	MoveCursor(offset, (modifiers & B_SHIFT_KEY) != 0);
	fEdit->selecting = true;
}

void
BTextControl::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fEdit->selecting)
		return;
	int32 offset = OffsetAt(where.x);
	if (offset != fEdit->caret) {
		fEdit->caret = offset;
		ScrollToCursor();
		Invalidate();
	}
}

void
BTextControl::MouseUp(BPoint)
{
	if (!fEdit->selecting)
		return;
	fEdit->selecting = false;
	ExportPrimary();
}

void
BTextControl::KeyDown(const char* bytes, int32 numBytes)
{
	if (!IsEnabled() || numBytes <= 0)
		return;
	BMessage* current = Window() != NULL ? Window()->CurrentMessage() : NULL;
	int32 modifiers = current != NULL ? current->GetInt32("modifiers", 0) : 0;
	bool shift = (modifiers & B_SHIFT_KEY) != 0;

	if ((modifiers & B_CONTROL_KEY) != 0 && numBytes == 1) {
		static const struct {
			char key;
			uint32 command;
		} kShortcuts[] = {{'a', B_SELECT_ALL}, {'c', B_COPY}, {'x', B_CUT}, {'v', B_PASTE}};
		for (const auto& shortcut : kShortcuts) {
			if (bytes[0] == shortcut.key) {
				BMessage command(shortcut.command);
				MessageReceived(&command);
				return;
			}
		}
	}

	const std::string& text = fEdit->text;
	int32 start, end;
	GetSelection(&start, &end);
	switch (bytes[0]) {
		case B_LEFT_ARROW:
			if (!shift && start != end)
				MoveCursor(start, false);
			else
				MoveCursor(PreviousBoundary(text, fEdit->caret), shift);
			return;
		case B_RIGHT_ARROW:
			if (!shift && start != end)
				MoveCursor(end, false);
			else
				MoveCursor(NextBoundary(text, fEdit->caret), shift);
			return;
		case B_HOME:
		case B_UP_ARROW:
			MoveCursor(0, shift);
			return;
		case B_END:
		case B_DOWN_ARROW:
			MoveCursor((int32)text.size(), shift);
			return;
		case B_BACKSPACE:
			DeleteBackward();
			return;
		case B_DELETE:
			DeleteForward();
			return;
		case B_ENTER:
			Invoke();
			return;
		case B_ESCAPE:
		case B_TAB:
		case B_INSERT:
		case B_PAGE_UP:
		case B_PAGE_DOWN:
		case B_FUNCTION_KEY:
			return;
	}
	if ((modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0)
		return;
	if ((unsigned char)bytes[0] >= 0x20)
		ReplaceSelection(bytes, numBytes);
}

void
BTextControl::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case BPrivate::kMsgPasteText:
		{
			const char* text;
			if (message->FindString("text", &text) == B_OK)
				Insert(text);
			return;
		}
		case B_SELECT_ALL:
			Select(0, (int32)fEdit->text.size());
			ExportPrimary();
			return;
		case B_COPY:
			CopySelection(false);
			return;
		case B_CUT:
			CopySelection(true);
			return;
		case B_PASTE:
			if (Window() != NULL)
				BPrivate::WindowPrivate::RequestSelection(Window(), true);
			return;
	}
	BControl::MessageReceived(message);
}

// SPDX-License-Identifier: MIT
#ifndef _TEXT_CONTROL_H
#define _TEXT_CONTROL_H

#include <Control.h>

namespace BPrivate {
class AccessibleViews;
class FieldMeasuring;
class TextLayout;
struct TextChange;
struct TextEditState;
struct TextInputState;
enum TextEditKind : int;
}

/// A label and a one-line editable field to its right, starting at the
/// divider. The field takes any UTF-8 text through the input method, has a
/// cursor and a selection (mouse, Shift with the arrows, Home and End;
/// Ctrl with the arrows steps by word; a double click selects a word, a
/// triple click everything), Backspace and Delete (with Ctrl, a word),
/// Ctrl-A, Ctrl-C, Ctrl-X and Ctrl-V with the clipboard (the messages
/// B_SELECT_ALL, B_COPY, B_CUT and B_PASTE sent to the control do the same),
/// Ctrl-Z to undo and Ctrl-Shift-Z or Ctrl-Y to redo, typed words and runs
/// of deletions one step each. The middle button pastes the primary
/// selection; the right button opens a menu of these commands.
class BTextControl : public BControl {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* initialText,
		BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BTextControl();

	/// The current text, in the control's own buffer: valid until it changes.
	const char* Text() const;
	/// Replaces the whole text; the cursor goes to its end. Bytes that are
	/// not UTF-8 become U+FFFD and NUL bytes are dropped, here and wherever
	/// text enters the field, so Text() is always valid UTF-8.
	virtual void SetText(const char* text);

	/// The most bytes the text may hold; none but the largest int32 at
	/// first. Whatever would take the text past it (typing, a paste, Insert,
	/// SetText, an assistive tool's edit) is cut after the last whole
	/// character that fits; a longer text already there is cut the same way.
	void SetMaxBytes(int32 maxBytes);
	int32 MaxBytes() const;

	/// Where the field begins, in the control's coordinates.
	virtual void SetDivider(float position);
	float Divider() const;

	/// Selects bytes [start, end) of the text; the cursor goes to end.
	void Select(int32 start, int32 end);
	void GetSelection(int32* start, int32* end) const;
	/// Replaces the selection with the text up to its first line break, as
	/// a paste does.
	void Insert(const char* text);

	virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MessageReceived(BMessage* message);
	virtual void MakeFocus(bool focus = true);
	virtual bool DescribeAccessible(BPrivate::AccessibleNode* node) const;
	/// Takes the focus, as the label's mnemonic does to the field it names.
	virtual void MnemonicActivated();
	/// The label, the divider gap and a field wide enough for a short path.
	virtual void GetPreferredSize(float* width, float* height);

	/// The field's rect in the control's coordinates.
	BRect TextRect() const;
	/// What an input method is told of the field: its text, caret and
	/// selection, and where the caret is in the window.
	void DescribeTextInput(BPrivate::TextInputState* state) const;

private:
	friend class BPrivate::AccessibleViews;
	friend class BPrivate::FieldMeasuring;

	/// An input method's deletion around the caret, its committed text,
	/// typed as keys would be, and the text it composes, shown at the caret.
	void TakeInputMethodText(const BMessage* message);

	/// The text's layout; measured here, under the window's lock, only when
	/// it is needed before the window could measure it outside the lock.
	const BPrivate::TextLayout& Layout() const;
	int32 OffsetAt(float x) const;
	double TextWidthTo(int32 offset) const;
	/// Where offset 0 of the text lies, in the control's coordinates.
	double TextOrigin() const;
	/// After a change of the text or the font: the layout is to be measured again.
	void ForgetLayout();
	float PositionOf(int32 offset) const;
	void InsertLine(const char* bytes, size_t length);
	void ReplaceSelection(const char* text, int32 length);
	/// ReplaceSelection as an undoable step, or part of the latest one.
	void Edit(BPrivate::TextEditKind kind, const char* text, int32 length);
	void Undo();
	void Redo();
	/// Takes a step back (undoing) or does it again, as a change of the text.
	void ApplyStep(const BPrivate::TextChange& step, bool undoing);
	void SelectWordAt(int32 offset);
	void ShowCommandMenu(BPoint where, bool fromKeyboard = false);
	void MoveCursor(int32 offset, bool extend);
	void DeleteBackward();
	void DeleteForward();
	void CopySelection(bool cut);
	void ExportPrimary();
	/// Keeps the caret in view: at once when the text is measured, else
	/// when the scroll is next used.
	void ScrollToCursor();
	void ScrollNow() const;

	BPrivate::TextEditState* fEdit;
	float fDivider;		// negative until SetDivider: then the label's width decides
};

#endif

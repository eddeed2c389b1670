// SPDX-License-Identifier: MIT
// The text field's editing model and its measuring, without a display: keys
// are dispatched to a window that is never shown, in the test's thread.
#include <Font.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include <NativeWindow.h>
#include <Drawing.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class HeadlessWindow : public BWindow {
public:
	HeadlessWindow()
		:
		BWindow(BRect(0, 0, 319, 79), "Fields", B_TITLED_WINDOW,
			B_NOT_RESIZABLE | B_NOT_ZOOMABLE)
	{
		Lock();
	}

	void Key(const char* bytes, int32 modifiers = 0)
	{
		BMessage message(B_KEY_DOWN);
		message.AddString("bytes", bytes);
		message.AddInt32("modifiers", modifiers);
		DispatchDirectly(&message, this);
	}

	void Mouse(uint32 what, BPoint where, int32 clicks)
	{
		BMessage message(what);
		message.AddPoint("where", where);
		message.AddInt32("buttons", what == B_MOUSE_DOWN ? B_PRIMARY_MOUSE_BUTTON : 0);
		message.AddInt32("clicks", clicks);
		DispatchDirectly(&message, this);
	}

	// As the clipboard's bytes arrive from another program.
	void Paste(const std::string& bytes)
	{
		BMessage message(BPrivate::kMsgPasteText);
		message.AddData("text", B_RAW_TYPE, bytes.data(), (ssize_t)bytes.size());
		message.AddBool("clipboard", true);
		DispatchDirectly(&message, this);
	}

	// As an input method's text arrives for the field with the keyboard.
	void InputMethod(int32 deleteBefore, int32 deleteAfter, const std::string& commit,
		const std::string& preedit = "", int32 preeditCursor = -1)
	{
		BMessage message(BPrivate::kMsgInputMethod);
		message.AddInt32("delete_before", deleteBefore);
		message.AddInt32("delete_after", deleteAfter);
		message.AddString("commit", commit.c_str());
		message.AddString("preedit", preedit.c_str());
		message.AddInt32("preedit_cursor", preeditCursor);
		DispatchDirectly(&message, this);
	}
};

struct Field {
	HeadlessWindow* window = new HeadlessWindow;
	BTextControl* control = new BTextControl(BRect(0, 0, 299, 23), "input",
		"BF Source Input:", "", NULL);

	Field()
	{
		window->AddChild(control);
		control->SetDivider(110);
		control->MakeFocus(true);
	}

	~Field() { window->Quit(); }

	std::pair<int32, int32> Selection()
	{
		int32 start, end;
		control->GetSelection(&start, &end);
		return {start, end};
	}
};

const char kLeft[] = {B_LEFT_ARROW, 0};
const char kRight[] = {B_RIGHT_ARROW, 0};
const char kHome[] = {B_HOME, 0};
const char kEnd[] = {B_END, 0};
const char kUp[] = {B_UP_ARROW, 0};
const char kBackspace[] = {B_BACKSPACE, 0};
const char kDelete[] = {B_DELETE, 0};
const char kEnter[] = {B_ENTER, 0};
const char kWide[] = "\xE4\xB8\xAD";	// one character of three bytes

}	// namespace

TEST(TextEditingTest, KeysMoveSelectAndDelete)
{
	struct Case {
		const char* initial;
		std::vector<std::pair<const char*, int32>> keys;
		std::string expected;
		std::pair<int32, int32> selection;
	};
	const std::string wide = std::string("a") + kWide + "b";
	const Case cases[] = {
		{"abc", {{kHome, 0}, {"X", 0}}, "Xabc", {1, 1}},
		{"abc", {{kLeft, 0}, {kBackspace, 0}}, "ac", {1, 1}},
		{"abc", {{kHome, 0}, {kDelete, 0}}, "bc", {0, 0}},
		{"abc", {{kHome, 0}, {kBackspace, 0}}, "abc", {0, 0}},
		{"abc", {{kDelete, 0}, {kRight, 0}}, "abc", {3, 3}},
		{"abc", {{kHome, 0}, {kLeft, 0}, {kUp, 0}}, "abc", {0, 0}},
		{"abc", {{kUp, 0}, {kEnd, 0}}, "abc", {3, 3}},
		// Shift extends from the anchor; a plain arrow ends the selection at
		// its own side.
		{"abc", {{kHome, 0}, {kRight, 0}, {kEnd, B_SHIFT_KEY}}, "abc", {1, 3}},
		{"abc", {{kLeft, B_SHIFT_KEY}, {kLeft, B_SHIFT_KEY}}, "abc", {1, 3}},
		{"abc", {{kLeft, B_SHIFT_KEY}, {kLeft, B_SHIFT_KEY}, {kBackspace, 0}}, "a", {1, 1}},
		{"abc", {{kHome, B_SHIFT_KEY}, {kRight, 0}}, "abc", {3, 3}},
		{"abc", {{kHome, B_SHIFT_KEY}, {kLeft, 0}}, "abc", {0, 0}},
		{"abc", {{kLeft, B_SHIFT_KEY}, {"Z", 0}}, "abZ", {3, 3}},
		{"abc", {{kHome, B_SHIFT_KEY}, {kDelete, 0}}, "", {0, 0}},
		{"abc", {{"a", B_CONTROL_KEY}, {"z", 0}}, "z", {1, 1}},
		// Other shortcuts and Enter insert nothing.
		{"abc", {{"q", B_CONTROL_KEY}, {kEnter, 0}}, "abc", {3, 3}},
		// A character of several bytes is stepped over and deleted whole.
		{wide.c_str(), {{kLeft, 0}, {kBackspace, 0}}, "ab", {1, 1}},
		{wide.c_str(), {{kHome, 0}, {kRight, 0}, {kDelete, 0}}, "ab", {1, 1}},
		{wide.c_str(), {{kHome, 0}, {kRight, 0}, {kRight, 0}}, wide, {4, 4}},
		{wide.c_str(), {{kLeft, B_SHIFT_KEY}, {kLeft, B_SHIFT_KEY}}, wide, {1, 5}},
		{"", {{kWide, 0}, {kWide, 0}, {kBackspace, 0}}, kWide, {3, 3}},
		// Ctrl steps over words: the parts of a path, and whole characters
		// beyond ASCII; with Shift it selects, with Backspace or Delete it
		// deletes a word.
		{"/home/me/x.bf", {{kLeft, B_CONTROL_KEY}}, "/home/me/x.bf", {11, 11}},
		{"/home/me/x.bf", {{kLeft, B_CONTROL_KEY}, {kLeft, B_CONTROL_KEY}}, "/home/me/x.bf", {9, 9}},
		{"/home/me/x.bf", {{kHome, 0}, {kRight, B_CONTROL_KEY}, {kRight, B_CONTROL_KEY}},
			"/home/me/x.bf", {8, 8}},
		{"/home/me/x.bf", {{kLeft, B_CONTROL_KEY | B_SHIFT_KEY}, {kLeft, B_CONTROL_KEY | B_SHIFT_KEY}},
			"/home/me/x.bf", {9, 13}},
		{"/home/me/x.bf", {{kBackspace, B_CONTROL_KEY}}, "/home/me/x.", {11, 11}},
		{"/home/me/x.bf", {{kHome, 0}, {kDelete, B_CONTROL_KEY}}, "/me/x.bf", {0, 0}},
		{"a b", {{kBackspace, B_CONTROL_KEY}, {kBackspace, B_CONTROL_KEY}}, "", {0, 0}},
		{wide.c_str(), {{kLeft, B_CONTROL_KEY}}, wide, {0, 0}},
		{"ab cd", {{kLeft, B_CONTROL_KEY | B_SHIFT_KEY}, {kBackspace, B_CONTROL_KEY}}, "ab ", {3, 3}},
	};
	Field field;
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string("from \"") + c.initial + "\" to \"" + c.expected + "\"");
		field.control->SetText(c.initial);
		for (const auto& [bytes, modifiers] : c.keys)
			field.window->Key(bytes, modifiers);
		EXPECT_EQ(field.control->Text(), c.expected);
		EXPECT_EQ(field.Selection(), c.selection);
	}
}

TEST(TextEditingTest, UndoTakesBackTypedWordsAndDeletionRunsOneStepAtATime)
{
	struct Case {
		const char* initial;
		std::vector<std::pair<const char*, int32>> keys;
		std::vector<std::string> undone;	// the text after each Ctrl-Z, latest first
	};
	const char kUndo[] = "z";
	const Case cases[] = {
		// A typed word is one step, and so is the space that ends it.
		{"", {{"a", 0}, {"b", 0}, {" ", 0}, {"c", 0}, {"d", 0}}, {"ab ", ""}},
		{"abc", {{kBackspace, 0}, {kBackspace, 0}}, {"abc"}},
		{"abc", {{kHome, 0}, {kDelete, 0}, {kDelete, 0}}, {"abc"}},
		// A move ends the run; the next edit is a step of its own.
		{"", {{"a", 0}, {"b", 0}, {kLeft, 0}, {"X", 0}}, {"ab", ""}},
		{"abc", {{kBackspace, 0}, {"X", 0}}, {"ab", "abc"}},
		{"abc", {{"a", B_CONTROL_KEY}, {"x", B_CONTROL_KEY}, {"v", 0}}, {"", "abc"}},
		{"/home/me", {{kBackspace, B_CONTROL_KEY}, {kBackspace, B_CONTROL_KEY}}, {"/home/", "/home/me"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string("from \"") + c.initial + "\"");
		Field field;
		field.control->SetText(c.initial);
		for (const auto& [bytes, modifiers] : c.keys)
			field.window->Key(bytes, modifiers);
		std::string done = field.control->Text();
		for (const std::string& text : c.undone) {
			field.window->Key(kUndo, B_CONTROL_KEY);
			EXPECT_EQ(field.control->Text(), text);
		}
		// Both redo keys go forward again, to where the edits left it.
		for (size_t i = 0; i < c.undone.size(); i++)
			field.window->Key(i % 2 == 0 ? "z" : "y", B_CONTROL_KEY | (i % 2 == 0 ? B_SHIFT_KEY : 0));
		EXPECT_EQ(field.control->Text(), done);
		field.window->Key("y", B_CONTROL_KEY);
		EXPECT_EQ(field.control->Text(), done) << "redo went beyond the last edit";
	}

	// A new text from the program is a step too, and an edit after an undo
	// leaves nothing to redo.
	Field field;
	field.control->SetText("/from/the/chooser");
	field.window->Key(kUndo, B_CONTROL_KEY);
	EXPECT_STREQ(field.control->Text(), "");
	field.window->Key("q", 0);
	field.window->Key("y", B_CONTROL_KEY);
	EXPECT_STREQ(field.control->Text(), "q");
	field.window->Key(kUndo, B_CONTROL_KEY);
	field.window->Key(kUndo, B_CONTROL_KEY);
	EXPECT_STREQ(field.control->Text(), "") << "undo went beyond the first edit";
}

TEST(TextEditingTest, ADoubleClickSelectsAWordAndATripleClickTheWholeText)
{
	Field field;
	field.control->SetText("/home/me/my file.bf");
	float left = field.control->TextRect().left;
	auto clickAt = [&](int32 offset, int32 clicks) {
		field.control->Select(offset, offset);
		// Half-way into the character after offset.
		float x = left + 3 + (field.control->StringWidth(field.control->Text(), offset)
			+ field.control->StringWidth(field.control->Text(), offset + 1)) / 2;
		field.window->Mouse(B_MOUSE_DOWN, BPoint(x, 10), clicks);
		field.window->Mouse(B_MOUSE_UP, BPoint(x, 10), clicks);
		return field.Selection();
	};
	struct Case {
		int32 offset;
		int32 clicks;
		std::pair<int32, int32> selection;
	};
	const Case cases[] = {
		{2, 2, {1, 5}},		// "home"
		{10, 2, {9, 11}},	// "my"
		{11, 2, {11, 12}},	// the space
		{16, 2, {16, 17}},	// the dot
		{2, 3, {0, 19}},
		{2, 1, {2, 2}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.clicks) + " clicks at " + std::to_string(c.offset));
		EXPECT_EQ(clickAt(c.offset, c.clicks), c.selection);
	}
}

namespace {

// The offset a click at x puts the cursor at, with the end of the text in view.
int32
OffsetClickedAt(BTextControl* control, float x)
{
	int32 length = (int32)strlen(control->Text());
	control->Select(0, 0);
	control->Select(length, length);
	control->MouseDown(BPoint(x, 5));
	control->MouseUp(BPoint(x, 5));
	int32 start, end;
	control->GetSelection(&start, &end);
	return end;
}

std::string
SourceText(size_t bytes)
{
	static const char kPattern[] = "++++[>++++<-]>.[-] >>,. ";
	std::string text;
	while (text.size() < bytes)
		text += kPattern[text.size() % (sizeof(kPattern) - 1)];
	return text;
}

}	// namespace

TEST(TextEditingTest, AnEditedTextIsPlacedAsTheSameTextMeasuredAnew)
{
	// One field is edited, the other is given the result at once: a click
	// anywhere on either must land on the same offset.
	Field edited;
	BTextControl* fresh = new BTextControl(BRect(0, 40, 299, 63), "fresh", "BF Source Input:",
		"", NULL);
	edited.window->AddChild(fresh);
	fresh->SetDivider(110);

	edited.control->SetText(SourceText(3000).c_str());
	struct Edit {
		int32 start, end;
		const char* typed;
	};
	const Edit edits[] = {
		{1500, 1500, "+"},		// inside a word
		{2990, 2995, ""},		// across a space, near the end
		{20, 20, kWide},
		{2000, 2100, "W  WAV"},	// replaces many words
		{100, 100, "averylongwordthatreachesbeyondthesearchforspacesinbothdirections."},
		{0, 0, "Te"},
	};
	// A click after each edit measures the text again, from the layout of
	// the text before the edit.
	float right = edited.control->TextRect().right - 1;
	for (const Edit& edit : edits) {
		edited.control->Select(edit.start, edit.end);
		edited.window->Key(edit.typed[0] != '\0' ? edit.typed : kBackspace);
		OffsetClickedAt(edited.control, right);
	}
	edited.control->Select(2500, 2500);
	edited.window->Key(kBackspace);
	OffsetClickedAt(edited.control, right);
	edited.window->Key(kDelete);
	OffsetClickedAt(edited.control, right);
	edited.control->Insert(SourceText(500).c_str());
	OffsetClickedAt(edited.control, right);

	fresh->SetText(edited.control->Text());
	BRect field = edited.control->TextRect();
	for (float x = field.left; x <= field.right; x += 2) {
		SCOPED_TRACE("x " + std::to_string(x));
		EXPECT_EQ(OffsetClickedAt(edited.control, x), OffsetClickedAt(fresh, x));
	}
}

TEST(TextEditingTest, TextFromOutsideIsValidUTF8InTheField)
{
	// The same bytes given by SetText, pasted, and typed through the input
	// method; each maximal invalid part becomes one U+FFFD.
	const std::string kR = "\xEF\xBF\xBD";
	struct Case {
		std::string bytes;
		std::string expected;
	};
	const Case cases[] = {
		{"caf\xE9", "caf" + kR},						// Latin-1
		{"caf\xC3\xA9", "caf\xC3\xA9"},				// UTF-8 stays as it is
		{"a\xE4\xB8", "a" + kR},						// cut off at the end
		{"a\xE4\xB8" "b", "a" + kR + "b"},			// cut off inside
		{"\xF0\x9F\x98" "x", kR + "x"},
		{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},	// a character past U+FFFF
		{"\x80\xBF", kR + kR},						// stray continuation bytes
		{"\xC0\xAF", kR + kR},						// overlong
		{"\xE0\x80\xAF", kR + kR + kR},
		{"\xED\xA0\x80", kR + kR + kR},				// a surrogate
		{"\xF4\x90\x80\x80", kR + kR + kR + kR},	// past U+10FFFF
		{"\xFE\xFF", kR + kR},
		{"\xC3\xA9\xC3", "\xC3\xA9" + kR},
	};
	Field field;
	for (const Case& c : cases) {
		SCOPED_TRACE("bytes \"" + c.bytes + "\"");
		field.control->SetText(c.bytes.c_str());
		EXPECT_EQ(field.control->Text(), c.expected) << "by SetText";
		field.control->SetText("");
		field.window->Paste(c.bytes);
		EXPECT_EQ(field.control->Text(), c.expected) << "by paste";
		field.control->SetText("");
		field.window->Key(c.bytes.c_str());
		EXPECT_EQ(field.control->Text(), c.expected) << "by the input method";
		// Drawing needs the positions of every offset: they exist.
		EXPECT_EQ(OffsetClickedAt(field.control, field.control->TextRect().right - 1),
			(int32)c.expected.size());
	}
}

TEST(TextEditingTest, APasteKeepsItsFirstLineAndNoNulBytes)
{
	struct Case {
		std::string pasted;
		std::string expected;
	};
	const Case cases[] = {
		{"/home/me/x.bf\n", "/home/me/x.bf"},		// from a terminal
		{"one\r\ntwo", "one"},
		{"one\rtwo\n", "one"},
		{"\nsecond line", ""},
		{std::string("a\0b\0", 4), "ab"},
		{std::string("\xE9\0\n\xE9", 4), "\xEF\xBF\xBD"},
	};
	Field field;
	for (const Case& c : cases) {
		SCOPED_TRACE("pasted \"" + c.pasted + "\"");
		field.control->SetText("[]");
		field.control->Select(1, 1);
		field.window->Paste(c.pasted);
		EXPECT_EQ(field.control->Text(), "[" + c.expected + "]");
		EXPECT_EQ(field.Selection(), std::make_pair((int32)c.expected.size() + 1,
			(int32)c.expected.size() + 1));
	}
	// SetText keeps a text's line breaks: the application reads up to them.
	field.control->SetText("a\nb");
	EXPECT_STREQ(field.control->Text(), "a\nb");
}

// Beyond its maximum the field keeps the start of what came, up to the last
// whole character that fits: the same whichever way the text arrives. A cut
// rather than a refusal, as desktop fields with a maximum do, so a paste
// never silently leaves the old text standing.
TEST(TextEditingTest, TheMaximumCutsEveryWayInAtACharacterBoundary)
{
	const std::string kEuro = "\xE2\x82\xAC";	// three bytes
	struct Case {
		std::string before;		// the text, with the caret at its end
		std::string incoming;
		std::string expected;
	};
	const Case cases[] = {
		{"", "abcdefghij", "abcdefgh"},
		{"abc", "defghijk", "abcdefgh"},
		{"", "abcdef" + kEuro, "abcdef"},			// the euro sign would end past the maximum
		{"ab", kEuro + kEuro + kEuro, "ab" + kEuro + kEuro},
		{"abcdefgh", "x", "abcdefgh"},				// full: nothing more goes in
		{"", std::string("a\0b\0c\0d\0e\0f\0g\0h\0i", 17), "abcdefgh"},
		{"", "\xE9\xE9\xE9", "\xEF\xBF\xBD\xEF\xBF\xBD"},
	};
	enum Way { kSetText, kPaste, kTyping, kInsert };
	for (Way way : {kSetText, kPaste, kTyping, kInsert}) {
		for (const Case& c : cases) {
			// A C string ends at its first NUL.
			if ((way == kSetText || way == kInsert) && c.incoming.find('\0') != std::string::npos)
				continue;
			SCOPED_TRACE("way " + std::to_string(way) + ", \"" + c.before + "\" + \""
				+ c.incoming + "\"");
			Field field;
			field.control->SetMaxBytes(8);
			field.control->SetText(c.before.c_str());
			if (way == kSetText) {
				field.control->SetText((c.before + c.incoming).c_str());
			} else if (way == kPaste) {
				field.window->Paste(c.incoming);
			} else if (way == kInsert) {
				field.control->Insert(c.incoming.c_str());
			} else {
				// One character a key, as the input method sends them.
				for (size_t at = 0; at < c.incoming.size();) {
					size_t next = at + 1;
					while (next < c.incoming.size() && (c.incoming[next] & 0xc0) == 0x80)
						next++;
					if (c.incoming[at] != '\0')
						field.window->Key(c.incoming.substr(at, next - at).c_str());
					at = next;
				}
			}
			EXPECT_EQ(field.control->Text(), c.expected);
		}
	}

	// A selection makes room; a lower maximum cuts what is there.
	Field field;
	field.control->SetMaxBytes(8);
	field.control->SetText("abcdefgh");
	field.control->Select(2, 5);
	field.window->Paste("XYZW");
	EXPECT_STREQ(field.control->Text(), "abXYZfgh");
	field.control->SetMaxBytes(4);
	EXPECT_STREQ(field.control->Text(), "abXY");
	EXPECT_EQ(field.control->MaxBytes(), 4);

	// A huge paste is read only as far as the field has room for.
	field.control->SetMaxBytes(4095);
	field.control->SetText("");
	field.window->Paste(std::string(50 * 1024 * 1024, 'x'));
	EXPECT_EQ(strlen(field.control->Text()), 4095u);
}

// The history keeps the latest steps only, however many edits came: undoing
// without end stops at the oldest step kept, not at the first edit.
TEST(TextEditingTest, TheUndoHistoryKeepsABoundedNumberOfSteps)
{
	Field field;
	const char kUndo[] = "z";
	const int kWords = 5000;
	for (int word = 0; word < kWords; word++) {
		field.window->Key(word % 2 == 0 ? "a" : "b");
		field.window->Key(" ");
		if ((word + 1) % 1000 == 0)
			field.control->SetText("");
	}
	std::string done = field.control->Text();
	int undone = 0;
	for (std::string before; before != field.control->Text() || undone == 0; undone++) {
		before = field.control->Text();
		field.window->Key(kUndo, B_CONTROL_KEY);
	}
	undone--;	// the last Ctrl-Z changed nothing
	EXPECT_GT(undone, 50) << "the history kept too few steps";
	EXPECT_LT(undone, 2 * kWords) << "the history kept every step";
	EXPECT_NE(field.control->Text(), std::string("")) << "undo went back to the first edit";
	// Everything it kept can be done again, to where the edits left it.
	for (int step = 0; step < undone; step++)
		field.window->Key("y", B_CONTROL_KEY);
	EXPECT_EQ(field.control->Text(), done);

	// Large steps are bounded by their bytes: a thousand texts of 4 KB each.
	Field large;
	for (int text = 0; text < 1000; text++)
		large.control->SetText(std::string(4096, 'a' + text % 26).c_str());
	int largeUndone = 0;
	for (std::string before; before != large.control->Text() || largeUndone == 0; largeUndone++) {
		before = large.control->Text();
		large.window->Key(kUndo, B_CONTROL_KEY);
	}
	EXPECT_LT(largeUndone, 1000) << "the history kept every large step";
	EXPECT_NE(large.control->Text(), std::string(""));
}

TEST(TextEditingTest, ALongTextIsMeasuredInPiecesAsInOneLine)
{
	// Long enough to be measured in several pieces; the pieces' cuts lie
	// near the quarters.
	std::string text = SourceText(600 * 1024);
	std::vector<double> positions;
	EXPECT_TRUE(BPrivate::MeasureOffsets(*be_plain_font, text.c_str(), (int32)text.size(),
		positions));
	ASSERT_EQ(positions.size(), text.size() + 1);
	int32 quarter = (int32)text.size() / 4;
	for (int32 offset : {1, 1000, quarter - 300, quarter - 1, quarter, quarter + 1,
			quarter + 200}) {
		SCOPED_TRACE("offset " + std::to_string(offset));
		EXPECT_NEAR(positions[offset], be_plain_font->StringWidth(text.c_str(), offset), 0.01);
	}
	for (size_t offset = 1; offset < positions.size(); offset++)
		ASSERT_GE(positions[offset], positions[offset - 1]) << "at offset " << offset;
	EXPECT_GT(positions.back(), 1e6) << "a wide line lost its width";
}

TEST(TextEditingTest, RightToLeftTextIsMeasuredAsAWhole)
{
	// "ab " and then three Hebrew letters, which stand right to left.
	const char text[] = "ab \xD7\x90\xD7\x91\xD7\x92";
	std::vector<double> positions;
	EXPECT_FALSE(BPrivate::MeasureOffsets(*be_plain_font, text, (int32)strlen(text),
		positions));
	// A letter's leading edge is its right one: the first letter's is the
	// line's end.
	double width = be_plain_font->StringWidth(text);
	EXPECT_NEAR(positions[3], width, 0.01);
	EXPECT_GT(positions[3], positions[5]);
	EXPECT_GT(positions[5], positions[7]);
	EXPECT_GT(positions[7], positions[2]);
	EXPECT_NEAR(positions.back(), width, 0.01);
}

// An input method's message deletes whole characters around the caret,
// whatever bytes it counted, then puts in its committed text as typing
// does (valid UTF-8, one line, undone as a step); what it composes stays
// out of the text, and the method is told the field's text and caret.
TEST(TextEditingTest, AnInputMethodsTextGoesInAtTheCaret)
{
	Field field;
	field.control->SetText("/tmp/h\u00e9");
	// One byte before the caret is half of the "\u00e9".
	field.window->InputMethod(1, 0, "e\nsecond line");
	EXPECT_STREQ(field.control->Text(), "/tmp/he");
	field.window->InputMethod(0, 0, "\xff!");
	EXPECT_STREQ(field.control->Text(), "/tmp/he\uFFFD!");
	field.window->InputMethod(0, 0, "", "U+e9", 4);
	EXPECT_STREQ(field.control->Text(), "/tmp/he\uFFFD!") << "the composed text went in";
	BPrivate::TextInputState state;
	field.control->DescribeTextInput(&state);
	EXPECT_TRUE(state.active);
	EXPECT_EQ(state.text, "/tmp/he\uFFFD!");
	EXPECT_EQ(state.caret, (int32)state.text.size());
	EXPECT_EQ(state.anchor, state.caret);
	EXPECT_TRUE(field.control->ConvertToWindow(field.control->TextRect()).Contains(
		state.caretRect)) << "the caret's rect is outside the field";

	field.control->Select(0, 0);
	field.window->InputMethod(0, 5, "~/");
	EXPECT_STREQ(field.control->Text(), "~/he\uFFFD!");
	field.window->Key("z", B_CONTROL_KEY);
	EXPECT_STREQ(field.control->Text(), "he\uFFFD!") << "Ctrl+Z did not take the commit back";
}

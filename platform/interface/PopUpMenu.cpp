// SPDX-License-Identifier: MIT
// A pop-up menu is a window of its own while Go runs: a frameless one that
// holds the pointer and the keyboard, drawn as a raised panel with one row
// per item. Go sleeps on its answer as an alert's does; the window that
// calls keeps drawing meanwhile.
#include <PopUpMenu.h>

#include <AppDefs.h>
#include <Font.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <AccessibilityBridge.h>
#include "AccessibleViews.h"
#include "ModalAnswer.h"
#include "WindowPrivate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kItemPadding = 16;
constexpr float kSeparatorHeight = 8;
constexpr float kMinimumWidth = 120;
// Asks a menu opened from the keyboard to highlight its first item.
constexpr uint32 kMsgHighlightFirst = '_MHF';
constexpr char kDownArrow[] = {B_DOWN_ARROW, '\0'};
// A button released this soon after the menu opened is the one that opened it.
constexpr std::chrono::milliseconds kOpeningRelease(300);

// One row of the menu as the window shows it: a copy, since the window may
// still draw a moment after Go has returned and the items have gone.
struct MenuRow {
	std::string label;
	bool separator;
	bool enabled;
	BRect frame;	// in the window's coordinates
};

struct MenuLayout {
	std::vector<MenuRow> rows;
	float width = 0;
	float height = 0;

	int32 RowAt(BPoint point) const
	{
		for (size_t i = 0; i < rows.size(); i++) {
			if (!rows[i].separator && rows[i].frame.Contains(point))
				return (int32)i;
		}
		return -1;
	}

	bool Choosable(int32 row) const
	{
		return row >= 0 && row < (int32)rows.size() && !rows[row].separator
			&& rows[row].enabled;
	}
};

class MenuView;

// One row of the menu, a view of its own, so that assistive tools find each
// item where it is drawn and can choose it.
class MenuRowView : public BView {
public:
	MenuRowView(const MenuLayout& layout, int32 index)
		:
		BView(layout.rows[index].frame, "item", B_FOLLOW_NONE, B_WILL_DRAW),
		fLayout(layout),
		fIndex(index)
	{
		SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	}

	void Draw(BRect) override;
	bool DescribeAccessible(BPrivate::AccessibleNode* node) const override;
	bool DoAccessibleAction() override;

private:
	bool Highlighted() const;

	const MenuLayout& fLayout;
	int32 fIndex;
};

// The menu's panel, which holds the rows.
class MenuView : public BView {
public:
	MenuView(BRect frame, const MenuLayout& layout)
		:
		BView(frame, "menu", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		for (int32 i = 0; i < (int32)layout.rows.size(); i++)
			AddChild(new MenuRowView(layout, i));
	}

	void Highlight(int32 row)
	{
		if (row == fHighlighted)
			return;
		BView* from = fHighlighted >= 0 ? ChildAt(fHighlighted) : NULL;
		BView* to = row >= 0 ? ChildAt(row) : NULL;
		fHighlighted = row;
		if (from != NULL)
			from->Invalidate();
		if (to != NULL)
			to->Invalidate();
		BPrivate::AccessibleViews::ItemHighlighted(from, to);
	}

	int32 Highlighted() const { return fHighlighted; }

	void Draw(BRect) override
	{
		rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
		BRect bounds = Bounds();
		// A raised panel: a dark outline, light above and left, shade below and right.
		SetHighColor(make_color(96, 96, 96));
		StrokeRect(bounds);
		BRect inner = bounds.InsetByCopy(1, 1);
		SetHighColor(make_color(255, 255, 255));
		StrokeLine(inner.LeftBottom(), inner.LeftTop());
		StrokeLine(inner.LeftTop(), inner.RightTop());
		SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
		StrokeLine(inner.RightTop(), inner.RightBottom());
		StrokeLine(inner.RightBottom(), inner.LeftBottom());
	}

	bool DescribeAccessible(BPrivate::AccessibleNode* node) const override
	{
		node->role = BPrivate::AccessibleRole::Menu;
		return true;
	}

private:
	int32 fHighlighted = -1;
};

class MenuWindow : public BWindow {
public:
	MenuWindow(const MenuLayout& layout, std::shared_ptr<BPrivate::ModalAnswer> answer)
		:
		BWindow(BRect(0, 0, layout.width - 1, layout.height - 1), "Menu", B_POPUP_MENU_WINDOW,
			B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_AVOID_FOCUS),
		fLayout(layout),
		fAnswer(answer),
		fOpened(std::chrono::steady_clock::now())
	{
		fView = new MenuView(Bounds(), fLayout);
		AddChild(fView);
	}

	~MenuWindow() override { fAnswer->Give(-1); }

	void DispatchMessage(BMessage* message, BHandler* handler) override
	{
		BPoint where;
		message->FindPoint("where", &where);
		switch (message->what) {
			case B_MOUSE_MOVED:
				fView->Highlight(fLayout.RowAt(where));
				return;
			case B_MOUSE_DOWN:
				// The pointer is the menu's: a press anywhere else closes it.
				if (!Bounds().Contains(where))
					Close(-1);
				else
					fPressed = true;
				return;
			case B_MOUSE_UP:
			{
				int32 row = fLayout.RowAt(where);
				if (fLayout.Choosable(row)
					&& (fPressed || std::chrono::steady_clock::now() - fOpened > kOpeningRelease))
					Close(row);
				return;
			}
			case B_KEY_DOWN:
				Key(message->GetString("bytes", ""));
				return;
			case kMsgHighlightFirst:
				Key(kDownArrow);
				return;
		}
		BWindow::DispatchMessage(message, handler);
	}

private:
	void Key(const char* bytes)
	{
		if (bytes[0] == B_ESCAPE) {
			Close(-1);
		} else if (bytes[0] == B_ENTER || bytes[0] == B_SPACE) {
			if (fLayout.Choosable(fView->Highlighted()))
				Close(fView->Highlighted());
		} else if (bytes[0] == B_UP_ARROW || bytes[0] == B_DOWN_ARROW) {
			// The next choosable row that way, round the ends.
			int32 count = (int32)fLayout.rows.size();
			int32 step = bytes[0] == B_DOWN_ARROW ? 1 : count - 1;
			int32 row = fView->Highlighted() < 0 ? (step == 1 ? count - 1 : 0)
				: fView->Highlighted();
			for (int32 tried = 0; tried < count; tried++) {
				row = (row + step) % count;
				if (fLayout.Choosable(row)) {
					fView->Highlight(row);
					break;
				}
			}
		}
	}

public:
	int32 Highlighted() const { return fView->Highlighted(); }

	void Close(int32 row)
	{
		fAnswer->Give(row);
		Quit();
	}

private:

	const MenuLayout fLayout;
	std::shared_ptr<BPrivate::ModalAnswer> fAnswer;
	MenuView* fView;
	std::chrono::steady_clock::time_point fOpened;
	bool fPressed = false;
};

bool
MenuRowView::Highlighted() const
{
	MenuWindow* window = static_cast<MenuWindow*>(Window());
	return window != NULL && window->Highlighted() == fIndex;
}

void
MenuRowView::Draw(BRect)
{
	const MenuRow& entry = fLayout.rows[fIndex];
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	BRect row = Bounds();
	if (entry.separator) {
		float middle = std::floor((row.top + row.bottom) / 2);
		SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
		StrokeLine(BPoint(row.left + 4, middle), BPoint(row.right - 4, middle));
		SetHighColor(make_color(255, 255, 255));
		StrokeLine(BPoint(row.left + 4, middle + 1), BPoint(row.right - 4, middle + 1));
		return;
	}
	if (Highlighted() && entry.enabled) {
		SetHighColor(tint_color(panel, B_HIGHLIGHT_BACKGROUND_TINT));
		FillRect(row);
	}
	font_height metrics;
	GetFontHeight(&metrics);
	SetHighColor(entry.enabled ? make_color(0, 0, 0) : tint_color(panel, B_DISABLED_LABEL_TINT));
	float baseline = std::floor(row.top + (row.Height() + 1 - metrics.ascent - metrics.descent) / 2
		+ metrics.ascent);
	DrawString(entry.label.c_str(), BPoint(row.left + kItemPadding - 2, baseline));
}

bool
MenuRowView::DescribeAccessible(BPrivate::AccessibleNode* node) const
{
	const MenuRow& entry = fLayout.rows[fIndex];
	if (entry.separator) {
		node->role = BPrivate::AccessibleRole::Separator;
		return true;
	}
	node->role = BPrivate::AccessibleRole::MenuItem;
	node->name = entry.label;
	node->states |= BPrivate::kStateSelectable;
	if (entry.enabled) {
		node->action = "click";
		node->states |= BPrivate::kStateFocusable;
	} else
		node->states &= ~(uint32)(BPrivate::kStateEnabled | BPrivate::kStateSensitive);
	// The highlighted item has the menu's keyboard.
	if (Highlighted())
		node->states |= BPrivate::kStateSelected | BPrivate::kStateFocused;
	return true;
}

bool
MenuRowView::DoAccessibleAction()
{
	if (!fLayout.Choosable(fIndex))
		return false;
	static_cast<MenuWindow*>(Window())->Close(fIndex);
	return true;
}

}	// namespace


BPopUpMenu::BPopUpMenu()
{
}

BPopUpMenu::~BPopUpMenu()
{
	for (BMenuItem* item : fItems)
		delete item;
}

void
BPopUpMenu::AddItem(BMenuItem* item)
{
	if (item != NULL)
		fItems.push_back(item);
}

void
BPopUpMenu::AddSeparatorItem()
{
	fItems.push_back(NULL);
}

int32
BPopUpMenu::CountItems() const
{
	return (int32)fItems.size();
}

BMenuItem*
BPopUpMenu::ItemAt(int32 index) const
{
	return index >= 0 && index < CountItems() ? fItems[index] : NULL;
}

BMenuItem*
BPopUpMenu::Go(BPoint where, bool fromKeyboard)
{
	MenuLayout layout;
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	float rowHeight = std::ceil(metrics.ascent + metrics.descent) + 6;
	float width = kMinimumWidth;
	for (BMenuItem* item : fItems) {
		if (item != NULL)
			width = std::max(width, std::ceil(be_plain_font->StringWidth(item->Label()))
				+ 2 * kItemPadding);
	}
	float top = 3;
	for (BMenuItem* item : fItems) {
		float height = item != NULL ? rowHeight : kSeparatorHeight;
		layout.rows.push_back({item != NULL ? item->Label() : "", item == NULL,
			item != NULL && item->IsEnabled(), BRect(3, top, width - 4, top + height - 1)});
		top += height;
	}
	layout.width = width;
	layout.height = top + 3;

	std::shared_ptr<BPrivate::ModalAnswer> answer = std::make_shared<BPrivate::ModalAnswer>();
	MenuWindow* window = new MenuWindow(layout, answer);
	// Kept on the screen: flipped to the other side of where when it would
	// run past the right or bottom edge.
	BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	float left = where.x + layout.width - 1 > screen.right ? where.x - layout.width + 1 : where.x;
	float upper = where.y + layout.height - 1 > screen.bottom ? where.y - layout.height + 1
		: where.y;
	window->MoveTo(std::max(screen.left, left), std::max(screen.top, upper));

	BWindow* caller = BPrivate::WindowPrivate::CallingWindow(window);
	BMessenger menu(window);
	window->Show();
	if (fromKeyboard)
		menu.SendMessage(kMsgHighlightFirst);
	// From here on the window may be gone at any moment: only answer and
	// the messenger are used.
	bool closing = BPrivate::WindowPrivate::WaitForModal(caller, answer->fd,
		[&answer] { return answer->done.load(); }, true);
	if (closing) {
		// The window was asked to close while its menu was open: the menu
		// goes at once, and the window takes the request once this returns.
		menu.SendMessage(B_QUIT_REQUESTED);
		BMessenger(caller).SendMessage(B_QUIT_REQUESTED);
		return NULL;
	}
	return ItemAt(answer->result);
}

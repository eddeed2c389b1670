// SPDX-License-Identifier: MIT
// The application's two windows laid out without a display: sized to their trees, nothing
// overlapping, no label cut, and the alignments a tidy dialog needs.

#include "WindowTrees.h"

#include <MButton.h>
#include <MCheckBox.h>
#include <MStringView.h>
#include <MTextControl.h>

#include <MView.h>
#include <VGroup.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

BRect InWindow(const BView* view)
{
	return view->ConvertToWindow(view->Bounds());
}

BRect InWindow(const BView* view, BRect rect)
{
	return view->ConvertToWindow(rect);
}

std::string Describe(const BView* view)
{
	const BRect r = InWindow(view);
	return std::string(view->Name() != nullptr ? view->Name() : "?") + " at (" +
		std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
		", " + std::to_string(r.bottom) + ")";
}

// Every view lies inside its parent and no two siblings share a pixel.
void ExpectTidyTree(const BView* view)
{
	const BRect bounds = view->Bounds();
	for (int32 i = 0; i < view->CountChildren(); i++) {
		const BView* child = view->ChildAt(i);
		const BRect frame = child->Frame();
		if (!frame.IsValid())
			continue; // an empty Space
		EXPECT_TRUE(bounds.Contains(frame)) << Describe(child) << " sticks out of " << Describe(view);
		for (int32 j = i + 1; j < view->CountChildren(); j++) {
			const BView* other = view->ChildAt(j);
			EXPECT_FALSE(frame.Intersects(other->Frame()))
				<< Describe(child) << " overlaps " << Describe(other);
		}
		ExpectTidyTree(child);
	}
}

std::vector<BRect> AllFrames(const BView* view)
{
	std::vector<BRect> frames = {InWindow(view)};
	for (int32 i = 0; i < view->CountChildren(); i++)
		for (const BRect& frame : AllFrames(view->ChildAt(i)))
			frames.push_back(frame);
	return frames;
}

float TextWidth(const BView* view, const char* text)
{
	BFont font;
	view->GetFont(&font);
	return font.StringWidth(text);
}

float LineHeight(const BView* view)
{
	font_height height;
	view->GetFontHeight(&height);
	return height.ascent + height.descent;
}

void ExpectButtonFitsLabel(const BButton* button)
{
	const BRect frame = button->Bounds();
	EXPECT_GE(frame.Width() + 1, TextWidth(button, button->Label()) + 8) << Describe(button);
	EXPECT_GE(frame.Height() + 1, LineHeight(button) + 4) << Describe(button);
}

// The window's size is what the tree asks for, read back through Frame() as
// the application's centring does right after AddChild.
void ExpectSizedToTree(MWindow* window, int givenWidth)
{
	BView* root = window->ChildAt(0);
	ASSERT_NE(root, nullptr);
	const minimax limits = window->LayoutRoot()->Limits();
	const BRect frame = window->Frame();
	EXPECT_EQ(frame.IntegerHeight() + 1, limits.minHeight);
	EXPECT_EQ(frame.IntegerWidth() + 1, std::max(givenWidth, limits.minWidth));
	EXPECT_EQ(InWindow(root), window->Bounds()) << "the tree fills the window";
}

class DialogLayout : public testing::Test {
protected:
	void TearDown() override
	{
		for (MWindow* window : fWindows) {
			window->Lock();
			window->Quit();
		}
	}
	MWindow* Keep(MWindow* window)
	{
		fWindows.push_back(window);
		return window;
	}

private:
	std::vector<MWindow*> fWindows;
};

TEST_F(DialogLayout, SetupDialogIsTidy)
{
	const SetupDialog dialog = BuildSetupDialog();
	MWindow* window = Keep(dialog.window);

	ExpectSizedToTree(window, 326);
	ExpectTidyTree(window->ChildAt(0));

	for (MButton* button : {dialog.views.about, dialog.views.cancel, dialog.views.ok})
		ExpectButtonFitsLabel(button);
	ExpectButtonFitsLabel(dialog.views.browseInput);
	ExpectButtonFitsLabel(dialog.views.browseOutput);

	// The entry fields line up, and each Browse button ends where its field ends.
	const BRect inputField = InWindow(dialog.views.input, dialog.views.input->TextRect());
	const BRect outputField = InWindow(dialog.views.output, dialog.views.output->TextRect());
	EXPECT_EQ(inputField.left, outputField.left);
	EXPECT_GE(inputField.left, InWindow(dialog.views.input).left + TextWidth(dialog.views.input, "BF Source Input:"));
	EXPECT_EQ(InWindow(dialog.views.browseInput).right, InWindow(dialog.views.input).right);
	EXPECT_EQ(InWindow(dialog.views.browseOutput).right, InWindow(dialog.views.output).right);
	EXPECT_GT(InWindow(dialog.views.browseInput).left, inputField.left) << "Browse stands at the right end";

	// Reading order: fields and their Browse rows top to bottom, then the
	// flags, then About, Cancel, OK left to right sharing the last row.
	EXPECT_LT(InWindow(dialog.views.input).bottom, InWindow(dialog.views.browseInput).top);
	EXPECT_LT(InWindow(dialog.views.browseInput).bottom, InWindow(dialog.views.output).top);
	EXPECT_LT(InWindow(dialog.views.output).bottom, InWindow(dialog.views.browseOutput).top);
	EXPECT_LT(InWindow(dialog.views.browseOutput).bottom, InWindow(dialog.views.optimize).top);
	EXPECT_LT(InWindow(dialog.views.optimize).bottom, InWindow(dialog.views.leaveSources).top);
	EXPECT_LT(InWindow(dialog.views.leaveSources).bottom, InWindow(dialog.views.about).top);
	EXPECT_LT(InWindow(dialog.views.about).right, InWindow(dialog.views.cancel).left);
	EXPECT_LT(InWindow(dialog.views.cancel).right, InWindow(dialog.views.ok).left);
	EXPECT_LE(std::fabs(dialog.views.about->Bounds().Width() - dialog.views.ok->Bounds().Width()), 1)
		<< "equal weights give equal buttons";
	const BRect filesBox = InWindow(dialog.views.input->Parent()->Parent());
	EXPECT_EQ(InWindow(dialog.views.about).left, filesBox.left) << "the row spans the boxes' width";
	EXPECT_EQ(InWindow(dialog.views.ok).right, filesBox.right);

	const std::vector<BRect> before = AllFrames(window->ChildAt(0));
	window->Relayout();
	EXPECT_EQ(AllFrames(window->ChildAt(0)), before) << "a second layout differs";
}

TEST_F(DialogLayout, ProgressDialogIsTidy)
{
	const ProgressDialog dialog = BuildProgressDialog();
	MWindow* window = Keep(dialog.window);

	ExpectSizedToTree(window, 251);
	ExpectTidyTree(window->ChildAt(0));
	ExpectButtonFitsLabel(dialog.views.close);

	// Markers and labels form two columns, whatever the number of fillers.
	for (size_t row = 0; row < dialog.views.markers.size(); row++) {
		const MStringView* rowLabel = dynamic_cast<MStringView*>(dialog.views.markers[row]->NextSibling());
		ASSERT_NE(rowLabel, nullptr);
		SCOPED_TRACE(rowLabel->Text());
		const BRect marker = InWindow(dialog.views.markers[row]);
		const BRect label = InWindow(rowLabel);
		EXPECT_EQ(marker.left, InWindow(dialog.views.markers[0]).left);
		EXPECT_EQ(label.left, InWindow(dialog.views.markers[0]->NextSibling()).left);
		EXPECT_LT(marker.right, label.left);
		EXPECT_GE(marker.Width() + 1, TextWidth(dialog.views.markers[row], "X ")) << "bold marker fits";
		EXPECT_GE(label.Width() + 1, TextWidth(rowLabel, rowLabel->Text()));
		if (row > 0) {
			EXPECT_LT(InWindow(dialog.views.markers[row - 1]).bottom, marker.top);
		}
	}

	// Close is centred in its row under the box.
	const BRect close = InWindow(dialog.views.close);
	const BRect row = InWindow(dialog.views.close->Parent());
	EXPECT_LE(std::fabs((close.left - row.left) - (row.right - close.right)), 1);
	EXPECT_GT(close.top, InWindow(dialog.views.markers.back()).bottom);

	const std::vector<BRect> before = AllFrames(window->ChildAt(0));
	window->Relayout();
	EXPECT_EQ(AllFrames(window->ChildAt(0)), before) << "a second layout differs";
}

// A tree that leaves the window by itself (RemoveSelf, then delete) is no
// longer the window's to measure or place.
TEST_F(DialogLayout, ATreeThatLeavesByItselfIsNoLongerLaidOut)
{
	MWindow* window = Keep(new MWindow(BRect(50, 50, 300, 50), "Leaving", B_TITLED_WINDOW,
		0, B_CURRENT_WORKSPACE));
	VGroup* tree = new VGroup(new MButton("OK", new BMessage('tsOK')), nullptr);
	window->AddChild(tree);
	ASSERT_EQ(window->LayoutRoot(), tree);
	const BRect laidOut = window->Frame();

	tree->RemoveSelf();
	EXPECT_EQ(window->LayoutRoot(), nullptr);
	delete tree;
	window->Relayout();
	window->FrameResized(laidOut.Width() + 20, laidOut.Height());
	EXPECT_EQ(window->Frame(), laidOut) << "the window was sized to a tree it no longer has";
}

} // namespace

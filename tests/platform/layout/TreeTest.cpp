// SPDX-License-Identifier: MIT
// Layout trees built from the real groups, borders and spaces around leaves
// that are not views, so every frame can be asserted exactly.

#include <HGroup.h>
#include <MBorder.h>
#include <Space.h>
#include <VGroup.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Expected positions are spelled with this constant, so a different group spacing shows up as a
// mismatch in the row and column cases.
constexpr int kGap = 5; // the groups' spacing between neighbours

// The given limits go to the MView base and the natural ones come back through NaturalLimits(), so
// a leaf takes the same path through Limits() as a real control.
class Leaf : public MView {
public:
	Leaf(const char* name, const minimax& natural, const minimax& given = minimax())
		: MView(given), fName(name), fNatural(natural) {}
	std::string Name() const { return fName; }

protected:
	minimax NaturalLimits() override { return fNatural; }

private:
	std::string fName;
	minimax fNatural;
};

// Leaves remember their frames in the group's coordinates; these helpers
// collect them by name.
using Frames = std::map<std::string, layout_rect>;

// Walks groups and borders down to the leaves. A Space matches none of the three casts and is
// skipped, and an empty border passes a null child, for which each cast gives null. Names must be
// unique within a tree, since a repeated name overwrites the earlier frame.
void Collect(MView* item, Frames* frames)
{
	if (Leaf* leaf = dynamic_cast<Leaf*>(item)) {
		(*frames)[leaf->Name()] = leaf->PlacedFrame();
	} else if (MGroup* group = dynamic_cast<MGroup*>(item)) {
		for (int32 i = 0; i < group->CountItems(); i++)
			Collect(group->ItemAt(i), frames);
	} else if (MBorder* border = dynamic_cast<MBorder*>(item)) {
		Collect(border->Child(), frames);
	}
}

// The limits are measured before the frame is handed out, and the frames are read only once Place
// has gone through the whole tree.
Frames PlaceAndCollect(MView* root, layout_rect frame)
{
	root->Limits();
	root->Place(frame);
	Frames frames;
	Collect(root, &frames);
	return frames;
}

// Minimum and maximum are equal on both axes, so any extra room has to show up as an offset
// instead of a larger size.
Leaf* Fixed(const char* name, int width, int height)
{
	return new Leaf(name, minimax(width, height, width, height, 1));
}

// Only the width can grow; the height is fixed, so a taller row centres the leaf.
Leaf* Stretchy(const char* name, int width, int height, float weight = 1)
{
	return new Leaf(name, minimax(width, height, kLayoutUnlimited, height, weight));
}

// The builder is a plain function pointer, which the lambdas convert to because they capture
// nothing. Each run therefore builds its own tree.
struct TreeCase {
	const char* what;
	MView* (*build)();
	layout_rect frame;
	minimax limits;
	Frames frames;
};

// In the first case 105 less the gap of 5 leaves 100. The minima take 20 and the other 80 splits 1
// to 3, so the widths are 30 and 70 and b starts at 35. Its height of 14 is centred in 20, hence y
// = 3. The row's weight is the larger of its items' weights.
const TreeCase kTreeCases[] = {
	{"a row of stretchy items shares by weight",
		[]() -> MView* { return new HGroup(Stretchy("a", 10, 20), Stretchy("b", 10, 14, 3), NULL); },
		{0, 0, 105, 20}, minimax(25, 20, kLayoutUnlimited, 20, 3),
		{{"a", {0, 0, 30, 20}}, {"b", {30 + kGap, 3, 70, 14}}}},
	{"spaces push an item to the row's end",
		[]() -> MView* {
			// Spaces add no gap, or the minimum would be more than 70. They also take all the
			// spare room although the button could stretch: 300 - 70 puts it at 230. In the
			// centring case below, 251 - 60 leaves 191 for two spaces, and the odd pixel goes to
			// the first, giving 96.
			return new HGroup(new Space(), new Space(), new Space(), Stretchy("button", 70, 24), NULL);
		},
		{0, 0, 300, 24}, minimax(70, 24, kLayoutUnlimited, 24, 1),
		{{"button", {230, 0, 70, 24}}}},
	{"spaces around an item centre it",
		[]() -> MView* { return new HGroup(new Space(), Stretchy("close", 60, 24), new Space(), NULL); },
		{0, 0, 251, 24}, minimax(60, 24, kLayoutUnlimited, 24, 1),
		{{"close", {96, 0, 60, 24}}}},
	{"a column stacks rows and gives each the full width",
		[]() -> MView* {
			// Frames are relative to the item's own group, so browse has y = 0 within its row
			// although that row lies 27 pixels down the column.
			return new VGroup(Stretchy("field", 120, 22),
				new HGroup(new Space(), Fixed("browse", 60, 24), NULL), NULL);
		},
		{0, 0, 200, 51}, minimax(120, 22 + kGap + 24, kLayoutUnlimited, 22 + kGap + 24, 1),
		{{"field", {0, 0, 200, 22}}, {"browse", {140, 0, 60, 24}}}},
	{"a given minimax overrides the natural limits",
		[]() -> MView* {
			// The given minimum of 10 by 10 is below the content and is raised to it, while the
			// given maximum of 65536 stands and becomes the row's maximum height. The leaves could
			// then widen, but the spaces take the remaining 120 of 230.
			return new HGroup(new Leaf("marker", minimax(15, 16, 15, 16, 1), minimax(10, 10, 65536, 65536, 1)),
				new Leaf("label", minimax(90, 16, 90, 16, 1), minimax(10, 10, 65536, 65536, 1)),
				new Space(), new Space(), NULL);
		},
		{0, 0, 230, 16}, minimax(15 + kGap + 90, 16, kLayoutUnlimited, 65536, 1),
		{{"marker", {0, 0, 15, 16}}, {"label", {15 + kGap, 0, 90, 16}}}},
	{"a plain border keeps its line and spacing round the child",
		[]() -> MView* { return new MBorder(M_RAISED_BORDER, 5, "", Stretchy("content", 50, 30)); },
		{0, 0, 100, 42}, minimax(62, 42, kLayoutUnlimited, kLayoutUnlimited, 1),
		{{"content", {6, 6, 88, 30}}}},
	{"a frame grows past its child, which keeps its limits and is centred",
		[]() -> MView* { return new MBorder(M_RAISED_BORDER, 5, "", Fixed("content", 50, 30)); },
		{0, 0, 100, 60}, minimax(62, 42, kLayoutUnlimited, kLayoutUnlimited, 1),
		{{"content", {25, 15, 50, 30}}}},
	{"nested borders add up",
		[]() -> MView* {
			// Each border adds a line of 1 to its spacing: 6 a side outside and 3 inside, 18 in
			// all. That turns 50 by 30 into 68 by 48 and leaves 62 of a width of 80. The content's
			// offset is 3, not 9, because it counts from the inner border.
			return new MBorder(M_RAISED_BORDER, 5, "",
				new MBorder(M_DEPRESSED_BORDER, 2, "", Stretchy("content", 50, 30)));
		},
		{0, 0, 80, 48}, minimax(68, 48, kLayoutUnlimited, kLayoutUnlimited, 1),
		{{"content", {3, 3, 62, 30}}}},
};

TEST(LayoutTree, PlacesEveryItemExactly)
{
	for (const TreeCase& c : kTreeCases) {
		SCOPED_TRACE(c.what);
		MView* root = c.build();
		EXPECT_EQ(root->Limits(), c.limits);
		const Frames first = PlaceAndCollect(root, c.frame);
		EXPECT_EQ(first.size(), c.frames.size());
		// The lookup uses at(), which throws for a leaf that was not collected, so a missing item
		// cannot pass as an empty frame.
		for (const auto& [name, expected] : c.frames)
			EXPECT_EQ(first.at(name), expected) << name;
		EXPECT_EQ(PlaceAndCollect(root, c.frame), first) << "a second layout differs";
		// The root is held as an MView, so the cast crosses over to its BView base before
		// deleting. For a root without one it would give null and delete nothing.
		delete dynamic_cast<BView*>(root);
	}
}

TEST(LayoutTree, LabelledBorderMakesRoomForItsLabel)
{
	MBorder files(M_LABELED_BORDER, 7, "Files", Stretchy("content", 40, 20));
	const minimax limits = files.Limits();
	// Works back from the bottom: 20 of content, a line of 2 and the spacing of 7. What remains is
	// the top inset including the label, which keeps the test independent of the font's height.
	const int top = limits.minHeight - 20 - 2 - 7;
	EXPECT_GT(top, 7 + 2) << "the label takes room above the content";
	EXPECT_GT(limits.minWidth, files.StringWidth("Files")) << "the label fits";
	EXPECT_GE(limits.minWidth, 40 + 2 * 9);

	const Frames frames = PlaceAndCollect(&files, {0, 0, 150, limits.minHeight});
	EXPECT_EQ(frames.at("content"), (layout_rect{9, top, 150 - 18, 20}));
}

// A leaf that is also a view, so it can leave its group as views do.
class ViewLeaf : public Leaf, public BView {
public:
	ViewLeaf(const char* name, int width, int height)
		: Leaf(name, minimax(width, height, width, height, 1)),
		  BView(BRect(0, 0, 0, 0), name, B_FOLLOW_NONE, 0) {}
};

TEST(LayoutTree, AnItemThatLeavesIsNoLongerLaidOut)
{
	ViewLeaf* deleted = new ViewLeaf("deleted", 30, 10);
	ViewLeaf* removed = new ViewLeaf("removed", 30, 10);
	// Two ways of leaving are covered: deletion while still attached, and RemoveSelf followed by
	// deletion. If either item were still counted, the limits below would be wider than 20 and
	// higher than 10.
	VGroup group(Fixed("kept", 20, 10), deleted, removed, nullptr);
	delete deleted;
	removed->RemoveSelf();
	delete removed;
	EXPECT_EQ(group.CountItems(), 1);
	EXPECT_EQ(group.Limits(), minimax(20, 10, 20, 10, 1));
	EXPECT_EQ(PlaceAndCollect(&group, {0, 0, 20, 10}),
		(Frames{{"kept", {0, 0, 20, 10}}}));

	ViewLeaf* framed = new ViewLeaf("framed", 30, 10);
	// With no line and no spacing the border's minimum width comes from the child alone, so 0
	// proves that the 30 of the deleted item is gone.
	MBorder border(M_NO_BORDER, 0, "", framed);
	delete framed;
	EXPECT_EQ(border.Child(), nullptr);
	EXPECT_EQ(border.Limits().minWidth, 0) << "an empty border measured a deleted item";
}

} // namespace

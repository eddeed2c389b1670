// SPDX-License-Identifier: MIT
// Minimum and maximum sizes of layout items, and dividing room evenly.
#include <MView.h>

#include <gtest/gtest.h>

namespace {

// The resolved column is what given.ResolvedBy(natural) must return. In each minimax, -1 marks a
// component the caller left open, so the natural one takes its place.
struct ResolveCase {
	const char* what;
	minimax given;
	minimax natural;
	minimax resolved;
};

// Minima settle first and maxima are then lifted to them. With a given minimum of 80 by 30 and a
// natural maximum of 100 by 14, the height maximum of 14 would fall below 30, so it becomes 30.
// The cap works per component: 1 << 30 comes down to kLayoutUnlimited while 1000000 passes
// unchanged.
const ResolveCase kResolveCases[] = {
	{"-1 everywhere takes the natural limits", minimax(), minimax(30, 12, 500, 12, 2),
		minimax(30, 12, 500, 12, 2)},
	{"a minimum below the content is raised to it", minimax(10, 10, 65536, 65536, 1),
		minimax(42, 14, kLayoutUnlimited, 14, 1), minimax(42, 14, 65536, 65536, 1)},
	{"a larger minimum wins", minimax(80, 30, -1, -1, -1), minimax(42, 14, 100, 14, 1),
		minimax(80, 30, 100, 30, 1)},
	{"a maximum below the minimum is raised to it", minimax(-1, -1, 5, 5, 0.5f),
		minimax(42, 14, 100, 100, 1), minimax(42, 14, 42, 14, 0.5f)},
	{"huge maxima are capped", minimax(-1, -1, 1 << 30, 1000000, 1), minimax(1, 1, 1, 1, 1),
		minimax(1, 1, kLayoutUnlimited, 1000000, 1)},
};

TEST(Limits, GivenLimitsAreResolvedAgainstTheContent)
{
	for (const ResolveCase& c : kResolveCases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.given.ResolvedBy(c.natural), c.resolved);
	}
}

// An item with a label column, standing in for a text control.
class LabelledItem : public MView {
public:
	explicit LabelledItem(int labelNeed) : fLabelNeed(labelNeed), fLabelWidth(labelNeed) {}
	int NaturalLabelWidth() override { return fLabelNeed; }
	// A label column can be widened but not squeezed below what the item's own label needs.
	void SetLabelWidth(int width) override { fLabelWidth = std::max(width, fLabelNeed); }
	int LabelWidth() const { return fLabelWidth; }

protected:
	// The minimum follows the current label width, not the natural one, so DivideSame changes what
	// Limits() returns afterwards: 97 + 50 gives the 147 asserted below.
	minimax NaturalLimits() override { return minimax(fLabelWidth + 50, 20, kLayoutUnlimited, 20, 1); }

private:
	int fLabelNeed;
	int fLabelWidth;
};

class PlainItem : public MView {
public:

protected:
	minimax NaturalLimits() override { return minimax(10, 10, 10, 10, 1); }
};

// The MView part sits behind another polymorphic base, so a C-style list
// would pass the wrong address.
struct OtherBase {
	virtual ~OtherBase() = default;
	int padding[4] = {};
};
class SecondBaseItem : public OtherBase, public LabelledItem {
public:
	explicit SecondBaseItem(int labelNeed) : LabelledItem(labelNeed) {}
};

TEST(DivideSame, GivesLabelledItemsTheWidestLabelColumn)
{
	LabelledItem wide(97), narrow(81);
	SecondBaseItem other(60);
	PlainItem plain;
	DivideSame(&narrow, &plain, &other, &wide, NULL);
	EXPECT_EQ(wide.LabelWidth(), 97);
	EXPECT_EQ(narrow.LabelWidth(), 97);
	EXPECT_EQ(other.LabelWidth(), 97);
	EXPECT_EQ(narrow.Limits().minWidth, 147) << "the label column counts in the minimum";

	DivideSame(&narrow, &wide, NULL);
	EXPECT_EQ(narrow.LabelWidth(), 97) << "dividing again changes nothing";
}

TEST(DivideSame, StopsAtTheFirstNull)
{
	LabelledItem first(40), second(70);
	// Had the list been read past the null, first would have been widened to 70.
	DivideSame(&first, nullptr, &second);
	EXPECT_EQ(first.LabelWidth(), 40);
	EXPECT_EQ(second.LabelWidth(), 70);
}

} // namespace

// SPDX-License-Identifier: MIT
#ifndef _STRING_VIEW_H
#define _STRING_VIEW_H

#include <View.h>

/// One line of text drawn in the high colour, aligned in the view.
class BStringView : public BView {
public:
	BStringView(BRect frame, const char* name, const char* text,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
	virtual ~BStringView();

	void SetText(const char* text);
	const char* Text() const;
	void SetAlignment(alignment flag);
	alignment Alignment() const;

	virtual void Draw(BRect updateRect);
	/// The text's width and the font's line height.
	virtual void GetPreferredSize(float* width, float* height);
	virtual bool DescribeAccessible(BPrivate::AccessibleNode* node) const;

private:
	char* fText;
	alignment fAlignment;
};

#endif

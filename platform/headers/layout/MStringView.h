// SPDX-License-Identifier: MIT
#ifndef _M_STRING_VIEW_H
#define _M_STRING_VIEW_H

#include <MView.h>
#include <StringView.h>

/// One line of text as a layout item. It is never narrower than its text in
/// its current font; a change of text or font lays its window out again.
class MStringView : public MView, public BStringView {
public:
	MStringView(const char* text, alignment align = B_ALIGN_LEFT,
		const minimax& limits = minimax());
	virtual ~MStringView();

	void SetText(const char* text);
	virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);

protected:
	minimax NaturalLimits() override;
};

#endif

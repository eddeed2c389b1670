// SPDX-License-Identifier: MIT
#ifndef _M_TEXT_CONTROL_H
#define _M_TEXT_CONTROL_H

#include <MView.h>
#include <TextControl.h>

/// A label and a one-line entry field as a layout item, stretched across its
/// group. DivideSame lines up the fields of several of them.
class MTextControl : public MView, public BTextControl {
public:
	/// An entry field holding `text`, with `label` before it.
	MTextControl(const char* label, const char* text);
	virtual ~MTextControl();

	int NaturalLabelWidth() override;
	void SetLabelWidth(int width) override;

	virtual void SetLabel(const char* label);

protected:
	minimax NaturalLimits() override;
	void PlaceContent() override;

private:
	int fLabelWidth;
	int fPlacedWidth;
};

#endif

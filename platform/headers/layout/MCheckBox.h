// SPDX-License-Identifier: MIT
#ifndef _M_CHECK_BOX_H
#define _M_CHECK_BOX_H

#include <CheckBox.h>
#include <MView.h>

/// A check box as a layout item: its box and label, stretched across its
/// group.
class MCheckBox : public MView, public BCheckBox {
public:
	/// A box that starts on if `state`. With a nonzero `id` each toggle posts
	/// a message of that code to the window; with 0 it posts nothing.
	MCheckBox(const char* label, unsigned long id = 0, bool state = false);
	virtual ~MCheckBox();

	virtual void SetLabel(const char* label);

protected:
	minimax NaturalLimits() override;
};

#endif

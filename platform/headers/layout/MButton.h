// SPDX-License-Identifier: MIT
#ifndef _M_BUTTON_H
#define _M_BUTTON_H

#include <Button.h>
#include <MView.h>

class BHandler;

/// A push button as a layout item. It is never narrower or lower than its
/// label needs; with the default limits it keeps that natural size.
class MButton : public MView, public BButton {
public:
	/// `message` is owned by the button and posted when it is pressed: to
	/// `handler` if given, else to the button's window.
	MButton(const char* label, BMessage* message, BHandler* handler = NULL,
		const minimax& limits = minimax());
	virtual ~MButton();

	virtual void SetLabel(const char* label);

protected:
	minimax NaturalLimits() override;
};

#endif

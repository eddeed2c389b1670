// SPDX-License-Identifier: MIT
#ifndef _SPACE_H
#define _SPACE_H

#include <MView.h>
#include <View.h>

/// The weight of a default Space: so large that Spaces take a group's spare
/// room before items of ordinary weight (around 1.0) get any of it.
constexpr float kSpaceWeight = 1000000.0f;

/// An empty item that takes up spare room along its group: no minimum, no
/// maximum and a weight of kSpaceWeight. Groups keep no gap beside it.
class Space : public MView, public BView {
public:
	Space();
	virtual ~Space();

protected:
	minimax NaturalLimits() override;
};

#endif

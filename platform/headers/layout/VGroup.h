// SPDX-License-Identifier: MIT
#ifndef _V_GROUP_H
#define _V_GROUP_H

#include <MGroup.h>

/// Layout items one below the other, top to bottom in the order given:
/// VGroup(first, second, ..., NULL). Each argument may be a pointer to any
/// layout item.
class VGroup : public MGroup {
public:
	template <typename... Items>
	explicit VGroup(Items... items)
		: MGroup(B_VERTICAL, {layout_list::Item(items)...}) {}
};

#endif

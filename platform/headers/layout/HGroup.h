// SPDX-License-Identifier: MIT
#ifndef _H_GROUP_H
#define _H_GROUP_H

#include <MGroup.h>

/// Layout items side by side, left to right in the order given:
/// HGroup(first, second, ..., NULL). Each argument may be a pointer to any
/// layout item.
class HGroup : public MGroup {
public:
	template <typename... Items>
	explicit HGroup(Items... items)
		: MGroup(B_HORIZONTAL, {layout_list::Item(items)...}) {}
};

#endif

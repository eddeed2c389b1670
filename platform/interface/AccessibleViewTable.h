// SPDX-License-Identifier: MIT
// What the accessible tree keeps beside a view, for what its class does not
// tell: an override of what it is, a description, and the caret and
// selection last reported for a text field. Shared by AccessibleViews.cpp
// and AccessibleViewEvents.cpp; entries go with their view.
#ifndef PLATFORM_INTERFACE_ACCESSIBLE_VIEW_TABLE_H
#define PLATFORM_INTERFACE_ACCESSIBLE_VIEW_TABLE_H

#include <SupportDefs.h>

#include <mutex>
#include <string>
#include <unordered_map>

class BView;

namespace BPrivate {

/// A text control is two objects: its field, named by its token, and its
/// label, named by its token with this bit set.
constexpr uint64 kLabelPart = uint64(1) << 62;

enum class ViewKind {
	None,		// arranges others only
	Panel,
	Label,		// an override's text, its children following it
	StringView,
	Button,
	CheckBox,
	TextControl	// a label and a field
};

struct ViewExtras {
	ViewKind kind = ViewKind::None;	// None: the view's class decides
	std::string name;
	std::string description;
	int32 reportedCaret = -1;		// characters; -1 before the first report
	int32 reportedSelectionStart = -1;
	int32 reportedSelectionEnd = -1;
};

struct ViewTable {
	std::mutex mutex;
	std::unordered_map<const BView*, ViewExtras> views;
};

/// The one table, never destroyed: views may be deleted until the process ends.
ViewTable& TheViewTable();

/// A copy of what is kept for view (the defaults when nothing is).
ViewExtras ExtrasOf(const BView* view);

}	// namespace BPrivate

#endif

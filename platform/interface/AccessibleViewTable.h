// SPDX-License-Identifier: MIT
// What AccessibleViews.cpp and AccessibleViewEvents.cpp share: the table the
// accessible tree keeps beside a view for what its class does not tell (an
// override of what it is, a description, the caret and selection last
// reported for a text field), whose entries go with their view; the tokens
// that name objects; and counting characters, as assistive tools do.
#ifndef PLATFORM_INTERFACE_ACCESSIBLE_VIEW_TABLE_H
#define PLATFORM_INTERFACE_ACCESSIBLE_VIEW_TABLE_H

#include <SupportDefs.h>

#include <mutex>
#include <string>
#include <unordered_map>

class BHandler;
class BView;
class BWindow;

namespace BPrivate {

/// A text control is two objects: its field, named by its token, and its
/// label, named by its token with this bit set.
constexpr uint64 kLabelPart = uint64(1) << 62;

enum class ViewKind {
	None,		// arranges others only, or (in the table) the view's class decides
	Panel,		// an override's name, holding its children
	Label,		// an override's text, its children following it
	Described	// what the view's class says of itself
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
	std::unordered_map<const BWindow*, std::string> windowDescriptions;
};

/// The one table, never destroyed: views may be deleted until the process ends.
ViewTable& TheViewTable();

/// A copy of what is kept for view (the defaults when nothing is).
ViewExtras ExtrasOf(const BView* view);

/// The token of a live handler, which names it to assistive tools.
uint64 TokenOf(const BHandler* handler);

/// How many characters the first bytes bytes of UTF-8 text hold.
int32 CountCharacters(const char* text, int32 bytes);
/// The byte offset of a character offset of UTF-8 text: the start for an
/// offset below 0, at most its end.
int32 ByteOffsetOfCharacter(const std::string& text, int32 characters);

}	// namespace BPrivate

#endif

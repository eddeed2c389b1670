// SPDX-License-Identifier: MIT
// AT-SPI's interfaces on the application's objects. One subtree below
// /org/a11y/atspi/accessible takes every call; each call names its object
// by path, which the tree describes afresh, so nothing is cached here and
// a window that is gone answers with an error. Offsets are characters.
#include "AtspiObjects.h"

#include "Bridge.h"
#include "TextBoundaries.h"

#include <locale.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace BPrivate {

namespace {

// The interfaces as introspection data: the calls that assistive tools make
// of a toolkit's objects. GDBus checks every call's arguments against it.
const char* const kInterfaces = R"xml(<node>
<interface name="org.a11y.atspi.Accessible">
  <property name="Name" type="s" access="read"/>
  <property name="Description" type="s" access="read"/>
  <property name="Parent" type="(so)" access="read"/>
  <property name="ChildCount" type="i" access="read"/>
  <property name="Locale" type="s" access="read"/>
  <property name="AccessibleId" type="s" access="read"/>
  <method name="GetChildAtIndex"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
  <method name="GetChildren"><arg direction="out" type="a(so)"/></method>
  <method name="GetIndexInParent"><arg direction="out" type="i"/></method>
  <method name="GetRelationSet"><arg direction="out" type="a(ua(so))"/></method>
  <method name="GetRole"><arg direction="out" type="u"/></method>
  <method name="GetRoleName"><arg direction="out" type="s"/></method>
  <method name="GetLocalizedRoleName"><arg direction="out" type="s"/></method>
  <method name="GetState"><arg direction="out" type="au"/></method>
  <method name="GetAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetApplication"><arg direction="out" type="(so)"/></method>
  <method name="GetInterfaces"><arg direction="out" type="as"/></method>
</interface>
<interface name="org.a11y.atspi.Application">
  <property name="ToolkitName" type="s" access="read"/>
  <property name="Version" type="s" access="read"/>
  <property name="AtspiVersion" type="s" access="read"/>
  <property name="Id" type="i" access="readwrite"/>
  <method name="GetLocale"><arg direction="in" type="u"/><arg direction="out" type="s"/></method>
  <method name="RegisterEventListener"><arg direction="in" type="s"/></method>
  <method name="DeregisterEventListener"><arg direction="in" type="s"/></method>
  <method name="GetApplicationBusAddress"><arg direction="out" type="s"/></method>
</interface>
<interface name="org.a11y.atspi.Component">
  <method name="Contains"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
  <method name="GetAccessibleAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="(so)"/></method>
  <method name="GetExtents"><arg direction="in" type="u"/><arg direction="out" type="(iiii)"/></method>
  <method name="GetPosition"><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetSize"><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetLayer"><arg direction="out" type="u"/></method>
  <method name="GetMDIZOrder"><arg direction="out" type="n"/></method>
  <method name="GrabFocus"><arg direction="out" type="b"/></method>
  <method name="GetAlpha"><arg direction="out" type="d"/></method>
</interface>
<interface name="org.a11y.atspi.Action">
  <property name="NActions" type="i" access="read"/>
  <method name="GetDescription"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetLocalizedName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetKeyBinding"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetActions"><arg direction="out" type="a(sss)"/></method>
  <method name="DoAction"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Text">
  <property name="CharacterCount" type="i" access="read"/>
  <property name="CaretOffset" type="i" access="read"/>
  <method name="GetStringAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="SetCaretOffset"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="GetTextBeforeOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextAfterOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetCharacterAtOffset"><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetAttributeValue"><arg direction="in" type="i"/><arg direction="in" type="s"/><arg direction="out" type="s"/></method>
  <method name="GetAttributes"><arg direction="in" type="i"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetDefaultAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetCharacterExtents"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetOffsetAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/></method>
  <method name="GetNSelections"><arg direction="out" type="i"/></method>
  <method name="GetSelection"><arg direction="in" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="AddSelection"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="RemoveSelection"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="SetSelection"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="GetRangeExtents"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetAttributeRun"><arg direction="in" type="i"/><arg direction="in" type="b"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetDefaultAttributeSet"><arg direction="out" type="a{ss}"/></method>
</interface>
<interface name="org.a11y.atspi.Cache">
  <method name="GetItems"><arg direction="out" type="a((so)(so)(so)iiassusau)"/></method>
</interface>
<interface name="org.a11y.atspi.EditableText">
  <method name="SetTextContents"><arg direction="in" type="s"/><arg direction="out" type="b"/></method>
  <method name="InsertText"><arg direction="in" type="i"/><arg direction="in" type="s"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="CopyText"><arg direction="in" type="i"/><arg direction="in" type="i"/></method>
  <method name="CutText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="DeleteText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="PasteText"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
</node>)xml";

// These names have to match the interface elements in the XML above letter for letter. They are
// also the keys of the member tables and the entries InterfacesOf hands out, and they are compared
// by content, so a typo shows up as an unknown interface or member at run time.
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kEditableText = "org.a11y.atspi.EditableText";
constexpr const char* kCache = "org.a11y.atspi.Cache";

// AT-SPI's coordinate types and layers.
enum : uint32 {
	// Origin tests for screen and parent by name and treats every other number a caller sends as
	// window coordinates.
	kCoordinatesScreen = 0,
	kCoordinatesWindow = 1,
	kCoordinatesParent = 2
};
// GetLayer answers with the window layer for whatever IsWindow accepts and with the widget layer
// for the rest.
constexpr uint32 kLayerWidget = 3;
constexpr uint32 kLayerWindow = 7;

// The parsed form of kInterfaces, filled by RegisterAtspiObjects before the subtree is registered.
// IntrospectNode reads it without a check, so that order must stay. It is kept for the life of the
// process.
GDBusNodeInfo* sInterfaces = nullptr;

// Ties a kit role to the number GetRole sends and the name GetRoleName sends, so the two answers
// cannot drift apart.
struct RoleEntry {
	AccessibleRole role;
	uint32 atspiRole;
	const char* name;
};

// The application must stay first, because RoleOf falls back to that entry. The order of the
// others does not matter.
const RoleEntry kRoles[] = {
	{AccessibleRole::Application, 75, "application"},
	{AccessibleRole::Frame, 23, "frame"},
	{AccessibleRole::Dialog, 16, "dialog"},
	{AccessibleRole::Alert, 2, "alert"},
	{AccessibleRole::Panel, 39, "panel"},
	{AccessibleRole::Label, 29, "label"},
	{AccessibleRole::PushButton, 43, "push button"},
	{AccessibleRole::CheckBox, 7, "check box"},
	{AccessibleRole::Entry, 79, "entry"},
	{AccessibleRole::Window, 69, "window"},
	{AccessibleRole::Menu, 33, "menu"},
	{AccessibleRole::MenuItem, 35, "menu item"},
	{AccessibleRole::Separator, 50, "separator"}
};

// Searches the table from the front. A role without an entry is reported as an application, so
// callers get a valid reference into static data and need no check.
const RoleEntry&
RoleOf(AccessibleRole role)
{
	for (const RoleEntry& entry : kRoles) {
		if (entry.role == role)
			return entry;
	}
	return kRoles[0];
}

// The kit's states and AT-SPI's numbers for them.
const std::pair<uint32, uint32> kStates[] = {
	{kStateActive, 1},
	{kStateCheckable, 41},
	{kStateChecked, 4},
	{kStateDefault, 39},
	{kStateEditable, 7},
	{kStateEnabled, 8},
	{kStateFocusable, 11},
	{kStateFocused, 12},
	{kStateModal, 16},
	{kStateResizable, 21},
	{kStateSensitive, 24},
	{kStateShowing, 25},
	{kStateSingleLine, 26},
	{kStateVisible, 30},
	{kStateSelectableText, 38},
	{kStateSelectable, 22},
	{kStateSelected, 23}
};

// Packs the node's states into the bit set AT-SPI expects: two 32-bit words, the low one first.
// Kit states are masks of their own, so each is translated through kStates and not copied over.
GVariant*
StatesOf(const AccessibleNode& node)
{
	uint32 words[2] = {0, 0};
	// The word is the number divided by 32 and the bit is the remainder. Checkable is 41, so it
	// sets bit 9 of words[1]; enabled is 8 and sets bit 8 of words[0]. A number of 64 or more
	// would write past the array.
	for (const auto& [state, number] : kStates) {
		if ((node.states & state) != 0)
			words[number / 32] |= 1u << (number % 32);
	}
	// GLib copies the elements, so handing it a local array is fine.
	return g_variant_new_fixed_array(G_VARIANT_TYPE_UINT32, words, 2, sizeof(uint32));
}

// Decides where Origin stops climbing and which layer GetLayer reports. A new window-like role has
// to be added here, or window coordinates inside it would be counted from the wrong object or
// fail.
bool
IsWindow(AccessibleRole role)
{
	return role == AccessibleRole::Frame || role == AccessibleRole::Dialog
		|| role == AccessibleRole::Alert || role == AccessibleRole::Window;
}

// Fills node with the object as it is now. Id 0 stands for the application itself, which is not in
// the tree: it is put together here, with the windows as its children. False means that the tree
// could not describe the object, and callers then treat it as gone.
bool
Describe(Bridge& bridge, accessible_id id, AccessibleNode* node)
{
	if (id != 0)
		return bridge.Tree().Describe(id, node);
	node->role = AccessibleRole::Application;
	node->name = bridge.ApplicationName();
	node->children = bridge.Tree().Windows();
	return true;
}

// Builds an array of object references in the order of ids. The builder is given its type up
// front, so an empty list still becomes a valid empty array.
GVariant*
References(Bridge& bridge, const std::vector<accessible_id>& ids)
{
	GVariantBuilder builder;
	g_variant_builder_init(&builder, G_VARIANT_TYPE("a(so)"));
	for (accessible_id id : ids)
		g_variant_builder_add_value(&builder, bridge.Reference(id));
	return g_variant_builder_end(&builder);
}

// An array without elements cannot tell its type from its contents, so the element type is named
// here.
GVariant*
EmptyAttributes()
{
	return g_variant_new_array(G_VARIANT_TYPE("{ss}"), NULL, 0);
}

// Decides which interfaces an object has. MethodCall, GetInterfaces and the cache all ask here, so
// what is announced and what is accepted agree. The pointers go to static strings and outlive the
// vector.
std::vector<const char*>
InterfacesOf(accessible_id id, const AccessibleNode& node)
{
	std::vector<const char*> interfaces = {kAccessible};
	// The application has no place on the screen, so it gets no Component interface and the
	// handlers for coordinates are not called for it.
	if (id == 0) {
		interfaces.push_back(kApplication);
		return interfaces;
	}
	interfaces.push_back(kComponent);
	// An empty action name is how a node says that it can do nothing; such an object has no Action
	// interface at all, rather than one with zero actions.
	if (!node.action.empty())
		interfaces.push_back(kAction);
	if (node.hasText)
		interfaces.push_back(kText);
	// This hangs on the editable state and not on hasText, so a read-only text offers Text without
	// EditableText.
	if ((node.states & kStateEditable) != 0)
		interfaces.push_back(kEditableText);
	return interfaces;
}

// The top-left corner that coordinates of the given type count from.
bool
Origin(Bridge& bridge, const AccessibleNode& node, uint32 coordinates, int32* x, int32* y)
{
	*x = *y = 0;
	// Extents come from the tree in screen coordinates, so their origin is the zero set above.
	if (coordinates == kCoordinatesScreen)
		return true;
	// A copy, since the climb below overwrites it while the caller's node must stay as it was
	// described.
	AccessibleNode ancestor = node;
	if (coordinates == kCoordinatesParent) {
		// The parent of a window is the application, which has no corner to count from, so a
		// window's parent coordinates equal screen coordinates.
		if (IsWindow(node.role))
			return true;
		if (!Describe(bridge, node.parent, &ancestor))
			return false;
	} else {
		// Climbs to the nearest window. When the node is a window itself the loop does not run and
		// its own corner is the origin.
		while (!IsWindow(ancestor.role)) {
			accessible_id parent = ancestor.parent;
			// Reaching the application means there is no window above the object, so there is no
			// origin to give. A parent that disappears during the climb ends it the same way.
			if (parent == 0 || !Describe(bridge, parent, &ancestor))
				return false;
		}
	}
	*x = ancestor.extents.x;
	*y = ancestor.extents.y;
	return true;
}

// Moves the box and leaves its size alone. A box at (150, 90) with the origin at (100, 50) comes
// out at (50, 40). The argument is a copy, so the caller's box is unchanged.
AccessibleExtents
Relative(AccessibleExtents extents, int32 x, int32 y)
{
	extents.x -= x;
	extents.y -= y;
	return extents;
}

// The left and top edges belong to the box, the right and bottom ones do not: x 10 with width 20
// covers 10 to 29. Neighbours that touch therefore never both claim a point, and an empty box
// contains none.
bool
Contains(const AccessibleExtents& extents, int32 x, int32 y)
{
	return x >= extents.x && y >= extents.y && x < extents.x + extents.width
		&& y < extents.y + extents.height;
}

// The deepest descendant of node under a point on the screen, or 0.
accessible_id
DescendantAt(Bridge& bridge, const AccessibleNode& node, int32 x, int32 y)
{
	// Children are tried from last to first, so where siblings overlap the later one wins.
	for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
		AccessibleNode described;
		// A child that can no longer be described is passed over like one that lies elsewhere, so
		// one closed window does not spoil the whole search.
		if (!Describe(bridge, *child, &described) || !Contains(described.extents, x, y))
			continue;
		// The first child that contains the point settles the answer; earlier siblings are not
		// tried even if nothing deeper is found. A descendant that sticks out of its parent's box
		// is not found through that part.
		accessible_id deeper = DescendantAt(bridge, described, x, y);
		return deeper != 0 ? deeper : *child;
	}
	return 0;
}

// Answers the call with a general failure. An answer uses up the invocation, so the caller must
// return right after and must not answer again.
void
ReturnError(GDBusMethodInvocation* invocation, const char* message)
{
	g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
		message);
}

// One call on one object: the object as the tree describes it now, and the
// call's arguments (NULL for a property).
struct Call {
	// The references in this struct point at locals of MethodCall or GetProperty, so a handler
	// must not keep the struct beyond its own run.
	Bridge& bridge;
	// 0 is the application, as in Describe.
	accessible_id id;
	// Taken once before the handler runs. A handler that changes the object through the tree still
	// sees the old state here.
	const AccessibleNode& node;
	GVariant* parameters;
};

// A method's or a property's answer, or NULL when the object cannot give it.
using Handler = GVariant* (*)(const Call&);

// One row of the tables below. The interface is part of the key because different interfaces use
// the same member name, as GetAttributes of Accessible and of Text.
struct Member {
	const char* interface;
	const char* name;
	Handler handle;
};

// For methods whose whole argument list is one int. The format must match the complete tuple, so
// methods with more arguments unpack them on their own.
int32
IntArgument(const Call& call)
{
	int32 value;
	g_variant_get(call.parameters, "(i)", &value);
	return value;
}

// A NULL locale asks for the current setting without changing it. The string belongs to the C
// library, so callers put it into a GVariant, which copies it, at once.
const char*
CurrentLocale()
{
	const char* locale = setlocale(LC_MESSAGES, NULL);
	return locale != NULL ? locale : "C";
}

// Accessible

GVariant*
GetChildAtIndex(const Call& call)
{
	int32 index = IntArgument(call);
	// An index outside the list becomes an error reply through the NULL result. For an object
	// without children that is every index, 0 included.
	if (index < 0 || index >= (int32)call.node.children.size())
		return nullptr;
	return g_variant_new("(@(so))", call.bridge.Reference(call.node.children[index]));
}

// Sends one entry for each relation, with a single target in it. Two relations of the same type go
// out as two entries and are not merged.
GVariant*
GetRelationSet(const Call& call)
{
	GVariantBuilder builder;
	g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ua(so))"));
	for (const auto& [relation, target] : call.node.relations) {
		// AT-SPI's numbers: 1 is "label for", 2 is "labelled by". Whatever is not LabelFor goes
		// out as 2, so a new kind of relation needs a case here.
		uint32 type = relation == AccessibleRelation::LabelFor ? 1 : 2;
		g_variant_builder_add(&builder, "(u@a(so))", type, References(call.bridge, {target}));
	}
	return g_variant_new("(@a(ua(so)))", g_variant_builder_end(&builder));
}

GVariant*
GetInterfaces(const Call& call)
{
	std::vector<const char*> interfaces = InterfacesOf(call.id, call.node);
	// The length is passed because the vector has no NULL at its end.
	return g_variant_new("(@as)", g_variant_new_strv(interfaces.data(),
		(gssize)interfaces.size()));
}

// Component

// A point given in the call's coordinates, on the screen; false when the
// object has no such origin.
bool
PointArgument(const Call& call, int32* x, int32* y)
{
	uint32 coordinates;
	// x and y first receive the point as the caller sent it and are then shifted. With window
	// coordinates and the window at (100, 50), the point (10, 20) becomes (110, 70), ready to
	// compare with the tree's extents.
	g_variant_get(call.parameters, "(iiu)", x, y, &coordinates);
	int32 originX, originY;
	// On failure x and y still hold the unshifted point, so callers must not use them.
	if (!Origin(call.bridge, call.node, coordinates, &originX, &originY))
		return false;
	*x += originX;
	*y += originY;
	return true;
}

GVariant*
ComponentContains(const Call& call)
{
	int32 x, y;
	if (!PointArgument(call, &x, &y))
		return nullptr;
	// Both the extents and the converted point are in screen coordinates here.
	return g_variant_new("(b)", Contains(call.node.extents, x, y));
}

GVariant*
GetAccessibleAtPoint(const Call& call)
{
	int32 x, y;
	if (!PointArgument(call, &x, &y))
		return nullptr;
	// A point on the object but on none of its children gives the null reference, the same answer
	// as a point outside the object.
	accessible_id found = Contains(call.node.extents, x, y)
		? DescendantAt(call.bridge, call.node, x, y) : 0;
	return g_variant_new("(@(so))", found != 0 ? call.bridge.Reference(found)
		: call.bridge.NullReference());
}

// The object's extents in the coordinates the call names.
bool
ExtentsArgument(const Call& call, AccessibleExtents* extents)
{
	uint32 coordinates;
	g_variant_get(call.parameters, "(u)", &coordinates);
	int32 originX, originY;
	// Fails when the object has no window above it or an ancestor is gone; GetExtents and
	// GetPosition turn that into an error reply.
	if (!Origin(call.bridge, call.node, coordinates, &originX, &originY))
		return false;
	*extents = Relative(call.node.extents, originX, originY);
	return true;
}

GVariant*
GetExtents(const Call& call)
{
	AccessibleExtents extents;
	if (!ExtentsArgument(call, &extents))
		return nullptr;
	// The outer parentheses are the reply's argument list and the inner ones the struct that the
	// interface declares. GetPosition declares two separate ints and so has one pair.
	return g_variant_new("((iiii))", extents.x, extents.y, extents.width, extents.height);
}

GVariant*
GetPosition(const Call& call)
{
	AccessibleExtents extents;
	if (!ExtentsArgument(call, &extents))
		return nullptr;
	return g_variant_new("(ii)", extents.x, extents.y);
}

// Action: each control has one action, at index 0.

GVariant*
GetActions(const Call& call)
{
	GVariantBuilder builder;
	g_variant_builder_init(&builder, G_VARIANT_TYPE("a(sss)"));
	// One entry without a check suffices, as objects with an empty action do not have this
	// interface. The description and key binding fields match what GetActionDescription answers.
	g_variant_builder_add(&builder, "(sss)", call.node.action.c_str(), "", "");
	return g_variant_new("(@a(sss))", g_variant_builder_end(&builder));
}

// An index other than 0 is an error, while an action the tree does not carry out is a normal reply
// of false.
GVariant*
DoAction(const Call& call)
{
	if (IntArgument(call) != 0)
		return nullptr;
	return g_variant_new("(b)", call.bridge.Tree().DoAction(call.id));
}

// Serves GetName and GetLocalizedName alike: the name is sent as the node has it, without
// translation.
GVariant*
GetActionName(const Call& call)
{
	if (IntArgument(call) != 0)
		return nullptr;
	return g_variant_new("(s)", call.node.action.c_str());
}

// Serves both GetDescription and GetKeyBinding, whose signatures are the same.
GVariant*
GetActionDescription(const Call& call)
{
	if (IntArgument(call) != 0)
		return nullptr;
	return g_variant_new("(s)", "");
}

// Text

GVariant*
TextRangeResult(const std::string& text, TextRange range)
{
	// The reply holds the text and the offsets it was cut at, so a caller can go on from there.
	// The temporary string lives until the GVariant has copied it.
	return g_variant_new("(sii)", CharacterSubstring(text, range.start, range.end).c_str(),
		range.start, range.end);
}

// The extents of characters [start, end) on the screen: the box around the
// first and the last.
bool
RangeExtents(Bridge& bridge, accessible_id id, int32 start, int32 end, AccessibleExtents* extents)
{
	AccessibleExtents first, last;
	// The last character is the one before end: for [3, 7) characters 3 and 6 are asked. For an
	// empty range such as [5, 5) the maximum keeps the index at 5 instead of 4.
	if (!bridge.Tree().CharacterExtents(id, start, &first)
		|| !bridge.Tree().CharacterExtents(id, std::max(start, end - 1), &last))
		return false;
	// Both edges are taken from whichever character reaches further, so the box is right even if
	// the last character is drawn left of the first. With x 10, width 8 and x 40, width 6, the
	// right edge is 46 and the width 36.
	int32 right = std::max(first.x + first.width, last.x + last.width);
	int32 bottom = std::max(first.y + first.height, last.y + last.height);
	extents->x = std::min(first.x, last.x);
	extents->y = std::min(first.y, last.y);
	extents->width = right - extents->x;
	extents->height = bottom - extents->y;
	return true;
}

// The characters [start, end) in the given coordinates, all zero when
// they have no place.
GVariant*
RangeExtentsResult(const Call& call, int32 start, int32 end, uint32 coordinates)
{
	AccessibleExtents extents;
	int32 originX, originY;
	// Having no place is an ordinary answer here, not an error as it is in GetExtents.
	if (!RangeExtents(call.bridge, call.id, start, end, &extents)
		|| !Origin(call.bridge, call.node, coordinates, &originX, &originY))
		return g_variant_new("(iiii)", 0, 0, 0, 0);
	extents = Relative(extents, originX, originY);
	return g_variant_new("(iiii)", extents.x, extents.y, extents.width, extents.height);
}

// Equal ends are a bare caret. The selection handlers share this test, so the count, the query and
// the changes agree on what counts as a selection.
bool
HasSelection(const AccessibleNode& node)
{
	return node.selectionStart != node.selectionEnd;
}

GVariant*
GetText(const Call& call)
{
	int32 start, end;
	g_variant_get(call.parameters, "(ii)", &start, &end);
	// The offsets go on as the caller sent them; what happens to a negative or too large one is up
	// to CharacterSubstring.
	return g_variant_new("(s)", CharacterSubstring(call.node.text, start, end).c_str());
}

// GetTextBeforeOffset (-1), GetTextAtOffset (0) and GetTextAfterOffset (1).
template<int kWhere>
GVariant*
GetTextNearOffset(const Call& call)
{
	// Where to look is a template argument because a Handler is a plain function pointer with no
	// room for another parameter; each of the three methods gets its own instance in kMethods.
	int32 offset;
	uint32 boundary;
	g_variant_get(call.parameters, "(iu)", &offset, &boundary);
	return TextRangeResult(call.node.text, RangeAtOffset(call.node.text, offset,
		(TextBoundary)boundary, kWhere));
}

// Granularities are numbered apart from the boundary types of GetTextAtOffset, so this method has
// its own enum and helper.
GVariant*
GetStringAtOffset(const Call& call)
{
	int32 offset;
	uint32 granularity;
	g_variant_get(call.parameters, "(iu)", &offset, &granularity);
	return TextRangeResult(call.node.text, RangeOfGranularity(call.node.text, offset,
		(TextGranularity)granularity));
}

GVariant*
GetCharacterAtOffset(const Call& call)
{
	// The reply is the character's code as a number, not a string.
	return g_variant_new("(i)", (int32)CharacterAt(call.node.text, IntArgument(call)));
}

GVariant*
SetCaretOffset(const Call& call)
{
	int32 offset = IntArgument(call);
	// A selection that starts and ends at the same offset is a caret, so moving the caret also
	// drops any selection there was.
	return g_variant_new("(b)", call.bridge.Tree().Select(call.id, offset, offset));
}

GVariant*
GetSelection(const Call& call)
{
	// A wrong index and a missing selection both read as the empty range (0, 0), without an error.
	if (IntArgument(call) != 0 || !HasSelection(call.node))
		return g_variant_new("(ii)", 0, 0);
	return g_variant_new("(ii)", call.node.selectionStart, call.node.selectionEnd);
}

GVariant*
AddSelection(const Call& call)
{
	// Fails while the node has a selection, judged by the description taken when the call came in.
	// To replace one, a caller uses SetSelection.
	int32 start, end;
	g_variant_get(call.parameters, "(ii)", &start, &end);
	// One selection at most, as the field shows.
	return g_variant_new("(b)", !HasSelection(call.node)
		&& call.bridge.Tree().Select(call.id, start, end));
}

GVariant*
RemoveSelection(const Call& call)
{
	// Selecting from the caret to the caret drops the selection and leaves the caret where it is.
	// The tests before it keep the tree from being asked when there is nothing to remove.
	return g_variant_new("(b)", IntArgument(call) == 0 && HasSelection(call.node)
		&& call.bridge.Tree().Select(call.id, call.node.caret, call.node.caret));
}

GVariant*
SetSelection(const Call& call)
{
	int32 index, start, end;
	g_variant_get(call.parameters, "(iii)", &index, &start, &end);
	// Index 0 is accepted whether or not something is selected already, so unlike AddSelection
	// this also replaces a selection.
	return g_variant_new("(b)", index == 0 && call.bridge.Tree().Select(call.id, start, end));
}

GVariant*
GetCharacterExtents(const Call& call)
{
	int32 offset;
	uint32 coordinates;
	g_variant_get(call.parameters, "(iu)", &offset, &coordinates);
	// A single character is the range [offset, offset + 1), which makes RangeExtents ask for the
	// same character as first and last.
	return RangeExtentsResult(call, offset, offset + 1, coordinates);
}

GVariant*
GetRangeExtents(const Call& call)
{
	int32 start, end;
	uint32 coordinates;
	g_variant_get(call.parameters, "(iiu)", &start, &end, &coordinates);
	return RangeExtentsResult(call, start, end, coordinates);
}

GVariant*
GetOffsetAtPoint(const Call& call)
{
	int32 x, y;
	// Answers -1 where the Component methods would answer with an error. Past this point x and y
	// are screen coordinates, as the tree expects.
	if (!PointArgument(call, &x, &y))
		return g_variant_new("(i)", -1);
	return g_variant_new("(i)", call.bridge.Tree().OffsetAtPoint(call.id, x, y));
}

// The field draws its text in one font and colour: no attributes.
GVariant*
GetTextAttributes(const Call& call)
{
	// The whole text is one run from 0 to its length. The arguments are not read, which lets
	// GetAttributes and GetAttributeRun share this handler although their signatures differ.
	return g_variant_new("(@a{ss}ii)", EmptyAttributes(), 0, CharacterCount(call.node.text));
}

// EditableText

GVariant*
SetTextContents(const Call& call)
{
	const char* text;
	// With & the string is borrowed from the parameters and not copied; it is valid as long as the
	// call's parameters are.
	g_variant_get(call.parameters, "(&s)", &text);
	// Replaces everything from 0 to the character count, not the byte count, of the text as it was
	// described for this call.
	return g_variant_new("(b)", call.bridge.Tree().ReplaceText(call.id, 0,
		CharacterCount(call.node.text), text));
}

GVariant*
InsertText(const Call& call)
{
	int32 position, length;
	const char* text;
	g_variant_get(call.parameters, "(i&si)", &position, &text, &length);
	// The length counts bytes, as ATK's does; a negative one takes it all.
	std::string inserted(text);
	// A length that reaches the end or passes it changes nothing, so the cut below works strictly
	// inside the string.
	if (length >= 0 && length < (int32)inserted.size()) {
		// Finds the last character that starts at or before byte length, so the cut cannot split
		// one. In "aéb" the characters start at bytes 0, 1 and 3: length 2 falls inside the é and
		// leaves "a", length 3 leaves "aé". The + 1 is needed because the search looks before the
		// pointer it gets.
		const char* end = g_utf8_find_prev_char(inserted.c_str(), inserted.c_str() + length + 1);
		inserted.resize(end != NULL ? end - inserted.c_str() : 0);
	}
	// The empty range at position makes the replacement a pure insertion. Position counts
	// characters, although the length counted bytes.
	return g_variant_new("(b)", call.bridge.Tree().ReplaceText(call.id, position, position,
		inserted));
}

// Reads the two offsets that Copy, Cut and Delete have in common. They are neither ordered nor
// limited here.
void
RangeArgument(const Call& call, int32* start, int32* end)
{
	g_variant_get(call.parameters, "(ii)", start, end);
}

GVariant*
CopyText(const Call& call)
{
	int32 start, end;
	RangeArgument(call, &start, &end);
	// False leaves the text in place; CutText makes the same call with true to remove it. The
	// result is dropped because the interface gives CopyText no return value.
	call.bridge.Tree().Copy(call.id, start, end, false);
	// An empty tuple, not NULL: MethodCall would turn NULL into an error reply.
	return g_variant_new("()");
}

GVariant*
CutText(const Call& call)
{
	int32 start, end;
	RangeArgument(call, &start, &end);
	return g_variant_new("(b)", call.bridge.Tree().Copy(call.id, start, end, true));
}

GVariant*
DeleteText(const Call& call)
{
	int32 start, end;
	RangeArgument(call, &start, &end);
	// Deleting is replacing with nothing, so it takes the same path through the tree as typing
	// over a range.
	return g_variant_new("(b)", call.bridge.Tree().ReplaceText(call.id, start, end, ""));
}

GVariant*
PasteText(const Call& call)
{
	return g_variant_new("(b)", call.bridge.Tree().Paste(call.id, IntArgument(call)));
}

// Every method of the objects, by interface.
const Member kMethods[] = {
	{kAccessible, "GetChildAtIndex", GetChildAtIndex},
	{kAccessible, "GetChildren", [](const Call& call) {
		return g_variant_new("(@a(so))", References(call.bridge, call.node.children));
	}},
	{kAccessible, "GetIndexInParent", [](const Call& call) {
		return g_variant_new("(i)", call.node.indexInParent);
	}},
	{kAccessible, "GetRelationSet", GetRelationSet},
	{kAccessible, "GetRole", [](const Call& call) {
		return g_variant_new("(u)", RoleOf(call.node.role).atspiRole);
	}},
	{kAccessible, "GetRoleName", [](const Call& call) {
		return g_variant_new("(s)", RoleOf(call.node.role).name);
	}},
	{kAccessible, "GetLocalizedRoleName", [](const Call& call) {
		// The same untranslated name as GetRoleName gives.
		return g_variant_new("(s)", RoleOf(call.node.role).name);
	}},
	{kAccessible, "GetState", [](const Call& call) {
		return g_variant_new("(@au)", StatesOf(call.node));
	}},
	{kAccessible, "GetAttributes", [](const Call&) {
		return g_variant_new("(@a{ss})", EmptyAttributes());
	}},
	{kAccessible, "GetApplication", [](const Call& call) {
		// Every object belongs to the one application, so the answer is the root, also for the
		// root itself.
		return g_variant_new("(@(so))", call.bridge.Reference(0));
	}},
	{kAccessible, "GetInterfaces", GetInterfaces},

	{kApplication, "GetLocale", [](const Call&) {
		return g_variant_new("(s)", CurrentLocale());
	}},
	// Every event is sent: the bus delivers it only to those who listen.
	{kApplication, "RegisterEventListener", [](const Call&) { return g_variant_new("()"); }},
	{kApplication, "DeregisterEventListener", [](const Call&) { return g_variant_new("()"); }},
	{kApplication, "GetApplicationBusAddress", [](const Call&) {
		return g_variant_new("(s)", "");
	}},

	{kComponent, "Contains", ComponentContains},
	{kComponent, "GetAccessibleAtPoint", GetAccessibleAtPoint},
	{kComponent, "GetExtents", GetExtents},
	{kComponent, "GetPosition", GetPosition},
	{kComponent, "GetSize", [](const Call& call) {
		// A size is the same in every coordinate system, so this needs no origin and cannot fail.
		return g_variant_new("(ii)", call.node.extents.width, call.node.extents.height);
	}},
	{kComponent, "GetLayer", [](const Call& call) {
		return g_variant_new("(u)", IsWindow(call.node.role) ? kLayerWindow : kLayerWidget);
	}},
	{kComponent, "GetMDIZOrder", [](const Call&) { return g_variant_new("(n)", (gint16)0); }},
	{kComponent, "GrabFocus", [](const Call& call) {
		return g_variant_new("(b)", call.bridge.Tree().GrabFocus(call.id));
	}},
	{kComponent, "GetAlpha", [](const Call&) { return g_variant_new("(d)", 1.0); }},

	{kAction, "GetActions", GetActions},
	{kAction, "DoAction", DoAction},
	{kAction, "GetName", GetActionName},
	{kAction, "GetLocalizedName", GetActionName},
	{kAction, "GetDescription", GetActionDescription},
	{kAction, "GetKeyBinding", GetActionDescription},

	{kText, "GetText", GetText},
	{kText, "GetTextBeforeOffset", GetTextNearOffset<-1>},
	{kText, "GetTextAtOffset", GetTextNearOffset<0>},
	{kText, "GetTextAfterOffset", GetTextNearOffset<1>},
	{kText, "GetStringAtOffset", GetStringAtOffset},
	{kText, "GetCharacterAtOffset", GetCharacterAtOffset},
	{kText, "SetCaretOffset", SetCaretOffset},
	{kText, "GetNSelections", [](const Call& call) {
		// At most 1, and in step with GetSelection, which accepts index 0 alone.
		return g_variant_new("(i)", HasSelection(call.node) ? 1 : 0);
	}},
	{kText, "GetSelection", GetSelection},
	{kText, "AddSelection", AddSelection},
	{kText, "RemoveSelection", RemoveSelection},
	{kText, "SetSelection", SetSelection},
	{kText, "GetCharacterExtents", GetCharacterExtents},
	{kText, "GetRangeExtents", GetRangeExtents},
	{kText, "GetOffsetAtPoint", GetOffsetAtPoint},
	{kText, "GetAttributeValue", [](const Call&) { return g_variant_new("(s)", ""); }},
	{kText, "GetAttributes", GetTextAttributes},
	{kText, "GetAttributeRun", GetTextAttributes},
	{kText, "GetDefaultAttributes", [](const Call&) {
		return g_variant_new("(@a{ss})", EmptyAttributes());
	}},
	{kText, "GetDefaultAttributeSet", [](const Call&) {
		return g_variant_new("(@a{ss})", EmptyAttributes());
	}},

	{kEditableText, "SetTextContents", SetTextContents},
	{kEditableText, "InsertText", InsertText},
	{kEditableText, "CopyText", CopyText},
	{kEditableText, "CutText", CutText},
	{kEditableText, "DeleteText", DeleteText},
	{kEditableText, "PasteText", PasteText}
};

// Every readable property, by interface. The Application interface is the
// root's and Text a text's, whatever interface the caller names.
const Member kProperties[] = {
	{kAccessible, "Name", [](const Call& call) {
		// A property's handler returns the bare value, while a method's handler wraps its values
		// in a tuple, because GDBus expects those two forms.
		return g_variant_new_string(call.node.name.c_str());
	}},
	{kAccessible, "Description", [](const Call& call) {
		return g_variant_new_string(call.node.description.c_str());
	}},
	{kAccessible, "Parent", [](const Call& call) {
		// The application's parent is the desktop, which lies outside this process and has no id
		// in the tree, so the bridge supplies that reference separately.
		return call.id == 0 ? call.bridge.DesktopReference()
			: call.bridge.Reference(call.node.parent);
	}},
	{kAccessible, "ChildCount", [](const Call& call) {
		return g_variant_new_int32((int32)call.node.children.size());
	}},
	{kAccessible, "Locale", [](const Call&) { return g_variant_new_string(CurrentLocale()); }},
	{kAccessible, "AccessibleId", [](const Call&) { return g_variant_new_string(""); }},

	{kApplication, "ToolkitName", [](const Call& call) {
		// NULL for any object but the root, which GetProperty reports as an unknown property. The
		// other Application properties do the same.
		return call.id == 0 ? g_variant_new_string("tapesmith platform") : nullptr;
	}},
	{kApplication, "Version", [](const Call& call) {
		return call.id == 0 ? g_variant_new_string(PLATFORM_VERSION) : nullptr;
	}},
	{kApplication, "AtspiVersion", [](const Call& call) {
		return call.id == 0 ? g_variant_new_string("2.1") : nullptr;
	}},
	{kApplication, "Id", [](const Call& call) {
		// The number that was stored through SetProperty.
		return call.id == 0 ? g_variant_new_int32(call.bridge.ApplicationId()) : nullptr;
	}},

	{kAction, "NActions", [](const Call& call) {
		return g_variant_new_int32(call.node.action.empty() ? 0 : 1);
	}},

	{kText, "CharacterCount", [](const Call& call) {
		// The check stands here because GetProperty, unlike MethodCall, does not consult
		// InterfacesOf.
		return call.node.hasText ? g_variant_new_int32(CharacterCount(call.node.text)) : nullptr;
	}},
	{kText, "CaretOffset", [](const Call& call) {
		return call.node.hasText ? g_variant_new_int32(call.node.caret) : nullptr;
	}}
};

using MemberTable = std::map<std::pair<std::string_view, std::string_view>, Handler>;

// The array's length is deduced, so rows can be added to a table without a count to update. The
// keys are views of string literals and stay valid. If two rows had the same interface and name,
// the first would win.
template<size_t kCount>
MemberTable
TableOf(const Member (&members)[kCount])
{
	MemberTable table;
	for (const Member& member : members)
		table.emplace(std::make_pair(member.interface, member.name), member.handle);
	return table;
}

// The handler of interface's member, or NULL.
Handler
Find(const MemberTable& table, const char* interface, const char* name)
{
	// Views compare by content, so names that arrive from the bus match the literals in the
	// tables.
	auto found = table.find(std::make_pair(std::string_view(interface), std::string_view(name)));
	return found != table.end() ? found->second : nullptr;
}

// Built at the first call and then only read. C++ makes that first call safe against others at the
// same time.
const MemberTable&
Methods()
{
	static const MemberTable table = TableOf(kMethods);
	return table;
}

const MemberTable&
Properties()
{
	static const MemberTable table = TableOf(kProperties);
	return table;
}

// Answers a call in three steps: find the object, check that it has the interface, run the
// handler. Each path answers the invocation exactly once and then returns.
void
MethodCall(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
	const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
	Bridge& bridge = *static_cast<Bridge*>(data);
	accessible_id id;
	AccessibleNode node;
	// The id is set by IdOfPath, so the path has to be read before Describe can use it.
	if (!Bridge::IdOfPath(path, &id) || !Describe(bridge, id, &node)) {
		g_dbus_method_invocation_return_dbus_error(invocation,
			"org.freedesktop.DBus.Error.UnknownObject",
			"The object is gone, or its window did not answer in time.");
		return;
	}
	// This check is needed because IntrospectNode offers the same interfaces for every object, so
	// GDBus lets a Text call on a button through to here.
	std::vector<const char*> interfaces = InterfacesOf(id, node);
	if (std::find_if(interfaces.begin(), interfaces.end(), [interface](const char* name) {
			return std::string_view(name) == interface;
		}) == interfaces.end()) {
		g_dbus_method_invocation_return_dbus_error(invocation,
			"org.freedesktop.DBus.Error.UnknownInterface",
			"The object does not have this interface.");
		return;
	}
	Handler handle = Find(Methods(), interface, method);
	// A method without a handler and a handler that declines both end as NULL and get the same
	// error. The Call lives just for this expression.
	GVariant* result = handle != nullptr ? handle(Call{bridge, id, node, parameters}) : nullptr;
	if (result == nullptr) {
		ReturnError(invocation, "The object cannot do this.");
		return;
	}
	// Takes over the handler's result and finishes the invocation.
	g_dbus_method_invocation_return_value(invocation, result);
}

GVariant*
GetProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
	const gchar* property, GError** error, gpointer data)
{
	Bridge& bridge = *static_cast<Bridge*>(data);
	accessible_id id;
	AccessibleNode node;
	if (!Bridge::IdOfPath(path, &id) || !Describe(bridge, id, &node)) {
		// GDBus requires that error is set whenever a getter returns NULL, so both ways of failing
		// here fill it in.
		g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT,
			"The object is gone, or its window did not answer in time.");
		return nullptr;
	}
	Handler handle = Find(Properties(), interface, property);
	// Properties have no arguments, so a handler in kProperties must not touch call.parameters.
	GVariant* value = handle != nullptr ? handle(Call{bridge, id, node, nullptr}) : nullptr;
	if (value == nullptr)
		g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY,
			"The object has no property %s.%s.", interface, property);
	return value;
}

gboolean
SetProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
	const gchar* property, GVariant* value, GError** error, gpointer data)
{
	Bridge& bridge = *static_cast<Bridge*>(data);
	// Set by IdOfPath in the condition below and compared after it succeeded, so the order of
	// those tests matters. The object is not described, as only the application's id can be
	// written.
	accessible_id id;
	// The registry numbers the applications it knows.
	if (Bridge::IdOfPath(path, &id) && id == 0 && strcmp(interface, kApplication) == 0
		&& strcmp(property, "Id") == 0) {
		// GDBus has checked the value against the declared type i, so reading it as an int32 is
		// right.
		bridge.SetApplicationId(g_variant_get_int32(value));
		return TRUE;
	}
	// Reached for every other property and object; a setter that returns FALSE must set the error
	// too.
	g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY,
		"The property %s.%s cannot be set.", interface, property);
	return FALSE;
}

const GDBusInterfaceVTable kInterfaceVTable = {MethodCall, GetProperty, SetProperty, {}};

// Every object of the application at once, for a tool that meets it first.
void
CacheCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
	GVariant*, GDBusMethodInvocation* invocation, gpointer data)
{
	Bridge& bridge = *static_cast<Bridge*>(data);
	if (strcmp(method, "GetItems") != 0) {
		ReturnError(invocation, "The cache cannot do this.");
		return;
	}
	GVariantBuilder items;
	g_variant_builder_init(&items, G_VARIANT_TYPE("a((so)(so)(so)iiassusau)"));
	// Walks the tree from the application down with a stack in place of recursion.
	std::vector<accessible_id> pending = {0};
	while (!pending.empty()) {
		accessible_id id = pending.back();
		pending.pop_back();
		// Made anew for each object, so nothing of the one before carries over.
		AccessibleNode node;
		// An object that is gone is left out together with everything below it, and the rest of
		// the list is still sent.
		if (!Describe(bridge, id, &node))
			continue;
		std::vector<const char*> interfaces = InterfacesOf(id, node);
		// The order is fixed by the type: the object, its application, its parent, index in the
		// parent, number of children, interfaces, name, role, description and states.
		g_variant_builder_add(&items, "(@(so)@(so)@(so)ii@assus@au)", bridge.Reference(id),
			bridge.Reference(0), id == 0 ? bridge.DesktopReference() : bridge.Reference(node.parent),
			node.indexInParent, (int32)node.children.size(),
			g_variant_new_strv(interfaces.data(), (gssize)interfaces.size()), node.name.c_str(),
			RoleOf(node.role).atspiRole, node.description.c_str(), StatesOf(node));
		// Pushed in reverse so that the first child is on top and comes next. For children 3 and 7
		// the stack gets 7, then 3; 3 and all below it are listed before 7.
		pending.insert(pending.end(), node.children.rbegin(), node.children.rend());
	}
	g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a((so)(so)(so)iiassusau))",
		g_variant_builder_end(&items)));
}

// The Cache interface declares no properties, so there is no getter or setter.
const GDBusInterfaceVTable kCacheVTable = {CacheCall, NULL, NULL, {}};

gchar**
EnumerateNodes(GDBusConnection*, const gchar*, const gchar*, gpointer)
{
	// Objects come and go with the windows; calls reach them all the same.
	gchar** nodes = g_new0(gchar*, 2);
	// The second slot, zeroed by g_new0, ends the list. GDBus frees both the strings and the
	// array.
	nodes[0] = g_strdup("root");
	return nodes;
}

GDBusInterfaceInfo**
IntrospectNode(GDBusConnection*, const gchar*, const gchar*, const gchar* node, gpointer)
{
	// No node name means the path of the subtree itself, where no object lives.
	if (node == NULL)
		return NULL;
	// Every interface any object may have: GetInterfaces says which one has which.
	guint count = 0;
	while (sInterfaces->interfaces[count] != NULL)
		count++;
	// One slot more than there are interfaces, all zeroed, so the list ends in NULL however many
	// are filled in.
	GDBusInterfaceInfo** interfaces = g_new0(GDBusInterfaceInfo*, count + 1);
	guint added = 0;
	for (guint i = 0; i < count; i++) {
		// The cache is registered at a path of its own and is left out here. GDBus releases each
		// entry it gets, so each needs a reference of its own, or the shared data would be freed
		// under the next call.
		if (strcmp(sInterfaces->interfaces[i]->name, kCache) != 0)
			interfaces[added++] = g_dbus_interface_info_ref(sInterfaces->interfaces[i]);
	}
	return interfaces;
}

const GDBusInterfaceVTable*
DispatchNode(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
	gpointer* outData, gpointer data)
{
	*outData = data;
	// One table serves every object, since the handlers find out from the path which one is meant.
	// The bridge set as outData arrives as the data argument of MethodCall, GetProperty and
	// SetProperty.
	return &kInterfaceVTable;
}

const GDBusSubtreeVTable kSubtreeVTable = {EnumerateNodes, IntrospectNode, DispatchNode, {}};

}	// namespace


// Puts the objects and the cache on the connection; true means both are there. The bridge is
// passed as a bare pointer with no function to free it, so it has to outlive the registrations.
bool
RegisterAtspiObjects(GDBusConnection* connection, Bridge* bridge)
{
	// Parsed once and kept, so a later call uses the same data again.
	if (sInterfaces == nullptr)
		sInterfaces = g_dbus_node_info_new_for_xml(kInterfaces, NULL);
	if (sInterfaces == nullptr)
		return false;
	GError* error = NULL;
	// The flag lets calls through to paths that EnumerateNodes does not list. Without it only
	// "root" could be reached, since that is the one name listed.
	guint registration = g_dbus_connection_register_subtree(connection,
		"/org/a11y/atspi/accessible", &kSubtreeVTable,
		G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES, bridge, NULL, &error);
	// The text of the error is not used, but it must be freed and set back to NULL before the same
	// variable is passed to the next registration.
	g_clear_error(&error);
	if (registration == 0)
		return false;
	// The lookup returns a pointer into sInterfaces without a new reference, one more reason to
	// keep that data for good.
	registration = g_dbus_connection_register_object(connection, "/org/a11y/atspi/cache",
		g_dbus_node_info_lookup_interface(sInterfaces, kCache), &kCacheVTable, bridge, NULL,
		&error);
	g_clear_error(&error);
	return registration != 0;
}

}	// namespace BPrivate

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
#include <string>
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

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kEditableText = "org.a11y.atspi.EditableText";
constexpr const char* kCache = "org.a11y.atspi.Cache";

// AT-SPI's coordinate types and layers.
enum : uint32 {
	kCoordinatesScreen = 0,
	kCoordinatesWindow = 1,
	kCoordinatesParent = 2
};
constexpr uint32 kLayerWidget = 3;
constexpr uint32 kLayerWindow = 7;

GDBusNodeInfo* sInterfaces = nullptr;

struct RoleEntry {
	AccessibleRole role;
	uint32 atspiRole;
	const char* name;
};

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

GVariant*
StatesOf(const AccessibleNode& node)
{
	uint32 words[2] = {0, 0};
	for (const auto& [state, number] : kStates) {
		if ((node.states & state) != 0)
			words[number / 32] |= 1u << (number % 32);
	}
	return g_variant_new_fixed_array(G_VARIANT_TYPE_UINT32, words, 2, sizeof(uint32));
}

bool
IsWindow(AccessibleRole role)
{
	return role == AccessibleRole::Frame || role == AccessibleRole::Dialog
		|| role == AccessibleRole::Alert || role == AccessibleRole::Window;
}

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

GVariant*
References(Bridge& bridge, const std::vector<accessible_id>& ids)
{
	GVariantBuilder builder;
	g_variant_builder_init(&builder, G_VARIANT_TYPE("a(so)"));
	for (accessible_id id : ids)
		g_variant_builder_add_value(&builder, bridge.Reference(id));
	return g_variant_builder_end(&builder);
}

GVariant*
EmptyAttributes()
{
	return g_variant_new_array(G_VARIANT_TYPE("{ss}"), NULL, 0);
}

std::vector<const char*>
InterfacesOf(accessible_id id, const AccessibleNode& node)
{
	std::vector<const char*> interfaces = {kAccessible};
	if (id == 0) {
		interfaces.push_back(kApplication);
		return interfaces;
	}
	interfaces.push_back(kComponent);
	if (!node.action.empty())
		interfaces.push_back(kAction);
	if (node.hasText)
		interfaces.push_back(kText);
	if ((node.states & kStateEditable) != 0)
		interfaces.push_back(kEditableText);
	return interfaces;
}

// The top-left corner that coordinates of the given type count from.
bool
Origin(Bridge& bridge, const AccessibleNode& node, uint32 coordinates, int32* x, int32* y)
{
	*x = *y = 0;
	if (coordinates == kCoordinatesScreen)
		return true;
	AccessibleNode ancestor = node;
	if (coordinates == kCoordinatesParent) {
		if (IsWindow(node.role))
			return true;
		if (!Describe(bridge, node.parent, &ancestor))
			return false;
	} else {
		while (!IsWindow(ancestor.role)) {
			accessible_id parent = ancestor.parent;
			if (parent == 0 || !Describe(bridge, parent, &ancestor))
				return false;
		}
	}
	*x = ancestor.extents.x;
	*y = ancestor.extents.y;
	return true;
}

AccessibleExtents
Relative(AccessibleExtents extents, int32 x, int32 y)
{
	extents.x -= x;
	extents.y -= y;
	return extents;
}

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
	for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
		AccessibleNode described;
		if (!Describe(bridge, *child, &described) || !Contains(described.extents, x, y))
			continue;
		accessible_id deeper = DescendantAt(bridge, described, x, y);
		return deeper != 0 ? deeper : *child;
	}
	return 0;
}

void
ReturnError(GDBusMethodInvocation* invocation, const char* message)
{
	g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
		message);
}

GVariant*
AccessibleCall(Bridge& bridge, accessible_id id, const AccessibleNode& node, const char* method,
	GVariant* parameters)
{
	if (strcmp(method, "GetChildAtIndex") == 0) {
		int32 index;
		g_variant_get(parameters, "(i)", &index);
		if (index < 0 || index >= (int32)node.children.size())
			return nullptr;
		return g_variant_new("(@(so))", bridge.Reference(node.children[index]));
	}
	if (strcmp(method, "GetChildren") == 0)
		return g_variant_new("(@a(so))", References(bridge, node.children));
	if (strcmp(method, "GetIndexInParent") == 0)
		return g_variant_new("(i)", node.indexInParent);
	if (strcmp(method, "GetRelationSet") == 0) {
		GVariantBuilder builder;
		g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ua(so))"));
		for (const auto& [relation, target] : node.relations) {
			uint32 type = relation == AccessibleRelation::LabelFor ? 1 : 2;
			g_variant_builder_add(&builder, "(u@a(so))", type, References(bridge, {target}));
		}
		return g_variant_new("(@a(ua(so)))", g_variant_builder_end(&builder));
	}
	if (strcmp(method, "GetRole") == 0)
		return g_variant_new("(u)", RoleOf(node.role).atspiRole);
	if (strcmp(method, "GetRoleName") == 0 || strcmp(method, "GetLocalizedRoleName") == 0)
		return g_variant_new("(s)", RoleOf(node.role).name);
	if (strcmp(method, "GetState") == 0)
		return g_variant_new("(@au)", StatesOf(node));
	if (strcmp(method, "GetAttributes") == 0)
		return g_variant_new("(@a{ss})", EmptyAttributes());
	if (strcmp(method, "GetApplication") == 0)
		return g_variant_new("(@(so))", bridge.Reference(0));
	if (strcmp(method, "GetInterfaces") == 0) {
		std::vector<const char*> interfaces = InterfacesOf(id, node);
		return g_variant_new("(@as)", g_variant_new_strv(interfaces.data(),
			(gssize)interfaces.size()));
	}
	return nullptr;
}

GVariant*
ApplicationCall(const char* method)
{
	if (strcmp(method, "GetLocale") == 0) {
		const char* locale = setlocale(LC_MESSAGES, NULL);
		return g_variant_new("(s)", locale != NULL ? locale : "C");
	}
	// Every event is sent: the bus delivers it only to those who listen.
	if (strcmp(method, "RegisterEventListener") == 0
		|| strcmp(method, "DeregisterEventListener") == 0)
		return g_variant_new("()");
	if (strcmp(method, "GetApplicationBusAddress") == 0)
		return g_variant_new("(s)", "");
	return nullptr;
}

GVariant*
ComponentCall(Bridge& bridge, accessible_id id, const AccessibleNode& node, const char* method,
	GVariant* parameters)
{
	if (strcmp(method, "Contains") == 0 || strcmp(method, "GetAccessibleAtPoint") == 0) {
		int32 x, y;
		uint32 coordinates;
		g_variant_get(parameters, "(iiu)", &x, &y, &coordinates);
		int32 originX, originY;
		if (!Origin(bridge, node, coordinates, &originX, &originY))
			return nullptr;
		x += originX;
		y += originY;
		if (strcmp(method, "Contains") == 0)
			return g_variant_new("(b)", Contains(node.extents, x, y));
		accessible_id found = Contains(node.extents, x, y) ? DescendantAt(bridge, node, x, y) : 0;
		return g_variant_new("(@(so))", found != 0 ? bridge.Reference(found)
			: bridge.NullReference());
	}
	if (strcmp(method, "GetExtents") == 0 || strcmp(method, "GetPosition") == 0) {
		uint32 coordinates;
		g_variant_get(parameters, "(u)", &coordinates);
		int32 originX, originY;
		if (!Origin(bridge, node, coordinates, &originX, &originY))
			return nullptr;
		AccessibleExtents extents = Relative(node.extents, originX, originY);
		if (strcmp(method, "GetPosition") == 0)
			return g_variant_new("(ii)", extents.x, extents.y);
		return g_variant_new("((iiii))", extents.x, extents.y, extents.width, extents.height);
	}
	if (strcmp(method, "GetSize") == 0)
		return g_variant_new("(ii)", node.extents.width, node.extents.height);
	if (strcmp(method, "GetLayer") == 0)
		return g_variant_new("(u)", IsWindow(node.role) ? kLayerWindow : kLayerWidget);
	if (strcmp(method, "GetMDIZOrder") == 0)
		return g_variant_new("(n)", (gint16)0);
	if (strcmp(method, "GrabFocus") == 0)
		return g_variant_new("(b)", bridge.Tree().GrabFocus(id));
	if (strcmp(method, "GetAlpha") == 0)
		return g_variant_new("(d)", 1.0);
	return nullptr;
}

GVariant*
ActionCall(Bridge& bridge, accessible_id id, const AccessibleNode& node, const char* method,
	GVariant* parameters)
{
	if (strcmp(method, "GetActions") == 0) {
		GVariantBuilder builder;
		g_variant_builder_init(&builder, G_VARIANT_TYPE("a(sss)"));
		g_variant_builder_add(&builder, "(sss)", node.action.c_str(), "", "");
		return g_variant_new("(@a(sss))", g_variant_builder_end(&builder));
	}
	int32 index;
	g_variant_get(parameters, "(i)", &index);
	if (index != 0)
		return nullptr;
	if (strcmp(method, "DoAction") == 0)
		return g_variant_new("(b)", bridge.Tree().DoAction(id));
	if (strcmp(method, "GetName") == 0 || strcmp(method, "GetLocalizedName") == 0)
		return g_variant_new("(s)", node.action.c_str());
	if (strcmp(method, "GetDescription") == 0 || strcmp(method, "GetKeyBinding") == 0)
		return g_variant_new("(s)", "");
	return nullptr;
}

GVariant*
TextRangeResult(const std::string& text, TextRange range)
{
	return g_variant_new("(sii)", CharacterSubstring(text, range.start, range.end).c_str(),
		range.start, range.end);
}

// The extents of characters [start, end) on the screen: the box around the
// first and the last.
bool
RangeExtents(Bridge& bridge, accessible_id id, int32 start, int32 end, AccessibleExtents* extents)
{
	AccessibleExtents first, last;
	if (!bridge.Tree().CharacterExtents(id, start, &first)
		|| !bridge.Tree().CharacterExtents(id, std::max(start, end - 1), &last))
		return false;
	int32 right = std::max(first.x + first.width, last.x + last.width);
	int32 bottom = std::max(first.y + first.height, last.y + last.height);
	extents->x = std::min(first.x, last.x);
	extents->y = std::min(first.y, last.y);
	extents->width = right - extents->x;
	extents->height = bottom - extents->y;
	return true;
}

GVariant*
TextCall(Bridge& bridge, accessible_id id, const AccessibleNode& node, const char* method,
	GVariant* parameters)
{
	const std::string& text = node.text;
	int32 count = CharacterCount(text);
	bool selected = node.selectionStart != node.selectionEnd;
	if (strcmp(method, "GetText") == 0) {
		int32 start, end;
		g_variant_get(parameters, "(ii)", &start, &end);
		return g_variant_new("(s)", CharacterSubstring(text, start, end).c_str());
	}
	if (strcmp(method, "GetTextBeforeOffset") == 0 || strcmp(method, "GetTextAtOffset") == 0
		|| strcmp(method, "GetTextAfterOffset") == 0) {
		int32 offset;
		uint32 boundary;
		g_variant_get(parameters, "(iu)", &offset, &boundary);
		int where = strcmp(method, "GetTextBeforeOffset") == 0 ? -1
			: strcmp(method, "GetTextAfterOffset") == 0 ? 1 : 0;
		return TextRangeResult(text, RangeAtOffset(text, offset, (TextBoundary)boundary, where));
	}
	if (strcmp(method, "GetStringAtOffset") == 0) {
		int32 offset;
		uint32 granularity;
		g_variant_get(parameters, "(iu)", &offset, &granularity);
		return TextRangeResult(text, RangeOfGranularity(text, offset,
			(TextGranularity)granularity));
	}
	if (strcmp(method, "GetCharacterAtOffset") == 0) {
		int32 offset;
		g_variant_get(parameters, "(i)", &offset);
		return g_variant_new("(i)", (int32)CharacterAt(text, offset));
	}
	if (strcmp(method, "SetCaretOffset") == 0) {
		int32 offset;
		g_variant_get(parameters, "(i)", &offset);
		return g_variant_new("(b)", bridge.Tree().Select(id, offset, offset));
	}
	if (strcmp(method, "GetNSelections") == 0)
		return g_variant_new("(i)", selected ? 1 : 0);
	if (strcmp(method, "GetSelection") == 0) {
		int32 index;
		g_variant_get(parameters, "(i)", &index);
		if (index != 0 || !selected)
			return g_variant_new("(ii)", 0, 0);
		return g_variant_new("(ii)", node.selectionStart, node.selectionEnd);
	}
	if (strcmp(method, "AddSelection") == 0) {
		int32 start, end;
		g_variant_get(parameters, "(ii)", &start, &end);
		// One selection at most, as the field shows.
		return g_variant_new("(b)", !selected && bridge.Tree().Select(id, start, end));
	}
	if (strcmp(method, "RemoveSelection") == 0) {
		int32 index;
		g_variant_get(parameters, "(i)", &index);
		return g_variant_new("(b)", index == 0 && selected
			&& bridge.Tree().Select(id, node.caret, node.caret));
	}
	if (strcmp(method, "SetSelection") == 0) {
		int32 index, start, end;
		g_variant_get(parameters, "(iii)", &index, &start, &end);
		return g_variant_new("(b)", index == 0 && bridge.Tree().Select(id, start, end));
	}
	if (strcmp(method, "GetCharacterExtents") == 0 || strcmp(method, "GetRangeExtents") == 0) {
		int32 start, end;
		uint32 coordinates;
		if (strcmp(method, "GetCharacterExtents") == 0) {
			g_variant_get(parameters, "(iu)", &start, &coordinates);
			end = start + 1;
		} else
			g_variant_get(parameters, "(iiu)", &start, &end, &coordinates);
		AccessibleExtents extents;
		int32 originX, originY;
		if (!RangeExtents(bridge, id, start, end, &extents)
			|| !Origin(bridge, node, coordinates, &originX, &originY))
			return g_variant_new("(iiii)", 0, 0, 0, 0);
		extents = Relative(extents, originX, originY);
		return g_variant_new("(iiii)", extents.x, extents.y, extents.width, extents.height);
	}
	if (strcmp(method, "GetOffsetAtPoint") == 0) {
		int32 x, y;
		uint32 coordinates;
		g_variant_get(parameters, "(iiu)", &x, &y, &coordinates);
		int32 originX, originY;
		if (!Origin(bridge, node, coordinates, &originX, &originY))
			return g_variant_new("(i)", -1);
		return g_variant_new("(i)", bridge.Tree().OffsetAtPoint(id, x + originX, y + originY));
	}
	// The field draws its text in one font and colour: no attributes.
	if (strcmp(method, "GetAttributeValue") == 0)
		return g_variant_new("(s)", "");
	if (strcmp(method, "GetAttributes") == 0 || strcmp(method, "GetAttributeRun") == 0)
		return g_variant_new("(@a{ss}ii)", EmptyAttributes(), 0, count);
	if (strcmp(method, "GetDefaultAttributes") == 0 || strcmp(method, "GetDefaultAttributeSet") == 0)
		return g_variant_new("(@a{ss})", EmptyAttributes());
	return nullptr;
}

GVariant*
EditableTextCall(Bridge& bridge, accessible_id id, const AccessibleNode& node, const char* method,
	GVariant* parameters)
{
	AccessibleTree& tree = bridge.Tree();
	int32 count = CharacterCount(node.text);
	if (strcmp(method, "SetTextContents") == 0) {
		const char* text;
		g_variant_get(parameters, "(&s)", &text);
		return g_variant_new("(b)", tree.ReplaceText(id, 0, count, text));
	}
	if (strcmp(method, "InsertText") == 0) {
		int32 position, length;
		const char* text;
		g_variant_get(parameters, "(i&si)", &position, &text, &length);
		// The length counts bytes, as ATK's does; a negative one takes it all.
		std::string inserted(text);
		if (length >= 0 && length < (int32)inserted.size()) {
			const char* end = g_utf8_find_prev_char(inserted.c_str(), inserted.c_str() + length + 1);
			inserted.resize(end != NULL ? end - inserted.c_str() : 0);
		}
		return g_variant_new("(b)", tree.ReplaceText(id, position, position, inserted));
	}
	int32 start, end;
	if (strcmp(method, "PasteText") == 0) {
		g_variant_get(parameters, "(i)", &start);
		return g_variant_new("(b)", tree.Paste(id, start));
	}
	g_variant_get(parameters, "(ii)", &start, &end);
	if (strcmp(method, "DeleteText") == 0)
		return g_variant_new("(b)", tree.ReplaceText(id, start, end, ""));
	if (strcmp(method, "CutText") == 0)
		return g_variant_new("(b)", tree.Copy(id, start, end, true));
	if (strcmp(method, "CopyText") == 0) {
		tree.Copy(id, start, end, false);
		return g_variant_new("()");
	}
	return nullptr;
}

void
MethodCall(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
	const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
	Bridge& bridge = *static_cast<Bridge*>(data);
	accessible_id id;
	AccessibleNode node;
	if (!Bridge::IdOfPath(path, &id) || !Describe(bridge, id, &node)) {
		g_dbus_method_invocation_return_dbus_error(invocation,
			"org.freedesktop.DBus.Error.UnknownObject",
			"The object is gone, or its window did not answer in time.");
		return;
	}
	std::vector<const char*> interfaces = InterfacesOf(id, node);
	if (std::find_if(interfaces.begin(), interfaces.end(), [interface](const char* name) {
			return strcmp(name, interface) == 0;
		}) == interfaces.end()) {
		g_dbus_method_invocation_return_dbus_error(invocation,
			"org.freedesktop.DBus.Error.UnknownInterface",
			"The object does not have this interface.");
		return;
	}
	GVariant* result = nullptr;
	if (strcmp(interface, kAccessible) == 0)
		result = AccessibleCall(bridge, id, node, method, parameters);
	else if (strcmp(interface, kApplication) == 0)
		result = ApplicationCall(method);
	else if (strcmp(interface, kComponent) == 0)
		result = ComponentCall(bridge, id, node, method, parameters);
	else if (strcmp(interface, kAction) == 0)
		result = ActionCall(bridge, id, node, method, parameters);
	else if (strcmp(interface, kText) == 0)
		result = TextCall(bridge, id, node, method, parameters);
	else if (strcmp(interface, kEditableText) == 0)
		result = EditableTextCall(bridge, id, node, method, parameters);
	if (result == nullptr) {
		ReturnError(invocation, "The object cannot do this.");
		return;
	}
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
		g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT,
			"The object is gone, or its window did not answer in time.");
		return nullptr;
	}
	if (strcmp(interface, kAccessible) == 0) {
		if (strcmp(property, "Name") == 0)
			return g_variant_new_string(node.name.c_str());
		if (strcmp(property, "Description") == 0)
			return g_variant_new_string(node.description.c_str());
		if (strcmp(property, "Parent") == 0) {
			if (id == 0)
				return bridge.DesktopReference();
			return bridge.Reference(node.parent);
		}
		if (strcmp(property, "ChildCount") == 0)
			return g_variant_new_int32((int32)node.children.size());
		if (strcmp(property, "Locale") == 0) {
			const char* locale = setlocale(LC_MESSAGES, NULL);
			return g_variant_new_string(locale != NULL ? locale : "C");
		}
		if (strcmp(property, "AccessibleId") == 0)
			return g_variant_new_string("");
	} else if (strcmp(interface, kApplication) == 0 && id == 0) {
		if (strcmp(property, "ToolkitName") == 0)
			return g_variant_new_string("tapesmith platform");
		if (strcmp(property, "Version") == 0)
			return g_variant_new_string(PLATFORM_VERSION);
		if (strcmp(property, "AtspiVersion") == 0)
			return g_variant_new_string("2.1");
		if (strcmp(property, "Id") == 0)
			return g_variant_new_int32(bridge.ApplicationId());
	} else if (strcmp(interface, kAction) == 0 && strcmp(property, "NActions") == 0)
		return g_variant_new_int32(node.action.empty() ? 0 : 1);
	else if (strcmp(interface, kText) == 0 && node.hasText) {
		if (strcmp(property, "CharacterCount") == 0)
			return g_variant_new_int32(CharacterCount(node.text));
		if (strcmp(property, "CaretOffset") == 0)
			return g_variant_new_int32(node.caret);
	}
	g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY,
		"The object has no property %s.%s.", interface, property);
	return nullptr;
}

gboolean
SetProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
	const gchar* property, GVariant* value, GError** error, gpointer data)
{
	Bridge& bridge = *static_cast<Bridge*>(data);
	accessible_id id;
	// The registry numbers the applications it knows.
	if (Bridge::IdOfPath(path, &id) && id == 0 && strcmp(interface, kApplication) == 0
		&& strcmp(property, "Id") == 0) {
		bridge.SetApplicationId(g_variant_get_int32(value));
		return TRUE;
	}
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
	std::vector<accessible_id> pending = {0};
	while (!pending.empty()) {
		accessible_id id = pending.back();
		pending.pop_back();
		AccessibleNode node;
		if (!Describe(bridge, id, &node))
			continue;
		std::vector<const char*> interfaces = InterfacesOf(id, node);
		g_variant_builder_add(&items, "(@(so)@(so)@(so)ii@assus@au)", bridge.Reference(id),
			bridge.Reference(0), id == 0 ? bridge.DesktopReference() : bridge.Reference(node.parent),
			node.indexInParent, (int32)node.children.size(),
			g_variant_new_strv(interfaces.data(), (gssize)interfaces.size()), node.name.c_str(),
			RoleOf(node.role).atspiRole, node.description.c_str(), StatesOf(node));
		pending.insert(pending.end(), node.children.rbegin(), node.children.rend());
	}
	g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a((so)(so)(so)iiassusau))",
		g_variant_builder_end(&items)));
}

const GDBusInterfaceVTable kCacheVTable = {CacheCall, NULL, NULL, {}};

gchar**
EnumerateNodes(GDBusConnection*, const gchar*, const gchar*, gpointer)
{
	// Objects come and go with the windows; calls reach them all the same.
	gchar** nodes = g_new0(gchar*, 2);
	nodes[0] = g_strdup("root");
	return nodes;
}

GDBusInterfaceInfo**
IntrospectNode(GDBusConnection*, const gchar*, const gchar*, const gchar* node, gpointer)
{
	if (node == NULL)
		return NULL;
	// Every interface any object may have: GetInterfaces says which one has which.
	guint count = 0;
	while (sInterfaces->interfaces[count] != NULL)
		count++;
	GDBusInterfaceInfo** interfaces = g_new0(GDBusInterfaceInfo*, count + 1);
	guint added = 0;
	for (guint i = 0; i < count; i++) {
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
	return &kInterfaceVTable;
}

const GDBusSubtreeVTable kSubtreeVTable = {EnumerateNodes, IntrospectNode, DispatchNode, {}};

}	// namespace


bool
RegisterAtspiObjects(GDBusConnection* connection, Bridge* bridge)
{
	if (sInterfaces == nullptr)
		sInterfaces = g_dbus_node_info_new_for_xml(kInterfaces, NULL);
	if (sInterfaces == nullptr)
		return false;
	GError* error = NULL;
	guint registration = g_dbus_connection_register_subtree(connection,
		"/org/a11y/atspi/accessible", &kSubtreeVTable,
		G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES, bridge, NULL, &error);
	g_clear_error(&error);
	if (registration == 0)
		return false;
	registration = g_dbus_connection_register_object(connection, "/org/a11y/atspi/cache",
		g_dbus_node_info_lookup_interface(sInterfaces, kCache), &kCacheVTable, bridge, NULL,
		&error);
	g_clear_error(&error);
	return registration != 0;
}

}	// namespace BPrivate

// SPDX-License-Identifier: MIT
// Reading the tree through libatspi's calls, each answer copied out and
// freed at once.
#include "AtspiClient.h"

#include <Program.h>

namespace {

// Every object below root, depth first, that has the role (and the name, unless "").
void
CollectAll(const Object& root, AtspiRole role, const std::string& name, std::vector<Object>& found)
{
	// Preorder walk: a match goes in ahead of its own descendants, and root itself is never
	// tested. A match does not stop the descent, so nested matches are found too.
	for (const Object& child : ChildrenOf(root)) {
		if (RoleOf(child) == role && (name.empty() || NameOf(child) == name))
			found.push_back(child);
		CollectAll(child, role, name, found);
	}
}

}	// namespace

std::string
TakeString(gchar* text)
{
	// The copy must be made before the free; a NULL answer becomes "", so callers can't tell a
	// failed call from an empty string.
	std::string result = text != NULL ? text : "";
	g_free(text);
	return result;
}

std::string
NameOf(const Object& object)
{
	return TakeString(atspi_accessible_get_name(object.Get(), NULL));
}

std::string
DescriptionOf(const Object& object)
{
	return TakeString(atspi_accessible_get_description(object.Get(), NULL));
}

AtspiRole
RoleOf(const Object& object)
{
	return atspi_accessible_get_role(object.Get(), NULL);
}

bool
HasState(const Object& object, AtspiStateType state)
{
	// The state set is fetched anew on each call, so a loop that polls this sees changes.
	AtspiStateSet* states = atspi_accessible_get_state_set(object.Get());
	bool has = atspi_state_set_contains(states, state);
	g_object_unref(states);
	return has;
}

std::vector<Object>
ChildrenOf(const Object& object)
{
	std::vector<Object> children;
	int count = atspi_accessible_get_child_count(object.Get(), NULL);
	// A count of zero or less leaves the list empty.
	for (int i = 0; i < count; i++) {
		AtspiAccessible* child = atspi_accessible_get_child_at_index(object.Get(), i, NULL);
		// Missing children are skipped, so a position in the result can differ from the child's
		// index in the tree. Each Object adopts the reference the call returned, without taking
		// another.
		if (child != NULL)
			children.emplace_back(child);
	}
	return children;
}

std::vector<Object>
FindAll(const Object& root, AtspiRole role, const std::string& name)
{
	std::vector<Object> found;
	CollectAll(root, role, name, found);
	return found;
}

Object
Find(const Object& root, AtspiRole role, const std::string& name)
{
	std::vector<Object> found = FindAll(root, role, name);
	// The returned copy takes its own reference before the list drops its references. The whole
	// subtree has been walked by then, even when the first match came early.
	return found.empty() ? Object() : found.front();
}

std::string
TextOf(const Object& object)
{
	AtspiText* text = atspi_accessible_get_text_iface(object.Get());
	if (text == NULL)
		return "<no text interface>";
	// An end offset of -1 means up to the end of the text.
	std::string contents = TakeString(atspi_text_get_text(text, 0, -1, NULL));
	g_object_unref(text);
	return contents;
}

AtspiRect
ExtentsOf(const Object& object, AtspiCoordType coordinates)
{
	// Stays all zero both without a component and when the extents can't be fetched.
	AtspiRect rect = {};
	AtspiComponent* component = atspi_accessible_get_component_iface(object.Get());
	if (component == NULL)
		return rect;
	if (AtspiRect* extents = atspi_component_get_extents(component, coordinates, NULL)) {
		rect = *extents;
		g_free(extents);
	}
	g_object_unref(component);
	return rect;
}

bool
DoAction(const Object& object, const std::string& expectedName)
{
	AtspiAction* action = atspi_accessible_get_action_iface(object.Get());
	if (action == NULL)
		return false;
	// The count is tested first, so index 0 is asked for only when it exists; a wrong name means
	// nothing is performed.
	bool named = atspi_action_get_n_actions(action, NULL) == 1
		&& TakeString(atspi_action_get_action_name(action, 0, NULL)) == expectedName;
	bool done = named && atspi_action_do_action(action, 0, NULL);
	g_object_unref(action);
	return done;
}

bool
WaitUntil(const std::function<bool()>& done, double seconds)
{
	double deadline = MonotonicSeconds() + seconds;
	while (!done()) {
		// The time is looked at only after done() has failed, so done() runs at least once even
		// with zero seconds.
		if (MonotonicSeconds() > deadline)
			return false;
		// Handles every event already pending without blocking, then pauses 20 ms before done() is
		// asked again.
		while (g_main_context_iteration(NULL, FALSE)) {
		}
		Pause(0.02);
	}
	return true;
}

Object
ApplicationOf(int pid)
{
	Object desktop(atspi_get_desktop(0));
	// Applications are the desktop's direct children, so no deeper walk is needed.
	for (const Object& application : ChildrenOf(desktop)) {
		if ((int)atspi_accessible_get_process_id(application.Get(), NULL) == pid)
			return application;
	}
	return Object();
}

std::string
ClicksOnBoxesAndFieldsThatDidNothing(const Object& setup,
	const std::function<void(const Object&)>& clickMiddle)
{
	struct Case {
		AtspiRole role;
		const char* name;
		AtspiStateType state;
		bool turnsOn;	// the click sets the state, or else turns it over
		const char* failure;
	};
	const Case kCases[] = {
		{ATSPI_ROLE_CHECK_BOX, "Optimize", ATSPI_STATE_CHECKED, false, "did not toggle"},
		{ATSPI_ROLE_CHECK_BOX, "Leave C Sources", ATSPI_STATE_CHECKED, false, "did not toggle"},
		{ATSPI_ROLE_ENTRY, "Binary Output:", ATSPI_STATE_FOCUSED, true,
			"did not take the keyboard"},
		{ATSPI_ROLE_ENTRY, "BF Source Input:", ATSPI_STATE_FOCUSED, true,
			"did not take the keyboard"},
	};
	std::string failures;
	for (const Case& control : kCases) {
		Object found = Find(setup, control.role, control.name);
		if (!found) {
			failures += std::string("no \"") + control.name + "\" in the setup window\n";
			continue;
		}
		// Must be worked out before the click: a checked box gives false, an unchecked one true,
		// while a field is expected to end up focused whatever it was.
		bool after = control.turnsOn || !HasState(found, control.state);
		clickMiddle(found);
		// A control that never reacts uses up the default 15 seconds, and the loop still goes on
		// to the next one.
		if (!WaitUntil([&] { return HasState(found, control.state) == after; }))
			failures += std::string("a click on \"") + control.name + "\" " + control.failure + "\n";
	}
	return failures;
}

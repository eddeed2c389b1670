// SPDX-License-Identifier: MIT
#ifndef ATSPI_CLIENT_H
#define ATSPI_CLIENT_H

// The accessibility tree as a screen reader reads it, through the AT-SPI
// client library (libatspi): the objects of the app's windows, their roles,
// names, states, text, extents and actions. atspi_init() must have run.

#include <atspi/atspi.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// One reference to an accessible object.
class Object {
public:
	Object() = default;
	explicit Object(AtspiAccessible* adopted) : fObject(adopted) {}
	Object(const Object& other) : fObject(other.fObject) { Ref(); }
	Object& operator=(Object other)
	{
		std::swap(fObject, other.fObject);
		return *this;
	}
	~Object()
	{
		if (fObject != NULL)
			g_object_unref(fObject);
	}

	AtspiAccessible* Get() const { return fObject; }
	explicit operator bool() const { return fObject != NULL; }

private:
	void Ref()
	{
		if (fObject != NULL)
			g_object_ref(fObject);
	}

	AtspiAccessible* fObject = NULL;
};

/// The text, freed.
std::string TakeString(gchar* text);
std::string NameOf(const Object& object);
std::string DescriptionOf(const Object& object);
AtspiRole RoleOf(const Object& object);
bool HasState(const Object& object, AtspiStateType state);
std::vector<Object> ChildrenOf(const Object& object);
/// Every object below root, depth first, that has the role (and the name,
/// unless "").
std::vector<Object> FindAll(const Object& root, AtspiRole role, const std::string& name = "");
/// The first of FindAll, or none.
Object Find(const Object& root, AtspiRole role, const std::string& name = "");
/// The whole text, or "<no text interface>".
std::string TextOf(const Object& object);
/// Zero when the object has no component.
AtspiRect ExtentsOf(const Object& object, AtspiCoordType coordinates = ATSPI_COORD_TYPE_SCREEN);
/// Does the object's one action, which must be named expectedName.
bool DoAction(const Object& object, const std::string& expectedName);
/// Runs the main context, where libatspi delivers events, until done()
/// holds (true) or the time is up (false).
bool WaitUntil(const std::function<bool()>& done, double seconds = 15);
/// The application in the registry that process pid runs, if any.
Object ApplicationOf(int pid);
/// Clicks, through clickMiddle, each check box and text field of the setup
/// window; says, a line each, what was missing or did not act (a box that
/// did not toggle, a field that did not take the keyboard); "" when all did.
std::string ClicksOnBoxesAndFieldsThatDidNothing(const Object& setup,
	const std::function<void(const Object&)>& clickMiddle);

#endif

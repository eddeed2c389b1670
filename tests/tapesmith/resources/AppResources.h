// SPDX-License-Identifier: MIT
#ifndef APP_RESOURCES_H
#define APP_RESOURCES_H

#include <SupportDefs.h>

#include <string>
#include <vector>

/// One resource of an executable, copied out of its BResources.
struct AppResource {
	type_code type;
	int32 id;
	std::string name;
	std::string data;
};

/// Every resource of the executable at path, in stored order; empty when the
/// file cannot be read or has no resources.
std::vector<AppResource> ReadResources(const std::string& path);

/// The data of the resource with this type and id; empty when there is none.
std::string ResourceData(const std::string& path, type_code type, int32 id);

/// The executables that carry the application's resources.
std::vector<std::string> ResourceCarriers();

#endif

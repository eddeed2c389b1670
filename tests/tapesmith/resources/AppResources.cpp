// SPDX-License-Identifier: MIT
// Reading the resources attached to an executable with listres.
#include "AppResources.h"

#include <File.h>
#include <Resources.h>

// Copies the resources out of the store as plain values, so what a caller gets no longer depends
// on the file or the BResources opened for the call; each lookup by type and id reads the whole
// list afresh and takes the first match.
std::vector<AppResource>
ReadResources(const std::string& path)
{
	std::vector<AppResource> resources;
	BFile file(path.c_str(), B_READ_ONLY);
	BResources store;
	if (file.InitCheck() != B_OK || store.SetTo(&file) != B_OK)
		return resources;

	type_code type;
	int32 id;
	const char* name;
	size_t size;
	for (int32 index = 0; store.GetResourceInfo(index, &type, &id, &name, &size); index++) {
		// Building the string with an explicit size keeps NUL bytes, such as those of a version
		// record.
		const void* data = store.LoadResource(type, id, &size);
		resources.push_back({ type, id, name, std::string(static_cast<const char*>(data), size) });
	}
	return resources;
}


std::string
ResourceData(const std::string& path, type_code type, int32 id)
{
	for (const AppResource& resource : ReadResources(path)) {
		if (resource.type == type && resource.id == id)
			return resource.data;
	}
	return "";
}


std::vector<std::string>
ResourceCarriers()
{
	return { TAPESMITH_PATH, TAPESMITH_BUILD_PATH };
}

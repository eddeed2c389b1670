// SPDX-License-Identifier: MIT
// The runtime template, read from the running executable's own resources.

#include "RuntimeTemplate.h"

#include <Application.h>
#include <File.h>
#include <Resources.h>
#include <Roster.h>

#include <string.h>

RuntimeTemplate
LoadRuntimeTemplate()
{
	// The application may be quitting on another thread: its lock keeps it
	// alive while the info is read, and locking one that is gone fails.
	BApplication* application = be_app;
	if (application == NULL || !application->Lock())
		return {"", "cannot load the runtime template: there is no application object."};
	app_info info;
	application->GetAppInfo(&info);
	application->Unlock();
	std::string executable = info.ref.path != NULL ? info.ref.path : "the application";
	BFile applicationFile(&info.ref, B_READ_ONLY);
	BResources resources;
	resources.SetTo(&applicationFile, false);
	size_t size = 0;
	const char* text = static_cast<const char*>(
		resources.LoadResource(B_STRING_TYPE, "bf.cpp", &size));
	if (text == NULL) {
		return {"", "cannot load the runtime template: " + executable
			+ " has no 'CSTR' resource named bf.cpp."};
	}
	const char* end = static_cast<const char*>(memchr(text, '\0', size));
	return {std::string(text, end != NULL ? end - text : size), ""};
}

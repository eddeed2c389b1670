// SPDX-License-Identifier: MIT
#ifndef _ROSTER_H
#define _ROSTER_H

#include <Entry.h>
#include <SupportDefs.h>

#define B_MIME_TYPE_LENGTH 256

/// What the platform knows about a running application.
struct app_info {
	app_info();

	int32 thread;
	int32 team;
	entry_ref ref;	///< the application's executable file
	char signature[B_MIME_TYPE_LENGTH];
};

#endif

// SPDX-License-Identifier: MIT
// Entry refs: a file named by its path.
#include <Entry.h>

#include <stdlib.h>
#include <string.h>

// An entry_ref owns a heap copy of its path, or NULL; constructors null it first because set_path
// frees the old value.
entry_ref::entry_ref()
	:
	path(NULL)
{
}

entry_ref::entry_ref(const char* newPath)
	:
	path(NULL)
{
	set_path(newPath);
}

entry_ref::entry_ref(const entry_ref& other)
	:
	path(NULL)
{
	set_path(other.path);
}

entry_ref&
entry_ref::operator=(const entry_ref& other)
{
	if (this != &other)
		set_path(other.path);
	return *this;
}

entry_ref::~entry_ref()
{
	free(path);
}

void
entry_ref::set_path(const char* newPath)
{
	// Copied before the free, since newPath may point into the old path.
	char* copy = newPath != NULL ? strdup(newPath) : NULL;
	free(path);
	path = copy;
}

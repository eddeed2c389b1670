// SPDX-License-Identifier: MIT
// The scratch folder: made with mkdtemp, removed recursively.
#include "ScratchFolder.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <stdexcept>

ScratchFolder::ScratchFolder()
{
	const char* base = getenv("TMPDIR");
	// A TMPDIR that is set but empty counts as unset.
	std::string pattern = std::string(base != NULL && base[0] != '\0' ? base : "/tmp")
		+ "/tapesmith-test-XXXXXX";
	// The X's are replaced in place, so pattern holds the real path afterwards.
	if (mkdtemp(pattern.data()) == NULL)
		throw std::runtime_error("cannot create a scratch folder: " + std::string(strerror(errno)));
	fPath = pattern;
}

ScratchFolder::~ScratchFolder()
{
	// The error_code overload reports a failed removal without throwing, as a destructor must not
	// throw.
	std::error_code ignored;
	std::filesystem::remove_all(fPath, ignored);
}

// SPDX-License-Identifier: MIT
#ifndef TOOL_FOLDERS_H
#define TOOL_FOLDERS_H

// The folders of the helper programs and of the headers that produced
// programs compile against. Each program links one definition: absolute
// folders in the build and source trees for the build tree's programs, or
// folders relative to the executable's own folder for the installed ones.
extern const char kHelperProgramFolder[];
extern const char kProgramHeaderFolder[];

#endif

// SPDX-License-Identifier: MIT
#ifndef TOOL_ENVIRONMENT_H
#define TOOL_ENVIRONMENT_H

#include <string>
#include <vector>

/// Where the helper programs (opsift, mimeset, filedlg) are: libexec/tapesmith
/// (or the folder the build was configured with) beside the bin/ folder of the
/// running program, in the build tree as under the prefix.
std::string HelperProgramFolder();

/// Where the headers are that produced programs compile against (File.h and
/// what it includes): share/tapesmith/include beside the running program's
/// bin/ folder.
std::string ProgramHeaderFolder();

/// What the tools' environment sets in place of this process's own, as
/// "NAME=value" entries: the helper folder first on PATH and the program
/// headers first on CPLUS_INCLUDE_PATH.
std::vector<std::string> ToolEnvironmentChanges();

/// The environment for the outside tools: this process's own with
/// ToolEnvironmentChanges() in place.
std::vector<std::string> ToolEnvironment();

#endif

// SPDX-License-Identifier: MIT
// A compositor in a private runtime folder, run as nobody under root.
#include "CompositorProcess.h"

#include <Files.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace wsession {

namespace {

// Runs one compositor in a temporary folder and owns both until destruction. The constructor makes
// the folder, Start() launches the process and watches that folder for a socket, and the socket's
// name then reaches clients through ClientEnvironment(). An early failure stays in fProblem and
// makes Start() return at once, while a filled fDisplay marks the session ready, so Start() has to
// succeed before StartClient() is of use.
const uid_t kNobody = 65534;

bool
OnPath(const std::string& program)
{
	const char* path = getenv("PATH");
	std::stringstream folders(path != NULL ? path : "/usr/bin:/bin");
	std::string folder;
	while (std::getline(folders, folder, ':')) {
		if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
			return true;
	}
	return false;
}

bool
EndsWith(const std::string& text, const std::string& suffix)
{
	// The size test comes first because the subtraction is unsigned and would wrap for a text
	// shorter than the suffix.
	return text.size() >= suffix.size()
		&& text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}	// namespace


std::vector<std::string>
Split(const std::string& text, char separator)
{
	// An empty part in the middle is kept: "a::b" split at ':' gives "a", "" and "b", while an
	// empty text gives no parts.
	std::vector<std::string> parts;
	std::stringstream stream(text);
	std::string part;
	while (std::getline(stream, part, separator))
		parts.push_back(part);
	return parts;
}

std::string
CompositorProcess::Missing(std::initializer_list<const char*> programs)
{
	for (const char* program : programs) {
		if (!OnPath(program))
			return std::string(program) + " is not installed (scripts/install-deps installs it)";
	}
	return "";
}

CompositorProcess::CompositorProcess(const std::string& name, const std::string& missing)
	:
	fName(name),
	fProblem(missing)
{
	if (!fProblem.empty())
		return;
	std::string pattern = "/tmp/tapesmith-" + name + "-XXXXXX";
	// mkdtemp() writes the final name over the X's, so it needs a writable, terminated copy.
	std::vector<char> folder(pattern.begin(), pattern.end());
	folder.push_back('\0');
	if (mkdtemp(folder.data()) == NULL) {
		fProblem = "cannot make a runtime folder for " + name + ": " + strerror(errno);
		return;
	}
	fRuntime = folder.data();
	fUnprivileged = geteuid() == 0;
	// mkdtemp() opens the folder to its owner alone, so nobody could not use it while root owns
	// it. fRuntime is already set, so the destructor removes the folder even if this fails.
	if (fUnprivileged && chown(fRuntime.c_str(), kNobody, kNobody) != 0)
		fProblem = "cannot hand " + fRuntime + " to nobody: " + strerror(errno);
}

CompositorProcess::~CompositorProcess()
{
	// Popping from the back ends the clients in reverse order of their start, which clear() would
	// not promise.
	while (!fClients.empty())
		fClients.pop_back();
	fCompositor.reset();
	if (!fRuntime.empty())
		RunProgram({"rm", "-rf", fRuntime});
}

bool
CompositorProcess::Start(std::vector<std::string> argv, const Environment& environment,
	double seconds)
{
	if (!fProblem.empty())
		return false;
	argv = AsCompositorUser(argv);
	Environment all = {{"XDG_RUNTIME_DIR", fRuntime}, {"HOME", fRuntime},
		{"WAYLAND_DISPLAY", "\x01"}, {"DISPLAY", "\x01"}};
	all.insert(all.end(), environment.begin(), environment.end());
	fCompositor = std::make_unique<Process>(argv, all);
	double deadline = MonotonicSeconds() + seconds;
	while (MonotonicSeconds() < deadline && fCompositor->Running()) {
		for (const std::string& entry : FolderEntries(fRuntime)) {
			// libwayland keeps a lock file beside the socket, so wayland-1.lock is passed over and
			// wayland-1 is taken.
			if (entry.compare(0, 8, "wayland-") == 0 && !EndsWith(entry, ".lock")) {
				fDisplay = entry;
				return true;
			}
		}
		Pause(0.02);
	}
	fProblem = fName + (fCompositor->Running() ? " did not open its Wayland socket within "
		+ std::to_string((int)seconds) + " seconds: " : " ended before it opened its Wayland socket: ")
		+ fCompositor->Errors();
	return false;
}

std::string
CompositorProcess::WaitForEntry(const std::string& prefix, const std::string& suffix,
	double deadline)
{
	do {
		for (const std::string& entry : FolderEntries(fRuntime)) {
			if (entry.compare(0, prefix.size(), prefix) == 0 && EndsWith(entry, suffix))
				return entry;
		}
		// Tested after the folder, so an entry left by a compositor that has ended is still found.
		if (fCompositor == nullptr || !fCompositor->Running())
			return "";
		Pause(0.02);
	} while (MonotonicSeconds() < deadline);
	return "";
}

Process&
CompositorProcess::StartClient(const std::vector<std::string>& argv,
	const Environment& environment)
{
	Environment all = ClientEnvironment();
	all.insert(all.end(), environment.begin(), environment.end());
	fClients.push_back(std::make_unique<Process>(argv, all));
	// The reference stays valid as fClients grows, since the vector moves only the pointers.
	return *fClients.back();
}

std::vector<std::string>
CompositorProcess::AsCompositorUser(std::vector<std::string> argv) const
{
	if (fUnprivileged) {
		// The closing "--" keeps setpriv from reading argv's own options as its own.
		argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(kNobody),
			"--regid=" + std::to_string(kNobody), "--clear-groups", "--"});
	}
	return argv;
}

void
CompositorProcess::Fail(const std::string& problem)
{
	fProblem = problem;
	fDisplay.clear();
}

Environment
CompositorProcess::ClientEnvironment() const
{
	return {{"WAYLAND_DISPLAY", fDisplay}, {"XDG_RUNTIME_DIR", fRuntime}, {"DISPLAY", "\x01"}};
}

std::string
CompositorProcess::Errors() const
{
	return fCompositor != nullptr ? fCompositor->Errors() : "";
}

void
CompositorProcess::Kill()
{
	if (fCompositor != nullptr)
		fCompositor->Kill();
}

}

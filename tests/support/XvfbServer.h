// SPDX-License-Identifier: MIT
#ifndef XVFB_SERVER_H
#define XVFB_SERVER_H

// A private X server for the tests that need one.

#include <string>
#include <vector>

/// An Xvfb of its own, on the first free display number, with one screen of
/// width x height at depth bits (and Xvfb's options, such as "-cc 3" for a
/// PseudoColor default visual); stopped when the object goes and when the test
/// process ends, however it ends. Ready() is false (and Problem() says why)
/// if it did not start.
class XvfbServer {
public:
	XvfbServer(int width, int height, int depth = 24,
		const std::vector<std::string>& options = {});
	~XvfbServer();

	XvfbServer(const XvfbServer&) = delete;
	XvfbServer& operator=(const XvfbServer&) = delete;

	bool Ready() const { return !fName.empty(); }
	/// The display name, as DISPLAY takes it (":3").
	const std::string& Name() const { return fName; }
	const std::string& Problem() const { return fProblem; }

	/// Ends the server at once, as a crash would, and waits until it is gone;
	/// its clients lose their connections.
	void Kill();

private:
	int fServerPid;
	std::string fName;
	std::string fProblem;
};

#endif

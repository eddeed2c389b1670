// SPDX-License-Identifier: MIT
// Prints two figures of tapesmith-build:
//   - the peak resident set (VmHWM) of the builder itself, not of the tools
//     it runs, during whole builds of 1, 10 and 100 MB of BF source, half of
//     it commands (the goal is at most 32 MB at 100 MB: the builder streams
//     the source, and only gcc grows with it);
//   - eight builds of examples/hello.bf at once, each in its own work folder,
//     against the same eight in a row (the goal is at most 0.4 on 8 cores).
//
//   bench_builder

#include <Process.h>
#include <Program.h>
#include <ScratchFolder.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The process's VmHWM in kB, or -1 once it can no longer be read.
long
PeakKilobytes(int process)
{
	std::ifstream status("/proc/" + std::to_string(process) + "/status");
	for (std::string line; std::getline(status, line); ) {
		if (line.compare(0, 7, "VmHWM:\t") == 0)
			return atol(line.c_str() + 7);
	}
	return -1;
}

void
WriteSource(const std::string& path, size_t megabytes)
{
	std::string block;
	while (block.size() < (1 << 20))
		block += "+-<>text";
	std::ofstream source(path, std::ios::binary);
	for (size_t written = 0; written < megabytes; written++)
		source << block;
}

}	// namespace


// Runs builds of hello.bf, count at once, then all in a row; false when one
// fails.
bool
TimeBuilds(const ScratchFolder& scratch, int count, double* together, double* inRow)
{
	auto start = [&](int index) {
		return std::make_unique<Process>(std::vector<std::string>{TAPESMITH_BUILD_PATH, HELLO_BF,
			scratch / ("hello" + std::to_string(index))}, Environment{{"TAPESMITH_BOOT",
			scratch / "boot"}});
	};
	double began = MonotonicSeconds();
	std::vector<std::unique_ptr<Process>> builds;
	for (int index = 0; index < count; index++)
		builds.push_back(start(index));
	for (std::unique_ptr<Process>& build : builds) {
		if (!build->Wait(300) || build->ExitStatus() != 0)
			return false;
	}
	*together = MonotonicSeconds() - began;
	began = MonotonicSeconds();
	for (int index = 0; index < count; index++) {
		std::unique_ptr<Process> build = start(index);
		if (!build->Wait(300) || build->ExitStatus() != 0)
			return false;
	}
	*inRow = MonotonicSeconds() - began;
	return true;
}

int
main()
{
	ScratchFolder scratch;
	double together = 0, inRow = 0;
	if (!TimeBuilds(scratch, 8, &together, &inRow)) {
		fprintf(stderr, "bench_builder: a build of %s failed\n", HELLO_BF);
		return 1;
	}
	printf("eight builds at once over eight in a row: %.2f s / %.2f s = %.2f\n", together, inRow,
		together / inRow);

	printf("tapesmith-build's own peak memory (VmHWM), -O0:\n");
	for (size_t megabytes : {1, 10, 100}) {
		std::string source = scratch / "program.bf";
		WriteSource(source, megabytes);
		Process build({TAPESMITH_BUILD_PATH, "--no-optimize", source, scratch / "program"},
			{{"TAPESMITH_BOOT", scratch / "boot"}});
		// VmHWM only grows, so the last reading before the end is the peak,
		// short of what the last few milliseconds add.
		long peak = -1;
		while (build.Running()) {
			long now = PeakKilobytes(build.Pid());
			if (now > peak)
				peak = now;
			Pause(0.002);
		}
		build.Wait(0);
		if (build.ExitStatus() != 0) {
			fprintf(stderr, "bench_builder: the build of %zu MB failed:\n%s", megabytes,
				build.Errors().c_str());
			return 1;
		}
		printf("  %4zu MB of source: %6.1f MB\n", megabytes, peak / 1024.0);
	}
	return 0;
}

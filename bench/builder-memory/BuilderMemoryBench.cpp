// SPDX-License-Identifier: MIT
// Prints the peak resident set (VmHWM) of tapesmith-build itself, not of the
// tools it runs, during whole builds of 1, 10 and 100 MB of BF source, half
// of it commands (the goal is at most 32 MB at 100 MB: the builder streams
// the source, and only gcc grows with it).
//
//   bench_builder_memory

#include <Process.h>
#include <Program.h>
#include <ScratchFolder.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <string>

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


int
main()
{
	ScratchFolder scratch;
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
			fprintf(stderr, "bench_builder_memory: the build of %zu MB failed:\n%s", megabytes,
				build.Errors().c_str());
			return 1;
		}
		printf("  %4zu MB of source: %6.1f MB\n", megabytes, peak / 1024.0);
	}
	return 0;
}

// SPDX-License-Identifier: MIT
// tapesmith-bench: prints the figures behind tapesmith's speed goals.
//
//   1. a whole build (tapesmith-build) against bare gcc on the same two files,
//      with -O3 and with -O0, and against EARLIER_BUILD when it is given;
//   2. compiling the runtime template against compiling an empty program,
//      and against compiling TEMPLATE when it is given;
//   3. large sources: opsift's speed, and whole builds of 100 KB, 1 MB and
//      10 MB of BF source against bare gcc on the files they compile;
//   4. the produced programs on CPU-heavy BF programs against a plain build
//      of the same rules (plain/bf.cpp), a jump-table interpreter without the
//      rules (jumptable/), the beef interpreter and, when TEMPLATE is given,
//      the programs built from that runtime template;
//   5. 100,000 nested loops, against the TEMPLATE build when it is given.
//
// Times are medians of interleaved runs, so a busy machine slows every
// contender alike. Usage: tapesmith-bench [RUNS [TEMPLATE [EARLIER_BUILD]]],
// where TEMPLATE is an earlier runtime template and EARLIER_BUILD an earlier
// tapesmith-build.

#include "Files.h"
#include "Program.h"

#include <ToolEnvironment.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Command = std::vector<std::string>;

// No contender runs this long; one that does has hung.
const double kRunLimit = 600;

std::vector<std::string> sEnvironment;

// Runs command to its end with the tools' environment and returns the wall
// time in seconds, and what it wrote in *output when asked; ends the
// benchmark when the command fails.
double
TimedRun(const Command& command, std::string* output = NULL)
{
	double start = MonotonicSeconds();
	ProgramRun run = RunProgram(command, "", kRunLimit, 0, &sEnvironment);
	double elapsed = MonotonicSeconds() - start;
	if (run.exitStatus != 0) {
		fprintf(stderr, "tapesmith-bench: %s %s\n%s", command[0].c_str(),
			run.timedOut ? "did not end in time" : "failed", run.errorOutput.c_str());
		exit(1);
	}
	if (output != NULL)
		*output = run.output;
	return elapsed;
}

double
Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	size_t middle = values.size() / 2;
	return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs each contender runs times, round-robin, after one warm-up each, and
// returns their median times.
std::vector<double>
Compare(const std::vector<std::function<double()>>& contenders, int runs)
{
	std::vector<std::vector<double>> times(contenders.size());
	for (const auto& contender : contenders)
		contender();
	for (int run = 0; run < runs; run++) {
		for (size_t index = 0; index < contenders.size(); index++)
			times[index].push_back(contenders[index]());
	}
	std::vector<double> medians;
	for (const auto& series : times)
		medians.push_back(Median(series));
	return medians;
}

// size bytes of BF source as people write it: lines of commands between
// lines of comment text.
std::string
BFSource(size_t size)
{
	const std::string lines = "a line of comment text about the loop below\n"
		"++++++++[>++++[>++>+++>+++>+<<<<-]>+>+>->>+[<]<-]>>.>---.+++++++..+++.\n"
		"  [-]>[-]<<[->+>+<<]>>[-<<+>>]<\n";
	std::string source;
	while (source.size() + lines.size() <= size)
		source += lines;
	source.append(size - source.size(), ' ');
	return source;
}

std::string
Milliseconds(double seconds)
{
	char text[32];
	snprintf(text, sizeof(text), "%8.1f ms", seconds * 1000);
	return text;
}

// The whole benchmark; main turns what it throws into a sentence.
int
RunBenchmarks(int argc, char** argv)
{
	const int runs = argc > 1 ? atoi(argv[1]) : 11;
	const std::string earlierTemplate = argc > 2 ? fs::absolute(argv[2]).string() : "";
	const std::string earlierBuilder = argc > 3 ? fs::absolute(argv[3]).string() : "";
	const std::string builder = TAPESMITH_BENCH_BUILDER;
	const std::string bench = TAPESMITH_BENCH_SOURCE_DIR;
	const fs::path scratch = fs::temp_directory_path() / ("tapesmith-bench-" + std::to_string(getpid()));
	fs::create_directories(scratch / "boot/home");
	setenv("TAPESMITH_BOOT", (scratch / "boot").c_str(), 1);
	sEnvironment = ToolEnvironment();
	const std::string work = scratch;

	// The two files a build compiles, as the pipeline writes them.
	const std::string hello = TAPESMITH_BENCH_SOURCE_DIR "/../examples/hello.bf";
	TimedRun({builder, "--leave-sources", hello, work + "/hello"});
	fs::copy_file(scratch / "boot/home/bf.cpp", scratch / "bf.cpp");
	fs::copy_file(scratch / "boot/home/bf.h", scratch / "bf.h");

	printf("Whole build against bare gcc on the same files%s (median of %d)\n",
		earlierBuilder.empty() ? "" : " and against EARLIER_BUILD", runs);
	for (const char* level : {"-O3", "-O0"}) {
		Command build = {builder, hello, work + "/built"};
		Command earlierBuild = {earlierBuilder, hello, work + "/built"};
		if (strcmp(level, "-O0") == 0) {
			build.insert(build.begin() + 1, "--no-optimize");
			earlierBuild.insert(earlierBuild.begin() + 1, "--no-optimize");
		}
		std::vector<std::function<double()>> contenders = {
			[&] { return TimedRun(build); },
			[&] { return TimedRun({"gcc", level, work + "/bf.cpp", "-o", work + "/bare"}); },
		};
		if (!earlierBuilder.empty())
			contenders.push_back([&] { return TimedRun(earlierBuild); });
		std::vector<double> times = Compare(contenders, runs);
		printf("  %s  tapesmith-build %s   gcc %s   ratio %.3f", level,
			Milliseconds(times[0]).c_str(), Milliseconds(times[1]).c_str(), times[0] / times[1]);
		if (!earlierBuilder.empty()) {
			printf("   EARLIER_BUILD %s   ratio %.3f", Milliseconds(times[2]).c_str(),
				times[0] / times[2]);
		}
		printf("\n");
	}

	printf("\nCompiling the template against an empty program%s (median of %d)\n",
		earlierTemplate.empty() ? "" : " and against TEMPLATE", runs);
	WriteFile(work + "/empty.cpp", "int main() { return 0; }\n");
	fs::create_directories(scratch / "earlier");
	fs::copy_file(scratch / "bf.h", scratch / "earlier/bf.h");
	if (!earlierTemplate.empty())
		fs::copy_file(earlierTemplate, scratch / "earlier/bf.cpp");
	for (const char* level : {"-O0", "-O3"}) {
		std::vector<std::function<double()>> contenders = {
			[&] { return TimedRun({"gcc", level, work + "/bf.cpp", "-o", work + "/t"}); },
			[&] { return TimedRun({"gcc", level, work + "/empty.cpp", "-o", work + "/e"}); },
		};
		if (!earlierTemplate.empty()) {
			contenders.push_back([&] {
				return TimedRun({"gcc", level, work + "/earlier/bf.cpp", "-o", work + "/t"});
			});
		}
		std::vector<double> times = Compare(contenders, runs);
		printf("  %s  template %s   empty %s   ratio %.3f", level,
			Milliseconds(times[0]).c_str(), Milliseconds(times[1]).c_str(), times[0] / times[1]);
		if (!earlierTemplate.empty()) {
			printf("   TEMPLATE %s   ratio %.3f", Milliseconds(times[2]).c_str(),
				times[0] / times[2]);
		}
		printf("\n");
	}

	printf("\nLarge sources (median of %d)\n", runs);
	for (size_t size : {100u << 10, 1u << 20, 10u << 20}) {
		std::string name = "large-" + std::to_string(size >> 10) + "k";
		std::string source = work + "/" + name + ".bf";
		WriteFile(source, BFSource(size));
		if (size == 10u << 20) {
			std::string sifted = work + "/sifted";
			std::vector<double> times = Compare({
				[&] {
					fs::copy_file(source, sifted, fs::copy_options::overwrite_existing);
					return TimedRun({HelperProgramFolder() + "/opsift", sifted});
				},
			}, runs);
			printf("  opsift on 10 MB %s   %7.0f MB/s\n", Milliseconds(times[0]).c_str(),
				size / times[0] / 1e6);
		}
		fs::create_directories(scratch / name);
		TimedRun({builder, "--leave-sources", source, work + "/" + name});
		fs::copy_file(scratch / "boot/home/bf.cpp", scratch / name / "bf.cpp");
		fs::copy_file(scratch / "boot/home/bf.h", scratch / name / "bf.h");
		std::vector<double> times = Compare({
			[&] { return TimedRun({builder, source, work + "/built"}); },
			[&] {
				return TimedRun({"gcc", "-O3", (scratch / name / "bf.cpp").string(), "-o",
					work + "/bare"});
			},
		}, runs);
		printf("  %6zu KB  tapesmith-build %s   gcc %s   ratio %.3f\n", size >> 10,
			Milliseconds(times[0]).c_str(), Milliseconds(times[1]).c_str(), times[0] / times[1]);
	}

	// The other templates compiled with the header of the program built last.
	auto compiled = [&](const std::string& templatePath, const std::string& name,
		const std::string& kind) {
		fs::path folder = scratch / kind;
		fs::create_directories(folder);
		fs::copy_file(scratch / "boot/home/bf.h", folder / "bf.h",
			fs::copy_options::overwrite_existing);
		fs::copy_file(templatePath, folder / "bf.cpp", fs::copy_options::overwrite_existing);
		std::string executable = work + "/" + name + "." + kind;
		TimedRun({"gcc", "-O3", (folder / "bf.cpp").string(), "-o", executable});
		return executable;
	};

	const int programRuns = std::max(3, runs / 3);
	printf("\nProduced programs (-O3) against the plain build, a jump-table interpreter,\n"
		"beef%s (median of %d)\n", earlierTemplate.empty() ? "" : " and the TEMPLATE build",
		programRuns);
	printf("  %-10s %11s %11s %11s %11s", "program", "tapesmith", "plain", "jumptable", "beef");
	if (!earlierTemplate.empty())
		printf(" %11s", "TEMPLATE");
	printf(" %8s %8s %8s%s\n", "/plain", "/jumps", "/beef", earlierTemplate.empty() ? "" : " /TEMPLATE");
	std::vector<fs::path> programs;
	for (const auto& entry : fs::directory_iterator(bench + "/programs")) {
		if (entry.path().extension() == ".bf")
			programs.push_back(entry.path());
	}
	std::sort(programs.begin(), programs.end());
	for (const fs::path& program : programs) {
		std::string name = program.stem();
		std::string ours = work + "/" + name;
		TimedRun({builder, "--leave-sources", program, ours});
		std::vector<Command> contenders = {
			{ours}, {compiled(bench + "/plain/bf.cpp", name, "plain")},
			{TAPESMITH_BENCH_JUMPTABLE, program}, {"beef", program},
		};
		if (!earlierTemplate.empty())
			contenders.push_back({compiled(earlierTemplate, name, "earlier")});

		std::string expected;
		TimedRun({"beef", program}, &expected);
		std::vector<std::function<double()>> runners;
		for (const Command& contender : contenders) {
			std::string output;
			TimedRun(contender, &output);
			if (output != expected) {
				fprintf(stderr, "tapesmith-bench: %s: %s writes other output than beef\n",
					name.c_str(), contender[0].c_str());
				return 1;
			}
			runners.push_back([&] { return TimedRun(contender); });
		}
		std::vector<double> times = Compare(runners, programRuns);
		printf("  %-10s", name.c_str());
		for (double time : times)
			printf(" %s", Milliseconds(time).c_str());
		for (size_t index = 1; index < times.size(); index++)
			printf(" %8.3f", times[0] / times[index]);
		printf("\n");
	}

	// Each ']' jumps back over all the loops it closes and the '[' skips forward
	// over them again: the scans cost the square of the depth.
	const int depth = 100000;
	std::string nested = work + "/nested.bf";
	WriteFile(nested, "+" + std::string(depth, '[') + "-" + std::string(depth, ']') + ".");
	TimedRun({builder, "--leave-sources", nested, work + "/nested"});
	std::vector<std::function<double()>> runners = {[&] { return TimedRun({work + "/nested"}); }};
	std::string earlierNested;
	if (!earlierTemplate.empty()) {
		earlierNested = compiled(earlierTemplate, "nested", "earlier");
		runners.push_back([&] { return TimedRun({earlierNested}); });
	}
	// The earlier template may take half a minute a run.
	std::vector<double> times = Compare(runners, 1);
	printf("\n%d nested loops (one run)\n  tapesmith %s", depth, Milliseconds(times[0]).c_str());
	if (!earlierTemplate.empty()) {
		printf("   TEMPLATE %s   ratio %.3f", Milliseconds(times[1]).c_str(),
			times[0] / times[1]);
	}
	printf("\n");

	fs::remove_all(scratch);
	return 0;
}

}	// namespace


int
main(int argc, char** argv)
{
	// Each figure shows as it is measured, into a file too.
	setvbuf(stdout, NULL, _IOLBF, 0);
	try {
		return RunBenchmarks(argc, argv);
	} catch (const std::exception& error) {
		fprintf(stderr, "tapesmith-bench: %s\n", error.what());
		return 1;
	}
}

// SPDX-License-Identifier: MIT
// tapesmith-bench: prints the figures behind tapesmith's speed goals.
//
//   1. a whole build (tapesmith-build) against bare gcc on the same two files,
//      with -O3 and with -O0;
//   2. compiling the runtime template against compiling an empty program;
//   3. large sources: opsift's speed, and whole builds of 100 KB, 1 MB and
//      10 MB of BF source against bare gcc on the files they compile;
//   4. the produced programs on CPU-heavy BF programs against a plain build
//      of the same rules (plain/bf.cpp), a jump-table interpreter without the
//      rules (jumptable/), the beef interpreter and, when TEMPLATE is given,
//      the programs built from that runtime template.
//
// Times are medians of interleaved runs, so a busy machine slows every
// contender alike. Usage: tapesmith-bench [RUNS [TEMPLATE]]

#include <ToolEnvironment.h>

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Command = std::vector<std::string>;

std::vector<std::string> sEnvironment;

double
Now()
{
	struct timespec time;
	clock_gettime(CLOCK_MONOTONIC, &time);
	return time.tv_sec + time.tv_nsec / 1e9;
}

// Runs command with standard output into outputPath (or /dev/null) and returns
// the wall time in seconds; ends the benchmark when the command fails.
double
TimedRun(const Command& command, const std::string& outputPath = "/dev/null")
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
		O_WRONLY | O_CREAT | O_TRUNC, 0644);
	std::vector<std::string> arguments = command;
	std::vector<char*> argv;
	for (std::string& argument : arguments)
		argv.push_back(argument.data());
	argv.push_back(NULL);
	std::vector<std::string> environment = sEnvironment;
	std::vector<char*> envp;
	for (std::string& entry : environment)
		envp.push_back(entry.data());
	envp.push_back(NULL);

	double start = Now();
	pid_t child;
	int error = posix_spawnp(&child, argv[0], &actions, NULL, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	if (error != 0) {
		fprintf(stderr, "tapesmith-bench: cannot run %s: %s\n", argv[0], strerror(error));
		exit(1);
	}
	int status;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
	}
	double elapsed = Now() - start;
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
		fprintf(stderr, "tapesmith-bench: %s failed\n", argv[0]);
		exit(1);
	}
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

std::string
ReadFile(const std::string& path)
{
	std::ifstream input(path, std::ios::binary);
	std::ostringstream contents;
	contents << input.rdbuf();
	return contents.str();
}

void
WriteFile(const std::string& path, const std::string& contents)
{
	std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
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

}	// namespace


int
main(int argc, char** argv)
{
	const int runs = argc > 1 ? atoi(argv[1]) : 11;
	const std::string earlierTemplate = argc > 2 ? fs::absolute(argv[2]).string() : "";
	const std::string bin = TAPESMITH_BENCH_PROGRAM_DIR;
	const std::string bench = TAPESMITH_BENCH_SOURCE_DIR;
	const fs::path scratch = fs::temp_directory_path() / ("tapesmith-bench-" + std::to_string(getpid()));
	fs::create_directories(scratch / "boot/home");
	setenv("TAPESMITH_BOOT", (scratch / "boot").c_str(), 1);
	sEnvironment = ToolEnvironment();
	const std::string work = scratch;

	// The two files a build compiles, as the pipeline writes them.
	const std::string hello = TAPESMITH_BENCH_SOURCE_DIR "/../examples/hello.bf";
	TimedRun({bin + "/tapesmith-build", "--leave-sources", hello, work + "/hello"});
	fs::copy_file(scratch / "boot/home/bf.cpp", scratch / "bf.cpp");
	fs::copy_file(scratch / "boot/home/bf.h", scratch / "bf.h");

	printf("Whole build against bare gcc on the same files (median of %d)\n", runs);
	for (const char* level : {"-O3", "-O0"}) {
		Command builder = {bin + "/tapesmith-build", hello, work + "/built"};
		if (strcmp(level, "-O0") == 0)
			builder.insert(builder.begin() + 1, "--no-optimize");
		std::vector<double> times = Compare({
			[&] { return TimedRun(builder); },
			[&] { return TimedRun({"gcc", level, work + "/bf.cpp", "-o", work + "/bare"}); },
		}, runs);
		printf("  %s  tapesmith-build %s   gcc %s   ratio %.3f\n", level,
			Milliseconds(times[0]).c_str(), Milliseconds(times[1]).c_str(), times[0] / times[1]);
	}

	printf("\nCompiling the template against an empty program (median of %d)\n", runs);
	WriteFile(work + "/empty.cpp", "int main() { return 0; }\n");
	for (const char* level : {"-O0", "-O3"}) {
		std::vector<double> times = Compare({
			[&] { return TimedRun({"gcc", level, work + "/bf.cpp", "-o", work + "/t"}); },
			[&] { return TimedRun({"gcc", level, work + "/empty.cpp", "-o", work + "/e"}); },
		}, runs);
		printf("  %s  template %s   empty %s   ratio %.3f\n", level,
			Milliseconds(times[0]).c_str(), Milliseconds(times[1]).c_str(), times[0] / times[1]);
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
		TimedRun({bin + "/tapesmith-build", "--leave-sources", source, work + "/" + name});
		fs::copy_file(scratch / "boot/home/bf.cpp", scratch / name / "bf.cpp");
		fs::copy_file(scratch / "boot/home/bf.h", scratch / name / "bf.h");
		std::vector<double> times = Compare({
			[&] { return TimedRun({bin + "/tapesmith-build", source, work + "/built"}); },
			[&] {
				return TimedRun({"gcc", "-O3", (scratch / name / "bf.cpp").string(), "-o",
					work + "/bare"});
			},
		}, runs);
		printf("  %6zu KB  tapesmith-build %s   gcc %s   ratio %.3f\n", size >> 10,
			Milliseconds(times[0]).c_str(), Milliseconds(times[1]).c_str(), times[0] / times[1]);
	}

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
		TimedRun({bin + "/tapesmith-build", "--leave-sources", program, ours});

		// The other templates compiled with this program's header.
		auto compiled = [&](const std::string& templatePath, const std::string& kind) {
			fs::path folder = scratch / kind;
			fs::create_directories(folder);
			fs::copy_file(scratch / "boot/home/bf.h", folder / "bf.h",
				fs::copy_options::overwrite_existing);
			fs::copy_file(templatePath, folder / "bf.cpp", fs::copy_options::overwrite_existing);
			std::string executable = work + "/" + name + "." + kind;
			TimedRun({"gcc", "-O3", (folder / "bf.cpp").string(), "-o", executable});
			return executable;
		};
		std::vector<Command> contenders = {
			{ours}, {compiled(bench + "/plain/bf.cpp", "plain")},
			{TAPESMITH_BENCH_JUMPTABLE, program}, {"beef", program},
		};
		if (!earlierTemplate.empty())
			contenders.push_back({compiled(earlierTemplate, "earlier")});

		TimedRun({"beef", program}, work + "/out.expected");
		std::string expected = ReadFile(work + "/out.expected");
		std::vector<std::function<double()>> runners;
		for (const Command& contender : contenders) {
			TimedRun(contender, work + "/out");
			if (ReadFile(work + "/out") != expected) {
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

	fs::remove_all(scratch);
	return 0;
}

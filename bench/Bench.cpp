// tapesmith-bench: prints the figures behind tapesmith's speed goals.
//
//   1. a whole build (tapesmith-build) against bare gcc on the same two files,
//      with -O3 and with -O0;
//   2. compiling the runtime template against compiling an empty program;
//   3. the produced programs on CPU-heavy BF programs against the beef
//      interpreter and against a plain build of the same rules (plain/bf.cpp).
//
// Times are medians of interleaved runs, so a busy machine slows every
// contender alike. Usage: tapesmith-bench [RUNS]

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
now()
{
	struct timespec time;
	clock_gettime(CLOCK_MONOTONIC, &time);
	return time.tv_sec + time.tv_nsec / 1e9;
}

// Runs command with standard output into outputPath (or /dev/null) and returns
// the wall time in seconds; ends the benchmark when the command fails.
double
timed_run(const Command& command, const std::string& outputPath = "/dev/null")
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

	double start = now();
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
	double elapsed = now() - start;
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
		fprintf(stderr, "tapesmith-bench: %s failed\n", argv[0]);
		exit(1);
	}
	return elapsed;
}

double
median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	size_t middle = values.size() / 2;
	return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs each contender runs times, round-robin, after one warm-up each, and
// returns their median times.
std::vector<double>
compare(const std::vector<std::function<double()>>& contenders, int runs)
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
		medians.push_back(median(series));
	return medians;
}

std::string
read_file(const std::string& path)
{
	std::ifstream input(path, std::ios::binary);
	std::ostringstream contents;
	contents << input.rdbuf();
	return contents.str();
}

void
write_file(const std::string& path, const std::string& contents)
{
	std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

std::string
milliseconds(double seconds)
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
	const std::string build = TAPESMITH_BENCH_BUILD_DIR;
	const std::string bench = TAPESMITH_BENCH_SOURCE_DIR;
	const fs::path scratch = fs::temp_directory_path() / ("tapesmith-bench-" + std::to_string(getpid()));
	fs::create_directories(scratch / "boot/home");
	setenv("TAPESMITH_BOOT", (scratch / "boot").c_str(), 1);
	sEnvironment = ToolEnvironment();
	const std::string work = scratch;

	// The two files a build compiles, as the pipeline writes them.
	const std::string hello = TAPESMITH_BENCH_SOURCE_DIR "/../examples/hello.bf";
	timed_run({build + "/tapesmith-build", "--leave-sources", hello, work + "/hello"});
	fs::copy_file(scratch / "boot/home/bf.cpp", scratch / "bf.cpp");
	fs::copy_file(scratch / "boot/home/bf.h", scratch / "bf.h");

	printf("Whole build against bare gcc on the same files (median of %d)\n", runs);
	for (const char* level : {"-O3", "-O0"}) {
		Command builder = {build + "/tapesmith-build", hello, work + "/built"};
		if (strcmp(level, "-O0") == 0)
			builder.insert(builder.begin() + 1, "--no-optimize");
		std::vector<double> times = compare({
			[&] { return timed_run(builder); },
			[&] { return timed_run({"gcc", level, work + "/bf.cpp", "-o", work + "/bare"}); },
		}, runs);
		printf("  %s  tapesmith-build %s   gcc %s   ratio %.3f\n", level,
			milliseconds(times[0]).c_str(), milliseconds(times[1]).c_str(), times[0] / times[1]);
	}

	printf("\nCompiling the template against an empty program (median of %d)\n", runs);
	write_file(work + "/empty.cpp", "int main() { return 0; }\n");
	for (const char* level : {"-O0", "-O3"}) {
		std::vector<double> times = compare({
			[&] { return timed_run({"gcc", level, work + "/bf.cpp", "-o", work + "/t"}); },
			[&] { return timed_run({"gcc", level, work + "/empty.cpp", "-o", work + "/e"}); },
		}, runs);
		printf("  %s  template %s   empty %s   ratio %.3f\n", level,
			milliseconds(times[0]).c_str(), milliseconds(times[1]).c_str(), times[0] / times[1]);
	}

	const int programRuns = std::max(3, runs / 3);
	printf("\nProduced programs (-O3) against beef and the plain build (median of %d)\n",
		programRuns);
	printf("  %-12s %11s %11s %11s %9s %9s\n", "program", "tapesmith", "plain", "beef",
		"/plain", "/beef");
	fs::create_directories(scratch / "plain");
	std::vector<fs::path> programs;
	for (const auto& entry : fs::directory_iterator(bench + "/programs")) {
		if (entry.path().extension() == ".bf")
			programs.push_back(entry.path());
	}
	std::sort(programs.begin(), programs.end());
	for (const fs::path& program : programs) {
		std::string name = program.stem();
		std::string ours = work + "/" + name;
		timed_run({build + "/tapesmith-build", "--leave-sources", program, ours});
		fs::copy_file(scratch / "boot/home/bf.h", scratch / "plain/bf.h",
			fs::copy_options::overwrite_existing);
		fs::copy_file(bench + "/plain/bf.cpp", scratch / "plain/bf.cpp",
			fs::copy_options::overwrite_existing);
		std::string plain = work + "/" + name + ".plain";
		timed_run({"gcc", "-O3", work + "/plain/bf.cpp", "-o", plain});

		timed_run({ours}, work + "/out.ours");
		timed_run({plain}, work + "/out.plain");
		timed_run({"beef", program}, work + "/out.beef");
		std::string expected = read_file(work + "/out.beef");
		if (read_file(work + "/out.ours") != expected || read_file(work + "/out.plain") != expected) {
			fprintf(stderr, "tapesmith-bench: %s: the outputs differ\n", name.c_str());
			return 1;
		}

		std::vector<double> times = compare({
			[&] { return timed_run({ours}); },
			[&] { return timed_run({plain}); },
			[&] { return timed_run({"beef", program}); },
		}, programRuns);
		printf("  %-12s %s %s %s %9.3f %9.3f\n", name.c_str(), milliseconds(times[0]).c_str(),
			milliseconds(times[1]).c_str(), milliseconds(times[2]).c_str(), times[0] / times[1],
			times[0] / times[2]);
	}

	fs::remove_all(scratch);
	return 0;
}

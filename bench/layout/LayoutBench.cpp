// SPDX-License-Identifier: MIT
// Prints how long the layout kit takes for the application's setup window: building the
// whole window with its tree (AddChild sizes it, DivideSame lines up the
// fields), and laying the finished tree out again. No display is needed.

#include "WindowTrees.h"

#include <chrono>
#include <stdio.h>

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start, int rounds)
{
	return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
}

} // namespace

int main()
{
	constexpr int kBuilds = 200;
	constexpr int kLayouts = 2000;

	Clock::time_point start = Clock::now();
	for (int i = 0; i < kBuilds; i++) {
		SetupDialog dialog = BuildSetupDialog();
		dialog.window->Lock();
		dialog.window->Quit();
	}
	printf("setup dialog built and sized: %8.1f us\n", MicrosecondsSince(start, kBuilds));

	SetupDialog dialog = BuildSetupDialog();
	start = Clock::now();
	for (int i = 0; i < kLayouts; i++)
		dialog.window->Relayout();
	printf("setup dialog laid out again:  %8.1f us\n", MicrosecondsSince(start, kLayouts));
	dialog.window->Lock();
	dialog.window->Quit();
	return 0;
}

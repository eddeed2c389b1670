// SPDX-License-Identifier: MIT
// What tests and benchmarks read of a window's state; part of the test
// driver library, not of the interface kit.
#include <Window.h>

#include "WindowPrivate.h"
#include "WindowState.h"

namespace BPrivate {

bool
WindowPrivate::IsOnScreen(BWindow* window)
{
	const WindowState& state = *window->fWindowState;
	return !state.hidden && state.mapped && state.drawnSinceMapped;
}

}	// namespace BPrivate

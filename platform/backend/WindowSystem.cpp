// SPDX-License-Identifier: MIT
// The seam's classes are abstract; their destructors live here, once, so
// that every backend shares one definition of each.
#include <WindowSystem.h>

namespace BPrivate {

WindowSystem::~WindowSystem()
{
}

NativeWindow::~NativeWindow()
{
}

}	// namespace BPrivate

// SPDX-License-Identifier: MIT
#ifndef RUNTIME_TEMPLATE_H
#define RUNTIME_TEMPLATE_H

#include <string>

/// The runtime template a build writes out as bf.cpp, or why there is none.
struct RuntimeTemplate {
	std::string text;
	/// A sentence saying why the template could not be had; "" when it could.
	std::string problem;
};

/// The running application's template: its 'CSTR' resource "bf.cpp", up to
/// its NUL, read through be_app.
RuntimeTemplate LoadRuntimeTemplate();

#endif

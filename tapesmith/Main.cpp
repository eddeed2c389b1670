// tapesmith: the desktop application. Start reading here: main opens the
// "Compiler Setup" window (FilenameWindow.cpp), whose OK command opens the
// "Compiler" progress window and its build thread (CompileWindow.cpp), which
// runs the build pipeline (BuildPipeline.h).

#include "FilenameWindow.h"

#include <AppSignature.h>
#include <Application.h>

int
main(int, char**, char**)
{
	new BApplication(kAppSignature);

	CFilenameWindow* window = new CFilenameWindow();
	window->Show();

	be_app->Run();

	if (be_app != NULL)
		delete be_app;
	return 0;
}

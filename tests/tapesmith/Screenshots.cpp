// SPDX-License-Identifier: MIT
// Makes the PNGs of docs/: each window of the real tapesmith app on a private
// Xvfb, driven through its windows as a user would. Two builds run with a
// stand-in for gcc found first on PATH: one that waits a moment before the real
// gcc (to catch a build half-way), one that fails as a broken compile would.
//
//   app_screenshots <folder> [dpi]
//   app_screenshots --wayland <folder>
//   app_screenshots --weston <folder>
//   app_screenshots --kwin <folder>
//
// With a dpi the server's Xft.dpi says so, as on a HiDPI desktop: at 144 the
// windows are one and a half times the size, at 192 twice. With --wayland the
// app runs as a native Wayland client of a private headless sway instead, and
// grim takes the pictures. With --weston it runs on a headless weston, which
// draws no frames, and only the setup window is taken, with the frame it draws
// itself. With --kwin it runs on a private KWin at the fractional scale 1.5,
// with KWin's frames, and only the setup window is taken (setup-window-1.5.png),
// to show the same lines as at 144 dpi on X.

#include <KwinSession.h>
#include <SetupDriver.h>
#include <SwaySession.h>
#include <WestonSession.h>
#include <XSession.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

using namespace xsession;

namespace {

class Shooter {
public:
	Shooter(std::unique_ptr<Input> input, const std::string& folder, double scale)
		: fDriver(std::move(input), scale), fFolder(folder) {}

	bool Save(const std::string& window, const char* name)
	{
		std::string path = fFolder + "/" + name;
		// A window may be mapped a moment before it is drawn: it is taken
		// once it shows the panel and two looks in a row agree.
		Image previous, image;
		for (int attempt = 0; attempt < 50 && !window.empty(); attempt++) {
			usleep(100000);
			if (!fDriver.Keys().Snapshot(window, &image))
				break;
			if (image.Contains(216, 216, 216) && image.rgb == previous.rgb)
				break;
			previous = image;
		}
		if (window.empty() || !fDriver.Keys().SavePng(window, path)) {
			fprintf(stderr, "app_screenshots: cannot take %s\n", path.c_str());
			return false;
		}
		printf("%s\n", path.c_str());
		return true;
	}

	// Saves the alert with this title, then dismisses it.
	bool SaveAlert(const char* title, const char* name)
	{
		std::string alert = fDriver.Keys().WaitForWindow(title, 20);
		bool saved = Save(alert, name);
		if (!alert.empty()) {
			fDriver.Keys().Focus(alert);
			fDriver.Keys().Key("Return");
			fDriver.Keys().WaitForNoWindow(title);
		}
		return saved;
	}

	/// Saves the window as it looks while Alt is held: its mnemonics underlined.
	bool SaveWithAlt(const std::string& window, const char* name)
	{
		fDriver.Keys().Focus(window);
		fDriver.Keys().Xdotool({"keydown", "alt"});
		bool saved = Save(window, name);
		fDriver.Keys().Xdotool({"keyup", "alt"});
		return saved;
	}

	SetupDriver& Driver() { return fDriver; }

private:
	SetupDriver fDriver;
	std::string fFolder;
};

bool
WaitForBuild(const std::string& path)
{
	if (WaitForFile(path, 60))
		return true;
	fprintf(stderr, "app_screenshots: the build made no %s\n", path.c_str());
	return false;
}

// Every picture, from the app running on the session that input drives.
bool
ShootAll(std::unique_ptr<Input> input, const std::string& folder, double scale,
	const Environment& session)
{
	ScratchFolder scratch;
	std::string bin = scratch.Path() + "/bin";
	mkdir(bin.c_str(), 0700);
	std::string gcc = bin + "/gcc";
	const char* path = getenv("PATH");
	Environment environment = session;
	environment.insert(environment.end(), {{"TAPESMITH_BOOT", scratch.Path() + "/boot"},
		{"HOME", scratch.Path()}, {"PATH", bin + ":" + (path != NULL ? path : "/usr/bin:/bin")}});

	Process app({TAPESMITH_PATH}, environment, scratch.Path());
	Shooter shooter(std::move(input), folder, scale);
	SetupDriver& driver = shooter.Driver();
	if (!driver.WaitForSetup()) {
		fprintf(stderr, "app_screenshots: the setup window did not appear\n%s",
			app.Errors().c_str());
		return false;
	}
	bool ok = shooter.Save(driver.SetupWindow(), "setup-window.png");
	ok &= shooter.SaveWithAlt(driver.SetupWindow(), "setup-window-alt.png");

	driver.ClickAbout();
	ok &= shooter.SaveAlert(kAboutTitle, "alert-about.png");
	driver.ClickOK();
	ok &= shooter.SaveAlert(kAlertTitle, "alert-missing-filename.png");
	driver.TypeInput("/no/such/program.bf");
	driver.TypeOutput(scratch.Path() + "/hello");
	driver.ClickOK();
	ok &= shooter.SaveAlert(kAlertTitle, "alert-invalid-input.png");

	// A build caught half-way, then finished.
	std::string output = scratch.Path() + "/hello";
	WriteFile(gcc, "#!/bin/sh\nsleep 3\nexec /usr/bin/gcc \"$@\"\n", true);
	driver.TypeInput(HELLO_BF);
	driver.ClickOK();
	std::string progress = driver.WaitForProgress();
	sleep(1);
	ok &= shooter.Save(progress, "progress-running.png");
	ok &= WaitForBuild(output);
	sleep(1);
	ok &= shooter.Save(progress, "progress-finished.png");
	ok &= shooter.SaveWithAlt(progress, "progress-finished-alt.png");
	ok &= driver.CloseProgress(progress);

	// A second OK while a build runs. The alert hands the keyboard back to the
	// setup window, which then stands in front of the progress window, so Close
	// is pressed with Return.
	unlink(output.c_str());
	driver.ClickOK();
	progress = driver.WaitForProgress();
	driver.ClickOK();
	ok &= shooter.SaveAlert(kAlertTitle, "alert-build-running.png");
	ok &= WaitForBuild(output);
	ok &= driver.CloseProgress(progress, "Return");

	// A build whose compile fails.
	WriteFile(gcc, "#!/bin/sh\n"
		"echo '/boot/var/tmp/bf.cpp: In function int main():' >&2\n"
		"echo '/boot/var/tmp/bf.cpp:12:5: error: the compiler could not run' >&2\n"
		"exit 1\n", true);
	driver.ClickOK();
	progress = driver.WaitForProgress();
	ok &= shooter.SaveAlert(kAlertTitle, "alert-build-failed.png");
	ok &= shooter.Save(progress, "progress-failed.png");
	ok &= driver.CloseProgress(progress);

	driver.ClickCancel();
	ok &= app.Wait(20);
	return ok;
}

// The setup window with its own frame, on weston.
bool
ShootFrame(const std::string& folder)
{
	wsession::WestonServer server(1024, 768, 1);
	if (!server.Ready()) {
		fprintf(stderr, "app_screenshots: %s\n", server.Problem().c_str());
		return false;
	}
	ScratchFolder scratch;
	Environment environment = server.ClientEnvironment();
	environment.insert(environment.end(), {{"TAPESMITH_BOOT", scratch.Path() + "/boot"},
		{"HOME", scratch.Path()}, {"NO_AT_BRIDGE", "1"}});
	Process app({TAPESMITH_PATH}, environment, scratch.Path());
	xsession::Image output;
	wsession::WestonServer::Bounds window;
	std::string problem;
	std::string path = folder + "/setup-window-frame.png";
	bool ok = server.WaitForStillWindow(&output, &window, &problem)
		&& wsession::WestonServer::SavePng(output, window, path);
	if (ok)
		printf("%s\n", path.c_str());
	else
		fprintf(stderr, "app_screenshots: cannot take %s: %s\n%s", path.c_str(),
			problem.c_str(), app.Errors().c_str());
	kill(app.Pid(), SIGTERM);
	return app.Wait(20) && ok;
}

// The setup window alone, on a desktop at a fractional scale.
bool
ShootSetupWindow(std::unique_ptr<Input> input, const std::string& folder,
	const Environment& session)
{
	ScratchFolder scratch;
	Environment environment = session;
	environment.insert(environment.end(), {{"TAPESMITH_BOOT", scratch.Path() + "/boot"},
		{"HOME", scratch.Path()}});
	Process app({TAPESMITH_PATH}, environment, scratch.Path());
	Shooter shooter(std::move(input), folder, 1);
	SetupDriver& driver = shooter.Driver();
	if (!driver.WaitForSetup()) {
		fprintf(stderr, "app_screenshots: the setup window did not appear\n%s",
			app.Errors().c_str());
		return false;
	}
	bool ok = shooter.Save(driver.SetupWindow(), "setup-window-1.5.png");
	driver.Keys().Key("ctrl+q");
	return app.Wait(20) && ok;
}

}

int
main(int argc, char** argv)
{
	if (argc == 3 && std::string(argv[1]) == "--weston")
		return ShootFrame(argv[2]) ? 0 : 1;
	if (argc == 3 && std::string(argv[1]) == "--kwin") {
		wsession::KwinServer server(1536, 1152, 1.5);
		if (!server.Ready()) {
			fprintf(stderr, "app_screenshots: %s\n", server.Problem().c_str());
			return 1;
		}
		return ShootSetupWindow(std::make_unique<wsession::KwinInput>(server), argv[2],
			server.ClientEnvironment()) ? 0 : 1;
	}
	if (argc == 3 && std::string(argv[1]) == "--wayland") {
		wsession::SwayServer server(1024, 768, 1);
		if (!server.Ready()) {
			fprintf(stderr, "app_screenshots: %s\n", server.Problem().c_str());
			return 1;
		}
		// Wayland's positions are the layout's pixels.
		return ShootAll(std::make_unique<wsession::SwayInput>(server), argv[2], 1,
			server.ClientEnvironment()) ? 0 : 1;
	}
	int dpi = argc == 3 ? atoi(argv[2]) : 96;
	if ((argc != 2 && argc != 3) || dpi < 96 || dpi > 768) {
		fputs("usage: app_screenshots <folder> [dpi, 96 to 768]\n"
			"       app_screenshots --wayland <folder>\n"
			"       app_screenshots --weston <folder>\n"
			"       app_screenshots --kwin <folder>\n", stderr);
		return 2;
	}
	double scale = dpi / 96.0;
	XvfbServer server(int(1024 * scale), int(768 * scale));
	if (!server.Ready()) {
		fprintf(stderr, "app_screenshots: %s\n", server.Problem().c_str());
		return 1;
	}
	if (dpi != 96 && !SetResourceDpi(server.Name(), dpi)) {
		fputs("app_screenshots: cannot set Xft.dpi with xrdb\n", stderr);
		return 1;
	}
	return ShootAll(std::make_unique<Input>(server.Name()), argv[1], scale,
		{{"DISPLAY", server.Name()}, {"WAYLAND_DISPLAY", "\x01"}}) ? 0 : 1;
}

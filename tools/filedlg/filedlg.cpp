// SPDX-License-Identifier: MIT
// filedlg: asks the user for one file with the desktop's file chooser.
//
//   filedlg --open [--parent OWNER] [--folder DIR]    pick an existing file
//   filedlg --save [--parent OWNER] [--folder DIR] [--name NAME]
//                                     name a file to write (asks before
//                                     replacing one), NAME filled in
//
// --parent keeps the chooser above the window it was asked from: an X
// window's id, or on Wayland "wayland:" and the handle that window was
// exported with (xdg-foreign). On Wayland the compositor places the chooser.
// The chooser starts in DIR, or in the home folder when DIR is not given or
// is no folder. It fits the work area of its monitor, and its windows are
// tapesmith's (WM_CLASS "tapesmith", "Tapesmith"), which task bars group
// with the app's, with the icons of the window it was asked from. On a HiDPI
// screen it is scaled by GDK_SCALE, else as the app is, by Xft.dpi over 96:
// its size as on a 96-dpi screen times that, within most of the work area,
// and text at the desktop's size.
//
// A path longer than 1023 bytes or with a line feed in it is refused.
//
// The chosen absolute path and a line feed go to standard output. A cancelled
// dialog prints nothing. Exit status: 0 chosen, 1 nothing chosen (cancelled, or
// no display to show the dialog on), 2 bad usage.

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xatom.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
	kExitChosen = 0,
	kExitNothingChosen = 1,
	kExitUsage = 2
};

static int
Usage()
{
	fputs("usage: filedlg --open | --save [--parent XID | --parent wayland:HANDLE]"
		" [--folder DIR] [--name NAME]\n", stderr);
	return kExitUsage;
}

static const char* const kWaylandPrefix = "wayland:";

// The app takes the first line of at most 1023 bytes that filedlg prints, so a
// longer path, or one with a line feed in it, would reach it as the path of
// another file. Such a path is refused with a message; back in the chooser.
static bool
PathFitsOneLine(GtkWidget* chooser, const char* path)
{
	const char* problem = strchr(path, '\n') != NULL ? "its path contains a line break"
		: strlen(path) > 1023 ? "its path is longer than 1023 bytes" : NULL;
	if (problem == NULL)
		return true;
	gchar* name = g_path_get_basename(path);
	GtkWidget* message = gtk_message_dialog_new(GTK_WINDOW(chooser), GTK_DIALOG_MODAL,
		GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "\u201c%s\u201d cannot be used: %s.", name, problem);
	g_free(name);
	gtk_window_set_title(GTK_WINDOW(message), "Unusable Path");
	gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(message),
		"Choose another file.");
	gtk_dialog_run(GTK_DIALOG(message));
	gtk_widget_destroy(message);
	return false;
}

// Asks whether an existing file may be replaced; back in the chooser if not.
static bool
ConfirmReplace(GtkWidget* chooser, const char* path)
{
	gchar* name = g_path_get_basename(path);
	GtkWidget* question = gtk_message_dialog_new(GTK_WINDOW(chooser), GTK_DIALOG_MODAL,
		GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
		"A file named \u201c%s\u201d already exists. Do you want to replace it?", name);
	g_free(name);
	gtk_window_set_title(GTK_WINDOW(question), "Replace File?");
	gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question),
		"Replacing it overwrites its contents.");
	gtk_dialog_add_buttons(GTK_DIALOG(question), "_Cancel", GTK_RESPONSE_CANCEL,
		"_Replace", GTK_RESPONSE_ACCEPT, NULL);
	gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
	bool replace = gtk_dialog_run(GTK_DIALOG(question)) == GTK_RESPONSE_ACCEPT;
	gtk_widget_destroy(question);
	return replace;
}

// The chooser's size on a 96-dpi screen, in its pixels.
static const int kWidthAt96Dpi = 760;
static const int kHeightAt96Dpi = 520;
// How much of the work area the chooser may take at most, so that it stays a
// dialog over the app rather than a second desktop.
static const double kMostOfWorkArea = 0.9;

// GTK takes its text's resolution from Xft.dpi but scales its windows only
// by GDK_SCALE, a whole number, so on a HiDPI desktop the chooser's text
// grows and nothing else does, or, with GDK_SCALE set, its text grows twice.
// The app scales by Xft.dpi over 96 exactly; the chooser takes GTK's own
// scale for that: its windows by that factor rounded up to a whole number
// (or GDK_SCALE), so that its icons are drawn at least that large and
// sharp, and its text by the factor over that scale, so that its text is as
// large as the app's. Returns the app's factor, by which the chooser's size
// grows.
static double
ScaleForScreen()
{
	GdkDisplay* display = gdk_display_get_default();
	GtkSettings* settings = gtk_settings_get_default();
	if (!GDK_IS_X11_DISPLAY(display) || settings == NULL)
		return 1;
	gint xftDpi = 0;
	g_object_get(settings, "gtk-xft-dpi", &xftDpi, NULL);
	double dpi = xftDpi > 0 ? xftDpi / 1024.0 : 96;
	double factor = fmax(1, dpi / 96);
	const char* fixed = g_getenv("GDK_SCALE");
	int scale = fixed != NULL && atoi(fixed) > 0 ? atoi(fixed) : (int)ceil(factor - 1e-6);
	if (scale <= 1 || scale > 8)
		return factor;
	gdk_x11_display_set_window_scale(display, scale);
	if (g_getenv("GDK_DPI_SCALE") == NULL)
		g_object_set(settings, "gtk-xft-dpi", (gint)(dpi / scale * 1024), NULL);
	return factor;
}

// The app's own icons for every window of the chooser: those its owner shows
// (_NET_WM_ICON, a run of width, height and ARGB pixels per icon).
static void
TakeIconsOf(unsigned long owner)
{
	if (owner == 0)
		return;
	Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = NULL;
	gdk_x11_display_error_trap_push(gdk_display_get_default());
	int status = XGetWindowProperty(display, (Window)owner,
		XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL, &type,
		&format, &count, &after, &data);
	gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
	if (status != Success || data == NULL || format != 32) {
		if (data != NULL)
			XFree(data);
		return;
	}
	// Format 32 properties arrive as longs.
	const unsigned long* values = (const unsigned long*)data;
	GList* icons = NULL;
	for (unsigned long at = 0; at + 2 <= count;) {
		unsigned long width = values[at], height = values[at + 1];
		if (width == 0 || height == 0 || width > 1024 || height > 1024
				|| width * height > count - at - 2)
			break;
		GdkPixbuf* icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, (int)width, (int)height);
		guchar* pixels = gdk_pixbuf_get_pixels(icon);
		int stride = gdk_pixbuf_get_rowstride(icon);
		for (unsigned long y = 0; y < height; y++) {
			for (unsigned long x = 0; x < width; x++) {
				unsigned long argb = values[at + 2 + y * width + x];
				guchar* pixel = pixels + y * stride + x * 4;
				pixel[0] = (guchar)(argb >> 16);
				pixel[1] = (guchar)(argb >> 8);
				pixel[2] = (guchar)argb;
				pixel[3] = (guchar)(argb >> 24);
			}
		}
		icons = g_list_append(icons, icon);
		at += 2 + width * height;
	}
	XFree(data);
	if (icons != NULL)
		gtk_window_set_default_icon_list(icons);
	g_list_free_full(icons, g_object_unref);
}

// The room the window manager's frame takes around the window, in the
// screen's pixels: asked for before the window is mapped, as a window
// manager answers at once; a title bar's worth when none answers.
static void
FrameExtents(GdkWindow* window, int* horizontal, int* vertical)
{
	*horizontal = 16;
	*vertical = 48;
	if (!GDK_IS_X11_WINDOW(window)) {
		// A Wayland chooser draws its own frame, inside its size.
		*horizontal = *vertical = 0;
		return;
	}
	Display* display = GDK_WINDOW_XDISPLAY(window);
	Window xid = GDK_WINDOW_XID(window);
	Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
	XEvent request = {};
	request.xclient.type = ClientMessage;
	request.xclient.window = xid;
	request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
	request.xclient.format = 32;
	XSendEvent(display, DefaultRootWindow(display), False,
		SubstructureRedirectMask | SubstructureNotifyMask, &request);
	for (int attempt = 0; attempt < 25; attempt++) {
		XSync(display, False);
		Atom type;
		int format;
		unsigned long count, after;
		unsigned char* data = NULL;
		if (XGetWindowProperty(display, xid, extents, 0, 4, False, XA_CARDINAL, &type, &format,
				&count, &after, &data) == Success && data != NULL && count == 4) {
			long* sides = (long*)data;
			*horizontal = (int)(sides[0] + sides[1]);
			*vertical = (int)(sides[2] + sides[3]);
			XFree(data);
			return;
		}
		if (data != NULL)
			XFree(data);
		g_usleep(10000);
	}
}

static void
KeepFittedSize(GtkWidget* dialog, gpointer)
{
	gtk_window_resize(GTK_WINDOW(dialog),
		GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog), "fitted-width")),
		GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog), "fitted-height")));
}

// The chooser is its 96-dpi size grown by the app's factor, as the app's
// windows are, but never more than most of the work area of the monitor it
// will show on, frame and all; GTK's own idea of a comfortable size would
// run past a small screen's bottom edge, and fill a HiDPI one.
static void
FitWorkArea(GtkWidget* dialog, GdkWindow* owner, double factor)
{
	GdkWindow* window = gtk_widget_get_window(dialog);
	GdkDisplay* display = gdk_window_get_display(window);
	GdkMonitor* monitor = owner != NULL ? gdk_display_get_monitor_at_window(display, owner)
		: gdk_display_get_primary_monitor(display);
	if (monitor == NULL)
		monitor = gdk_display_get_monitor(display, 0);
	if (monitor == NULL)
		return;
	GdkRectangle area;
	gdk_monitor_get_workarea(monitor, &area);
	int horizontal, vertical;
	FrameExtents(window, &horizontal, &vertical);
	int scale = gdk_window_get_scale_factor(window);
	GdkGeometry limits = {};
	limits.max_width = MAX(1, area.width - (horizontal + scale - 1) / scale);
	limits.max_height = MAX(1, area.height - (vertical + scale - 1) / scale);
	gtk_window_set_geometry_hints(GTK_WINDOW(dialog), NULL, &limits, GDK_HINT_MAX_SIZE);
	int width = (int)lround(kWidthAt96Dpi * factor / scale);
	int height = (int)lround(kHeightAt96Dpi * factor / scale);
	width = MAX(1, MIN(width, (int)(limits.max_width * kMostOfWorkArea)));
	height = MAX(1, MIN(height, (int)(limits.max_height * kMostOfWorkArea)));
	gtk_window_resize(GTK_WINDOW(dialog), width, height);
	// The chooser sets a size of its own, from its font, when it is shown;
	// this one is set again then.
	g_object_set_data(G_OBJECT(dialog), "fitted-width", GINT_TO_POINTER(width));
	g_object_set_data(G_OBJECT(dialog), "fitted-height", GINT_TO_POINTER(height));
	g_signal_connect(dialog, "map", G_CALLBACK(KeepFittedSize), NULL);
}

// Some window managers centre a dialog on its owner wherever that leaves
// it, frame partly off the work area; once placed, it is moved inside,
// through the window manager, which honours that from a program.
static gboolean
KeepInWorkArea(GtkWidget* dialog, GdkEvent*, gpointer)
{
	g_signal_handlers_disconnect_by_func(dialog, (gpointer)KeepInWorkArea, NULL);
	GdkWindow* window = gtk_widget_get_window(dialog);
	// A Wayland compositor places windows itself.
	if (!GDK_IS_X11_WINDOW(window))
		return FALSE;
	GdkDisplay* display = gdk_window_get_display(window);
	GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, window);
	if (monitor == NULL)
		return FALSE;
	GdkRectangle area, frame;
	gdk_monitor_get_workarea(monitor, &area);
	gdk_window_get_frame_extents(window, &frame);
	int left = MAX(area.x, MIN(frame.x, area.x + area.width - frame.width));
	int top = MAX(area.y, MIN(frame.y, area.y + area.height - frame.height));
	if (left == frame.x && top == frame.y)
		return FALSE;
	int scale = gdk_window_get_scale_factor(window);
	enum { kNorthWest = 1, kX = 1 << 8, kY = 1 << 9, kFromApplication = 1 << 12 };
	XEvent move = {};
	move.xclient.type = ClientMessage;
	move.xclient.window = GDK_WINDOW_XID(window);
	move.xclient.message_type = XInternAtom(GDK_WINDOW_XDISPLAY(window),
		"_NET_MOVERESIZE_WINDOW", False);
	move.xclient.format = 32;
	move.xclient.data.l[0] = kNorthWest | kX | kY | kFromApplication;
	move.xclient.data.l[1] = left * scale;
	move.xclient.data.l[2] = top * scale;
	XSendEvent(GDK_WINDOW_XDISPLAY(window), DefaultRootWindow(GDK_WINDOW_XDISPLAY(window)), False,
		SubstructureRedirectMask | SubstructureNotifyMask, &move);
	return FALSE;
}

// The X window the chooser was asked from, to keep it above; NULL for none
// and on a Wayland display.
static GdkWindow*
Owner(unsigned long parent)
{
	if (parent == 0 || !GDK_IS_X11_DISPLAY(gdk_display_get_default()))
		return NULL;
	return gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), (Window)parent);
}

// A Wayland toplevel exported by the program that asks, kept below the
// chooser once it is realized; false when the display is not Wayland's.
static bool
SetWaylandOwner(GtkWidget* dialog, const char* handle)
{
	GdkWindow* window = gtk_widget_get_window(dialog);
	if (handle == NULL || !GDK_IS_WAYLAND_WINDOW(window))
		return false;
	return gdk_wayland_window_set_transient_for_exported(window, (char*)handle);
}

// GTK's chooser selects the first file of its folder once it has read the
// folder while shown, and says so to assistive tools whether or not its
// window is active yet: a screen reader then follows the selection into the
// window first and takes the window's activation as old news, so the user
// never hears the chooser's title. The folder is read once the window is
// active instead, or a moment after it shows where the window manager does
// not activate it, or at the first key. The chooser reads the folder a moment
// after it is asked, and once it has, selects its first file and writes that
// name over what was typed into its location; so keys that come before are
// held and handed on in order once it has selected (or after a second, for a
// folder with no file to select).
struct StartFolder {
	GtkFileChooser* chooser;
	gchar* folder;	// NULL once asked for
	bool opened;	// the chooser has read it and selected its first file
	guint activationWait;	// the wait for the activation, while it runs
	guint openingWait;	// the wait for the selection, while keys are held
	GQueue heldKeys;	// GdkEvent copies, oldest first
};

static const guint kActivationWaitMs = 1000;
static const guint kOpeningWaitMs = 1000;
static const guint kSettleAfterSelectionMs = 100;

static void
StopWait(guint* source)
{
	if (*source != 0)
		g_source_remove(*source);
	*source = 0;
}

static gboolean
HandOnHeldKeys(gpointer data)
{
	StartFolder* start = static_cast<StartFolder*>(data);
	StopWait(&start->openingWait);
	start->opened = true;
	while (GdkEvent* key = static_cast<GdkEvent*>(g_queue_pop_head(&start->heldKeys))) {
		gtk_main_do_event(key);
		gdk_event_free(key);
	}
	return G_SOURCE_REMOVE;
}

static void
OpenStartFolder(StartFolder* start)
{
	StopWait(&start->activationWait);
	if (start->folder == NULL)
		return;
	gtk_file_chooser_set_current_folder(start->chooser, start->folder);
	g_free(start->folder);
	start->folder = NULL;
	start->openingWait = g_timeout_add(kOpeningWaitMs, HandOnHeldKeys, start);
}

static void
FirstFileSelected(GtkFileChooser* chooser, gpointer data)
{
	StartFolder* start = static_cast<StartFolder*>(data);
	if (start->opened || start->openingWait == 0)
		return;
	GFile* selected = gtk_file_chooser_get_file(chooser);
	if (selected == NULL)
		return;
	g_object_unref(selected);
	// Handed on a moment later: the chooser goes on filling its location
	// from the new folder after it has said what it selected (keys handed on
	// at once, or when it is next idle, were still lost one time in two).
	StopWait(&start->openingWait);
	start->openingWait = g_timeout_add(kSettleAfterSelectionMs, HandOnHeldKeys, start);
}

static void
OpenFolderOnceActive(GtkWindow* window, GParamSpec*, gpointer data)
{
	if (gtk_window_is_active(window))
		OpenStartFolder(static_cast<StartFolder*>(data));
}

static gboolean
OpenFolderUnactivated(gpointer data)
{
	StartFolder* start = static_cast<StartFolder*>(data);
	start->activationWait = 0;
	OpenStartFolder(start);
	return G_SOURCE_REMOVE;
}

static gboolean
HoldKeyUntilOpened(GtkWidget*, GdkEvent* key, gpointer data)
{
	StartFolder* start = static_cast<StartFolder*>(data);
	if (start->opened)
		return FALSE;
	OpenStartFolder(start);
	g_queue_push_tail(&start->heldKeys, gdk_event_copy(key));
	return TRUE;
}

static void
OpenFolderSoonAfterMap(GtkWidget*, gpointer data)
{
	StartFolder* start = static_cast<StartFolder*>(data);
	if (start->folder != NULL && start->activationWait == 0)
		start->activationWait = g_timeout_add(kActivationWaitMs, OpenFolderUnactivated, start);
}

int
main(int argc, char** argv)
{
	// Checked before GTK starts, so bad usage is reported even without a display.
	if (argc < 2 || argc % 2 != 0)
		return Usage();
	bool save = strcmp(argv[1], "--save") == 0;
	if (!save && strcmp(argv[1], "--open") != 0)
		return Usage();
	unsigned long parent = 0;
	const char* exported = NULL;
	const char* folder = NULL;
	const char* name = NULL;
	for (int i = 2; i < argc; i += 2) {
		if (strcmp(argv[i], "--parent") == 0
			&& strncmp(argv[i + 1], kWaylandPrefix, strlen(kWaylandPrefix)) == 0) {
			exported = argv[i + 1] + strlen(kWaylandPrefix);
			if (exported[0] == '\0')
				return Usage();
		} else if (strcmp(argv[i], "--parent") == 0) {
			char* end;
			parent = strtoul(argv[i + 1], &end, 0);
			if (*end != '\0' || parent == 0)
				return Usage();
		} else if (strcmp(argv[i], "--folder") == 0) {
			folder = argv[i + 1];
		} else if (strcmp(argv[i], "--name") == 0 && save) {
			name = argv[i + 1];
		} else {
			return Usage();
		}
	}

	// Without a session bus the chooser's settings cannot be saved; keeping them
	// in memory spares the user a warning per keystroke.
	if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == NULL)
		g_setenv("GSETTINGS_BACKEND", "memory", FALSE);

	// The app's own name and class, as the window manager reads them.
	g_set_prgname("tapesmith");
	gdk_set_program_class("Tapesmith");
	if (!gtk_init_check(NULL, NULL)) {
		fputs("filedlg: cannot open the display to show the file dialog\n", stderr);
		return kExitNothingChosen;
	}

	double factor = ScaleForScreen();
	TakeIconsOf(parent);

	GtkWidget* dialog = gtk_file_chooser_dialog_new(
		save ? "Save Binary As" : "Open BF Source", NULL,
		save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
		"_Cancel", GTK_RESPONSE_CANCEL,
		save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT,
		NULL);
	GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
	gtk_file_chooser_set_local_only(chooser, TRUE);

	if (!save) {
		GtkFileFilter* sources = gtk_file_filter_new();
		gtk_file_filter_set_name(sources, "BF sources");
		gtk_file_filter_add_pattern(sources, "*.bf");
		gtk_file_filter_add_pattern(sources, "*.b");
		gtk_file_chooser_add_filter(chooser, sources);
		GtkFileFilter* everything = gtk_file_filter_new();
		gtk_file_filter_set_name(everything, "All files");
		gtk_file_filter_add_pattern(everything, "*");
		gtk_file_chooser_add_filter(chooser, everything);
	}

	const char* startFolder = folder != NULL && g_file_test(folder, G_FILE_TEST_IS_DIR)
		? folder : g_get_home_dir();
	// The save chooser selects nothing, so it reads its folder before it shows.
	StartFolder start = {chooser, NULL, save, 0, 0, G_QUEUE_INIT};
	if (save)
		gtk_file_chooser_set_current_folder(chooser, startFolder);
	else {
		start.folder = g_strdup(startFolder);
		g_signal_connect(chooser, "selection-changed", G_CALLBACK(FirstFileSelected), &start);
		g_signal_connect(dialog, "key-press-event", G_CALLBACK(HoldKeyUntilOpened), &start);
		g_signal_connect(dialog, "key-release-event", G_CALLBACK(HoldKeyUntilOpened), &start);
		g_signal_connect(dialog, "notify::is-active", G_CALLBACK(OpenFolderOnceActive), &start);
		g_signal_connect(dialog, "map", G_CALLBACK(OpenFolderSoonAfterMap), &start);
	}
	if (name != NULL && name[0] != '\0')
		gtk_file_chooser_set_current_name(chooser, name);
	// The owner stays referenced for as long as the dialog lives.
	GdkWindow* owner = Owner(parent);
	gtk_widget_realize(dialog);
	if (owner != NULL)
		gdk_window_set_transient_for(gtk_widget_get_window(dialog), owner);
	SetWaylandOwner(dialog, exported);
	FitWorkArea(dialog, owner, factor);
	g_signal_connect(dialog, "map-event", G_CALLBACK(KeepInWorkArea), NULL);

	int status = kExitNothingChosen;
	while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
		gchar* path = gtk_file_chooser_get_filename(chooser);
		if (path == NULL)
			break;
		if (!PathFitsOneLine(dialog, path)
			|| (save && g_file_test(path, G_FILE_TEST_EXISTS) && !ConfirmReplace(dialog, path))) {
			g_free(path);
			continue;
		}
		printf("%s\n", path);
		g_free(path);
		status = kExitChosen;
		break;
	}
	StopWait(&start.activationWait);
	StopWait(&start.openingWait);
	g_free(start.folder);
	g_queue_clear_full(&start.heldKeys, (GDestroyNotify)gdk_event_free);
	gtk_widget_destroy(dialog);
	while (gtk_events_pending())
		gtk_main_iteration();

	if (fflush(stdout) != 0) {
		perror("filedlg: cannot write the chosen path");
		return kExitNothingChosen;
	}
	return status;
}

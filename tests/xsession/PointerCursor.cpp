// SPDX-License-Identifier: MIT
// pointer-cursor: prints "busy" when the pointer shows the cursor theme's
// busy pointer ("progress" or "watch", any frame), else "not busy"; exit
// status 1 without a display. For tests, which cannot ask xdotool what the
// pointer looks like.
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <stdio.h>

#include <initializer_list>

static bool
ShowsImage(const XFixesCursorImage* shown, const XcursorImage* image)
{
	if (shown->width != image->width || shown->height != image->height)
		return false;
	for (unsigned long i = 0; i < (unsigned long)image->width * image->height; i++) {
		if ((XcursorPixel)shown->pixels[i] != image->pixels[i])
			return false;
	}
	return true;
}

int
main()
{
	Display* display = XOpenDisplay(NULL);
	if (display == NULL) {
		fputs("pointer-cursor: cannot open the display\n", stderr);
		return 1;
	}
	XFixesCursorImage* shown = XFixesGetCursorImage(display);
	bool busy = false;
	for (const char* name : {"progress", "watch"}) {
		XcursorImages* frames = XcursorLibraryLoadImages(name, XcursorGetTheme(display),
			XcursorGetDefaultSize(display));
		for (int i = 0; frames != NULL && i < frames->nimage && !busy; i++)
			busy = shown != NULL && ShowsImage(shown, frames->images[i]);
		if (frames != NULL)
			XcursorImagesDestroy(frames);
	}
	puts(busy ? "busy" : "not busy");
	if (shown != NULL)
		XFree(shown);
	XCloseDisplay(display);
	return 0;
}

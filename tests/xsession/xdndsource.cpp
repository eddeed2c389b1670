// SPDX-License-Identifier: MIT
// xdndsource: drags data onto a window and drops it there, as a file
// manager or a browser does, by the XDND protocol (version 5).
//
//   xdndsource XID X Y TYPE DATA
//
// moves a drag of DATA, offered as TYPE ("text/uri-list", "UTF8_STRING",
// ...), to the point X, Y of the window XID (in its own pixels), drops it
// there if the window accepts it, gives DATA when asked, and prints how it
// ended: "accepted" (exit 0) when the window took the drop, "refused"
// (exit 1) when it did not take it there, "no answer" (exit 3) when it did
// not answer within 5 s. Exit status 2: bad usage or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

namespace {

Display* sDisplay;
Window sSource;
Window sTarget;

Atom
Intern(const char* name)
{
	return XInternAtom(sDisplay, name, False);
}

void
Send(Atom type, long l1, long l2, long l3, long l4)
{
	XEvent message = {};
	message.xclient.type = ClientMessage;
	message.xclient.window = sTarget;
	message.xclient.message_type = type;
	message.xclient.format = 32;
	message.xclient.data.l[0] = (long)sSource;
	message.xclient.data.l[1] = l1;
	message.xclient.data.l[2] = l2;
	message.xclient.data.l[3] = l3;
	message.xclient.data.l[4] = l4;
	XSendEvent(sDisplay, sTarget, False, NoEventMask, &message);
	XFlush(sDisplay);
}

double
Now()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec + now.tv_nsec / 1e9;
}

// Waits up to the deadline for a client message of this type, answering
// the requests for the data meanwhile; false on time-out.
bool
WaitFor(Atom type, XClientMessageEvent* answer, Atom dataType, const std::string& data,
	double deadline)
{
	Atom targets = Intern("TARGETS");
	while (Now() < deadline) {
		while (XPending(sDisplay) > 0) {
			XEvent event;
			XNextEvent(sDisplay, &event);
			if (event.type == SelectionRequest) {
				XSelectionRequestEvent& request = event.xselectionrequest;
				XEvent reply = {};
				reply.xselection.type = SelectionNotify;
				reply.xselection.requestor = request.requestor;
				reply.xselection.selection = request.selection;
				reply.xselection.target = request.target;
				reply.xselection.time = request.time;
				reply.xselection.property = request.property;
				if (request.target == dataType) {
					XChangeProperty(sDisplay, request.requestor, request.property, dataType, 8,
						PropModeReplace, (const unsigned char*)data.data(), (int)data.size());
				} else if (request.target == targets) {
					Atom offered[] = {targets, dataType};
					XChangeProperty(sDisplay, request.requestor, request.property, XA_ATOM, 32,
						PropModeReplace, (const unsigned char*)offered, 2);
				} else
					reply.xselection.property = None;
				XSendEvent(sDisplay, request.requestor, False, NoEventMask, &reply);
				XFlush(sDisplay);
			} else if (event.type == ClientMessage && event.xclient.message_type == type) {
				*answer = event.xclient;
				return true;
			}
		}
		pollfd connection = {ConnectionNumber(sDisplay), POLLIN, 0};
		poll(&connection, 1, 50);
	}
	return false;
}

}	// namespace

int
main(int argc, char** argv)
{
	if (argc != 6) {
		fputs("usage: xdndsource XID X Y TYPE DATA\n", stderr);
		return 2;
	}
	sDisplay = XOpenDisplay(NULL);
	if (sDisplay == NULL) {
		fputs("xdndsource: cannot open the display\n", stderr);
		return 2;
	}
	sTarget = (Window)strtoul(argv[1], NULL, 0);
	int x = atoi(argv[2]), y = atoi(argv[3]);
	Atom dataType = Intern(argv[4]);
	std::string data = argv[5];

	sSource = XCreateSimpleWindow(sDisplay, DefaultRootWindow(sDisplay), 0, 0, 1, 1, 0, 0, 0);
	XSetSelectionOwner(sDisplay, Intern("XdndSelection"), sSource, CurrentTime);
	int rootX, rootY;
	Window child;
	XTranslateCoordinates(sDisplay, sTarget, DefaultRootWindow(sDisplay), x, y, &rootX, &rootY,
		&child);

	Atom copy = Intern("XdndActionCopy");
	Send(Intern("XdndEnter"), 5L << 24, (long)dataType, None, None);
	Send(Intern("XdndPosition"), 0, ((long)rootX << 16) | rootY, CurrentTime, (long)copy);
	double deadline = Now() + 5;
	XClientMessageEvent status;
	if (!WaitFor(Intern("XdndStatus"), &status, dataType, data, deadline)) {
		puts("no answer");
		return 3;
	}
	if ((status.data.l[1] & 1) == 0) {
		Send(Intern("XdndLeave"), 0, 0, 0, 0);
		puts("refused");
		return 1;
	}
	Send(Intern("XdndDrop"), 0, CurrentTime, 0, 0);
	XClientMessageEvent finished;
	if (!WaitFor(Intern("XdndFinished"), &finished, dataType, data, deadline)) {
		puts("no answer");
		return 3;
	}
	bool taken = (finished.data.l[1] & 1) != 0;
	puts(taken ? "accepted" : "refused");
	XCloseDisplay(sDisplay);
	return taken ? 0 : 1;
}

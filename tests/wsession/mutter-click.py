#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Clicks the left button at X Y (the output's layout pixels) through mutter's
# remote desktop service on the session bus, as a remote user would: the
# pointer is first pushed into the top left corner, where it stops, and
# then moved by X, Y. One connection does it all, since mutter ends a
# session whose caller has gone.
import sys
import time

from gi.repository import Gio, GLib

SERVICE = 'org.gnome.Mutter.RemoteDesktop'
SESSION = SERVICE + '.Session'
BTN_LEFT = 0x110


def main():
    x, y = float(sys.argv[1]), float(sys.argv[2])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def call(path, interface, method, arguments=None):
        return bus.call_sync(SERVICE, path, interface, method, arguments, None,
                             Gio.DBusCallFlags.NONE, 5000, None)

    # mutter offers the service a moment after its Wayland socket.
    deadline = time.monotonic() + 10
    while True:
        try:
            session = call('/org/gnome/Mutter/RemoteDesktop', SERVICE,
                           'CreateSession').unpack()[0]
            break
        except GLib.Error as error:
            if time.monotonic() > deadline:
                sys.exit('mutter-click: no remote desktop session: ' + error.message)
            time.sleep(0.1)
    call(session, SESSION, 'Start')
    # The session's pointer is a new device: clients bind it before it moves,
    # so that they hear where it enters.
    time.sleep(0.5)
    call(session, SESSION, 'NotifyPointerMotionRelative', GLib.Variant('(dd)', (-1e5, -1e5)))
    time.sleep(0.1)
    call(session, SESSION, 'NotifyPointerMotionRelative', GLib.Variant('(dd)', (x, y)))
    time.sleep(0.1)
    call(session, SESSION, 'NotifyPointerButton', GLib.Variant('(ib)', (BTN_LEFT, True)))
    time.sleep(0.05)
    call(session, SESSION, 'NotifyPointerButton', GLib.Variant('(ib)', (BTN_LEFT, False)))
    # The events reach the client before the session goes.
    time.sleep(0.2)
    call(session, SESSION, 'Stop')


main()

#pragma once
// The board and the session bus. Where a session has a bus, Qt's accessibility
// bridge finds it and a screen reader can read the board. Where it has none (a
// kiosk started by its init system, a test, a console login), libdbus would
// fork Qt's D-Bus thread to exec dbus-launch --autolaunch, which starts a bus
// daemon of its own behind the board's back, and a child forked from one
// thread of the board holds every descriptor of the board until its exec.

// With no session bus to find (DBUS_SESSION_BUS_ADDRESS unset or empty and no
// $XDG_RUNTIME_DIR/bus socket), points DBUS_SESSION_BUS_ADDRESS at an address of
// no known transport, which libdbus refuses at once, with no process started.
// A set address or a bus socket is left as it is. Call before the
// QApplication is made, while the process has one thread.
void KeepTheSessionBusFromBeingStarted();

// The address set when there is no session bus.
inline constexpr const char* kNoSessionBusAddress = "disabled:";

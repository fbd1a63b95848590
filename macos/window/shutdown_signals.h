#pragma once
// SIGTERM, SIGINT and SIGHUP end the launcher the way closing the window
// does, so that the server never outlives it. The signals are blocked in
// every thread and taken by one thread of their own with sigwait; nothing
// runs inside a signal handler.
//
// Before a window exists, a signal kills the server (once one has been
// noted) and ends the process as the signal would have. Once the window
// exists, it is handed over as a request to stop the event loop, and the
// exit steps run as after a close.

#include <functional>
#include <sys/types.h>

// Blocks the three signals in every thread and starts the thread that takes
// them. Call first in main, with main's argv: on Linux, libraries loaded with
// the launcher start threads before main, and a signal those threads do not
// block would end the process outright, so the launcher first executes
// itself again with the signals blocked (a blocked mask survives exec, and
// every thread of the new image inherits it). Does nothing when called
// again.
void startShutdownSignals(char** argv);

// The server's process, to be killed should a signal come before the window.
void noteServerStarted(pid_t server);

// From now on a signal calls `requestStop` on the signal thread instead of
// ending the process.
void handShutdownTo(std::function<void()> requestStop);

// Ends the signal thread and waits for it; `requestStop` is never called once
// this has returned, and later signals stay pending until the process ends.
void stopShutdownSignals();

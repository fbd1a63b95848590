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

// Blocks the three signals in the calling thread, and so in every thread it
// starts later, then starts the thread that takes them. Call first in main,
// before anything starts a thread. Does nothing when called again.
void startShutdownSignals();

// The server's process, to be killed should a signal come before the window.
void noteServerStarted(pid_t server);

// From now on a signal calls `requestStop` on the signal thread instead of
// ending the process.
void handShutdownTo(std::function<void()> requestStop);

// Ends the signal thread and waits for it; `requestStop` is never called once
// this has returned, and later signals stay pending until the process ends.
void stopShutdownSignals();

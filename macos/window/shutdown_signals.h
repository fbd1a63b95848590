#pragma once
// SIGTERM, SIGINT and SIGHUP end the launcher the way closing the window
// does, so that the server never outlives it. The signals are blocked in
// every thread and taken by one thread of their own with sigwait. No work is
// done in a signal handler: threads that libraries start before main block
// nothing, and all a signal landing there does is pass itself on to that
// thread.
//
// Before a window exists, a signal kills the server (once one has been
// noted) and ends the process as the signal would have. Once the window
// exists, it is handed over as a request to stop the event loop, and the
// exit steps run as after a close.

#include <functional>
#include <sys/types.h>

// Blocks the three signals in the calling thread, and so in every thread it
// starts later, and starts the thread that takes them. Call first in main.
// Does nothing when called again.
void startShutdownSignals();

// The server's process, to be killed should a signal come before the window.
void noteServerStarted(pid_t server);

// From now on a signal calls `requestStop` on the signal thread instead of
// ending the process.
void handShutdownTo(std::function<void()> requestStop);

// Waits for a request in progress; `requestStop` is never called once this
// has returned, and later signals are taken and dropped.
void stopShutdownSignals();

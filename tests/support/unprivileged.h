#pragma once
// Permission denials that hold even when the suite runs as root.

#include <functional>

// Runs `body` in a forked child that, when the tests run as root, first
// drops to the user nobody (65534:65534), so file modes are really enforced.
// Returns the body's value (0..255); -1 when root could not be dropped or the
// child did not exit normally. The paths the body touches must be reachable
// by nobody (e.g. the TempDir chmod'ed 0755).
int runUnprivileged(const std::function<int()>& body);

/*
 * Returns the backend for the build target, created on first use.
 */
#include "platform/tools.h"

Tools& tools() {
#ifdef __APPLE__
  static MacTools active;
#else
  static LinuxTools active;
#endif
  return active;
}

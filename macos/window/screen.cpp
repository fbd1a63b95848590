/*
 * Keeps a measured screen size only above 640 by 480.
 */
#include "window/screen.h"

ScreenSize screenSize(Tools& from) {
  auto measured = from.screenSize();
  if (measured && measured->width > 640 && measured->height > 480) return *measured;
  return kFallbackScreen;
}

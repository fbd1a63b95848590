#pragma once
// The size the window opens at.

#include "platform/tools.h"

inline constexpr ScreenSize kFallbackScreen{1440, 900};

// The main screen's size as `from` measures it when it is wider than 640 and
// taller than 480; 1440 by 900 when it is not, or cannot be measured.
ScreenSize screenSize(Tools& from = tools());

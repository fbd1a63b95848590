#pragma once

// The launcher's build version: the User-Agent of update requests and the
// installed version when the web application carries no VERSION file.
inline constexpr const char* kBuildVersion = VUX_VERSION;

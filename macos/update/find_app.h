#pragma once
// Finding the new bundle among what the package unpacked.

#include <string>

// The first directory, walking depth first in byte order of names (the
// starting one first, each directory before its contents), whose name ends
// in ".app" in any case and which holds Contents/MacOS/VorkantaVux. Links
// are never walked into. The walk stops at the first directory it cannot
// list or entry it cannot stat; empty when nothing was found before that.
std::string findExtractedApp(const std::string& dir);

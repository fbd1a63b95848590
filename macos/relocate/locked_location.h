#pragma once
// Places a bundle cannot live in: translocated, downloaded, trashed, named
// like the distribution archive, or not writable.

#include <string>

// True when the bundle's path holds a lock marker, or its web application
// directory (else the bundle itself) does not accept new files.
bool isLockedLocation(const std::string& bundle);

// True when a new file can be created in the directory.
bool dirWritable(const std::string& dir);

// True when both name the same place: cleaned, absolute, links resolved
// where possible, compared ignoring case (Unicode simple case folding).
bool samePath(const std::string& a, const std::string& b);

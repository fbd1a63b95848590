#pragma once
// Which zip entries could land outside the directory they are unpacked into.

#include <string>
#include <string_view>

#include "core/error.h"

// True for an entry path that is absolute or holds a ".." element.
bool escapesByName(std::string_view entryPath);

// Reads every entry of the zip archive without writing anything. Fails with
// "ditto: cannot read …\n<reader's text>" when the archive cannot be read,
// and with "επικίνδυνη διαδρομή στο πακέτο Mac: <entry>" for the first entry
// that is absolute, holds "..", lies below a symbolic link of the archive,
// or is a hard link to such a path.
Result<> checkArchiveEntries(const std::string& archive);

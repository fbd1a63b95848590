#pragma once
// Zip archives made at test time, hostile ones included.

#include <string>
#include <vector>

struct ZipEntry {
  enum Kind { file, directory, symlink };
  std::string name;     // stored as given: "../x" and "/x" too
  Kind kind = file;
  std::string content;  // a file's bytes, or a link's target
  int mode = 0644;
};

// Writes the entries, in order, to a new zip archive.
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// The tree under `dir` as entries named `prefix` + relative path, in byte
// order of names, directories before their contents; modes and links kept.
std::vector<ZipEntry> treeEntries(const std::string& dir, const std::string& prefix);

// A bundle tree for a package: Contents/MacOS/VorkantaVux (a script unless
// `executable` names a file to copy) and Contents/Resources/app/VERSION.
std::vector<ZipEntry> bundleEntries(const std::string& prefix, const std::string& version,
                                    const std::string& executable = "");

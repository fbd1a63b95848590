/*
 * Builds test zip archives with libarchive, writing entries exactly as given, unsafe names and
 * links included. It also derives entry lists from a directory tree or a minimal bundle.
 * treeEntries and bundleEntries only return vectors, and writeZip is what writes them to disk.
 */
#include "zip_fixture.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  // Stored, not deflated, so tests can find and damage an entry's bytes.
  archive_write_set_format_option(a, "zip", "compression", "store");
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const ZipEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    // A fixed mtime, so entry times do not depend on when the test runs.
    archive_entry_set_mtime(entry, 1700000000, 0);
    switch (e.kind) {
      case ZipEntry::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        break;
      case ZipEntry::directory:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case ZipEntry::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.c_str());
        break;
    }
    // Directories always get 0755. Files and links take the entry's mode, which defaults to 0644.
    archive_entry_set_perm(entry, static_cast<mode_t>(e.kind == ZipEntry::directory ? 0755 : e.mode));
    EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
    // Empty files and all non-file entries have no data to write after their header.
    if (e.kind == ZipEntry::file && !e.content.empty()) {
      archive_write_data(a, e.content.data(), e.content.size());
    }
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

std::vector<ZipEntry> treeEntries(const std::string& dir, const std::string& prefix) {
  std::vector<ZipEntry> out;
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path());
  // Sorting the full paths of one directory orders them by file name bytes. Recursing right after
  // each directory's own entry puts it before its contents.
  std::sort(names.begin(), names.end());
  for (const fs::path& p : names) {
    std::string name = prefix + p.filename().string();
    struct stat st;
    ::lstat(p.c_str(), &st);
    // lstat sees a link itself rather than its target; links are stored with mode 0777 and their
    // target as content.
    if (S_ISLNK(st.st_mode)) {
      out.push_back({name, ZipEntry::symlink, fs::read_symlink(p).string(), 0777});
    } else if (S_ISDIR(st.st_mode)) {
      out.push_back({name + "/", ZipEntry::directory});
      auto inner = treeEntries(p.string(), name + "/");
      out.insert(out.end(), inner.begin(), inner.end());
    } else {
      // The mask keeps the setuid, setgid and sticky bits along with the permissions.
      out.push_back({name, ZipEntry::file, slurp(p.string()), static_cast<int>(st.st_mode & 07777)});
    }
  }
  return out;
}

std::vector<ZipEntry> bundleEntries(const std::string& prefix, const std::string& version,
                                    const std::string& executable) {
  // With no executable given, the launcher entry is a shell script that exits 0; otherwise the
  // named file's bytes are copied.
  std::string exe = executable.empty() ? "#!/bin/sh\nexit 0\n" : slurp(executable);
  return {
      {prefix + "Contents/MacOS/VorkantaVux", ZipEntry::file, exe, 0755},
      {prefix + "Contents/Resources/app/VERSION", ZipEntry::file, version + "\n"},
  };
}

#include "update/archive_check.h"

#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr const char* kUnsafe = "επικίνδυνη διαδρομή στο πακέτο Mac: ";

// The path's elements; empty and "." elements dropped.
std::vector<std::string> elements(std::string_view path) {
  std::vector<std::string> out;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view element = path.substr(0, slash);
    if (!element.empty() && element != ".") out.emplace_back(element);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

// Letter case folded (ASCII), so that a link "a" also covers "A/…" on a
// file system that ignores case, as macOS does by default.
std::string foldCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// True when a proper prefix of the path (element-wise) is one of the links.
bool belowLink(std::string_view path, const std::set<std::string>& links) {
  std::vector<std::string> parts = elements(path);
  std::string prefix;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (i) prefix += '/';
    prefix += foldCase(parts[i]);
    if (links.contains(prefix)) return true;
  }
  return false;
}

std::string joined(std::string_view path) {
  std::string out;
  for (const std::string& e : elements(path)) {
    if (!out.empty()) out += '/';
    out += foldCase(e);
  }
  return out;
}

Error unreadable(const std::string& what, archive* a) {
  const char* text = archive_error_string(a);
  return Error{"ditto: " + what + "\n" + (text ? text : "")};
}

}  // namespace

bool escapesByName(std::string_view entryPath) {
  if (entryPath.starts_with('/')) return true;
  while (true) {
    size_t slash = entryPath.find('/');
    if (entryPath.substr(0, slash) == "..") return true;
    if (slash == std::string_view::npos) return false;
    entryPath.remove_prefix(slash + 1);
  }
}

Result<> checkArchiveEntries(const std::string& path) {
  std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
  if (!a) return fail("ditto: cannot read " + path);
  archive_read_support_format_zip(a.get());
  if (archive_read_open_filename(a.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return std::unexpected(unreadable("cannot open " + path, a.get()));
  }

  struct Entry {
    std::string path;
    std::string hardlink;
  };
  std::vector<Entry> entries;
  std::set<std::string> links;
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return std::unexpected(unreadable("cannot read " + path, a.get()));
    const char* name = archive_entry_pathname(entry);
    if (!name) return std::unexpected(unreadable("cannot read an entry name in " + path, a.get()));
    const char* hardlink = archive_entry_hardlink(entry);
    entries.push_back({name, hardlink ? hardlink : ""});
    if (escapesByName(name)) return fail(kUnsafe + std::string(name));
    if (hardlink && escapesByName(hardlink)) return fail(kUnsafe + std::string(name));
    if (archive_entry_filetype(entry) == AE_IFLNK) links.insert(joined(name));
  }
  // Links are known only once every entry has been read: an entry may come
  // before the link it would pass through.
  for (const Entry& e : entries) {
    if (belowLink(e.path, links) || (!e.hardlink.empty() && belowLink(e.hardlink, links))) {
      return fail(kUnsafe + e.path);
    }
  }
  return {};
}

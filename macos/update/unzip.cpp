/*
 * Unpacks the downloaded zip into a directory, using ditto on Apple builds and libarchive
 * in-process elsewhere. Both ways create the directory and run checkArchiveEntries on the whole
 * archive before writing anything, so a rejected entry leaves nothing unpacked. Errors from either
 * way start with "ditto: ", so callers see one message format.
 */
#include "update/unzip.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "core/files.h"
#include "core/path.h"
#include "platform/command_runner.h"
#include "update/archive_check.h"

Result<> unzipDitto(const std::string& archive, const std::string& dir) {
#ifdef __APPLE__
  return unzipWithDitto(archive, dir);
#else
  return unzipInProcess(archive, dir);
#endif
}

Result<> unzipWithDitto(const std::string& archive, const std::string& dir) {
  if (auto made = makeDirs(dir); !made) return made;
  if (auto safe = checkArchiveEntries(archive); !safe) return safe;
  CommandOutput out = commandRunner().combinedOutput({"/usr/bin/ditto", {"-x", "-k", archive, dir}});
  // The runner's failure text is followed by ditto's own combined output, trimmed.
  if (out.failure) return fail("ditto: " + out.failure->message + "\n" + trimSpace(out.text));
  return {};
}

namespace {

Error unpackError(const std::string& what, archive* a) {
  const char* text = archive_error_string(a);
  // A null library message becomes empty text, leaving only the caption.
  return Error{"ditto: " + what + "\n" + trimSpace(text ? text : "")};
}

}  // namespace

Result<> unzipInProcess(const std::string& archivePath, const std::string& dir) {
  if (auto made = makeDirs(dir); !made) return made;
  if (auto safe = checkArchiveEntries(archivePath); !safe) return safe;

  // Entries are written below the directory's real path: the writer's
  // symbolic-link check then has no link of ours to stumble over.
  char real[PATH_MAX];
  // realpath needs the directory to exist, which makeDirs above ensured.
  if (!::realpath(dir.c_str(), real)) return std::unexpected(systemError("realpath", dir, errno));
  const std::string root = real;

  // The unique_ptrs with the matching free functions release both handles on every early return.
  std::unique_ptr<archive, decltype(&archive_read_free)> in(archive_read_new(), archive_read_free);
  std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_disk_new(),
                                                              archive_write_free);
  if (!in || !out) return fail("ditto: cannot unpack " + archivePath);
  archive_read_support_format_zip(in.get());
  // Modes as stored (less the mask: no set-id bits), times kept, never
  // through a link already on disk, never "..".
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  // The archive is read in 64 KiB blocks.
  if (archive_read_open_filename(in.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return std::unexpected(unpackError("cannot open " + archivePath, in.get()));
  }
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // Header warnings pass; only codes below ARCHIVE_WARN, that is failed or fatal, stop the
    // unpacking.
    if (r < ARCHIVE_WARN) return std::unexpected(unpackError("cannot read " + archivePath, in.get()));
    std::string name = archive_entry_pathname(entry);
    // The entry's path, and below a hard link's target, is made absolute under the real root; for
    // example "VorkantaVux.app/Contents" becomes root + "/VorkantaVux.app/Contents".
    archive_entry_copy_pathname(entry, (root + "/" + name).c_str());
    if (const char* hardlink = archive_entry_hardlink(entry)) {
      archive_entry_copy_hardlink(entry, (root + "/" + hardlink).c_str());
    }
    // Strict: a refused header and a bad checksum both come as warnings.
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
      return std::unexpected(unpackError("cannot unpack " + name, out.get()));
    }
    for (;;) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      r = archive_read_data_block(in.get(), &block, &size, &offset);
      if (r == ARCHIVE_EOF) break;
      // Any code other than OK, warnings included, ends the copy.
      if (r != ARCHIVE_OK) return std::unexpected(unpackError("cannot read " + name, in.get()));
      if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK) {
        return std::unexpected(unpackError("cannot write " + name, out.get()));
      }
    }
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
      return std::unexpected(unpackError("cannot finish " + name, out.get()));
    }
  }
  // Closing applies the writer's deferred work, such as directory times, so its failure counts
  // too.
  if (archive_write_close(out.get()) != ARCHIVE_OK) {
    return std::unexpected(unpackError("cannot finish " + archivePath, out.get()));
  }
  return {};
}

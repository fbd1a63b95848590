/*
 * Streams an update package to disk. httpsGet passes each body piece to a callback, which opens
 * the target file on the first piece of a 200 answer and appends the piece through PackageFile.
 * PackageFile's destructor closes the descriptor on every path.
 */
#include "update/download.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "core/files.h"
#include "update/check.h"
#include "update/https.h"

namespace {

// Opened at the first piece of a 200 answer, so that an error status
// leaves the file alone.
struct PackageFile {
  std::string path;
  int fd = -1;

  Result<> open() {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(systemError("open", path, errno));
    return {};
  }

  // A short write leaves the rest in piece for another round, and EINTR retries the same piece.
  Result<> write(std::string_view piece) {
    while (!piece.empty()) {
      ssize_t n = ::write(fd, piece.data(), piece.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(systemError("write", path, errno));
      }
      piece.remove_prefix(static_cast<size_t>(n));
    }
    return {};
  }

  ~PackageFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<> download(const std::string& url, const std::string& file, const UpdateServer& server) {
  PackageFile out{file};
  auto status = httpsGet(
      {
          .url = url,
          .headers = {"User-Agent: " + updateUserAgent()},
          .timeout = server.downloadTimeout,
          .caFile = server.caFile,
      },
      [&out](long status, std::string_view piece) -> Result<> {
        // Returning an error on the first piece of a non-200 answer aborts the transfer before the
        // file is opened.
        if (status != 200) return fail("HTTP " + std::to_string(status));
        if (out.fd < 0) {
          if (auto opened = out.open(); !opened) return opened;
        }
        return out.write(piece);
      });
  if (!status) return std::unexpected(status.error());
  // Catches a non-200 answer that came with no body, which the sink never saw.
  if (*status != 200) return fail("HTTP " + std::to_string(*status));
  // An empty package still leaves its (empty) file behind.
  if (out.fd < 0) return out.open();
  return {};
}

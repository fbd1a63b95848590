/*
 * Thin POSIX wrappers that return Result values, whose errors carry the operation, the path and
 * the strerror text built by systemError. makeDirs recurses on parents, and the read and write
 * loops retry EINTR and partial transfers.
 */
#include "core/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

Error systemError(const std::string& what, const std::string& path, int err) {
  return Error{what + " " + path + ": " + std::strerror(err)};
}

Result<> makeDirs(const std::string& path) {
  if (path.empty()) return fail("mkdir: empty path");
  struct stat st;
  // An existing directory counts as success; an existing non-directory fails with ENOTDIR.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected(systemError("mkdir", path, ENOTDIR));
  }
  // Parents first, then this one; a racing creator is not an error.
  std::string parent = path;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  // Trailing slashes are trimmed before the parent is found, so "/a/b/" recurses on "/a". A slash
  // at index 0 means the parent is the root, which is never created.
  size_t slash = parent.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (auto made = makeDirs(parent.substr(0, slash)); !made) return made;
  }
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    return std::unexpected(systemError("mkdir", path, errno));
  }
  return {};
}

Result<> writeFile(const std::string& path, const std::string& content, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(systemError("open", path, errno));
  size_t done = 0;
  while (done < content.size()) {
    // A write may store fewer bytes than asked, so the loop carries on from done until the whole
    // text is out.
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return std::unexpected(systemError("write", path, err));
    }
    done += static_cast<size_t>(n);
  }
  // Errors from close are reported because a deferred write failure may only surface there.
  if (::close(fd) != 0) return std::unexpected(systemError("close", path, errno));
  return {};
}

Result<std::string> readFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(systemError("open", path, errno));
  std::string content;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // End of file ends the loop; an empty file yields an empty string.
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return std::unexpected(systemError("read", path, err));
    }
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

bool pathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

Result<> removeAll(const std::string& path) {
  std::error_code ec;
  // The error_code overload keeps filesystem errors from throwing, and removing a missing path
  // leaves ec clear.
  std::filesystem::remove_all(path, ec);
  if (ec) return fail("remove " + path + ": " + ec.message());
  return {};
}

/*
 * Computes a file's SHA-256 by feeding 64 KiB reads into an OpenSSL digest context, and returns
 * the digest as lowercase hex.
 */
#include "update/file_sha.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

#include "core/files.h"
#include "core/hex.h"

Result<std::string> fileSHA(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(systemError("open", path, errno));
  // Closes the descriptor on every return below, including the returns for digest failures.
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return fail("sha256: cannot start the digest");
  }
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // An interrupted read is retried; only a real error ends the loop early.
      if (errno == EINTR) continue;
      return std::unexpected(systemError("read", path, errno));
    }
    EVP_DigestUpdate(ctx.get(), buf, static_cast<size_t>(n));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return fail("sha256: cannot finish the digest");
  // SHA-256 gives 32 bytes, hence 64 hex digits.
  return lowerHex(digest, length);
}

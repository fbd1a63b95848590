/*
 * File and environment helpers for tests. TempDir creates a unique folder under the system temp
 * directory and deletes it with all its contents on destruction. ScopedEnv sets or unsets one
 * environment variable and restores its earlier state, while putFile and slurp write and read
 * whole files.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "vux-test-XXXXXX").string();
  // mkdtemp replaces XXXXXX in place, so pattern holds the created path afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Give back write permission that a test took away, so removal works.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Symlinked directories are skipped so that chmod never reaches targets outside the folder.
    // Errors go to ec, so the destructor does not throw.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
  }
  ::chmod(path_.c_str(), 0755);
  fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
  // A variable that was unset before is unset again on destruction rather than set to an empty
  // value.
  if (const char* old = std::getenv(name)) previous_ = old;
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (previous_) ::setenv(name_.c_str(), previous_->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

void putFile(const std::string& path, const std::string& content, int mode) {
  // Missing parent folders are created first. The mode is applied after writing, so rewriting an
  // existing file also resets its mode; for example, rewriting with 0644 drops the execute bit.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as "<missing>", which callers such as FakeZenity::calls
  // test for.
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

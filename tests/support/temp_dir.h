#pragma once
// Test folders and environment that clean up after themselves.

#include <optional>
#include <string>

// A fresh folder under the system's temporary directory, removed with its
// contents (permissions restored first) at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path()/relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Sets (or, with nullopt, unsets) an environment variable for its scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Writes a file, creating its folder; the mode applies to the file.
void putFile(const std::string& path, const std::string& content, int mode = 0644);
// The file's content, or "<missing>".
std::string slurp(const std::string& path);

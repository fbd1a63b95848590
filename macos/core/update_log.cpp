#include "core/update_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "core/files.h"
#include "core/locations.h"
#include "core/path.h"

namespace {

std::string formatMessage(const char* format, va_list args) {
  va_list sizing;
  va_copy(sizing, args);
  int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  if (length <= 0) return "";
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

// "YYYY-MM-DD HH:MM:SS" in the local time zone as it is set right now.
std::string localTimeStamp() {
  ::tzset();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!::localtime_r(&now, &local)) return "0000-00-00 00:00:00";
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  return stamp;
}

}  // namespace

void logf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = formatMessage(format, args);
  va_end(args);

  std::string path = updateLogPath();
  (void)makeDirs(parentPath(path));
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // One write, so that entries of launchers running side by side never
  // interleave inside the append-only file.
  std::string entry = localTimeStamp() + " " + message + "\n";
  (void)!::write(fd, entry.data(), entry.size());
  ::close(fd);
}

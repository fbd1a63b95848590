/*
 * String handling of slash-separated paths. joinPath and parentPath both go through cleanPath, so
 * their results are normalized the same way.
 */
#include "core/path.h"

#include <vector>

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> out;
  size_t dotdots = 0;  // leading ".." elements of a relative path
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view element = path.substr(i, j - i);
    i = j + 1;
    if (element.empty() || element == ".") continue;
    // In a rooted path a ".." at the top is dropped, so "/.." gives "/". In a relative path it is
    // kept, so "../a/../.." gives "../..".
    if (element == "..") {
      // Only elements beyond the kept prefix of ".." can be popped.
      if (out.size() > dotdots) {
        out.pop_back();
      } else if (!rooted) {
        out.push_back(element);
        ++dotdots;
      }
      continue;
    }
    out.push_back(element);
  }
  std::string result = rooted ? "/" : "";
  for (size_t k = 0; k < out.size(); ++k) {
    if (k > 0) result += '/';
    result += out[k];
  }
  return result.empty() ? "." : result;
}

std::string joinPath(std::initializer_list<std::string_view> elements) {
  std::string joined;
  for (std::string_view e : elements) {
    if (e.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += e;
  }
  // An input of only empty elements gives "" rather than "."; otherwise "a/", "", "../b" joins to
  // "a//../b" and cleans to "b".
  return joined.empty() ? "" : cleanPath(joined);
}

std::string parentPath(std::string_view path) {
  std::string clean = cleanPath(path);
  size_t slash = clean.rfind('/');
  if (slash == std::string::npos) return ".";
  // A single leading slash, as in "/usr", makes the parent the root.
  if (slash == 0) return "/";
  return clean.substr(0, slash);
}

std::string baseName(std::string_view path) {
  // The input is not cleaned: "a/./" gives "." and "/" alone gives "/".
  if (path.empty()) return ".";
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  if (end == 0) return "/";
  std::string_view trimmed = path.substr(0, end);
  size_t slash = trimmed.rfind('/');
  return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

std::string trimSpace(std::string_view text) {
  constexpr std::string_view space = " \t\n\r\v\f";
  size_t b = text.find_first_not_of(space);
  if (b == std::string_view::npos) return "";
  size_t e = text.find_last_not_of(space);
  return std::string(text.substr(b, e - b + 1));
}

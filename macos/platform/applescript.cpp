/*
 * Escapes backslashes and double quotes one character at a time, for AppleScript string literals.
 */
#include "platform/applescript.h"

std::string appleQuote(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else out += c;
  }
  return out;
}

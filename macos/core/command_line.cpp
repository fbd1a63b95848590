/*
 * Turns command-line words into LaunchOptions: each word is normalized, then compared with "web",
 * "studio" and "noupdate", and later mode words overwrite earlier ones, so the last one wins.
 */
#include "core/command_line.h"

#include <cctype>

namespace {

// Leading and trailing dashes and slashes are stripped before lowercasing, so "--Web", "/web" and
// "WEB/" all become "web".
std::string normalizeWord(const std::string& word) {
  size_t b = 0, e = word.size();
  while (b < e && (word[b] == '-' || word[b] == '/')) ++b;
  while (e > b && (word[e - 1] == '-' || word[e - 1] == '/')) --e;
  std::string out = word.substr(b, e - b);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

LaunchOptions readCommandLine(const std::vector<std::string>& words) {
  LaunchOptions options;
  for (const std::string& word : words) {
    std::string w = normalizeWord(word);
    if (w == "web") options.mode = LaunchMode::web;
    else if (w == "studio") options.mode = LaunchMode::studio;
    else if (w == "noupdate") options.skipUpdate = true;
  }
  return options;
}

LaunchOptions readCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> words;
  // A null argv entry becomes an empty word, which matches nothing.
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i] ? argv[i] : "");
  return readCommandLine(words);
}

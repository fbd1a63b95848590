/*
 * Compares UTF-8 texts one code point at a time under simple case folding. nextCodePoint decodes
 * each text and maps each rejected lead byte of malformed input to its own value above the Unicode
 * range. simpleFold looks each decoded value up in a table sorted by source code point. equalFold
 * stops at the first pair that differs and needs both texts to end together.
 */
#include "relocate/case_fold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

struct Folding {
  char32_t from;
  char32_t to;
};

// Must stay sorted ascending by from, because simpleFold finds entries with a binary search.
constexpr Folding kFoldings[] = {
#include "relocate/case_folding.inc"
};

// Invalid bytes decode above the Unicode range, each to its own value, so
// that two different broken names never compare equal.
constexpr char32_t kInvalidByteBase = 0x110000;

// Decodes the code point at `i` and advances past it.
char32_t nextCodePoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  size_t length = 0;
  char32_t c = 0;
  char32_t min = 0;
  // Bytes 80 to C1 and F5 and above fall through with length 0 and decode as invalid single bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, min = 0x10000;
  }
  if (length == 0 || i + length > s.size()) {
    ++i;
    return kInvalidByteBase + lead;
  }
  for (size_t k = 1; k < length; ++k) {
    uint8_t next = byte(i + k);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kInvalidByteBase + lead;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Rejects overlong forms, values past U+10FFFF and surrogates. For example, E0 80 80 decodes to
  // 0, which is below min 0x800, so only the lead byte is consumed.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kInvalidByteBase + lead;
  }
  i += length;
  return c;
}

}  // namespace

char32_t simpleFold(char32_t c) {
  // Nothing below 'A' has a folding, so the search is skipped.
  if (c < 0x41) return c;
  auto it = std::lower_bound(std::begin(kFoldings), std::end(kFoldings), c,
                             [](const Folding& f, char32_t key) { return f.from < key; });
  if (it != std::end(kFoldings) && it->from == c) return it->to;
  return c;
}

bool equalFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (simpleFold(nextCodePoint(a, i)) != simpleFold(nextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

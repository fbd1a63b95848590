#pragma once
// Comparing path texts the way a case-insensitive volume does: Unicode simple
// case folding, one code point to one code point, no normalisation.

#include <string_view>

// The code point's simple case folding; the code point itself when it has none.
char32_t simpleFold(char32_t c);

// True when both UTF-8 texts are equal under simple case folding. A byte that
// is not part of valid UTF-8 matches only the same byte.
bool equalFold(std::string_view a, std::string_view b);

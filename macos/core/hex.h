#pragma once
// Digests written as text.

#include <cstddef>
#include <string>

// Two lowercase hexadecimal digits per byte, high half first.
inline std::string lowerHex(const unsigned char* bytes, size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xF];
  }
  return out;
}

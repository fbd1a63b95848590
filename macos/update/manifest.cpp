#include "update/manifest.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

struct Field {
  const char* key;
  std::string latestInfo::*text;  // null for "free"
};

constexpr Field kFields[] = {
    {"version", &latestInfo::Version},      {"url", &latestInfo::URL},
    {"sha256", &latestInfo::SHA256},        {"mac_url", &latestInfo::MacURL},
    {"mac_sha256", &latestInfo::MacSHA256}, {"notes", &latestInfo::Notes},
    {"free", nullptr},
};

// Simple case folding as far as it can reach the ASCII keys above: the
// Kelvin sign and the long s fold to k and s, everything else by ASCII.
std::string foldKey(std::string_view key) {
  std::string out;
  for (size_t i = 0; i < key.size(); ++i) {
    if (key.substr(i, 3) == "\xE2\x84\xAA") {  // U+212A KELVIN SIGN
      out += 'k';
      i += 2;
    } else if (key.substr(i, 2) == "\xC5\xBF") {  // U+017F LATIN SMALL LETTER LONG S
      out += 's';
      i += 1;
    } else {
      char c = key[i];
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return out;
}

const Field* fieldFor(const std::string& key) {
  for (const Field& f : kFields) {
    if (key == f.key) return &f;
  }
  std::string folded = foldKey(key);
  for (const Field& f : kFields) {
    if (folded == f.key) return &f;
  }
  return nullptr;
}

}  // namespace

Result<latestInfo> readManifest(std::string_view body) {
  json value;
  try {
    value = json::parse(body);
  } catch (const json::exception& e) {
    return fail(e.what());
  }
  latestInfo info;
  if (value.is_null()) return info;
  if (!value.is_object()) {
    return fail(std::string("latest.json: expected an object, found ") + value.type_name());
  }
  // Document order, so a later key for the same field wins.
  for (const auto& [key, item] : value.items()) {
    const Field* field = fieldFor(key);
    if (!field || item.is_null()) continue;
    if (field->text) {
      if (!item.is_string()) {
        return fail("latest.json: \"" + key + "\" is " + item.type_name() + ", not a string");
      }
      info.*(field->text) = item.get<std::string>();
    } else {
      if (!item.is_boolean()) {
        return fail("latest.json: \"" + key + "\" is " + item.type_name() + ", not a boolean");
      }
      info.Free = item.get<bool>();
    }
  }
  return info;
}

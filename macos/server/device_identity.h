#pragma once
// Which machine the web application runs on: a stable identifier, stored so
// that it survives restarts, and a readable name.

#include <functional>
#include <optional>
#include <string>

// The host name as the system gives it, untrimmed; "Mac" when it cannot be
// read or is blank.
std::string deviceName();
// The same rule over a given host name (none: the query failed).
std::string deviceNameOf(const std::optional<std::string>& hostName);

// The hardware platform UUID as the system prints it; empty when unknown.
std::string platformUUID();

// The stored identifier when machine.id holds at least 32 bytes once
// trimmed; otherwise a fresh one, stored (failures ignored). Never fails.
std::string deviceID();
// The same over a given identifier file and UUID source.
std::string deviceID(const std::string& idFile, const std::function<std::string()>& uuid);

// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
std::string sha256Hex(const std::string& bytes);

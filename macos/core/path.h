#pragma once
// Lexical path text in POSIX form: nothing here touches the disk.

#include <initializer_list>
#include <string>
#include <string_view>

// Empty and "." elements and doubled or trailing slashes vanish; ".." removes
// the element before it. An empty result is ".".
std::string cleanPath(std::string_view path);

// The elements joined with "/" and cleaned; empty elements are skipped.
std::string joinPath(std::initializer_list<std::string_view> elements);

// The path without its last element, cleaned; "." for a text without "/",
// "/" for "/".
std::string parentPath(std::string_view path);

// The last element after trailing slashes are dropped.
std::string baseName(std::string_view path);

// White space (blank, tab, line feed, carriage return, vertical tab, form
// feed) removed at both ends.
std::string trimSpace(std::string_view text);

#pragma once
// Errors travel as returned values carrying the message that reaches the
// update log or a dialog.

#include <expected>
#include <string>

struct Error {
  std::string message;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

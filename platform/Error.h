// The one exception type of the suite. Messages are UTF-8; the user interface shows
// what() in its standard error box.
#pragma once
#include <stdexcept>
#include <string>

namespace vd {

class EVeldrinError : public std::runtime_error {
 public:
  explicit EVeldrinError(const std::string& message) : std::runtime_error(message) {}
};

// The message of a read that could not get the bytes it needed.
inline constexpr const char* kStreamReadError = "Stream read error";

}  // namespace vd

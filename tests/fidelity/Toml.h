// The small part of TOML that regression-test descriptions use: tables, arrays of
// tables, dotted and quoted keys, inline tables, arrays, strings, integers, floats and
// booleans. Everything is flattened into one map keyed by the key path.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fidelity {

struct TomlValue {
  enum class Kind { String, Integer, Float, Boolean };
  Kind kind = Kind::String;
  std::string text;  // String
  int64_t integer = 0;
  double number = 0;  // Float, and Integer converted
  bool boolean = false;
};

class TomlDoc {
 public:
  // Key paths are segments joined by kSep; array elements and array-of-table entries
  // appear as decimal index segments ("checks", "0", "tolerance").
  static constexpr char kSep = '\x1f';
  static std::string path(std::initializer_list<std::string_view> segments);

  // Parses `text`; false with `error` ("line N: ...") on anything outside the subset.
  bool parse(std::string_view text, std::string* error);

  const TomlValue* find(const std::string& keyPath) const;
  std::optional<int64_t> integer(const std::string& keyPath) const;
  std::optional<bool> boolean(const std::string& keyPath) const;
  std::optional<std::string> string(const std::string& keyPath) const;
  // Distinct segments directly below `prefixPath` (empty: top level), in key order.
  std::vector<std::string> children(const std::string& prefixPath) const;

 private:
  std::map<std::string, TomlValue> values_;
  std::map<std::string, int> arrayTableCounts_;
  friend class TomlParser;
};

}  // namespace fidelity

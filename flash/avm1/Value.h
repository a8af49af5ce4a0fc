// Script values: what the operand stack, variables and properties hold.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace flash::avm1 {

struct Object;

enum class Type : uint8_t { Undefined, Null, Bool, Number, String, Object };

// The player keeps numbers in cells of their own and compares NaNs by cell: a NaN equals
// itself as long as it is the same stored value (copied through variables, properties and
// the stack), never a NaN another operation made. Each NaN made gets its own identity.
inline uint32_t freshNanId() {
  static uint32_t next = 0;
  if (++next == 0) ++next;
  return next;
}

struct Value {
  Type type = Type::Undefined;
  bool b = false;
  uint32_t nanId = 0;  // numbers: which NaN this is (0: not a NaN)
  double n = 0;
  std::string s;
  Object* o = nullptr;

  Value() = default;
  Value(double d) : type(Type::Number), nanId(d != d ? freshNanId() : 0), n(d) {}
  Value(int i) : type(Type::Number), n(i) {}
  Value(bool v) : type(Type::Bool), b(v) {}
  Value(std::string v) : type(Type::String), s(std::move(v)) {}
  Value(const char* v) : type(Type::String), s(v) {}
  Value(Object* obj) : type(obj ? Type::Object : Type::Null), o(obj) {}
  static Value null() {
    Value v;
    v.type = Type::Null;
    return v;
  }

  bool isUndefined() const { return type == Type::Undefined; }
  bool isNullish() const { return type == Type::Undefined || type == Type::Null; }
  bool isObject() const { return type == Type::Object; }
  bool isString() const { return type == Type::String; }
  bool isNumber() const { return type == Type::Number; }
  Object* obj() const { return type == Type::Object ? o : nullptr; }
  // Numeric equality as the player stores numbers: a NaN equals only the same NaN.
  static bool sameNumber(const Value& a, const Value& b) {
    return a.n == b.n || (a.nanId != 0 && a.nanId == b.nanId);
  }
};

// The player's number to string: 15 significant digits, exponent outside [1e-5, 1e15).
std::string numberToString(double d);
// Integer to text in `radix` 2..36 (Number.prototype.toString with a radix).
std::string numberToRadix(double d, int radix);
// String to number as each SWF version parses it.
double stringToNumber(const std::string& s, int version);
// ECMA ToInt32.
int32_t toInt32(double d);
inline uint32_t toUint32(double d) { return (uint32_t)toInt32(d); }
// ToInteger for indices: NaN 0, truncated towards zero.
double toInteger(double d);
// A script's number as a machine integer: NaN 0, truncated towards zero, infinities and
// huge values held at +-2^53 (a plain cast of those is undefined).
inline int64_t toClampedInt(double d) {
  if (d != d) return 0;
  constexpr double kLimit = 9007199254740992.0;
  if (d > kLimit) return static_cast<int64_t>(kLimit);
  if (d < -kLimit) return -static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(d);
}
// A script's frame number (1-based) as a 0-based frame index; far-off numbers stay far off.
inline int toFrameIndex(double d) {
  const int64_t n = toClampedInt(d);
  return static_cast<int>(n > 1000000000 ? 1000000000 : n < -1000000000 ? -1000000000 : n) - 1;
}

// Names: case-insensitive before SWF 7, folded by the player's (old Unicode) case table.
std::string foldName(const std::string& s);
bool sameName(const std::string& a, const std::string& b, bool caseSensitive);
// Export names of a movie's symbols fold ASCII letters only.
bool sameAsciiName(const std::string& a, const std::string& b, bool caseSensitive);

// Text from a movie's actions: movies before SWF 6 store bytes of the system code page,
// read as Latin-1; later ones store UTF-8.
std::string movieText(std::string raw, int version);

// UTF-8 helpers for the string methods (SWF 6+ counts UTF-16 units; the engine keeps UTF-8).
std::u16string toUtf16(const std::string& s);
std::string fromUtf16(const std::u16string& s);
std::string fromCodeUnit(uint32_t c);

}  // namespace flash::avm1

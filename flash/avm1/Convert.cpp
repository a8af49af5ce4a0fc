// Primitive conversions whose rules the player fixed per SWF version.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flash/avm1/Value.h"

namespace flash::avm1 {

// Integers under 2^31 in magnitude print through to_string, 3.0 giving "3"; other values print 40
// digits after the point in exponent form, keep 15 significant digits, round on the 16th and then
// pick plain or exponent notation.
std::string numberToString(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  // Negative zero also prints as "0".
  if (d == 0) return "0";
  if (d == std::trunc(d) && std::fabs(d) < 2147483648.0) return std::to_string((long long)d);
  // The player rounds the exact decimal expansion to 15 digits, halves away from zero; a
  // value that would round past the largest double keeps its truncated digits.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.40e", d);
  // buf: [-]D.DDDD...e[+-]XX
  const char* p = buf;
  std::string out;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  std::string all;
  while (*p && *p != 'e') {
    if (*p != '.') all += *p;
    ++p;
  }
  int exp = *p == 'e' ? std::atoi(p + 1) : 0;
  std::string digits = all.substr(0, 15);
  // Only the 16th digit decides, so a 5 there rounds up whatever follows; the sign was already
  // split off, so rounding goes away from zero.
  if (all.size() > 15 && all[15] >= '5') {
    std::string up = digits;
    int i = 14;
    for (; i >= 0; --i) {
      if (up[i] == '9') {
        up[i] = '0';
      } else {
        ++up[i];
        break;
      }
    }
    int upExp = exp;
    // A carry out of the first digit: 999999999999999 at exponent 2 becomes 100000000000000 at
    // exponent 3, still 15 digits.
    if (i < 0) {
      up.insert(up.begin(), '1');
      up.pop_back();
      ++upExp;
    }
    // The 15 digits read as an integer times 10^(upExp-14) equal the rounded value, so strtod
    // tells whether it still fits a double.
    if (std::isfinite(std::strtod((up + "e" + std::to_string(upExp - 14)).c_str(), nullptr))) {
      digits = up;
      exp = upExp;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Exponent form when the rounded exponent is 15 or more, or below -5: 1e15 has digits "1" and
  // exponent 15 and prints "1e+15".
  if (exp >= 15 || exp < -5) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += exp < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(exp));
  } else if (exp >= 0) {
    // When the digits end at or before the units place, zeros pad them: 3e9 has digits "3",
    // exponent 9, and prints "3000000000"; 123.5 takes the other branch and prints "123.5".
    if ((int)digits.size() <= exp + 1) {
      out += digits;
      out.append(exp + 1 - digits.size(), '0');
    } else {
      out.append(digits, 0, exp + 1);
      out += '.';
      out.append(digits, exp + 1, std::string::npos);
    }
  } else {
    // 0.0625 has digits "625" and exponent -2, so one zero goes between "0." and the digits.
    out += "0.";
    out.append(-exp - 1, '0');
    out += digits;
  }
  return out;
}

// Bases other than 10 work on toInt32 of the value, so fractions drop and large values wrap; 255
// in base 16 gives "ff", -255 gives "-ff".
std::string numberToRadix(double d, int radix) {
  if (radix == 10 || radix < 2 || radix > 36) return numberToString(d);
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  int32_t v = toInt32(d);
  bool neg = v < 0;
  // Unsigned arithmetic gives -2147483648 a magnitude that no int32 could hold.
  uint32_t u = neg ? 0u - (uint32_t)v : (uint32_t)v;
  std::string s;
  do {
    s.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[u % radix]);
    u /= radix;
  } while (u);
  std::reverse(s.begin(), s.end());
  if (neg) s.insert(s.begin(), '-');
  return s;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A decimal number at `p`; returns the characters used (0: none).
size_t parseDecimal(const char* p, double& out) {
  // At least one digit is needed before or after the point, so "." and "-e5" use nothing; the
  // exponent is taken only when digits follow it, so "1e" uses one character, while "12.5e+3x"
  // uses seven and yields 12500.
  const char* s = p;
  if (*s == '+' || *s == '-') ++s;
  bool digits = false;
  while (*s >= '0' && *s <= '9') ++s, digits = true;
  if (*s == '.') {
    ++s;
    while (*s >= '0' && *s <= '9') ++s, digits = true;
  }
  if (!digits) return 0;
  if (*s == 'e' || *s == 'E') {
    const char* e = s + 1;
    if (*e == '+' || *e == '-') ++e;
    if (*e >= '0' && *e <= '9') {
      while (*e >= '0' && *e <= '9') ++e;
      s = e;
    }
  }
  std::string text(p, s);
  out = std::strtod(text.c_str(), nullptr);
  return (size_t)(s - p);
}

}  // namespace

double stringToNumber(const std::string& str, int version) {
  const char* p = str.c_str();
  // Up to SWF 4 the longest decimal prefix counts and anything else gives 0: "12abc" is 12, "abc"
  // is 0.
  if (version <= 4) {
    while (isSpace(*p)) ++p;
    double v = 0;
    return parseDecimal(p, v) ? v : 0;
  }
  while (isSpace(*p)) ++p;
  // From SWF 5 an empty or all-space string is NaN.
  if (!*p) return NAN;
  const char* end = str.c_str() + str.size();
  // From SWF 6 a "0x" prefix (a sign may follow it) or a leading 0 of octal digits only
  // count at the very start: after spaces the text is decimal.
  if (version >= 6 && p == str.c_str()) {
    // Every character after the prefix and optional sign must be a hex digit; the value
    // accumulates modulo 2^32 and is read as int32 before the sign applies, so "0xFFFFFFFF" is -1
    // and "0x-10" is -16, while "0x" alone is NaN.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      const char* h = p + 2;
      bool neg = false;
      if (h < end && (*h == '+' || *h == '-')) neg = *h++ == '-';
      if (h == end) return NAN;
      uint32_t v = 0;
      for (; h < end; ++h) {
        int d = *h >= '0' && *h <= '9'   ? *h - '0'
                : *h >= 'a' && *h <= 'f' ? *h - 'a' + 10
                : *h >= 'A' && *h <= 'F' ? *h - 'A' + 10
                                         : -1;
        if (d < 0) return NAN;
        v = v * 16 + d;
      }
      return neg ? -(double)(int32_t)v : (double)(int32_t)v;
    }
    const char* o = p;
    bool neg = false;
    if (*o == '-' || *o == '+') neg = *o++ == '-';
    // A leading 0 with at least one more character reads as octal only when every character is
    // 0-7: "010" is 8, "-010" is -8, while "019" falls through to decimal 19 and a lone "0" stays
    // decimal.
    if (o[0] == '0' && o + 1 < end) {
      bool octal = true;
      for (const char* q = o; q < end; ++q)
        if (*q < '0' || *q > '7') octal = false;
      if (octal) {
        uint32_t v = 0;
        for (const char* q = o; q < end; ++q) v = v * 8 + (*q - '0');
        return neg ? -(double)(int32_t)v : (double)(int32_t)v;
      }
    }
  }
  double v = 0;
  size_t used = parseDecimal(p, v);
  // The player reads no names of numbers: "Infinity" is not one.
  if (!used) return NAN;
  // Anything after the number, trailing spaces included, makes the whole string NaN: "12 " is NaN.
  if (p + used != end) return NAN;
  return v;
}

// In range the value truncates toward zero; outside it wraps modulo 2^32 into int32: 4294967295
// gives -1, 2147483648 gives -2147483648, and NaN or an infinity gives 0.
int32_t toInt32(double d) {
  if (!std::isfinite(d)) return 0;
  if (d >= -2147483648.0 && d < 2147483648.0) return (int32_t)d;
  double m = std::fmod(std::trunc(d), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return (int32_t)(uint32_t)m;
}

double toInteger(double d) {
  // Infinities pass through trunc unchanged.
  if (std::isnan(d)) return 0;
  return std::trunc(d);
}

namespace {

// foldCodePoint's binary search needs the runs sorted by last.
struct FoldRun {
  uint16_t first, last;
  int16_t delta;
  uint8_t step;
};
// {first, last, delta, step}: upper-case letters from first to last, every step-th one,
// fold to the letter delta away.
constexpr FoldRun kFoldRuns[] = {
    {0x00C0, 0x00D6, 32, 1}, {0x00D8, 0x00DE, 32, 1}, {0x0100, 0x012E, 1, 2},
    {0x0132, 0x0136, 1, 2}, {0x0139, 0x0147, 1, 2}, {0x014A, 0x0176, 1, 2},
    {0x0178, 0x0178, -121, 1}, {0x0179, 0x017D, 1, 2}, {0x0181, 0x0181, 210, 1},
    {0x0182, 0x0184, 1, 2}, {0x0186, 0x0186, 206, 1}, {0x0187, 0x0187, 1, 1},
    {0x0189, 0x018A, 205, 1}, {0x018B, 0x018B, 1, 1}, {0x018E, 0x018E, 79, 1},
    {0x018F, 0x018F, 202, 1}, {0x0190, 0x0190, 203, 1}, {0x0191, 0x0191, 1, 1},
    {0x0193, 0x0193, 205, 1}, {0x0194, 0x0194, 207, 1}, {0x0196, 0x0196, 211, 1},
    {0x0197, 0x0197, 209, 1}, {0x0198, 0x0198, 1, 1}, {0x019C, 0x019C, 211, 1},
    {0x019D, 0x019D, 213, 1}, {0x019F, 0x019F, 214, 1}, {0x01A0, 0x01A4, 1, 2},
    {0x01A6, 0x01A6, 218, 1}, {0x01A7, 0x01A7, 1, 1}, {0x01A9, 0x01A9, 218, 1},
    {0x01AC, 0x01AC, 1, 1}, {0x01AE, 0x01AE, 218, 1}, {0x01AF, 0x01AF, 1, 1},
    {0x01B1, 0x01B2, 217, 1}, {0x01B3, 0x01B5, 1, 2}, {0x01B7, 0x01B7, 219, 1},
    {0x01B8, 0x01B8, 1, 1}, {0x01BC, 0x01BC, 1, 1}, {0x01C4, 0x01C4, 2, 1}, {0x01C5, 0x01C5, 1, 1},
    {0x01C7, 0x01C7, 2, 1}, {0x01C8, 0x01C8, 1, 1}, {0x01CA, 0x01CA, 2, 1}, {0x01CB, 0x01DB, 1, 2},
    {0x01DE, 0x01EE, 1, 2}, {0x01F1, 0x01F1, 2, 1}, {0x01F2, 0x01F4, 1, 2},
    {0x01F6, 0x01F6, -97, 1}, {0x01F7, 0x01F7, -56, 1}, {0x01F8, 0x021E, 1, 2},
    {0x0220, 0x0220, -130, 1}, {0x0222, 0x0232, 1, 2}, {0x0386, 0x0386, 38, 1},
    {0x0388, 0x038A, 37, 1}, {0x038C, 0x038C, 64, 1}, {0x038E, 0x038F, 63, 1},
    {0x0391, 0x03A1, 32, 1}, {0x03A3, 0x03AB, 32, 1}, {0x03D8, 0x03EE, 1, 2},
    {0x03F4, 0x03F4, -60, 1}, {0x0400, 0x040F, 80, 1}, {0x0410, 0x042F, 32, 1},
    {0x0460, 0x0480, 1, 2}, {0x048A, 0x04BE, 1, 2}, {0x04C1, 0x04CD, 1, 2}, {0x04D0, 0x04F4, 1, 2},
    {0x04F8, 0x04F8, 1, 1}, {0x0500, 0x050E, 1, 2}, {0x0531, 0x0556, 48, 1}, {0x1E00, 0x1E94, 1, 2},
    {0x1EA0, 0x1EF8, 1, 2}, {0x1F08, 0x1F0F, -8, 1}, {0x1F18, 0x1F1D, -8, 1},
    {0x1F28, 0x1F2F, -8, 1}, {0x1F38, 0x1F3F, -8, 1}, {0x1F48, 0x1F4D, -8, 1},
    {0x1F59, 0x1F5F, -8, 2}, {0x1F68, 0x1F6F, -8, 1}, {0x1F88, 0x1F8F, -8, 1},
    {0x1F98, 0x1F9F, -8, 1}, {0x1FA8, 0x1FAF, -8, 1}, {0x1FB8, 0x1FB9, -8, 1},
    {0x1FBA, 0x1FBB, -74, 1}, {0x1FBC, 0x1FBC, -9, 1}, {0x1FC8, 0x1FCB, -86, 1},
    {0x1FCC, 0x1FCC, -9, 1}, {0x1FD8, 0x1FD9, -8, 1}, {0x1FDA, 0x1FDB, -100, 1},
    {0x1FE8, 0x1FE9, -8, 1}, {0x1FEA, 0x1FEB, -112, 1}, {0x1FEC, 0x1FEC, -7, 1},
    {0x1FF8, 0x1FF9, -128, 1}, {0x1FFA, 0x1FFB, -126, 1}, {0x1FFC, 0x1FFC, -9, 1},
    {0x2126, 0x2126, -7517, 1}, {0x212A, 0x212A, -8383, 1}, {0x212B, 0x212B, -8262, 1},
    {0x2160, 0x216F, 16, 1}, {0x24B6, 0x24CF, 26, 1}, {0xFF21, 0xFF3A, 32, 1},
};

// The player's case table is an old Unicode one: letters added since (U+023A, U+03F7...)
// do not fold.
uint32_t foldCodePoint(uint32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c > 0xFFFF) return c;
  size_t lo = 0, hi = sizeof(kFoldRuns) / sizeof(kFoldRuns[0]);
  // Finds the first run whose last is at or above c; a c below that run's first lies in a gap and
  // stays.
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (kFoldRuns[mid].last < c)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == sizeof(kFoldRuns) / sizeof(kFoldRuns[0])) return c;
  const FoldRun& r = kFoldRuns[lo];
  // With step 2 only first, first+2 and so on fold: c = first+3 stays, c = first+4 becomes
  // first+4+delta.
  if (c < r.first || (c - r.first) % r.step != 0) return c;
  // delta can be negative, so the sum is formed in signed arithmetic.
  return (uint32_t)((int32_t)c + r.delta);
}

bool isAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

// ASCII names lower only A-Z. Others go through UTF-16 and back: surrogate halves are left alone,
// so characters above U+FFFF never fold, and a byte that is not valid UTF-8 is treated as the
// character of its own value and comes back UTF-8 encoded.
std::string foldName(const std::string& s) {
  if (isAscii(s)) {
    std::string r = s;
    for (char& c : r)
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return r;
  }
  std::u16string u = toUtf16(s);
  for (char16_t& c : u)
    if (c < 0xD800 || c > 0xDFFF) c = (char16_t)foldCodePoint(c);
  return fromUtf16(u);
}

// Folding is needed only when one side is non-ASCII; otherwise the byte-wise compare avoids
// building two strings.
bool sameName(const std::string& a, const std::string& b, bool caseSensitive) {
  if (caseSensitive) return a == b;
  if (!isAscii(a) || !isAscii(b)) return foldName(a) == foldName(b);
  return sameAsciiName(a, b, false);
}

// Only A-Z are folded; bytes from 0x80 up compare as they are.
bool sameAsciiName(const std::string& a, const std::string& b, bool caseSensitive) {
  if (caseSensitive) return a == b;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Before SWF 6 each byte of non-ASCII text is one character of that code, re-encoded as UTF-8:
// byte 0xE9 becomes C3 A9, and no byte needs more than two, hence the reserve.
std::string movieText(std::string raw, int version) {
  if (version >= 6) return raw;
  bool ascii = true;
  for (unsigned char c : raw) ascii = ascii && c < 0x80;
  if (ascii) return raw;
  std::string out;
  out.reserve(raw.size() * 2);
  for (unsigned char c : raw) out += fromCodeUnit(c);
  return out;
}

std::u16string toUtf16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  // The lead byte gives the sequence length; a stray byte, a sequence cut off by the end or a
  // missing continuation byte makes the lead byte stand alone as its own value.
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    uint32_t cp;
    int n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07, n = 4;
    else cp = c, n = 1;  // a stray byte stands for itself
    if (i + n > s.size()) n = 1, cp = c;
    for (int k = 1; k < n; ++k) {
      unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) {
        n = 1;
        cp = c;
        break;
      }
      cp = cp << 6 | (cc & 0x3F);
    }
    i += n;
    // Code points from 0x10000 split into a surrogate pair: U+1F600 gives D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += (char16_t)(0xD800 + (cp >> 10));
      out += (char16_t)(0xDC00 + (cp & 0x3FF));
    } else {
      out += (char16_t)cp;
    }
  }
  return out;
}

// The code point's range picks 1 to 4 UTF-8 bytes; values in the surrogate range are encoded like
// any other below 0x10000.
std::string fromCodeUnit(uint32_t c) {
  std::string o;
  if (c < 0x80) {
    o += (char)c;
  } else if (c < 0x800) {
    o += (char)(0xC0 | c >> 6);
    o += (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    o += (char)(0xE0 | c >> 12);
    o += (char)(0x80 | ((c >> 6) & 0x3F));
    o += (char)(0x80 | (c & 0x3F));
  } else {
    o += (char)(0xF0 | c >> 18);
    o += (char)(0x80 | ((c >> 12) & 0x3F));
    o += (char)(0x80 | ((c >> 6) & 0x3F));
    o += (char)(0x80 | (c & 0x3F));
  }
  return o;
}

std::string fromUtf16(const std::u16string& s) {
  std::string o;
  o.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // A high surrogate followed by a low one joins into one code point; an unpaired half is
    // encoded alone.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    o += fromCodeUnit(c);
  }
  return o;
}

}  // namespace flash::avm1

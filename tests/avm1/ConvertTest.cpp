// Conversions the player fixed per SWF version, as tables.
#include <gtest/gtest.h>

#include <cmath>

#include "Assembler.h"
#include "flash/avm1/Value.h"

using namespace avm1test;
using flash::avm1::numberToString;
using flash::avm1::stringToNumber;

TEST(Convert, NumberToStringLikeThePlayer) {
  struct {
    double in;
    const char* out;
  } cases[] = {{0, "0"},
               {-0.0, "0"},
               {1, "1"},
               {-42, "-42"},
               {0.1 + 0.2, "0.3"},
               {1.0 / 3, "0.333333333333333"},
               {123456789012345.0, "123456789012345"},
               {1e15, "1e+15"},
               {1.5e20, "1.5e+20"},
               {0.0001, "0.0001"},
               {0.00001, "0.00001"},
               {0.000001, "1e-6"},
               {7.62939453125e-6, "7.62939453125e-6"},
               {2147483648.0, "2147483648"},
               {NAN, "NaN"},
               {INFINITY, "Infinity"},
               {-INFINITY, "-Infinity"},
               // Halves round away from zero on the exact value; the largest double keeps
               // its truncated digits rather than rounding past itself.
               {4096.000244140625, "4096.00024414063"},
               {-4096.000244140625, "-4096.00024414063"},
               {2.384185791015625e-7, "2.38418579101563e-7"},
               {999999999999999.5, "1e+15"},
               {1.7976931348623157e308, "1.79769313486231e+308"}};
  for (auto& c : cases) EXPECT_EQ(numberToString(c.in), c.out) << c.in;
}

TEST(Convert, StringToNumberByVersion) {
  struct {
    const char* in;
    int version;
    double out;  // NaN compared as NaN
  } cases[] = {{"12abc", 4, 12},  {"abc", 4, 0},       {"12abc", 5, NAN}, {"", 5, NAN},
               {" 3.5", 6, 3.5},  {"0x10", 5, NAN},    {"0x10", 6, 16},   {"010", 6, 8},
               {"019", 6, 19},    {"1e3", 7, 1000},    {"-0x10", 6, NAN}, {"Infinity", 7, NAN},
               {"-Infinity", 5, NAN}, {"0xFFFFFFFF", 6, -1}, {" 010", 7, 10},  {" -010", 7, -10},
               {"-010", 7, -8},   {"\t\r12", 7, 12},  {"\r12\r", 7, NAN}, {"  5  ", 7, NAN}};
  for (auto& c : cases) {
    double got = stringToNumber(c.in, c.version);
    if (std::isnan(c.out))
      EXPECT_TRUE(std::isnan(got)) << c.in << " v" << c.version;
    else
      EXPECT_EQ(got, c.out) << c.in << " v" << c.version;
  }
}

TEST(Convert, UndefinedBooleansAndStringsInScripts) {
  // Each row: code pushing one value and tracing it, per version.
  struct {
    const char* name;
    Asm code;
    int version;
    std::vector<std::string> out;
  } cases[] = {
      {"undefined concatenates as empty before 7", Asm().push({"a", Undef{}}).op(0x47).trace(), 6, {"a"}},
      {"undefined concatenates by name from 7", Asm().push({"a", Undef{}}).op(0x47).trace(), 7, {"aundefined"}},
      {"trace always names undefined", Asm().push({Undef{}}).trace(), 5, {"undefined"}},
      {"undefined is 0 as a number before 7", Asm().push({Undef{}, 1}).op(0x47).trace(), 6, {"1"}},
      {"undefined is NaN from 7", Asm().push({Undef{}, 1}).op(0x47).trace(), 7, {"NaN"}},
      {"a word is false before 7", Asm().push({"abc"}).op(0x12).trace(), 6, {"true"}},
      {"a word is true from 7", Asm().push({"abc"}).op(0x12).trace(), 7, {"false"}},
      {"SWF 4 comparisons give numbers", Asm().push({1, 2}).op(0x0F).trace(), 4, {"1"}},
      {"SWF 4 division by zero", Asm().push({1, 0}).op(0x0D).trace(), 4, {"#ERROR#"}},
      {"division by zero later", Asm().push({1, 0}).op(0x0D).trace(), 5, {"Infinity"}},
      {"unsigned shift", Asm().push({-1, 0}).op(0x65).trace(), 7, {"4294967295"}},
      {"typeof a clip", Asm().push({"_root"}).op(0x1C).op(0x44).trace(), 6, {"movieclip"}},
      {"NaN is not less", Asm().push({NAN, 1.0}).op(0x48).trace(), 6, {"undefined"}},
      {"strings compare as strings", Asm().push({"10", "9"}).op(0x48).trace(), 6, {"true"}},
      {"number and string compare as numbers", Asm().push({10, "9"}).op(0x48).trace(), 6, {"false"}},
      {"loose equality across types", Asm().push({"1", 1}).op(0x49).trace(), 6, {"true"}},
      {"strict equality across types", Asm().push({"1", 1}).op(0x66).trace(), 6, {"false"}},
      {"names fold case before 7", Asm().push({"Ab", 1}).op(0x1D).traceVar("aB"), 6, {"1"}},
      {"names keep case from 7", Asm().push({"Ab", 1}).op(0x1D).traceVar("aB"), 7, {"undefined"}},
      {"a stored NaN equals itself", Asm().push({"n", 0, 0}).op(0x0D).op(0x1D).getVar("n").getVar("n").op(0x49).trace(), 6, {"true"}},
      {"two NaNs made apart differ", Asm().push({0, 0}).op(0x0D).push({0, 0}).op(0x0D).op(0x49).trace(), 6, {"false"}},
      {"the global NaN equals itself", Asm().getVar("NaN").getVar("NaN").op(0x66).trace(), 7, {"true"}},
      {"a clip is not its path from 6", Asm().push({"_level0"}).getVar("_root").op(0x49).trace(), 6, {"false"}},
      {"a clip is no number", Asm().push({-1}).getVar("_root").op(0x0F).trace(), 6, {"false"}},
      {"the empty string sorts last", Asm().push({"", "0"}).op(0x48).push({"0", ""}).op(0x48).trace().trace(), 6, {"true", "false"}},
      {"SWF 4 logic gives booleans", Asm().push({1, 1}).op(0x0E).op(0x44).trace(), 4, {"boolean"}},
      {"SWF 4 code sees no globals", Asm().push({1}).getVar("Infinity").op(0x0E).trace(), 4, {"0"}},
      {"Infinity is no numeric string", Asm().push({"Infinity"}).op(0x4A).trace(), 7, {"NaN"}},
      {"int() wraps to 32 bits", Asm().push({4294967297.0}).op(0x18).push({INFINITY}).op(0x18).trace().trace(), 6, {"0", "1"}},
  };
  for (auto& c : cases) EXPECT_EQ(run(c.code, c.version), c.out) << c.name;
}

TEST(Convert, NamesFoldByThePlayersCaseTable) {
  // Letters of old Unicode fold (Latin-1, Latin Extended, Cyrillic, the DZ digraphs in all
  // three forms); letters added to Unicode later (U+023A, U+03F7) do not.
  struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"FooBar", "foobar", true},
      {"\xc3\x84", "\xc3\xa4", true},                    // Ä ä
      {"\xd3\xa4", "\xd3\xa5", true},                    // Ӥ ӥ
      {"\xc7\xb1\xc7\xb2", "\xc7\xb3\xc7\xb3", true},    // Ǳǲ ǳǳ
      {"\xc5\xb8", "\xc3\xbf", true},                    // Ÿ ÿ
      {"\xc8\xba", "\xe2\xb1\xa5", false},               // Ⱥ ⱥ
      {"\xcf\xb7", "\xcf\xb8", false},                   // Ϸ ϸ
      {"\xc3\x84x", "\xc3\xa4y", false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(flash::avm1::sameName(c.a, c.b, false), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(flash::avm1::foldName(c.a) == flash::avm1::foldName(c.b), c.same) << c.a << " / " << c.b;
  }
}

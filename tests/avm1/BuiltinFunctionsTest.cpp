// Global functions and core classes as the player computes them: parseInt's prefixes, the
// 32-bit readings of int() and of string positions, arrays' stored length, String.split's
// limits and separators, escape/unescape by version, and AsBroadcaster.
#include <gtest/gtest.h>

#include <limits>

#include "CaseTable.h"

using namespace avm1test;

namespace {

// trace(fn(args...)) for a global function; `args` in call order.
Asm traceCall(const std::string& fn, const std::vector<PV>& args) {
  Asm a;
  for (auto it = args.rbegin(); it != args.rend(); ++it) a.push({*it});
  a.push({(int)args.size(), fn}).op(0x3D).trace();
  return a;
}

// trace(text.method(args...)) on a string value.
Asm traceStringMethod(const std::string& text, const std::string& method, const std::vector<PV>& args) {
  Asm a;
  for (auto it = args.rbegin(); it != args.rend(); ++it) a.push({*it});
  a.push({(int)args.size(), text, method}).op(0x52).trace();
  return a;
}

const double kInf = std::numeric_limits<double>::infinity();

TEST(BuiltinFunctions, ParseIntFollowsThePlayersPrefixRules) {
  struct Row {
    std::vector<PV> args;
    const char* out;
  };
  const Row rows[] = {
      {{"0x123"}, "291"},       {{"0x123", 5}, "38"},   // the prefix goes whatever the radix
      {{"  0x123"}, "0"},       {{"+0x123"}, "NaN"},    // only at the very start, unsigned
      {{"0x-123"}, "-291"},     {{"0123"}, "83"},       // a sign may follow it; octal
      {{"-0123"}, "-83"},       {{" 0123"}, "123"},     // not octal after spaces
      {{"-0100z"}, "-100"},     {{"100", 37}, "NaN"},   // octal only when all digits are
      {{"100", Undef{}}, "NaN"}, {{"12abc"}, "12"},
      {{}, "undefined"},
  };
  std::vector<Case> cases;
  for (const Row& r : rows) {
    Asm a = traceCall("parseInt", r.args);
    cases.push_back({"parseInt", a, {r.out}, 7});
  }
  check(cases);
}

TEST(BuiltinFunctions, NumberReadsPrefixesOnlyAtTheStart) {
  auto number = [](const std::vector<PV>& args) { return traceCall("Number", args); };
  check({{"signed octal", number({"+010"}), {"8"}, 7},
         {"octal after a space is decimal", number({" 010"}), {"10"}, 7},
         {"hex with a sign after the prefix", number({"0x-1F"}), {"-31"}, 7},
         {"hex after spaces", number({"  0x10"}), {"NaN"}, 7},
         {"no names of numbers", number({"Infinity"}), {"NaN"}, 7},
         {"no names of numbers, SWF 5", number({"-Infinity"}), {"NaN"}, 5},
         {"isNaN without an argument", traceCall("isNaN", {}), {"true"}, 5},
         {"isFinite without an argument", traceCall("isFinite", {}), {"false"}, 5}});
}

TEST(BuiltinFunctions, IntegerReadingsWrapToThirtyTwoBits) {
  // int(x) is the ToInteger action.
  auto toInt = [](double v) {
    Asm a;
    a.push({v}).op(0x18).trace();
    return a;
  };
  check({{"int of 2^32", toInt(4294967296.0), {"0"}},
         {"int of 2^31", toInt(2147483648.0), {"-2147483648"}},
         {"int of infinity", toInt(kInf), {"0"}},
         {"int of -1.5", toInt(-1.5), {"-1"}},
         {"divided by negative zero", Asm().push({3, -0.0}).op(0x0D).trace(), {"Infinity"}},
         {"negative divided by negative zero", Asm().push({-3, -0.0}).op(0x0D).trace(), {"-Infinity"}},
         {"substr with an infinite count", traceStringMethod("hello", "substr", {1, kInf}), {""}},
         {"substring to infinity", traceStringMethod("hello", "substring", {2, kInf}), {"he"}},
         {"slice from -2", traceStringMethod("hello", "slice", {-2}), {"lo"}}});
}

TEST(BuiltinFunctions, ArrayLengthIsAStoredWrappingCount) {
  // a = [1, 2]; a.length = "x"; trace(a.length); trace(a[0])
  Asm text;
  text.push({"a", 2, 1, 2}).op(0x42).op(0x1D);
  text.getVar("a").push({"length", "x"}).op(0x4F);
  text.getVar("a").push({"length"}).op(0x4E).trace();
  text.getVar("a").push({"0"}).op(0x4E).trace();
  // a = [1, 2, 3, 4]; a[2147483647] = 1: the count wraps and drops the elements below it.
  Asm wrap;
  wrap.push({"a", 4, 3, 2, 1, 4}).op(0x42).op(0x1D);
  wrap.getVar("a").push({"2147483647", 1}).op(0x4F);
  wrap.getVar("a").push({"length"}).op(0x4E).trace();
  wrap.getVar("a").push({"1"}).op(0x4E).trace();
  // a = [1, 2]; trace(a.join(undefined))
  Asm join;
  join.push({"a", 2, 1, 2}).op(0x42).op(0x1D);
  join.push({Undef{}, 1}).getVar("a").push({"join"}).op(0x52).trace();
  Asm growth;
  growth.push({"a", 0}).op(0x42).op(0x1D);
  growth.getVar("a").push({"4", "x"}).op(0x4F);
  growth.getVar("a").push({"length"}).op(0x4E).trace();
  check({{"a non-number length", text, {"x", "undefined"}},
         {"a wrapped length", wrap, {"-2147483648", "undefined"}},
         {"join with undefined, SWF 7", join, {"1undefined2"}, 7},
         {"join with undefined, SWF 6", join, {"12"}, 6},
         {"an index past the end", growth, {"5"}}});
}

TEST(BuiltinFunctions, SplitLimitsAndSeparatorsByVersion) {
  auto split = [](const std::string& text, const std::vector<PV>& args) {
    Asm a;
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.push({*it});
    a.push({(int)args.size(), text, "split"}).op(0x52).store(0).op(0x17);
    a.push({Reg{0}, "length"}).op(0x4E).trace();
    a.push({0}).push({Reg{0}, "join"}).op(0x52).trace();
    return a;
  };
  check({{"two-character separator", split("12345", {"23"}), {"2", "1,45"}, 6},
         {"two-character separator, SWF 5", split("12345", {"23"}), {"1", "12345"}, 5},
         {"limit 1", split("a,b,c", {",", 1}), {"1", "a"}, 6},
         {"negative limit", split("a,b,c", {",", -2}), {"0", ""}, 6},
         {"infinite limit", split("a,b,c", {",", kInf}), {"0", ""}, 6},
         {"empty text, negative limit", split("", {"x", -1}), {"1", ""}, 6},
         {"empty text, negative limit, SWF 5", split("", {"x", -1}), {"0", ""}, 5},
         {"empty separator", split("abc", {""}), {"3", "a,b,c"}, 6},
         {"no separator", split("abc", {}), {"1", "abc"}, 6}});
}

TEST(BuiltinFunctions, EscapeAndUnescapeBytesByVersion) {
  check({{"escape Latin-1, SWF 5", traceCall("escape", {"a\xE4 "}), {"a%E4%20"}, 5},
         {"escape UTF-8, SWF 6", traceCall("escape", {"a\xC3\xA4 "}), {"a%C3%A4%20"}, 6},
         {"unescape Latin-1, SWF 5", traceCall("unescape", {"%E4+x"}), {"\xC3\xA4 x"}, 5},
         {"unescape nothing, SWF 5", traceCall("unescape", {"%"}), {"undefined"}, 5},
         {"unescape NUL, SWF 5", traceCall("unescape", {"%00abc"}), {""}, 5},
         {"unescape nothing, SWF 6", traceCall("unescape", {"%"}), {""}, 6},
         {"broken escape", traceCall("unescape", {"a%4zb"}), {"ab"}, 6},
         {"UTF-8 pair", traceCall("unescape", {"%C3%A4"}), {"\xC3\xA4"}, 6},
         {"stray continuation byte", traceCall("unescape", {"%A4"}), {"\xC2\xA4"}, 6},
         {"cut sequence", traceCall("unescape", {"%C3xy"}), {"\xEF\xBF\xBDy"}, 6},
         {"sequence open at the end", traceCall("unescape", {"ab%C3"}), {"ab"}, 6},
         {"byte above F7 ends the text", traceCall("unescape", {"ab%F8cd"}), {"ab"}, 6}});
}

TEST(BuiltinFunctions, NumberedCaseFunctionsChangeAsciiOnly) {
  // s = new String("Hi \xc3\xa4\xc3\x84"); s.f = ASnative(102, n); trace(s.f())
  auto oldCase = [](int index) {
    Asm a;
    a.push({"s", "Hi \xc3\xa4\xc3\x84", 1, "String"}).op(0x40).op(0x1D);
    a.getVar("s").push({"f", index, 102, 2, "ASnative"}).op(0x3D).op(0x4F);
    a.push({0}).getVar("s").push({"f"}).op(0x52).trace();
    return a;
  };
  check({{"upper", oldCase(0), {"HI \xc3\xa4\xc3\x84"}, 6}, {"lower", oldCase(1), {"hi \xc3\xa4\xc3\x84"}, 6}});
}

TEST(BuiltinFunctions, TimeoutsFireOnceInOrderOfTheirTime) {
  // function f(x) { trace(x) }  setTimeout(f, 30, "late"); setTimeout(f, 1, "early");
  Asm body;
  body.getVar("x").trace();
  Asm a;
  a.function("f", {"x"}, body);
  a.push({"late", 30, "f"}).op(0x1C).push({3, "setTimeout"}).op(0x3D).op(0x17);
  a.push({"early", 1, "f"}).op(0x1C).push({3, "setTimeout"}).op(0x3D).op(0x17);
  a.op(0x07);  // stop: the script runs once
  // Ten frames later each has fired exactly once, the sooner one first.
  EXPECT_EQ(run(a, 8, 10), (std::vector<std::string>{"early", "late"}));
}

TEST(BuiltinFunctions, AsBroadcasterFromSwf6WithOwnBroadcastMethods) {
  // trace(typeof AsBroadcaster)
  Asm type;
  type.getVar("AsBroadcaster").op(0x44).trace();
  // o = {}; AsBroadcaster.initialize(o); trace(o.broadcastMessage == AsBroadcaster.broadcastMessage);
  // trace(o.addListener == AsBroadcaster.addListener); trace(o._listeners.length)
  Asm init;
  init.push({"o", 0}).op(0x43).op(0x1D);
  init.getVar("o").push({1}).getVar("AsBroadcaster").push({"initialize"}).op(0x52).op(0x17);
  init.getVar("o").push({"broadcastMessage"}).op(0x4E).getVar("AsBroadcaster").push({"broadcastMessage"}).op(0x4E).op(0x49).trace();
  init.getVar("o").push({"addListener"}).op(0x4E).getVar("AsBroadcaster").push({"addListener"}).op(0x4E).op(0x49).trace();
  init.getVar("o").push({"_listeners"}).op(0x4E).push({"length"}).op(0x4E).trace();
  check({{"SWF 5", type, {"undefined"}, 5},
         {"SWF 6", type, {"function"}, 6},
         {"initialize", init, {"false", "true", "0"}, 6}});
}

}  // namespace

TEST(BuiltinFunctions, GlobalsAreVisibleFromThePlayersVersions) {
  // typeof of a global (or one of its members) in movies of each version.
  struct Row {
    const char* path;
    int version;
    const char* type;
  };
  const Row rows[] = {
      {"flash", 7, "undefined"},           {"flash", 8, "object"},
      {"Button", 5, "function"},           {"Button", 7, "function"},
      {"MovieClipLoader", 5, "undefined"}, {"MovieClipLoader", 6, "function"},
      {"MovieClipLoader.prototype.loadClip", 6, "undefined"},
      {"MovieClipLoader.prototype.loadClip", 7, "function"},
  };
  std::vector<Case> cases;
  for (const Row& r : rows) {
    std::string path = r.path;
    Asm a;
    size_t dot = path.find('.');
    a.getVar(path.substr(0, dot));
    while (dot != std::string::npos) {
      size_t next = path.find('.', dot + 1);
      a.push({path.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1)}).op(0x4E);
      dot = next;
    }
    a.op(0x44).trace();
    cases.push_back({r.path, a, {r.type}, r.version});
  }
  check(cases);
}

TEST(BuiltinFunctions, UnknownMathNativesConvertTwoArgumentsAndGiveNaN) {
  // o = {valueOf: function() { trace("valueOf"); return 1; }}; f = ASnative(200, 50); trace(f(o, o, o))
  Asm code;
  code.push({"o", 0}).op(0x43).op(0x1D);
  code.getVar("o").push({"valueOf"}).function("", {}, Asm().traceValue("valueOf").push({1}).op(0x3E)).op(0x4F);
  code.push({"f", 50, 200, 2, "ASnative"}).op(0x3D).op(0x1D);
  code.getVar("o").getVar("o").getVar("o").push({3, "f"}).op(0x3D).trace();
  EXPECT_EQ(run(code, 6), (Lines_{"valueOf", "valueOf", "NaN"}));
}

TEST(BuiltinFunctions, PagesForABlankWindowGoToANewOne) {
  // getURL(url, target) through both actions: "blank" in any case, with or without the
  // underscore, names a new window; other names pass as they are.
  struct Pages : flash::NavigationSink {
    std::vector<std::string> targets;
    void getURL(const std::string&, const std::string& target) override { targets.push_back(target); }
  };
  const char* given[] = {"_blank", "blank", "BLANK", "_BlAnK", "_self", "self", "myWindow", ""};
  const char* opened[] = {"_blank", "_blank", "_blank", "_blank", "_self", "self", "myWindow", ""};
  Asm code;
  for (const char* t : given) {
    W w;
    w.str("https://example.com/").str(t);
    code.rec(0x83, w.b);
    code.push({"https://example.com/", t}).rec(0x9A, {0});
  }
  swftest::MovieW m;
  m.version = 7;
  m.add(swftest::tag(12, code.bytes()));
  m.frame();
  Pages pages;
  flash::Hosts hosts;
  hosts.navigation = &pages;
  flash::Player p(hosts);
  ASSERT_TRUE(p.load(m.build()));
  std::vector<std::string> want;
  for (const char* t : opened) {
    want.push_back(t);
    want.push_back(t);
  }
  EXPECT_EQ(pages.targets, want);
}

// Conversions through objects, calls and `this`, super chains, registers, version gates of
// the built-ins, and the built-in methods whose edge cases the player fixed.
#include <gtest/gtest.h>

#include "CaseTable.h"

using namespace avm1test;

namespace {

Asm newObject(const std::string& var) { return Asm().push({var, 0, "Object"}).op(0x40).op(0x1D); }

// obj.method(args...) with the result traced.
Asm callTrace(const std::string& obj, const std::string& method, std::initializer_list<PV> args) {
  Asm a;
  std::vector<PV> rev(args);
  for (auto it = rev.rbegin(); it != rev.rend(); ++it) a.push({*it});
  a.push({(int)rev.size()}).getVar(obj).push({method}).op(0x52).trace();
  return a;
}

// obj.name = function () { trace(said); return result; }
Asm method(const std::string& obj, const std::string& name, const std::string& said, PV result) {
  Asm body;
  body.traceValue(said).push({result}).op(0x3E);
  return Asm().getVar(obj).push({name}).function("", {}, body).op(0x4F);
}

}  // namespace

TEST(ObjectModel, AdditionAsksValueOfThenTheOperandsOwnToString) {
  // o.valueOf gives an object back: a string operand makes the player ask o.toString;
  // a number operand makes the sum NaN.
  Asm self;
  self.getVar("this").op(0x3E);
  Asm withString = newObject("o");
  withString.getVar("o").push({"valueOf"}).function("", {}, self).op(0x4F);
  withString.append(method("o", "toString", "toString", "T"));
  withString.push({"<"}).getVar("o").op(0x47).trace();
  withString.push({1}).getVar("o").op(0x47).trace();
  Asm plain = newObject("p");
  plain.push({1}).getVar("p").op(0x47).trace();
  check({{"string operand", withString, {"toString", "<T", "NaN"}},
         {"plain object and number", plain, {"NaN"}},
         {"SWF 5 the same", withString, {"toString", "<T", "NaN"}, 5}});
}

TEST(ObjectModel, ConversionToStringTakesOnlyStrings) {
  Asm numberBack = newObject("o");
  numberBack.append(method("o", "toString", "asked", 5)).push({"x"}).getVar("o").op(0x47).trace();
  Asm stringObject;
  stringObject.push({"s", "inner", 1, "String"}).op(0x40).op(0x1D).append(method("s", "toString", "never", "outer"));
  stringObject.getVar("s").trace();
  check({{"toString giving a number", numberBack, {"asked", "x[type Object]"}},
         {"a String object is its text", stringObject, {"inner"}}});
}

TEST(ObjectModel, CalledFunctionRunsOnTheScopeObjectItWasFoundOn) {
  // Inside f, a local function g called by name sees the activation object as this.
  Asm g;
  g.getVar("this").push({"x"}).op(0x4E).trace();
  Asm f;
  f.push({"x", 3}).op(0x3C).push({"g"}).function("", {}, g).op(0x3C).push({0, "g"}).op(0x3D).op(0x17);
  Asm top;
  top.push({"x", 1}).op(0x1D).function("f", {}, f).push({0, "f"}).op(0x3D).op(0x17);
  check({{"SWF 6", top, {"3"}, 6}, {"SWF 5", top, {"3"}, 5}});
}

TEST(ObjectModel, SuperFollowsTheClassChain) {
  // Four(){super();trace(4)} extends Three ... extends One(){trace(1)}.
  auto ctor = [](const char* text, bool callsSuper) {
    Asm body;
    if (callsSuper) body.push({0, "super"}).op(0x3D).op(0x17);
    body.traceValue(text);
    return body;
  };
  Asm classes;
  classes.function2("One", 3, 0, {}, ctor("1", false));
  classes.function2("Two", 3, 0, {}, ctor("2", true));
  classes.function2("Three", 3, 0, {}, ctor("3", true));
  classes.function2("Four", 3, 0, {}, ctor("4", true));
  classes.getVar("Two").getVar("One").op(0x69).getVar("Three").getVar("Two").op(0x69);
  classes.getVar("Four").getVar("Three").op(0x69);
  Asm make = classes;
  make.push({0, "Four"}).op(0x40).op(0x17);
  // A method only One defines, called through super from Four's override: SWF 7 skips to
  // just below where the method lives, SWF 6 walks one prototype per call.
  Asm oneFoo;
  oneFoo.traceValue("one").push({0, "super"}).op(0x1C).push({"foo"}).op(0x52).op(0x17);
  Asm fourFoo;
  fourFoo.push({0, "super"}).op(0x1C).push({"foo"}).op(0x52).op(0x17).traceValue("four");
  Asm methods = classes;
  methods.getVar("One").push({"prototype"}).op(0x4E).push({"foo"}).function2("", 3, 0, {}, oneFoo).op(0x4F);
  methods.getVar("Four").push({"prototype"}).op(0x4E).push({"foo"}).function2("", 3, 0, {}, fourFoo).op(0x4F);
  methods.push({"x", 0, "Four"}).op(0x40).op(0x1D).push({0}).getVar("x").push({"foo"}).op(0x52).op(0x17);
  check({{"constructors", make, {"1", "2", "3", "4"}, 7},
         {"methods SWF 7", methods, {"1", "2", "3", "4", "one", "one", "four"}, 7},
         {"methods SWF 6", methods, {"1", "2", "3", "4", "one", "one", "one", "four"}, 6}});
}

TEST(ObjectModel, FunctionRegistersStayWithinTheirCount) {
  // With its own registers a function reaches only those; with none it shares the globals.
  Asm body;
  body.push({"hi"}).store(0).store(1).store(2).op(0x17).push({Reg{0}}).trace().push({Reg{2}}).trace();
  Asm own;
  own.function2("f", 1, 0, {}, body).push({0, "f"}).op(0x3D).op(0x17).push({Reg{2}}).trace();
  Asm shared;
  shared.function2("f", 0, 0, {}, body).push({0, "f"}).op(0x3D).op(0x17).push({Reg{2}}).trace();
  check({{"one register", own, {"hi", "undefined", "undefined"}, 7},
         {"no registers", shared, {"hi", "hi", "hi"}, 7}});
}

TEST(ObjectModel, BuiltInsByVersion) {
  Asm fn;
  fn.getVar("Function").op(0x44).trace();
  Asm addProperty = newObject("o");
  addProperty.getVar("o").push({"addProperty"}).op(0x4E).op(0x44).trace();
  Asm asnative = newObject("o");
  asnative.getVar("o").push({"k", 1}).op(0x4F);
  asnative.getVar("o").push({"has", 5, 101, 2, "ASnative"}).op(0x3D).op(0x4F);
  asnative.append(callTrace("o", "has", {"k"}));
  Asm ctor;
  ctor.push({"constructor", 1}).push({0}).op(0x43).store(1).op(0x17).push({Reg{1}, "hasOwnProperty"}).op(0x52).trace();
  ctor.push({"constructor", 1, 0, "Object"}).op(0x40).push({"hasOwnProperty"}).op(0x52).trace();
  check({{"Function in SWF 5", fn, {"undefined"}, 5},
         {"Function in SWF 6", fn, {"function"}, 6},
         {"addProperty in SWF 5", addProperty, {"undefined"}, 5},
         {"addProperty in SWF 6", addProperty, {"function"}, 6},
         {"ASnative numbers", asnative, {"true"}, 7},
         {"own constructor: literal yes, new Object no (SWF 7)", ctor, {"true", "false"}, 7},
         {"own constructor: both in SWF 6", ctor, {"true", "true"}, 6}});
}

TEST(ObjectModel, StringAndDateEdgeCases) {
  Asm s;
  s.push({"s", "ABCDEF"}).op(0x1D);
  Asm date;
  date.push({"d", 0, 1, "Date"}).op(0x40).op(0x1D);
  date.append(callTrace("d", "setFullYear", {1983, 5, 25}));
  date.append(callTrace("d", "setYear", {1, 2, 3})).append(callTrace("d", "getMonth", {}));
  Asm utc;
  utc.push({300, 50, 50, 13, 25, 5, 1983, 7}).getVar("Date").push({"UTC"}).op(0x52).trace();
  utc.push({1983, 1}).getVar("Date").push({"UTC"}).op(0x52).trace();
  check({{"substr with a negative count",
          Asm(s).append(callTrace("s", "substr", {-5, -2})).append(callTrace("s", "substr", {-5, -1})),
          {"BCDE", ""}},
         {"substring starting past the end", Asm(s).append(callTrace("s", "substring", {6, 1})), {""}},
         {"slice without arguments", Asm(s).append(callTrace("s", "slice", {})), {"undefined"}},
         {"Date setters", date, {"425347200000", "-2172182400000", "2"}},
         {"Date.UTC", utc, {"425397050300", "undefined"}}});
}

TEST(ObjectModel, BroadcastMessageReportsWhetherAnyoneListened) {
  Asm b = newObject("e");
  b.getVar("e").push({1}).getVar("AsBroadcaster").push({"initialize"}).op(0x52).op(0x17);
  b.push({"foo", 1}).getVar("e").push({"broadcastMessage"}).op(0x52).trace();
  b.append(newObject("l")).append(method("l", "foo", "heard", 0));
  b.getVar("l").push({1}).getVar("e").push({"addListener"}).op(0x52).op(0x17);
  b.push({"foo", 1}).getVar("e").push({"broadcastMessage"}).op(0x52).trace();
  check({{"listeners", b, {"undefined", "heard", "true"}, 7}});
}

TEST(ObjectModel, ComparisonsWithObjects) {
  // An object against undefined compares by its valueOf; an object valueOf leaves as an
  // object is neither less nor greater, and the right side is not asked then.
  Asm undefinedValue = newObject("o");
  undefinedValue.append(method("o", "valueOf", "v", Undef{}));
  undefinedValue.getVar("o").push({Undef{}}).op(0x49).trace();
  Asm plain = newObject("p");
  plain.append(newObject("q")).append(method("q", "valueOf", "asked", 1));
  plain.getVar("p").getVar("q").op(0x48).trace();
  check({{"object == undefined", undefinedValue, {"v", "true"}, 7},
         {"{} < {valueOf}", plain, {"false"}, 7}});
}

TEST(ObjectModel, CallAndApplyAlwaysRunOnAnObject) {
  Asm body;
  body.getVar("this").push({"x", 42}).op(0x4F).getVar("this").push({"x"}).op(0x4E).trace();
  Asm a;
  a.function("f", {}, body).push({0}).getVar("f").push({"call"}).op(0x52).op(0x17);
  a.push({7, 1}).getVar("f").push({"call"}).op(0x52).op(0x17);
  check({{"call without this, with a number", a, {"42", "42"}, 7}});
}

TEST(ObjectModel, UnescapeDropsBrokenEscapes) {
  auto unescape = [](const char* s) { return Asm().push({s, 1, "unescape"}).op(0x3D).trace(); };
  check({{"valid and plus", unescape("a%41+b"), {"aA b"}},
         {"percent before a non-digit", unescape("%/}"), {"}"}},
         {"one digit then a non-digit", unescape("x%0!y"), {"xy"}},
         {"escaped NUL ends the text", unescape("ab%00cd"), {"ab"}},
         // A lone UTF-8 lead byte is dropped from SWF 6; older movies read bytes as Latin-1.
         {"bytes past ASCII", unescape("%E4"), {""}},
         {"bytes past ASCII, SWF 5", unescape("%E4"), {"\xc3\xa4"}, 5}});
}

TEST(ObjectModel, MathConvertsTwoArgumentsAndMinNeedsTwo) {
  // Math.abs(o, p, q): valueOf runs on o and p only; Math.min(x) is NaN.
  Asm a = newObject("o");
  a.append(method("o", "valueOf", "o", 1)).append(newObject("p")).append(method("p", "valueOf", "p", 2));
  a.append(newObject("q")).append(method("q", "valueOf", "q", 3));
  a.getVar("q").getVar("p").getVar("o").push({3}).getVar("Math").push({"abs"}).op(0x52).trace();
  a.push({5, 1}).getVar("Math").push({"min"}).op(0x52).trace();
  check({{"abs and min", a, {"o", "p", "1", "NaN"}, 7}});
}

TEST(ObjectModel, OlderMoviesHoldCodePageText) {
  // Before SWF 6 a movie's text is bytes: the UTF-8 of "\xe4" reads as two characters, and
  // wide character codes become their bytes.
  Asm text;
  text.push({"\xc3\xa4"}).op(0x14).trace();
  Asm codes;
  codes.push({0x12C}).op(0x33).trace();
  codes.push({0x141, 1, "String"}).op(0x1C).push({"fromCharCode"}).op(0x52).op(0x14).trace();
  check({{"SWF 5 length", text, {"2"}, 5},
         {"SWF 6 length", text, {"1"}, 6},
         {"SWF 5 character codes", codes, {",", "2"}, 5}});
}

TEST(ObjectModel, VersionFlagsHideReadsButNotEnumeration) {
  // o.p = 1 with the "SWF 7 and later" flag, read and listed by an SWF 6 movie.
  auto flagged = [](uint32_t flag) {
    Asm a = newObject("o");
    a.getVar("o").push({"p", 1}).op(0x4F);
    a.push({0, (int)flag, "p"}).getVar("o").push({4, "ASSetPropFlags"}).op(0x3D).op(0x17);
    a.getVar("o").push({"p"}).op(0x4E).trace();
    a.getVar("o").op(0x55).label("loop").op(0x4C).push({Null{}}).op(0x49).ifTrue("done").trace().jump("loop");
    a.label("done").op(0x17);
    a.push({"p", 1}).getVar("o").push({"hasOwnProperty"}).op(0x52).trace();
    return a;
  };
  // The prototype link with a flag of a later version cuts the chain in SWF 5.
  auto cut = [](uint32_t flag) {
    Asm a = newObject("base");
    a.getVar("base").push({"x", "inherited"}).op(0x4F);
    a.append(newObject("o")).getVar("o").push({"__proto__"}).getVar("base").op(0x4F);
    a.push({0, (int)flag, "__proto__"}).getVar("o").push({4, "ASSetPropFlags"}).op(0x3D).op(0x17);
    a.getVar("o").push({"x"}).op(0x4E).trace();
    return a;
  };
  // A function's own prototype link is an SWF 6 property.
  Asm fnProto;
  fnProto.function("f", {}, Asm()).getVar("f").push({"call"}).op(0x4E).op(0x44).trace();
  check({{"hidden from reads, listed by for-in", flagged(1024), {"undefined", "p", "true"}, 6},
         {"visible from its version", flagged(1024), {"1", "p", "true"}, 7},
         {"the not-SWF-6 flag hides from hasOwnProperty", flagged(256), {"1", "p", "false"}, 7},
         {"SWF 5: flagged __proto__ cuts the chain", cut(4096), {"undefined"}, 5},
         {"SWF 6: the SWF 7 flag does too", cut(1024), {"undefined"}, 6},
         {"SWF 6: an SWF 8 flag does not", cut(4096), {"inherited"}, 6},
         {"SWF 5 reaches no Function.prototype", fnProto, {"undefined"}, 5},
         {"SWF 6 does", fnProto, {"function"}, 6}});
}

TEST(ObjectModel, ObjectCalledWithoutValueAndThisInFunction2) {
  // Object() as a plain call: an object outside every class.
  Asm bare;
  bare.push({0, "Object"}).op(0x3D).getVar("Object").op(0x54).trace();
  // A DefineFunction2 that preloads `this` into a register has no variable `this`: SWF 6
  // and later read the timeline the function runs on instead, SWF 5 nothing.
  Asm body;
  body.getVar("this").trace().push({Reg{1}}).op(0x44).trace();
  Asm preload;
  preload.function2("f", 2, 0x0001, {}, body).push({0, "f"}).op(0x3D).op(0x17);
  check({{"Object() is no Object", bare, {"false"}},
         {"preloaded this is no variable", preload, {"undefined", "movieclip"}, 5},
         {"later movies read the timeline", preload, {"_level0", "movieclip"}, 7}});
}

TEST(ObjectModel, SuperExistsOnlyForMethodCalls) {
  // function f () { trace (typeof super); }  called by name, then as a method.
  Asm body;
  body.getVar("super").op(0x44).trace();
  Asm calls;
  calls.function("f", {}, body).append(newObject("o")).getVar("o").push({"m"}).getVar("f").op(0x4F);
  calls.push({0, "f"}).op(0x3D).op(0x17);
  calls.push({0}).getVar("o").push({"m"}).op(0x52).op(0x17);
  check({{"by name no super, as a method one", calls, {"undefined", "object"}, 6}});
}

TEST(ObjectModel, ArithmeticAsksTheOperandsInThePlayersOrder) {
  // l and r trace their names from valueOf: the SWF 4 Add asks the left operand first,
  // Subtract, Multiply, Divide, Modulo and Equals the right one.
  auto both = [](uint8_t op) {
    Asm a = newObject("l");
    a.append(method("l", "valueOf", "l", 6));
    a.append(newObject("r")).append(method("r", "valueOf", "r", 3));
    a.getVar("l").getVar("r").op(op).trace();
    return a;
  };
  check({{"add", both(0x0A), {"l", "r", "9"}},
         {"subtract", both(0x0B), {"r", "l", "3"}},
         {"multiply", both(0x0C), {"r", "l", "18"}},
         {"divide", both(0x0D), {"r", "l", "2"}},
         {"modulo", both(0x3F), {"r", "l", "0"}},
         {"equals", both(0x0E), {"r", "l", "false"}}});
}

TEST(ObjectModel, AClipEqualsOnlyWhatAnObjectsValueOfGivesAsItself) {
  // From SWF 6 an object met by a clip is asked for valueOf once; the default valueOf gives
  // the object back, which must end the comparison, not start it again.
  Asm plain = newObject("o");
  plain.getVar("o").getVar("_root").op(0x49).trace();
  Asm giveRoot = newObject("o");
  Asm body;
  body.getVar("_root").op(0x3E);
  giveRoot.getVar("o").push({"valueOf"}).function("", {}, body).op(0x4F);
  giveRoot.getVar("_root").getVar("o").op(0x49).trace();
  check({{"default valueOf", plain, {"false"}}, {"valueOf gives the clip", giveRoot, {"true"}}});
}

namespace {

// obj.name(args...) with the result dropped; args in call order.
Asm callDrop(const Asm& object, const std::string& name, std::vector<Asm> args) {
  Asm a;
  for (auto it = args.rbegin(); it != args.rend(); ++it) a.append(*it);
  return a.push({(int)args.size()}).append(object).push({name}).op(0x52).op(0x17);
}

Asm value(PV v) { return Asm().push({v}); }

Asm fn(const Asm& body) { return Asm().function("", {}, body); }

// n = n + 1
Asm countCall() { return Asm().push({"n"}).getVar("n").push({1}).op(0x47).op(0x1D); }

// A for-in over `var`, tracing each name.
Asm forIn(const std::string& var) {
  Asm a;
  a.getVar(var).op(0x55).label("next").store(0).push({Null{}}).op(0x49).ifTrue("done");
  return a.push({Reg{0}}).trace().jump("next").label("done");
}

}  // namespace

TEST(ObjectModel, AccessorsAndWatchersNestSixtyFiveDeepPerProperty) {
  // A watcher that assigns its own property runs 65 deep; the innermost store goes straight
  // to the property and each watcher's result is stored on the way out.
  Asm watcher;
  watcher.append(countCall()).getVar("o").push({"p", "c"}).op(0x4F).push({"d"}).op(0x3E);
  Asm watch = newObject("o");
  watch.push({"n", 0}).op(0x1D).getVar("o").push({"p", "a"}).op(0x4F);
  watch.append(callDrop(Asm().getVar("o"), "watch", {value("p"), fn(watcher)}));
  watch.getVar("o").push({"p", "b"}).op(0x4F).traceVar("n").getVar("o").push({"p"}).op(0x4E).trace();
  // A getter reading its own property runs 65 deep; the innermost read gives the value the
  // property held before addProperty made it an accessor.
  Asm getter;
  getter.append(countCall()).getVar("o").push({"p"}).op(0x4E).op(0x3E);
  Asm get = newObject("o");
  get.push({"n", 0}).op(0x1D).getVar("o").push({"p", "held"}).op(0x4F);
  get.append(callDrop(Asm().getVar("o"), "addProperty", {value("p"), fn(getter), value(Null{})}));
  get.getVar("o").push({"p"}).op(0x4E).trace().traceVar("n");
  // Two accessors calling each other: each has its own count.
  Asm setA, setB;
  setA.append(countCall()).getVar("o").push({"b", 1}).op(0x4F);
  setB.append(countCall()).getVar("o").push({"a", 1}).op(0x4F);
  Asm pair = newObject("o");
  pair.push({"n", 0}).op(0x1D);
  pair.append(callDrop(Asm().getVar("o"), "addProperty", {value("a"), fn(Asm()), fn(setA)}));
  pair.append(callDrop(Asm().getVar("o"), "addProperty", {value("b"), fn(Asm()), fn(setB)}));
  pair.getVar("o").push({"a", 0}).op(0x4F).traceVar("n");
  check({{"watcher", watch, {"65", "d"}}, {"getter", get, {"held", "65"}}, {"two setters", pair, {"130"}}});
}

TEST(ObjectModel, EnumerationOrderAndEndMarker) {
  // a = {a, b, c} (made c first), then an accessor d; b inherits from a and owns c and e:
  // inherited names come first, newest first, without the ones b has itself.
  Asm chain;
  chain.push({"a", "a", 11, "b", 22, "c", 33, 3}).op(0x43).op(0x1D);
  chain.append(callDrop(Asm().getVar("a"), "addProperty", {value("d"), fn(Asm()), value(Null{})}));
  chain.push({"b", "__proto__"}).getVar("a").push({1}).op(0x43).op(0x1D);
  chain.getVar("b").push({"c", 55}).op(0x4F).getVar("b").push({"e", 66}).op(0x4F);
  chain.append(forIn("b"));
  // The marker below the names is undefined.
  Asm marker;
  marker.push({"nothing"}).op(0x46).trace();
  // An element count past the int range takes nothing and gives undefined.
  Asm badCount;
  badCount.push({"kept", 4294967297.0}).op(0x42).trace().trace();
  Asm badObject;
  badObject.push({"kept", -1}).op(0x43).trace().trace();
  check({{"prototype names first", chain, {"d", "a", "b", "e", "c"}},
         {"end marker", marker, {"undefined"}},
         {"array count out of range", badCount, {"undefined", "kept"}},
         {"object count out of range", badObject, {"undefined", "kept"}}});
}

TEST(ObjectModel, ResolveAndRegisterClassRules) {
  // o.__resolve = 42 in front of a prototype's __resolve function: SWF 7 passes it over,
  // SWF 6 stops at it.
  Asm resolver;
  resolver.push({"r:"}).getVar("arguments").push({0}).op(0x4E).op(0x47).op(0x3E);
  Asm resolve = newObject("o");
  resolve.append(newObject("p")).getVar("p").push({"__resolve"}).function("", {}, resolver).op(0x4F);
  resolve.getVar("o").push({"__resolve", 42}).op(0x4F).getVar("o").push({"__proto__"}).getVar("p").op(0x4F);
  resolve.getVar("o").push({"x"}).op(0x4E).trace();
  // registerClass takes a function or null, nothing else.
  Asm reg;
  reg.push({1, "n", 2, "Object"}).op(0x1C).push({"registerClass"}).op(0x52).trace();
  reg.push({Null{}, "n", 2, "Object"}).op(0x1C).push({"registerClass"}).op(0x52).trace();
  reg.push({0, "Object"}).op(0x1C).push({"registerClass"}).op(0x52).trace();
  // call and apply without a this run on the global object.
  Asm self;
  self.getVar("this").op(0x3E);
  Asm call;
  call.push({"f"}).function("", {}, self).op(0x1D);
  call.push({Undef{}, 1}).getVar("f").push({"call"}).op(0x52).getVar("_global").op(0x66).trace();
  check({{"SWF 7 passes over", resolve, {"r:x"}, 7},
         {"SWF 6 stops", resolve, {"undefined"}, 6},
         {"registerClass", reg, {"false", "true", "false"}},
         {"call without this", call, {"true"}}});
}

TEST(ObjectModel, InstanceOfTakesOnlyTheClassesOwnPrototype) {
  // o = {}; k = { __proto__: { prototype: Object.prototype } }: an inherited prototype
  // does not count, an own one does; a primitive is an instance of nothing.
  Asm inherited = newObject("o");
  inherited.push({"k", "__proto__", "prototype"}).getVar("Object").push({"prototype"}).op(0x4E);
  inherited.push({1}).op(0x43).push({1}).op(0x43).op(0x1D);
  inherited.getVar("o").getVar("k").op(0x54).trace();
  inherited.getVar("o").getVar("k").push({"__proto__"}).op(0x4E).op(0x54).trace();
  inherited.push({"text"}).getVar("String").op(0x54).trace();
  check({{"own prototype only", inherited, {"false", "true", "false"}}});
}

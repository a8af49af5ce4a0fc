// Action groups end to end: each case assembles a DoAction and compares its trace lines.
#include <gtest/gtest.h>

#include <limits>

#include "CaseTable.h"

using namespace avm1test;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// obj = new Object(); leaves nothing on the stack.
Asm newObject(const std::string& var) { return Asm().push({var, 0, "Object"}).op(0x40).op(0x1D); }

}  // namespace

TEST(Actions, StackArithmeticAndStrings) {
  check({
      {"add, subtract, multiply", Asm().push({2, 3}).op(0x47).push({4}).op(0x0C).push({1}).op(0x0B).trace(), {"19"}},
      {"modulo and bit operations", Asm().push({7, 3}).op(0x3F).push({6}).op(0x60).trace(), {"0"}},
      {"duplicate and swap", Asm().push({"a", "b"}).op(0x4D).trace().trace(), {"a", "b"}},
      {"string extract is 1-based", Asm().push({"hello", 2, 3}).op(0x15).trace(), {"ell"}},
      // Index and count are 32-bit integers to the player: an infinity reads as 0.
      {"string extract with infinite bounds",
       Asm().push({"hello", -kInf, kInf}).op(0x15).trace().push({"hello", kInf, 1}).op(0x15).trace(), {"", "h"}},
      {"multibyte length counts characters", Asm().push({"\xc3\xa4\xc3\xb6"}).op(0x31).trace(), {"2"}},
      {"char codes both ways", Asm().push({"A"}).op(0x32).push({1}).op(0x47).op(0x33).trace(), {"B"}},
      {"empty stack pops undefined", Asm().trace(), {"undefined"}},
      {"registers", Asm().push({5}).store(1).op(0x17).push({Reg{1}}).trace(), {"5"}},
      {"to integer", Asm().push({-2.7}).op(0x18).trace(), {"-2"}},
  });
}

TEST(Actions, ControlFlow) {
  // for (i = 0; i < 3; i++) trace(i);
  Asm loop;
  loop.push({"i", 0}).op(0x1D).label("top").getVar("i").push({3}).op(0x48).op(0x12).ifTrue("end");
  loop.traceVar("i").push({"i"}).getVar("i").op(0x50).op(0x1D).jump("top").label("end");
  check({{"loop", loop, {"0", "1", "2"}},
         {"jump past the end ends the list", Asm().jump("x").traceValue("no").label("x"), {}}});
}

TEST(Actions, VariablesAndPaths) {
  check({
      {"slash path variable", Asm().push({"/:v", 3}).op(0x1D).traceVar("_root.v"), {"3"}},
      {"dot path", Asm().push({"_root.w", 4}).op(0x1D).traceVar("/:w"), {"4"}},
      {"this is the timeline", Asm().getVar("this").trace(), {"_level0"}},
      {"target path of the root", Asm().getVar("_root").op(0x45).trace(), {"_level0"}},
      {"_global from 6", Asm().push({"_global.g", 1}).op(0x1D).traceVar("g"), {"1"}, 6},
  });
}

TEST(Actions, Functions) {
  Asm add;
  add.getVar("a").getVar("b").op(0x47).op(0x3E);
  Asm callAdd;
  callAdd.function("add", {"a", "b"}, add).push({2, 1, 2, "add"}).op(0x3D).trace();
  // DefineFunction2: parameters in registers 1 and 2, `this` not preloaded.
  Asm add2Body;
  add2Body.push({Reg{1}, Reg{2}}).op(0x47).op(0x3E);
  Asm callAdd2;
  callAdd2.function2("add2", 3, 0x0002, {{1, "x"}, {2, "y"}}, add2Body).push({"b", "a", 2, "add2"}).op(0x3D).trace();
  // Preloading: this, arguments, _root into r1..r3 in that order.
  Asm preBody;
  preBody.push({Reg{3}}).trace().push({Reg{2}, "length"}).op(0x4E).trace();
  Asm pre;
  pre.function2("p", 4, 0x0001 | 0x0004 | 0x0040, {}, preBody).push({7, 8, 2, "p"}).op(0x3D).op(0x17);
  // Missing parameters are locals: writing one does not reach the timeline.
  Asm localBody;
  localBody.push({"q", 1}).op(0x1D);
  Asm local;
  local.function("f", {"q"}, localBody).push({0, "f"}).op(0x3D).op(0x17).traceVar("q");
  // A closure keeps its defining scope (SWF 6+).
  Asm inner;
  inner.getVar("n").op(0x3E);
  Asm outerBody;
  outerBody.push({"n", "kept"}).op(0x3C).push({"inner"}).function("", {}, inner).op(0x3C).getVar("inner").op(0x3E);
  Asm closure;
  closure.function("outer", {}, outerBody).push({0, "outer"}).op(0x3D).store(1).op(0x17).push({0, Reg{1}, Undef{}}).op(0x52).trace();
  check({{"DefineFunction", callAdd, {"3"}},
         {"DefineFunction2 registers", callAdd2, {"ab"}},
         {"DefineFunction2 preload order", pre, {"_level0", "2"}},
         {"missing parameters stay local", local, {"undefined"}},
         {"closures", closure, {"kept"}}});
}

TEST(Actions, TryCatchFinallyAndWith) {
  Asm thrower;
  thrower.push({"boom"}).op(0x2A);
  Asm c1, f1;
  c1.traceVar("e");
  f1.traceValue("finally");
  Asm t1;
  t1.tryBlock(thrower, "e", &c1, &f1).traceValue("after");
  // A return inside try runs finally first.
  Asm retBody, fin;
  retBody.push({"r"}).op(0x3E);
  fin.traceValue("fin");
  Asm inFn;
  inFn.tryBlock(retBody, "e", nullptr, &fin);
  Asm t2;
  t2.function("f", {}, inFn).push({0, "f"}).op(0x3D).trace();
  // An uncaught throw ends the list; the movie plays on.
  Asm t3;
  t3.push({"x"}).op(0x2A).traceValue("never");
  // with: names resolve on the object first.
  Asm withBody;
  withBody.traceVar("k");
  Asm t4 = newObject("o");
  t4.push({"o"}).op(0x1C).push({"k", "fromObj"}).op(0x4F).getVar("o").with(withBody);
  // A catch body that jumps past the finally body leaves the block without running it.
  Asm finally2;
  finally2.traceValue("finally");
  const size_t finallySize = finally2.bytes(false).size();
  Asm jumpOut;
  jumpOut.traceVar("e").rec(0x99, {(uint8_t)finallySize, (uint8_t)(finallySize >> 8)});
  Asm t5;
  t5.tryBlock(thrower, "e", &jumpOut, &finally2).traceValue("after");
  // A finally that returns while its exception is on the way gives the value back, yet the
  // exception, its value lost, reaches the caller's catch once its try body completes.
  Asm retFinally;
  retFinally.push({"F"}).op(0x3E);
  Asm swallow;
  swallow.tryBlock(thrower, "", nullptr, &retFinally);
  Asm callIt;
  callIt.push({0, "g"}).op(0x3D).trace();
  Asm catchE;
  catchE.traceVar("e");
  Asm t6;
  t6.function("g", {}, swallow).tryBlock(callIt, "e", &catchE, nullptr);
  check({{"catch then finally", t1, {"boom", "finally", "after"}, 7},
         {"return runs finally", t2, {"fin", "r"}, 7},
         {"uncaught throw ends the script", t3, {}, 7},
         {"with", t4, {"fromObj"}},
         {"jumping out of catch skips finally", t5, {"boom", "after"}, 7},
         {"return in finally keeps the exception pending", t6, {"F", "undefined"}, 7}});
}

TEST(Actions, ObjectsAndPrototypes) {
  // Properties through __proto__; for-in order; delete; instanceof.
  Asm protos = newObject("a");
  protos.append(newObject("b"));
  protos.getVar("a").push({"x", 1}).op(0x4F).getVar("b").push({"__proto__"}).getVar("a").op(0x4F);
  protos.getVar("b").push({"x"}).op(0x4E).trace();
  Asm forin = newObject("o");
  forin.getVar("o").push({"first", 1}).op(0x4F).getVar("o").push({"second", 2}).op(0x4F);
  forin.getVar("o").op(0x55).label("next").op(0x4C).push({Null{}}).op(0x49).ifTrue("done").trace().jump("next").label("done").op(0x17);
  // addProperty getter; watch transforms the stored value.
  Asm getter;
  getter.push({"got"}).op(0x3E);
  Asm acc = newObject("o");
  acc.push({"v"}).function("", {}, getter).push({Null{}}).op(0x4D).op(0x17);  // keep getter on the stack
  Asm accessor = newObject("o");
  accessor.push({Null{}}).function("", {}, getter).push({"v", 3, "o"}).op(0x1C).push({"addProperty"}).op(0x52).op(0x17);
  accessor.getVar("o").push({"v"}).op(0x4E).trace();
  Asm watcher;
  watcher.getVar("newVal").push({10}).op(0x0C).op(0x3E);
  Asm watch = newObject("o");
  watch.function("", {"prop", "oldVal", "newVal"}, watcher).push({"w", 2, "o"}).op(0x1C).push({"watch"}).op(0x52).op(0x17);
  watch.getVar("o").push({"w", 4}).op(0x4F).getVar("o").push({"w"}).op(0x4E).trace();
  check({{"prototype chain", protos, {"1"}},
         {"for-in lists newest first", forin, {"second", "first"}},
         {"addProperty getter", accessor, {"got"}},
         {"watch", watch, {"40"}}});
}

TEST(Actions, BuiltIns) {
  auto call = [](const std::string& obj, const std::string& method, std::initializer_list<PV> args) {
    Asm a;
    std::vector<PV> rev(args);
    for (auto it = rev.rbegin(); it != rev.rend(); ++it) a.push({*it});
    a.push({(int)rev.size()}).getVar(obj).push({method}).op(0x52).trace();
    return a;
  };
  Asm arr;
  arr.push({"c", "a", "b", 3}).op(0x42).store(1).op(0x17);
  arr.push({0, Reg{1}, "sort"}).op(0x52).op(0x17).push({Reg{1}}).trace();
  arr.push({"-", 1, Reg{1}, "join"}).op(0x52).trace();
  check({{"array sort and join", arr, {"a,b,c", "a-b-c"}},
         {"string methods", Asm().push({"s", "abc"}).op(0x1D).append(call("s", "toUpperCase", {})).append(call("s", "charAt", {1})), {"ABC", "b"}},
         {"Math.max", call("Math", "max", {3, 9}), {"9"}},
         {"parseInt with radix", Asm().push({16, "ff", 2, "parseInt"}).op(0x3D).trace(), {"255"}},
         {"Number toString radix", Asm().push({2, 1, 10, 1, "Number"}).op(0x40).push({"toString"}).op(0x52).trace(), {"1010"}}});
}

TEST(Budgets, EndlessAndDeepScriptsEndCleanly) {
  flash::Limits l;
  l.maxActionsPerTick = 100000;
  std::vector<std::string> warnings;
  Asm forever;
  forever.label("top").jump("top");
  EXPECT_TRUE(run(forever, 8, 2, l, &warnings).empty());
  EXPECT_FALSE(warnings.empty());
  // f calls itself without end: the call depth limit ends it.
  Asm self;
  self.push({0, "f"}).op(0x3D).op(0x3E);
  Asm deep;
  deep.function("f", {}, self).push({0, "f"}).op(0x3D).op(0x17).traceValue("unreached");
  warnings.clear();
  run(deep, 8, 1, {}, &warnings);
  bool depth = false;
  for (auto& w : warnings) depth |= w.find("too deep") != std::string::npos;
  EXPECT_TRUE(depth);
  // Doubling a string stops at the string budget instead of exhausting memory.
  flash::Limits small;
  small.maxStringBytes = 1 << 16;
  Asm grow;
  grow.push({"s", "x"}).op(0x1D).push({"i", 0}).op(0x1D).label("top");
  grow.push({"s"}).getVar("s").getVar("s").op(0x47).op(0x1D);
  grow.push({"i"}).getVar("i").op(0x50).op(0x1D).getVar("i").push({40}).op(0x48).ifTrue("top");
  grow.getVar("s").op(0x14).push({65536}).op(0x67).trace();
  EXPECT_EQ(run(grow, 8, 0, small), std::vector<std::string>{"false"});
}

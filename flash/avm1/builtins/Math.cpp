// Math.
#include <cmath>

#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

constexpr double kE = 2.718281828459045, kLn10 = 2.302585092994046, kLn2 = 0.6931471805599453,
                 kLog10e = 0.4342944819032518, kLog2e = 1.4426950408889634, kPi = 3.141592653589793,
                 kSqrt1_2 = 0.7071067811865476, kSqrt2 = 1.4142135623730951;

// Reads argument i through the VM's number conversion. A position past the end gives NaN and
// converts nothing.
double num(Vm& vm, std::vector<Value>& a, size_t i) { return i < a.size() ? vm.toNumber(a[i]) : NAN; }

// The player converts the first two arguments it was given, used or not (valueOf runs on
// each), and no more.
void convertRest(Vm& vm, std::vector<Value>& a, size_t from) {
  // The i < 2 bound stops conversion after the second argument whatever `from` is. Callers pass
  // the first index they did not read themselves, so no argument is converted twice. For random
  // and unknown entries (from 0), both of the first two arguments are converted.
  for (size_t i = from; i < a.size() && i < 2; ++i) vm.toNumber(a[i]);
}

// One native serves all 13 one-argument functions. installMath gives each its index in the unary
// name table as nativeTag, and the switch maps that index to the matching std function.
Value mathUnary(Vm& vm, const Value&, std::vector<Value>& a, Object* callee) {
  double x = num(vm, a, 0);
  convertRest(vm, a, 1);
  switch (callee->nativeTag) {
    case 0: return Value(std::fabs(x));
    case 1: return Value(std::acos(x));
    case 2: return Value(std::asin(x));
    case 3: return Value(std::atan(x));
    case 4: return Value(std::ceil(x));
    case 5: return Value(std::cos(x));
    case 6: return Value(std::exp(x));
    case 7: return Value(std::floor(x));
    case 8: return Value(std::log(x));
    // Adding a half and then flooring sends halves upward: 2.5 gives 3, and -2.5 gives floor(-2.0)
    // = -2.
    case 9: return Value(std::floor(x + 0.5));
    case 10: return Value(std::sin(x));
    case 11: return Value(std::sqrt(x));
    case 12: return Value(std::tan(x));
    default: return Value(NAN);
  }
}

// Here nativeTag indexes the binary name table: 0 atan2, 1 pow, 2 max, 3 min.
Value mathBinary(Vm& vm, const Value&, std::vector<Value>& a, Object* callee) {
  double x = num(vm, a, 0), y = num(vm, a, 1);
  convertRest(vm, a, 2);
  switch (callee->nativeTag) {
    case 0: return Value(std::atan2(x, y));
    case 1:
      // The player has no real power of an infinity: only whole exponents give one.
      if (std::isinf(x) && std::isfinite(y) && y != std::trunc(y)) return Value(NAN);
      return Value(std::pow(x, y));
    // A missing second operand makes the result NaN.
    case 2:
      // With no arguments at all, max gives -Infinity and min below gives +Infinity, the
      // identities of each operation.
      if (a.empty()) return Value(-INFINITY);
      // NaN is tested explicitly because std::max(x, NaN) compares false and would return x.
      return Value(std::isnan(x) || std::isnan(y) ? NAN : std::max(x, y));
    case 3:
      if (a.empty()) return Value(INFINITY);
      return Value(std::isnan(x) || std::isnan(y) ? NAN : std::min(x, y));
    default: return Value(NAN);
  }
}

Value mathRandom(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  convertRest(vm, a, 0);
  // Keeps the low 24 bits of the VM's generator and divides by 2^24, so the result lies in [0, 1)
  // in steps of 1/16777216.
  return Value((vm.random() & 0xFFFFFF) / 16777216.0);
}

// A number of the Math table that names no function still converts its arguments.
Value mathUnknown(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  convertRest(vm, a, 0);
  return Value(NAN);
}

}  // namespace

// Each call makes a new native object around mathUnknown.
Object* mathNativeFallback(Vm& vm) { return vm.newNative(mathUnknown); }

void installMath(Vm& vm) {
  Object* m = vm.newObject();
  const char* unary[] = {"abs", "acos", "asin", "atan", "ceil", "cos", "exp",
                         "floor", "log", "round", "sin", "sqrt", "tan"};
  // The loop index becomes the nativeTag that mathUnary switches on, so the order of names must
  // match its cases.
  for (int i = 0; i < 13; ++i) vm.defineNative(m, unary[i], mathUnary, i);
  const char* binary[] = {"atan2", "pow", "max", "min"};
  for (int i = 0; i < 4; ++i) vm.defineNative(m, binary[i], mathBinary, i);
  vm.defineNative(m, "random", mathRandom);
  // The constants are hidden from for-in, cannot be deleted and cannot be reassigned.
  const uint32_t k = kDontEnum | kDontDelete | kReadOnly;
  vm.define(m, "E", Value(kE), k);
  vm.define(m, "LN10", Value(kLn10), k);
  vm.define(m, "LN2", Value(kLn2), k);
  vm.define(m, "LOG10E", Value(kLog10e), k);
  vm.define(m, "LOG2E", Value(kLog2e), k);
  vm.define(m, "PI", Value(kPi), k);
  vm.define(m, "SQRT1_2", Value(kSqrt1_2), k);
  vm.define(m, "SQRT2", Value(kSqrt2), k);
  vm.define(m, "constructor", Value(vm.objectCtor), k);
  vm.define(vm.global, "Math", Value(m));
}

}  // namespace flash::avm1

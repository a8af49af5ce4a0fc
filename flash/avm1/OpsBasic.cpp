// Stack, arithmetic, comparison, logic, string and register operations.
#include <cmath>
#include <cstring>

#include "flash/Reader.h"
#include "flash/avm1/Vm.h"

namespace flash::avm1 {

namespace {

double readDouble(Reader& r) {
  // Stored as two little-endian words, high word first.
  uint32_t hi = r.u32(), lo = r.u32();
  uint64_t bits = (uint64_t)hi << 32 | lo;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

}  // namespace

uint32_t Vm::random() {
  rng ^= rng << 13;
  rng ^= rng >> 7;
  rng ^= rng << 17;
  return (uint32_t)(rng >> 16);
}

// A function with registers of its own reaches only those; numbers past its count read
// undefined and take no stores. Everything else shares the four global registers.
Value Vm::readRegister(Frame& f, int reg) {
  if (!f.regs.empty()) return reg >= 0 && reg < (int)f.regs.size() ? f.regs[reg] : Value();
  if (reg >= 0 && reg < 4) return globalRegs[reg];
  return {};
}

void Vm::writeRegister(Frame& f, int reg, const Value& v) {
  if (!f.regs.empty()) {
    if (reg >= 0 && reg < (int)f.regs.size()) f.regs[reg] = v;
  } else if (reg >= 0 && reg < 4) {
    globalRegs[reg] = v;
  }
}

bool Vm::looseEquals(const Value& a, const Value& b) {
  if (a.type == b.type) {
    switch (a.type) {
      case Type::Undefined:
      case Type::Null: return true;
      case Type::Number: return Value::sameNumber(a, b);
      case Type::String: return a.s == b.s;
      case Type::Bool: return a.b == b.b;
      case Type::Object:
        if (a.o == b.o) return true;
        if (a.o->kind == Kind::Clip && b.o->kind == Kind::Clip)
          return a.o->liveClip() && a.o->liveClip() == b.o->liveClip();
        if (version_ < 6 || (a.o->kind != Kind::Clip && b.o->kind != Kind::Clip)) return false;
        break;
    }
  }
  if (a.isNullish() && b.isNullish()) return true;
  // From SWF 6 a clip is a value of its own kind: it equals only itself; an object it meets
  // is still asked for its valueOf.
  const bool clipA = a.isObject() && a.o->kind == Kind::Clip, clipB = b.isObject() && b.o->kind == Kind::Clip;
  if (version_ >= 6 && (clipA || clipB)) {
    const Value& other = clipA ? b : a;
    if (other.isObject()) {
      // Only the clip itself (or a reference to the same clip) is equal; no further valueOf,
      // as an object's valueOf commonly gives the object back.
      Value p = callMethod(other, "valueOf", {});
      const Value& clip = clipA ? a : b;
      if (!p.isObject()) return false;
      if (p.o == clip.o) return true;
      return p.o->kind == Kind::Clip && clip.o->liveClip() && clip.o->liveClip() == p.o->liveClip();
    }
    return false;
  }
  // An object against undefined or null compares by what its valueOf gives.
  auto byValue = [&](const Value& o, const Value& other) {
    if (o.o->kind == Kind::Clip) return false;
    Value p = callMethod(o, "valueOf", {});
    return !p.isObject() && looseEquals(p, other);
  };
  if (a.isObject() && b.isNullish()) return byValue(a, b);
  if (b.isObject() && a.isNullish()) return byValue(b, a);
  if (a.isNullish() || b.isNullish()) return false;
  if (a.type == Type::Number && b.type == Type::String) return a.n == toNumber(b);
  if (a.type == Type::String && b.type == Type::Number) return toNumber(a) == b.n;
  if (a.type == Type::Bool) return looseEquals(Value(a.b ? 1.0 : 0.0), b);
  if (b.type == Type::Bool) return looseEquals(a, Value(b.b ? 1.0 : 0.0));
  // Comparisons ask valueOf only, dates included; a clip compares as its path.
  auto primitive = [&](const Value& v) {
    return v.o->kind == Kind::Clip ? Value(toString(v)) : callMethod(v, "valueOf", {});
  };
  if (a.type == Type::Object) {
    Value p = primitive(a);
    if (p.type == Type::Object) return false;
    return looseEquals(p, b);
  }
  if (b.type == Type::Object) {
    Value p = primitive(b);
    if (p.type == Type::Object) return false;
    return looseEquals(a, p);
  }
  return false;
}

// A number from what toPrimitive gave: an object left over is NaN, without asking again.
double Vm::primitiveNumber(const Value& v) { return v.type == Type::Object ? NAN : toNumber(v); }

Value Vm::lessThan(const Value& a, const Value& b) {
  // An object valueOf leaves as an object is never less or greater; the right operand is
  // not asked once the left one was such an object.
  auto leftOver = [](const Value& p) { return p.isObject() && p.o->kind != Kind::Clip; };
  // Comparisons ask valueOf only, dates included.
  auto prim = [&](const Value& v) { return leftOver(v) ? callMethod(v, "valueOf", {}) : v; };
  Value pa = prim(a);
  if (leftOver(pa)) return Value(false);
  Value pb = prim(b);
  if (leftOver(pb)) return Value(false);
  // The empty string sorts after every other string.
  if (pa.type == Type::String && pb.type == Type::String) {
    if (pa.s.empty() != pb.s.empty()) return Value(pb.s.empty());
    return Value(pa.s < pb.s);
  }
  double x = primitiveNumber(pa), y = primitiveNumber(pb);
  if (std::isnan(x) || std::isnan(y)) return {};
  return Value(x < y);
}

Value Vm::add2(const Value& oa, const Value& ob) {
  Value b = toPrimitive(ob), a = toPrimitive(oa);
  if (a.type == Type::String || b.type == Type::String) {
    // An operand valueOf left an object is asked for its own toString.
    // A String object gives its own text.
    auto str = [&](const Value& p, const Value& orig) {
      if (!p.isObject() || p.o->kind == Kind::Clip) return toString(p);
      if (orig.o->kind == Kind::String) return toString(orig.o->primitive);
      return toString(orig);
    };
    std::string sa = str(a, oa), sb = str(b, ob);
    if (sa.size() + sb.size() > limits_.maxStringBytes) return Value(sa);
    return Value(sa + sb);
  }
  auto num = [&](const Value& p, const Value& orig) {
    if (!p.isObject()) return toNumber(p);
    return p.o->kind == Kind::Clip ? (double)NAN : toNumber(orig);
  };
  return Value(num(a, oa) + num(b, ob));
}

bool Vm::opsBasic(uint8_t op, Frame& f, std::span<const uint8_t> operands) {
  const bool v4 = f.version < 5;
  // SWF 4's comparisons and logic give booleans too; SWF 4 code prints them as 1 and 0.
  auto boolResult = [&](bool b) { push(Value(b)); };
  switch (op) {
    case 0x96: {  // Push
      Reader r(operands);
      while (!r.atEnd()) {
        uint8_t t = r.u8();
        switch (t) {
          case 0: push(Value(movieText(r.str(), f.version))); break;
          case 1: {
            uint32_t bits = r.u32();
            float fl;
            std::memcpy(&fl, &bits, 4);
            push(Value((double)fl));
            break;
          }
          case 2: push(Value::null()); break;
          case 3: push(Value()); break;
          case 4: push(readRegister(f, r.u8())); break;
          case 5: push(Value(r.u8() != 0)); break;
          case 6: push(Value(readDouble(r))); break;
          case 7: push(Value((double)r.s32())); break;
          case 8:
          case 9: {
            size_t i = t == 8 ? r.u8() : r.u16();
            if (f.pool && i < f.pool->size())
              push(Value((*f.pool)[i]));
            else
              push(Value());
            break;
          }
          default:
            warnOnce("unknown Push value type");
            return true;
        }
      }
      return true;
    }
    case 0x17: pop(); return true;
    case 0x4C: {  // PushDuplicate
      Value v = stack.empty() ? Value() : stack.back();
      push(v);
      return true;
    }
    case 0x4D: {  // StackSwap
      Value a = pop(), b = pop();
      push(a);
      push(b);
      return true;
    }
    case 0x87: {  // StoreRegister
      Reader r(operands);
      int reg = r.u8();
      writeRegister(f, reg, stack.empty() ? Value() : stack.back());
      return true;
    }
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D: {  // Add, Subtract, Multiply, Divide (numeric)
      // Add converts its left operand first; Subtract, Multiply and Divide their right one,
      // as Equals and Modulo do.
      Value vb = pop(), va = pop();
      double a = 0, b = 0;
      if (op == 0x0A) {
        a = toNumber(va);
        b = toNumber(vb);
      } else {
        b = toNumber(vb);
        a = toNumber(va);
      }
      double r = op == 0x0A ? a + b : op == 0x0B ? a - b : op == 0x0C ? a * b : a / b;
      // The player divides by either zero alike: the dividend's sign gives the infinity's.
      if (op == 0x0D && b == 0 && !std::isnan(a) && a != 0) r = a > 0 ? INFINITY : -INFINITY;
      if (op == 0x0D && b == 0 && v4) {
        push(Value("#ERROR#"));
        return true;
      }
      push(Value(r));
      return true;
    }
    case 0x0E: {  // Equals: the right operand is converted first
      Value vb = pop(), va = pop();
      double b = toNumber(vb), a = toNumber(va);
      boolResult(a == b);
      return true;
    }
    case 0x0F: {  // Less
      Value vb = pop(), va = pop();
      double a = toNumber(va), b = toNumber(vb);
      boolResult(a < b);
      return true;
    }
    case 0x10:
    case 0x11: {  // And, Or
      Value vb = pop(), va = pop();
      bool a = toBool(va), b = toBool(vb);
      boolResult(op == 0x10 ? (a && b) : (a || b));
      return true;
    }
    case 0x12:  // Not
      boolResult(!toBool(pop()));
      return true;
    case 0x13:
    case 0x29:
    case 0x68: {  // StringEquals, StringLess, StringGreater
      Value vb = pop(), va = pop();
      std::string a = toString(va), b = toString(vb);
      boolResult(op == 0x13 ? a == b : op == 0x29 ? a < b : a > b);
      return true;
    }
    case 0x14:
    case 0x31: {  // StringLength, MBStringLength
      std::string s = toString(pop());
      push(Value((double)toUtf16(s).size()));
      return true;
    }
    case 0x21: {  // StringAdd
      Value vb = pop(), va = pop();
      std::string a = toString(va), b = toString(vb);
      if (a.size() + b.size() > limits_.maxStringBytes) {
        push(Value(a));
        return true;
      }
      push(Value(a + b));
      return true;
    }
    case 0x15:
    case 0x35: {  // StringExtract, MBStringExtract: 1-based index
      double count = toNumber(pop()), index = toNumber(pop());
      std::u16string s = toUtf16(toString(pop()));
      int64_t i = (int64_t)toInt32(index) - 1;
      int64_t n = toInt32(count);  // the player reads the count as a 32-bit integer
      if (i < 0) i = 0;
      if (i > (int64_t)s.size()) i = (int64_t)s.size();
      if (n < 0 || i + n > (int64_t)s.size()) n = (int64_t)s.size() - i;
      push(Value(fromUtf16(s.substr((size_t)i, (size_t)n))));
      return true;
    }
    case 0x18: {  // ToInteger
      // The player's int() wraps to 32 bits like the bit operators.
      push(Value((double)toInt32(toNumber(pop()))));
      return true;
    }
    case 0x32:
    case 0x36: {  // CharToAscii, MBCharToAscii
      std::u16string s = toUtf16(toString(pop()));
      push(s.empty() ? Value(0.0) : Value((double)s[0]));
      return true;
    }
    case 0x33:
    case 0x37: {  // AsciiToChar, MBAsciiToChar
      uint32_t c = (uint32_t)toInt32(toNumber(pop())) & 0xFFFF;
      if (f.version <= 5 && c > 0xFF) {
        // Code-page text: chr keeps the low byte, mbchr gives both bytes.
        if (op == 0x33) {
          c &= 0xFF;
        } else {
          push(Value(fromCodeUnit(c >> 8) + ((c & 0xFF) ? fromCodeUnit(c & 0xFF) : std::string())));
          return true;
        }
      }
      push(Value(c ? fromCodeUnit(c) : std::string()));
      return true;
    }
    case 0x26:  // Trace
      host_.trace(traceString(pop()));
      return true;
    case 0x34:  // GetTime
      push(Value(std::floor(host_.timerMs())));
      return true;
    case 0x30: {  // RandomNumber
      double max = toNumber(pop());
      int32_t m = toInt32(max);
      push(Value(m > 0 ? (double)(random() % (uint32_t)m) : 0.0));
      return true;
    }
    case 0x47: {  // Add2
      Value ob = pop(), oa = pop();
      push(add2(oa, ob));
      return true;
    }
    case 0x48: {  // Less2
      Value b = pop(), a = pop();
      push(lessThan(a, b));
      return true;
    }
    case 0x67: {  // Greater
      Value b = pop(), a = pop();
      push(lessThan(b, a));
      return true;
    }
    case 0x49: {  // Equals2
      Value b = pop(), a = pop();
      push(Value(looseEquals(a, b)));
      return true;
    }
    case 0x66: {  // StrictEquals
      Value b = pop(), a = pop();
      push(Value(a.type == b.type && looseEquals(a, b)));
      return true;
    }
    case 0x3F: {  // Modulo
      double b = toNumber(pop()), a = toNumber(pop());
      push(Value(std::fmod(a, b)));
      return true;
    }
    case 0x60:
    case 0x61:
    case 0x62: {  // BitAnd, BitOr, BitXor
      int32_t b = toInt32(toNumber(pop())), a = toInt32(toNumber(pop()));
      push(Value((double)(op == 0x60 ? (a & b) : op == 0x61 ? (a | b) : (a ^ b))));
      return true;
    }
    case 0x63:
    case 0x64:
    case 0x65: {  // BitLShift, BitRShift, BitURShift
      int c = toInt32(toNumber(pop())) & 31;
      int32_t a = toInt32(toNumber(pop()));
      if (op == 0x63)
        push(Value((double)(int32_t)((uint32_t)a << c)));
      else if (op == 0x64)
        push(Value((double)(a >> c)));
      else {
        uint32_t u = (uint32_t)a >> c;
        push(Value(f.version >= 8 ? (double)(int32_t)u : (double)u));
      }
      return true;
    }
    case 0x50:
    case 0x51: {  // Increment, Decrement
      double d = toNumber(pop());
      push(Value(op == 0x50 ? d + 1 : d - 1));
      return true;
    }
    case 0x4A:  // ToNumber
      push(Value(toNumber(pop())));
      return true;
    case 0x4B:  // ToString
      push(Value(toString(pop())));
      return true;
    case 0x44:  // TypeOf
      push(Value(typeOf(pop())));
      return true;
    default: return false;
  }
}

}  // namespace flash::avm1

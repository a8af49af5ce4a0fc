// The interpreter loop: record decoding, the byte-range blocks of `with` and `try`, jumps,
// function definitions and returns. Operation families live in Ops*.cpp.
#include <cstring>

#include "flash/DisplayList.h"
#include "flash/Reader.h"
#include "flash/avm1/Vm.h"

namespace flash::avm1 {

namespace {

std::string readStr(Reader& r, int version) { return movieText(r.str(), version); }

// Where a relative jump lands; outside the list ends it, as running off the end would.
size_t jumpTarget(const Frame& f, size_t next, int offset) {
  // Computed in 64 bits so a backward offset cannot wrap: with next 10 and offset -20 the target
  // is -10, which sends pc to code.size() and ends the frame. A target of exactly code.size() is
  // kept as is.
  int64_t to = (int64_t)next + offset;
  return to < 0 || to > (int64_t)f.code.size() ? f.code.size() : (size_t)to;
}

}  // namespace

// Runs one frame's action list until it is done, keeping frames_ in step with the frames in
// progress. Each pass first closes the blocks that pc has left, then decodes one record.
Value Vm::execute(Frame& f) {
  frames_.push_back(&f);
  // Pops the frame on every exit, including a ScriptThrow that no block here takes, so frames_
  // never keeps a finished frame.
  struct Pop {
    std::vector<Frame*>& v;
    ~Pop() { v.pop_back(); }
  } popper{frames_};
  // Only function frames have a callee, so a null one marks a timeline script.
  const bool timeline = f.callee == nullptr;
  while (!f.done) {
    try {
      // Closes every block whose range pc has left, innermost first, before the next record runs.
      // This is how a with scope unwinds and how a try body falls through into its finally.
      while (!f.blocks.empty() && !f.done) {
        Block& b = f.blocks.back();
        if (f.pc >= b.start && f.pc < b.end) break;
        leaveBlock(f);
      }
      // Checked again because leaveBlock may have finished the frame through doReturn.
      if (f.done || f.pc >= f.code.size()) break;
      // A timeline's script ends once its clip is gone.
      if (timeline && f.base && f.base->clip && f.base->clipAlive.expired()) break;
      step(f);
    } catch (const ScriptThrow& t) {
      // A throw from step, or from leaveBlock ending a finally, goes to this frame's try blocks.
      // When none takes it, it propagates to the caller's execute.
      if (!handleThrow(f, t.value)) throw;
    }
  }
  return f.result;
}

void Vm::leaveBlock(Frame& f) {
  Block& b = f.blocks.back();
  if (b.kind == Block::With) {
    if (f.scope && f.scope->with) f.scope = f.scope->parent;
    f.blocks.pop_back();
    return;
  }
  const bool hasFinally = b.finallyEnd > b.finallyStart;
  // State 0 is the try body and state 1 the catch body. Normal completion means pc lands exactly
  // on that body's end: with a try at [10,20) and a catch at [20,30), the try completes at pc 20.
  if (b.state == 0 || b.state == 1) {
    size_t normalEnd = b.state == 0 ? b.catchStart : b.catchEnd;
    // A jump out of the try or catch body leaves the block without running finally.
    if (f.pc != normalEnd) {
      f.blocks.pop_back();
      return;
    }
    // An exception a finally's return left pending surfaces when a try body completes, its
    // value lost.
    if (b.state == 0 && danglingThrow_) {
      danglingThrow_ = false;
      throw ScriptThrow{Value()};
    }
    // After the finally, execution resumes past the whole statement. Without a finally, finallyEnd
    // equals catchEnd.
    size_t dest = b.finallyEnd;
    if (hasFinally) {
      b.state = 2;
      b.after = 0;
      b.resume = dest;
      // The block's range narrows to the finally body, so execute calls leaveBlock again once pc
      // reaches finallyEnd.
      b.start = b.finallyStart;
      b.end = b.finallyEnd;
      f.pc = b.finallyStart;
    } else {
      f.blocks.pop_back();
      f.pc = dest;
    }
    return;
  }
  // Leaving finally.
  Block done = std::move(b);
  f.blocks.pop_back();
  if (f.pc != done.finallyEnd) return;  // jumped out of it: whatever was pending is dropped
  if (done.after == 0) {
    f.pc = done.resume;
  } else if (done.after == 1) {
    throw ScriptThrow{done.pending};
  } else {
    doReturn(f, done.pending);
  }
}

// Walks the blocks from the innermost outward. With blocks restore their scope; a try body hands
// the value to its catch, otherwise its finally runs with a pending rethrow. Returns false when no
// block in this frame takes the value.
bool Vm::handleThrow(Frame& f, const Value& v) {
  while (!f.blocks.empty()) {
    Block& b = f.blocks.back();
    if (b.kind == Block::With) {
      if (f.scope && f.scope->with) f.scope = f.scope->parent;
      f.blocks.pop_back();
      continue;
    }
    // An empty catch still catches while the try body runs, as long as it binds a name or a
    // register.
    const bool hasCatch = b.catchEnd > b.catchStart || (b.state == 0 && !b.catchName.empty()) ||
                          (b.state == 0 && b.catchInRegister);
    const bool hasFinally = b.finallyEnd > b.finallyStart;
    // Only an exception from the try body enters the catch. One from the catch body goes to the
    // finally or outward.
    if (b.state == 0 && hasCatch) {
      b.state = 1;
      b.start = b.catchStart;
      b.end = b.catchEnd;
      f.pc = b.catchStart;
      if (b.catchInRegister) {
        writeRegister(f, b.catchRegister, v);
      } else {
        setVariable(f, b.catchName, v);
      }
      return true;
    }
    if ((b.state == 0 || b.state == 1) && hasFinally) {
      b.state = 2;
      b.after = 1;
      b.pending = v;
      b.start = b.finallyStart;
      b.end = b.finallyEnd;
      f.pc = b.finallyStart;
      return true;
    }
    // A throw from inside a finally, or from a block with nothing to run, discards the block
    // together with its pending action.
    f.blocks.pop_back();
  }
  return false;
}

// Unwinds the blocks for a return. The first try or catch body that has a finally diverts into it
// with the return pending, and the frame finishes only when no such finally remains.
void Vm::doReturn(Frame& f, const Value& v) {
  while (!f.blocks.empty()) {
    Block& b = f.blocks.back();
    // Returning from a finally that runs for an exception does not cancel it outright.
    if (b.kind == Block::Try && b.state == 2 && b.after == 1) danglingThrow_ = true;
    if (b.kind == Block::Try && (b.state == 0 || b.state == 1) && b.finallyEnd > b.finallyStart) {
      b.state = 2;
      b.after = 2;
      b.pending = v;
      b.start = b.finallyStart;
      b.end = b.finallyEnd;
      f.pc = b.finallyStart;
      return;
    }
    if (b.kind == Block::With && f.scope && f.scope->with) f.scope = f.scope->parent;
    f.blocks.pop_back();
  }
  // Setting done ends execute's loop, which then returns f.result.
  f.result = v;
  f.done = true;
}

void Vm::step(Frame& f) {
  checkBudget();
  const uint8_t op = f.code[f.pc];
  // A zero byte ends the action list.
  if (op == 0) {
    f.done = true;
    return;
  }
  size_t start = f.pc + 1, len = 0;
  // Ops from 0x80 carry a 16-bit little-endian length. For example, bytes 0x96 0x03 0x00 give len
  // 3, operands at pc+3, and next at pc+6.
  if (op >= 0x80) {
    // Fewer than three bytes left cannot hold the length.
    if (f.code.size() - f.pc < 3) {
      warnOnce("truncated action record");
      f.done = true;
      return;
    }
    len = f.code[f.pc + 1] | (size_t)f.code[f.pc + 2] << 8;
    start = f.pc + 3;
    // Compared against the remainder so that start + len cannot overflow.
    if (len > f.code.size() - start) {
      warnOnce("truncated action record");
      f.done = true;
      return;
    }
  }
  const size_t next = start + len;
  // pc advances before the op runs. Ops that jump or skip a body overwrite it; all the others fall
  // through to the next record.
  f.pc = next;
  std::span<const uint8_t> operands = f.code.subspan(start, len);
  try {
    Reader r(operands);
    switch (op) {
      case 0x99:  // Jump
        f.pc = jumpTarget(f, next, r.s16());
        return;
      case 0x9D: {  // If
        int off = r.s16();
        if (toBool(pop())) f.pc = jumpTarget(f, next, off);
        return;
      }
      // Stops early when the operands hold fewer strings than the count. Functions defined later
      // capture f.pool.
      case 0x88: {  // ConstantPool
        auto p = std::make_shared<Pool>();
        int n = r.u16();
        for (int i = 0; i < n && !r.atEnd(); ++i) p->push_back(readStr(r, f.version));
        f.pool = p;
        pool = p;
        return;
      }
      case 0x9B:
      case 0x8E: {  // DefineFunction, DefineFunction2
        auto code = std::make_shared<FunctionCode>();
        code->name = readStr(r, f.version);
        int n = r.u16();
        code->df2 = op == 0x8E;
        if (code->df2) {
          code->registerCount = r.u8();
          code->flags = r.u16();
          for (int i = 0; i < n; ++i) {
            code->paramRegs.push_back(r.u8());
            code->params.push_back(readStr(r, f.version));
          }
        } else {
          for (int i = 0; i < n; ++i) code->params.push_back(readStr(r, f.version));
        }
        // The body begins right after this record. Its size is clamped to the bytes left, and pc
        // skips past it.
        size_t size = r.u16();
        size = std::min(size, f.code.size() - next);
        code->body = f.code.subspan(next, size);
        code->keep = f.keep;
        code->pool = f.pool;
        // Functions are SWF 5 code even in an SWF 4 movie (the op itself is SWF 5's).
        code->version = std::max(f.version, 5);
        f.pc = next + size;
        // Only SWF 6 and later functions remember the timeline they were defined on.
        Object* fn = newScriptFunction(code, f.scope, f.version >= 6 ? f.base : nullptr);
        // An anonymous function is pushed as a value; a named one is bound as a variable.
        if (code->name.empty())
          push(Value(fn));
        else
          setVariable(f, code->name, Value(fn));
        return;
      }
      case 0x94: {  // With
        size_t size = r.u16();
        Object* o = toObject(pop());
        size_t end = std::min(next + size, f.code.size());
        // For a value that gives no object, or past 64 nested blocks, the body is skipped.
        if (!o || f.blocks.size() >= 64) {
          f.pc = end;  // nothing to scope to: the body is skipped
          return;
        }
        auto node = std::make_shared<ScopeNode>();
        node->obj = o;
        node->parent = f.scope;
        node->with = true;
        f.scope = node;
        Block b;
        b.kind = Block::With;
        b.start = next;
        b.end = end;
        f.blocks.push_back(b);
        return;
      }
      // Flag bit 1 means a catch is present, 2 a finally, and 4 a catch bound to a register. The
      // bodies follow one another: with next 100 and sizes 10, 5 and 3, they lie at [100,110),
      // [110,115) and [115,118).
      case 0x8F: {  // Try
        uint8_t flags = r.u8();
        size_t trySize = r.u16(), catchSize = r.u16(), finallySize = r.u16();
        Block b;
        b.kind = Block::Try;
        b.catchInRegister = flags & 4;
        if (b.catchInRegister)
          b.catchRegister = r.u8();
        else
          b.catchName = readStr(r, f.version);
        if (!(flags & 1)) catchSize = 0;
        if (!(flags & 2)) finallySize = 0;
        size_t cs = f.code.size();
        b.start = next;
        b.end = std::min(next + trySize, cs);
        b.catchStart = b.end;
        b.catchEnd = std::min(b.catchStart + catchSize, cs);
        b.finallyStart = b.catchEnd;
        b.finallyEnd = std::min(b.finallyStart + finallySize, cs);
        // With no catch, nothing is bound, so handleThrow sees no catch.
        if (!(flags & 1)) {
          b.catchName.clear();
          b.catchInRegister = false;
        }
        // Past 64 blocks the try is not tracked. Its bodies then run one after another, with
        // nothing caught.
        if (f.blocks.size() >= 64) return;
        f.blocks.push_back(b);
        return;
      }
      case 0x3E:  // Return
        doReturn(f, pop());
        return;
      case 0x2A:  // Throw
        throw ScriptThrow{pop()};
      default: break;
    }
    // Each family reports whether it handled the op. An op none handles is skipped, with pc
    // already at the next record.
    if (opsBasic(op, f, operands)) return;
    if (opsObjects(op, f, operands)) return;
    if (opsTimeline(op, f, operands)) return;
  } catch (const ReadError&) {
    static const char* hex = "0123456789ABCDEF";
    warnOnce(std::string("malformed operands of action 0x") + hex[op >> 4] + hex[op & 15]);
  }
}

}  // namespace flash::avm1

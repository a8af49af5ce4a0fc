// A small AVM1 assembler for the engine's script tests: action records with labels for
// jumps, pushes of typed values, function and block definitions; and a runner that plays
// the assembled code as a movie's DoAction and returns its trace lines.
#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "SwfWriter.h"
#include "flash/Player.h"

namespace avm1test {

using swftest::Bytes;
using swftest::W;

struct Null {};
struct Undef {};
struct Reg {
  uint8_t n;
};
using PV = std::variant<std::string, const char*, double, int, bool, Null, Undef, Reg>;

class Asm {
 public:
  Asm& append(const Asm& other) {
    size_t base = code_.size();
    for (auto& [n, at] : other.labels_) labels_[n] = base + at;
    for (auto& [at, n] : other.fixups_) fixups_.push_back({base + at, n});
    code_.insert(code_.end(), other.code_.begin(), other.code_.end());
    return *this;
  }
  size_t records() const { return records_; }
  Asm& op(uint8_t code) {
    ++records_;
    code_.push_back(code);
    return *this;
  }
  Asm& rec(uint8_t code, const Bytes& operands) {
    ++records_;
    code_.push_back(code);
    code_.push_back((uint8_t)(operands.size() & 255));
    code_.push_back((uint8_t)(operands.size() >> 8));
    code_.insert(code_.end(), operands.begin(), operands.end());
    return *this;
  }
  Asm& push(std::initializer_list<PV> values) {
    W w;
    for (const PV& v : values) {
      if (auto* s = std::get_if<std::string>(&v)) w.u8(0).str(*s);
      else if (auto* c = std::get_if<const char*>(&v)) w.u8(0).str(*c);
      else if (auto* d = std::get_if<double>(&v)) {
        uint64_t bits;
        std::memcpy(&bits, d, 8);
        w.u8(6).u32((uint32_t)(bits >> 32)).u32((uint32_t)bits);
      } else if (auto* i = std::get_if<int>(&v)) w.u8(7).u32((uint32_t)*i);
      else if (auto* b = std::get_if<bool>(&v)) w.u8(5).u8(*b ? 1 : 0);
      else if (std::holds_alternative<Null>(v)) w.u8(2);
      else if (std::holds_alternative<Undef>(v)) w.u8(3);
      else if (auto* r = std::get_if<Reg>(&v)) w.u8(4).u8(r->n);
    }
    return rec(0x96, w.b);
  }
  // Common shapes.
  Asm& trace() { return op(0x26); }
  Asm& traceValue(PV v) { return push({v}).trace(); }
  Asm& getVar(const std::string& name) { return push({name}).op(0x1C); }
  Asm& traceVar(const std::string& name) { return getVar(name).trace(); }
  Asm& label(const std::string& name) {
    labels_[name] = code_.size();
    return *this;
  }
  Asm& jump(const std::string& to) { return branch(0x99, to); }
  Asm& ifTrue(const std::string& to) { return branch(0x9D, to); }
  Asm& store(uint8_t reg) { return rec(0x87, {reg}); }
  Asm& function(const std::string& name, const std::vector<std::string>& params, const Asm& body) {
    W w;
    w.str(name).u16((uint32_t)params.size());
    for (auto& p : params) w.str(p);
    Bytes b = body.bytes(false);
    w.u16((uint32_t)b.size());
    rec(0x9B, w.b);
    code_.insert(code_.end(), b.begin(), b.end());
    return *this;
  }
  // DefineFunction2: params as (register, name); register 0 keeps a parameter by name.
  Asm& function2(const std::string& name, uint8_t regs, uint16_t flags,
                 const std::vector<std::pair<uint8_t, std::string>>& params, const Asm& body) {
    W w;
    w.str(name).u16((uint32_t)params.size()).u8(regs).u16(flags);
    for (auto& [r, p] : params) w.u8(r).str(p);
    Bytes b = body.bytes(false);
    w.u16((uint32_t)b.size());
    rec(0x8E, w.b);
    code_.insert(code_.end(), b.begin(), b.end());
    return *this;
  }
  // try { t } catch (name) { c } finally { f }; an empty catch or finally is left out.
  Asm& tryBlock(const Asm& t, const std::string& name, const Asm* c, const Asm* f) {
    Bytes tb = t.bytes(false), cb = c ? c->bytes(false) : Bytes{}, fb = f ? f->bytes(false) : Bytes{};
    W w;
    w.u8((c ? 1 : 0) | (f ? 2 : 0)).u16((uint32_t)tb.size()).u16((uint32_t)cb.size()).u16((uint32_t)fb.size()).str(name);
    rec(0x8F, w.b);
    for (const Bytes* p : {&tb, &cb, &fb}) code_.insert(code_.end(), p->begin(), p->end());
    return *this;
  }
  Asm& with(const Asm& body) {
    Bytes b = body.bytes(false);
    W w;
    w.u16((uint32_t)b.size());
    rec(0x94, w.b);
    code_.insert(code_.end(), b.begin(), b.end());
    return *this;
  }
  Bytes bytes(bool end = true) const {
    Bytes out = code_;
    for (auto& [at, name] : fixups_) {
      int off = (int)labels_.at(name) - (int)(at + 2);
      out[at] = (uint8_t)(off & 255);
      out[at + 1] = (uint8_t)((off >> 8) & 255);
    }
    if (end) out.push_back(0);
    return out;
  }

 private:
  Asm& branch(uint8_t code, const std::string& to) {
    rec(code, {0, 0});
    fixups_.push_back({code_.size() - 2, to});
    return *this;
  }
  Bytes code_;
  size_t records_ = 0;
  std::map<std::string, size_t> labels_;
  std::vector<std::pair<size_t, std::string>> fixups_;
};

struct Lines : flash::TraceSink {
  std::vector<std::string> lines;
  void trace(const std::string& line) override { lines.push_back(line); }
};

// A player of a one-frame movie whose DoAction is `code`, its trace lines kept in `sink`;
// tests then drive it with input and read what the scripts traced.
struct ScriptedPlayer {
  explicit ScriptedPlayer(const Asm& code, int version = 8) {
    swftest::MovieW m;
    m.version = version;
    m.add(swftest::tag(12, code.bytes()));
    m.frame();
    hosts.trace = &sink;
    player = std::make_unique<flash::Player>(hosts);
    loaded = player->load(m.build());
  }
  ScriptedPlayer(const ScriptedPlayer&) = delete;
  ScriptedPlayer& operator=(const ScriptedPlayer&) = delete;
  Lines sink;
  flash::Hosts hosts;
  std::unique_ptr<flash::Player> player;
  bool loaded = false;
};

// Plays `code` as frame 1's DoAction of a movie of `version`, then `ticks` more frames.
inline std::vector<std::string> run(const Asm& code, int version = 8, int ticks = 0,
                                    flash::Limits limits = {}, std::vector<std::string>* warnings = nullptr) {
  swftest::MovieW m;
  m.version = version;
  m.add(swftest::tag(12, code.bytes()));
  m.frame();
  m.frame();
  Lines sink;
  flash::Hosts hosts;
  hosts.trace = &sink;
  flash::Player p(hosts);
  p.setLimits(limits);
  if (!p.load(m.build())) return {"<load failed>"};
  for (int i = 0; i < ticks; ++i) p.Tick();
  if (warnings) *warnings = p.warnings();
  return sink.lines;
}

using Lines_ = std::vector<std::string>;

}  // namespace avm1test

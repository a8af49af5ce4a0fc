// Action records, DoAction and button tags for the engine's tests.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "SwfWriter.h"

namespace swftest {

// One action record: a short code alone, or a long code with its operand bytes.
inline Bytes action(uint8_t code, const Bytes& operands = {}) {
  W w;
  w.u8(code);
  if (code >= 0x80) w.u16((uint32_t)operands.size()).raw(operands);
  return w.b;
}
inline Bytes aGotoFrame(uint16_t frame) { return action(0x81, W().u16(frame).b); }
inline Bytes aGetURL(const std::string& url, const std::string& target) {
  return action(0x83, W().str(url).str(target).b);
}
inline Bytes aWaitForFrame(uint16_t frame, uint8_t skip) {
  return action(0x8A, W().u16(frame).u8(skip).b);
}
inline Bytes aSetTarget(const std::string& path) { return action(0x8B, W().str(path).b); }
inline Bytes aGotoLabel(const std::string& label) { return action(0x8C, W().str(label).b); }
inline Bytes aJump(int16_t offset) { return action(0x99, W().s16(offset).b); }
inline const Bytes aNextFrame{0x04}, aPrevFrame{0x05}, aPlay{0x06}, aStop{0x07},
    aToggleQuality{0x08}, aStopSounds{0x09}, aEnd{0x00};

inline Bytes actions(const std::vector<Bytes>& records, bool end = true) {
  W w;
  for (auto& r : records) w.raw(r);
  if (end) w.u8(0);
  return w.b;
}
inline Bytes doAction(const std::vector<Bytes>& records, bool end = true) {
  return tag(12, actions(records, end));
}

struct ButtonRec {
  uint8_t states = 0x0F;  // 1 up, 2 over, 4 down, 8 hit
  uint16_t character = 0;
  uint16_t depth = 1;
  flash::Matrix matrix;
};

inline Bytes buttonRecords(const std::vector<ButtonRec>& recs, bool v2) {
  W w;
  for (auto& r : recs) {
    w.u8(r.states).u16(r.character).u16(r.depth).matrix(r.matrix);
    if (v2) w.cxform(flash::CXForm{}, true);
  }
  w.u8(0);
  return w.b;
}

// DefineButton: the actions run on release.
inline Bytes defineButton(uint16_t id, const std::vector<ButtonRec>& recs, const Bytes& acts) {
  W w;
  w.u16(id).raw(buttonRecords(recs, false)).raw(acts);
  return tag(7, w.b);
}

// DefineButton2 with (conditions, action list) pairs.
inline Bytes defineButton2(uint16_t id, bool menu, const std::vector<ButtonRec>& recs,
                           const std::vector<std::pair<uint16_t, Bytes>>& conds) {
  Bytes records = buttonRecords(recs, true);
  W w;
  w.u16(id).u8(menu ? 1 : 0).u16(conds.empty() ? 0 : (uint32_t)records.size() + 2).raw(records);
  for (size_t i = 0; i < conds.size(); ++i) {
    const Bytes& a = conds[i].second;
    w.u16(i + 1 == conds.size() ? 0 : (uint32_t)a.size() + 4).u16(conds[i].first).raw(a);
  }
  return tag(34, w.b, true);
}

}  // namespace swftest

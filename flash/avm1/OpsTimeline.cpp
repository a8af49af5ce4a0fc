// Actions on timelines: frame navigation, targets, clip properties, clones, URLs.
#include <cmath>

#include "flash/DisplayList.h"
#include "flash/Movie.h"
#include "flash/Reader.h"
#include "flash/avm1/Vm.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

// Moves past `count` whole records (WaitForFrame's skip), stopping at the end.
void skipRecords(Frame& f, int count) {
  size_t pc = f.pc;
  for (int i = 0; i < count && pc < f.code.size(); ++i) {
    uint8_t op = f.code[pc];
    if (op < 0x80)
      pc += 1;
    else if (f.code.size() - pc < 3)
      pc = f.code.size();
    else
      pc += 3 + (f.code[pc + 1] | (size_t)f.code[pc + 2] << 8);
  }
  f.pc = std::min(pc, f.code.size());
}

int frameCount(const Clip& c) { return c.timeline ? (int)c.timeline->frames.size() : 0; }

// The browser window a page opens in: "blank" in any case, with or without its
// underscore, is a new window; other names go as they are.
std::string windowName(const std::string& target) {
  if (sameName(target, "blank", false) || sameName(target, "_blank", false)) return "_blank";
  return target;
}

}  // namespace

bool Vm::opsTimeline(uint8_t op, Frame& f, std::span<const uint8_t> operands) {
  Reader r(operands);
  Clip* t = f.target ? f.target->liveClip() : nullptr;
  auto gotoAndStop = [&](Clip* c, int frame) {
    if (!c || !c->timeline) return;
    host_.setPlaying(*c, false);
    engine_.gotoFrame(*c, frame);
  };
  auto clipFor = [&](const Value& v) -> Clip* {
    if (Clip* c = toClip(v)) return c;
    std::string path = toString(v);
    if (path.empty()) return t;
    return resolvePath(t ? t : &root_, path, &f);
  };
  switch (op) {
    case 0x04:
      if (t) gotoAndStop(t, t->frame + 1);
      return true;
    case 0x05:
      if (t) gotoAndStop(t, t->frame - 1);
      return true;
    case 0x06:
      if (t) host_.setPlaying(*t, true);
      return true;
    case 0x07:
      if (t) host_.setPlaying(*t, false);
      return true;
    case 0x08: host_.toggleQuality(); return true;
    case 0x09: host_.stopSounds(); return true;
    case 0x81: gotoAndStop(t, r.u16()); return true;
    case 0x83: {  // GetURL
      std::string url = r.str();
      std::string target = r.str();
      if (!getUrlLoads(*this, f, url, Value(target), 0)) host_.getURL(url, windowName(target), 0);
      return true;
    }
    case 0x8A: {  // WaitForFrame
      int frame = r.u16();
      int skip = r.u8();
      // The whole movie is in memory: every frame the timeline has is loaded.
      if (t && frame < frameCount(*t)) return true;
      skipRecords(f, skip);
      return true;
    }
    case 0x8D: {  // WaitForFrame2
      int skip = r.u8();
      Value frame = pop();
      double n = toNumber(frame);
      if (t && std::isfinite(n) && toFrameIndex(n) < frameCount(*t)) return true;
      if (t && frame.isString() && std::isnan(n)) return true;
      skipRecords(f, skip);
      return true;
    }
    case 0x8B: {  // SetTarget
      std::string path = r.str();
      Clip* base = f.base ? f.base->liveClip() : nullptr;
      if (f.base && f.base->clip && !base) {
        f.done = true;  // the timeline running this list is gone
        return true;
      }
      if (path.empty()) {
        setTarget(f, f.base);
        return true;
      }
      Clip* c = resolvePath(base ? base : &root_, path, &f);
      if (!c) warnOnce("SetTarget: no clip at \"" + path + "\"");
      setTarget(f, c ? clipObject(*c) : nullptr);
      return true;
    }
    case 0x20: {  // SetTarget2
      Value v = pop();
      Clip* base = f.base ? f.base->liveClip() : nullptr;
      if (Clip* c = toClip(v)) {
        // A clip reference stands for its path: the first clip there by that name is the
        // target, which need not be the one referred to.
        Clip* at = c->parent ? resolvePath(&root_, clipPath(*c), &f) : c;
        setTarget(f, clipObject(at ? *at : *c));
        return true;
      }
      std::string path = toString(v);
      if (path.empty()) {
        setTarget(f, f.base);
        return true;
      }
      Clip* c = resolvePath(base ? base : &root_, path, &f);
      setTarget(f, c ? clipObject(*c) : nullptr);
      return true;
    }
    case 0x8C: {  // GotoLabel
      std::string label = r.str();
      if (!t || !t->timeline) return true;
      for (const FrameLabel& l : t->timeline->labels) {
        if (sameName(l.name, label, false)) {
          gotoAndStop(t, l.frame);
          return true;
        }
      }
      warnOnce("GotoLabel: no frame labelled \"" + label + "\"");
      return true;
    }
    case 0x9F: {  // GotoFrame2
      uint8_t flags = r.u8();
      int bias = (flags & 2) ? r.u16() : 0;
      Value frame = pop();
      if (!t) return true;
      if (frame.type != Type::String && bias) frame = Value(toNumber(frame) + bias);
      clipGoto(*this, *t, frame, flags & 1);
      return true;
    }
    case 0x9A: {  // GetURL2
      uint8_t flags = r.u8();
      Value target = pop();
      std::string url = toString(pop());
      int method = flags & 3;
      if (getUrlLoads(*this, f, url, target, flags)) return true;
      host_.getURL(url, windowName(toString(target)), method);
      return true;
    }
    case 0x22: {  // GetProperty
      // An index that is no number at all names no property, where a fraction truncates.
      double n = toNumber(pop());
      int index = std::isnan(n) ? -1 : toInt32(n);
      Value tv = pop();
      Clip* c = clipFor(tv);
      push(c ? clipGetIndex(*this, *c, index) : Value());
      return true;
    }
    case 0x23: {  // SetProperty
      Value v = pop();
      int index = toInt32(toNumber(pop()));
      Value tv = pop();
      if (Clip* c = clipFor(tv)) clipSetIndex(*this, *c, index, v);
      return true;
    }
    case 0x24: {  // CloneSprite
      int depth = toInt32(toNumber(pop()));
      std::string name = toString(pop());
      Value src = pop();
      if (Clip* c = clipFor(src)) {
        // The action's depth is the display list's own (compilers add 16384 to the
        // script's); the method takes script depths.
        std::vector<Value> args{Value(name), Value((double)depth - 16384)};
        callMethod(Value(clipObject(*c)), "duplicateMovieClip", args);
      }
      return true;
    }
    case 0x25: {  // RemoveSprite
      Value v = pop();
      if (Clip* c = clipFor(v)) callMethod(Value(clipObject(*c)), "removeMovieClip", {});
      return true;
    }
    case 0x27: {  // StartDrag
      pop();
      pop();
      if (toBool(pop())) {
        pop();
        pop();
        pop();
        pop();
      }
      return true;
    }
    case 0x28: return true;  // EndDrag
    case 0x9E: {  // Call: runs a frame's actions now
      Value v = pop();
      std::string s = toString(v);
      Clip* on = t;
      size_t colon = s.rfind(':');
      if (colon != std::string::npos) {
        on = resolvePath(t ? t : &root_, s.substr(0, colon), &f);
        s = s.substr(colon + 1);
      }
      if (!on || !on->timeline) return true;
      int frame = -1;
      double n = stringToNumber(s, 5);
      if (!std::isnan(n)) {
        frame = toFrameIndex(n);
      } else {
        for (const FrameLabel& l : on->timeline->labels)
          if (sameName(l.name, s, false)) frame = l.frame;
      }
      if (frame < 0 || frame >= frameCount(*on)) return true;
      for (auto code : on->timeline->frames[frame].actions) {
        Frame sub;
        sub.code = code;
        sub.keep = movieOf(*on).body;
        sub.pool = f.pool;
        sub.version = f.version;
        Object* o = clipObject(*on);
        sub.thisVal = Value(o);
        sub.target = sub.base = o;
        auto g = std::make_shared<ScopeNode>();
        g->obj = global;
        auto tn = std::make_shared<ScopeNode>();
        tn->obj = o;
        tn->parent = g;
        sub.scope = tn;
        sub.callee = nullptr;
        if (frames_.size() > 64) break;
        execute(sub);
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace flash::avm1

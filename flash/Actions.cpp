#include "flash/Actions.h"

#include <algorithm>
#include <cctype>

#include "flash/DisplayList.h"

namespace flash {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
}

Clip* namedChild(Clip& parent, std::string_view name) {
  for (auto& [depth, inst] : parent.list)
    if (inst->clip && inst->clip->timeline && sameName(inst->place.name, name))
      return inst->clip.get();
  return nullptr;
}

int totalFrames(const Clip& c) { return c.timeline ? (int)c.timeline->frames.size() : 0; }

}  // namespace

const std::array<ActionRunner::Handler, 256>& ActionRunner::dispatch() {
  static const std::array<Handler, 256> table = [] {
    std::array<Handler, 256> t{};
    t[0x04] = &ActionRunner::actNextFrame;
    t[0x05] = &ActionRunner::actPreviousFrame;
    t[0x06] = &ActionRunner::actPlay;
    t[0x07] = &ActionRunner::actStop;
    t[0x08] = &ActionRunner::actToggleQuality;
    t[0x09] = &ActionRunner::actStopSounds;
    t[0x81] = &ActionRunner::actGotoFrame;
    t[0x83] = &ActionRunner::actGetURL;
    t[0x8A] = &ActionRunner::actWaitForFrame;
    t[0x8B] = &ActionRunner::actSetTarget;
    t[0x8C] = &ActionRunner::actGotoLabel;
    t[0x99] = &ActionRunner::actJump;
    return t;
  }();
  return table;
}

void ActionRunner::resetBudget() {
  executed_ = 0;
  overBudget_ = false;
}

bool ActionRunner::spend() {
  if (overBudget_) return false;
  if (++executed_ > limits_.maxActionsPerTick) {
    overBudget_ = true;
    warnOnce("too many actions in one frame: the rest are skipped");
    return false;
  }
  return true;
}

void ActionRunner::warnOnce(const std::string& message) {
  if (warned_.size() > 200 || !warned_.insert(message).second) return;
  host_.warn(message);
}

Clip* ActionRunner::target(Context& c) const {
  if (!c.target || c.targetAlive.expired()) return nullptr;
  return c.target;
}

void ActionRunner::run(std::span<const uint8_t> code, Clip& self) {
  Context c;
  c.code = code;
  c.self = c.target = &self;
  c.selfAlive = c.targetAlive = self.alive;
  stack_.clear();
  size_t pc = 0;
  while (pc < code.size() && !c.stop) {
    if (!spend()) return;
    uint8_t op = code[pc];
    if (op == 0) return;  // ActionEnd
    size_t start = pc + 1, len = 0;
    if (op >= 0x80) {
      if (code.size() - pc < 3) {
        warnOnce("truncated action record");
        return;
      }
      len = code[pc + 1] | (size_t)code[pc + 2] << 8;
      start = pc + 3;
      if (len > code.size() - start) {
        warnOnce("truncated action record");
        return;
      }
    }
    c.next = start + len;
    Handler h = dispatch()[op];
    if (h) {
      Reader r(code.subspan(start, len));
      try {
        (this->*h)(c, r);
      } catch (const ReadError&) {
        warnOnce("malformed operands of action 0x" + std::string(1, "0123456789ABCDEF"[op >> 4]) +
                 "0123456789ABCDEF"[op & 15]);
      }
    }
    pc = c.next;
  }
}

Clip* ActionRunner::resolveTarget(Clip& root, Clip& base, std::string_view path) {
  Clip* at = &base;
  if (path.empty()) return at;
  if (path.front() == '/') {
    at = &root;
    path.remove_prefix(1);
  }
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      at = at->parent;
    } else if (sameName(name, "_root") || sameName(name, "_level0")) {
      at = &root;
    } else {
      at = namedChild(*at, name);
    }
    if (!at) return nullptr;
  }
  return at;
}

void ActionRunner::skipRecords(Context& c, int count) {
  size_t pc = c.next;
  for (int i = 0; i < count && pc < c.code.size(); ++i) {
    uint8_t op = c.code[pc];
    if (op < 0x80) {
      pc += 1;
    } else if (c.code.size() - pc < 3) {
      pc = c.code.size();
    } else {
      pc += 3 + (c.code[pc + 1] | (size_t)c.code[pc + 2] << 8);
    }
  }
  c.next = std::min(pc, c.code.size());
}

void ActionRunner::gotoAndStop(Context& c, int frame) {
  Clip* t = target(c);
  if (!t || !t->timeline) return;
  host_.setPlaying(*t, false);
  host_.gotoFrame(*t, frame);
}

void ActionRunner::actNextFrame(Context& c, Reader&) {
  if (Clip* t = target(c)) gotoAndStop(c, t->frame + 1);
}

void ActionRunner::actPreviousFrame(Context& c, Reader&) {
  if (Clip* t = target(c)) gotoAndStop(c, t->frame - 1);
}

void ActionRunner::actPlay(Context& c, Reader&) {
  if (Clip* t = target(c)) host_.setPlaying(*t, true);
}

void ActionRunner::actStop(Context& c, Reader&) {
  if (Clip* t = target(c)) host_.setPlaying(*t, false);
}

void ActionRunner::actToggleQuality(Context&, Reader&) { host_.toggleQuality(); }

void ActionRunner::actStopSounds(Context&, Reader&) { host_.stopSounds(); }

void ActionRunner::actGotoFrame(Context& c, Reader& r) { gotoAndStop(c, r.u16()); }

void ActionRunner::actGetURL(Context&, Reader& r) {
  std::string url = r.str();
  std::string window = r.str();
  host_.getURL(url, window);
}

void ActionRunner::actWaitForFrame(Context& c, Reader& r) {
  int frame = r.u16();
  int skip = r.u8();
  // The whole movie is in memory, so every frame the timeline has is loaded; a frame past
  // its end never will be.
  Clip* t = target(c);
  if (t && frame < totalFrames(*t)) return;
  skipRecords(c, skip);
}

void ActionRunner::actSetTarget(Context& c, Reader& r) {
  std::string path = r.str();
  if (c.selfAlive.expired()) {
    c.stop = true;  // the timeline running this list is gone; nothing is left to act on
    return;
  }
  c.target = resolveTarget(host_.rootClip(), *c.self, path);
  if (c.target) {
    c.targetAlive = c.target->alive;
  } else {
    warnOnce("SetTarget: no clip at \"" + path + "\"");
  }
}

void ActionRunner::actGotoLabel(Context& c, Reader& r) {
  std::string label = r.str();
  Clip* t = target(c);
  if (!t || !t->timeline) return;
  for (const FrameLabel& l : t->timeline->labels) {
    if (sameName(l.name, label)) {
      gotoAndStop(c, l.frame);
      return;
    }
  }
  warnOnce("GotoLabel: no frame labelled \"" + label + "\"");
}

void ActionRunner::actJump(Context& c, Reader& r) {
  int offset = r.s16();
  int64_t to = (int64_t)c.next + offset;
  // A jump outside the list ends it, as running off its end would.
  c.next = to < 0 || to > (int64_t)c.code.size() ? c.code.size() : (size_t)to;
}

}  // namespace flash

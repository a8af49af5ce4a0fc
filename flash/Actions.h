// The action runner: executes action lists (DoAction, button and clip actions) on a small
// stack machine. Each action code has a handler in one dispatch table; codes without a
// handler are skipped by their record length. SWF 3's timeline actions are handled here;
// the later action set adds handlers and stack values to the same table.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "flash/Limits.h"
#include "flash/Reader.h"

namespace flash {

struct Clip;

// What actions act on: the timelines and the host. The player implements it.
class ActionHost {
 public:
  virtual ~ActionHost() = default;
  virtual Clip& rootClip() = 0;
  virtual void setPlaying(Clip& clip, bool playing) = 0;
  virtual void gotoFrame(Clip& clip, int frame) = 0;  // 0-based; clamped to the timeline
  virtual void getURL(const std::string& url, const std::string& target) = 0;
  virtual void toggleQuality() = 0;
  virtual void stopSounds() = 0;
  virtual void warn(const std::string& message) = 0;
};

// A stack value: undefined, a number or a string.
using ActionValue = std::variant<std::monostate, double, std::string>;

class ActionRunner {
 public:
  ActionRunner(ActionHost& host, const Limits& limits) : host_(host), limits_(limits) {}

  // A fresh budget: once per tick and per input event.
  void resetBudget();
  bool overBudget() const { return overBudget_; }
  // Runs one action list with `self` as its timeline. Stops at ActionEnd, at the end of the
  // list, at a truncated record, or when the budget runs out.
  void run(std::span<const uint8_t> code, Clip& self);

  // The clip a target path names from `base`: "" is `base`, "/" the root, "/a/b" from the
  // root, "a/b" from `base`, ".." the parent. Names are instance names, matched without
  // regard to case. Null when no sprite has that path.
  static Clip* resolveTarget(Clip& root, Clip& base, std::string_view path);

 private:
  struct Context {
    std::span<const uint8_t> code;
    size_t next = 0;  // where the record after the current one starts
    Clip* self = nullptr;
    std::weak_ptr<const bool> selfAlive;
    Clip* target = nullptr;  // null after a SetTarget to a path that names nothing
    std::weak_ptr<const bool> targetAlive;
    bool stop = false;
  };
  using Handler = void (ActionRunner::*)(Context&, Reader&);
  static const std::array<Handler, 256>& dispatch();

  Clip* target(Context& c) const;
  bool spend();
  void warnOnce(const std::string& message);
  // Moves `next` past `count` whole records (WaitForFrame's skip), stopping at the end.
  static void skipRecords(Context& c, int count);
  void gotoAndStop(Context& c, int frame);

  void actNextFrame(Context& c, Reader& r);
  void actPreviousFrame(Context& c, Reader& r);
  void actPlay(Context& c, Reader& r);
  void actStop(Context& c, Reader& r);
  void actToggleQuality(Context& c, Reader& r);
  void actStopSounds(Context& c, Reader& r);
  void actGotoFrame(Context& c, Reader& r);
  void actGetURL(Context& c, Reader& r);
  void actWaitForFrame(Context& c, Reader& r);
  void actSetTarget(Context& c, Reader& r);
  void actGotoLabel(Context& c, Reader& r);
  void actJump(Context& c, Reader& r);

  ActionHost& host_;
  const Limits& limits_;
  uint64_t executed_ = 0;
  bool overBudget_ = false;
  std::vector<ActionValue> stack_;
  std::set<std::string> warned_;
};

}  // namespace flash

// The action runner: the player's way into the script engine (flash/avm1). It runs frame,
// button and clip-event action lists, DoInitAction once per sprite before the frame's other
// actions, enterFrame handlers before the timeline advances, and timers at the end of a tick.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "flash/Limits.h"
#include "flash/LoadHost.h"
#include "flash/avm1/ClipEvents.h"

namespace flash {

struct Clip;
struct Instance;
struct PendingAction;
struct Movie;
class TimelineEngine;
class DeviceFonts;
namespace avm1 {
class Vm;
}

// What actions act on outside the display list: the player implements it.
class ActionHost {
 public:
  virtual ~ActionHost() = default;
  virtual void setPlaying(Clip& clip, bool playing) = 0;
  virtual void getURL(const std::string& url, const std::string& target) = 0;
  virtual void toggleQuality() = 0;
  virtual void stopSounds() = 0;
  virtual void warn(const std::string& message) = 0;
  virtual void trace(const std::string& line) = 0;
  // Starts a load; the answer goes to ActionRunner::loadFinished with the same id, later.
  virtual uint64_t startLoad(const std::string& url, LoadRequest request) = 0;
  virtual DeviceFonts* deviceFonts() { return nullptr; }
  // The keyboard focus highlights `target` (null: nothing) in the pointer's rolled-over
  // place; `now`: its roll events run at once, otherwise they join the action queue.
  virtual void highlight(Clip* target, bool now) {
    (void)target;
    (void)now;
  }
  // XMLSocket connections, if the host offers any.
  virtual SocketHost* sockets() { return nullptr; }
  // Reads a movie or image that a script loaded into a clip, as a movie of its own (an
  // image: one frame showing it). Null, with `error` set, when the data is neither.
  virtual std::shared_ptr<const Movie> readLoaded(std::span<const uint8_t> data,
                                                  const std::string& url, std::string& error) {
    (void)data;
    (void)url;
    error = "loading into clips is not available";
    return nullptr;
  }
};

class ActionRunner {
 public:
  ActionRunner(ActionHost& host, const Movie& movie, TimelineEngine& engine, Clip& root);
  ~ActionRunner();
  ActionRunner(const ActionRunner&) = delete;
  ActionRunner& operator=(const ActionRunner&) = delete;

  // A fresh budget: once per tick and per input event.
  void resetBudget();
  bool overBudget() const;
  // Runs one action list with `self` as its timeline.
  void run(std::span<const uint8_t> code, Clip& self);
  // Runs a queued entry: an action list, or the clip's onUnload method.
  void runPending(const PendingAction& a);
  // Start of a tick, before the timelines advance: what is still queued runs. (The
  // enterFrame handlers queue as each clip's frame begins.)
  void enterFrame();
  // The root's first frame was reached: its onLoad queues after that frame's actions.
  void rootLoaded();
  // Runs everything queued, highest priority first; false when nothing was. `sync`: text
  // fields' variables are read first.
  bool drainQueue(bool sync = true);
  // End of a tick: the clock moves one frame, due timers run (and the frames they reach).
  void endTick();
  // Edit fields bound to variables take their values (before queued actions run).
  void syncFields();
  // A load's answer, between frames: the scripts waiting for it run, then what they queued.
  void loadFinished(uint64_t id, const LoadResponse& response);

  // Input as scripts see it: the state Key and Mouse report, Key and Mouse listeners, clip
  // events (newest clip first) and the focused object's handlers. Buttons' own conditions
  // are the player's. `code` is the key's code as Key.getCode reports it, `ascii` its
  // character (0 for none).
  // Returns the focused button or button-like clip that Enter or Space presses (when the
  // focus rectangle is on), if the key is one of them.
  Clip* keyEvent(bool down, int code, uint32_t ascii);
  // `clip`'s method `name`, if it has one (a button's onPress...), and what it queued.
  void callMethod(Clip& clip, const char* name);
  enum class Mouse : uint8_t { Move, Down, Up };
  void mouseEvent(Mouse kind, float stageX, float stageY);
  // A loaded movie has just replaced `clip`'s content: its init actions for the first frame
  // run before that frame's actions.
  void contentLoaded(Clip& clip);
  // Tab that nothing else took: the focus moves along the tab order (back with Shift).
  void tabKey();
  // The window lost the keyboard: the focus goes to none.
  void focusLost();
  // A click at the stage point (twips): a selectable text field there takes the focus,
  // anything else leaves none.
  void clickFocus(float stageX, float stageY);
  // The mouse wheel turned `lines` notches (positive: up) with the pointer at the stage
  // point (twips): a text field that is the topmost object there scrolls. True when one
  // moved.
  bool mouseWheel(float stageX, float stageY, int lines);
  // Whether a clip acts as a button: its scripts or clip events handle the mouse.
  bool clipTakesMouse(Clip& clip);
  bool clipTracksAsMenu(Clip& clip);
  // A clip acting as a button rolled over, was pressed...: its clip events for that.
  void clipMouseEvent(Clip& clip, uint32_t events);

 private:
  struct Adapter;
  struct Handlers {
    std::weak_ptr<const bool> alive;
    std::vector<avm1::ClipHandler> list;
  };
  void spriteCreated(Instance& inst);
  void scriptPlaced(Instance& inst);
  void frameStart(Clip& clip);
  bool removing(Instance& inst);
  void queueUnload(Clip& clip, int depth, bool& any);
  void runEarly();
  void runInitActions();
  std::vector<std::pair<Clip*, std::weak_ptr<const bool>>> newestFirst();
  void clipEvents(uint32_t event, const char* method, int key = 0);
  void runClipEvent(Clip& clip, uint32_t events);

  ActionHost& host_;
  const Movie& movie_;
  TimelineEngine& engine_;
  Clip& root_;
  std::unique_ptr<Adapter> adapter_;
  std::unique_ptr<avm1::Vm> vm_;
  std::unordered_map<Clip*, Handlers> handlers_;
  // Initialize and construct events: they run before any other queued action, every
  // initialize before any construct.
  std::deque<PendingAction> inits_, constructs_;
  std::vector<bool> initDone_;
  double clockMs_ = 0;
  int instances_ = 0;
};

}  // namespace flash

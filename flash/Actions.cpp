#include "flash/Actions.h"

#include <algorithm>

#include "flash/DisplayList.h"
#include "flash/Movie.h"
#include "flash/avm1/Focus.h"
#include "flash/avm1/Vm.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash {

struct ActionRunner::Adapter : avm1::ScriptHost {
  ActionRunner& r;
  explicit Adapter(ActionRunner& runner) : r(runner) {}
  void trace(const std::string& line) override { r.host_.trace(line); }
  void getURL(const std::string& url, const std::string& target, int) override {
    r.host_.getURL(url, target);
  }
  void toggleQuality() override { r.host_.toggleQuality(); }
  void stopSounds() override { r.host_.stopSounds(); }
  void warn(const std::string& message) override { r.host_.warn(message); }
  double timerMs() override { return r.clockMs_; }
  void setPlaying(Clip& clip, bool on) override { r.host_.setPlaying(clip, on); }
  uint64_t startLoad(const std::string& url, LoadRequest request) override {
    return r.host_.startLoad(url, std::move(request));
  }
  void clipEvent(Clip& clip, uint32_t events) override { r.runClipEvent(clip, events); }
  DeviceFonts* deviceFonts() override { return r.host_.deviceFonts(); }
  void highlight(Clip* target, bool now) override { r.host_.highlight(target, now); }
  SocketHost* sockets() override { return r.host_.sockets(); }
  std::shared_ptr<const Movie> readLoaded(std::span<const uint8_t> data, const std::string& url,
                                          std::string& error) override {
    return r.host_.readLoaded(data, url, error);
  }
  void contentLoaded(Clip& clip) override { r.contentLoaded(clip); }
};

ActionRunner::ActionRunner(ActionHost& host, const Movie& movie, TimelineEngine& engine, Clip& root)
    : host_(host), movie_(movie), engine_(engine), root_(root) {
  adapter_ = std::make_unique<Adapter>(*this);
  vm_ = std::make_unique<avm1::Vm>(*adapter_, movie, engine, root, movie.limits);
  initDone_.assign(movie.initActions.size(), false);
  engine_.onSpriteCreated = [this](Instance& inst) { spriteCreated(inst); };
  engine_.onScriptPlaced = [this](Instance& inst) { scriptPlaced(inst); };
  engine_.onRemoving = [this](Instance& inst) { return removing(inst); };
  engine_.onScriptRemoving = [this](Instance& inst) {
    if (inst.clip) avm1::dropFocusWithin(*vm_, *inst.clip);
  };
  engine_.onFrameStart = [this](Clip& clip) { frameStart(clip); };
}

ActionRunner::~ActionRunner() {
  engine_.onSpriteCreated = nullptr;
  engine_.onScriptPlaced = nullptr;
  engine_.onRemoving = nullptr;
  engine_.onScriptRemoving = nullptr;
  engine_.onFrameStart = nullptr;
}

void ActionRunner::resetBudget() { vm_->resetBudget(); }
bool ActionRunner::overBudget() const { return vm_->overBudget(); }

void ActionRunner::runInitActions() {
  for (size_t i = 0; i < initDone_.size(); ++i) {
    const InitAction& a = movie_.initActions[i];
    if (initDone_[i] || a.frame > root_.frame) continue;
    initDone_[i] = true;
    vm_->runActions(a.actions, root_);
  }
}

void ActionRunner::runEarly() {
  // Entries may queue more (a constructor placing clips): every initialize waiting runs
  // before the next construct.
  size_t ran = 0;
  while ((!inits_.empty() || !constructs_.empty()) && !vm_->overBudget() &&
         ran++ < movie_.limits.maxQueuedActions) {
    auto& from = !inits_.empty() ? inits_ : constructs_;
    PendingAction a = from.front();
    from.pop_front();
    if (!a.alive.expired()) vm_->runActions(a.actions, *a.clip);
  }
  inits_.clear();
  constructs_.clear();
}

void ActionRunner::run(std::span<const uint8_t> code, Clip& self) {
  runInitActions();
  runEarly();
  vm_->runActions(code, self);
}

void ActionRunner::runPending(const PendingAction& a) {
  if (!a.method) return run(a.actions, *a.clip);
  runInitActions();
  runEarly();
  if (!a.alive.expired()) vm_->callMethodIfAny(vm_->clipObject(*a.clip), a.method);
}

namespace {
// Looked up without running any script: the display list is being changed.
bool hasMethod(avm1::Vm& vm, Clip& clip, const char* name) {
  try {
    avm1::Property* p = vm.findProperty(vm.clipObject(clip), name);
    return p && !p->accessor && p->value.obj() && p->value.o->isFunction();
  } catch (const avm1::ScriptHalt&) {
    return false;
  }
}
}  // namespace

// A clip leaving the display list: its unload handlers and onUnload (children's first) are
// queued, and the clip is kept until they have run.
void ActionRunner::queueUnload(Clip& clip, int depth, bool& any) {
  if (depth > 64) return;
  for (auto& [d, child] : clip.list)
    if (child->clip && !child->unloading) queueUnload(*child->clip, depth + 1, any);
  auto& queue = engine_.pendingActions();
  auto h = handlers_.find(&clip);
  if (h != handlers_.end() && !h->second.alive.expired())
    for (const auto& handler : h->second.list)
      if ((handler.events & avm1::kEventUnload) && queue.size() < movie_.limits.maxQueuedActions) {
        queue.push_back({&clip, clip.alive, handler.code});
        any = true;
      }
  if (hasMethod(*vm_, clip, "onUnload") && queue.size() < movie_.limits.maxQueuedActions) {
    PendingAction a{&clip, clip.alive, {}};
    a.method = "onUnload";
    queue.push_back(a);
    any = true;
  }
}

bool ActionRunner::removing(Instance& inst) {
  if (!inst.clip) return false;
  // Scripts cannot run while the timeline changes the list: the focus just goes.
  avm1::dropFocusWithin(*vm_, *inst.clip, /*quietly=*/true);
  if (!inst.clip->timeline) return false;
  bool any = false;
  queueUnload(*inst.clip, 0, any);
  return any;
}

void ActionRunner::spriteCreated(Instance& inst) {
  if (!inst.clip) return;
  // Unnamed clips get the player's generated names, counted over the whole movie.
  if (inst.place.name.empty()) inst.place.name = "instance" + std::to_string(++instances_);
  // Buttons get only the name: their handlers are the button's own records.
  if (!inst.clip->timeline) return;
  auto& queue = engine_.pendingActions();
  Handlers h;
  h.alive = inst.clip->alive;
  // Clip actions are the placing movie's; the clip's first frame and onLoad its own.
  const Movie& own = engine_.movieOf(*inst.clip);
  const Movie& placer = inst.clip->parent ? engine_.movieOf(*inst.clip->parent) : own;
  if (!inst.place.clipActions.empty())
    h.list = avm1::parseClipActions(inst.place.clipActions, placer.version);
  // Initialize and construct come before load; all of them before the clip's first frame.
  // Initialize and construct outrank the actions already queued; load keeps its place.
  // A clip a script makes runs its construct handlers at once, inside that script.
  for (const auto& handler : h.list) {
    if (!(handler.events & avm1::kEventInitialize) || inits_.size() >= movie_.limits.maxQueuedActions)
      continue;
    inits_.push_back({inst.clip.get(), inst.clip->alive, handler.code});
  }
  if (!inst.scripted)
    for (const auto& handler : h.list)
      if ((handler.events & avm1::kEventConstruct) && constructs_.size() < movie_.limits.maxQueuedActions)
        constructs_.push_back({inst.clip.get(), inst.clip->alive, handler.code});
  for (const auto& handler : h.list)
    if ((handler.events & avm1::kEventLoad) && queue.size() < movie_.limits.maxQueuedActions)
      queue.push_back({inst.clip.get(), inst.clip->alive, handler.code});
  // The onLoad method (a registered class's, say) is looked up when its turn comes. SWF 5
  // movies know clip events only.
  if (own.version >= 6 && queue.size() < movie_.limits.maxQueuedActions) {
    PendingAction a{inst.clip.get(), inst.clip->alive, {}};
    a.method = "onLoad";
    queue.push_back(a);
  }
  if (!h.list.empty()) handlers_[inst.clip.get()] = std::move(h);
}

void ActionRunner::scriptPlaced(Instance& inst) {
  auto h = handlers_.find(inst.clip.get());
  if (h == handlers_.end()) return;
  std::vector<std::span<const uint8_t>> codes;
  for (const auto& handler : h->second.list)
    if (handler.events & avm1::kEventConstruct) codes.push_back(handler.code);
  std::weak_ptr<const bool> alive = inst.clip->alive;
  for (auto code : codes) {
    if (alive.expired() || vm_->overBudget()) break;
    vm_->runActions(code, *inst.clip);
  }
}

void ActionRunner::rootLoaded() {
  auto& queue = engine_.pendingActions();
  if (movie_.version < 6 || queue.size() >= movie_.limits.maxQueuedActions) return;
  PendingAction a{&root_, root_.alive, {}};
  a.method = "onLoad";
  queue.push_back(a);
}

// A clip's frame begins: its enterFrame handlers and onEnterFrame queue with the frames
// the tick reaches, in the tick's newest-first order.
void ActionRunner::frameStart(Clip& clip) {
  auto& queue = engine_.pendingActions();
  auto h = handlers_.find(&clip);
  if (h != handlers_.end() && !h->second.alive.expired())
    for (const auto& handler : h->second.list)
      if ((handler.events & avm1::kEventEnterFrame) && queue.size() < movie_.limits.maxQueuedActions)
        queue.push_back({&clip, clip.alive, handler.code});
  if (hasMethod(*vm_, clip, "onEnterFrame") && queue.size() < movie_.limits.maxQueuedActions) {
    PendingAction a{&clip, clip.alive, {}};
    a.method = "onEnterFrame";
    queue.push_back(a);
  }
}

namespace {
void collectClips(Clip& c, std::vector<Clip*>& out, int depth) {
  if (depth > 64) return;
  out.push_back(&c);
  for (auto& [d, inst] : c.list)
    if (inst->clip && inst->clip->timeline) collectClips(*inst->clip, out, depth + 1);
}
}  // namespace

std::vector<std::pair<Clip*, std::weak_ptr<const bool>>> ActionRunner::newestFirst() {
  std::vector<Clip*> clips;
  collectClips(root_, clips, 0);
  for (auto& [n, level] : engine_.levels) collectClips(*level, clips, 0);
  std::vector<std::pair<Clip*, std::weak_ptr<const bool>>> order;
  for (auto it = clips.rbegin(); it != clips.rend(); ++it) order.push_back({*it, (*it)->alive});
  return order;
}

void ActionRunner::enterFrame() { drainQueue(); }

// One clip event to every clip: its handlers for the event, then the method of that name.
void ActionRunner::clipEvents(uint32_t event, const char* method, int key) {
  runInitActions();
  runEarly();
  for (auto& [clip, alive] : newestFirst()) {
    if (alive.expired() || vm_->overBudget()) continue;
    auto h = handlers_.find(clip);
    if (h != handlers_.end() && !h->second.alive.expired()) {
      std::vector<std::span<const uint8_t>> codes;
      for (const auto& handler : h->second.list)
        if ((handler.events & event) && (event != avm1::kEventKeyPress || handler.key == key))
          codes.push_back(handler.code);
      for (auto code : codes) {
        if (alive.expired()) break;
        vm_->runActions(code, *clip);
      }
    }
    if (method && !alive.expired()) vm_->callMethodIfAny(vm_->clipObject(*clip), method);
  }
  drainQueue();
}

namespace {
// The key code a clip's or button's keyPress condition stores for a key: 1-19 for the
// special keys, the character for the others.
int conditionKey(int code, uint32_t ascii) {
  static const struct {
    int code, key;
  } special[] = {{37, 1},  {39, 2},  {36, 3},  {35, 4},  {45, 5},  {46, 6},  {8, 8},
                 {13, 13}, {38, 14}, {40, 15}, {33, 16}, {34, 17}, {9, 18},  {27, 19}};
  for (const auto& s : special)
    if (s.code == code) return s.key;
  return ascii >= 32 && ascii <= 126 ? (int)ascii : 0;
}
}  // namespace

Clip* ActionRunner::keyEvent(bool down, int code, uint32_t ascii) {
  avm1::Vm::InputState& in = vm_->input;
  code &= 255;
  in.down[code] = down;
  in.lastCode = code;
  if (ascii || down) in.lastAscii = ascii;
  // A focused button or clip hears the key first, while the keyboard's highlight is on it;
  // text fields take their keys as typing instead.
  auto focusedTarget = [&]() -> avm1::Object* {
    avm1::Object* f = avm1::focusedObject(*vm_);
    Clip* c = f ? f->liveClip() : nullptr;
    return c && !avm1::isTextField(*c) && in.keyHighlight ? f : nullptr;
  };
  if (avm1::Object* f = focusedTarget()) {
    runInitActions();
    runEarly();
    vm_->callMethodIfAny(f, down ? "onKeyDown" : "onKeyUp");
    drainQueue();
  }
  avm1::broadcastInput(*vm_, vm_->keyObject, down ? "onKeyDown" : "onKeyUp");
  drainQueue();
  clipEvents(down ? avm1::kEventKeyDown : avm1::kEventKeyUp, nullptr);
  if (down)
    if (int key = conditionKey(code, ascii)) clipEvents(avm1::kEventKeyPress, nullptr, key);
  avm1::Object* f = focusedTarget();
  if (!down || !f || !in.focusRect || (code != 13 && code != 32)) return nullptr;
  return f->liveClip();
}

void ActionRunner::callMethod(Clip& clip, const char* name) {
  runInitActions();
  runEarly();
  vm_->callMethodIfAny(vm_->clipObject(clip), name);
  drainQueue();
}

void ActionRunner::mouseEvent(Mouse kind, float x, float y) {
  avm1::Vm::InputState& in = vm_->input;
  in.keyHighlight = false;
  in.mouseX = x;
  in.mouseY = y;
  if (kind != Mouse::Move) in.mouseDown = kind == Mouse::Down;
  const uint32_t event = kind == Mouse::Move   ? avm1::kEventMouseMove
                         : kind == Mouse::Down ? avm1::kEventMouseDown
                                               : avm1::kEventMouseUp;
  const char* name = kind == Mouse::Move ? "onMouseMove" : kind == Mouse::Down ? "onMouseDown" : "onMouseUp";
  clipEvents(event, name);
  avm1::broadcastInput(*vm_, vm_->mouseObject, name);
  drainQueue();
}

void ActionRunner::tabKey() {
  runInitActions();
  runEarly();
  avm1::tabStep(*vm_, vm_->input.down[16]);
  drainQueue();
}

void ActionRunner::focusLost() {
  runInitActions();
  runEarly();
  avm1::setFocus(*vm_, nullptr, avm1::FocusBy::Lost);
  drainQueue();
}

void ActionRunner::clickFocus(float x, float y) {
  runInitActions();
  runEarly();
  Clip* target = avm1::clickTargetAt(*vm_, x, y);
  avm1::Object* to = target && avm1::takesFocusOnClick(*vm_, *target) ? vm_->clipObject(*target) : nullptr;
  avm1::setFocus(*vm_, to, avm1::FocusBy::Mouse);
  drainQueue();
}

bool ActionRunner::mouseWheel(float x, float y, int lines) {
  runInitActions();
  runEarly();
  Clip* target = avm1::clickTargetAt(*vm_, x, y);
  const bool moved =
      target && avm1::isTextField(*target) && avm1::wheelScroll(*vm_, *target, lines);
  drainQueue();
  return moved;
}

bool ActionRunner::clipTakesMouse(Clip& clip) {
  try {
    // A disabled clip answers no mouse, whatever handles it.
    avm1::Property* p = vm_->findProperty(vm_->clipObject(clip), "enabled");
    if (p && !p->accessor && !vm_->toBool(p->value)) return false;
  } catch (const avm1::ScriptHalt&) {
    return false;
  }
  constexpr uint32_t kMouse = avm1::kEventPress | avm1::kEventRelease | avm1::kEventReleaseOutside |
                              avm1::kEventRollOver | avm1::kEventRollOut | avm1::kEventDragOver |
                              avm1::kEventDragOut;
  auto h = handlers_.find(&clip);
  if (h != handlers_.end() && !h->second.alive.expired())
    for (const auto& handler : h->second.list)
      if (handler.events & kMouse) return true;
  try {
    return avm1::handlesMouse(*vm_, clip);
  } catch (const avm1::ScriptHalt&) {
    return false;
  }
}

bool ActionRunner::clipTracksAsMenu(Clip& clip) {
  try {
    avm1::Property* p = vm_->findProperty(vm_->clipObject(clip), "trackAsMenu");
    return p && !p->accessor && vm_->toBool(p->value);
  } catch (const avm1::ScriptHalt&) {
    return false;
  }
}

void ActionRunner::clipMouseEvent(Clip& clip, uint32_t events) {
  runInitActions();
  runEarly();
  runClipEvent(clip, events);
  drainQueue();
}

void ActionRunner::runClipEvent(Clip& clip, uint32_t events) {
  auto h = handlers_.find(&clip);
  if (h == handlers_.end() || h->second.alive.expired()) return;
  std::vector<std::span<const uint8_t>> codes;
  for (const auto& handler : h->second.list)
    if (handler.events & events) codes.push_back(handler.code);
  std::weak_ptr<const bool> alive = clip.alive;
  for (auto code : codes) {
    if (alive.expired()) break;
    vm_->runActions(code, clip);
  }
}

void ActionRunner::loadFinished(uint64_t id, const LoadResponse& response) {
  runInitActions();
  runEarly();
  vm_->loadFinished(id, response);
  drainQueue();
  if (!vm_->loadInits.empty()) {
    vm_->loadInitsDue();
    drainQueue();
  }
}

void ActionRunner::contentLoaded(Clip& clip) {
  const Movie& m = engine_.movieOf(clip);
  if (&m == &movie_) return;
  // Init actions of the loaded movie's first frame; the main movie's wait for their frames.
  for (const InitAction& a : m.initActions)
    if (a.frame == 0 && inits_.size() < movie_.limits.maxQueuedActions)
      inits_.push_back({&clip, clip.alive, a.actions, nullptr, m.body});
}

void ActionRunner::syncFields() { avm1::syncTextVariables(*vm_); }

bool ActionRunner::drainQueue(bool sync) {
  if (sync) avm1::syncTextVariables(*vm_);
  auto& queue = engine_.pendingActions();
  bool any = !inits_.empty() || !constructs_.empty();
  for (size_t i = 0; i < queue.size() && !vm_->overBudget(); ++i) {
    PendingAction a = queue[i];
    if (a.alive.expired()) continue;
    any = true;
    runPending(a);
  }
  queue.clear();
  runEarly();
  return any;
}

void ActionRunner::endTick() {
  clockMs_ += movie_.frameRate > 0 ? 1000.0 / movie_.frameRate : 1000.0 / 12;
  runInitActions();
  vm_->runTimers();
  vm_->pollSockets();
  drainQueue();
  for (auto it = handlers_.begin(); it != handlers_.end();) {
    if (it->second.alive.expired())
      it = handlers_.erase(it);
    else
      ++it;
  }
  avm1::syncTextVariables(*vm_);
  vm_->endOfFrame();
}

}  // namespace flash

#include "flash/Player.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <string_view>

#include "flash/Actions.h"
#include "flash/Buttons.h"
#include "flash/DeviceFonts.h"
#include "flash/DisplayList.h"
#include "flash/LoadHost.h"
#include "flash/Loader.h"
#include "flash/Movie.h"
#include "flash/audio/SoundEngine.h"
#include "flash/render/DisplayRenderer.h"
#include "flash/render/DrawList.h"
#include "flash/render/RenderPool.h"
#include "flash/render/FrameDiff.h"

namespace flash {

struct Player::Impl : ActionHost {
  Hosts hosts;
  Limits limits;
  std::vector<std::string> warnings;
  std::shared_ptr<Movie> movie;
  std::string url;  // where the movie came from (_url), as the host said
  // Movies and pictures scripts loaded into clips, held by the clips that show them: once
  // one is gone, caches keyed by its characters' addresses are dropped.
  std::vector<std::weak_ptr<const Movie>> loaded;
  // Order matters: the engine (which counts live instances) outlives the root's list.
  std::unique_ptr<TimelineEngine> engine;
  std::unique_ptr<Clip> root;
  std::unique_ptr<ActionRunner> actions;
  std::unique_ptr<ButtonTracker> buttons;
  std::unique_ptr<audio::SoundEngine> sound;  // null for a movie without sound tags
  std::unique_ptr<DeviceFonts> devices;  // outlives the movies: they only borrow glyphs
  mutable RenderCache renderCache;
  int renderThreads = 1;
  mutable std::unique_ptr<RenderPool> pool;  // when renderThreads > 1
  mutable DrawList drawList;                 // reused by renders drawn in parts
  mutable BandSplit bandSplit;               // where renders on several threads cut bands
  mutable std::vector<double> rowCost;       // the estimate bandSplit cuts by
  // Canvas working state kept between frames: one for whole renders, one per band.
  mutable std::vector<std::unique_ptr<CanvasTools>> canvasTools;
  CanvasTools& tools(size_t i) const {
    if (canvasTools.size() <= i) canvasTools.resize(i + 1);
    if (!canvasTools[i]) canvasTools[i] = std::make_unique<CanvasTools>();
    return *canvasTools[i];
  }
  mutable std::vector<uint32_t> scratch;     // a whole frame, when a clipped one has filters
  bool playing = false;
  std::optional<PointF> mouse;  // last pointer position seen, stage twips
  uint32_t typedAhead = 0;      // the character the last KeyDown carried
  bool changed = false;         // something visible changed during the current call
  // Bumped by every call that may change the display list: recorded frames of an older
  // generation are stale.
  uint64_t generation = 0;

  // Partial redraw: the frame the host's buffer holds, and the last one recorded for it.
  struct Recorded {
    std::vector<DrawOp> ops;
    uint64_t generation = 0;
    int width = 0, height = 0;
    int zoom = 0;
    Quality quality = Quality::High;
    RGBA background;
    bool valid = false;
    bool sameView(int w, int h, const View& v, RGBA bg) const {
      return valid && width == w && height == h && zoom == v.zoomPercent &&
             quality == v.quality && background == bg;
    }
    bool sameView(const Recorded& o) const {
      return o.valid && sameView(o.width, o.height, View{o.zoom, o.quality, {}}, o.background);
    }
  };
  Recorded shown, pending;
  const uint32_t* shownPixels = nullptr;
  int shownStride = 0;
  ShapeBoundsCache shapeBounds;

  // Answers to loads, filled by the load host from any thread, handed to the scripts
  // between frames. A new movie gets a new inbox: answers for the old one go nowhere.
  struct Inbox {
    std::mutex lock;
    std::vector<std::pair<uint64_t, LoadResponse>> done;
  };
  std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
  uint64_t nextLoadId = 0;
  size_t loadsOutstanding = 0;

  int total() const { return movie ? (int)movie->root.frames.size() : 0; }

  void reset() {
    ++generation;
    shown = pending = Recorded{};
    shapeBounds = ShapeBoundsCache{};
    sound.reset();  // first: the device thread stops reading the movie's sound data
    inbox = std::make_shared<Inbox>();
    loadsOutstanding = 0;
    buttons.reset();
    actions.reset();
    root.reset();
    engine.reset();
    movie.reset();
    loaded.clear();
    renderCache = RenderCache{};
    renderCache.deviceFonts = devices.get();
    playing = false;
    mouse.reset();
  }

  void addWarning(const std::string& w) {
    if (warnings.size() < 2000) warnings.push_back(w);
  }

  void gotoAndStop(int frame) {
    if (!movie) return;
    ++generation;
    playing = false;
    engine->beginWork();
    engine->gotoFrame(*root, std::clamp(frame, 0, total() - 1));
    // The control's transport shows a frame without running its scripts.
    engine->pendingActions().clear();
    engine->pendingFrameTags().clear();
    if (sound) sound->rootAt(root->frame, false);
  }

  // Starts one unit of work (a tick or an input event) with fresh budgets.
  void begin() {
    ++generation;
    engine->beginWork();
    actions->resetBudget();
    changed = false;
  }

  // Frame actions the timeline queued, in order; a goto inside them queues more.
  void runPending() {
    if (!engine->pendingActions().empty()) actions->syncFields();
    if (actions->drainQueue(false)) changed = true;
    runSounds();
  }

  // Sounds of the frames reached, after the actions that may have moved the root elsewhere.
  void runSounds() {
    auto& tags = engine->pendingFrameTags();
    if (sound) {
      sound->rootAt(root->frame, playing);
      for (const PendingFrameTags& t : tags)
        // The sound engine knows the main movie's sounds only: loaded movies play silent.
        if (!t.alive.expired() && (!t.loaded || t.loaded == movie))
          sound->frameReached(*t.clip, t.frame, *t.tags, t.clip == root.get());
    }
    tags.clear();
  }

  // DefineButtonSound plays on the state changes, whatever actions the button has.
  void buttonSound(const ButtonEvent& e) {
    using audio::ButtonSounds;
    if (!sound || e.key) return;
    int transition = -1;
    switch (e.condition) {
      case ButtonCondition::OverUpToIdle:
      case ButtonCondition::OverDownToIdle:
        transition = ButtonSounds::OverUpToIdle;
        break;
      case ButtonCondition::IdleToOverUp:
        transition = ButtonSounds::IdleToOverUp;
        break;
      case ButtonCondition::OverUpToOverDown:
      case ButtonCondition::IdleToOverDown:
      case ButtonCondition::OutDownToOverDown:
        transition = ButtonSounds::OverUpToOverDown;
        break;
      case ButtonCondition::OverDownToOverUp:
        transition = ButtonSounds::OverDownToOverUp;
        break;
      default:
        return;
    }
    sound->buttonTransition(e.ref.button->character->id, transition);
  }

  static const ButtonChar* buttonOf(const ButtonEvent& e) {
    const Character* c = e.ref.button->character;
    return c && c->kind == CharKind::Button ? static_cast<const ButtonChar*>(c) : nullptr;
  }

  // The button's action lists for the event (none for a clip).
  static std::vector<std::span<const uint8_t>> buttonActions(const ButtonEvent& e) {
    std::vector<std::span<const uint8_t>> lists;
    if (const ButtonChar* b = buttonOf(e))
      for (const ButtonAction& a : b->actions) {
        bool match = e.key ? ButtonCondition::keyCode(a.conditions) == e.key
                           : (a.conditions & e.condition) != 0;
        if (match) lists.push_back(a.actions);
      }
    return lists;
  }

  void runButtonEvents(const std::vector<ButtonEvent>& events) {
    if (!events.empty()) changed = true;
    for (const ButtonEvent& e : events) {
      if (!e.ref.valid() || actions->overBudget()) continue;
      if (buttonOf(e)) buttonSound(e);
      Clip* parent = e.ref.button->clip->parent;
      if (!parent) continue;
      std::weak_ptr<const bool> parentAlive = parent->alive;
      // Copied: the actions may remove the button (and its character's records stay, but
      // the instance does not).
      std::vector<std::span<const uint8_t>> lists = buttonActions(e);
      for (auto code : lists) {
        if (parentAlive.expired()) break;
        actions->run(code, *parent);
      }
      if (!buttonOf(e) && !e.key)
        if (uint32_t ev = clipEventFor(e.condition)) actions->clipMouseEvent(*e.ref.button->clip, ev);
      if (const char* m = e.key ? nullptr : buttonMethod(e.condition); m && e.ref.valid())
        actions->callMethod(*e.ref.button->clip, m);
      runPending();
    }
  }

  // The same events later, in the action queue.
  void queueButtonEvents(const std::vector<ButtonEvent>& events) {
    if (!events.empty()) changed = true;
    auto& queue = engine->pendingActions();
    for (const ButtonEvent& e : events) {
      if (!e.ref.valid()) continue;
      Clip& clip = *e.ref.button->clip;
      if (buttonOf(e)) buttonSound(e);
      if (clip.parent)
        for (auto code : buttonActions(e))
          if (queue.size() < limits.maxQueuedActions) queue.push_back({clip.parent, clip.parent->alive, code});
      if (const char* m = e.key ? nullptr : buttonMethod(e.condition); m && queue.size() < limits.maxQueuedActions) {
        PendingAction a{&clip, clip.alive, {}};
        a.method = m;
        queue.push_back(a);
      }
    }
  }

  // Enter or Space on the focused object: a press and a release, as a click would give.
  void keyboardPress(Clip& target) {
    Instance* inst = instanceOf(target);
    if (inst && inst->character && inst->character->kind == CharKind::Button) {
      for (uint16_t cond : {ButtonCondition::OverUpToOverDown, ButtonCondition::OverDownToOverUp}) {
        ButtonRef ref{inst, target.alive};
        if (!ref.valid()) break;
        runButtonEvents({ButtonEvent{ref, cond, 0}});
      }
      return;
    }
    std::weak_ptr<const bool> alive = target.alive;
    for (const char* m : {"onPress", "onRelease"}) {
      if (alive.expired()) break;
      actions->callMethod(target, m);
      runPending();
    }
  }

  // The clip event a clip acting as a button gets for a transition, before the method.
  static uint32_t clipEventFor(uint16_t condition) {
    switch (condition) {
      case ButtonCondition::IdleToOverUp: return avm1::kEventRollOver;
      case ButtonCondition::OverUpToIdle: return avm1::kEventRollOut;
      case ButtonCondition::OverUpToOverDown: return avm1::kEventPress;
      case ButtonCondition::OverDownToOverUp: return avm1::kEventRelease;
      case ButtonCondition::OverDownToOutDown:
      case ButtonCondition::OverDownToIdle: return avm1::kEventDragOut;
      case ButtonCondition::OutDownToOverDown:
      case ButtonCondition::IdleToOverDown: return avm1::kEventDragOver;
      case ButtonCondition::OutDownToIdle: return avm1::kEventReleaseOutside;
      default: return 0;
    }
  }

  // The method a button's object gets for a transition, after its actions.
  static const char* buttonMethod(uint16_t condition) {
    switch (condition) {
      case ButtonCondition::IdleToOverUp: return "onRollOver";
      case ButtonCondition::OverUpToIdle: return "onRollOut";
      case ButtonCondition::OverUpToOverDown: return "onPress";
      case ButtonCondition::OverDownToOverUp: return "onRelease";
      case ButtonCondition::OverDownToOutDown:
      case ButtonCondition::OverDownToIdle: return "onDragOut";
      case ButtonCondition::OutDownToOverDown:
      case ButtonCondition::IdleToOverDown: return "onDragOver";
      case ButtonCondition::OutDownToIdle: return "onReleaseOutside";
      default: return nullptr;
    }
  }

  // After the display list moved under a still pointer, buttons may have come or gone.
  void refreshMouse() {
    if (!mouse) return;
    std::vector<ButtonEvent> events;
    buttons->mouseMove(*root, *mouse, events);
    runButtonEvents(events);
  }

  RGBA backgroundFor(const View& view) const {
    RGBA bg = view.background                   ? *view.background
              : movie && movie->background ? *movie->background
                                                : RGBA{255, 255, 255, 255};
    bg.a = 255;
    return bg;
  }

  // The current frame's drawing calls for a surface of this size, recorded once per
  // generation and view.
  Recorded& record(int width, int height, const View& view) {
    const RGBA bg = backgroundFor(view);
    if (pending.sameView(width, height, view, bg) && pending.generation == generation)
      return pending;
    pending.ops.clear();
    pending.generation = generation;
    pending.width = width;
    pending.height = height;
    pending.zoom = view.zoomPercent;
    pending.quality = view.quality;
    pending.background = bg;
    pending.valid = true;
    if (movie) {
      DrawRecorder recorder(pending.ops, raster::IRect{0, 0, width, height}, shapeBounds);
      DisplayRenderer renderer(*movie, renderCache, recorder);
      drawLevels(renderer, viewMatrix(movie->stage, width, height, view.zoomPercent));
    }
    return pending;
  }

  std::vector<raster::IRect> areasSinceShown(const Recorded& now) const {
    const raster::IRect whole{0, 0, now.width, now.height};
    if (!shown.sameView(now)) return {whole};
    return changedAreas(shown.ops, now.ops, whole);
  }

  // Loads answered before this call, in the order the answers came; loads the scripts
  // start meanwhile are answered at the next frame's end at the earliest.
  void deliverLoads() {
    if (!actions) return;
    std::vector<std::pair<uint64_t, LoadResponse>> done;
    {
      std::lock_guard<std::mutex> hold(inbox->lock);
      done.swap(inbox->done);
    }
    if (done.empty()) return;
    for (auto& [id, response] : done) {
      if (loadsOutstanding) --loadsOutstanding;
      changed = true;
      actions->loadFinished(id, response);
    }
    runPending();
  }

  // The root, then the movies loaded into levels above it.
  void drawLevels(DisplayRenderer& renderer, const Matrix& m) const {
    renderer.renderRoot(*root, m);
    for (auto& [n, level] : engine->levels) renderer.renderRoot(*level, m);
  }

  // Drops what caches hold of loaded movies that are gone (their addresses may be reused).
  void forgetUnloaded() {
    size_t before = loaded.size();
    std::erase_if(loaded, [](const std::weak_ptr<const Movie>& m) { return m.expired(); });
    if (loaded.size() == before) return;
    renderCache.glyphs.clear();
    renderCache.borders.clear();
  }

  // ---- ActionHost
  void highlight(Clip* target, bool now) override {
    if (!buttons) return;
    ButtonRef ref;
    if (Instance* inst = target ? instanceOf(*target) : nullptr) ref = {inst, target->alive};
    std::vector<ButtonEvent> events;
    buttons->highlight(ref, events);
    if (now)
      runButtonEvents(events);
    else
      queueButtonEvents(events);
  }
  std::shared_ptr<const Movie> readLoaded(std::span<const uint8_t> data, const std::string& from,
                                          std::string& error) override {
    forgetUnloaded();
    LoadOptions opts;
    opts.limits = limits;
    opts.images = hosts.images;
    std::vector<std::string> w;
    std::shared_ptr<Movie> m = loadContent(data, opts, movie ? movie->version : 8, w, error);
    for (size_t i = 0; i < w.size() && i < 20; ++i) addWarning(from.substr(0, 200) + ": " + w[i]);
    if (!m) return nullptr;
    m->url = from;
    loaded.push_back(m);
    return m;
  }
  uint64_t startLoad(const std::string& url, LoadRequest request) override {
    constexpr size_t kMaxOutstanding = 256;
    const uint64_t id = ++nextLoadId;
    ++loadsOutstanding;
    auto box = inbox;
    auto answer = [box, id, cap = request.maxBytes](LoadResponse r) {
      if (cap && r.data.size() > cap) r = LoadResponse{};
      std::lock_guard<std::mutex> hold(box->lock);
      box->done.emplace_back(id, std::move(r));
    };
    LoadTarget t = classifyLoadUrl(url);
    if (t.kind == LoadTarget::Kind::Rejected || !hosts.loads || loadsOutstanding > kMaxOutstanding) {
      if (t.kind == LoadTarget::Kind::Rejected)
        addWarning("load refused: \"" + url.substr(0, 200) + "\": " + t.why);
      else if (loadsOutstanding > kMaxOutstanding)
        addWarning("too many loads at once: \"" + url.substr(0, 200) + "\" failed");
      answer(LoadResponse{});
      return id;
    }
    request.kind = t.kind == LoadTarget::Kind::Http      ? LoadRequest::Kind::Http
                   : t.kind == LoadTarget::Kind::FileUrl ? LoadRequest::Kind::FileUrl
                                                         : LoadRequest::Kind::File;
    request.location = std::move(t.location);
    hosts.loads->fetch(request, answer);
    return id;
  }
  void setPlaying(Clip& clip, bool on) override {
    if (&clip == root.get())
      playing = on;
    else
      clip.playing = on;
  }
  void getURL(const std::string& url, const std::string& target) override {
    constexpr std::string_view prefix = "fscommand:";
    bool fs = url.size() >= prefix.size() &&
              std::equal(prefix.begin(), prefix.end(), url.begin(),
                         [](char a, char b) { return a == std::tolower((unsigned char)b); });
    if (fs) {
      if (hosts.fscommands) hosts.fscommands->fsCommand(url.substr(prefix.size()), target);
    } else if (hosts.navigation) {
      hosts.navigation->getURL(url, target);
    }
  }
  void toggleQuality() override {
    if (hosts.quality) hosts.quality->toggleQuality();
  }
  void stopSounds() override {
    if (sound) sound->stopAll();
  }
  void warn(const std::string& message) override { addWarning(message); }
  DeviceFonts* deviceFonts() override { return devices.get(); }
  SocketHost* sockets() override { return hosts.sockets; }
  void trace(const std::string& line) override {
    if (hosts.trace) hosts.trace->trace(line);
  }
};

static const std::vector<FrameLabel> kNoLabels;

Player::Player(Hosts hosts) : impl_(std::make_unique<Impl>()) {
  impl_->hosts = hosts;
  impl_->devices = std::make_unique<DeviceFonts>(hosts.fonts);
  impl_->renderCache.deviceFonts = impl_->devices.get();
}
Player::~Player() {
  if (impl_) impl_->reset();
}

void Player::setLimits(const Limits& limits) { impl_->limits = limits; }
void Player::setUrl(const std::string& url) {
  impl_->url = url;
  if (impl_->movie) impl_->movie->url = url;
}

bool Player::load(std::span<const uint8_t> bytes, std::string* error) {
  impl_->reset();
  LoadOptions opts;
  opts.limits = impl_->limits;
  opts.images = impl_->hosts.images;
  std::string err;
  auto movie = loadMovie(bytes, opts, impl_->warnings, err);
  if (!movie) {
    if (error) *error = err;
    return false;
  }
  impl_->movie = std::move(movie);
  impl_->movie->url = impl_->url;
  Impl* impl = impl_.get();
  impl->engine = std::make_unique<TimelineEngine>(
      *impl->movie, [impl](const std::string& w) { impl->addWarning(w); });
  impl->root = std::make_unique<Clip>();
  impl->actions = std::make_unique<ActionRunner>(*impl, *impl->movie, *impl->engine, *impl->root);
  impl->buttons = std::make_unique<ButtonTracker>(*impl->movie, *impl->engine);
  impl->buttons->clipTakesMouse = [impl](Clip& c) { return impl->actions && impl->actions->clipTakesMouse(c); };
  impl->buttons->clipTracksAsMenu = [impl](Clip& c) {
    return impl->actions && impl->actions->clipTracksAsMenu(c);
  };
  if (impl->hosts.audio && audio::hasSound(*impl->movie))
    impl->sound = std::make_unique<audio::SoundEngine>(
        *impl->movie, impl->hosts.audio, impl->hosts.mp3,
        [impl](const std::string& w) { impl->addWarning(w); });
  impl->playing = true;
  impl->actions->resetBudget();
  impl->engine->start(*impl->root);
  impl->actions->rootLoaded();
  impl->runPending();
  impl->deliverLoads();
  return true;
}

const std::vector<std::string>& Player::warnings() const { return impl_->warnings; }

int Player::Version() const { return impl_->movie ? impl_->movie->version : 0; }
int Player::TotalFrames() const { return impl_->total(); }
float Player::FrameRate() const { return impl_->movie ? impl_->movie->frameRate : 0; }
RectTw Player::StageRect() const { return impl_->movie ? impl_->movie->stage : RectTw{}; }
RGBA Player::BackgroundColor() const {
  if (impl_->movie && impl_->movie->background) return *impl_->movie->background;
  return RGBA{255, 255, 255, 255};
}
const std::vector<FrameLabel>& Player::FrameLabels() const {
  return impl_->movie ? impl_->movie->root.labels : kNoLabels;
}

int Player::FrameNum() const { return impl_->root ? impl_->root->frame : 0; }
bool Player::IsPlaying() const { return impl_->movie && impl_->playing; }
void Player::Play() {
  if (!impl_->movie || impl_->playing) return;
  impl_->playing = true;
  if (impl_->sound) impl_->sound->rootResumed(impl_->root->frame);
}
void Player::StopPlay() {
  impl_->playing = false;
  if (impl_->sound) impl_->sound->rootAt(impl_->root->frame, false);
}
bool Player::SoundLive() const { return impl_->sound && impl_->sound->live(); }
void Player::Back() {
  if (impl_->movie) impl_->gotoAndStop(FrameNum() - 1);
}
void Player::Forward() {
  if (impl_->movie) impl_->gotoAndStop(FrameNum() + 1);
}
void Player::Rewind() { impl_->gotoAndStop(0); }
void Player::GotoFrame(int frame) { impl_->gotoAndStop(frame); }

void Player::Tick() {
  if (!impl_->movie) return;
  int steps = 1;
  if (impl_->sound && impl_->playing) {
    int due = impl_->sound->rootFramesDue(impl_->root->frame, impl_->movie->frameRate);
    if (due >= 0) steps = due;
  }
  for (int i = 0; i < steps; ++i) {
    impl_->begin();
    impl_->actions->enterFrame();
    impl_->engine->tick(*impl_->root, impl_->playing);
    impl_->runPending();
    impl_->actions->endTick();
    impl_->deliverLoads();
    impl_->forgetUnloaded();
  }
  if (steps > 0) impl_->refreshMouse();
}

void Player::Render(Surface target, const View& view) const {
  Render(target, view, PixelRect{0, 0, target.width, target.height});
}

void Player::Render(Surface target, const View& view, PixelRect clip) const {
  if (!target.pixels || target.width <= 0 || target.height <= 0) return;
  clip = {std::max(clip.x0, 0), std::max(clip.y0, 0), std::min(clip.x1, target.width),
          std::min(clip.y1, target.height)};
  if (clip.empty()) return;
  RGBA bg = view.background ? *view.background : BackgroundColor();
  bg.a = 255;
  Impl& d = *impl_;
  const bool whole = clip == PixelRect{0, 0, target.width, target.height};
  // Bands below this height cost more in shapes walked twice than they save.
  constexpr int kMinBandRows = 32;
  const int height = clip.y1 - clip.y0;
  const int threads = std::min(d.renderThreads, height / kMinBandRows);
  if (!d.movie || (whole && threads <= 1)) {
    Canvas canvas(target, view.quality, clip, d.tools(0));
    canvas.clear(bg);
    if (!d.movie) return;
    CanvasSink sink(canvas);
    DisplayRenderer renderer(*d.movie, d.renderCache, sink);
    Matrix vm = viewMatrix(d.movie->stage, target.width, target.height, view.zoomPercent);
    d.drawLevels(renderer, vm);
    return;
  }
  // The walk fills caches, so it runs here once; what it drew is replayed onto parts.
  d.drawList.clear();
  {
    DisplayRenderer renderer(*d.movie, d.renderCache, d.drawList);
    Matrix vm = viewMatrix(d.movie->stage, target.width, target.height, view.zoomPercent);
    d.drawLevels(renderer, vm);
  }
  if (d.drawList.filtered()) {
    // Filters read around what they filter: draw the frame whole, then take the clip.
    Surface frame = target;
    if (!whole) {
      d.scratch.assign((size_t)target.width * target.height, 0);
      frame = {d.scratch.data(), target.width, target.height, target.width};
    }
    Canvas canvas(frame, view.quality, {0, 0, frame.width, frame.height}, d.tools(0));
    canvas.clear(bg);
    d.drawList.replay(canvas);
    if (!whole)
      for (int y = clip.y0; y < clip.y1; ++y)
        std::copy_n(frame.pixels + (size_t)y * frame.stride + clip.x0, clip.x1 - clip.x0,
                    target.pixels + (size_t)y * target.stride + clip.x0);
    d.scratch = {};
    d.drawList.clear();
    return;
  }
  // Bands of rows, each onto its own canvas, cut where they take about equal time.
  if (threads <= 1) {
    Canvas canvas(target, view.quality, clip, d.tools(0));
    canvas.clear(bg);
    d.drawList.replay(canvas);
    d.drawList.clear();
    return;
  }
  d.drawList.rowCosts(clip.x0, clip.x1, clip.y0, clip.y1, d.rowCost);
  const int bands = d.bandSplit.plan(clip.y0, clip.y1, threads, kMinBandRows, d.rowCost);
  for (int i = 0; i < bands; ++i) d.tools(i);  // made here: each band's job uses its own
  auto drawBand = [&](int i) {
    const auto start = std::chrono::steady_clock::now();
    const PixelRect band{clip.x0, d.bandSplit.top(i), clip.x1, d.bandSplit.bottom(i)};
    Canvas canvas(target, view.quality, band, *d.canvasTools[i]);
    canvas.clear(bg);
    d.drawList.replay(canvas);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    d.bandSplit.took(i, took.count());
  };
  if (!d.pool || d.pool->threads() != d.renderThreads)
    d.pool = std::make_unique<RenderPool>(d.renderThreads);
  d.pool->run(bands, drawBand);
  d.bandSplit.learn();
  d.drawList.clear();
}

void Player::SetRenderThreads(int threads) {
  impl_->renderThreads = threads <= 0 ? RenderPool::machineThreads() : std::min(threads, 64);
  if (impl_->renderThreads <= 1) impl_->pool.reset();
}

int Player::RenderThreads() const { return impl_->renderThreads; }

namespace {

std::vector<PixelRect> toPixelRects(const std::vector<raster::IRect>& areas) {
  std::vector<PixelRect> out;
  out.reserve(areas.size());
  for (const raster::IRect& r : areas) out.push_back({r.x0, r.y0, r.x1, r.y1});
  return out;
}

}  // namespace

std::vector<PixelRect> Player::RenderChanged(Surface target, const View& view) {
  Impl& d = *impl_;
  if (!target.pixels || target.width <= 0 || target.height <= 0 || target.stride < target.width)
    return {};
  Impl::Recorded& now = d.record(target.width, target.height, view);
  std::vector<raster::IRect> areas =
      d.shownPixels == target.pixels && d.shownStride == target.stride
          ? d.areasSinceShown(now)
          : std::vector<raster::IRect>{{0, 0, target.width, target.height}};
  // Each area is drawn as clip-rect renders draw it: the same pixels as a whole frame.
  for (const raster::IRect& a : areas) Render(target, view, PixelRect{a.x0, a.y0, a.x1, a.y1});
  std::swap(d.shown, d.pending);
  d.pending.valid = false;
  d.shownPixels = target.pixels;
  d.shownStride = target.stride;
  return toPixelRects(areas);
}

std::vector<PixelRect> Player::ChangedAreas(int width, int height, const View& view) {
  if (width <= 0 || height <= 0) return {};
  return toPixelRects(impl_->areasSinceShown(impl_->record(width, height, view)));
}

PointF Player::WindowToStage(int x, int y, int width, int height, const View& view) const {
  if (!impl_->movie || width <= 0 || height <= 0) return {};
  Matrix vm = viewMatrix(impl_->movie->stage, width, height, view.zoomPercent);
  return vm.inverse().apply({x + 0.5f, y + 0.5f});  // the centre of the pixel
}

bool Player::MouseMove(PointF stage) {
  Impl& d = *impl_;
  if (!d.movie) return false;
  d.begin();
  d.mouse = stage;
  d.actions->mouseEvent(ActionRunner::Mouse::Move, stage.x, stage.y);
  d.runPending();
  std::vector<ButtonEvent> events;
  d.buttons->mouseMove(*d.root, stage, events);
  d.runButtonEvents(events);
  return d.changed;
}

bool Player::MouseDown(PointF stage) {
  Impl& d = *impl_;
  if (!d.movie) return false;
  d.begin();
  d.mouse = stage;
  d.actions->mouseEvent(ActionRunner::Mouse::Down, stage.x, stage.y);
  d.runPending();
  d.actions->clickFocus(stage.x, stage.y);
  d.runPending();
  std::vector<ButtonEvent> events;
  d.buttons->mouseDown(*d.root, stage, events);
  d.runButtonEvents(events);
  d.refreshMouse();
  return d.changed;
}

bool Player::MouseUp(PointF stage) {
  Impl& d = *impl_;
  if (!d.movie) return false;
  d.begin();
  d.mouse = stage;
  d.actions->mouseEvent(ActionRunner::Mouse::Up, stage.x, stage.y);
  d.runPending();
  std::vector<ButtonEvent> events;
  d.buttons->mouseUp(*d.root, stage, events);
  d.runButtonEvents(events);
  d.refreshMouse();
  return d.changed;
}

bool Player::MouseWheel(PointF stage, int lines) {
  Impl& d = *impl_;
  if (!d.movie) return false;
  d.begin();
  if (d.actions->mouseWheel(stage.x, stage.y, lines)) d.changed = true;
  d.runPending();
  return d.changed;
}

bool Player::MouseLeave() {
  Impl& d = *impl_;
  if (!d.movie) return false;
  d.begin();
  d.mouse.reset();
  std::vector<ButtonEvent> events;
  d.buttons->leave(events);
  d.runButtonEvents(events);
  return d.changed;
}

bool Player::FocusLost() {
  Impl& d = *impl_;
  if (!d.movie) return false;
  d.begin();
  d.actions->focusLost();
  d.runPending();
  return d.changed;
}

namespace {

// Button key conditions number the special keys 1-19 and characters by their code.
int buttonKeyFor(int code, uint32_t ascii) {
  static const std::pair<int, Key> special[] = {
      {37, Key::Left}, {39, Key::Right},   {36, Key::Home},   {35, Key::End},      {45, Key::Insert},
      {46, Key::Delete}, {8, Key::Backspace}, {13, Key::Enter}, {38, Key::Up},   {40, Key::Down},
      {33, Key::PageUp}, {34, Key::PageDown}, {9, Key::Tab},   {27, Key::Escape}};
  for (auto [c, k] : special)
    if (c == code) return (int)k;
  return ascii >= 32 && ascii <= 126 ? (int)ascii : 0;
}

}  // namespace

bool Player::KeyDown(int code, uint32_t ascii) {
  Impl& d = *impl_;
  if (!d.movie || code < 0 || code > 255) return false;
  d.begin();
  d.typedAhead = ascii;
  Clip* press = d.actions->keyEvent(true, code, ascii);
  std::weak_ptr<const bool> pressAlive = press ? press->alive : std::weak_ptr<const bool>();
  d.runPending();
  bool taken = false;
  if (int key = buttonKeyFor(code, ascii)) {
    std::vector<ButtonEvent> events;
    d.buttons->keyPress(*d.root, key, events);
    taken = !events.empty();
    d.runButtonEvents(events);
  }
  if (code == 9 && !taken) {
    d.actions->tabKey();
    d.runPending();
  }
  if (press && !taken && !pressAlive.expired()) d.keyboardPress(*press);
  d.refreshMouse();
  return d.changed;
}

bool Player::KeyUp(int code, uint32_t ascii) {
  Impl& d = *impl_;
  if (!d.movie || code < 0 || code > 255) return false;
  d.begin();
  d.actions->keyEvent(false, code, ascii);
  d.runPending();
  d.refreshMouse();
  return d.changed;
}

bool Player::KeyDown(Key key) {
  static const std::pair<Key, int> codes[] = {
      {Key::Left, 37}, {Key::Right, 39},    {Key::Home, 36},   {Key::End, 35},      {Key::Insert, 45},
      {Key::Delete, 46}, {Key::Backspace, 8}, {Key::Enter, 13}, {Key::Up, 38},   {Key::Down, 40},
      {Key::PageUp, 33}, {Key::PageDown, 34}, {Key::Tab, 9},   {Key::Escape, 27}};
  for (auto [k, code] : codes)
    if (k == key) {
      bool changed = KeyDown(code, 0);
      return KeyUp(code, 0) || changed;
    }
  return false;
}

bool Player::CharInput(uint32_t ch) {
  Impl& d = *impl_;
  if (!d.movie) return false;
  const bool announced = d.typedAhead == ch;
  d.typedAhead = 0;
  if (ch < 32 || ch > 126 || announced) return false;
  d.begin();
  std::vector<ButtonEvent> events;
  d.buttons->keyPress(*d.root, (int)ch, events);
  d.runButtonEvents(events);
  d.refreshMouse();
  return d.changed;
}

Cursor Player::CursorShape() const {
  return impl_->buttons && impl_->buttons->overButton() ? Cursor::Hand : Cursor::Arrow;
}

std::string Player::DisplayListForTest(int levels) const {
  if (!impl_->root) return {};
  return dumpDisplayList(impl_->root->list, levels);
}

size_t Player::DisplayObjectCount() const {
  return impl_->engine ? impl_->engine->liveObjects() : 0;
}

}  // namespace flash

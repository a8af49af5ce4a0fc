#include "flash/DisplayList.h"

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <variant>

namespace flash {

Instance::~Instance() {
  clip.reset();
  if (liveCounter) --*liveCounter;
}

namespace {

// The placement a PlaceObject tag leaves at its depth, given what is there (`cur`, or
// null). Returns false when the tag changes nothing; `fresh` is set when a new instance
// must be made (a new character, or a character replaced).
// A move that names another character swaps it only between plain graphics of one kind
// (shape for shape, text for text...): a sprite, button or edit field placed there keeps
// its character, and a graphic is not turned into one of those.
bool replaceable(const Movie& movie, uint16_t from, uint16_t to) {
  const Character* a = movie.find(from);
  const Character* b = movie.find(to);
  if (!a || !b || a->kind != b->kind) return false;
  return a->kind == CharKind::Shape || a->kind == CharKind::Morph || a->kind == CharKind::Text ||
         a->kind == CharKind::Bitmap;
}

bool nextPlacement(const Movie& movie, const Placement* cur, const PlaceCmd& c, Placement& out,
                   bool& fresh) {
  fresh = false;
  if (c.move) {
    // A move (with or without a new character) acts only on what is there.
    if (!cur) return false;
  } else if (!c.hasCharacter) {
    return false;
  } else if (cur && movie.version >= 6) {
    // From SWF 6 on, a depth that is already taken keeps its object; older movies replace
    // it (see applyPlace).
    return false;
  }
  if (cur && c.move) {
    out = *cur;
    if (c.hasCharacter && c.characterId != cur->characterId &&
        replaceable(movie, cur->characterId, c.characterId)) {
      out.characterId = c.characterId;
      fresh = true;
    }
  } else {
    out = Placement{};
    out.characterId = c.characterId;
    fresh = true;
    // Name, clip depth and clip actions take effect only when an object is created.
    if (c.hasName) out.name = c.name;
    if (c.hasClipDepth) out.clipDepth = c.clipDepth;
    out.clipActions = c.clipActions;
  }
  if (c.hasMatrix) out.matrix = c.matrix;
  if (c.hasCxform) out.cxform = c.cxform;
  if (c.hasRatio) out.ratio = c.ratio;
  if (c.hasBlend) out.blend = c.blend;
  if (c.hasCache) out.cacheAsBitmap = c.cacheAsBitmap;
  if (c.hasVisible) out.visible = c.visible;
  if (c.hasFilters) out.filters = c.filters;
  if (c.hasBackground) out.opaqueBackground = c.background;
  return true;
}

}  // namespace

TimelineEngine::TimelineEngine(const Movie& movie, std::function<void(const std::string&)> warn)
    : movie_(movie), warn_(std::move(warn)) {
  emptySprite_.timeline.frames.resize(1);
  emptySprite_.timeline.headerFrameCount = 1;
}

void TimelineEngine::warnOnce(const std::string& s) {
  if (warned_.size() > 200 || !warned_.insert(s).second) return;
  if (warn_) warn_(s);
}

void TimelineEngine::beginWork() {
  work_ = 0;
  overBudget_ = false;
}

bool TimelineEngine::spend() {
  if (overBudget_) return false;
  if (++work_ > movie_.limits.maxTagsPerTick) {
    overBudget_ = true;
    warnOnce("too much timeline work in one frame: the rest of this frame is skipped");
    return false;
  }
  return true;
}

void TimelineEngine::start(Clip& root) {
  beginWork();
  root.timeline = &movie_.root;
  root.frame = 0;
  root.list.clear();
  executeFrame(root, 0, true);
}

void TimelineEngine::discard(Clip& parent, DisplayList::iterator it, bool events) {
  std::unique_ptr<Instance> inst = std::move(it->second);
  parent.list.erase(it);
  if (!events || !inst->clip || inst->unloading || !onRemoving || !onRemoving(*inst)) return;
  // Scripts see it at -32769 minus its script depth (display depth minus 16384).
  int depth = -1 - inst->depth;
  if (parent.list.count(depth)) return;
  inst->unloading = true;
  inst->depth = depth;
  parent.list[depth] = std::move(inst);
  unloading_.push_back({&parent, parent.alive, depth});
}

void TimelineEngine::purgeUnloaded() {
  std::vector<Unloading> pending;
  pending.swap(unloading_);
  for (const Unloading& u : pending) {
    if (u.alive.expired()) continue;
    auto it = u.parent->list.find(u.depth);
    if (it != u.parent->list.end() && it->second->unloading) u.parent->list.erase(it);
  }
}

void TimelineEngine::collectClips(Clip& clip, Instance* inst, std::vector<Ticked>& out, int depth) {
  if (depth > movie_.limits.maxNesting) return;
  if (clip.timeline) out.push_back({&clip, inst, clip.alive});
  for (auto& [d, child] : clip.list)
    if (child->clip && !child->unloading) collectClips(*child->clip, child.get(), out, depth + 1);
}

Instance* instanceOf(const Clip& clip) {
  if (!clip.parent) return nullptr;
  for (auto& [depth, inst] : clip.parent->list)
    if (inst->clip.get() == &clip) return inst.get();
  return nullptr;
}

void TimelineEngine::tick(Clip& root, bool advanceRoot) {
  beginWork();
  ++tick_;
  purgeUnloaded();
  for (int n : levelsLeaving_) levels.erase(n);
  levelsLeaving_.clear();
  // One list for the whole tree, newest clip first: a clip placed by script after its
  // sibling acts before it, and children made after their parent before the parent.
  std::vector<Ticked> clips;
  collectClips(root, nullptr, clips, 0);
  // Levels play on their own (the player's root alone waits for `advanceRoot`).
  for (auto& [n, level] : levels) collectClips(*level, nullptr, clips, 0);
  std::stable_sort(clips.begin(), clips.end(),
                   [](const Ticked& a, const Ticked& b) { return a.clip->serial > b.clip->serial; });
  for (const Ticked& t : clips) {
    if (overBudget_) break;
    if (t.alive.expired()) continue;
    if (onFrameStart) onFrameStart(*t.clip);
    if (t.alive.expired()) continue;
    if (!t.inst) {
      if (advanceRoot || t.clip != &root) advance(*t.clip);
    } else if (!t.inst->unloading && t.inst->bornTick < tick_) {
      advance(*t.clip);
    }
  }
}

std::unique_ptr<Instance> TimelineEngine::create(const Placement& p, int depth, Clip& parent,
                                                 const Character* given, bool byScript) {
  const int nesting = parent.nesting + 1;
  const Character* ch = given ? given : movieOf(parent).find(p.characterId);
  if (!ch) {
    warnOnce("character " + std::to_string(p.characterId) + " is not defined; not placed");
    return nullptr;
  }
  if (ch->kind == CharKind::Font) return nullptr;
  if (nesting > movie_.limits.maxNesting) {
    warnOnce("display tree nested deeper than the budget; character " +
             std::to_string(p.characterId) + " not placed");
    return nullptr;
  }
  if (live_ >= movie_.limits.maxDisplayObjects) {
    warnOnce("more display objects than the budget; character " + std::to_string(p.characterId) +
             " not placed");
    return nullptr;
  }
  auto inst = std::make_unique<Instance>(&live_);
  inst->depth = depth;
  inst->place = p;
  inst->character = ch;
  inst->bornTick = tick_;
  inst->scripted = byScript;
  // Edit fields get a clip too (with no timeline): scripts reach them by name as objects.
  if (ch->kind == CharKind::Sprite || ch->kind == CharKind::Button || ch->kind == CharKind::EditText) {
    inst->clip = std::make_unique<Clip>();
    inst->clip->movie = parent.movie;
    inst->clip->parent = &parent;
    inst->clip->nesting = nesting;
    inst->clip->serial = ++serial_;
  }
  if (ch->kind == CharKind::Sprite) {
    inst->clip->timeline = &static_cast<const SpriteChar*>(ch)->timeline;
    if (onSpriteCreated) onSpriteCreated(*inst);
    executeFrame(*inst->clip, 0, true);
  } else if (ch->kind == CharKind::Button) {
    // Named before the children of its first state, which count after it.
    if (onSpriteCreated) onSpriteCreated(*inst);
    inst->buttonState = 0;
    showButtonState(*inst, 1);
  }
  return inst;
}

void TimelineEngine::showButtonState(Instance& button, uint8_t state) {
  if (!button.character || button.character->kind != CharKind::Button || !button.clip) return;
  if (button.buttonState == state) return;
  button.buttonState = state;
  const auto* b = static_cast<const ButtonChar*>(button.character);
  std::map<int, Placement> wanted;
  for (const ButtonRecord& r : b->records) {
    if (!(r.states & state)) continue;
    Placement cp;
    cp.characterId = r.characterId;
    cp.matrix = r.matrix;
    cp.cxform = b->cxform.identity() ? r.cxform : b->cxform;
    cp.blend = r.blend;
    cp.filters = r.filters;
    wanted[r.depth] = cp;
  }
  DisplayList& list = button.clip->list;
  for (auto it = list.begin(); it != list.end();) {
    auto w = wanted.find(it->first);
    if (w == wanted.end() || w->second.characterId != it->second->place.characterId)
      it = list.erase(it);
    else
      ++it;
  }
  for (auto& [depth, p] : wanted) {
    if (!spend()) break;
    auto it = list.find(depth);
    if (it != list.end()) {
      it->second->place = p;
      continue;
    }
    auto child = create(p, depth, *button.clip);
    if (child) list[depth] = std::move(child);
  }
}

void TimelineEngine::queueActions(Clip& clip, const Frame& f) {
  for (auto a : f.actions)
    if (actions_.size() < movie_.limits.maxQueuedActions)
      actions_.push_back({&clip, clip.alive, a, nullptr, movieOf(clip).body});
  queueFrameTags(clip, f);
}

void TimelineEngine::queueFrameTags(Clip& clip, const Frame& f) {
  if (!f.other.empty() && frameTags_.size() < movie_.limits.maxQueuedActions)
    frameTags_.push_back({&clip, clip.alive, clip.frame, &f, clip.movie});
}

void TimelineEngine::applyPlace(Clip& clip, const PlaceCmd& c) {
  auto it = clip.list.find(c.depth);
  Instance* cur = it != clip.list.end() ? it->second.get() : nullptr;
  Placement next;
  bool fresh = false;
  if (!nextPlacement(movieOf(clip), cur ? &cur->place : nullptr, c, next, fresh)) return;
  if (!fresh) {
    cur->place = next;
    return;
  }
  // A SWF 5 placement over a taken depth drops the old object without its unload events.
  if (it != clip.list.end()) discard(clip, it, /*events=*/c.move);
  auto inst = create(next, c.depth, clip);
  if (inst) clip.list[c.depth] = std::move(inst);
}

void TimelineEngine::executeFrame(Clip& clip, int frame, bool runActions) {
  const Timeline* tl = clip.timeline;
  if (!tl || frame < 0 || frame >= (int)tl->frames.size()) return;
  clip.frame = frame;
  const Frame& f = tl->frames[frame];
  // DoActions queue in tag order with the placements: a clip placed after a DoAction
  // queues its events and first frame after it.
  size_t queued = 0;
  auto queueUpTo = [&](size_t command) {
    if (!runActions) return;
    while (queued < f.actions.size() && (queued >= f.actionAt.size() || f.actionAt[queued] <= command)) {
      if (actions_.size() < movie_.limits.maxQueuedActions)
        actions_.push_back({&clip, clip.alive, f.actions[queued], nullptr, movieOf(clip).body});
      ++queued;
    }
  };
  for (size_t i = 0; i < f.commands.size(); ++i) {
    queueUpTo(i);
    if (!spend()) return;
    const ControlCmd& cmd = f.commands[i];
    if (const auto* p = std::get_if<PlaceCmd>(&cmd)) {
      applyPlace(clip, *p);
    } else if (auto it = clip.list.find(std::get<RemoveCmd>(cmd).depth); it != clip.list.end()) {
      discard(clip, it);
    }
  }
  queueUpTo(SIZE_MAX);
  if (runActions) queueFrameTags(clip, f);
}

void TimelineEngine::rebuild(Clip& clip, int target) {
  // Replay frames 0..target on placements alone, then bring the live list in line: an
  // instance whose depth still holds the same character keeps its state (a sprite keeps
  // playing where it was); everything else is removed or made anew.
  std::map<int, Placement> ghost;
  const Timeline& tl = *clip.timeline;
  const Movie& movie = movieOf(clip);
  for (int f = 0; f <= target; ++f) {
    for (const ControlCmd& cmd : tl.frames[f].commands) {
      if (!spend()) break;
      if (const auto* p = std::get_if<PlaceCmd>(&cmd)) {
        auto it = ghost.find(p->depth);
        Placement next;
        bool fresh;
        if (!nextPlacement(movie, it != ghost.end() ? &it->second : nullptr, *p, next, fresh))
          continue;
        if (fresh && !movie.find(next.characterId)) {
          ghost.erase(p->depth);
          continue;
        }
        ghost[p->depth] = next;
      } else {
        ghost.erase(std::get<RemoveCmd>(cmd).depth);
      }
    }
  }
  std::vector<int> gone;
  for (auto& [depth, inst] : clip.list) {
    if (inst->scripted || inst->unloading) continue;
    auto g = ghost.find(depth);
    if (g == ghost.end() || g->second.characterId != inst->place.characterId) gone.push_back(depth);
  }
  for (int depth : gone)
    if (auto it = clip.list.find(depth); it != clip.list.end()) discard(clip, it);
  for (auto& [depth, p] : ghost) {
    auto it = clip.list.find(depth);
    if (it != clip.list.end()) {
      if (it->second->scripted) continue;
      std::string name = std::move(it->second->place.name);
      it->second->place = p;
      // A name the player generated for an unnamed clip stays with it.
      if (p.name.empty()) it->second->place.name = std::move(name);
      continue;
    }
    auto inst = create(p, depth, clip);
    if (inst) clip.list[depth] = std::move(inst);
  }
  clip.frame = target;
  queueActions(clip, tl.frames[target]);
}

Instance* TimelineEngine::placeByScript(Clip& parent, int depth, const Character* character,
                                        const std::string& name, const Placement* like) {
  if (!spend()) return nullptr;
  Placement p;
  if (like) p = *like;
  p.characterId = character ? character->id : 0;
  p.name = name;
  if (auto it = parent.list.find(depth); it != parent.list.end()) discard(parent, it);
  auto inst = create(p, depth, parent, character ? character : &emptySprite_, true);
  if (!inst) return nullptr;
  Instance* raw = inst.get();
  parent.list[depth] = std::move(inst);
  if (onScriptPlaced && raw->clip && raw->clip->timeline) onScriptPlaced(*raw);
  return raw;
}

Clip& TimelineEngine::makeLevel(int n) {
  auto& slot = levels[n];
  if (!slot) {
    slot = std::make_unique<Clip>();
    slot->level = n;
    slot->serial = ++serial_;
    slot->timeline = &emptySprite_.timeline;
  }
  std::erase(levelsLeaving_, n);
  return *slot;
}

void TimelineEngine::unloadLevel(int n) {
  Clip* c = level(n);
  if (!c) return;
  clearContent(*c);
  if (std::find(levelsLeaving_.begin(), levelsLeaving_.end(), n) == levelsLeaving_.end())
    levelsLeaving_.push_back(n);
}

void TimelineEngine::clearContent(Clip& clip) {
  std::vector<int> depths;
  for (auto& [depth, inst] : clip.list)
    if (!inst->unloading) depths.push_back(depth);
  for (int depth : depths)
    if (auto it = clip.list.find(depth); it != clip.list.end()) discard(clip, it);
  clip.drawing.reset();
  clip.timeline = &emptySprite_.timeline;
  clip.frame = 0;
}

void TimelineEngine::replaceContent(Clip& clip, std::shared_ptr<const Movie> movie) {
  if (!movie || movie->root.frames.empty()) return clearContent(clip);
  clearContent(clip);
  clip.movie = std::move(movie);
  clip.timeline = &clip.movie->root;
  clip.frame = 0;
  clip.playing = true;
  executeFrame(clip, 0, true);
}

bool TimelineEngine::removeAt(Clip& parent, int depth) {
  auto it = parent.list.find(depth);
  if (it == parent.list.end()) return false;
  if (onScriptRemoving) {
    // The scripts it runs may change the list, or remove the parent: look again after them.
    Instance* was = it->second.get();
    std::weak_ptr<const bool> parentAlive = parent.alive;
    onScriptRemoving(*was);
    if (parentAlive.expired()) return true;
    it = parent.list.find(depth);
    if (it == parent.list.end() || it->second.get() != was) return true;
  }
  discard(parent, it);
  return true;
}

void TimelineEngine::swapDepths(Clip& parent, int from, int to) {
  if (from == to) return;
  auto a = parent.list.find(from);
  if (a == parent.list.end()) return;
  std::unique_ptr<Instance> moving = std::move(a->second);
  parent.list.erase(a);
  auto b = parent.list.find(to);
  if (b != parent.list.end()) {
    std::unique_ptr<Instance> other = std::move(b->second);
    parent.list.erase(b);
    other->depth = from;
    other->scripted = true;
    parent.list[from] = std::move(other);
  }
  moving->depth = to;
  moving->scripted = true;
  parent.list[to] = std::move(moving);
}

void TimelineEngine::gotoFrame(Clip& clip, int frame) {
  if (!clip.timeline) return;
  int n = (int)clip.timeline->frames.size();
  frame = std::clamp(frame, 0, n - 1);
  if (frame == clip.frame) return;
  if (frame > clip.frame) {
    for (int f = clip.frame + 1; f <= frame && !overBudget_; ++f) executeFrame(clip, f, f == frame);
  } else {
    rebuild(clip, frame);
  }
}

void TimelineEngine::advance(Clip& clip) {
  if (!clip.timeline || !clip.playing) return;
  int n = (int)clip.timeline->frames.size();
  if (n <= 1) return;
  gotoFrame(clip, clip.frame + 1 < n ? clip.frame + 1 : 0);
}


std::string dumpDisplayList(const DisplayList& list, int levels, int indent) {
  std::string out;
  char buf[512];
  for (const auto& [depth, inst] : list) {
    const Placement& p = inst->place;
    const CXForm& c = p.cxform;
    std::snprintf(buf, sizeof buf,
                  "%*sdepth=%d char=%u m=[%g %g %g %g %g %g] cx=[%d %d %d %d %d %d %d %d] "
                  "ratio=%u clip=%u blend=%d cache=%d",
                  indent, "", depth, p.characterId, p.matrix.a, p.matrix.b, p.matrix.c, p.matrix.d,
                  p.matrix.tx, p.matrix.ty, c.rMul, c.gMul, c.bMul, c.aMul, c.rAdd, c.gAdd, c.bAdd,
                  c.aAdd, p.ratio, p.clipDepth, (int)p.blend, (int)p.cacheAsBitmap);
    out += buf;
    if (!p.name.empty()) out += " name=" + p.name;
    if (inst->clip && inst->clip->timeline) out += " frame=" + std::to_string(inst->clip->frame);
    out += "\n";
    if (inst->clip && levels > 1) out += dumpDisplayList(inst->clip->list, levels - 1, indent + 2);
  }
  return out;
}

}  // namespace flash

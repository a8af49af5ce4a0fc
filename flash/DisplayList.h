// The display list and timelines: instances placed by PlaceObject tags, sprites playing
// their own timelines, buttons showing their up state, and the goto logic that rebuilds a
// timeline's display list exactly as playing to a frame would have left it.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "flash/Drawing.h"
#include "flash/Movie.h"

namespace flash {

// What a PlaceObject tag leaves at a depth.
struct Placement {
  uint16_t characterId = 0;
  Matrix matrix;
  CXForm cxform;
  uint16_t ratio = 0;
  std::string name;
  uint16_t clipDepth = 0;
  BlendMode blend = BlendMode::Normal;
  bool cacheAsBitmap = false;
  bool visible = true;
  // Bitmap filters in drawing order; timelines and scripts (the filters property) set them.
  FilterList filters;
  std::optional<RGBA> opaqueBackground;
  std::span<const uint8_t> clipActions;
  friend bool operator==(const Placement& a, const Placement& b) {
    return a.characterId == b.characterId && a.matrix == b.matrix && a.cxform == b.cxform &&
           a.ratio == b.ratio && a.name == b.name && a.clipDepth == b.clipDepth &&
           a.blend == b.blend && a.cacheAsBitmap == b.cacheAsBitmap && a.visible == b.visible &&
           a.filters == b.filters && a.opaqueBackground == b.opaqueBackground;
  }
};

struct Clip;

struct Instance {
  explicit Instance(size_t* counter) : liveCounter(counter) {
    if (liveCounter) ++*liveCounter;
  }
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  int depth = 0;
  Placement place;
  const Character* character = nullptr;
  std::unique_ptr<Clip> clip;  // sprites (own timeline) and buttons (their shown state)
  uint8_t buttonState = 1;     // buttons: the record state bit shown (1 up, 2 over, 4 down)
  uint64_t bornTick = 0;
  size_t* liveCounter = nullptr;
  bool scripted = false;  // made by a script: timeline gotos leave it alone
  // A character this instance owns: edit fields made or changed by scripts.
  std::unique_ptr<Character> owned;
  // Removed, but kept (at depth -32769 - depth) until its unload handlers have run; gone at
  // the next tick.
  bool unloading = false;
};

using DisplayList = std::map<int, std::unique_ptr<Instance>>;

// A timeline being played: the root movie or a sprite instance. Buttons use a Clip with no
// timeline to hold their state's children.
struct Clip {
  // The movie whose characters this clip's timeline places, when it is not the player's
  // own: a movie loaded into the clip (and every clip inside it) holds it here, so it lives
  // as long as something shows it. Declared first: it goes last, after the list.
  std::shared_ptr<const Movie> movie;
  const Timeline* timeline = nullptr;
  int frame = 0;
  bool playing = true;
  DisplayList list;
  Clip* parent = nullptr;  // the clip whose list holds this one; null for the root
  int level = 0;           // a root: the _level it is (0 the player's own movie)
  std::string rootName;    // a root: the _name scripts gave it (it has no placement)
  int nesting = 0;         // depth in the display tree (root 0)
  // Creation order over the whole movie (root 0): each frame, clips act newest first.
  uint64_t serial = 0;
  // Scripts and input hold clips across display-list changes that may delete them; they
  // keep this weakly and check it before every use.
  std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
  // What scripts drew into this clip, beneath its children.
  std::unique_ptr<Drawing> drawing;
  // setMask pairs, both held weakly: the clip whose shape masks this one, and the clip this
  // one masks (a clip masking a live one is not drawn itself).
  Clip* mask = nullptr;
  std::weak_ptr<const bool> maskAlive;
  Clip* maskee = nullptr;
  std::weak_ptr<const bool> maskeeAlive;
};

// The instance that places `clip` in its parent's list; null for a root.
Instance* instanceOf(const Clip& clip);

// Actions a frame asks to run, in the order the timeline reached them.
struct PendingAction {
  PendingAction(Clip* c = nullptr, std::weak_ptr<const bool> a = {}, std::span<const uint8_t> code = {},
                const char* m = nullptr, std::shared_ptr<const void> k = {})
      : clip(c), alive(std::move(a)), actions(code), method(m), keep(std::move(k)) {}
  Clip* clip = nullptr;
  std::weak_ptr<const bool> alive;  // expired once the clip is gone: the actions are dropped
  std::span<const uint8_t> actions;
  // Instead of `actions`: the clip's method of this name (onUnload, onLoad, onEnterFrame),
  // looked up when its turn comes.
  const char* method = nullptr;
  // The file `actions` lies in, held while they wait: a script may unload the movie.
  std::shared_ptr<const void> keep;
};

// A frame reached while playing that carries other tags (sounds): the player hands these on.
struct PendingFrameTags {
  Clip* clip = nullptr;
  std::weak_ptr<const bool> alive;
  int frame = 0;
  const Frame* tags = nullptr;
  // Set when the tags are a loaded movie's (held here while they wait), not the player's.
  std::shared_ptr<const Movie> loaded;
};

class TimelineEngine {
 public:
  TimelineEngine(const Movie& movie, std::function<void(const std::string&)> warn);

  // Shows frame 0 of `clip`'s timeline (a fresh root).
  void start(Clip& root);
  // One tick: every clip that existed before, newest first, starts its frame (enterFrame)
  // and advances; the root advances only when `advanceRoot`.
  void tick(Clip& root, bool advanceRoot);
  // Moves `clip` to `frame` with the display list as playing there would have left it.
  void gotoFrame(Clip& clip, int frame);
  // Shows a button instance in another state (1 up, 2 over, 4 down): its children become
  // that state's records; a child on the same depth with the same character is kept.
  void showButtonState(Instance& button, uint8_t state);
  // A loaded movie takes the place of `clip`'s content: its children leave (with their
  // unload events), and the clip plays `movie`'s timeline from its first frame. The clip
  // itself (name, depth, transform, script object) stays.
  void replaceContent(Clip& clip, std::shared_ptr<const Movie> movie);
  // Takes everything out of `clip`, as unloadMovie does: an empty clip of one frame.
  void clearContent(Clip& clip);
  // Roots of movies loaded into levels above 0, by level. A level being unloaded leaves at
  // the next tick.
  std::map<int, std::unique_ptr<Clip>> levels;
  Clip* level(int n) {
    auto it = levels.find(n);
    return it == levels.end() ? nullptr : it->second.get();
  }
  // The root of level `n` (> 0), made empty when it does not exist yet.
  Clip& makeLevel(int n);
  // Level `n` leaves at the next tick.
  void unloadLevel(int n);
  // The movie whose characters `clip` uses.
  const Movie& movieOf(const Clip& clip) const { return clip.movie ? *clip.movie : movie_; }
  // Starts a fresh work budget (each tick, start and input event gets one).
  void beginWork();

  // Instances scripts make and remove. `character` null: an empty clip. Returns null when
  // the budget or the character refuses.
  // `like`: a placement to copy (duplicates keep the source's looks and clip events).
  Instance* placeByScript(Clip& parent, int depth, const Character* character,
                          const std::string& name, const Placement* like = nullptr);
  bool removeAt(Clip& parent, int depth);
  // Moves the instance at `from` to `to`, swapping with whatever is there.
  void swapDepths(Clip& parent, int from, int to);
  // Called for every new sprite instance before its first frame runs (clip events), and
  // for every new button before its first state is shown (its generated name).
  std::function<void(Instance&)> onSpriteCreated;
  // Called for a sprite a script made, once it is in its parent's list.
  std::function<void(Instance&)> onScriptPlaced;
  // Called for every clip at the start of its frame in a tick, before it advances
  // (enterFrame events).
  std::function<void(Clip&)> onFrameStart;
  // Called for every instance leaving a display list; true keeps it while its unload
  // handlers run (they were queued).
  std::function<bool(Instance&)> onRemoving;
  // Called before a script removes an instance, while it still has its place: scripts may
  // run (the keyboard focus leaves it).
  std::function<void(Instance&)> onScriptRemoving;

  size_t liveObjects() const { return live_; }
  size_t* liveCounter() { return &live_; }
  std::vector<PendingAction>& pendingActions() { return actions_; }
  std::vector<PendingFrameTags>& pendingFrameTags() { return frameTags_; }

 private:
  bool spend();
  void executeFrame(Clip& clip, int frame, bool runActions);
  void applyPlace(Clip& clip, const PlaceCmd& c);
  void advance(Clip& clip);
  void rebuild(Clip& clip, int target);
  std::unique_ptr<Instance> create(const Placement& p, int depth, Clip& parent,
                                   const Character* given = nullptr, bool byScript = false);
  struct Ticked {
    Clip* clip;
    Instance* inst;  // null for the root
    std::weak_ptr<const bool> alive;
  };
  void collectClips(Clip& clip, Instance* inst, std::vector<Ticked>& out, int depth);
  void queueActions(Clip& clip, const Frame& f);
  void queueFrameTags(Clip& clip, const Frame& f);
  // Takes the instance at `it` out of `parent`'s list (kept aside while it unloads).
  void discard(Clip& parent, DisplayList::iterator it, bool events = true);
  void purgeUnloaded();
  void warnOnce(const std::string& s);

  const Movie& movie_;
  std::function<void(const std::string&)> warn_;
  std::set<std::string> warned_;
  size_t live_ = 0;
  uint64_t tick_ = 0;
  uint64_t serial_ = 0;
  uint64_t work_ = 0;
  bool overBudget_ = false;
  std::vector<PendingAction> actions_;
  SpriteChar emptySprite_;
  std::vector<PendingFrameTags> frameTags_;
  struct Unloading {
    Clip* parent;
    std::weak_ptr<const bool> alive;
    int depth;
  };
  std::vector<Unloading> unloading_;
  std::vector<int> levelsLeaving_;
};

// Readable dump of a display list, `levels` deep (1 = this list only), for tests and
// debugging: one line per instance with depth, character, placement and sprite frame.
std::string dumpDisplayList(const DisplayList& list, int levels, int indent = 0);

}  // namespace flash

// The script engine of one player: heap, globals, operand stack, registers, constant pool,
// budgets, and the interpreter loop that runs action lists on timelines.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "flash/Limits.h"
#include "flash/Types.h"
#include "flash/LoadHost.h"
#include "flash/avm1/Object.h"

namespace flash {
struct Clip;
struct Movie;
class TimelineEngine;
class DeviceFonts;
}  // namespace flash

namespace flash::avm1 {

// What scripts reach outside the engine. Fakes in tests.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual void trace(const std::string& line) = 0;
  // method: 0 none, 1 GET, 2 POST; fscommand: URLs are passed through as they are.
  virtual void getURL(const std::string& url, const std::string& target, int method) = 0;
  virtual void toggleQuality() {}
  virtual void stopSounds() {}
  virtual void warn(const std::string& message) = 0;
  virtual double timerMs() = 0;  // since the movie started
  virtual void setPlaying(Clip& clip, bool on);
  // Starts a load of `url` (checked by the host's rules). The answer comes back through
  // Vm::loadFinished between frames; 0 when nothing can load (no answer follows).
  virtual uint64_t startLoad(const std::string& url, LoadRequest request) {
    (void)url;
    (void)request;
    return 0;
  }
  // Runs `clip`'s clip-event handlers for `events` (kEventData...) now.
  virtual void clipEvent(Clip& clip, uint32_t events) {
    (void)clip;
    (void)events;
  }
  // The fonts the player draws device text with: scripts measure text with the same ones.
  virtual DeviceFonts* deviceFonts() { return nullptr; }
  // The keyboard focus highlights `target` (null: nothing): it takes the rolled-over place
  // the pointer otherwise holds, so the object there rolls out and `target` rolls over.
  // `now`: the roll events run at once; otherwise they wait in the action queue.
  virtual void highlight(Clip* target, bool now) {
    (void)target;
    (void)now;
  }
  // XMLSocket connections; null: connects fail.
  virtual SocketHost* sockets() { return nullptr; }
  // A movie or image loaded into a clip, read (ActionHost::readLoaded); null when it is
  // neither.
  virtual std::shared_ptr<const Movie> readLoaded(std::span<const uint8_t> data,
                                                  const std::string& url, std::string& error) {
    (void)data;
    (void)url;
    error = "loading into clips is not available";
    return nullptr;
  }
  // `clip` now plays a loaded movie: what the movie runs before its first frame.
  virtual void contentLoaded(Clip& clip) { (void)clip; }
};

// A load waiting for its answer: what receives it (LoadObject.cpp).
struct PendingLoad {
  enum Kind : uint8_t { Data, Variables, Movie } kind = Data;
  Value target;  // Data: the object whose onData gets the text; else the clip's object
  Value owner;   // Movie: the MovieClipLoader, if any
  std::string url;
};

// A script-level exception on its way to a catch block.
struct ScriptThrow {
  Value value;
};
// Ends every script of the current unit of work (budget, recursion, time).
struct ScriptHalt {
  std::string why;
};

struct Block {
  enum Kind : uint8_t { With, Try } kind = With;
  size_t start = 0, end = 0;  // the byte range the block covers now
  // Try
  uint8_t state = 0;  // 0 try body, 1 catch body, 2 finally body
  size_t catchStart = 0, catchEnd = 0, finallyStart = 0, finallyEnd = 0;
  bool catchInRegister = false;
  uint8_t catchRegister = 0;
  std::string catchName;
  // Pending after finally: 0 continue at `resume`, 1 rethrow `pending`, 2 return `pending`
  uint8_t after = 0;
  size_t resume = 0;
  Value pending;
};

struct Frame {
  std::span<const uint8_t> code;
  // Holds the file `code` lies in (a loaded movie may be unloaded while its code runs or
  // its functions live on).
  std::shared_ptr<const void> keep;
  size_t pc = 0;
  ScopePtr scope;
  Value thisVal;
  Object* target = nullptr;  // the timeline Play/Stop/GotoFrame act on (null: none)
  Object* base = nullptr;    // the timeline the list belongs to
  std::shared_ptr<const Pool> pool;
  int version = 5;
  std::vector<Value> regs;  // DefineFunction2's own registers
  Object* callee = nullptr;
  Object* arguments = nullptr;
  std::vector<Block> blocks;
  bool constructing = false;  // started by `new` (ASnew asks)
  bool done = false;
  Value result;
};

class Vm {
 public:
  Vm(ScriptHost& host, const Movie& movie, TimelineEngine& engine, Clip& root, const Limits& limits);
  ~Vm();
  Vm(const Vm&) = delete;
  Vm& operator=(const Vm&) = delete;

  // ---- Entry points for the timeline
  // A fresh budget: once per tick and per input event.
  void resetBudget();
  bool overBudget() const { return halted_; }
  void runActions(std::span<const uint8_t> code, Clip& clip);
  // Calls `obj[name]()` if it is a function (onEnterFrame, onLoad...).
  void callMethodIfAny(Object* obj, const std::string& name, std::vector<Value> args = {});
  void callFunction(Object* fn, Object* self, std::vector<Value> args);
  // Ends of a tick: timers due, the stack cleared, garbage collected.
  void runTimers();
  void endOfFrame();
  void collect();

  // ---- Conversions
  std::string toString(const Value& v);
  double toNumber(const Value& v);
  bool toBool(const Value& v);
  Value toPrimitive(const Value& v, bool preferString = false);
  Object* toObject(const Value& v);  // null for undefined/null
  Object* wrapPrimitive(const Value& v, Object* proto, Kind kind);
  Object* wrapByGlobal(const Value& v, const char* name, Object* proto, Kind kind, Object* builtin);
  // The player's numbered natives (ASnative).
  Object* nativeById(int group, int index);
  void registerNative(int group, int index, Object* fn);
  std::string typeOf(const Value& v);
  std::string traceString(const Value& v);

  // ---- Objects
  Object* newObject(Object* proto = nullptr);  // proto null: Object.prototype
  Object* newArray(const std::vector<Value>& items = {});
  Object* newNative(NativeFn fn, int tag = 0, int length = 0);
  Object* newScriptFunction(std::shared_ptr<FunctionCode> code, ScopePtr scope, Object* base);
  Object* protoOf(Object* o);
  void setProto(Object* o, Object* proto);
  // Property access with accessors, watchers, __resolve and clip properties.
  Value get(Object* o, const std::string& name);
  Value getMember(const Value& v, const std::string& name);  // primitives use their prototypes
  void set(Object* o, const std::string& name, const Value& v);
  void setMember(const Value& target, const std::string& name, const Value& v);
  // Plain own property, no setters (built-in definitions).
  void define(Object* o, const std::string& name, const Value& v, uint32_t flags = kDontEnum);
  void defineNative(Object* o, const std::string& name, NativeFn fn, int tag = 0, uint32_t flags = kDontEnum);
  Property* findOwn(Object* o, const std::string& name);
  Property* findProperty(Object* o, const std::string& name, Object** holder = nullptr);
  bool hasProperty(Object* o, const std::string& name);
  bool deleteProperty(Object* o, const std::string& name);
  bool visible(const Property& p) const;
  std::vector<std::string> enumerate(Object* o);
  bool instanceOf(Object* o, Object* ctor);
  // Getters, setters and watchers of one property nest only so deep; past that the property
  // acts as the value it holds (`ok` false).
  struct SpecialCall {
    SpecialCall(Vm& vm, Object* holder, const std::string& name);
    ~SpecialCall();
    SpecialCall(const SpecialCall&) = delete;
    SpecialCall& operator=(const SpecialCall&) = delete;
    Vm& vm;
    bool ok;
  };
  static constexpr int kMaxSpecialDepth = 65;
  void callSetter(Object* self, Object* holder, const std::string& name, Object* setter, const Value& v);
  // Stores into the property that holds the name, bypassing watchers and setters.
  void storeHeld(Object* o, const std::string& name, const Value& v);
  bool implementsInterface(Object* proto, Object* ctor, int depth);
  // Array helpers.
  void arrayPush(Object* a, const Value& v);
  Value arrayGet(Object* a, uint32_t i) { return get(a, std::to_string(i)); }
  uint32_t lengthOf(Object* o);

  // ---- Calls
  Value call(const Value& fn, const Value& self, std::vector<Value> args);
  Value callMethod(const Value& self, const std::string& name, std::vector<Value> args);
  Value construct(const Value& ctor, std::vector<Value> args);
  Value callSuperConstructor(Object* super, std::vector<Value> args);
  [[noreturn]] void throwValue(const Value& v) { throw ScriptThrow{v}; }

  // ---- Clips
  Object* clipObject(Clip& clip);
  Clip* toClip(const Value& v);
  std::string clipPath(Clip& clip);  // "_level0.a.b"
  std::string clipSlashPath(Clip& clip);  // "/a/b"
  Clip* resolvePath(Clip* base, const std::string& path, Frame* f);
  Value resolvePathValue(Frame& f, Object* start, const std::string& path);
  // `holder`, when given, receives the object the name was found on (a called function's this).
  Value getVariable(Frame& f, const std::string& name, Object** holder = nullptr);
  void setVariable(Frame& f, const std::string& name, const Value& v);
  void defineLocal(Frame& f, const std::string& name, const Value& v);
  void setTarget(Frame& f, Object* target);
  Clip& root() { return root_; }
  // _levelN: null when nothing is loaded there.
  Clip* levelClip(int n);
  // What _root means to code on `from`'s timeline: the root of its level, or the nearest
  // loaded movie above it that locks its root (_lockroot).
  Clip& rootFor(Clip* from);
  // "_level<digits>" (any case): its number; -1 for any other name.
  static int levelNumber(const std::string& name);
  TimelineEngine& engine() { return engine_; }
  const Movie& movie() const { return movie_; }
  // The movie `clip` belongs to: the player's own, or one loaded into it or a parent.
  const Movie& movieOf(const Clip& clip) const;
  ScriptHost& host() { return host_; }
  Frame* currentFrame() { return frames_.empty() ? nullptr : frames_.back(); }

  int version() const { return version_; }
  bool caseSensitive() const { return version_ >= 7; }
  const Limits& limits() const { return limits_; }
  void warnOnce(const std::string& m);

  // Globals and prototypes the built-ins share.
  Object* global = nullptr;
  Object* objectProto = nullptr;
  Object* functionProto = nullptr;
  Object* arrayProto = nullptr;
  Object* stringProto = nullptr;
  Object* numberProto = nullptr;
  Object* booleanProto = nullptr;
  Object* dateProto = nullptr;
  Object* clipProto = nullptr;
  Object* errorProto = nullptr;
  Object* objectCtor = nullptr;
  Object* arrayCtor = nullptr;
  Object* functionCtor = nullptr;

  struct Interval {
    int id = 0;
    Value fn;          // a function, or an object whose `method` is called
    std::string method;
    std::vector<Value> args;
    double period = 0, next = 0;
    bool once = false;
  };
  std::vector<Interval> intervals;
  int nextIntervalId = 1;
  std::unordered_map<std::string, Object*> registeredClasses;  // export name -> constructor
  // What scripts read of the keyboard and mouse (Key, Mouse, _xmouse) and where keyboard
  // input goes (Selection).
  struct InputState {
    bool down[256] = {};
    int lastCode = 0;
    uint32_t lastAscii = 0;
    float mouseX = 0, mouseY = 0;  // stage twips
    bool mouseDown = false;
    bool mouseVisible = true;
    bool focusRect = true;  // _focusrect: Enter and Space press the focused object
    // The focus was given by Tab or a script and the pointer has not moved since: only then
    // does the focused button or clip hear the keys.
    bool keyHighlight = false;
    Object* focus = nullptr;  // a clip's object (button, clip, text field); null: none
  } input;
  // Input objects the dispatch broadcasts through.
  Object* keyObject = nullptr;
  Object* mouseObject = nullptr;
  Object* selectionObject = nullptr;
  std::vector<Value> stack;
  Value globalRegs[4];
  std::shared_ptr<const Pool> pool = std::make_shared<Pool>();
  bool quit = false;  // fscommand("quit") was seen
  // The root has no placement: what scripts give it (colour, position, scale, visibility)
  // is kept here; its name is the clip's own rootName.
  CXForm rootColor;
  Matrix rootMatrix;
  bool rootVisible = true;
  // A clip's scale and rotation read back as scripts last set them (a negative scale, an
  // infinite one) while its matrix is still the one they made; otherwise they come from
  // the matrix. Held weakly, as clipSounds are.
  struct ClipGeometry {
    std::weak_ptr<const bool> alive;
    Matrix matrix;
    double xscale = 100, yscale = 100, rotation = 0, skew = 0;  // skew: radians
  };
  std::unordered_map<Clip*, ClipGeometry> clipGeometry;
  // The drawing quality scripts see (_quality, _highquality): 0 low, 1 medium, 2 high, 3 best.
  int quality = 2;
  int soundBufferSeconds = 5;  // _soundbuftime
  // Sound objects' settings: the movie's, and each clip's (held weakly).
  struct SoundTransform {
    int ll = 100, lr = 0, rl = 0, rr = 100, volume = 100;
  };
  struct ClipSound {
    std::weak_ptr<const bool> alive;
    SoundTransform transform;
  };
  SoundTransform movieSound;
  std::unordered_map<Clip*, ClipSound> clipSounds;
  std::map<uint64_t, PendingLoad> loads;
  // XMLSocket connections the host opened (XML.cpp): their events reach the socket objects
  // at the end of each tick.
  struct OpenSocket {
    Value socket;
    std::unique_ptr<SocketConnection> link;
    std::string partial;  // bytes after the last zero byte
    bool announced = false;  // onConnect(true) was sent
  };
  std::vector<OpenSocket> sockets;
  void pollSockets();
  // A load's answer, between frames (LoadObject.cpp).
  void loadFinished(uint64_t id, const LoadResponse& response);
  // MovieClipLoaders waiting to hear that their clip ran its first frame (onLoadInit).
  struct LoadInit {
    Value owner, target;
    std::weak_ptr<const bool> alive;
  };
  std::vector<LoadInit> loadInits;
  void loadInitsDue();

  // The interpreter (Interpreter.cpp and Ops*.cpp).
  Value execute(Frame& f);
  Value callScript(Object* fn, const Value& self, std::vector<Value>& args);
  Value pop();
  void push(Value v);
  // Where CallMethod found the method: `super` inside it starts one prototype further.
  Object* callHolder = nullptr;
  Value callMethodFound(const Value& self, const std::string& name, std::vector<Value> args);
  // A function called by name rather than on an object: it gets no `super`.
  Value callPlain(const Value& fn, const Value& self, std::vector<Value> args) {
    plainCallNext_ = true;
    return call(fn, self, std::move(args));
  }

 private:
  friend struct Ops;
  void checkBudget();
  bool opsBasic(uint8_t op, Frame& f, std::span<const uint8_t> operands);

 public:
  Value readRegister(Frame& f, int reg);
  void writeRegister(Frame& f, int reg, const Value& v);
  bool looseEquals(const Value& a, const Value& b);
  Value lessThan(const Value& a, const Value& b);
  Value add2(const Value& a, const Value& b);  // the + of SWF 5 and later
  double primitiveNumber(const Value& v);  // undefined when either is NaN
  uint64_t rng = 0x9E3779B97F4A7C15ull;
  uint32_t random();

 private:
  bool opsObjects(uint8_t op, Frame& f, std::span<const uint8_t> operands);
  bool opsTimeline(uint8_t op, Frame& f, std::span<const uint8_t> operands);
  void leaveBlock(Frame& f);
  void step(Frame& f);
  bool exitBlocks(Frame& f);
  bool handleThrow(Frame& f, const Value& v);
  void doReturn(Frame& f, const Value& v);
  void mark(Object* o, std::vector<Object*>& work);
  void markValue(const Value& v, std::vector<Object*>& work);
  void markScope(const ScopePtr& s, std::vector<Object*>& work);

  // Sets the version rules for the code about to run, and puts the caller's back after.
  struct VersionScope {
    VersionScope(int& at, int v) : at_(at), was_(at) { at_ = v; }
    ~VersionScope() { at_ = was_; }
    VersionScope(const VersionScope&) = delete;
    VersionScope& operator=(const VersionScope&) = delete;
    int& at_;
    int was_;
  };

  ScriptHost& host_;
  const Movie& movie_;
  TimelineEngine& engine_;
  Clip& root_;
  Limits limits_;
  int version_;
  std::vector<Object*> heap_;
  std::map<uint32_t, Object*> natives_;
  bool constructNext_ = false;  // the next script call is a construction
  bool plainCallNext_ = false;  // the next call is a plain function call: no `super`
  bool danglingThrow_ = false;  // a finally returned while its exception was on its way
  size_t lastLive_ = 0;
  std::unordered_map<Clip*, Object*> clipObjects_;
  std::vector<Frame*> frames_;
  std::vector<std::pair<Object*, uint32_t>> specials_;  // running getters, setters, watchers
  int callDepth_ = 0;
  struct CallLevel {
    explicit CallLevel(int& depth) : depth_(depth) { ++depth_; }
    ~CallLevel() { --depth_; }
    CallLevel(const CallLevel&) = delete;
    CallLevel& operator=(const CallLevel&) = delete;
    int& depth_;
  };
  CallLevel enterCall();
  uint64_t actions_ = 0;
  std::chrono::steady_clock::time_point started_;
  bool halted_ = false;
  std::vector<std::string> warned_;
};

void installGlobals(Vm& vm);

}  // namespace flash::avm1

// Script objects: an insertion-ordered property map with flags, accessors and watchers,
// plus what functions, arrays, primitive wrappers and movie clips carry. Objects live on
// the Vm's heap and are freed by its collector.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "flash/avm1/Value.h"

namespace flash {
struct Clip;
}

namespace flash::avm1 {

class Vm;
struct Object;

// ASSetPropFlags bits.
enum PropFlag : uint32_t {
  kDontEnum = 1,
  kDontDelete = 2,
  kReadOnly = 4,
  kOnlySwf6Up = 128,
  kIgnoreSwf6 = 256,
  kOnlySwf7Up = 1024,
  kOnlySwf8Up = 4096,
  kOnlySwf9Up = 8192,
  kOnlySwf10Up = 16384,
};
constexpr uint32_t kVersionFlags =
    kOnlySwf6Up | kIgnoreSwf6 | kOnlySwf7Up | kOnlySwf8Up | kOnlySwf9Up | kOnlySwf10Up;

struct Property {
  std::string name;
  Value value;
  Object* getter = nullptr;  // addProperty accessors
  Object* setter = nullptr;
  uint32_t flags = 0;
  bool accessor = false;
  uint32_t serial = 0;  // which property this is: a deleted and re-added one is another
};

class PropertyMap {
 public:
  Property* find(const std::string& name, bool caseSensitive);
  // The existing property or a new one at the end.
  Property& insert(const std::string& name, bool caseSensitive, bool* created = nullptr);
  bool erase(const std::string& name, bool caseSensitive);
  std::vector<Property>& all() { return props_; }
  const std::vector<Property>& all() const { return props_; }
  size_t size() const { return props_.size(); }

 private:
  void reindex(bool caseSensitive);
  std::vector<Property> props_;
  std::unordered_map<std::string, uint32_t> index_;  // built once the map grows
};

struct ScopeNode {
  Object* obj = nullptr;
  std::shared_ptr<ScopeNode> parent;
  bool with = false;
};
using ScopePtr = std::shared_ptr<ScopeNode>;

using Pool = std::vector<std::string>;

struct FunctionCode {
  std::string name;
  std::vector<std::string> params;
  std::vector<uint8_t> paramRegs;  // DefineFunction2: register per parameter (0: none)
  bool df2 = false;
  uint8_t registerCount = 0;
  uint16_t flags = 0;  // DefineFunction2 preload/suppress bits
  std::span<const uint8_t> body;
  std::shared_ptr<const void> keep;  // the file `body` lies in
  std::shared_ptr<const Pool> pool;
  int version = 5;
};

using NativeFn = Value (*)(Vm& vm, const Value& self, std::vector<Value>& args, Object* callee);

enum class Kind : uint8_t { Object, Function, Array, Boolean, Number, String, Date, Clip, Super, Arguments };

struct Watch {
  std::string name;
  Object* callback = nullptr;
  Value data;
};

struct Object {
  Kind kind = Kind::Object;
  bool marked = false;
  PropertyMap props;
  // Functions
  std::shared_ptr<FunctionCode> code;
  NativeFn native = nullptr;
  NativeFn nativeConstruct = nullptr;  // `new` on a native that behaves differently
  int nativeTag = 0;
  ScopePtr scope;
  Object* baseClip = nullptr;  // the timeline a SWF 6+ function was defined on
  // Arrays
  uint32_t length = 0;
  // Boolean, Number, String, Date wrappers
  Value primitive;
  // Movie clips (a weak link: the display list owns the clip)
  Clip* clip = nullptr;
  std::weak_ptr<const bool> clipAlive;
  // super: the prototype to look methods up in and the `this` to call them on
  Object* superProto = nullptr;
  Value superThis;
  // How many prototypes up from `this` super() looks for __constructor__ (-1: in superBase),
  // counted when it is called: the object's prototypes may have changed since.
  int superDepth = -1;
  Object* superBase = nullptr;
  std::vector<Watch> watches;
  // Native state of a few classes (intervals' ids, text formats...), and which class made
  // it when more than one kind keeps state there (0: none).
  std::vector<Value> slots;
  int classTag = 0;

  bool isFunction() const { return kind == Kind::Function; }
  Clip* liveClip() const { return clip && !clipAlive.expired() ? clip : nullptr; }
};

}  // namespace flash::avm1

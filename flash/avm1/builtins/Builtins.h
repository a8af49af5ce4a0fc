// Registration of the built-in classes and the hooks the core needs from them.
#pragma once
#include <string>
#include <vector>

#include "flash/Types.h"
#include "flash/avm1/Vm.h"

namespace flash {
struct Instance;
struct EditTextChar;
}  // namespace flash

namespace flash::avm1 {

void installObject(Vm& vm);
// A function as the player's own script defines it: it carries a prototype object
// (Native.cpp).
Object* scriptFunction(Vm& vm, NativeFn fn, int tag = 0);
void installFunction(Vm& vm);
void installArray(Vm& vm);
void installString(Vm& vm);
void defineStringLength(Vm& vm, Object* o);
void installNumberBoolean(Vm& vm);
void installMath(Vm& vm);
// ASnative(200, n) for a number the Math table does not use.
Object* mathNativeFallback(Vm& vm);
void installDate(Vm& vm);
void installMovieClip(Vm& vm);
void installMisc(Vm& vm);
void installGeom(Vm& vm);  // flash.geom
void installColor(Vm& vm);
void installSound(Vm& vm);
// The colour transform of a clip (the root's own too); null for none.
CXForm* clipColor(Vm& vm, Clip& clip);
void installFilterClasses(Vm& vm);  // flash.filters
void installSystemObjects(Vm& vm);  // devices, storage, connections, context menus
// TextSnapshot: made from a clip's static text, read by count and range.
Value textSnapshotCtor(Vm& vm, const Value& self, std::vector<Value>& args, Object* fn);
Value textSnapshotGetCount(Vm& vm, const Value& self, std::vector<Value>& args, Object* fn);
Value textSnapshotGetText(Vm& vm, const Value& self, std::vector<Value>& args, Object* fn);
Value textSnapshotFindText(Vm& vm, const Value& self, std::vector<Value>& args, Object* fn);
Value mcGetTextSnapshot(Vm& vm, const Value& self, std::vector<Value>& args, Object* fn);
void installExternalInterface(Vm& vm);  // flash.external (ExternalInterface.cpp)
void installNetClasses(Vm& vm);  // FileReference(List), NetConnection, NetStream (NetClasses.cpp)
void installSystem(Vm& vm);         // System and the Stage's display settings (SystemClass.cpp)
// _global.flash.<name>, made on first use.
Object* packageObject(Vm& vm, const std::string& name);
// Key and Mouse (Input.cpp), after AsBroadcaster; broadcastInput sends `event` to the
// listeners of one of them.
void installInput(Vm& vm);
void broadcastInput(Vm& vm, Object* source, const char* event);
void installSelection(Vm& vm);  // Selection.cpp
void installLoading(Vm& vm);  // LoadVars, MovieClipLoader, the clips' load methods
void installNativeTable(Vm& vm);  // last: numbers and flags for what the others defined

// Clip properties that are not stored (_x, _name, children...). True when `name` is one.
bool clipGet(Vm& vm, Object* clip, const std::string& name, Value& out);
bool clipSet(Vm& vm, Object* clip, const std::string& name, const Value& v);
// Get/SetProperty by index.
Value clipGetIndex(Vm& vm, Clip& clip, int index);
void clipSetIndex(Vm& vm, Clip& clip, int index, const Value& v);
// Timeline control shared by actions and MovieClip methods.
void clipGoto(Vm& vm, Clip& clip, const Value& frame, bool play);
std::vector<std::string> clipChildNames(Vm& vm, Clip& clip);
// The display-list entry holding `clip` (null for the root).
Instance* clipInstance(Clip& clip);
// What `clip` draws, children included, through `m` (twips).
RectF clipBounds(Clip& clip, const Matrix& m);
// The clip's coordinates to the stage's.
Matrix clipWorldMatrix(Clip& clip);

// Edit fields (TextField.cpp): a clip standing for an edit field, its properties, and
// createTextField.
void installTextField(Vm& vm);
EditTextChar* textFieldChar(Clip& clip);
bool isTextField(Clip& clip);
bool textFieldGet(Vm& vm, Clip& clip, const std::string& name, Value& out);
bool textFieldSet(Vm& vm, Clip& clip, const std::string& name, const Value& v);
// Whether `name` is a property an edit field sets itself.
bool textFieldProperty(Vm& vm, const std::string& name);
// The mouse wheel turned `lines` notches over the field (positive: up, towards its first
// line): it scrolls that many lines, within 1..maxscroll, unless mouseWheelEnabled is off.
// True when the field moved.
bool wheelScroll(Vm& vm, Clip& clip, int lines);
Value createTextField(Vm& vm, Clip& parent, std::vector<Value>& args);
// Fields with a variable: new ones take its value (or give it theirs), the others show
// what a timeline variable holds now. Before scripts run and at the end of a tick.
void syncTextVariables(Vm& vm);

// Loading (LoadObject.cpp). installLoadMethods puts the shared load/send/sendAndLoad
// routine on a prototype (LoadVars and XML share the function objects; `own` gives the
// prototype functions of its own, as the style sheet's load is). getUrlLoads handles GetURL2's load modes and
// targets "_levelN"; false when the call is a plain getURL for the host.
void installLoadMethods(Vm& vm, Object* proto, uint32_t flags = kDontEnum, bool own = false);
// What the default onData of LoadVars and XML does: undefined data is a failed load
// (onLoad(false)); otherwise `reader` (decode, parseXML) takes the text, loaded is set and
// onLoad(true) follows.
Value receiveLoadedData(Vm& vm, const Value& self, const Value& data, const char* reader);
// getBytesLoaded (tag 0) / getBytesTotal (tag 1), and addRequestHeader, of LoadVars and XML.
Value loadObjectBytes(Vm& vm, const Value& self, std::vector<Value>& args, Object* callee);
Value loadObjectAddRequestHeader(Vm& vm, const Value& self, std::vector<Value>& args, Object* callee);

// XMLNode, XML, XMLSocket (XML.cpp); before installLoading. xmlEscapeNative is ASnative 100,5.
void installXml(Vm& vm);
Value xmlEscapeNative(Vm& vm, const Value& self, std::vector<Value>& args, Object* callee);
bool getUrlLoads(Vm& vm, Frame& f, const std::string& url, const Value& target, int flags);

// Arrays (Array.cpp): the side effects of storing `name` on array `a` before the store (an
// index past the end grows the length, a new length drops the elements past it), and setting
// the length from native code.
void arrayWillStore(Vm& vm, Object* a, const std::string& name, const Value& v);
void arraySetLength(Object* a, int64_t n);

// Argument helper: args[i] or undefined.
inline Value arg(const std::vector<Value>& a, size_t i) { return i < a.size() ? a[i] : Value(); }

}  // namespace flash::avm1

// XMLNode, XML and XMLSocket. A node is a script object whose native state sits in its
// slots; children are kept there in order, each child knowing its parent and its position,
// so sibling look-ups stay constant-time. The script-visible childNodes and attributes
// objects are made on first use and kept in step with the tree. Every walk over a tree
// (serialising, cloning, parsing) uses an explicit stack: a deep document cannot exhaust
// the native one, and objects are freed one by one by the collector.
#include <algorithm>
#include <cmath>

#include "flash/avm1/builtins/Builtins.h"
#include "flash/avm1/builtins/XmlText.h"

namespace flash::avm1 {

namespace {

// Implements the script classes XMLNode, XML and XMLSocket. A node is an object tagged kNodeTag or
// kDocTag whose fixed slots hold its type, name, value, parent, attributes object, lazily made
// childNodes array and position; its children take the slots after those, and for a document they
// come after its extra settings slots. Scripts change a live tree only through attach and detach,
// which renumber positions and refresh the childNodes mirror; appendFresh builds new trees without
// that work, and the caller resyncs. Sockets are entries in vm.sockets: connect registers one,
// pollSockets announces it, delivers its zero-terminated messages and reports a close by the peer,
// and a failed connect schedules a one-shot onConnect(false).
constexpr int kNodeTag = 40;  // an XMLNode
constexpr int kDocTag = 41;   // an XML document (a node with the document's settings)

// Slots of every node.
constexpr size_t kType = 0, kName = 1, kValue = 2, kParent = 3, kAttrs = 4, kChildArray = 5, kPos = 6, kNodeFields = 7;
// Further slots of a document.
constexpr size_t kIgnoreWhite = 7, kStatus = 8, kXmlDecl = 9, kDocType = 10, kLoaded = 11, kIdMap = 12,
                 kContentType = 13, kDocFields = 14;

// Returns null for any other object, so every native below checks it first; the slot-count test
// keeps the fixed-slot reads that follow in range.
Object* nodeOf(const Value& v) {
  Object* o = v.obj();
  return o && (o->classTag == kNodeTag || o->classTag == kDocTag) && o->slots.size() >= kNodeFields ? o : nullptr;
}
// A document also needs its settings slots, so this requires kDocFields slots rather than
// kNodeFields.
Object* docOf(const Value& v) {
  Object* o = nodeOf(v);
  return o && o->classTag == kDocTag && o->slots.size() >= kDocFields ? o : nullptr;
}
// Children start right after the fixed slots, at index 7 for a node and 14 for a document; a
// document with 16 slots therefore has 2 children.
size_t firstChild(const Object* n) { return n->classTag == kDocTag ? kDocFields : kNodeFields; }
size_t childCount(const Object* n) { return n->slots.size() - firstChild(n); }
Object* childAt(Object* n, size_t i) { return n->slots[firstChild(n) + i].obj(); }
Object* parentOf(Object* n) { return n->slots[kParent].obj(); }
// Type 1 is an element; serialize treats every other type as text.
bool isElement(const Object* n) { return n->slots[kType].n == 1; }

// Reassigning every slot to null also drops any children the object held before.
void initNode(Object* o, int tag, double type, const Value& name, const Value& value) {
  o->classTag = tag;
  o->slots.assign(tag == kDocTag ? kDocFields : kNodeFields, Value::null());
  o->slots[kType] = Value(type);
  o->slots[kName] = name;
  o->slots[kValue] = value;
  o->slots[kPos] = Value(0);
}

// XMLNode.prototype is looked up at each call, so a script that replaced it gets its own
// prototype; if XMLNode is not an object, the node has a null prototype.
Object* newNode(Vm& vm, double type, const Value& name, const Value& value) {
  Object* proto = nullptr;
  if (Object* ctor = vm.get(vm.global, "XMLNode").obj()) proto = vm.get(ctor, "prototype").obj();
  Object* o = vm.newObject(proto);
  initNode(o, kNodeTag, type, name, value);
  return o;
}

// The childNodes array, if made, mirrors the children again.
void syncChildArray(Vm& vm, Object* n) {
  // Only an array that has already been made is rebuilt: length is set to 0, then every child is
  // pushed again, so each change costs one pass over the children.
  Object* arr = n->slots[kChildArray].obj();
  if (!arr) return;
  const size_t count = childCount(n);
  vm.set(arr, "length", Value(0));
  for (size_t i = 0; i < count; ++i) vm.arrayPush(arr, Value(childAt(n, i)));
}

// After an insert or erase at `from`, only the children from there on change position.
void renumber(Object* n, size_t from) {
  for (size_t i = from; i < childCount(n); ++i)
    if (Object* c = childAt(n, i)) c->slots[kPos] = Value((double)i);
}

void detach(Vm& vm, Object* child) {
  Object* p = parentOf(child);
  if (!p) return;
  const size_t pos = (size_t)child->slots[kPos].n;
  // The child is erased only if its stored position still points at it; the parent link is cleared
  // in either case.
  if (pos < childCount(p) && childAt(p, pos) == child) {
    p->slots.erase(p->slots.begin() + (ptrdiff_t)(firstChild(p) + pos));
    renumber(p, pos);
    syncChildArray(vm, p);
  }
  child->slots[kParent] = Value::null();
}

// A fresh `child` after the children of `n` (building a tree: no checks needed).
void appendFresh(Object* n, Object* child) {
  // Skips renumbering and the childNodes refresh: parseInto resyncs afterwards, and a fresh copy
  // from cloneTree has no childNodes array yet.
  child->slots[kParent] = Value(n);
  child->slots[kPos] = Value((double)childCount(n));
  n->slots.push_back(Value(child));
}

// `child` at `pos` of `n`. The player moves no node: one that has a parent stays where it
// is (removeNode first), and none goes under itself.
bool attach(Vm& vm, Object* n, Object* child, size_t pos) {
  // The walk from n up through its ancestors rejects cycles: appending a node under its own
  // grandchild meets that node on the way up.
  if (parentOf(child)) return false;
  for (Object* a = n; a; a = parentOf(a))
    if (a == child) return false;
  // A position past the end appends.
  pos = std::min(pos, childCount(n));
  n->slots.insert(n->slots.begin() + (ptrdiff_t)(firstChild(n) + pos), Value(child));
  child->slots[kParent] = Value(n);
  renumber(n, pos);
  syncChildArray(vm, n);
  return true;
}

Object* attributesOf(Vm& vm, Object* n) {
  // Made on first use, so the attributes getter always returns an object.
  if (!n->slots[kAttrs].obj()) n->slots[kAttrs] = Value(vm.newObject());
  return n->slots[kAttrs].obj();
}

// The attributes in the order toString writes them.
std::vector<std::pair<std::string, std::string>> attributeList(Vm& vm, Object* n) {
  std::vector<std::pair<std::string, std::string>> out;
  Object* attrs = n->slots[kAttrs].obj();
  if (!attrs) return out;
  // Values are converted to strings on every call, in the order enumerate yields the names.
  for (const std::string& name : vm.enumerate(attrs)) out.emplace_back(name, vm.toString(vm.get(attrs, name)));
  return out;
}

std::string serialize(Vm& vm, Object* root) {
  std::string out;
  // Only a document root writes its xmlDecl and docTypeDecl, before the tree and without escaping.
  if (Object* d = docOf(Value(root))) {
    if (!d->slots[kXmlDecl].isNullish()) out += vm.toString(d->slots[kXmlDecl]);
    if (!d->slots[kDocType].isNullish()) out += vm.toString(d->slots[kDocType]);
  }
  auto name = [&](Object* n) { return n->slots[kName].isNullish() ? std::string() : vm.toString(n->slots[kName]); };
  // Writes a node's opening text and returns whether it needs a stack frame, meaning it has
  // children to walk and a close to write.
  auto open = [&](Object* n) {
    if (!isElement(n)) {
      if (!n->slots[kValue].isNullish()) out += xmlEscape(vm.toString(n->slots[kValue]));
      return false;
    }
    if (n->slots[kName].isNullish()) return true;  // a nameless node writes only its children
    const std::string nm = name(n);
    out += '<' + nm;
    for (auto& [k, v] : attributeList(vm, n)) out += ' ' + k + "=\"" + xmlEscape(v) + '"';
    // An element "a" with no children writes "<a />" and returns false, so close is never called
    // for it.
    out += childCount(n) ? ">" : " />";
    return childCount(n) > 0;
  };
  auto close = [&](Object* n) {
    // Only nodes that were pushed reach this; a nameless element is pushed but writes no closing
    // tag.
    if (!n->slots[kName].isNullish()) out += "</" + name(n) + '>';
  };
  struct Step {
    Object* node;
    size_t next;
  };
  std::vector<Step> stack;
  if (open(root)) stack.push_back({root, 0});
  while (!stack.empty()) {
    Step& s = stack.back();
    if (s.next >= childCount(s.node)) {
      close(s.node);
      stack.pop_back();
      continue;
    }
    // The counter on `s` is advanced before push_back, which may reallocate the stack and leave
    // `s` dangling.
    Object* c = childAt(s.node, s.next++);
    if (c && open(c)) stack.push_back({c, 0});
    // Stops once the output passes the string limit, so the result can end inside the tree with
    // tags still open.
    if (out.size() > vm.limits().maxStringBytes) break;
  }
  return out;
}

void copyAttributes(Vm& vm, Object* from, Object* to) {
  Object* src = from->slots[kAttrs].obj();
  if (!src) return;
  Object* dst = attributesOf(vm, to);
  std::vector<std::string> names = vm.enumerate(src);
  // Set in reverse because enumeration runs newest first, so the copy enumerates its attributes in
  // the same order as the source.
  for (auto it = names.rbegin(); it != names.rend(); ++it) vm.set(dst, *it, vm.get(src, *it));
}

// Copies type, name, value and attributes but no parent, so the clone is detached; a shallow clone
// is just the top copy.
Object* cloneTree(Vm& vm, Object* root, bool deep) {
  auto copyOne = [&](Object* n) {
    Object* c = newNode(vm, n->slots[kType].n, n->slots[kName], n->slots[kValue]);
    copyAttributes(vm, n, c);
    return c;
  };
  Object* top = copyOne(root);
  if (!deep) return top;
  // Each original child is appended to its copy in one loop, so every copy keeps its children in
  // order even though subtrees are visited last-in first-out.
  std::vector<std::pair<Object*, Object*>> work{{root, top}};  // original, copy
  while (!work.empty()) {
    auto [orig, copy] = work.back();
    work.pop_back();
    for (size_t i = 0; i < childCount(orig); ++i) {
      Object* oc = childAt(orig, i);
      // Empty child slots are skipped, so a copy can have fewer children than its original.
      if (!oc) continue;
      Object* cc = copyOne(oc);
      appendFresh(copy, cc);
      work.emplace_back(oc, cc);
    }
  }
  return top;
}

// ---- XMLNode

enum NodeProp {
  // The order matches kProps, and each index is the nativeTag its getter is made with.
  kPropType, kPropName, kPropValue, kPropAttributes, kPropChildNodes, kPropFirst, kPropLast, kPropParent,
  kPropPrevious, kPropNext, kPropPrefix, kPropLocalName, kPropNamespace
};

Value nodeGet(Vm& vm, const Value& self, std::vector<Value>&, Object* callee);
Value nodeSet(Vm& vm, const Value& self, std::vector<Value>& a, Object* callee);

// Inserts accessor properties straight into the prototype's table; only nodeName and nodeValue get
// setters, and the rest have none.
void addNodeAccessors(Vm& vm, Object* proto) {
  static const char* const kProps[] = {"nodeType", "nodeName", "nodeValue", "attributes", "childNodes",
                                       "firstChild", "lastChild", "parentNode", "previousSibling",
                                       "nextSibling", "prefix", "localName", "namespaceURI"};
  // 13 is the number of names in kProps and of NodeProp members.
  for (int i = 0; i < 13; ++i) {
    Property& p = proto->props.insert(kProps[i], vm.caseSensitive());
    p.accessor = true;
    p.getter = vm.newNative(nodeGet, i);
    p.setter = i == kPropName || i == kPropValue ? vm.newNative(nodeSet, i) : nullptr;
    p.value = Value();
    p.flags = 0;
  }
}

Value nodeCtor(Vm& vm, const Value& self, std::vector<Value>& a, Object* callee) {
  Object* o = self.obj();
  if (!o) return {};
  // The first node a script makes puts the node properties on the prototype of that moment.
  if (callee->slots.empty()) {
    // Pushing a slot marks this constructor object as having run, so the check happens once per
    // constructor.
    callee->slots.push_back(Value(true));
    // Skipped when the prototype already owns nodeType, as the one installXml sets up does.
    if (Object* proto = vm.get(callee, "prototype").obj(); proto && !vm.findOwn(proto, "nodeType"))
      addNodeAccessors(vm, proto);
  }
  // With no arguments the object gets no node slots, so nodeOf rejects it and every node method on
  // it returns undefined.
  if (a.empty()) return {};
  double type = vm.toNumber(a[0]);
  Value text = a.size() > 1 ? Value(vm.toString(a[1])) : Value::null();
  // Only type 1 makes an element named by the text; any other number makes a type-3 text node
  // holding it, so new XMLNode(7, "x") is a text node.
  if (type == 1)
    initNode(o, kNodeTag, 1, text, Value::null());
  else
    initNode(o, kNodeTag, 3, Value::null(), text);
  return {};
}


std::string nameOf(Vm& vm, Object* n) { return n->slots[kName].isNullish() ? "" : vm.toString(n->slots[kName]); }

// Prefix and local name: split at the first colon unless nothing follows it.
std::pair<std::string, std::string> splitName(const std::string& name) {
  // "a:b" gives ("a", "b"), "a:b:c" gives ("a", "b:c"), ":b" gives ("", "b"), and "a:" stays whole
  // as ("", "a:").
  size_t colon = name.find(':');
  if (colon == std::string::npos || colon + 1 == name.size()) return {"", name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// The namespace declared for `prefix` on `n` or its ancestors; null when none is.
Value namespaceFor(Vm& vm, Object* n, const std::string& prefix) {
  // An empty prefix looks for the default "xmlns"; the walk starts at n, so the nearest
  // declaration wins.
  const std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
  for (; n; n = parentOf(n)) {
    Object* attrs = n->slots[kAttrs].obj();
    if (attrs && vm.findOwn(attrs, attr)) return Value(vm.toString(vm.get(attrs, attr)));
  }
  return Value::null();
}

Value nodeGet(Vm& vm, const Value& self, std::vector<Value>&, Object* callee) {
  Object* n = nodeOf(self);
  if (!n) return {};
  Object* parent = parentOf(n);
  // Read even for a node without a parent, but used only when there is one.
  const size_t pos = (size_t)n->slots[kPos].n;
  switch (callee->nativeTag) {
    case kPropType: return n->slots[kType];
    case kPropName: return n->slots[kName];
    case kPropValue: return n->slots[kValue];
    case kPropAttributes: return Value(attributesOf(vm, n));
    case kPropChildNodes:
      // The array is made and filled on first read, then kept in step by attach, detach and
      // parseInto; the same object is returned every time, so a script's edits to it are
      // overwritten by the next change.
      if (!n->slots[kChildArray].obj()) {
        n->slots[kChildArray] = Value(vm.newArray());
        syncChildArray(vm, n);
      }
      return n->slots[kChildArray];
    case kPropFirst: return childCount(n) ? Value(childAt(n, 0)) : Value::null();
    case kPropLast: return childCount(n) ? Value(childAt(n, childCount(n) - 1)) : Value::null();
    case kPropParent: return parent ? Value(parent) : Value::null();
    // Siblings come from the stored position, with no search through the parent.
    case kPropPrevious: return parent && pos > 0 ? Value(childAt(parent, pos - 1)) : Value::null();
    case kPropNext: return parent && pos + 1 < childCount(parent) ? Value(childAt(parent, pos + 1)) : Value::null();
    case kPropPrefix:
    case kPropLocalName: {
      if (n->slots[kName].isNullish()) return Value::null();
      auto [prefix, local] = splitName(nameOf(vm, n));
      // An unprefixed name has "" as its prefix and the whole name as its local name.
      return Value(callee->nativeTag == kPropPrefix ? prefix : local);
    }
    case kPropNamespace: {
      if (n->slots[kName].isNullish()) return Value::null();
      Value ns = namespaceFor(vm, n, splitName(nameOf(vm, n)).first);
      // An undeclared namespace reads as "" here, while getNamespaceForPrefix returns null for it.
      return ns.type == Type::Null ? Value("") : ns;
    }
  }
  return {};
}

Value nodeSet(Vm& vm, const Value& self, std::vector<Value>& a, Object* callee) {
  Object* n = nodeOf(self);
  // Undefined is ignored; any other value is stored as a string, so nodeValue = 5 stores "5".
  if (!n || arg(a, 0).isUndefined()) return {};
  Value v(vm.toString(a[0]));
  if (callee->nativeTag == kPropName) n->slots[kName] = v;
  if (callee->nativeTag == kPropValue) n->slots[kValue] = v;
  return {};
}

Value nodeAppendChild(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Object* n = nodeOf(self);
  Object* c = nodeOf(arg(a, 0));
  // Nothing is reported when attach refuses a node.
  if (n && c) attach(vm, n, c, childCount(n));
  return {};
}

Value nodeInsertBefore(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Object* n = nodeOf(self);
  Object* c = nodeOf(arg(a, 0));
  Object* before = nodeOf(arg(a, 1));
  // `before` must be a child of this node now; inserting a node before itself is rejected.
  if (!n || !c || !before || parentOf(before) != n || c == before) return {};
  // The new node takes before's position, so `before` moves one place right.
  attach(vm, n, c, (size_t)before->slots[kPos].n);
  return {};
}

Value nodeRemoveNode(Vm& vm, const Value& self, std::vector<Value>&, Object*) {
  if (Object* n = nodeOf(self)) detach(vm, n);
  return {};
}

Value nodeCloneNode(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Object* n = nodeOf(self);
  // The clone is deep only when the first argument converts to true.
  return n ? Value(cloneTree(vm, n, vm.toBool(arg(a, 0)))) : Value();
}

Value nodeHasChildNodes(Vm&, const Value& self, std::vector<Value>&, Object*) {
  Object* n = nodeOf(self);
  // An object that is not a node gets undefined, not false.
  return n ? Value(childCount(n) > 0) : Value();
}

Value nodeToString(Vm& vm, const Value& self, std::vector<Value>&, Object*) {
  Object* n = nodeOf(self);
  return n ? Value(serialize(vm, n)) : Value();
}

Value nodeNamespaceForPrefix(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Object* n = nodeOf(self);
  if (!n) return {};
  if (a.empty()) return Value::null();
  return namespaceFor(vm, n, vm.toString(a[0]));
}

// Searches from n upward; at each node the first xmlns attribute whose value equals the URI wins:
// "xmlns" gives "" and "xmlns:p" gives "p", while a name such as "xmlnsX" matches neither and the
// search goes on.
Value nodePrefixForNamespace(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Object* n = nodeOf(self);
  if (!n || a.empty()) return {};
  const std::string uri = vm.toString(a[0]);
  for (; n; n = parentOf(n)) {
    Object* attrs = n->slots[kAttrs].obj();
    if (!attrs) continue;
    for (const std::string& name : vm.enumerate(attrs)) {
      if (name.compare(0, 5, "xmlns") != 0 || vm.toString(vm.get(attrs, name)) != uri) continue;
      if (name.size() == 5) return Value("");
      if (name[5] == ':') return Value(name.substr(6));
    }
  }
  return Value::null();
}

// ---- XML

// The document settings live on XML.prototype as accessors the first construction adds.
enum DocProp { kDocIgnoreWhite, kDocStatus, kDocXmlDecl, kDocDocType, kDocLoaded, kDocContentType };
// Maps each DocProp, which is also the accessor's nativeTag, to its slot: status (1) reads slot 8.
constexpr size_t kDocSlot[] = {kIgnoreWhite, kStatus, kXmlDecl, kDocType, kLoaded, kContentType};

Value docGet(Vm&, const Value& self, std::vector<Value>&, Object* callee) {
  Object* d = docOf(self);
  return d ? d->slots[kDocSlot[callee->nativeTag]] : Value();
}

Value docSet(Vm& vm, const Value& self, std::vector<Value>& a, Object* callee) {
  Object* d = docOf(self);
  if (!d || a.empty()) return {};
  Value& slot = d->slots[kDocSlot[callee->nativeTag]];
  // The player reads every new setting as text first, whatever it then makes of it.
  if (a[0].isObject() && (callee->nativeTag == kDocIgnoreWhite || callee->nativeTag == kDocLoaded ||
                          callee->nativeTag == kDocStatus))
    (void)vm.toString(a[0]);
  // The result of the text conversion above is discarded. After it, status = 3.7 stores 3, loaded
  // = undefined stores undefined, an undefined contentType leaves the old value, and xmlDecl or
  // docTypeDecl set to undefined reset to undefined.
  switch (callee->nativeTag) {
    case kDocIgnoreWhite: slot = Value(vm.toBool(a[0])); break;
    case kDocLoaded: slot = a[0].isUndefined() ? Value() : Value(vm.toBool(a[0])); break;
    case kDocContentType:
      if (!a[0].isUndefined()) slot = Value(vm.toString(a[0]));
      break;
    case kDocStatus: slot = Value((double)toInt32(vm.toNumber(a[0]))); break;
    default: slot = a[0].isUndefined() ? Value() : Value(vm.toString(a[0]));
  }
  return {};
}

// Unlike the node properties, all six settings can be read and written.
void addDocAccessors(Vm& vm, Object* proto) {
  static const char* const kNames[] = {"ignoreWhite", "status", "xmlDecl", "docTypeDecl", "loaded", "contentType"};
  for (int i = 0; i < 6; ++i) {
    Property& p = proto->props.insert(kNames[i], vm.caseSensitive());
    p.accessor = true;
    p.getter = vm.newNative(docGet, i);
    p.setter = vm.newNative(docSet, i);
    p.value = Value();
    p.flags = 0;
  }
}

void parseInto(Vm& vm, Object* d, const std::string& text) {
  // The old children lose their parent links, and the resize below drops them from the document,
  // before the new tree is built.
  for (size_t i = childCount(d); i-- > 0;)
    if (Object* c = childAt(d, i)) c->slots[kParent] = Value::null();
  d->slots.resize(kDocFields);
  d->slots[kXmlDecl] = Value();
  d->slots[kDocType] = Value();
  const Limits& lim = vm.limits();
  // ignoreWhite is read through a property get, so a value or accessor a script set is honoured.
  XmlParse r = parseXmlText(text, vm.toBool(vm.get(d, "ignoreWhite")), lim.maxXmlDepth, lim.maxXmlNodes);
  // An over-budget result is still applied, and its status is stored.
  if (r.status == kXmlOutOfMemory) vm.warnOnce("XML document over the size or depth budget");
  d->slots[kStatus] = Value(r.status);
  if (r.hasXmlDecl) d->slots[kXmlDecl] = Value(r.xmlDecl);
  if (r.hasDocType) d->slots[kDocType] = Value(r.docTypeDecl);
  Object* idMap = nullptr;
  // From version 8, id attributes go into one idMap object that is made once and kept across
  // parses, so ids from an earlier parse stay; earlier versions set them as properties of the
  // document itself.
  if (vm.version() >= 8) {
    idMap = d->slots[kIdMap].obj();
    if (!idMap) {
      idMap = vm.newObject();
      d->slots[kIdMap] = Value(idMap);
      vm.define(d, "idMap", Value(idMap), 0);
    }
  }
  std::vector<Object*> made;
  made.reserve(r.items.size());
  // Each item's parent is -1 for top level or the index of an earlier item, so made[parent] must
  // already exist; this relies on the parser listing every parent before its children.
  for (XmlItem& item : r.items) {
    Object* n = item.element ? newNode(vm, 1, Value(std::move(item.name)), Value::null())
                             : newNode(vm, 3, Value::null(), Value(std::move(item.value)));
    // Enumeration runs newest first: stored backwards, the attributes list in document order.
    for (auto it = item.attributes.rbegin(); it != item.attributes.rend(); ++it) {
      vm.set(attributesOf(vm, n), it->first, Value(it->second));
      // <a id="x"/> sets idMap.x, or the document's x, to that node; a later duplicate id
      // overwrites it.
      if (it->first == "id") vm.set(idMap ? idMap : d, it->second, Value(n));
    }
    appendFresh(item.parent < 0 ? d : made[(size_t)item.parent], n);
    made.push_back(n);
  }
  // appendFresh skipped the mirror; new nodes have no childNodes array, so in practice only an
  // array the document already had is rebuilt.
  for (Object* n : made) syncChildArray(vm, n);
  syncChildArray(vm, d);
}

Value xmlCtor(Vm& vm, const Value& self, std::vector<Value>& a, Object* callee) {
  Object* o = self.obj();
  if (!o) return {};
  // A document is an element with no name, so serialize writes only its declarations and children.
  initNode(o, kDocTag, 1, Value::null(), Value::null());
  o->slots[kIgnoreWhite] = Value(false);
  o->slots[kStatus] = Value(0);
  o->slots[kXmlDecl] = Value();
  o->slots[kDocType] = Value();
  o->slots[kLoaded] = Value();
  o->slots[kContentType] = Value("application/x-www-form-urlencoded");
  // The first document made puts the settings on the prototype of that moment, once.
  if (vm.version() >= 6 && callee->slots.empty()) {
    callee->slots.push_back(Value(true));
    if (Object* proto = vm.get(callee, "prototype").obj()) addDocAccessors(vm, proto);
  }
  // Any argument other than undefined is parsed as document text.
  if (!arg(a, 0).isUndefined()) parseInto(vm, o, vm.toString(a[0]));
  return {};
}

Value xmlParse(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Object* d = docOf(self);
  if (!d || arg(a, 0).isUndefined()) return {};
  parseInto(vm, d, vm.toString(a[0]));
  return {};
}

// nativeTag 1 (createElement) makes an element named by the text; 3 (createTextNode) makes a text
// node. The node is not attached to this document.
Value xmlCreate(Vm& vm, const Value&, std::vector<Value>& a, Object* callee) {
  if (arg(a, 0).isUndefined()) return {};
  Value text(vm.toString(a[0]));
  // Nodes made here find the node properties on XMLNode's prototype, whatever it is now.
  if (Object* ctor = vm.get(vm.global, "XMLNode").obj())
    if (Object* proto = vm.get(ctor, "prototype").obj(); proto && !vm.findOwn(proto, "nodeType"))
      addNodeAccessors(vm, proto);
  return callee->nativeTag == 1 ? Value(newNode(vm, 1, text, Value::null()))
                                : Value(newNode(vm, 3, Value::null(), text));
}

// The default onData: parsed into the document, then onLoad(success).
Value xmlOnData(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  return receiveLoadedData(vm, self, arg(a, 0), "parseXML");
}

// The default onLoad does nothing.
Value nothing(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

// ---- XMLSocket. Messages are zero-terminated in both directions. Without a host that
// offers connections (the players offer none) a connect is refused one tick later, as the
// player reports a server that does not answer.

constexpr size_t kMaxOpenSockets = 64;

// Does nothing; a socket has state only once connect registers it in vm.sockets.
Value socketCtor(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

// Finds by object identity and returns a pointer into vm.sockets, which any erase or push
// invalidates, so callers find it again after running script.
Vm::OpenSocket* openSocket(Vm& vm, Object* o) {
  if (!o) return nullptr;
  for (Vm::OpenSocket& s : vm.sockets)
    if (s.socket.obj() == o) return &s;
  return nullptr;
}

void dropSocket(Vm& vm, Object* o) {
  for (size_t i = 0; i < vm.sockets.size(); ++i)
    if (vm.sockets[i].socket.obj() == o) {
      // The link is moved out first, so the entry is gone from vm.sockets before close runs.
      std::unique_ptr<SocketConnection> link = std::move(vm.sockets[i].link);
      vm.sockets.erase(vm.sockets.begin() + (ptrdiff_t)i);
      if (link) link->close();
      return;
    }
}

// Schedules onConnect(false) as a one-shot interval due now, so it runs from the timer loop rather
// than inside connect; with 10000 intervals pending it gives up silently.
void refuseLater(Vm& vm, const Value& self) {
  if (vm.intervals.size() >= 10000) return;
  Vm::Interval iv;
  iv.id = vm.nextIntervalId++;
  iv.fn = self;
  iv.method = "onConnect";
  iv.args = {Value(false)};
  iv.next = vm.host().timerMs();
  iv.once = true;
  vm.intervals.push_back(iv);
}

Value socketConnect(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Object* o = self.obj();
  if (!o) return Value(false);
  // A second connect first drops any connection the object already has.
  dropSocket(vm, o);
  // No host names the movie's own server.
  const Value h = arg(a, 0);
  // An undefined or null host becomes the empty string.
  std::string host = h.type == Type::Undefined || h.type == Type::Null ? std::string() : vm.toString(h);
  double port = vm.toNumber(arg(a, 1));
  SocketHost* sockets = vm.host().sockets();
  std::unique_ptr<SocketConnection> link;
  // The port must be finite and within 1 to 65535 (the cast truncates, so 8080.9 becomes 8080),
  // and at most 64 sockets may be open; any failure ends in the delayed refusal, while connect
  // still returns true.
  if (sockets && std::isfinite(port) && port >= 1 && port <= 65535 && vm.sockets.size() < kMaxOpenSockets)
    link = sockets->connect(host, (int)port);
  if (!link) {
    if (!sockets) vm.warnOnce("XMLSocket: socket connections are not available");
    refuseLater(vm, self);
    return Value(true);
  }
  // Entered unannounced, so pollSockets calls onConnect(true) on its next pass.
  vm.sockets.push_back(Vm::OpenSocket{self, std::move(link), {}, false});
  return Value(true);
}

// Sends the text of its argument and a zero byte; nothing before the connection is up.
Value socketSend(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Vm::OpenSocket* s = openSocket(vm, self.obj());
  if (!s || !s->announced || a.empty()) return {};
  std::string text = vm.toString(a[0]);
  s = openSocket(vm, self.obj());  // toString may have run a script that closed it
  if (!s) return {};
  // The string's bytes go as they are, followed by the zero terminator.
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  s->link->send(bytes);
  return {};
}

// Closing from the movie's side calls no onClose; data not yet handed over is dropped.
Value socketClose(Vm& vm, const Value& self, std::vector<Value>&, Object*) {
  dropSocket(vm, self.obj());
  return {};
}

Value socketOnData(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  // Each message becomes a new XML document that is passed to onXML.
  Value doc = vm.construct(vm.get(vm.global, "XML"), {arg(a, 0)});
  vm.callMethod(self, "onXML", {doc});
  return {};
}

}  // namespace

Value xmlEscapeNative(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  if (a.empty()) return {};
  return Value(xmlEscape(vm.toString(a[0])));
}

// XMLNode is installed first because XML's prototype inherits from its prototype.
void installXml(Vm& vm) {
  // XMLNode
  Object* nproto = vm.newObject();
  Object* nctor = vm.newNative(nodeCtor);
  vm.define(nctor, "prototype", Value(nproto), kDontEnum | kDontDelete);
  vm.define(nproto, "constructor", Value(nctor), kDontEnum | kDontDelete);
  addNodeAccessors(vm, nproto);
  struct M {
    const char* name;
    NativeFn fn;
  };
  for (const M& m : {M{"appendChild", nodeAppendChild}, M{"cloneNode", nodeCloneNode},
                     M{"getNamespaceForPrefix", nodeNamespaceForPrefix},
                     M{"getPrefixForNamespace", nodePrefixForNamespace}, M{"hasChildNodes", nodeHasChildNodes},
                     M{"insertBefore", nodeInsertBefore}, M{"removeNode", nodeRemoveNode},
                     M{"toString", nodeToString}})
    vm.defineNative(nproto, m.name, m.fn, 0, 0);
  vm.define(vm.global, "XMLNode", Value(nctor), kDontEnum);

  // XML: its prototype is made as `new XMLNode` makes objects, without a node inside.
  Object* xproto = vm.newObject(nproto);
  // Only movies of version 6 and later see __constructor__.
  vm.define(xproto, "__constructor__", Value(nctor), kDontEnum | kOnlySwf6Up);
  Object* xctor = vm.newNative(xmlCtor);
  vm.define(xctor, "prototype", Value(xproto), kDontEnum | kDontDelete);
  vm.defineNative(xproto, "createElement", xmlCreate, 1, 0);
  vm.defineNative(xproto, "createTextNode", xmlCreate, 3, 0);
  vm.defineNative(xproto, "parseXML", xmlParse, 0, 0);
  installLoadMethods(vm, xproto, 0);
  vm.define(xproto, "getBytesLoaded", Value(scriptFunction(vm, loadObjectBytes, 0)), 0);
  vm.define(xproto, "getBytesTotal", Value(scriptFunction(vm, loadObjectBytes, 1)), 0);
  vm.define(xproto, "addRequestHeader", Value(scriptFunction(vm, loadObjectAddRequestHeader)), 0);
  vm.define(xproto, "onData", Value(scriptFunction(vm, xmlOnData)), 0);
  vm.define(xproto, "onLoad", Value(scriptFunction(vm, nothing)), 0);
  // Below version 6 the document settings are installed now and not on first construction.
  if (vm.version() < 6) addDocAccessors(vm, xproto);
  vm.define(vm.global, "XML", Value(xctor), kDontEnum);

  // XMLSocket
  Object* sproto = vm.newObject();
  Object* sctor = vm.newNative(socketCtor);
  vm.define(sctor, "prototype", Value(sproto), kDontEnum | kDontDelete);
  vm.define(sproto, "constructor", Value(sctor), kDontEnum | kDontDelete);
  vm.defineNative(sproto, "connect", socketConnect, 0, kDontEnum | kDontDelete);
  vm.defineNative(sproto, "send", socketSend, 0, kDontEnum | kDontDelete);
  vm.defineNative(sproto, "close", socketClose, 0, kDontEnum | kDontDelete);
  vm.define(sproto, "onData", Value(scriptFunction(vm, socketOnData)), kDontEnum | kDontDelete);
  vm.define(vm.global, "XMLSocket", Value(sctor), kDontEnum);
}

// Each open socket in turn: the connection is announced, then every whole message the peer
// sent goes to onData, then a close by the peer to onClose. A handler that closes its socket
// stops what was still to come.
void Vm::pollSockets() {
  // The socket values are copied first because handlers can add or remove entries in vm.sockets
  // during the loop; each one is looked up again before use.
  std::vector<Value> order;
  for (const OpenSocket& s : sockets) order.push_back(s.socket);
  for (const Value& sock : order) {
    Object* o = sock.obj();
    OpenSocket* s = openSocket(*this, o);
    if (!s) continue;
    if (!s->announced) {
      s->announced = true;
      callMethodIfAny(o, "onConnect", {Value(true)});
      s = openSocket(*this, o);
      if (!s) continue;
    }
    std::vector<uint8_t> got;
    const bool open = s->link->poll(got);
    std::vector<std::string> messages;
    // Bytes are split at zero bytes, bytes beyond the string limit are dropped, and an unfinished
    // tail stays in partial for the next poll: "ab\0c" gives the message "ab" and leaves "c".
    for (uint8_t b : got) {
      if (b == 0) {
        messages.push_back(std::move(s->partial));
        s->partial.clear();
      } else if (s->partial.size() < limits_.maxStringBytes) {
        s->partial.push_back((char)b);
      }
    }
    bool gone = false;
    for (std::string& m : messages) {
      callMethodIfAny(o, "onData", {Value(std::move(m))});
      if (!openSocket(*this, o)) {
        gone = true;
        break;
      }
    }
    // A peer close is handled only when poll reports the link closed and no handler has closed the
    // socket; the entry is erased before onClose, so the handler sees it closed.
    if (gone || open) continue;
    for (size_t i = 0; i < sockets.size(); ++i)
      if (sockets[i].socket.obj() == o) {
        sockets.erase(sockets.begin() + (ptrdiff_t)i);
        break;
      }
    callMethodIfAny(o, "onClose");
  }
}

}  // namespace flash::avm1

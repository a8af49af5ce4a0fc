// flash.external.ExternalInterface. There is no browser or container to talk to, so
// `available` is false and calls answer null; the helpers that turn values into the
// container's XML form and back still work, as movies use them on their own.
#include "flash/avm1/builtins/Builtins.h"
#include "flash/avm1/builtins/XmlText.h"

namespace flash::avm1 {

namespace {

Value nullFn(Vm&, const Value&, std::vector<Value>&, Object*) { return Value::null(); }
Value falseFn(Vm&, const Value&, std::vector<Value>&, Object*) { return Value(false); }
Value nothing(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

// The text helpers answer null for no argument or an empty text.
bool textArg(Vm& vm, std::vector<Value>& a, std::string& out) {
  if (a.empty()) return false;
  out = vm.toString(a[0]);
  return !out.empty();
}

std::string unescapeXml(const std::string& s) {
  static const struct {
    const char* entity;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool hit = false;
    if (s[i] == '&')
      for (const auto& e : kEntities)
        if (s.compare(i, std::char_traits<char>::length(e.entity), e.entity) == 0) {
          out += e.c;
          i += std::char_traits<char>::length(e.entity);
          hit = true;
          break;
        }
    if (!hit) out += s[i++];
  }
  return out;
}

Value escapeXmlFn(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  std::string s;
  return textArg(vm, a, s) ? Value(xmlEscape(s)) : Value::null();
}
Value unescapeXmlFn(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  std::string s;
  return textArg(vm, a, s) ? Value(unescapeXml(s)) : Value::null();
}
// Quotes for a script string of the container: only double quotes are escaped.
Value jsQuoteString(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  std::string s;
  if (!textArg(vm, a, s)) return Value::null();
  std::string out;
  for (char c : s) {
    if (c == '"') out += '\\';
    out += c;
  }
  return Value(out);
}

// ---- values to XML. Nesting and output are bounded: a value may refer to itself.
struct XmlWriter {
  Vm& vm;
  std::string out;
  int depth = 0;
  bool full() const { return out.size() > vm.limits().maxStringBytes / 4 || depth > vm.limits().maxCallDepth; }
  void value(const Value& v);
  void array(const Value& v);
  void object(const Value& v);
  void arguments(const Value& v);
};

uint32_t lengthValue(Vm& vm, const Value& v) {
  if (v.isNullish()) return 0;
  double n = vm.toNumber(vm.getMember(v, "length"));
  return n > 0 && n < 1e9 ? (uint32_t)n : 0;
}

void XmlWriter::value(const Value& v) {
  if (full()) return;
  switch (v.type) {
    case Type::Undefined: out += "<undefined/>"; return;
    case Type::Null: out += "<null/>"; return;
    case Type::Bool: out += v.b ? "<true/>" : "<false/>"; return;
    case Type::Number: out += "<number>" + vm.toString(v) + "</number>"; return;
    case Type::String: out += "<string>" + (v.s.empty() ? std::string("null") : xmlEscape(v.s)) + "</string>"; return;
    default: break;
  }
  Object* o = v.obj();
  if (o->isFunction() || o->kind == Kind::Clip) {
    out += "<null/>";
    return;
  }
  ++depth;
  // Anything with a length goes as a list.
  if (!vm.get(o, "length").isUndefined()) array(v);
  else object(v);
  --depth;
}

void XmlWriter::array(const Value& v) {
  out += "<array>";
  const uint32_t n = lengthValue(vm, v);
  for (uint32_t i = 0; i < n && !full(); ++i) {
    out += "<property id=\"" + std::to_string(i) + "\">";
    value(vm.getMember(v, std::to_string(i)));
    out += "</property>";
  }
  out += "</array>";
}

void XmlWriter::object(const Value& v) {
  out += "<object>";
  if (Object* o = v.obj())
    for (const std::string& k : vm.enumerate(o)) {
      if (full()) break;
      out += "<property id=\"" + k + "\">";
      value(vm.get(o, k));
      out += "</property>";
    }
  out += "</object>";
}

// The first argument is the function's name: the list starts after it.
void XmlWriter::arguments(const Value& v) {
  out += "<arguments>";
  const uint32_t n = lengthValue(vm, v);
  for (uint32_t i = 1; i < n && !full(); ++i) value(vm.getMember(v, std::to_string(i)));
  out += "</arguments>";
}

Value toXml(Vm& vm, const Value&, std::vector<Value>& a, Object* callee) {
  XmlWriter w{vm, {}};
  const Value v = arg(a, 0);
  switch (callee->nativeTag) {
    case 0: w.value(v); break;
    case 1: w.array(v); break;
    case 2: w.object(v.isObject() ? v : Value()); break;
    default: w.arguments(v); break;
  }
  return Value(w.out);
}

// ---- XML back to values: the nodes are read through their script properties.
Value nodeToAs(Vm& vm, const Value& node, int depth);

Value childNodes(Vm& vm, const Value& node) { return node.isObject() ? vm.getMember(node, "childNodes") : Value(); }

Value propertyList(Vm& vm, const Value& node, int depth, bool asArray) {
  Object* result = asArray ? vm.newArray() : vm.newObject();
  const Value kids = childNodes(vm, node);
  const uint32_t n = lengthValue(vm, kids);
  for (uint32_t i = 0; i < n && depth < vm.limits().maxCallDepth; ++i) {
    const Value kid = vm.getMember(kids, std::to_string(i));
    const Value id = vm.getMember(vm.getMember(kid, "attributes"), "id");
    vm.set(result, vm.toString(id), nodeToAs(vm, vm.getMember(kid, "firstChild"), depth + 1));
  }
  return Value(result);
}

Value argumentList(Vm& vm, const Value& node, int depth) {
  Object* result = vm.newArray();
  const Value kids = childNodes(vm, node);
  const uint32_t n = lengthValue(vm, kids);
  for (uint32_t i = 0; i < n && depth < vm.limits().maxCallDepth; ++i)
    vm.arrayPush(result, nodeToAs(vm, vm.getMember(kids, std::to_string(i)), depth + 1));
  return Value(result);
}

Value nodeToAs(Vm& vm, const Value& node, int depth) {
  if (!node.isObject() || depth > vm.limits().maxCallDepth) return {};
  // The type is told by comparing the node's name, as the script's own == would.
  const Value nodeName = vm.getMember(node, "nodeName");
  auto is = [&](const char* t) { return vm.looseEquals(nodeName, Value(t)); };
  const Value first = vm.getMember(node, "firstChild");
  if (is("number")) return Value(vm.toNumber(Value(vm.toString(first))));
  if (is("string")) return Value(unescapeXml(first.isUndefined() ? "undefined" : vm.toString(first)));
  if (is("false")) return Value(false);
  if (is("true")) return Value(true);
  if (is("null")) return Value::null();
  if (is("undefined")) return {};
  if (is("date")) {
    std::vector<Value> args{Value(vm.toNumber(Value(vm.toString(first))))};
    return vm.construct(vm.get(vm.global, "Date"), args);
  }
  if (is("object")) return propertyList(vm, node, depth, false);
  if (is("array")) return propertyList(vm, node, depth, true);
  return {};
}

Value toAs(Vm& vm, const Value&, std::vector<Value>& a, Object* callee) {
  const Value v = arg(a, 0);
  switch (callee->nativeTag) {
    case 0: return nodeToAs(vm, v, 0);
    case 1: return propertyList(vm, v, 0, true);
    case 2: return propertyList(vm, v, 0, false);
    default: return argumentList(vm, v, 0);
  }
}

Value scriptFn(Vm& vm, NativeFn fn, int tag = 0) {
  Object* f = vm.newNative(fn, tag);
  Object* proto = vm.newObject();
  vm.define(proto, "constructor", Value(f), kDontEnum | kDontDelete);
  vm.define(f, "prototype", Value(proto), kDontEnum | kDontDelete);
  return Value(f);
}

Value keepThis(Vm&, const Value& s, std::vector<Value>&, Object*) { return s; }

}  // namespace

void installExternalInterface(Vm& vm) {
  Object* pkg = packageObject(vm, "external");
  Object* ei = scriptFn(vm, keepThis).obj();
  const uint32_t f = kDontEnum | kDontDelete | kReadOnly;
  vm.define(ei, "_toXML", scriptFn(vm, toXml, 0), f);
  vm.define(ei, "_arrayToXML", scriptFn(vm, toXml, 1), f);
  vm.define(ei, "_objectToXML", scriptFn(vm, toXml, 2), f);
  vm.define(ei, "_argumentsToXML", scriptFn(vm, toXml, 3), f);
  vm.define(ei, "_toAS", scriptFn(vm, toAs, 0), f);
  vm.define(ei, "_arrayToAS", scriptFn(vm, toAs, 1), f);
  vm.define(ei, "_objectToAS", scriptFn(vm, toAs, 2), f);
  vm.define(ei, "_argumentsToAS", scriptFn(vm, toAs, 3), f);
  for (const char* n : {"_toJS", "_arrayToJS", "_objectToJS", "_callIn"}) vm.define(ei, n, scriptFn(vm, nullFn), f);
  vm.define(ei, "addCallback", scriptFn(vm, falseFn), f);
  vm.define(ei, "call", scriptFn(vm, nullFn), f);
  vm.defineNative(ei, "_escapeXML", escapeXmlFn, 0, f);
  vm.defineNative(ei, "_unescapeXML", unescapeXmlFn, 0, f);
  vm.defineNative(ei, "_jsQuoteString", jsQuoteString, 0, f);
  vm.defineNative(ei, "_addCallback", falseFn, 0, f);
  for (const char* n : {"_callOut", "_evalJS", "_initJS", "_objectID"}) vm.defineNative(ei, n, nothing, 0, f);
  Property& av = ei->props.insert("available", vm.caseSensitive());
  av.accessor = true;
  av.getter = vm.newNative(falseFn);
  av.flags = f;
  for (Property& p : ei->props.all()) p.flags |= f;
  vm.define(pkg, "ExternalInterface", Value(ei), kOnlySwf8Up);
}

}  // namespace flash::avm1

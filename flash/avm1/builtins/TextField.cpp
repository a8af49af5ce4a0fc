// Edit fields as script objects (TextField) and TextFormat: the properties scripts read and
// set, createTextField, and formats applied to a whole field. The field's layout is the
// engine's (flash/TextLayout); a field changed by a script gets its own copy of its
// character so that other instances of it stay as the file made them.
#include <algorithm>
#include <cmath>

#include "flash/DisplayList.h"
#include "flash/Movie.h"
#include "flash/TextLayout.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

constexpr int kScriptDepthBase = 16384;

std::string utf8(const std::u32string& s, bool bytes) {
  std::string out;
  for (char32_t c : s) {
    if (c == U'\n') c = U'\r';
    if (bytes || c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 63));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | (c >> 12));
      out += (char)(0x80 | ((c >> 6) & 63));
      out += (char)(0x80 | (c & 63));
    } else {
      out += (char)(0xF0 | (c >> 18));
      out += (char)(0x80 | ((c >> 12) & 63));
      out += (char)(0x80 | ((c >> 6) & 63));
      out += (char)(0x80 | (c & 63));
    }
  }
  return out;
}

std::string escapeHtml(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

RGBA rgbOf(Vm& vm, const Value& v) {
  uint32_t c = (uint32_t)toInt32(vm.toNumber(v));
  return RGBA{(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c, 255};
}
double rgbValue(RGBA c) { return (double)((c.r << 16) | (c.g << 8) | c.b); }

const char* const kAutoSize[] = {"none", "left", "center", "right"};

}  // namespace

EditTextChar* textFieldChar(Clip& c) {
  Instance* inst = clipInstance(c);
  if (!inst || !inst->character || inst->character->kind != CharKind::EditText) return nullptr;
  return const_cast<EditTextChar*>(static_cast<const EditTextChar*>(inst->character));
}

bool isTextField(Clip& c) { return textFieldChar(c) != nullptr; }

// The field's own character, copied from the file's on the first change.
EditTextChar* editableField(Clip& c) {
  Instance* inst = clipInstance(c);
  if (!textFieldChar(c)) return nullptr;
  if (!inst->owned) {
    auto copy = std::make_unique<EditTextChar>(*static_cast<const EditTextChar*>(inst->character));
    copy->scripted = true;
    copy->background = copy->border;
    inst->owned = std::move(copy);
    inst->character = inst->owned.get();
  }
  auto* t = static_cast<EditTextChar*>(inst->owned.get());
  t->layout.reset();
  return t;
}

std::string textFieldText(Vm& vm, const EditTextChar& t) {
  return utf8(editTextContent(t, vm.version()), vm.version() < 6);
}

bool textFieldGet(Vm& vm, Clip& c, const std::string& name, Value& out) {
  const EditTextChar* t = textFieldChar(c);
  if (!t) return false;
  const bool cs = vm.caseSensitive();
  auto is = [&](const char* n) { return sameName(name, n, cs); };
  if (is("text")) out = Value(textFieldText(vm, *t));
  else if (is("htmlText")) out = Value(t->html ? t->initialText : textFieldText(vm, *t));
  else if (is("html")) out = Value(t->html);
  else if (is("background")) out = Value(t->scripted ? t->background : t->border);
  else if (is("backgroundColor")) out = Value(rgbValue(t->backgroundColor));
  else if (is("border")) out = Value(t->border);
  else if (is("borderColor")) out = Value(rgbValue(t->borderColor));
  else if (is("textColor")) out = Value(rgbValue(t->color));
  else if (is("multiline")) out = Value(t->multiline);
  else if (is("wordWrap")) out = Value(t->wordWrap);
  else if (is("password")) out = Value(t->password);
  else if (is("selectable")) out = Value(!t->noSelect);
  else if (is("embedFonts")) out = Value(t->useOutlines);
  else if (is("type")) out = Value(t->readOnly ? "dynamic" : "input");
  else if (is("variable")) out = t->variableName.empty() ? Value::null() : Value(t->variableName);
  else if (is("maxChars")) out = t->maxLength ? Value((double)t->maxLength) : Value::null();
  else if (is("autoSize")) out = Value(t->autoSize ? "left" : "none");
  else if (is("length")) out = Value((double)editTextContent(*t, vm.version()).size());
  else if (is("condenseWhite")) out = Value(false);
  else if (is("restrict")) out = Value::null();
  else if (is("scroll") || is("maxscroll") || is("bottomScroll")) out = Value(1.0);
  else if (is("hscroll") || is("maxhscroll")) out = Value(0.0);
  else if (is("mouseWheelEnabled")) out = Value(true);
  else return false;
  return true;
}

bool textFieldSet(Vm& vm, Clip& c, const std::string& name, const Value& v) {
  if (!textFieldChar(c)) return false;
  const bool cs = vm.caseSensitive();
  auto is = [&](const char* n) { return sameName(name, n, cs); };
  static const char* const known[] = {"text", "htmlText", "html", "background", "backgroundColor", "border",
                                      "borderColor", "textColor", "multiline", "wordWrap", "password",
                                      "selectable", "embedFonts", "type", "variable", "maxChars", "autoSize"};
  bool any = false;
  for (const char* k : known) any = any || is(k);
  if (!any) return false;
  EditTextChar* t = editableField(c);
  if (is("text")) {
    std::string s = vm.toString(v);
    t->initialText = t->html ? escapeHtml(s) : s;
    t->hasText = true;
  } else if (is("htmlText")) {
    t->initialText = vm.toString(v);
    t->hasText = true;
  } else if (is("html")) {
    t->html = vm.toBool(v);
  } else if (is("background")) {
    t->background = vm.toBool(v);
  } else if (is("backgroundColor")) {
    t->backgroundColor = rgbOf(vm, v);
  } else if (is("border")) {
    t->border = vm.toBool(v);
  } else if (is("borderColor")) {
    t->borderColor = rgbOf(vm, v);
  } else if (is("textColor")) {
    t->color = rgbOf(vm, v);
    t->hasColor = true;
  } else if (is("multiline")) {
    t->multiline = vm.toBool(v);
  } else if (is("wordWrap")) {
    t->wordWrap = vm.toBool(v);
  } else if (is("password")) {
    t->password = vm.toBool(v);
  } else if (is("selectable")) {
    t->noSelect = !vm.toBool(v);
  } else if (is("embedFonts")) {
    t->useOutlines = vm.toBool(v);
  } else if (is("type")) {
    std::string s = vm.toString(v);
    if (s == "input") t->readOnly = false;
    if (s == "dynamic") t->readOnly = true;
  } else if (is("variable")) {
    t->variableName = v.isNullish() ? std::string() : vm.toString(v);
  } else if (is("maxChars")) {
    double d = vm.toNumber(v);
    t->maxLength = std::isfinite(d) && d > 0 ? (uint16_t)std::min(d, 65535.0) : 0;
  } else if (is("autoSize")) {
    if (v.type == Type::Bool) {
      t->autoSize = v.b;
    } else {
      std::string s = vm.toString(v);
      for (int i = 0; i < 4; ++i)
        if (s == kAutoSize[i]) t->autoSize = i != 0;
    }
  }
  return true;
}

namespace {

// ---- TextFormat

const char* const kFormatFields[] = {"font",  "size",       "color",       "bold",   "italic",
                                     "underline", "url",    "target",      "align",  "leftMargin",
                                     "rightMargin", "indent", "leading"};

Value formatCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  if (!o) return {};
  for (size_t i = 0; i < std::size(kFormatFields); ++i)
    vm.set(o, kFormatFields[i], i < a.size() && !a[i].isUndefined() ? a[i] : Value::null());
  for (const char* extra : {"blockIndent", "bullet", "tabStops", "kerning", "letterSpacing"})
    vm.set(o, extra, Value::null());
  return {};
}

Object* formatCtorObject(Vm& vm) { return vm.get(vm.global, "TextFormat").obj(); }

Value formatOf(Vm& vm, const EditTextChar& t) {
  Object* ctor = formatCtorObject(vm);
  Value f = ctor ? vm.construct(Value(ctor), {}) : Value(vm.newObject());
  Object* o = f.obj();
  if (!o) return {};
  vm.set(o, "font", Value("Times New Roman"));
  vm.set(o, "size", Value(t.height / 20.0));
  vm.set(o, "color", Value(rgbValue(t.color)));
  vm.set(o, "bold", Value(false));
  vm.set(o, "italic", Value(false));
  vm.set(o, "underline", Value(false));
  vm.set(o, "url", Value(""));
  vm.set(o, "target", Value(""));
  static const char* const aligns[] = {"left", "right", "center", "justify"};
  vm.set(o, "align", Value(aligns[t.align & 3]));
  vm.set(o, "leftMargin", Value(t.leftMargin / 20.0));
  vm.set(o, "rightMargin", Value(t.rightMargin / 20.0));
  vm.set(o, "indent", Value(t.indent / 20.0));
  vm.set(o, "leading", Value(t.leading / 20.0));
  return f;
}

void applyFormat(Vm& vm, EditTextChar& t, Object* f) {
  auto field = [&](const char* n) { return vm.get(f, n); };
  auto twips = [&](const Value& v, auto apply) {
    if (v.isNullish()) return;
    double d = vm.toNumber(v);
    if (std::isfinite(d)) apply(std::clamp(d * 20, -32768.0, 65535.0));
  };
  twips(field("size"), [&](double d) { t.height = (uint16_t)std::max(0.0, d); });
  if (Value c = field("color"); !c.isNullish()) {
    t.color = rgbOf(vm, c);
    t.hasColor = true;
  }
  if (Value al = field("align"); !al.isNullish()) {
    std::string s = vm.toString(al);
    if (s == "left") t.align = 0;
    if (s == "right") t.align = 1;
    if (s == "center") t.align = 2;
    if (s == "justify") t.align = 3;
  }
  twips(field("leftMargin"), [&](double d) { t.leftMargin = (uint16_t)std::max(0.0, d); });
  twips(field("rightMargin"), [&](double d) { t.rightMargin = (uint16_t)std::max(0.0, d); });
  twips(field("indent"), [&](double d) { t.indent = (uint16_t)std::max(0.0, d); });
  twips(field("leading"), [&](double d) { t.leading = (int16_t)std::clamp(d, -32768.0, 32767.0); });
}

Clip* fieldClip(Vm& vm, const Value& s) {
  Clip* c = vm.toClip(s);
  return c && isTextField(*c) ? c : nullptr;
}

Value tfGetFormat(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = fieldClip(vm, s);
  return c ? formatOf(vm, *textFieldChar(*c)) : Value();
}

Value tfSetFormat(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = fieldClip(vm, s);
  // setTextFormat(format) or setTextFormat(begin[, end], format): ranges format the field.
  Object* f = a.empty() ? nullptr : a.back().obj();
  if (c && f) applyFormat(vm, *editableField(*c), f);
  return {};
}

Value tfReplaceSel(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  if (Clip* c = fieldClip(vm, s)) {
    EditTextChar* t = editableField(*c);
    std::string add = vm.toString(arg(a, 0));
    t->initialText += t->html ? escapeHtml(add) : add;
  }
  return {};
}

Value tfRemove(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = fieldClip(vm, s);
  Instance* i = c ? clipInstance(*c) : nullptr;
  if (i && c->parent && i->depth >= kScriptDepthBase) vm.engine().removeAt(*c->parent, i->depth);
  return {};
}

Value tfGetDepth(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = fieldClip(vm, s);
  Instance* i = c ? clipInstance(*c) : nullptr;
  return i ? Value((double)(i->depth - kScriptDepthBase)) : Value();
}

Value tfCtor(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

}  // namespace

Value createTextField(Vm& vm, Clip& parent, std::vector<Value>& a) {
  auto num = [&](size_t i) {
    double d = vm.toNumber(arg(a, i));
    return std::isfinite(d) ? std::clamp(d, -107374182.0, 107374182.0) : 0.0;
  };
  auto t = std::make_unique<EditTextChar>();
  t->scripted = true;
  t->readOnly = true;
  t->bounds = {0, (int32_t)std::lround(std::max(0.0, num(4)) * 20), 0,
               (int32_t)std::lround(std::max(0.0, num(5)) * 20)};
  double depth = vm.toNumber(arg(a, 1));
  if (!std::isfinite(depth)) return {};
  Instance* inst = vm.engine().placeByScript(parent, toInt32(depth) + kScriptDepthBase, t.get(),
                                             vm.toString(arg(a, 0)));
  if (!inst) return {};
  inst->owned = std::move(t);
  inst->place.matrix.tx = (float)(num(2) * 20);
  inst->place.matrix.ty = (float)(num(3) * 20);
  if (vm.version() >= 8 && inst->clip) return Value(vm.clipObject(*inst->clip));
  return {};
}

void installTextField(Vm& vm) {
  Object* proto = vm.newObject();
  Object* ctor = vm.newNative(tfCtor);
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  vm.define(proto, "constructor", Value(ctor), kDontEnum);
  vm.define(vm.global, "TextField", Value(ctor));
  vm.defineNative(proto, "getTextFormat", tfGetFormat);
  vm.defineNative(proto, "getNewTextFormat", tfGetFormat);
  vm.defineNative(proto, "setTextFormat", tfSetFormat);
  vm.defineNative(proto, "setNewTextFormat", tfSetFormat);
  vm.defineNative(proto, "replaceSel", tfReplaceSel);
  vm.defineNative(proto, "removeTextField", tfRemove);
  vm.defineNative(proto, "getDepth", tfGetDepth);

  Object* fproto = vm.newObject();
  Object* fctor = vm.newNative(formatCtor);
  vm.define(fctor, "prototype", Value(fproto), kDontEnum | kDontDelete);
  vm.define(fproto, "constructor", Value(fctor), kDontEnum);
  vm.define(vm.global, "TextFormat", Value(fctor));
}

}  // namespace flash::avm1

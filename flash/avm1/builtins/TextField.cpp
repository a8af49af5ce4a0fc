// Edit fields as script objects (TextField) and TextFormat: the properties scripts read and
// set, createTextField, fields bound to variables, formats applied to a whole field, and
// TextField.StyleSheet. The field's layout is the
// engine's (flash/TextLayout); a field changed by a script gets its own copy of its
// character so that other instances of it stay as the file made them.
#include <algorithm>
#include <cmath>

#include "flash/DisplayList.h"
#include "flash/Movie.h"
#include "flash/RichText.h"
#include "flash/TextLayout.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

constexpr int kScriptDepthBase = 16384;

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

EditTextChar* editableField(Clip& c);

namespace {

std::u32string decodeText(const std::string& s, bool bytes) {
  std::u32string out;
  if (bytes) {
    for (unsigned char c : s) out.push_back(c);
    return out;
  }
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    bool ok = n >= 0 && i + n < s.size();
    char32_t cp = n > 0 ? c & (0x3F >> n) : c;
    for (int k = 1; ok && k <= n; ++k) {
      unsigned char cc = s[i + k];
      ok = (cc & 0xC0) == 0x80;
      cp = cp << 6 | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(c);  // not UTF-8: the byte as Latin-1
      ++i;
      continue;
    }
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

std::string encodeText(const std::u32string& s, bool bytes) {
  std::string out;
  for (char32_t c : s) {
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

bool bytesMode(Vm& vm) { return vm.version() < 6; }

// The format a field starts with: its font, size, colour and paragraph settings.
CharFormat fieldFormat(Vm& vm, const EditTextChar& t) {
  CharFormat f;
  const FontChar* font = vm.movie().findAs<FontChar>(t.fontId, CharKind::Font);
  f.font = font ? font->name : t.hasFont && !t.fontClass.empty() ? t.fontClass : "Times New Roman";
  // The font's own bold and italic style a plain field's text; an HTML field's text is
  // bold or italic only where its tags say.
  if (font && !t.html) {
    f.bold = font->bold;
    f.italic = font->italic;
  }
  f.size = t.height / 20.0;
  f.color = (uint32_t)((t.color.r << 16) | (t.color.g << 8) | t.color.b);
  // An HTML field's paragraphs align as their <P> says, left without one; the record's
  // alignment holds for plain fields only.
  f.align = t.html ? 0 : t.align & 3;
  f.leftMargin = t.leftMargin / 20.0;
  f.rightMargin = t.rightMargin / 20.0;
  f.indent = t.indent / 20.0;
  f.leading = t.leading / 20.0;
  return f;
}

// The field's text as a rich text: its own once scripts changed it, else made from the
// file's initial text.
RichText richOf(Vm& vm, const EditTextChar& t) {
  if (t.rich) return *t.rich;
  CharFormat base = fieldFormat(vm, t);
  std::u32string src = decodeText(t.initialText, bytesMode(vm));
  RichText r;
  if (t.html) {
    r = parseHtmlText(src, base, t.multiline, vm.version(), t.condenseWhite);
  } else {
    r.text = src;
    r.formats.assign(src.size(), base);
  }
  r.newFormat = base;
  r.htmlBase = base;
  return r;
}

// The field's own character and rich text, ready to change.
RichText& editRich(Vm& vm, Clip& c) {
  EditTextChar* t = editableField(c);
  if (!t->rich)
    t->rich = std::make_shared<RichText>(richOf(vm, *t));
  else if (t->rich.use_count() > 1)
    t->rich = std::make_shared<RichText>(*t->rich);  // a clone's text is its own
  return *t->rich;
}

void setPlainText(Vm& vm, Clip& c, const std::string& s) {
  RichText& r = editRich(vm, c);
  r.replace(0, r.text.size(), decodeText(s, bytesMode(vm)), r.newFormat);
  r.evenParagraphs();
}

void setHtmlText(Vm& vm, Clip& c, const std::string& s) {
  EditTextChar* t = editableField(c);
  RichText& r = editRich(vm, c);
  CharFormat base = r.htmlBase;
  RichText parsed = parseHtmlText(decodeText(s, bytesMode(vm)), base, t->multiline,
                                  vm.version(), t->condenseWhite);
  r = std::move(parsed);
}

uint8_t autoSizeOf(const EditTextChar& t) { return t.autoSizeKind ? t.autoSizeKind : t.autoSize ? 1 : 0; }

struct FieldMetrics {
  double textWidth = 0, textHeight = 0, hscroll = 0, maxHScroll = 0;
  int scroll = 1, maxScroll = 1, bottomScroll = 1;
};

FieldMetrics metricsOf(Vm& vm, const EditTextChar& t) {
  TextMetrics tm;
  layoutEditText(t, vm.movie(), vm.host().deviceFonts(), &tm);
  FieldMetrics m;
  m.textWidth = std::floor(tm.width / 20);
  m.textHeight = std::floor(tm.height / 20);
  const float avail = std::max(0, t.bounds.ymax - t.bounds.ymin - 80);  // 2 px gutter each side
  const int n = std::max<int>(1, (int)tm.lines.size());
  auto lineHeight = [&](int i) {
    if (i >= (int)tm.lines.size()) return 0.0f;
    const TextLineMetrics& l = tm.lines[i];
    return l.ascent + l.descent;
  };
  m.maxScroll = maxScrollOf(t, tm.lines);
  m.scroll = std::clamp(t.scrollV, 1, m.maxScroll);
  int last = m.scroll - 1;
  float used = lineHeight(last);
  while (last + 1 < n) {
    float h = tm.lines[last].leading + lineHeight(last + 1);
    if (used + h > avail) break;
    used += h;
    ++last;
  }
  m.bottomScroll = last + 1;
  const double inner = (t.bounds.xmax - t.bounds.xmin) / 20.0 - 4;
  m.maxHScroll = std::max(0.0, m.textWidth - inner);
  m.hscroll = std::clamp(t.scrollH, 0.0, m.maxHScroll);
  return m;
}

// Auto-sized fields take the size of their text, anchored at the side autoSize names.
void fitAutoSize(Vm& vm, EditTextChar& t, Clip& c) {
  uint8_t kind = autoSizeOf(t);
  if (!kind) return;
  const int32_t oldLeft = t.bounds.xmin;
  TextMetrics tm;
  layoutEditText(t, vm.movie(), vm.host().deviceFonts(), &tm);
  int32_t h = (int32_t)std::floor(tm.height) + 80;
  t.bounds.ymax = t.bounds.ymin + h;
  if (!t.wordWrap) {
    int32_t w = (int32_t)std::lround(tm.width) + 80;
    int32_t old = t.bounds.xmax - t.bounds.xmin;
    if (kind == 1) {
      t.bounds.xmax = t.bounds.xmin + w;
    } else if (kind == 2) {
      t.bounds.xmin += (old - w) / 2;
      t.bounds.xmax = t.bounds.xmin + w;
    } else {
      t.bounds.xmin = t.bounds.xmax - w;
    }
  }
  // A field growing left moves: its box keeps its place in the field, the field's position
  // (_x) takes the shift.
  if (Instance* inst = clipInstance(c); inst && t.bounds.xmin != oldLeft) {
    const float dx = (float)(t.bounds.xmin - oldLeft);
    t.bounds.xmin = oldLeft;
    t.bounds.xmax -= (int32_t)dx;
    inst->place.matrix.tx += dx * inst->place.matrix.a;
    inst->place.matrix.ty += dx * inst->place.matrix.b;
  }
  t.layout.reset();
}

}  // namespace

namespace {
// The instance's own copy of its field character. A file field keeps drawing as the file
// made it until a script changes one of its properties (`scripted`).
EditTextChar* ownField(Clip& c) {
  Instance* inst = clipInstance(c);
  if (!inst || !textFieldChar(c)) return nullptr;
  if (!inst->owned) {
    auto copy = std::make_unique<EditTextChar>(*static_cast<const EditTextChar*>(inst->character));
    copy->background = copy->border;
    inst->owned = std::move(copy);
    inst->character = inst->owned.get();
  }
  auto* t = static_cast<EditTextChar*>(inst->owned.get());
  t->layout.reset();
  return t;
}
}  // namespace

// The field's own character, copied from the file's on the first change.
EditTextChar* editableField(Clip& c) {
  EditTextChar* t = ownField(c);
  if (t) t->scripted = true;
  return t;
}

namespace {

// The object a bound field's variable lives on, found from the field's timeline ("name",
// "path.name", "path:name"), and the variable's name; null when the path leads nowhere.
Object* variableHolder(Vm& vm, Clip& c, std::string* var) {
  const EditTextChar* t = textFieldChar(c);
  if (!t || t->variableName.empty() || !c.parent) return nullptr;
  const std::string& name = t->variableName;
  Object* timeline = vm.clipObject(*c.parent);
  size_t cut = name.rfind(':');
  if (cut == std::string::npos) cut = name.rfind('.');
  if (cut == std::string::npos) {
    *var = name;
    return timeline;
  }
  *var = name.substr(cut + 1);
  if (var->empty()) return nullptr;
  if (cut == 0) return name[0] == '.' ? nullptr : vm.clipObject(vm.root());
  Frame f;
  f.version = vm.version();
  f.target = timeline;
  f.thisVal = Value(timeline);
  return vm.resolvePathValue(f, timeline, name.substr(0, cut)).obj();
}

std::string boundString(Vm& vm, const EditTextChar& t);
bool showsString(Vm& vm, const EditTextChar& t, const std::string& s);
void setBoundString(Vm& vm, Clip& c, const std::string& s);

// The variable's value when it has one; false when it has none.
bool variableValue(Vm& vm, Object* holder, const std::string& var, std::string* out) {
  if (!vm.hasProperty(holder, var)) return false;
  Value v = vm.get(holder, var);
  if (v.isUndefined()) return false;
  *out = vm.toString(v);
  return true;
}

// A field given a variable shows the variable's value, or gives the variable its text
// when the variable has none (an empty field gives nothing).
void bindVariable(Vm& vm, Clip& c) {
  EditTextChar* t = ownField(c);
  if (!t) return;
  t->variableBound = true;
  std::string var, value;
  Object* holder = variableHolder(vm, c, &var);
  if (!holder) return;
  if (variableValue(vm, holder, var, &value)) {
    setBoundString(vm, c, value);
    return;
  }
  std::string own = boundString(vm, *textFieldChar(c));
  if (!own.empty()) vm.set(holder, var, Value(own));
}

// Timeline variables are watched: a field shows what its clip's variable holds now.
// Variables on other objects are read only when the variable is set.
void pullVariable(Vm& vm, Clip& c) {
  const EditTextChar* t = textFieldChar(c);
  if (!t || t->variableName.empty()) return;
  if (!t->variableBound) {
    bindVariable(vm, c);
    return;
  }
  std::string var, value;
  Object* holder = variableHolder(vm, c, &var);
  if (!holder || holder->kind != Kind::Clip || !variableValue(vm, holder, var, &value)) return;
  if (!showsString(vm, *t, value)) setBoundString(vm, c, value);
}

// Text set on a bound field goes to its variable too.
void pushVariable(Vm& vm, Clip& c) {
  std::string var;
  Object* holder = variableHolder(vm, c, &var);
  if (holder) vm.set(holder, var, Value(boundString(vm, *textFieldChar(c))));
}

void syncIn(Vm& vm, Clip& clip, int depth) {
  if (depth > 256) return;
  std::vector<std::pair<Clip*, std::weak_ptr<const bool>>> fields, children;
  for (auto& [d, inst] : clip.list) {
    if (!inst->clip || inst->unloading) continue;
    if (inst->character && inst->character->kind == CharKind::EditText) {
      if (!static_cast<const EditTextChar*>(inst->character)->variableName.empty())
        fields.push_back({inst->clip.get(), inst->clip->alive});
    } else if (inst->clip->timeline) {
      children.push_back({inst->clip.get(), inst->clip->alive});
    }
  }
  for (auto& [c, alive] : fields)
    if (!alive.expired() && !vm.overBudget()) pullVariable(vm, *c);
  for (auto& [c, alive] : children)
    if (!alive.expired()) syncIn(vm, *c, depth + 1);
}

}  // namespace

void syncTextVariables(Vm& vm) { syncIn(vm, vm.root(), 0); }

std::string textFieldText(Vm& vm, const EditTextChar& t) {
  return encodeText(richOf(vm, t).text, bytesMode(vm));
}

namespace {
// A field gives its variable its text; HTML fields read the variable as HTML.
std::string boundString(Vm& vm, const EditTextChar& t) { return textFieldText(vm, t); }

bool showsString(Vm& vm, const EditTextChar& t, const std::string& s) {
  if (s == textFieldText(vm, t)) return true;
  return t.html && s == encodeText(formatHtmlText(richOf(vm, t), vm.version()), bytesMode(vm));
}

void setBoundString(Vm& vm, Clip& c, const std::string& s) {
  // Text from a variable leaves the field drawn as the file made it.
  EditTextChar* t = ownField(c);
  const bool scripted = t->scripted;
  if (t->html)
    setHtmlText(vm, c, s);
  else
    setPlainText(vm, c, s);
  t->scripted = scripted;
  fitAutoSize(vm, *t, c);
}
}  // namespace

bool textFieldGet(Vm& vm, Clip& c, const std::string& name, Value& out) {
  const EditTextChar* t = textFieldChar(c);
  if (!t) return false;
  const bool cs = vm.caseSensitive();
  auto is = [&](const char* n) { return sameName(name, n, cs); };
  if (!t->variableName.empty() && (is("text") || is("htmlText"))) {
    pullVariable(vm, c);
    t = textFieldChar(c);
  }
  if (is("text")) {
    out = Value(textFieldText(vm, *t));
  } else if (is("htmlText")) {
    out = t->html ? Value(encodeText(formatHtmlText(richOf(vm, *t), vm.version()), bytesMode(vm)))
                  : Value(textFieldText(vm, *t));
  } else if (is("html")) out = Value(t->html);
  else if (is("background")) out = Value(t->scripted ? t->background : t->border);
  else if (is("backgroundColor")) out = Value(rgbValue(t->backgroundColor));
  else if (is("border")) out = Value(t->border);
  else if (is("borderColor")) out = Value(rgbValue(t->borderColor));
  else if (is("textColor")) out = Value((double)richOf(vm, *t).newFormat.color);
  else if (is("multiline")) out = Value(t->multiline);
  else if (is("wordWrap")) out = Value(t->wordWrap);
  else if (is("password")) out = Value(t->password);
  else if (is("selectable")) out = Value(!t->noSelect);
  else if (is("embedFonts")) out = Value(t->useOutlines);
  else if (is("type")) out = Value(t->readOnly ? "dynamic" : "input");
  else if (is("variable")) out = t->variableName.empty() ? Value::null() : Value(t->variableName);
  else if (is("maxChars")) out = t->maxLength ? Value((double)t->maxLength) : Value::null();
  else if (is("autoSize")) out = Value(kAutoSize[autoSizeOf(*t)]);
  else if (is("length")) out = Value((double)richOf(vm, *t).text.size());
  else if (is("condenseWhite")) out = Value(t->condenseWhite);
  else if (is("restrict")) out = Value::null();
  else if (is("textWidth") || is("textHeight") || is("scroll") || is("maxscroll") ||
           is("bottomScroll") || is("hscroll") || is("maxhscroll")) {
    FieldMetrics m = metricsOf(vm, *t);
    if (is("textWidth")) out = Value(m.textWidth);
    else if (is("textHeight")) out = Value(m.textHeight);
    else if (is("scroll")) out = Value((double)m.scroll);
    else if (is("maxscroll")) out = Value((double)m.maxScroll);
    else if (is("bottomScroll")) out = Value((double)m.bottomScroll);
    else if (is("hscroll")) out = Value(m.hscroll);
    else out = Value(m.maxHScroll);
  }
  else if (is("mouseWheelEnabled")) out = Value(t->mouseWheelEnabled);
  else return false;
  return true;
}

bool wheelScroll(Vm& vm, Clip& c, int lines) {
  const EditTextChar* t = textFieldChar(c);
  if (!t || !t->mouseWheelEnabled || lines == 0) return false;
  const FieldMetrics m = metricsOf(vm, *t);
  // Up (positive) shows earlier lines; wide in 64 bits so no count overflows.
  const int to = (int)std::clamp<int64_t>((int64_t)m.scroll - lines, 1, m.maxScroll);
  if (to == m.scroll) return false;
  // The user's scrolling leaves the field as the file made it in every other way.
  ownField(c)->scrollV = to;
  return true;
}

bool textFieldProperty(Vm& vm, const std::string& name) {
  static const char* const known[] = {"text", "htmlText", "html", "background", "backgroundColor", "border",
                                      "borderColor", "textColor", "multiline", "wordWrap", "password",
                                      "selectable", "embedFonts", "type", "variable", "maxChars", "autoSize",
                                      "condenseWhite", "scroll", "hscroll", "mouseWheelEnabled"};
  for (const char* k : known)
    if (sameName(name, k, vm.caseSensitive())) return true;
  return false;
}

bool textFieldSet(Vm& vm, Clip& c, const std::string& name, const Value& v) {
  if (!textFieldChar(c)) return false;
  const bool cs = vm.caseSensitive();
  auto is = [&](const char* n) { return sameName(name, n, cs); };
  if (!textFieldProperty(vm, name)) return false;
  EditTextChar* t = editableField(c);
  if (is("text") || is("htmlText")) {
    if (t->html && is("htmlText"))
      setHtmlText(vm, c, vm.toString(v));
    else
      setPlainText(vm, c, vm.toString(v));
    if (!t->variableName.empty()) {
      t->variableBound = true;
      pushVariable(vm, c);
    }
  } else if (is("html")) {
    bool on = vm.toBool(v);
    // The formats the field has keep what its HTML state made them.
    if (on != t->html) editRich(vm, c);
    t->html = on;
  } else if (is("background")) {
    t->background = vm.toBool(v);
  } else if (is("backgroundColor")) {
    t->backgroundColor = rgbOf(vm, v);
  } else if (is("border")) {
    t->border = vm.toBool(v);
  } else if (is("borderColor")) {
    t->borderColor = rgbOf(vm, v);
  } else if (is("textColor")) {
    RGBA rgb = rgbOf(vm, v);
    t->color = rgb;
    t->hasColor = true;
    RichText& r = editRich(vm, c);
    uint32_t col = (uint32_t)rgbValue(rgb);
    for (auto& f : r.formats) f.color = col;
    r.newFormat.color = col;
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
    t->variableBound = false;
    if (!t->variableName.empty()) {
      // Bound anew to a variable that does not exist yet, a field from the movie goes back
      // to the text it was defined with, and that text becomes the variable's value.
      std::string var, value;
      Object* holder = variableHolder(vm, c, &var);
      if (holder && !t->byScript && !variableValue(vm, holder, var, &value)) t->rich.reset();
      bindVariable(vm, c);
    }
  } else if (is("maxChars")) {
    double d = vm.toNumber(v);
    t->maxLength = std::isfinite(d) && d > 0 ? (uint16_t)std::min(d, 65535.0) : 0;
  } else if (is("autoSize")) {
    uint8_t kind = 0;
    if (v.type == Type::Bool) {
      kind = v.b ? 1 : 0;
    } else {
      std::string s = vm.toString(v);
      for (auto& ch : s) ch = (char)std::tolower((unsigned char)ch);
      for (uint8_t i = 0; i < 4; ++i)
        if (s == kAutoSize[i]) kind = i;
    }
    t->autoSize = kind != 0;
    t->autoSizeKind = kind;
  } else if (is("scroll")) {
    double d = vm.toNumber(v);
    if (std::isfinite(d)) t->scrollV = (int)std::clamp(d, 1.0, 1e6);
  } else if (is("hscroll")) {
    double d = vm.toNumber(v);
    if (std::isfinite(d)) t->scrollH = std::clamp(std::trunc(d), 0.0, 1e6);
  } else if (is("condenseWhite")) {
    t->condenseWhite = vm.toBool(v);
  } else if (is("mouseWheelEnabled")) {
    t->mouseWheelEnabled = vm.toBool(v);
  }
  fitAutoSize(vm, *t, c);
  return true;
}

namespace {

// ---- TextFormat

Object* formatCtorObject(Vm& vm) { return vm.get(vm.global, "TextFormat").obj(); }

// The properties of a TextFormat, in the order Flash lists them, with a character
// format's value for each.
enum FormatField {
  kFont, kSize, kColor, kBold, kItalic, kUnderline, kUrl, kTarget, kAlign, kLeftMargin,
  kRightMargin, kIndent, kLeading, kBlockIndent, kBullet, kTabStops, kKerning, kLetterSpacing,
  kFieldCount
};
const char* const kFieldNames[kFieldCount] = {
    "font",        "size",   "color",   "bold",        "italic", "underline", "url",
    "target",      "align",  "leftMargin", "rightMargin", "indent", "leading", "blockIndent",
    "bullet",      "tabStops", "kerning", "letterSpacing"};
const char* const kAligns[] = {"left", "right", "center", "justify"};
constexpr int kDisplay = kFieldCount;  // the slot after the fields
constexpr int kTextFormatTag = 0x5446;
constexpr int kCtorArgs = kLeading + 1;  // font ... leading, in this order

bool isTextFormat(const Object* o) {
  return o && o->classTag == kTextFormatTag && o->slots.size() > (size_t)kDisplay;
}

// A TextFormat keeps each property converted as Flash converts it; null is "not set".
// Distances given to the constructor may be negative; the property setters stop them at 0.
Value convertFormatField(Vm& vm, int k, const Value& v, const Value& old, bool fromCtor = false) {
  if (k == kDisplay) {
    if (v.type != Type::String) return old;
    return v.s == "inline" || v.s == "none" || v.s == "block" ? v : Value("block");
  }
  if (k == kAlign && v.isNullish()) return old;  // only a known align changes it
  if (v.isNullish()) return Value::null();
  switch (k) {
    case kFont: {
      // Face names are cut at 64 characters.
      std::u32string name = decodeText(vm.toString(v), false);
      if (name.size() > 64) name.resize(64);
      return Value(encodeText(name, false));
    }
    case kUrl:
    case kTarget: return Value(vm.toString(v));
    case kSize: return Value((double)toInt32(vm.toNumber(v)));
    case kColor: return Value((double)(uint32_t)toInt32(vm.toNumber(v)));
    case kLeftMargin:
    case kRightMargin:
    case kIndent:
    case kLeading:
    case kBlockIndent: {
      int32_t d = toInt32(vm.toNumber(v));
      return Value((double)(fromCtor ? d : std::max(0, d)));
    }
    case kBold:
    case kItalic:
    case kUnderline:
    case kBullet:
    case kKerning:
      return Value(vm.toBool(v));
    case kLetterSpacing: {
      double d = vm.toNumber(v);
      return Value(std::isfinite(d) ? d : 0.0);
    }
    case kAlign: {
      std::string a = vm.toString(v);
      for (auto& ch : a) ch = (char)std::tolower((unsigned char)ch);
      for (const char* name : kAligns)
        if (a == name) return Value(name);
      return old;
    }
    case kTabStops: {
      std::vector<Value> stops;
      if (v.type == Type::String && v.s.empty()) {
        return Value::null();
      } else if (v.type == Type::String) {
        // A string's characters, read by index, are no numbers: each stop is 0.
        stops.assign(std::min<size_t>(toUtf16(v.s).size(), 1000), Value(0.0));
      } else if (Object* a = v.obj()) {
        uint32_t n = std::min<uint32_t>(vm.lengthOf(a), 1000);
        for (uint32_t i = 0; i < n; ++i)
          stops.push_back(Value((double)toInt32(vm.toNumber(vm.arrayGet(a, i)))));
      } else if (old.isNullish()) {
        return Value::null();  // numbers and booleans clear the stops, or leave none
      }
      return Value(vm.newArray(stops));
    }
    default: break;
  }
  return old;
}

Value formatFieldGet(Vm&, const Value& s, std::vector<Value>&, Object* callee) {
  Object* o = s.obj();
  return isTextFormat(o) ? o->slots[(size_t)callee->nativeTag] : Value();
}

Value formatFieldSet(Vm& vm, const Value& s, std::vector<Value>& a, Object* callee) {
  Object* o = s.obj();
  if (!isTextFormat(o)) return {};
  size_t k = (size_t)callee->nativeTag;
  Value v = arg(a, 0);
  if (v.type == Type::Object && v.o) {
    // An object is asked for its value twice and its string once, as Flash asks; the
    // property then takes the kind of value it holds.
    Value first = vm.callMethod(v, "valueOf", {});
    vm.callMethod(v, "valueOf", {});
    std::string str = vm.toString(v);
    switch ((int)k) {
      case kFont: case kUrl: case kTarget: case kAlign: v = Value(str); break;
      case kDisplay: v = Value(vm.toString(v)); break;
      case kSize: case kColor: case kLeftMargin: case kRightMargin: case kIndent: case kLeading:
      case kBlockIndent: case kLetterSpacing:
        v = first.type == Type::Object || first.isNullish() ? Value(std::nan("")) : first;
        break;
      case kTabStops:
        // An object standing for a number is taken as one: no stops.
        if (first.type == Type::Number) v = first;
        break;
      default: break;
    }
  }
  o->slots[k] = convertFormatField(vm, (int)k, v, o->slots[k]);
  return {};
}

// Flash gives TextFormat.prototype its properties when the first format is made.
void ensureFormatProperties(Vm& vm, Object* proto) {
  if (!proto || vm.findOwn(proto, "size")) return;
  const int last = vm.version() >= 8 ? kFieldCount : kKerning;
  auto add = [&](const char* name, int k) {
    Property& p = proto->props.insert(name, vm.caseSensitive());
    p.accessor = true;
    p.getter = vm.newNative(formatFieldGet, k);
    p.setter = vm.newNative(formatFieldSet, k);
    p.flags = 0;
  };
  for (int k = 0; k < last; ++k) add(kFieldNames[k], k);
  add("display", kDisplay);
}

Value formatTextExtent(Vm& vm, const Value& s, std::vector<Value>& a, Object*);

Value formatCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  if (!o) return {};
  // Each format carries the method itself, an enumerable property.
  Object* extent = vm.nativeById(110, 1);
  if (!extent) {
    extent = vm.newNative(formatTextExtent);
    vm.registerNative(110, 1, extent);
  }
  vm.set(o, "getTextExtent", Value(extent));
  if (Object* ctor = formatCtorObject(vm)) ensureFormatProperties(vm, vm.get(ctor, "prototype").obj());
  o->classTag = kTextFormatTag;
  o->slots.assign(kDisplay + 1, Value::null());
  o->slots[kDisplay] = Value("block");
  for (size_t i = 0; i < a.size() && i < (size_t)kCtorArgs; ++i)
    o->slots[i] = convertFormatField(vm, (int)i, a[i], o->slots[i], true);
  return {};
}

std::string tabKey(const std::vector<double>& v) {
  std::string s;
  for (double d : v) s += std::to_string(d) + ",";
  return s;
}

// One comparable value per field (strings, numbers as text).
std::string fieldKey(const CharFormat& f, int k) {
  switch (k) {
    case kFont: return f.font;
    case kSize: return std::to_string(f.size);
    case kColor: return std::to_string(f.color);
    case kBold: return f.bold ? "1" : "0";
    case kItalic: return f.italic ? "1" : "0";
    case kUnderline: return f.underline ? "1" : "0";
    case kUrl: return f.url;
    case kTarget: return f.target;
    case kAlign: return kAligns[f.align & 3];
    case kLeftMargin: return std::to_string(f.leftMargin);
    case kRightMargin: return std::to_string(f.rightMargin);
    case kIndent: return std::to_string(f.indent);
    case kLeading: return std::to_string(f.leading);
    case kBlockIndent: return std::to_string(f.blockIndent);
    case kBullet: return f.bullet ? "1" : "0";
    case kTabStops: return tabKey(f.tabStops);
    case kKerning: return f.kerning ? "1" : "0";
    case kLetterSpacing: return std::to_string(f.letterSpacing);
  }
  return {};
}

Value fieldValue(Vm& vm, const CharFormat& f, int k) {
  switch (k) {
    case kFont: return Value(f.font);
    case kSize: return Value(f.size);
    case kColor: return Value((double)f.color);
    case kBold: return Value(f.bold);
    case kItalic: return Value(f.italic);
    case kUnderline: return Value(f.underline);
    case kUrl: return Value(f.url);
    case kTarget: return Value(f.target);
    case kAlign: return Value(kAligns[f.align & 3]);
    case kLeftMargin: return Value(f.leftMargin);
    case kRightMargin: return Value(f.rightMargin);
    case kIndent: return Value(f.indent);
    case kLeading: return Value(f.leading);
    case kBlockIndent: return Value(f.blockIndent);
    case kBullet: return Value(f.bullet);
    case kTabStops: {
      std::vector<Value> items;
      for (double d : f.tabStops) items.push_back(Value(d));
      return Value(vm.newArray(items));
    }
    case kKerning: return Value(f.kerning);
    case kLetterSpacing: return Value(f.letterSpacing);
  }
  return {};
}

// A TextFormat holding what the characters [begin, end) share; null where they differ.
Value formatOfRange(Vm& vm, const RichText& r, size_t begin, size_t end) {
  Object* ctor = formatCtorObject(vm);
  Value out = ctor ? vm.construct(Value(ctor), {}) : Value(vm.newObject());
  Object* o = out.obj();
  if (!o) return {};
  end = std::min(end, r.text.size());
  const CharFormat& first = begin < end ? r.formats[begin] : r.newFormat;
  bool same[kFieldCount];
  std::string keys[kFieldCount];
  for (int k = 0; k < kFieldCount; ++k) {
    same[k] = true;
    keys[k] = fieldKey(first, k);
  }
  for (size_t i = begin + 1; i < end; ++i)
    for (int k = 0; k < kFieldCount; ++k)
      if (same[k] && fieldKey(r.formats[i], k) != keys[k]) same[k] = false;
  const int last = vm.version() >= 8 ? kFieldCount : kKerning;
  for (int k = 0; k < last; ++k) vm.set(o, kFieldNames[k], same[k] ? fieldValue(vm, first, k) : Value::null());
  return out;
}

// Applies the set properties of a TextFormat to `f`; `para` limits it to the paragraph
// fields, `chars` to the others.
void applyFormat(Vm& vm, CharFormat& f, Object* o, bool chars, bool para) {
  auto field = [&](int k) { return vm.get(o, kFieldNames[k]); };
  auto num = [&](int k, double& out, double lo, double hi) {
    Value v = field(k);
    if (v.isNullish()) return;
    double d = vm.toNumber(v);
    if (std::isfinite(d)) out = std::clamp(std::trunc(d), lo, hi);
  };
  auto flag = [&](int k, bool& out) {
    Value v = field(k);
    if (!v.isNullish()) out = vm.toBool(v);
  };
  if (chars) {
    if (Value v = field(kFont); !v.isNullish()) f.font = vm.toString(v);
    num(kSize, f.size, 0, 4000);
    if (Value v = field(kColor); !v.isNullish()) f.color = (uint32_t)toInt32(vm.toNumber(v)) & 0xFFFFFF;
    flag(kBold, f.bold);
    flag(kItalic, f.italic);
    flag(kUnderline, f.underline);
    if (Value v = field(kUrl); !v.isNullish()) f.url = vm.toString(v);
    if (Value v = field(kTarget); !v.isNullish()) f.target = vm.toString(v);
    if (vm.version() >= 8) {
      flag(kKerning, f.kerning);
      if (Value v = field(kLetterSpacing); !v.isNullish()) {
        double d = vm.toNumber(v);
        if (std::isfinite(d)) f.letterSpacing = std::clamp(d, -4000.0, 4000.0);
      }
    }
  }
  if (para) {
    if (Value v = field(kAlign); !v.isNullish()) {
      std::string s = vm.toString(v);
      for (auto& ch : s) ch = (char)std::tolower((unsigned char)ch);
      for (uint8_t i = 0; i < 4; ++i)
        if (s == kAligns[i]) f.align = i;
    }
    num(kLeftMargin, f.leftMargin, 0, 720);
    num(kRightMargin, f.rightMargin, 0, 720);
    num(kIndent, f.indent, -720, 720);
    num(kLeading, f.leading, -360, 720);
    num(kBlockIndent, f.blockIndent, 0, 720);
    flag(kBullet, f.bullet);
    if (Value v = field(kTabStops); !v.isNullish()) {
      f.tabStops.clear();
      if (Object* a = v.obj()) {
        uint32_t n = std::min<uint32_t>(vm.lengthOf(a), 1000);
        for (uint32_t i = 0; i < n; ++i) {
          double d = vm.toNumber(vm.arrayGet(a, i));
          f.tabStops.push_back(std::isfinite(d) ? std::trunc(d) : 0);
        }
      }
    }
  }
}

// The size `text` takes in this format: one line, or wrapped at `width` pixels when given.
Value formatTextExtent(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* self = s.obj();
  if (!self) return {};
  std::u32string text = decodeText(vm.toString(arg(a, 0)), bytesMode(vm));
  double wrap = a.size() > 1 && !a[1].isUndefined() ? vm.toNumber(a[1]) : 0;
  if (!std::isfinite(wrap) || wrap < 0) wrap = 0;
  wrap = std::min(wrap, 100000.0);
  EditTextChar t;
  t.multiline = true;
  t.wordWrap = wrap > 0;
  t.bounds = {0, (int32_t)std::lround(wrap > 0 ? wrap * 20 : 2000000.0), 0, 2000000};
  CharFormat f;
  f.font = "Times New Roman";
  applyFormat(vm, f, self, true, true);
  // Embedded outlines measure the text when the movie has the face; device text otherwise.
  for (auto& [id, ch] : vm.movie().dictionary) {
    if (ch->kind != CharKind::Font) continue;
    const auto* font = static_cast<const FontChar*>(ch.get());
    std::string a1 = font->name, b1 = f.font;
    for (auto& c : a1) c = (char)std::tolower((unsigned char)c);
    for (auto& c : b1) c = (char)std::tolower((unsigned char)c);
    if (a1 == b1 && !font->glyphs.empty()) {
      t.useOutlines = true;
      t.fontId = font->id;
      t.hasFont = true;
      break;
    }
  }
  t.height = (uint16_t)std::clamp(f.size * 20, 0.0, 65535.0);
  f.align = 0;
  f.leftMargin = f.rightMargin = f.indent = f.blockIndent = 0;
  auto rich = std::make_shared<RichText>();
  rich->text = text;
  rich->formats.assign(text.size(), f);
  rich->newFormat = f;
  rich->htmlBase = f;
  t.rich = rich;
  TextMetrics tm;
  layoutEditText(t, vm.movie(), vm.host().deviceFonts(), &tm);
  double ascent = 0, descent = 0;
  if (!tm.lines.empty()) {
    ascent = tm.lines[0].ascent / 20;
    descent = tm.lines[0].descent / 20;
  }
  double w = text.empty() ? 0 : std::floor(tm.width / 20);
  double h = text.empty() ? 0
             : tm.lines.size() == 1 ? std::round(ascent) + std::round(descent)
                                    : std::round(tm.height / 20);
  // The answer is a bare record: it inherits nothing, not even toString.
  Object* out = vm.newObject();
  out->props.erase("__proto__", vm.caseSensitive());
  vm.set(out, "ascent", Value(std::round(ascent)));
  vm.set(out, "descent", Value(std::round(descent)));
  vm.set(out, "width", Value(w));
  vm.set(out, "height", Value(h));
  vm.set(out, "textFieldHeight", Value(h + 4));
  vm.set(out, "textFieldWidth", Value(wrap > 0 ? std::round(wrap) : w + 4));
  return Value(out);
}

Clip* fieldClip(Vm& vm, const Value& s) {
  Clip* c = vm.toClip(s);
  return c && isTextField(*c) ? c : nullptr;
}

// The range [begin, end) a TextField method's leading arguments give: none (all), one
// index, or two; the arguments before `count` are indices.
bool rangeOf(Vm& vm, const std::vector<Value>& a, size_t count, size_t len, size_t* begin, size_t* end) {
  auto idx = [&](size_t i) {
    double d = vm.toNumber(a[i]);
    return std::isfinite(d) ? (int64_t)std::clamp(std::trunc(d), -1e9, 1e9) : (int64_t)-1;
  };
  if (count == 0) {
    *begin = 0;
    *end = len;
    return true;
  }
  int64_t b = idx(0);
  int64_t e = count >= 2 ? idx(1) : b + 1;
  if (b < 0) b = 0;
  if (e > (int64_t)len) e = (int64_t)len;
  if (b >= e) return false;
  *begin = (size_t)b;
  *end = (size_t)e;
  return true;
}

Value tfGetFormat(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = fieldClip(vm, s);
  if (!c) return {};
  RichText r = richOf(vm, *textFieldChar(*c));
  size_t b = 0, e = 0;
  if (!rangeOf(vm, a, std::min<size_t>(a.size(), 2), r.text.size(), &b, &e)) b = e = 0;
  return formatOfRange(vm, r, b, e);
}

Value tfGetNewFormat(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = fieldClip(vm, s);
  if (!c) return {};
  RichText r = richOf(vm, *textFieldChar(*c));
  return formatOfRange(vm, r, 0, 0);
}

Value tfSetFormat(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = fieldClip(vm, s);
  // setTextFormat(format), (index, format) or (begin, end, format).
  if (!c || a.empty()) return {};
  size_t count = std::min<size_t>(a.size() - 1, 2);
  Object* f = a[count].obj();
  if (!f) return {};
  RichText& r = editRich(vm, *c);
  size_t b, e;
  if (!rangeOf(vm, a, count, r.text.size(), &b, &e)) return {};
  for (size_t i = b; i < e; ++i) applyFormat(vm, r.formats[i], f, true, false);
  // Paragraph settings go to every paragraph the range touches, breaks included.
  size_t ps, pe, ls, le;
  r.paragraphAt(b, &ps, &pe);
  r.paragraphAt(e - 1, &ls, &le);
  size_t stop = le < r.text.size() ? le + 1 : le;
  if (le < r.text.size() && r.text[le] == '\r' && stop < r.text.size() && r.text[stop] == '\n') ++stop;
  for (size_t i = ps; i < stop; ++i) applyFormat(vm, r.formats[i], f, false, true);
  fitAutoSize(vm, *editableField(*c), *c);
  return {};
}

Value tfSetNewFormat(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = fieldClip(vm, s);
  Object* f = a.empty() ? nullptr : a[0].obj();
  if (!c || !f) return {};
  RichText& r = editRich(vm, *c);
  applyFormat(vm, r.newFormat, f, true, true);
  applyFormat(vm, r.htmlBase, f, true, true);
  return {};
}

Value tfReplaceSel(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  if (Clip* c = fieldClip(vm, s)) {
    RichText& r = editRich(vm, *c);
    std::u32string add = decodeText(vm.toString(arg(a, 0)), bytesMode(vm));
    CharFormat f = r.text.empty() ? r.newFormat : r.formats.back();
    r.replace(r.text.size(), r.text.size(), add, f);
    r.evenParagraphs();
    fitAutoSize(vm, *editableField(*c), *c);
  }
  return {};
}

Value tfReplaceText(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = fieldClip(vm, s);
  if (!c || a.size() < 3) return {};
  double db = vm.toNumber(a[0]), de = vm.toNumber(a[1]);
  if (!std::isfinite(db) || !std::isfinite(de) || db < 0 || de < db) return {};
  RichText& r = editRich(vm, *c);
  size_t len = r.text.size();
  size_t b = (size_t)std::min(db, (double)len), e = (size_t)std::min(de, (double)len);
  std::u32string add = decodeText(vm.toString(a[2]), bytesMode(vm));
  CharFormat f = b < len ? r.formats[b] : len ? r.formats[len - 1] : r.newFormat;
  r.replace(b, e, add, f);
  r.evenParagraphs();
  fitAutoSize(vm, *editableField(*c), *c);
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

// ---- TextField.StyleSheet: styles by selector, each an object of CSS properties.

// The object holding a style sheet's styles by selector (its _css), made on first use.
Object* cssOf(Vm& vm, const Value& self) {
  Object* o = self.obj();
  if (!o) return nullptr;
  Value css = vm.get(o, "_css");
  if (!css.obj()) {
    css = Value(vm.newObject());
    vm.set(o, "_css", css);
  }
  return css.obj();
}

bool cssSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A CSS property name as scripts see it: "font-size" is fontSize ("-" takes the next
// character up in case; a trailing "-" stays).
std::string cssName(const std::string& n) {
  std::string out;
  for (size_t i = 0; i < n.size(); ++i) {
    if (n[i] == '-' && i + 1 < n.size()) {
      out += (char)std::toupper((unsigned char)n[++i]);
      continue;
    }
    out += n[i];
  }
  return out;
}

struct CssRule {
  std::vector<std::string> selectors;
  std::vector<std::pair<std::string, std::string>> decls;
};

// Parses a whole style sheet; false (and nothing taken) on the first error. Values keep
// their trailing spaces; a sheet may end after a declaration's ';' without its '}'.
bool parseCss(const std::string& src, int swfVersion, std::vector<CssRule>& out) {
  size_t i = 0, n = src.size();
  auto skip = [&] {
    while (i < n && cssSpace(src[i])) ++i;
  };
  while (true) {
    CssRule rule;
    // Selectors: names apart by commas; a name holds no space.
    while (true) {
      while (i < n && (cssSpace(src[i]) || src[i] == ',')) ++i;
      if (i >= n) return rule.selectors.empty();
      if (src[i] == '{') break;
      size_t b = i;
      while (i < n && !cssSpace(src[i]) && src[i] != ',' && src[i] != '{') ++i;
      rule.selectors.push_back(src.substr(b, i - b));
      skip();
      if (i < n && src[i] != ',' && src[i] != '{') return false;
    }
    if (rule.selectors.empty()) return false;
    ++i;  // '{'
    bool open = true;
    if (swfVersion >= 8) skip();  // from SWF 8 a block of spaces is an empty one
    if (i < n && src[i] == '}') {
      ++i;
      open = false;
    }
    bool afterSemicolon = false;
    while (open) {
      skip();
      if (i >= n) {
        if (!afterSemicolon) return false;
        break;
      }
      if (src[i] == '}' && afterSemicolon) {
        ++i;
        break;
      }
      size_t b = i;
      while (i < n && src[i] != ':' && src[i] != ';' && src[i] != '}') ++i;
      size_t e = i;
      while (e > b && cssSpace(src[e - 1])) --e;
      if (i >= n || src[i] != ':' || e == b) return false;
      std::string name = src.substr(b, e - b);
      ++i;
      skip();
      size_t vb = i;
      while (i < n && src[i] != ';' && src[i] != '}') ++i;
      if (i >= n) return false;
      rule.decls.push_back({cssName(name), src.substr(vb, i - vb)});
      if (src[i] == '}') {
        ++i;
        open = false;
      } else {
        ++i;
        afterSemicolon = true;
      }
    }
    out.push_back(std::move(rule));
  }
}

// A shallow copy of an object's enumerable properties; null for anything else.
Value copyStyle(Vm& vm, const Value& v) {
  Object* src = v.obj();
  if (!src || v.type != Type::Object) return Value::null();
  Object* o = vm.newObject();
  for (const std::string& k : vm.enumerate(src)) vm.set(o, k, vm.get(src, k));
  return Value(o);
}

Value ssCtor(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

Value ssCopy(Vm& vm, const Value&, std::vector<Value>& a, Object*) { return copyStyle(vm, arg(a, 0)); }

Value ssClear(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (Object* o = s.obj()) vm.set(o, "_css", Value(vm.newObject()));
  return {};
}

Value ssGetStyle(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* css = cssOf(vm, s);
  if (!css) return Value::null();
  return copyStyle(vm, vm.get(css, vm.toString(arg(a, 0))));
}

Value ssSetStyle(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* css = cssOf(vm, s);
  if (!css) return {};
  std::string name = vm.toString(arg(a, 0));
  Value style = copyStyle(vm, arg(a, 1));
  if (style.isNullish())
    vm.deleteProperty(css, name);
  else
    vm.set(css, name, style);
  return {};
}

Value ssGetStyleNames(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Object* css = cssOf(vm, s);
  std::vector<Value> names;
  if (css)
    for (const std::string& k : vm.enumerate(css)) names.push_back(Value(k));
  return Value(vm.newArray(names));
}

Value ssParseInternal(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  std::vector<CssRule> rules;
  if (a.empty() || !parseCss(vm.toString(a[0]), vm.version(), rules)) return Value::null();
  Object* out = vm.newObject();
  for (const CssRule& r : rules) {
    Object* style = vm.newObject();
    for (const auto& [k, v] : r.decls) vm.set(style, k, Value(v));
    for (const std::string& sel : r.selectors) vm.set(out, sel, Value(style));
  }
  return Value(out);
}

Value ssParse(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  std::vector<CssRule> rules;
  if (!parseCss(vm.toString(arg(a, 0)), vm.version(), rules)) return Value(false);
  Object* css = cssOf(vm, s);
  if (!css) return Value(false);
  for (const CssRule& r : rules)
    for (const std::string& sel : r.selectors) {
      Object* style = vm.newObject();
      for (const auto& [k, v] : r.decls) vm.set(style, k, Value(v));
      vm.set(css, sel, Value(style));
    }
  return Value(true);
}

// "#RRGGBB" and nothing else.
Value ssParseColor(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  if (a.empty() || (a[0].type != Type::String && a[0].type != Type::Object)) return Value::null();
  const std::string c = vm.toString(a[0]);
  if (c.size() != 7 || c[0] != '#') return Value::null();
  uint32_t rgb = 0;
  for (size_t i = 1; i < 7; ++i) {
    char ch = c[i];
    int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    if (d < 0) return Value::null();
    rgb = rgb << 4 | (uint32_t)d;
  }
  return Value((double)rgb);
}

Value ssParseFontFamily(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  if (a.empty() || a[0].isNullish()) return Value::null();
  return Value(vm.toString(a[0]));
}

// The default onData: the loaded text parsed, then onLoad(success).
Value ssOnData(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  if (a.empty() || a[0].isUndefined()) {
    vm.callMethod(s, "onLoad", {Value(false)});
    return {};
  }
  Value ok = vm.callMethod(s, "parse", {a[0]});
  vm.callMethod(s, "onLoad", {ok});
  return {};
}

Value ssNothing(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

Value ssTransform(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  if (arg(a, 0).isNullish()) return Value::null();
  Object* style = arg(a, 0).obj();  // a primitive gives a format with nothing set
  Object* ctor = formatCtorObject(vm);
  Value out = ctor ? vm.construct(Value(ctor), {}) : Value(vm.newObject());
  Object* tf = out.obj();
  if (!tf) return Value::null();
  vm.set(tf, "display", Value("block"));
  vm.set(tf, "kerning", Value(false));
  auto str = [&](const char* k, std::string* v) {
    Value x = style ? vm.get(style, k) : Value();
    if (x.isNullish()) return false;
    *v = vm.toString(x);
    return true;
  };
  std::string v;
  if (str("color", &v)) {
    std::vector<Value> ca{Value(v)};
    Value c = ssParseColor(vm, Value(), ca, nullptr);
    if (!c.isNullish()) vm.set(tf, "color", c);
  }
  if (Value f = style ? vm.get(style, "fontFamily") : Value(); !f.isNullish() && vm.toBool(f)) vm.set(tf, "font", Value(vm.toString(f)));
  if (str("display", &v)) {
    if (v == "inline" || v == "none" || v == "block") vm.set(tf, "display", Value(v));
  }
  if (str("fontWeight", &v)) {
    if (v == "bold") vm.set(tf, "bold", Value(true));
    else if (v == "normal") vm.set(tf, "bold", Value(false));
  }
  if (str("fontStyle", &v)) {
    if (v == "italic") vm.set(tf, "italic", Value(true));
    else if (v == "normal") vm.set(tf, "italic", Value(false));
  }
  if (str("textDecoration", &v)) {
    if (v == "underline") vm.set(tf, "underline", Value(true));
    else if (v == "none") vm.set(tf, "underline", Value(false));
  }
  if (str("textAlign", &v)) {
    if (v == "left" || v == "right" || v == "center" || v == "justify") vm.set(tf, "align", Value(v));
  }
  auto number = [&](const char* k, const char* field) {
    std::string t;
    if (!str(k, &t)) return;
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    if (end != t.c_str() && std::isfinite(d)) vm.set(tf, field, Value(d));
  };
  number("fontSize", "size");
  number("marginLeft", "leftMargin");
  number("marginRight", "rightMargin");
  number("textIndent", "indent");
  number("leading", "leading");
  number("letterSpacing", "letterSpacing");
  if (str("kerning", &v)) vm.set(tf, "kerning", Value(v == "true"));
  return out;
}

// Methods Flash writes in script carry a prototype object as script functions do.
void defineScriptLike(Vm& vm, Object* proto, const char* name, NativeFn fn) {
  Object* f = vm.newNative(fn);
  Object* fp = vm.newObject();
  vm.define(fp, "constructor", Value(f), kDontEnum | kDontDelete);
  vm.define(f, "prototype", Value(fp), kDontEnum | kDontDelete);
  vm.define(proto, name, Value(f), kDontEnum | kDontDelete);
}

void installStyleSheet(Vm& vm, Object* textFieldCtor) {
  Object* proto = vm.newObject();
  Object* ctor = vm.newNative(ssCtor);
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  vm.define(proto, "constructor", Value(ctor), kDontEnum | kDontDelete);
  defineScriptLike(vm, proto, "_copy", ssCopy);
  defineScriptLike(vm, proto, "clear", ssClear);
  defineScriptLike(vm, proto, "doTransform", ssNothing);
  defineScriptLike(vm, proto, "getStyle", ssGetStyle);
  defineScriptLike(vm, proto, "getStyleNames", ssGetStyleNames);
  defineScriptLike(vm, proto, "onData", ssOnData);
  defineScriptLike(vm, proto, "onLoad", ssNothing);
  defineScriptLike(vm, proto, "parse", ssParse);
  vm.define(proto, "parseCSS", vm.get(proto, "parse"), kDontEnum | kDontDelete);
  vm.define(proto, "parseCSSFontFamily", Value(vm.newNative(ssParseFontFamily)), kDontEnum | kDontDelete);
  vm.define(proto, "parseCSSInternal", Value(vm.newNative(ssParseInternal)), kDontEnum | kDontDelete);
  vm.define(proto, "parseColor", Value(vm.newNative(ssParseColor)), kDontEnum | kDontDelete);
  defineScriptLike(vm, proto, "setStyle", ssSetStyle);
  defineScriptLike(vm, proto, "transform", ssTransform);
  vm.define(proto, "update", Value(vm.newNative(ssNothing)), kDontEnum | kDontDelete);
  installLoadMethods(vm, proto, kDontEnum, true);
  vm.deleteProperty(proto, "send");
  vm.deleteProperty(proto, "sendAndLoad");
  if (Property* p = vm.findOwn(proto, "load")) p->flags = kDontEnum | kDontDelete;
  vm.define(textFieldCtor, "StyleSheet", Value(ctor), kDontEnum | kDontDelete | kOnlySwf7Up);
}

}  // namespace

Value createTextField(Vm& vm, Clip& parent, std::vector<Value>& a) {
  auto num = [&](size_t i) {
    double d = vm.toNumber(arg(a, i));
    return std::isfinite(d) ? std::clamp(d, -107374182.0, 107374182.0) : 0.0;
  };
  auto t = std::make_unique<EditTextChar>();
  t->scripted = true;
  t->byScript = true;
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

// The field's properties as the prototype lists them, oldest first. They answer only for
// text fields; on anything else they read undefined and ignore writes.
constexpr const char* kFieldPropNames[] = {
    "gridFitType", "antiAliasType", "thickness", "sharpness", "filters", "scroll", "maxscroll",
    "borderColor", "backgroundColor", "textColor", "tabIndex", "autoSize", "text", "type",
    "htmlText", "variable", "hscroll", "maxhscroll", "maxChars", "embedFonts", "html", "border",
    "background", "wordWrap", "password", "multiline", "selectable", "length", "bottomScroll",
    "textWidth", "textHeight", "restrict", "condenseWhite", "mouseWheelEnabled", "styleSheet"};

Value fieldPropGet(Vm& vm, const Value& s, std::vector<Value>&, Object* callee) {
  Value out;
  if (Clip* c = fieldClip(vm, s)) textFieldGet(vm, *c, kFieldPropNames[callee->nativeTag], out);
  return out;
}

Value fieldPropSet(Vm& vm, const Value& s, std::vector<Value>& a, Object* callee) {
  Clip* c = fieldClip(vm, s);
  if (!c) return {};
  const char* name = kFieldPropNames[callee->nativeTag];
  // What the field keeps no state of itself (tabIndex...) it holds as its own value.
  if (!textFieldSet(vm, *c, name, arg(a, 0))) vm.define(s.obj(), name, arg(a, 0), 0);
  return {};
}

void installTextField(Vm& vm) {
  Object* proto = vm.newObject();
  Object* ctor = vm.newNative(tfCtor);
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  vm.define(proto, "constructor", Value(ctor), kDontEnum);
  vm.define(vm.global, "TextField", Value(ctor));
  installStyleSheet(vm, ctor);
  vm.defineNative(proto, "getTextFormat", tfGetFormat);
  vm.defineNative(proto, "getNewTextFormat", tfGetNewFormat);
  vm.defineNative(proto, "setTextFormat", tfSetFormat);
  vm.defineNative(proto, "setNewTextFormat", tfSetNewFormat);
  vm.defineNative(proto, "replaceSel", tfReplaceSel);
  vm.defineNative(proto, "replaceText", tfReplaceText, 0, kDontEnum | kOnlySwf7Up);
  vm.defineNative(proto, "removeTextField", tfRemove);
  vm.defineNative(proto, "getDepth", tfGetDepth);
  for (int k = 0; k < (int)std::size(kFieldPropNames); ++k) {
    Property& p = proto->props.insert(kFieldPropNames[k], vm.caseSensitive());
    p.accessor = true;
    p.getter = vm.newNative(fieldPropGet, k);
    p.setter = vm.newNative(fieldPropSet, k);
    p.flags = k < 5 ? (uint32_t)kOnlySwf8Up : 0u;  // the rendering settings came with SWF 8
  }

  Object* fproto = vm.newObject();
  Object* fctor = vm.newNative(formatCtor);
  vm.define(fctor, "prototype", Value(fproto), kDontEnum | kDontDelete);
  vm.define(fproto, "constructor", Value(fctor), kDontEnum | kDontDelete);
  vm.define(vm.global, "TextFormat", Value(fctor));
}

}  // namespace flash::avm1

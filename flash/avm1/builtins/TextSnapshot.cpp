// TextSnapshot: the static text a clip shows, as one string of characters scripts can
// count and read. The text is taken when the snapshot is made.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "flash/DisplayList.h"
#include "flash/Movie.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

constexpr int kSnapshotTag = 0x5453;

// The characters of the clip's own static texts, by depth. A '\n' stands before each
// character that begins a line (another text, or a glyph lower down in the same one); it
// is not counted as a character.
std::u16string snapshotOf(Vm& vm, Clip& clip) {
  std::u16string out;
  size_t glyphs = 0;
  for (auto& [depth, inst] : clip.list) {
    if (!inst->character || inst->character->kind != CharKind::Text || inst->unloading) continue;
    const auto* text = static_cast<const TextChar*>(inst->character);
    bool first = true;
    float lineY = 0;
    for (const GlyphRun& run : text->runs) {
      const Character* fc = run.device ? run.device : vm.movie().find(run.fontId);
      const FontChar* font = fc && fc->kind == CharKind::Font ? static_cast<const FontChar*>(fc) : nullptr;
      for (const GlyphRun::Glyph& g : run.glyphs) {
        if (glyphs >= vm.limits().maxStringBytes) return out;
        if ((first && !out.empty()) || (!first && g.y != lineY)) out.push_back(u'\n');
        first = false;
        lineY = g.y;
        char16_t code = font && g.index < font->codes.size() ? (char16_t)font->codes[g.index] : u'\0';
        // A glyph whose code is a line break still counts as a character, not a line.
        out.push_back(code == u'\n' ? u' ' : code);
        ++glyphs;
      }
    }
  }
  return out;
}

std::u16string* textOf(const Value& self, std::u16string& store) {
  Object* o = self.obj();
  if (!o || o->classTag != kSnapshotTag || !o->primitive.isString()) return nullptr;
  store = toUtf16(o->primitive.s);
  return &store;
}

size_t countOf(const std::u16string& t) { return (size_t)std::count_if(t.begin(), t.end(), [](char16_t c) { return c != u'\n'; }); }

}  // namespace

Value textSnapshotCtor(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Object* o = self.obj();
  if (!o) return self;
  Clip* c = a.empty() ? nullptr : vm.toClip(a[0]);
  if (!c) return self;
  o->classTag = kSnapshotTag;
  o->primitive = Value(fromUtf16(snapshotOf(vm, *c)));
  return self;
}

Value textSnapshotGetCount(Vm&, const Value& self, std::vector<Value>& a, Object*) {
  std::u16string store;
  std::u16string* t = textOf(self, store);
  if (!t || !a.empty()) return {};
  return Value((double)countOf(*t));
}

// Characters from `from` up to `to` (exclusive), both held inside the text; at least one.
Value textSnapshotGetText(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  std::u16string store;
  std::u16string* t = textOf(self, store);
  if (!t || a.size() < 2 || a.size() > 3) return {};
  const double count = (double)countOf(*t);
  if (count == 0) return Value("");
  auto index = [&](const Value& v) {
    double d = vm.toNumber(v);
    return std::isnan(d) ? 0.0 : std::trunc(d);
  };
  double from = std::clamp(index(a[0]), 0.0, count - 1);
  double to = std::clamp(index(a[1]), from + 1, count);
  bool lines = a.size() == 3 && vm.toBool(a[2]);
  std::u16string out;
  size_t at = 0;
  for (char16_t ch : *t) {
    if (ch == u'\n') {
      if (lines && at > (size_t)from && at < (size_t)to) out.push_back(u'\n');
      continue;
    }
    if (at >= (size_t)from && at < (size_t)to) out.push_back(ch);
    ++at;
  }
  return Value(fromUtf16(out));
}

// Where `needle` first occurs at or after `from`, or -1; without case sensitivity letters
// match either case.
Value textSnapshotFindText(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  std::u16string store;
  std::u16string* t = textOf(self, store);
  if (!t || a.size() != 3) return {};
  std::u16string hay;
  for (char16_t ch : *t)
    if (ch != u'\n') hay.push_back(ch);
  double from = vm.toNumber(a[0]);
  from = std::isnan(from) ? 0 : std::trunc(from);
  std::u16string needle = toUtf16(vm.toString(a[1]));
  if (needle.empty() || from < 0 || from >= (double)hay.size()) return Value(-1.0);
  if (!vm.toBool(a[2])) {
    auto lower = [](std::u16string& s) {
      for (char16_t& ch : s)
        if (ch < 0x80) ch = (char16_t)std::tolower((int)ch);
    };
    lower(hay);
    lower(needle);
  }
  size_t at = hay.find(needle, (size_t)from);
  return Value(at == std::u16string::npos ? -1.0 : (double)at);
}

Value mcGetTextSnapshot(Vm& vm, const Value& self, std::vector<Value>&, Object*) {
  Clip* c = vm.toClip(self);
  if (!c) return {};
  std::vector<Value> args{self};
  return vm.construct(vm.get(vm.global, "TextSnapshot"), args);
}

}  // namespace flash::avm1

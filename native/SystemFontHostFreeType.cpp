// Faces found by fontconfig, outlines read unhinted and unscaled by FreeType.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <vector>

#include "native/SystemFontHost.h"

namespace vdnative {
namespace {

// Lowercases byte by byte; the cast to unsigned char keeps bytes of UTF-8 names from reaching
// tolower as negative values, which tolower does not accept.
std::string lower(std::string s) {
  for (auto& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// FreeType's library object and fontconfig's configuration, shared by a host's faces.
struct Library {
  std::mutex lock;  // FreeType objects are not safe to use from two threads at once
  // Both handles stay null until a factory fills them, and the destructor frees only what was
  // created, so a factory that gives up after a failed start just drops its shared_ptr.
  FT_Library ft = nullptr;
  // Only makeSystemFontHost sets this; a FileHost's library keeps it null because file hosts never
  // query fontconfig.
  FcConfig* fc = nullptr;
  ~Library() {
    if (ft) FT_Done_FreeType(ft);
    if (fc) FcConfigDestroy(fc);
  }
};

// Reads glyphs in the face's own font units, unscaled and unhinted. It holds the shared Library so
// the FT_Library outlives every face, owns its FT_Face, and takes the library lock around each
// FreeType call.
class FreeTypeFace final : public flash::HostFace {
 public:
  FreeTypeFace(std::shared_ptr<Library> lib, FT_Face face, bool embolden, bool slant)
      : lib_(std::move(lib)), face_(face), embolden_(embolden), slant_(slant) {
    // A face reporting 0 units per em is treated as 1000, which also keeps the embolden strength
    // above zero.
    upem_ = face->units_per_EM ? face->units_per_EM : 1000;
    // The line metrics Windows reports for the face (its OS/2 table), as Flash lays out by.
    const TT_OS2* os2 = (const TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    const TT_HoriHeader* hhea = (const TT_HoriHeader*)FT_Get_Sfnt_Table(face, FT_SFNT_HHEA);
    // The OS/2 values are used only when the table exists, its version is not 0xFFFF and the two
    // win metrics sum above zero; otherwise the face's own ascender and descender are used.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      ascent_ = os2->usWinAscent;
      descent_ = os2->usWinDescent;
    } else {
      ascent_ = face->ascender;
      // FreeType gives the descender as a negative number; it is negated so descent_ is a positive
      // depth, like usWinDescent.
      descent_ = -face->descender;
    }
    if (hhea) {
      // The gap is hhea's line gap minus the extra height the chosen metrics already add over
      // hhea's extent. Example: hhea ascender 1854, descender -434, line gap 67. With win metrics
      // 1854 + 434 the extra is 0 and leading is 67. With win metrics summing 2400 the gap is 67 -
      // 112 = -45, and leading is clamped to 0.
      float gap = hhea->Line_Gap - ((ascent_ + descent_) - (hhea->Ascender - hhea->Descender));
      leading_ = std::max(0.0f, gap);
    }
  }
  ~FreeTypeFace() override {
    // FT_Done_Face works on the FT_Library shared with the host's other faces, so it runs under
    // the same lock as every other FreeType call.
    std::lock_guard<std::mutex> g(lib_->lock);
    FT_Done_Face(face_);
  }

  float unitsPerEm() const override { return upem_; }
  float ascent() const override { return ascent_; }
  float descent() const override { return descent_; }
  float leading() const override { return leading_; }

  bool glyph(char32_t c, flash::HostGlyph& out) override {
    std::lock_guard<std::mutex> g(lib_->lock);
    // Index 0 is the face's missing glyph, so false lets the caller fall back when the face has no
    // glyph for c.
    FT_UInt index = FT_Get_Char_Index(face_, c);
    if (index == 0) return false;
    // NO_SCALE keeps coordinates and advances in font units, matching unitsPerEm(). NO_BITMAP
    // keeps embedded bitmap strikes from replacing the outline. A load error returns false with
    // `out` untouched.
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
      return false;
    FT_GlyphSlot slot = face_->glyph;
    // The advance is set before the format check, so a glyph without an outline still moves the
    // pen.
    out.advance = (float)slot->metrics.horiAdvance;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;  // advance only
    FT_Outline& o = slot->outline;
    if (embolden_) {
      // The strength is a 32nd of the em, truncated to whole units: 2048 gives 64 and 1000 gives
      // 31. The advance grows by the same amount so emboldened glyphs keep their spacing.
      FT_Pos strength = upem_ / 32;
      FT_Outline_Embolden(&o, strength);
      out.advance += strength;
    }
    if (slant_) {
      // The shear runs after the emboldening, so the widened strokes lean as well.
      FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};  // x += 0.2 y, a synthetic italic
      FT_Outline_Transform(&o, &shear);
    }
    // FreeType outlines are y-up and each callback negates y before handing the point to
    // HostOutline. Returning 0 from a callback lets the decomposition go on.
    FT_Outline_Funcs f{};
    f.move_to = [](const FT_Vector* to, void* u) {
      static_cast<flash::HostOutline*>(u)->moveTo((float)to->x, (float)-to->y);
      return 0;
    };
    f.line_to = [](const FT_Vector* to, void* u) {
      static_cast<flash::HostOutline*>(u)->lineTo((float)to->x, (float)-to->y);
      return 0;
    };
    f.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
      static_cast<flash::HostOutline*>(u)->quadTo((float)c->x, (float)-c->y, (float)to->x,
                                                  (float)-to->y);
      return 0;
    };
    f.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
      static_cast<flash::HostOutline*>(u)->cubicTo((float)c1->x, (float)-c1->y, (float)c2->x,
                                                   (float)-c2->y, (float)to->x, (float)-to->y);
      return 0;
    };
    // If decomposition fails, the outline is emptied rather than left half built, and the glyph
    // still counts as found, with its advance.
    if (FT_Outline_Decompose(&o, &f, &out.outline)) out.outline.steps.clear();
    return true;
  }

  float kerning(char32_t left, char32_t right) override {
    // FT_HAS_KERNING only tests the face's flags, so faces without kerning return 0 without taking
    // the lock.
    if (!FT_HAS_KERNING(face_)) return 0;
    std::lock_guard<std::mutex> g(lib_->lock);
    FT_Vector k{};
    FT_UInt a = FT_Get_Char_Index(face_, left), b = FT_Get_Char_Index(face_, right);
    // A pair with a missing glyph, or a FreeType error, counts as no kerning. FT_KERNING_UNSCALED
    // keeps the value in font units, like glyph().
    if (!a || !b || FT_Get_Kerning(face_, a, b, FT_KERNING_UNSCALED, &k)) return 0;
    return (float)k.x;
  }

 private:
  std::shared_ptr<Library> lib_;
  FT_Face face_;
  // Synthetic styles are requested by the host only when the face it opened lacks the asked weight
  // or slant.
  bool embolden_, slant_;
  float upem_ = 1000, ascent_ = 0, descent_ = 0, leading_ = 0;
};

// Families Windows knows under one name and Debian carries as metric-compatible faces.
bool sameFamily(const std::string& asked, const std::string& found) {
  // Each row is an asked name followed by up to three accepted names, ending in nullptr. The
  // mapping runs one way only: asking for the first name accepts the others, but asking for
  // another name accepts only itself.
  static const char* const kAliases[][4] = {
      {"arial", "liberation sans", "arimo", nullptr},
      {"helvetica", "liberation sans", "arimo", nullptr},
      {"times new roman", "liberation serif", "tinos", nullptr},
      {"times", "liberation serif", "tinos", nullptr},
      {"courier new", "liberation mono", "cousine", nullptr},
      {"courier", "liberation mono", "cousine", nullptr},
  };
  // Both names are compared in lowercase, so "ARIAL" asked matches "Arial" found.
  std::string a = lower(asked), f = lower(found);
  if (a == f) return true;
  for (const auto& row : kAliases)
    if (a == row[0])
      for (int i = 1; i < 4 && row[i]; ++i)
        if (f == row[i]) return true;
  return false;
}

class FreeTypeHost final : public flash::FontHost {
 public:
  // Every face it opens shares lib_, and with it the one lock and the fontconfig configuration.
  explicit FreeTypeHost(std::shared_ptr<Library> lib) : lib_(std::move(lib)) {}

  std::unique_ptr<flash::HostFace> openFace(const std::string& family, bool bold,
                                            bool italic) override {
    // An empty family returns null without querying fontconfig.
    if (family.empty()) return nullptr;
    // Passing the family as `exact` makes open() refuse fontconfig's best match unless it is that
    // family or an alias of it; otherwise fontconfig would hand back some default face for any
    // unknown name.
    return open({family}, nullptr, bold, italic, &family);
  }

  std::unique_ptr<flash::HostFace> openGeneric(flash::GenericFont kind, bool bold,
                                               bool italic) override {
    // Each list is in order of preference and ends in a fontconfig generic name, so a match is
    // likely on most systems. No `exact` check applies here: whatever fontconfig picks is
    // accepted.
    switch (kind) {
      case flash::GenericFont::Sans:
        return open({"Arial", "Liberation Sans", "Arimo", "DejaVu Sans", "sans-serif"}, nullptr,
                    bold, italic, nullptr);
      case flash::GenericFont::Serif:
        return open({"Times New Roman", "Liberation Serif", "Tinos", "DejaVu Serif", "serif"},
                    nullptr, bold, italic, nullptr);
      case flash::GenericFont::Typewriter:
        return open({"Courier New", "Liberation Mono", "Cousine", "DejaVu Sans Mono",
                     "monospace"},
                    nullptr, bold, italic, nullptr);
      case flash::GenericFont::Chinese:
        // The zh-cn language adds to the pattern a preference for faces that cover Chinese text.
        return open({"SimSun", "Microsoft YaHei", "WenQuanYi Micro Hei", "Noto Sans CJK SC",
                     "sans-serif"},
                    "zh-cn", bold, italic, nullptr);
    }
    return nullptr;
  }

 private:
  // The best match for the families in order; with `exact`, only a face of that family.
  std::unique_ptr<flash::HostFace> open(const std::vector<std::string>& families,
                                        const char* lang, bool bold, bool italic,
                                        const std::string* exact) {
    // The lock covers both fontconfig and FreeType calls, since both share lib_ with the other
    // faces.
    std::lock_guard<std::mutex> g(lib_->lock);
    FcPattern* pat = FcPatternCreate();
    for (const auto& f : families) FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)f.c_str());
    if (lang) FcPatternAddString(pat, FC_LANG, (const FcChar8*)lang);
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
    // Configuration substitution and then default substitution must run on the pattern before
    // FcFontMatch, as fontconfig's matching requires.
    FcConfigSubstitute(lib_->fc, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(lib_->fc, pat, &res);
    // The query pattern is freed right after matching; `m` is the caller's to free and is freed at
    // the end of every path past this point.
    FcPatternDestroy(pat);
    if (!m) return nullptr;
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    // These defaults stand when the matched pattern lacks a field: index 0, regular weight, roman
    // slant.
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetString(m, FC_FILE, 0, &file);
    FcPatternGetString(m, FC_FAMILY, 0, &fam);
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    FcPatternGetInteger(m, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(m, FC_SLANT, 0, &slant);
    std::unique_ptr<flash::HostFace> face;
    // Without a file name nothing is opened. With `exact`, the match is also refused when its
    // family is missing or not accepted by sameFamily.
    bool ok = file && (!exact || (fam && sameFamily(*exact, (const char*)fam)));
    FT_Face ft = nullptr;
    if (ok && FT_New_Face(lib_->ft, (const char*)file, index, &ft) == 0) {
      if (FT_IS_SCALABLE(ft)) {
        // Synthetic bold is used only when bold was asked and the matched weight is below
        // demibold. Synthetic italic is used only when italic was asked and the match is upright.
        // Example: bold asked and a regular face matched gives emboldened outlines.
        face = std::make_unique<FreeTypeFace>(lib_, ft, bold && weight < FC_WEIGHT_DEMIBOLD,
                                              italic && slant == FC_SLANT_ROMAN);
        // Ownership of the FT_Face has passed to the new face; clearing ft keeps the line below
        // from freeing it.
        ft = nullptr;
      }
      // A face without outlines, such as a bitmap-only font, is closed and null is returned.
      if (ft) FT_Done_Face(ft);
    }
    FcPatternDestroy(m);
    return face;
  }

  std::shared_ptr<Library> lib_;
};

// Only the given files: each family name maps to its files, the device names to families.
class FileHost final : public flash::FontHost {
 public:
  FileHost(std::shared_ptr<Library> lib, flash::FontSet set)
      : lib_(std::move(lib)), set_(std::move(set)) {
    // With no fallback named, the first file's family becomes the fallback. An empty set keeps an
    // empty fallback.
    if (set_.fallback.empty() && !set_.files.empty()) set_.fallback = set_.files.front().family;
  }

  std::unique_ptr<flash::HostFace> openFace(const std::string& family, bool bold,
                                            bool italic) override {
    // Files of the family, compared case-insensitively, are scored: a matching weight is worth 2
    // and a matching slant 1. Example: asking bold italic when there are a regular italic and a
    // bold upright file picks the bold one (2 beats 1). On a tie the earlier file wins, because
    // only a higher score replaces it.
    const flash::FontFile* best = nullptr;
    int bestScore = -1;
    for (const auto& f : set_.files) {
      if (lower(f.family) != lower(family)) continue;
      int score = (f.bold == bold) * 2 + (f.italic == italic);
      if (score > bestScore) best = &f, bestScore = score;
    }
    if (!best) return nullptr;
    std::lock_guard<std::mutex> g(lib_->lock);
    FT_Face ft = nullptr;
    // Only face index 0 of the file is opened, and the face is reopened on each call.
    if (FT_New_Face(lib_->ft, best->path.c_str(), 0, &ft) != 0) return nullptr;
    if (!FT_IS_SCALABLE(ft)) {
      FT_Done_Face(ft);
      return nullptr;
    }
    // No synthetic styles are applied here: the best-scoring file is used as it is, even when its
    // style differs from the request.
    return std::make_unique<FreeTypeFace>(lib_, ft, false, false);
  }

  std::unique_ptr<flash::HostFace> openGeneric(flash::GenericFont kind, bool bold,
                                               bool italic) override {
    const std::vector<std::string>* names = nullptr;
    switch (kind) {
      case flash::GenericFont::Sans: names = &set_.sans; break;
      case flash::GenericFont::Serif: names = &set_.serif; break;
      case flash::GenericFont::Typewriter: names = &set_.typewriter; break;
      // The file host never offers a Chinese generic face.
      case flash::GenericFont::Chinese: return nullptr;
    }
    // Device names are tried in order and the first that opens wins; when none does, the fallback
    // family is used.
    for (const auto& n : *names)
      if (auto f = openFace(n, bold, italic)) return f;
    return openFace(set_.fallback, bold, italic);
  }

 private:
  std::shared_ptr<Library> lib_;
  flash::FontSet set_;
};

}  // namespace

std::unique_ptr<flash::FontHost> makeFileFontHost(const flash::FontSet& set, std::string* error) {
  // All files are checked up front so that a bad path is reported now, naming the first file that
  // fails, rather than showing up later as a face that cannot be opened.
  auto lib = std::make_shared<Library>();
  if (FT_Init_FreeType(&lib->ft)) {
    if (error) *error = "FreeType did not start";
    return nullptr;
  }
  for (const auto& f : set.files) {
    FT_Face ft = nullptr;
    if (FT_New_Face(lib->ft, f.path.c_str(), 0, &ft) != 0) {
      if (error) *error = "cannot read font file " + f.path;
      return nullptr;
    }
    const bool scalable = FT_IS_SCALABLE(ft);
    // The probe face is closed at once; FileHost opens the file again each time it needs it.
    FT_Done_Face(ft);
    if (!scalable) {
      if (error) *error = "font file " + f.path + " has no outlines";
      return nullptr;
    }
  }
  // An empty set passes the check and yields a host whose faces never open.
  return std::make_unique<FileHost>(std::move(lib), set);
}

std::unique_ptr<flash::FontHost> makeSystemFontHost() {
  auto lib = std::make_shared<Library>();
  // On failure the Library is dropped, and its destructor frees what was started.
  if (FT_Init_FreeType(&lib->ft)) return nullptr;
  // FcInitLoadConfigAndFonts gives a new configuration with its fonts loaded; the Library owns it
  // and destroys it.
  lib->fc = FcInitLoadConfigAndFonts();
  if (!lib->fc) return nullptr;
  return std::make_unique<FreeTypeHost>(std::move(lib));
}

}  // namespace vdnative

/*
 * Provides the player's fonts on Windows through GDI: the host owns one memory DC, and each face
 * it opens holds a shared reference to that DC plus its own font handle. Faces answer metrics,
 * glyph outlines and kerning by selecting their font into the shared DC only for the length of
 * each query, so many faces take turns on one DC. Outlines come from GetGlyphOutlineW's native
 * records, which Parse turns into moveTo, lineTo, quadTo and cubicTo calls with y flipped.
 * openGeneric walks fixed lists of family names and falls back to the Chinese list when a generic
 * family has none installed.
 */
#include "GdiFontHost.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int kEm = 2048;  // font height asked of GDI, in device units (= font units here)

// Converts in two passes, one to size and one to fill; a conversion failure (n of 0) yields an
// empty string.
std::wstring Widen(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// fract counts steps of 1/65536, so value 1 with fract 32768 gives 1.5.
float Fixed(const FIXED& f) { return f.value + f.fract / 65536.0f; }

}  // namespace

// Shared through shared_ptr so the DC lives on while any face still refers to it; a null DC makes
// HasFamily, and so openFace, find nothing.
struct GdiFontHost::Impl {
  HDC dc = CreateCompatibleDC(nullptr);
  ~Impl() {
    if (dc) DeleteDC(dc);
  }
};

namespace {

class GdiFace final : public flash::HostFace {
 public:
  GdiFace(std::shared_ptr<GdiFontHost::Impl> host, HFONT font)
      : FHost(std::move(host)), FFont(font) {
    // Reads metrics with the font selected; if that fails the defaults of 0.9 and 0.2 em remain.
    Select s(*this);
    TEXTMETRICW tm{};
    if (GetTextMetricsW(FHost->dc, &tm)) {
      FAscent = static_cast<float>(tm.tmAscent);
      FDescent = static_cast<float>(tm.tmDescent);
      FLeading = static_cast<float>(tm.tmExternalLeading);
    }
  }
  // The face owns its HFONT; Select restores the previous object after each query, so the font is
  // not left selected in the DC.
  ~GdiFace() override { DeleteObject(FFont); }

  // Reports the height the font was created with, so outline, metric and kerning values all divide
  // by 2048.
  float unitsPerEm() const override { return kEm; }
  float ascent() const override { return FAscent; }
  float descent() const override { return FDescent; }
  float leading() const override { return FLeading; }

  bool glyph(char32_t c, flash::HostGlyph& out) override {
    if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;  // one UTF-16 unit only
    Select s(*this);
    WCHAR wc = static_cast<WCHAR>(c);
    // With GGI_MARK_NONEXISTING_GLYPHS a missing character comes back as 0xFFFF, treated like a
    // failed call: no glyph.
    WORD index = 0xFFFF;
    if (GetGlyphIndicesW(FHost->dc, &wc, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR ||
        index == 0xFFFF)
      return false;
    GLYPHMETRICS gm{};
    // MAT2 fields are FIXED {fract, value}, so {0, 1} is 1.0 and this is the identity transform:
    // outlines are neither scaled nor rotated.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    // Unhinted native records keep the 2048-unit design shape, and GGO_GLYPH_INDEX makes the first
    // argument the index found above instead of a character.
    const UINT format = GGO_NATIVE | GGO_UNHINTED | GGO_GLYPH_INDEX;
    // A first call without a buffer returns the size needed and fills gm, which supplies the
    // advance even for blank glyphs.
    DWORD size = GetGlyphOutlineW(FHost->dc, index, format, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR) return false;
    out.advance = static_cast<float>(gm.gmCellIncX);
    if (size == 0) return true;  // blank glyph (space)
    std::vector<BYTE> buf(size);
    if (GetGlyphOutlineW(FHost->dc, index, format, &gm, size, buf.data(), &identity) == GDI_ERROR)
      return true;
    Parse(buf, out.outline);
    return true;
  }

  float kerning(char32_t left, char32_t right) override {
    if (!FPairsRead) ReadPairs();
    auto it = FPairs.find({left, right});
    return it == FPairs.end() ? 0.0f : it->second;
  }

 private:
  // Puts the face's font into the shared DC for one query and restores the previous object, since
  // every face of the host uses the same DC.
  struct Select {
    explicit Select(GdiFace& f) : dc(f.FHost->dc), old(SelectObject(dc, f.FFont)) {}
    ~Select() { SelectObject(dc, old); }
    HDC dc;
    HGDIOBJ old;
  };

  // TTPOLYGONHEADER records, each followed by its TTPOLYCURVE records; y grows upwards.
  static void Parse(const std::vector<BYTE>& buf, flash::HostOutline& o) {
    size_t at = 0;
    while (at + sizeof(TTPOLYGONHEADER) <= buf.size()) {
      TTPOLYGONHEADER h;
      memcpy(&h, buf.data() + at, sizeof h);
      // A contour size smaller than its header or reaching past the buffer ends parsing; contours
      // already emitted stay in the outline.
      if (h.cb < sizeof h || at + h.cb > buf.size()) return;
      const size_t end = at + h.cb;
      // Negating turns GDI's upward y into a y that grows downwards in the outline.
      float px = Fixed(h.pfxStart.x), py = -Fixed(h.pfxStart.y);
      o.moveTo(px, py);
      size_t p = at + sizeof h;
      while (p + 4 <= end) {
        WORD type, count;
        memcpy(&type, buf.data() + p, 2);
        memcpy(&count, buf.data() + p + 2, 2);
        const size_t bytes = 4 + static_cast<size_t>(count) * sizeof(POINTFX);
        // Each record is 4 bytes of type and count plus count POINTFX; a zero count or a record
        // past the contour end stops parsing.
        if (count == 0 || p + bytes > end) return;
        std::vector<POINTFX> pts(count);
        memcpy(pts.data(), buf.data() + p + 4, count * sizeof(POINTFX));
        auto X = [&](int i) { return Fixed(pts[i].x); };
        auto Y = [&](int i) { return -Fixed(pts[i].y); };
        if (type == TT_PRIM_LINE) {
          for (int i = 0; i < count; ++i) o.lineTo(X(i), Y(i));
        } else if (type == TT_PRIM_QSPLINE) {
          // B-spline: on-curve points lie midway between consecutive control points.
          for (int i = 0; i + 1 < count; ++i) {
            // For points A, B, C this gives quadTo(A, mid(A,B)) then quadTo(B, C): the last pair
            // ends on the final point itself rather than a midpoint.
            float ex = X(i + 1), ey = Y(i + 1);
            if (i + 2 < count) {
              ex = (X(i) + X(i + 1)) / 2;
              ey = (Y(i) + Y(i + 1)) / 2;
            }
            o.quadTo(X(i), Y(i), ex, ey);
          }
        } else if (type == TT_PRIM_CSPLINE) {
          // Points are consumed three at a time; any left over beyond a multiple of three are
          // skipped.
          for (int i = 0; i + 2 < count; i += 3) o.cubicTo(X(i), Y(i), X(i + 1), Y(i + 1), X(i + 2), Y(i + 2));
        }
        px = X(count - 1);
        py = Y(count - 1);
        p += bytes;
      }
      at = end;
    }
  }

  // Runs at most once per face, on the first kerning query; FPairsRead is set first so a failed
  // read is not retried.
  void ReadPairs() {
    FPairsRead = true;
    Select s(*this);
    DWORD n = GetKerningPairsW(FHost->dc, 0, nullptr);
    // No pairs, or a count above 100000, leaves the map empty so kerning answers 0 for every pair.
    if (n == 0 || n > 100000) return;
    std::vector<KERNINGPAIR> pairs(n);
    // The second call returns how many pairs it copied, which bounds the loop.
    n = GetKerningPairsW(FHost->dc, n, pairs.data());
    // Keys are UTF-16 code units widened to char32_t, so only BMP pairs can match; amounts are in
    // the 2048-per-em units the font was created with.
    for (DWORD i = 0; i < n; ++i)
      FPairs[{pairs[i].wFirst, pairs[i].wSecond}] = static_cast<float>(pairs[i].iKernAmount);
  }

  std::shared_ptr<GdiFontHost::Impl> FHost;
  HFONT FFont;
  float FAscent = kEm * 0.9f, FDescent = kEm * 0.2f, FLeading = 0;
  bool FPairsRead = false;
  std::map<std::pair<char32_t, char32_t>, float> FPairs;
};

// Returning 0 stops the enumeration at the first match; found only records that one was seen.
int CALLBACK FoundFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

}  // namespace

GdiFontHost::GdiFontHost() : FImpl(std::make_shared<Impl>()) {}
GdiFontHost::~GdiFontHost() = default;

bool GdiFontHost::HasFamily(const std::string& family) const {
  std::wstring w = Widen(family);
  // lfFaceName holds LF_FACESIZE characters including the terminator, so a longer name counts as
  // absent; an empty name is rejected because it would match any family.
  if (!FImpl->dc || w.empty() || w.size() >= LF_FACESIZE) return false;
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(lf.lfFaceName, w.c_str(), LF_FACESIZE - 1);
  bool found = false;
  EnumFontFamiliesExW(FImpl->dc, &lf, FoundFamily, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

std::unique_ptr<flash::HostFace> GdiFontHost::openFace(const std::string& family, bool bold,
                                                       bool italic) {
  // Checked first because CreateFontW substitutes another face for an unknown name instead of
  // failing, which would hide the absence from openGeneric's search.
  if (!HasFamily(family)) return nullptr;
  std::wstring w = Widen(family);
  // A negative height asks for the character (em) height instead of the cell height, so the em is
  // exactly kEm units.
  HFONT f = CreateFontW(-kEm, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                        DEFAULT_PITCH, w.c_str());
  if (!f) return nullptr;
  return std::make_unique<GdiFace>(FImpl, f);
}

std::unique_ptr<flash::HostFace> GdiFontHost::openGeneric(flash::GenericFont kind, bool bold,
                                                          bool italic) {
  static const char* const kSans[] = {"Arial", "Liberation Sans", "Microsoft Sans Serif",
                                      "Tahoma", "DejaVu Sans", nullptr};
  static const char* const kSerif[] = {"Times New Roman", "Liberation Serif", "DejaVu Serif",
                                       nullptr};
  static const char* const kMono[] = {"Courier New", "Liberation Mono", "DejaVu Sans Mono",
                                      nullptr};
  static const char* const kChinese[] = {"SimSun", "Microsoft YaHei", "NSimSun",
                                         "WenQuanYi Micro Hei", "Noto Sans CJK SC", nullptr};
  const char* const* names = kind == flash::GenericFont::Serif        ? kSerif
                             : kind == flash::GenericFont::Typewriter ? kMono
                             : kind == flash::GenericFont::Chinese    ? kChinese
                                                                      : kSans;
  for (; *names; ++names)
    if (auto f = openFace(*names, bold, italic)) return f;
  // When no name of a list is installed, other kinds retry with the Chinese list; the Chinese kind
  // itself returns null, so the recursion goes one level deep at most.
  return kind == flash::GenericFont::Chinese ? nullptr
                                             : openGeneric(flash::GenericFont::Chinese, bold, italic);
}

#include "flash/Loader.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "flash/BitmapParser.h"
#include "flash/GifDecoder.h"
#include "flash/Inflate.h"
#include "flash/ShapeParser.h"
#include "flash/TextParser.h"
#include "flash/TagCodes.h"

namespace flash {

const char* tagName(uint16_t code) {
  switch (code) {
    case 0:
      return "End";
    case 1:
      return "ShowFrame";
    case 2:
      return "DefineShape";
    case 4:
      return "PlaceObject";
    case 5:
      return "RemoveObject";
    case 6:
      return "DefineBits";
    case 7:
      return "DefineButton";
    case 8:
      return "JPEGTables";
    case 9:
      return "SetBackgroundColor";
    case 10:
      return "DefineFont";
    case 11:
      return "DefineText";
    case 12:
      return "DoAction";
    case 13:
      return "DefineFontInfo";
    case 14:
      return "DefineSound";
    case 15:
      return "StartSound";
    case 17:
      return "DefineButtonSound";
    case 18:
      return "SoundStreamHead";
    case 19:
      return "SoundStreamBlock";
    case 20:
      return "DefineBitsLossless";
    case 21:
      return "DefineBitsJPEG2";
    case 22:
      return "DefineShape2";
    case 23:
      return "DefineButtonCxform";
    case 26:
      return "PlaceObject2";
    case 28:
      return "RemoveObject2";
    case 32:
      return "DefineShape3";
    case 33:
      return "DefineText2";
    case 34:
      return "DefineButton2";
    case 35:
      return "DefineBitsJPEG3";
    case 36:
      return "DefineBitsLossless2";
    case 37:
      return "DefineEditText";
    case 39:
      return "DefineSprite";
    case 43:
      return "FrameLabel";
    case 45:
      return "SoundStreamHead2";
    case 46:
      return "DefineMorphShape";
    case 48:
      return "DefineFont2";
    case 56:
      return "ExportAssets";
    case 59:
      return "DoInitAction";
    case 60:
      return "DefineVideoStream";
    case 61:
      return "VideoFrame";
    case 62:
      return "DefineFontInfo2";
    case 70:
      return "PlaceObject3";
    case 75:
      return "DefineFont3";
    case 83:
      return "DefineShape4";
    case 84:
      return "DefineMorphShape2";
    case 90:
      return "DefineBitsJPEG4";
    default:
      return "tag";
  }
}

FilterList readFilterList(Reader& r) {
  FilterList out;
  const int n = r.u8();
  for (int i = 0; i < n; ++i) {
    Filter f;
    const uint8_t id = r.u8();
    if (id > 7) Reader::fail("unknown filter");
    f.kind = (Filter::Kind)id;
    // The shadow family ends in a flags byte: inner, knockout, composite source, then (for
    // bevels and gradients) on top, and the pass count in the low bits.
    auto flags = [&](bool withOnTop) {
      const uint8_t b = r.u8();
      f.inner = b & 0x80;
      f.knockout = b & 0x40;
      f.compositeSource = b & 0x20;
      if (withOnTop) f.onTop = b & 0x10;
      f.passes = withOnTop ? (b & 0x0F) : (b & 0x1F);
    };
    switch (f.kind) {
      case Filter::Kind::DropShadow:
        f.color = r.rgba();
        f.blurX = r.fixed16();
        f.blurY = r.fixed16();
        f.angle = r.fixed16();
        f.distance = r.fixed16();
        f.strength = r.fixed8();
        flags(false);
        break;
      case Filter::Kind::Blur: {
        f.blurX = r.fixed16();
        f.blurY = r.fixed16();
        f.passes = r.u8() >> 3;
        break;
      }
      case Filter::Kind::Glow:
        f.color = r.rgba();
        f.blurX = r.fixed16();
        f.blurY = r.fixed16();
        f.strength = r.fixed8();
        f.angle = 0;
        f.distance = 0;
        flags(false);
        break;
      case Filter::Kind::Bevel:
        // Files hold the highlight colour first, whatever the format notes say.
        f.highlight = r.rgba();
        f.color = r.rgba();
        f.blurX = r.fixed16();
        f.blurY = r.fixed16();
        f.angle = r.fixed16();
        f.distance = r.fixed16();
        f.strength = r.fixed8();
        flags(true);
        break;
      case Filter::Kind::GradientGlow:
      case Filter::Kind::GradientBevel: {
        const int colors = r.u8();
        for (int c = 0; c < colors; ++c) f.gradientColors.push_back(r.rgba());
        for (int c = 0; c < colors; ++c) f.gradientRatios.push_back(r.u8());
        f.blurX = r.fixed16();
        f.blurY = r.fixed16();
        f.angle = r.fixed16();
        f.distance = r.fixed16();
        f.strength = r.fixed8();
        flags(true);
        break;
      }
      case Filter::Kind::Convolution: {
        f.matrixX = r.u8();
        f.matrixY = r.u8();
        f.divisor = r.f32();
        f.bias = r.f32();
        const size_t cells = (size_t)f.matrixX * (size_t)f.matrixY;
        if (r.remaining() < cells * 4) Reader::fail("convolution matrix runs past the tag");
        f.kernel.resize(cells);
        for (float& k : f.kernel) k = r.f32();
        f.defaultColor = r.rgba();
        const uint8_t b = r.u8();
        f.clamp = b & 0x02;
        f.preserveAlpha = b & 0x01;
        break;
      }
      case Filter::Kind::ColorMatrix:
        for (float& m : f.matrix) m = r.f32();
        break;
    }
    out.push_back(std::move(f));
  }
  return out;
}

PlaceCmd parsePlaceObject(Reader& r, int tagVersion, int swfVersion) {
  PlaceCmd p;
  p.version = (uint8_t)tagVersion;
  if (tagVersion == 1) {
    p.hasCharacter = true;
    p.characterId = r.u16();
    p.depth = r.u16();
    p.hasMatrix = true;
    p.matrix = r.matrix();
    if (!r.atEnd()) {
      p.hasCxform = true;
      p.cxform = r.cxform(false);
    }
    return p;
  }
  uint8_t f = r.u8();
  uint8_t f2 = tagVersion == 3 ? r.u8() : 0;
  bool hasClipActions = f & 0x80;
  p.hasClipDepth = f & 0x40;
  p.hasName = f & 0x20;
  p.hasRatio = f & 0x10;
  p.hasCxform = f & 0x08;
  p.hasMatrix = f & 0x04;
  p.hasCharacter = f & 0x02;
  p.move = f & 0x01;
  bool hasVisible = f2 & 0x20, hasImage = f2 & 0x10, hasClassName = f2 & 0x08;
  bool hasBackground = f2 & 0x40;
  p.hasCache = f2 & 0x04;
  p.hasBlend = f2 & 0x02;
  bool hasFilters = f2 & 0x01;
  p.depth = r.u16();
  if (hasClassName || (hasImage && p.hasCharacter)) p.className = r.str();
  if (p.hasCharacter) p.characterId = r.u16();
  if (p.hasMatrix) p.matrix = r.matrix();
  if (p.hasCxform) p.cxform = r.cxform(true);
  if (p.hasRatio) p.ratio = r.u16();
  if (p.hasName) p.name = r.str();
  if (p.hasClipDepth) p.clipDepth = r.u16();
  if (hasFilters) {
    p.hasFilters = true;
    p.filters = readFilterList(r);
  }
  if (p.hasBlend) {
    uint8_t b = r.u8();
    p.blend = b >= 2 && b <= 14 ? (BlendMode)b : BlendMode::Normal;
  }
  if (p.hasCache) p.cacheAsBitmap = r.atEnd() ? true : r.u8() != 0;
  if (hasVisible && !r.atEnd()) {
    p.hasVisible = true;
    p.visible = r.u8() != 0;
  }
  if (hasBackground && r.remaining() >= 4) {
    p.hasBackground = true;
    p.background = r.rgba();
  }
  if (hasClipActions && swfVersion >= 5) p.clipActions = r.rest();
  return p;
}

namespace {

std::vector<ButtonRecord> readButtonRecords(Reader& r, int version) {
  std::vector<ButtonRecord> out;
  while (true) {
    uint8_t flags = r.u8();
    if (flags == 0) break;
    ButtonRecord b;
    b.states = flags & 0x0F;
    b.characterId = r.u16();
    b.depth = r.u16();
    b.matrix = r.matrix();
    if (version == 2) {
      b.cxform = r.cxform(true);
      if (flags & 0x10) b.filters = readFilterList(r);
      if (flags & 0x20) {
        uint8_t m = r.u8();
        b.blend = m >= 2 && m <= 14 ? (BlendMode)m : BlendMode::Normal;
      }
    }
    out.push_back(b);
  }
  return out;
}

std::unique_ptr<ButtonChar> parseButton(Reader& r, int version) {
  auto b = std::make_unique<ButtonChar>();
  b->id = r.u16();
  if (version == 1) {
    b->records = readButtonRecords(r, 1);
    ButtonAction a;
    a.conditions = 0x0008;  // OverDownToOverUp: a release
    a.actions = r.rest();
    b->actions.push_back(a);
    return b;
  }
  b->trackAsMenu = r.u8() & 1;
  size_t start = r.pos();
  uint16_t actionOffset = r.u16();
  b->records = readButtonRecords(r, 2);
  if (actionOffset == 0) return b;
  size_t at = start + actionOffset;
  if (at < r.pos() || at > r.size()) return b;  // bad offset: keep the looks, drop actions
  r.skip(at - r.pos());
  while (!r.atEnd()) {
    size_t here = r.pos();
    uint16_t size = r.u16();
    ButtonAction a;
    a.conditions = r.u16();
    if (size == 0) {
      a.actions = r.rest();
      b->actions.push_back(a);
      break;
    }
    if (size < 4 || here + size > r.size()) Reader::fail("button action size beyond the tag");
    a.actions = r.bytes(here + size - r.pos());
    b->actions.push_back(a);
  }
  return b;
}

struct TagSpan {
  uint16_t code = 0;
  std::span<const uint8_t> body;
};

class MovieLoader {
 public:
  MovieLoader(Movie& m, const LoadOptions& o, std::vector<std::string>& w)
      : movie_(m), warnings_(w) {
    bitmaps_.decoder = o.images;
    bitmaps_.limits = &movie_.limits;
  }

  void warn(std::string s) {
    if (warnings_.size() < 1000)
      warnings_.push_back(std::move(s));
    else if (warnings_.size() == 1000)
      warnings_.push_back("more warnings left out");
  }

  // Reads tags from `data` into `timeline`. `inSprite` limits what is allowed.
  void readTimeline(std::span<const uint8_t> data, size_t baseOffset, Timeline& timeline,
                    bool inSprite, uint16_t spriteId) {
    Reader r(data);
    timeline.frames.emplace_back();
    bool ended = false;
    bool framesCapped = false;
    while (!r.atEnd()) {
      size_t tagStart = r.pos();
      if (r.remaining() < 2) {
        warn("trailing byte after the last tag at offset " + std::to_string(baseOffset + tagStart));
        break;
      }
      uint16_t head = r.u16();
      uint16_t code = head >> 6;
      size_t len = head & 0x3F;
      if (len == 0x3F) {
        if (r.remaining() < 4) {
          warn("tag header cut short at offset " + std::to_string(baseOffset + tagStart));
          break;
        }
        len = r.u32();
      }
      if (len > r.remaining()) {
        warn(std::string(tagName(code)) + " (code " + std::to_string(code) + ") at offset " +
             std::to_string(baseOffset + tagStart) + " claims " + std::to_string(len) +
             " bytes but only " + std::to_string(r.remaining()) + " remain: skipped");
        break;
      }
      if (++tagCount_ > movie_.limits.maxTags) {
        warn("movie has more tags than the budget allows: the rest is skipped");
        break;
      }
      TagSpan tag{code, r.bytes(len)};
      if (code == kEnd) {
        ended = true;
        break;
      }
      if (code == kShowFrame) {
        if (timeline.frames.size() >= movie_.limits.maxFramesPerTimeline) {
          if (!framesCapped) warn("timeline has more frames than the budget allows");
          framesCapped = true;
          continue;
        }
        timeline.frames.emplace_back();
        continue;
      }
      if (framesCapped) continue;
      try {
        handleTag(tag, timeline, inSprite, spriteId);
      } catch (const ReadError& e) {
        warn(std::string(tagName(code)) + " (code " + std::to_string(code) + ") at offset " +
             std::to_string(baseOffset + tagStart) + ": " + e.what() + "; skipped");
      }
    }
    // Sprites often end at their tag's bound without an End tag; a movie should not.
    if (!ended && !inSprite) warn("movie ends without an End tag (cut short?)");
    // The entry after the last ShowFrame holds what followed it. Commands there form one
    // more frame (a movie cut before its last ShowFrame still shows them); otherwise drop it.
    Frame& last = timeline.frames.back();
    if (timeline.frames.size() > 1 && last.commands.empty() && last.actions.empty())
      timeline.frames.pop_back();
  }

  void handleTag(const TagSpan& tag, Timeline& tl, bool inSprite, uint16_t spriteId) {
    Reader r(tag.body);
    Frame& frame = tl.frames.back();
    switch (tag.code) {
      case kPlaceObject:
      case kPlaceObject2:
      case kPlaceObject3: {
        int v = tag.code == kPlaceObject ? 1 : tag.code == kPlaceObject2 ? 2 : 3;
        frame.commands.push_back(parsePlaceObject(r, v, movie_.version));
        return;
      }
      case kRemoveObject: {
        RemoveCmd c;
        c.characterId = r.u16();
        c.depth = r.u16();
        frame.commands.push_back(c);
        return;
      }
      case kRemoveObject2: {
        RemoveCmd c;
        c.depth = r.u16();
        frame.commands.push_back(c);
        return;
      }
      case kDoAction:
        frame.actions.push_back(tag.body);
        frame.actionAt.push_back(frame.commands.size());
        return;
      case kFrameLabel: {
        FrameLabel l;
        l.frame = (int)tl.frames.size() - 1;
        l.name = r.str();
        tl.labels.push_back(l);
        return;
      }
      case kStartSound:
      case kStartSound2:
      case kSoundStreamHead:
      case kSoundStreamHead2:
      case kSoundStreamBlock:
        frame.other.push_back({tag.code, tag.body});
        return;
      case kVideoFrame:
        // Frames sit in the timeline that shows them (sprites too); they belong to the
        // stream, which picks them by number.
        addVideoFrame(r);
        return;
      default:
        break;
    }
    if (inSprite) {
      // Definitions belong to the root timeline; Flash ignores them inside sprites (a
      // background colour set there does not change the stage either).
      if (tag.code != kSetBackgroundColor) {
        warn(std::string(tagName(tag.code)) + " inside sprite " + std::to_string(spriteId) +
             " ignored");
      }
      return;
    }
    handleDefinition(tag, r);
  }

  void define(std::unique_ptr<Character> ch, uint16_t code) {
    if (!ch) return;
    if (movie_.dictionary.count(ch->id)) {
      // Flash keeps the first definition of an id.
      warn(std::string(tagName(code)) + ": character " + std::to_string(ch->id) +
           " already defined; ignored");
      return;
    }
    if (movie_.dictionary.size() >= movie_.limits.maxCharacters) {
      warn(std::string(tagName(code)) + ": dictionary full; character " + std::to_string(ch->id) +
           " skipped");
      return;
    }
    movie_.dictionary.emplace(ch->id, std::move(ch));
  }

  void handleDefinition(const TagSpan& tag, Reader& r) {
    const Limits& L = movie_.limits;
    switch (tag.code) {
      case kSetBackgroundColor:
        if (!movie_.background) movie_.background = r.rgb();
        return;
      case kDefineShape:
        return define(parseDefineShape(r, 1, L), tag.code);
      case kDefineShape2:
        return define(parseDefineShape(r, 2, L), tag.code);
      case kDefineShape3:
        return define(parseDefineShape(r, 3, L), tag.code);
      case kDefineShape4:
        return define(parseDefineShape(r, 4, L), tag.code);
      case kDefineMorphShape:
        return define(parseDefineMorphShape(r, 1, L), tag.code);
      case kDefineMorphShape2:
        return define(parseDefineMorphShape(r, 2, L), tag.code);
      case kJPEGTables:
        movie_.jpegTables = tag.body;
        bitmaps_.jpegTables = tag.body;
        return;
      case kDefineBits:
      case kDefineBitsJPEG2:
      case kDefineBitsJPEG3:
      case kDefineBitsJPEG4:
      case kDefineBitsLossless:
      case kDefineBitsLossless2: {
        std::string note;
        uint16_t id = tag.body.size() >= 2 ? (uint16_t)(tag.body[0] | tag.body[1] << 8) : 0;
        auto bmp = parseBitmapTag(tag.code, r, bitmaps_, &note);
        if (!note.empty())
          warn(std::string(tagName(tag.code)) + " (bitmap " + std::to_string(id) + "): " + note);
        if (!bmp) {
          // Keep the id known so fills referring to it draw nothing rather than failing.
          bmp = std::make_unique<BitmapChar>();
          bmp->id = id;
        }
        return define(std::move(bmp), tag.code);
      }
      case kDefineFont:
        return define(parseDefineFont(r, 1, L), tag.code);
      case kDefineFont2:
        return define(parseDefineFont(r, 2, L), tag.code);
      case kDefineFont3:
        return define(parseDefineFont(r, 3, L), tag.code);
      case kDefineFontInfo:
      case kDefineFontInfo2: {
        uint16_t id = r.u16();
        auto it = movie_.dictionary.find(id);
        if (it == movie_.dictionary.end() || it->second->kind != CharKind::Font) {
          warn(std::string(tagName(tag.code)) + ": no font " + std::to_string(id));
          return;
        }
        parseDefineFontInfo(r, tag.code == kDefineFontInfo ? 1 : 2,
                            static_cast<FontChar&>(*it->second));
        return;
      }
      case kDefineText:
        return define(parseDefineText(r, 1, L), tag.code);
      case kDefineText2:
        return define(parseDefineText(r, 2, L), tag.code);
      case kDefineEditText:
        return define(parseDefineEditText(r), tag.code);
      case kDefineButton:
        return define(parseButton(r, 1), tag.code);
      case kDefineButton2:
        return define(parseButton(r, 2), tag.code);
      case kDefineButtonCxform: {
        uint16_t id = r.u16();
        auto it = movie_.dictionary.find(id);
        if (it != movie_.dictionary.end() && it->second->kind == CharKind::Button)
          static_cast<ButtonChar&>(*it->second).cxform = r.cxform(false);
        return;
      }
      case kDefineSprite:
        return defineSprite(tag, r);
      case kDoInitAction: {
        InitAction a;
        a.spriteId = r.u16();
        a.frame = movie_.root.frames.empty() ? 0 : (int)movie_.root.frames.size() - 1;
        a.actions = r.rest();
        movie_.initActions.push_back(a);
        return;
      }
      case kExportAssets: {
        int n = r.u16();
        for (int i = 0; i < n; ++i) {
          uint16_t id = r.u16();
          movie_.exports[r.str()] = id;
        }
        return;
      }
      case kDefineVideoStream: {
        auto v = std::make_unique<VideoChar>();
        v->id = r.u16();
        v->frames = r.u16();
        v->width = r.u16();
        v->height = r.u16();
        if (r.remaining() >= 2) {
          uint8_t flags = r.u8();
          v->deblocking = (flags >> 1) & 7;
          v->smoothing = flags & 1;
          v->codec = r.u8();
        }
        // Codec 0: a video object for streams loaded at run time, with no frames here.
        if (v->codec != 0 && v->codec != (uint8_t)VideoCodec::SorensonH263 &&
            v->codec != (uint8_t)VideoCodec::ScreenVideo &&
            v->codec != (uint8_t)VideoCodec::ScreenVideo2 && v->codec != (uint8_t)VideoCodec::Vp6 &&
            v->codec != (uint8_t)VideoCodec::Vp6Alpha)
          warn("DefineVideoStream: video " + std::to_string(v->id) + " uses codec " +
               std::to_string(v->codec) + ", which is not decoded; it shows nothing");
        return define(std::move(v), tag.code);
      }
      case kDefineSound:
      case kDefineButtonSound:
        movie_.soundTags.push_back({tag.code, tag.body});
        return;
      default:
        movie_.unknownTags.push_back({tag.code, tag.body});
        return;
    }
  }

  void addVideoFrame(Reader& r) {
    uint16_t id = r.u16();
    uint16_t number = r.u16();
    auto it = movie_.dictionary.find(id);
    if (it == movie_.dictionary.end() || it->second->kind != CharKind::Video) {
      warn("VideoFrame: no video stream " + std::to_string(id));
      return;
    }
    auto& v = static_cast<VideoChar&>(*it->second);
    if (!v.packets.emplace(number, r.rest()).second)
      warn("VideoFrame: stream " + std::to_string(id) + " repeats frame " +
           std::to_string(number) + "; the first is kept");
  }

  void defineSprite(const TagSpan& tag, Reader& r) {
    auto s = std::make_unique<SpriteChar>();
    s->id = r.u16();
    s->timeline.headerFrameCount = r.u16();
    size_t base = (size_t)(tag.body.data() - movie_.body->data()) + r.pos();
    readTimeline(r.rest(), base, s->timeline, true, s->id);
    reconcileFrames(s->timeline);
    define(std::move(s), tag.code);
  }

  // Frame count: the frames present, capped by the stated count (a stated count larger than
  // what is present is a truncated timeline: it cannot show frames it lacks; a smaller one
  // is the count the author meant: frames past it are never reached). At least one.
  void reconcileFrames(Timeline& tl) {
    size_t present = tl.frames.size();
    size_t stated = (size_t)std::max(0, tl.headerFrameCount);
    if (stated > 0 && present > stated) tl.frames.resize(stated);
    if (tl.frames.empty()) tl.frames.emplace_back();
    size_t n = tl.frames.size();
    std::erase_if(tl.labels, [n](const FrameLabel& l) { return (size_t)l.frame >= n; });
  }

  void resolveFill(FillStyle& f) {
    if (f.kind != FillStyle::Kind::Bitmap) return;
    auto* b = movie_.findAs<BitmapChar>(f.bitmapId, CharKind::Bitmap);
    f.bitmap = b ? b->bitmap : nullptr;
    // Movies before SWF 7 are drawn as the players of their time drew them: a bitmap fill
    // sits one texel further right and down than its matrix says, so each pixel shows the
    // texel up and left of its own, and a clipped fill repeats its first row and column
    // where its last ones would have been.
    if (movie_.version < 7) f.matrix = f.matrix * Matrix::translate(1, 1);
  }

  // Bitmap fills may name bitmaps defined later in the file: resolve once all is read.
  void resolveBitmaps() {
    for (auto& [id, ch] : movie_.dictionary) {
      if (ch->kind == CharKind::Shape) {
        for (auto& g : static_cast<ShapeChar&>(*ch).shape->groups) {
          for (auto& f : g.fills) resolveFill(f);
          for (auto& l : g.lines)
            if (l.hasFill) resolveFill(l.fill);
        }
      } else if (ch->kind == CharKind::Morph) {
        auto& m = static_cast<MorphChar&>(*ch);
        for (auto& f : m.fills) {
          resolveFill(f.start);
          resolveFill(f.end);
        }
        for (auto& l : m.lines)
          if (l.start.hasFill) {
            resolveFill(l.start.fill);
            resolveFill(l.end.fill);
          }
      }
    }
  }

  size_t tagCount_ = 0;
  Movie& movie_;
  std::vector<std::string>& warnings_;
  BitmapContext bitmaps_;
};

}  // namespace

std::unique_ptr<Movie> loadMovie(std::span<const uint8_t> bytes, const LoadOptions& options,
                                 std::vector<std::string>& warnings, std::string& error) {
  warnings.clear();
  if (bytes.size() < 8) {
    error = "not a SWF movie: file too short";
    return nullptr;
  }
  char sig = (char)bytes[0];
  if (!(bytes[1] == 'W' && bytes[2] == 'S') || (sig != 'F' && sig != 'C' && sig != 'Z')) {
    error = "not a SWF movie: bad signature";
    return nullptr;
  }
  if (sig == 'Z') {
    error = "LZMA-compressed movies (ZWS) are not supported";
    return nullptr;
  }
  auto movie = std::make_unique<Movie>();
  movie->limits = options.limits;
  movie->version = bytes[3];
  uint32_t stated = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | (uint32_t)bytes[7] << 24;
  if (stated < 8) {
    error = "movie states a length of " + std::to_string(stated) + " bytes";
    return nullptr;
  }
  auto body = std::make_shared<std::vector<uint8_t>>();
  size_t want = std::min<size_t>(stated - 8, options.limits.maxBodyBytes);
  if (sig == 'F') {
    size_t have = bytes.size() - 8;
    if (have < stated - 8)
      warnings.push_back("movie states " + std::to_string(stated) + " bytes but has " +
                         std::to_string(bytes.size()));
    // Bytes past the stated length are not part of the movie (Flash ignores them).
    body->assign(bytes.begin() + 8, bytes.begin() + 8 + std::min(have, want));
  } else {
    std::string zerr;
    if (!inflateZlib(bytes.subspan(8), want, *body, &zerr))
      warnings.push_back("compressed body: " + zerr + " after " + std::to_string(body->size()) +
                         " bytes; using what was read");
    else if (body->size() < stated - 8 && body->size() < want)
      warnings.push_back("compressed body is shorter than the stated length");
  }
  if (stated - 8 > options.limits.maxBodyBytes)
    warnings.push_back("movie body larger than the budget: cut to " +
                       std::to_string(options.limits.maxBodyBytes) + " bytes");
  movie->body = body;
  Reader r(*body);
  size_t tagsStart = 0;
  try {
    movie->stage = r.rect();
    movie->frameRate = r.u16() / 256.0f;
    movie->root.headerFrameCount = r.u16();
    tagsStart = r.pos();
  } catch (const ReadError&) {
    error = "movie header is cut short";
    return nullptr;
  }
  MovieLoader loader(*movie, options, warnings);
  loader.readTimeline(std::span<const uint8_t>(*body).subspan(tagsStart), 8 + tagsStart,
                      movie->root, false, 0);
  loader.reconcileFrames(movie->root);
  loader.resolveBitmaps();
  return movie;
}

std::unique_ptr<Movie> loadContent(std::span<const uint8_t> bytes, const LoadOptions& options,
                                   int imageVersion, std::vector<std::string>& warnings,
                                   std::string& error) {
  const bool swf = bytes.size() >= 3 && bytes[1] == 'W' && bytes[2] == 'S' &&
                   (bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z');
  if (swf) return loadMovie(bytes, options, warnings, error);
  warnings.clear();
  const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
  const bool png = bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' &&
                   bytes[3] == 'G';
  const bool gif = isGif(bytes);
  if (!jpeg && !png && !gif) {
    error = "not a movie or picture";
    return nullptr;
  }
  std::optional<Bitmap> picture;
  if (gif) picture = decodeGif(bytes, options.limits);
  // The host decodes JPEG and PNG (and GIF, where it can and the engine could not).
  if (!picture && options.images) {
    try {
      picture = options.images->decodeJpeg(bytes);
    } catch (const std::exception&) {
      picture.reset();
    }
  }
  if (!picture || picture->width <= 0 || picture->height <= 0 ||
      picture->width > options.limits.maxBitmapSide ||
      picture->height > options.limits.maxBitmapSide ||
      (uint64_t)picture->width * picture->height > options.limits.maxBitmapPixelsTotal ||
      picture->pixels.size() != (size_t)picture->width * picture->height) {
    error = options.images || gif ? "the picture could not be decoded" : "no picture decoder";
    return nullptr;
  }
  auto movie = std::make_unique<Movie>();
  movie->limits = options.limits;
  movie->version = imageVersion;
  movie->stage = RectTw{0, picture->width * 20, 0, picture->height * 20};
  movie->body = std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end());
  auto bitmap = std::make_unique<BitmapChar>();
  bitmap->id = 1;
  bitmap->bitmap = std::make_shared<const Bitmap>(std::move(*picture));
  movie->dictionary[1] = std::move(bitmap);
  PlaceCmd place;
  place.version = 2;
  place.depth = 1;
  place.hasCharacter = true;
  place.characterId = 1;
  movie->root.frames.resize(1);
  movie->root.frames[0].commands.push_back(place);
  movie->root.headerFrameCount = 1;
  return movie;
}

}  // namespace flash

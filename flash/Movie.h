// The loaded movie: the dictionary of characters and the timelines of control tags, as the
// loader builds them from the file. Immutable after load except for a few caches that the
// renderer fills lazily (marked mutable).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "flash/Filter.h"
#include "flash/Limits.h"
#include "flash/Player.h"
#include "flash/Shape.h"
#include "flash/Types.h"

namespace flash {

struct RichText;

// ---- Control tags ---------------------------------------------------------------------

// PlaceObject / PlaceObject2 / PlaceObject3, decoded. `has*` says which fields were given.
struct PlaceCmd {
  uint8_t version = 2;  // 1, 2 or 3
  uint16_t depth = 0;
  bool move = false;
  bool hasCharacter = false, hasMatrix = false, hasCxform = false, hasRatio = false;
  bool hasName = false, hasClipDepth = false, hasBlend = false, hasCache = false;
  bool hasVisible = false, hasFilters = false, hasBackground = false;
  uint16_t characterId = 0;
  Matrix matrix;
  CXForm cxform;
  uint16_t ratio = 0;
  std::string name;
  std::string className;
  uint16_t clipDepth = 0;
  BlendMode blend = BlendMode::Normal;
  bool cacheAsBitmap = false;
  bool visible = true;
  FilterList filters;
  RGBA background;  // opaque background (SWF 11)
  std::span<const uint8_t> clipActions;  // raw CLIPACTIONS, for the action runner
};

struct RemoveCmd {
  uint16_t depth = 0;
  std::optional<uint16_t> characterId;  // RemoveObject (v1) names the character
};

using ControlCmd = std::variant<PlaceCmd, RemoveCmd>;

// A tag the engine keeps without interpreting it (sound, unknown codes...).
struct RawTag {
  uint16_t code = 0;
  std::span<const uint8_t> body;
};

struct Frame {
  std::vector<ControlCmd> commands;               // display-list changes, in file order
  std::vector<std::span<const uint8_t>> actions;  // DoAction bodies, in file order
  // For each DoAction, how many of `commands` came before it: a clip placed after a
  // DoAction queues its own first actions after that one.
  std::vector<size_t> actionAt;
  std::vector<RawTag> other;                      // StartSound, SoundStreamBlock, ...
};

struct Timeline {
  std::vector<Frame> frames;  // never empty once loaded
  std::vector<FrameLabel> labels;
  int headerFrameCount = 0;  // the count the header/DefineSprite states
};

// ---- Characters -----------------------------------------------------------------------

enum class CharKind : uint8_t {
  Shape,
  Morph,
  Bitmap,
  Font,
  Text,
  EditText,
  Button,
  Sprite,
  Video  // DefineVideoStream: frames from VideoFrame tags, decoded when drawn
};

struct Character {
  explicit Character(CharKind k) : kind(k) {}
  virtual ~Character() = default;
  CharKind kind;
  uint16_t id = 0;
};

struct ShapeChar : Character {
  ShapeChar() : Character(CharKind::Shape) {}
  std::shared_ptr<ShapeDef> shape;
};

// One record of a shape in absolute coordinates (pen positions resolved), the common form
// the morph interpolation works on before paths are built.
struct ShapeRecord {
  enum class Type : uint8_t { StyleChange, Edge } type = Type::Edge;
  // StyleChange
  bool hasMove = false, hasFill0 = false, hasFill1 = false, hasLine = false, newStyles = false;
  int32_t moveX = 0, moveY = 0;
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  // Edge (absolute)
  bool curve = false;
  int32_t cx = 0, cy = 0, x = 0, y = 0;
};

struct MorphFill {
  FillStyle start, end;
};
struct MorphLine {
  LineStyle start, end;
};

struct MorphChar : Character {
  MorphChar() : Character(CharKind::Morph) {}
  RectTw startBounds, endBounds, startEdgeBounds, endEdgeBounds;
  std::vector<MorphFill> fills;
  std::vector<MorphLine> lines;
  std::vector<ShapeRecord> startRecords, endRecords;
  // Interpolated shapes by ratio; bounded by Limits::maxMorphCacheEntries.
  mutable std::map<uint16_t, std::shared_ptr<const ShapeDef>> cache;
};

struct BitmapChar : Character {
  BitmapChar() : Character(CharKind::Bitmap) {}
  std::shared_ptr<const Bitmap> bitmap;
  mutable std::shared_ptr<const ShapeDef> asShape;  // when placed directly
};

struct FontChar : Character {
  FontChar() : Character(CharKind::Font) {}
  std::string name;
  bool bold = false, italic = false, smallText = false, hasLayout = false;
  float emSize = 1024;  // glyph units per em: 1024, or 20480 for DefineFont3
  std::vector<std::shared_ptr<const ShapeDef>> glyphs;  // glyph outlines, styles: one solid fill
  std::vector<uint16_t> codes;                          // glyph index -> character code
  std::vector<int16_t> advances;                        // glyph units (layout fonts only)
  int ascent = 0, descent = 0, leading = 0;             // glyph units
  std::unordered_map<uint32_t, uint16_t> glyphOfCode;
};

// Glyphs placed in a text's own coordinate space (twips).
struct GlyphRun {
  uint16_t fontId = 0;
  RGBA color;
  float height = 0;  // twips
  // Set for text in a device font: glyph indices are this font's, not fontId's.
  const FontChar* device = nullptr;
  std::vector<RectTw> underlines;  // bars drawn in the run's colour (underlined HTML text)
  struct Glyph {
    uint16_t index = 0;
    float x = 0, y = 0;
  };
  std::vector<Glyph> glyphs;
};

struct TextChar : Character {
  TextChar() : Character(CharKind::Text) {}
  RectTw bounds;
  Matrix matrix;
  std::vector<GlyphRun> runs;
};

struct EditTextChar : Character {
  EditTextChar() : Character(CharKind::EditText) {}
  RectTw bounds;
  bool wordWrap = false, multiline = false, password = false, readOnly = false;
  bool autoSize = false, noSelect = false, border = false, html = false, useOutlines = false;
  bool hasFont = false, hasText = false, hasColor = false, hasLayout = false;
  uint16_t fontId = 0;
  std::string fontClass;
  uint16_t height = 240;  // twips
  RGBA color{0, 0, 0, 255};
  uint16_t maxLength = 0;
  uint8_t align = 0;  // 0 left, 1 right, 2 center, 3 justify
  uint16_t leftMargin = 0, rightMargin = 0, indent = 0;
  int16_t leading = 0;
  std::string variableName;
  std::string initialText;
  mutable std::optional<std::vector<GlyphRun>> layout;  // laid out at first draw
  // Fields scripts made or changed: background and border apart, in their own colours (a
  // field from the file shows both, white and black, when it has a border).
  bool scripted = false;
  bool condenseWhite = false;
  bool byScript = false;  // made by createTextField
  uint8_t autoSizeKind = 0;  // scripts' autoSize: 0 none, 1 left, 2 center, 3 right (0: the tag's flag)
  int scrollV = 1;            // first line shown, from 1
  double scrollH = 0;         // pixels scrolled to the left
  bool mouseWheelEnabled = true;  // the wheel scrolls the field's lines
  bool background = false;
  RGBA backgroundColor{255, 255, 255, 255};
  RGBA borderColor{0, 0, 0, 255};
  bool variableBound = false;  // a field with a variable has taken or given its first value
  // Formatted text once a script has set text or formats (shown instead of initialText).
  std::shared_ptr<RichText> rich;
};

struct ButtonRecord {
  uint8_t states = 0;  // bit 0 up, 1 over, 2 down, 3 hit test
  uint16_t characterId = 0;
  uint16_t depth = 0;
  Matrix matrix;
  CXForm cxform;
  BlendMode blend = BlendMode::Normal;
  FilterList filters;
};

struct ButtonAction {
  uint16_t conditions = 0;  // DefineButton2 CondAction flags; DefineButton: 0x0008 (release)
  std::span<const uint8_t> actions;
};

struct ButtonChar : Character {
  ButtonChar() : Character(CharKind::Button) {}
  bool trackAsMenu = false;
  std::vector<ButtonRecord> records;
  std::vector<ButtonAction> actions;  // kept raw for the action runner
  CXForm cxform;                      // DefineButtonCxform
};

namespace video {
class VideoPlayback;
}

// Video codec ids of DefineVideoStream.
enum class VideoCodec : uint8_t {
  SorensonH263 = 2,
  ScreenVideo = 3,
  Vp6 = 4,
  Vp6Alpha = 5,
  ScreenVideo2 = 6,
};

struct VideoChar : Character {
  VideoChar() : Character(CharKind::Video) {}
  uint16_t frames = 0, width = 0, height = 0;
  uint8_t deblocking = 0;  // 0: as each packet says, 1: off, 2..5: filter level
  bool smoothing = false;  // bilinear sampling when drawn scaled
  uint8_t codec = 0;       // a VideoCodec value, or whatever the file said
  // VideoFrame packets by frame number; the first packet of a number wins.
  std::map<uint16_t, std::span<const uint8_t>> packets;
  // Decoder state and the picture last decoded, made when first drawn.
  mutable std::shared_ptr<video::VideoPlayback> playback;
};

struct SpriteChar : Character {
  SpriteChar() : Character(CharKind::Sprite) {}
  Timeline timeline;
};

// ---- The movie ------------------------------------------------------------------------

struct InitAction {
  uint16_t spriteId = 0;
  int frame = 0;  // the root frame whose tags hold it
  std::span<const uint8_t> actions;
};

struct Movie {
  int version = 0;
  RectTw stage;
  float frameRate = 12;
  std::optional<RGBA> background;
  std::shared_ptr<std::vector<uint8_t>> body;  // the whole inflated file; spans point into it
  std::unordered_map<uint16_t, std::unique_ptr<Character>> dictionary;
  Timeline root;
  std::vector<InitAction> initActions;
  std::vector<RawTag> unknownTags;          // unknown codes, kept
  std::vector<RawTag> soundTags;            // DefineSound, SoundStreamHead...: the sound seam
  std::map<std::string, uint16_t> exports;  // ExportAssets name -> id
  std::span<const uint8_t> jpegTables;
  Limits limits;
  std::string url;  // where it came from, as scripts read it (_url); empty when unknown

  const Character* find(uint16_t id) const {
    auto it = dictionary.find(id);
    return it == dictionary.end() ? nullptr : it->second.get();
  }
  template <class T>
  const T* findAs(uint16_t id, CharKind k) const {
    const Character* c = find(id);
    return c && c->kind == k ? static_cast<const T*>(c) : nullptr;
  }
};

}  // namespace flash

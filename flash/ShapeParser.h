// DefineShape 1-4, DefineMorphShape 1-2 and glyph outlines: SWF shape records into the
// ShapeDef form the rasterizer draws.
#pragma once
#include <memory>
#include <vector>

#include "flash/Limits.h"
#include "flash/Movie.h"
#include "flash/Reader.h"

namespace flash {

struct ParsedShape {
  std::vector<StyleGroup> groups;  // groups[0] = the styles before the records
  std::vector<ShapeRecord> records;
};

FillStyle readFillStyle(Reader& r, int shapeVersion);
void readFillStyles(Reader& r, int shapeVersion, std::vector<FillStyle>& out);
void readLineStyles(Reader& r, int shapeVersion, std::vector<LineStyle>& out);

// Shape records until the end record. With `withStyles`, StateNewStyles records read new
// style arrays into `shape.groups` (DefineShape2+); fill/line bit counts start as given.
void readShapeRecords(Reader& r, int shapeVersion, bool withStyles, ParsedShape& shape,
                      const Limits& limits);

// Paths from records: one path per style-change record, edges absolute.
void buildPaths(const std::vector<StyleGroup>& groups, const std::vector<ShapeRecord>& records,
                ShapeDef& out);

std::unique_ptr<ShapeChar> parseDefineShape(Reader& r, int version, const Limits& limits);
std::unique_ptr<MorphChar> parseDefineMorphShape(Reader& r, int version, const Limits& limits);

// A glyph outline (SHAPE record) as a ShapeDef with one solid black fill (style 1).
std::shared_ptr<ShapeDef> parseGlyphShape(Reader& r, const Limits& limits);

// The morph shape at `ratio` (0 = start, 65535 = end), cached on the character.
std::shared_ptr<const ShapeDef> morphShapeAt(const MorphChar& m, uint16_t ratio, size_t cacheCap);

}  // namespace flash

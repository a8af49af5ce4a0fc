// Resource budget for hostile movies. Each cap fails cleanly: the object over budget is
// skipped with a warning and the movie keeps playing. Tests lower them to trigger each one.
#pragma once
#include <cstddef>
#include <cstdint>

namespace flash {

struct Limits {
  size_t maxBodyBytes = 256u << 20;        // inflated movie body
  size_t maxCharacters = 65536;            // dictionary entries
  size_t maxTags = 4u << 20;               // tags read from one movie (all timelines)
  size_t maxFramesPerTimeline = 1u << 20;  // ShowFrame tags kept per timeline
  size_t maxEdgesPerShape = 1u << 20;      // edges (and style changes) in one shape
  uint64_t maxBitmapPixelsTotal = 64ull << 20;
  int maxBitmapSide = 16384;
  int maxNesting = 64;                  // sprite/button nesting in the display tree
  size_t maxDisplayObjects = 100000;    // live instances, whole tree
  uint64_t maxTagsPerTick = 2000000;    // control tags executed in one Tick/goto
  uint64_t maxActionsPerTick = 20000000;  // actions run in one Tick or input event
  size_t maxQueuedActions = 10000;      // frame action lists waiting to run
  int maxCallDepth = 256;               // nested script function calls
  uint32_t maxScriptMillis = 15000;     // one unit of script work before it is ended
  size_t maxScriptObjects = 4u << 20;   // live script objects
  size_t maxStringBytes = 64u << 20;    // one script string
  size_t maxMorphCacheEntries = 64;     // interpolated ratios kept per morph shape
  size_t maxGlyphsPerText = 1u << 16;   // laid-out glyphs per text field
  uint64_t maxVideoPixels = 1u << 22;   // one decoded video picture (2048 x 2048)
  size_t maxXmlDepth = 1024;            // open elements while an XML document parses
  size_t maxXmlNodes = 1u << 18;        // nodes one parse makes
};

}  // namespace flash

// Reads a whole movie: header ("FWS", "CWS"; "ZWS" refused), then every tag through a
// reader bounded by the tag's length. Damaged tags are skipped with a warning; unknown
// tags are kept.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "flash/Limits.h"
#include "flash/Movie.h"
#include "flash/Reader.h"

namespace flash {

struct LoadOptions {
  Limits limits;
  ImageDecoder* images = nullptr;
};

// Returns null with `error` set when nothing playable could be read.
std::unique_ptr<Movie> loadMovie(std::span<const uint8_t> bytes, const LoadOptions& options,
                                 std::vector<std::string>& warnings, std::string& error);

// What scripts load into a clip: a movie as loadMovie reads it, or a JPEG, PNG or GIF
// picture as a movie of one frame that shows it at depth 1 (the size of the picture, the
// version `imageVersion`). Null with `error` set for anything else or a damaged picture.
std::unique_ptr<Movie> loadContent(std::span<const uint8_t> bytes, const LoadOptions& options,
                                   int imageVersion, std::vector<std::string>& warnings,
                                   std::string& error);

// Individual control-tag decoders, exposed for tests.
PlaceCmd parsePlaceObject(Reader& r, int tagVersion, int swfVersion);
FilterList readFilterList(Reader& r);

const char* tagName(uint16_t code);

}  // namespace flash

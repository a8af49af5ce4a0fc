// A light look through a movie's tags, independent of the engine: does the movie need
// scripts to draw, and which drawing features does it use? The harness uses it to sort
// results; it never affects what the engine is asked to do.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fidelity {

struct TagScanResult {
  bool ok = false;
  std::string error;
  int version = 0;
  bool needsScripts = false;  // frame/init actions, button actions, clip actions, ABC
  std::vector<std::string> features;  // sorted, unique: "text", "bitmap", "morph", ...
};

TagScanResult scanMovie(std::span<const uint8_t> bytes);

}  // namespace fidelity

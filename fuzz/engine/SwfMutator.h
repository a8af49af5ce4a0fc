// Tag-level mutations of SWF movies. Byte flips rarely get past a movie's compression and
// its tag framing; these change what the engine's parser and display list act on (tag
// lengths, depths, clip depths, character ids, matrices, style counts, bit counts) and the
// shape of the tag stream (duplicated, dropped, swapped, spliced tags, inside sprites too),
// then write the movie back compressed or not with a right or wrong stored length.
// Used by the libFuzzer target's custom mutator and by the corpus mutation tool.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace swfmut {

using Bytes = std::vector<uint8_t>;

class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return uint32_t(s_ >> 16);
  }
  uint32_t below(uint32_t n) { return n ? next() % n : 0; }
  bool chance(uint32_t oneIn) { return below(oneIn) == 0; }

 private:
  uint64_t s_;
};

struct Tag {
  uint16_t code = 0;
  Bytes body;
  std::optional<uint32_t> storedLength;  // a length that differs from the body's
  bool longForm = false;
};

struct Movie {
  bool compressed = false;
  uint8_t version = 6;
  Bytes header;  // stage RECT, frame rate, frame count
  std::vector<Tag> tags;
  Bytes trailing;  // bytes after a tag that ran past the end, kept as they were
};

// Reads the header and the top-level tag list (a CWS body is inflated first). Nothing when
// the bytes do not start like a movie.
std::optional<Movie> parse(std::span<const uint8_t> bytes, size_t maxBody = 64u << 20);
std::vector<Tag> parseTags(std::span<const uint8_t> bytes, Bytes* trailing = nullptr);
Bytes writeTags(const std::vector<Tag>& tags);
// `lengthMode`: 0 the true length, 1 shorter, 2 longer, 3 zero.
Bytes write(const Movie& movie, int lengthMode = 0);

// One to a few structural mutations; `donor` (may be empty) lends tags for splicing.
// Returns the mutated movie, or nothing when the input is not a movie.
std::optional<Bytes> mutate(std::span<const uint8_t> in, std::span<const uint8_t> donor, Rng& rng);

}  // namespace swfmut

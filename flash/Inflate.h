// zlib inflation with a hard cap on the output size, for compressed movie bodies and the
// zlib streams inside bitmap tags.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace flash {

// Inflates `in` (zlib format) into `out`, stopping at `maxOut` bytes. Returns true when the
// stream ended cleanly or `maxOut` bytes were produced; false on a damaged or truncated
// stream, in which case `out` holds whatever could be inflated and `error` says why.
bool inflateZlib(std::span<const uint8_t> in, size_t maxOut, std::vector<uint8_t>& out,
                 std::string* error = nullptr);

}  // namespace flash

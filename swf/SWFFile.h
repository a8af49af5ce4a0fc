// The SWF file library: what a movie file is (header, stage, frame rate, colour), in-place
// compression, the frame-rate/background patch, and projector executables (a player stub
// with a movie and an 8-byte trailer appended).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/File.h"

namespace vd {

// Movie information from a SWF header. BgColor is 0x00BBGGRR.
struct TSWFHeader {
  uint32_t Version = 0;
  uint32_t FileSize = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t FrameRate = 0;
  uint32_t FrameCount = 0;
  uint32_t BgColor = 0xFFFFFF;
  bool Compressed = false;
};

// Trailer magic of a projector: stub, movie, ProjectorMagic, movie length.
inline constexpr uint32_t ProjectorMagic = 0xFA123456;

// Fills `header` from the file and answers whether it is a SWF movie: signature "FWS",
// "CWS" or "FWC" and a stored length above 20. Reads only the few bytes the fields need,
// so the cost does not depend on the movie's size.
bool ReadSWFHeader(const Path& fileName, TSWFHeader& header);

// The header fields from the first bytes of a file (at least the 8 header bytes to be
// valid) and the start of its body (already inflated).
bool ParseSWFHeader(std::span<const uint8_t> head8, std::span<const uint8_t> body, TSWFHeader& header);

// The body of a movie from `file` positioned at offset 8: copied, or inflated when
// `compressed`. At most min(file length - 8, maxBytes) bytes are produced. A file shorter
// than 8 bytes raises "Stream read error"; a damaged zlib stream raises "Error".
std::vector<uint8_t> OpenSWFBody(File& file, bool compressed, size_t maxBytes = SIZE_MAX);

// The body from offset 8: at most `limit` bytes; when compressed, inflated until the
// stream ends or `limit` bytes came out (`complete` tells whether it ended).
std::vector<uint8_t> ReadSWFBody(File& file, bool compressed, size_t limit, bool* complete);

// One zlib stream (level 9, default parameters) of `data`.
std::vector<uint8_t> DeflateStream(std::span<const uint8_t> data);

// Compresses an uncompressed movie of version 6 or later in place. True when the file is
// afterwards a valid compressed movie. The new file is written beside the movie and
// replaces it only when complete, so the movie is never lost or half-written.
bool CompressSWF(const Path& fileName);

// Writes the integer frame rate and background colour (0x00BBGGRR) into a movie whose
// first tag is SetBackgroundColor. The frame-rate text must give a non-zero byte
// ("无效数字" otherwise). Compressed movies are inflated, patched and recompressed.
void PatchMovieProperties(const Path& fileName, const std::string& frameRateText, uint32_t color);

// Delphi-style StrToIntDef: optional blanks and sign, decimal or $/0x hexadecimal.
int32_t StrToIntDef(const std::string& text, int32_t def);

// Copies the movie out of a projector. True when `swfName` exists afterwards; `written`
// (optional) tells whether this call wrote it. A trailer whose length does not fit in the
// file raises "Stream read error" and leaves any existing `swfName` untouched.
bool ExtractSWFFromEXE(const Path& exeName, const Path& swfName, bool* written = nullptr);

// Builds a projector from a stub and a valid movie. True when `exeName` exists
// afterwards; `written` tells whether this call wrote it. A failure part-way leaves no
// partial projector under `exeName` (an older file of that name stays as it was).
bool BuildEXEFromSWF(const Path& swfName, const Path& stubName, const Path& exeName,
                     bool* written = nullptr);

}  // namespace vd

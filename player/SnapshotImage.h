// Snapshot pictures: the movie's pixels as they are shown, and their BMP, GIF and JPEG
// files. JPEG goes through the Windows Imaging Component, GIF through the suite's writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vd {

// Opaque 32-bit pixels, bytes B, G, R, A, rows top-down without padding.
struct TSnapshotBitmap {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
};

// A 24-bit Windows bitmap file.
std::vector<uint8_t> EncodeBmp(const TSnapshotBitmap& Bitmap);
// A baseline JPEG file with the encoder's default quality. Throws EVeldrinError when WIC
// cannot encode.
std::vector<uint8_t> EncodeJpeg(const TSnapshotBitmap& Bitmap);
// The file for FileName's extension (".bmp", ".gif", ".jpg", any letter case); nothing for
// other extensions.
std::optional<std::vector<uint8_t>> EncodeSnapshot(const TSnapshotBitmap& Bitmap, const std::wstring& FileName);

// Writes Bytes to FileName through a file beside it. Replace: move it over an existing
// file; otherwise false (and nothing changed) when FileName exists. Throws EVeldrinError
// for write failures.
bool WriteSnapshotFile(const std::vector<uint8_t>& Bytes, const std::wstring& FileName, bool Replace);

}  // namespace vd

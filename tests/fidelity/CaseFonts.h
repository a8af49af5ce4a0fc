// The fonts a Ruffle test case was made with, as its test.toml declares them: the runner's
// default font (Noto Sans) for all device text, or font files of the case's own under family
// names, with the families the device names _sans, _serif and _typewriter stand for.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "flash/FontHost.h"
#include "tests/fidelity/Toml.h"

namespace fidelity {

// Where Debian's fonts-noto-core puts the runner's default font.
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

struct CaseFonts {
  bool declared = false;  // false: the case runs with the system's fonts
  flash::FontSet set;
  std::string missing;  // why the case cannot be run as made (a font file is absent)
};

CaseFonts readCaseFonts(const TomlDoc& doc, const std::filesystem::path& caseDir);

// A host of exactly the declared fonts; null with `error` when one cannot be read.
std::unique_ptr<flash::FontHost> makeCaseFontHost(const CaseFonts& fonts, std::string* error);

}  // namespace fidelity

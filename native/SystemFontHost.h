// The engine's font seam on the system's fonts for native builds: FreeType outlines of the
// faces fontconfig finds. Built without FreeType, there is no host and device text is not
// drawn.
#pragma once
#include <memory>
#include <string>

#include "flash/FontHost.h"

namespace vdnative {

// Null when this build has no font support (says so once on stderr) or the system has no
// usable font.
std::unique_ptr<flash::FontHost> makeSystemFontHost();

// A host that knows only the files of `set`, none of the system's fonts. Null with `error`
// set when a file cannot be opened as a scalable face, or without font support.
std::unique_ptr<flash::FontHost> makeFileFontHost(const flash::FontSet& set, std::string* error);

}  // namespace vdnative

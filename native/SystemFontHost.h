// The engine's font seam on the system's fonts for native builds: FreeType outlines of the
// faces fontconfig finds. Built without FreeType, there is no host and device text is not
// drawn.
#pragma once
#include <memory>

#include "flash/FontHost.h"

namespace vdnative {

// Null when this build has no font support (says so once on stderr) or the system has no
// usable font.
std::unique_ptr<flash::FontHost> makeSystemFontHost();

}  // namespace vdnative

// Used when the build found no FreeType or fontconfig.
#include <cstdio>

#include "native/SystemFontHost.h"

namespace vdnative {

std::unique_ptr<flash::FontHost> makeSystemFontHost() {
  static bool said = false;
  if (!said) {
    said = true;
    std::fputs("built without FreeType: text in device fonts is not drawn\n", stderr);
  }
  return nullptr;
}

}  // namespace vdnative

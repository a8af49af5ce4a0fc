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

std::unique_ptr<flash::FontHost> makeFileFontHost(const flash::FontSet&, std::string* error) {
  if (error) *error = "built without FreeType: font files cannot be read";
  return nullptr;
}

}  // namespace vdnative

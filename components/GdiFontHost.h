// The engine's font seam on Windows: faces by name through GDI, outlines read unhinted
// with GetGlyphOutlineW at a large em so nothing is lost to rounding. The movie control
// hands it to every player it creates.
#pragma once
#include <memory>
#include <string>

#include "flash/FontHost.h"

class GdiFontHost final : public flash::FontHost {
 public:
  GdiFontHost();
  ~GdiFontHost() override;
  GdiFontHost(const GdiFontHost&) = delete;
  GdiFontHost& operator=(const GdiFontHost&) = delete;

  std::unique_ptr<flash::HostFace> openFace(const std::string& family, bool bold,
                                            bool italic) override;
  std::unique_ptr<flash::HostFace> openGeneric(flash::GenericFont kind, bool bold,
                                               bool italic) override;

  // Whether the system has a font family of this name (UTF-8).
  bool HasFamily(const std::string& family) const;

  struct Impl;  // the measuring DC, shared with the faces opened (defined in the .cpp only)

 private:
  std::shared_ptr<Impl> FImpl;
};

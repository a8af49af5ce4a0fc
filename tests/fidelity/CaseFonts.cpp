#include "tests/fidelity/CaseFonts.h"

#include "native/SystemFontHost.h"

namespace fs = std::filesystem;

namespace fidelity {

CaseFonts readCaseFonts(const TomlDoc& doc, const fs::path& caseDir) {
  CaseFonts out;
  flash::FontSet& set = out.set;
  auto need = [&](const std::string& path) {
    std::error_code ec;
    if (out.missing.empty() && !fs::is_regular_file(path, ec))
      out.missing = "font file " + path + " not present";
  };
  if (doc.boolean(TomlDoc::path({"player_options", "with_default_font"})).value_or(false)) {
    const std::string family = "Noto Sans";
    set.files.push_back({family, kDefaultFontPath});
    set.fallback = family;
    need(kDefaultFontPath);
  }
  for (const std::string& id : doc.children("fonts")) {
    auto key = [&](const char* field) { return TomlDoc::path({"fonts", id, field}); };
    flash::FontFile f;
    f.family = doc.string(key("family")).value_or(id);
    const std::string rel = doc.string(key("path")).value_or("");
    if (rel.empty()) {
      if (out.missing.empty()) out.missing = "font " + id + " names no file";
      continue;
    }
    f.path = (caseDir / rel).string();
    f.bold = doc.boolean(key("bold")).value_or(false);
    f.italic = doc.boolean(key("italic")).value_or(false);
    need(f.path);
    set.files.push_back(std::move(f));
  }
  const std::pair<const char*, std::vector<std::string>*> generics[] = {
      {"sans", &set.sans}, {"serif", &set.serif}, {"typewriter", &set.typewriter}};
  for (const auto& [name, list] : generics) {
    const std::string k = TomlDoc::path({"default_fonts", name});
    for (const std::string& idx : doc.children(k))
      if (auto v = doc.string(k + TomlDoc::kSep + idx)) list->push_back(*v);
  }
  out.declared = !set.files.empty();
  return out;
}

std::unique_ptr<flash::FontHost> makeCaseFontHost(const CaseFonts& fonts, std::string* error) {
  if (!fonts.missing.empty()) {
    if (error) *error = fonts.missing;
    return nullptr;
  }
  return vdnative::makeFileFontHost(fonts.set, error);
}

}  // namespace fidelity

// Reads the two suites' conventions: swfdec's fixed ten ticks with a 3-step tolerance, and
// Ruffle's test.toml descriptions.
#include "tests/fidelity/Cases.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/fidelity/Toml.h"

namespace fs = std::filesystem;

namespace fidelity {
namespace {

bool matches(const std::string& name, const std::string& filter) {
  return filter.empty() || name.find(filter) != std::string::npos;
}

void addSwfdecCases(const fs::path& dir, const std::string& filter, std::vector<Case>& out) {
  std::vector<fs::path> movies;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".swf") movies.push_back(e.path());
  std::sort(movies.begin(), movies.end());
  for (const auto& m : movies) {
    const std::string name = m.filename().string();
    if (!matches(name, filter)) continue;
    // The .org picture, where present, is the original player's own screenshot.
    fs::path expected = m.string() + ".org.png";
    if (!fs::exists(expected)) expected = m.string() + ".png";
    if (!fs::exists(expected)) continue;
    Case c;
    c.folder = dir.filename().string();
    c.name = name;
    c.moviePath = m.string();
    c.checkpoints.push_back({"", expected.string(), 10, {{3, 0}}, false});
    out.push_back(std::move(c));
  }
}

flash::Quality parseQuality(const std::string& q) {
  if (q == "low") return flash::Quality::Low;
  if (q == "medium") return flash::Quality::Medium;
  return flash::Quality::High;
}

// Ruffle counts frames from the first one run after loading; our player shows frame 0 as
// soon as the movie is loaded, so frame N is N-1 ticks away.
void readRuffleCase(const fs::path& dir, Case& c) {
  std::ifstream in(dir / "test.toml", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  TomlDoc doc;
  std::string err;
  if (!doc.parse(text.str(), &err)) {
    c.setupError = "test.toml: " + err;
    return;
  }
  int64_t frames = doc.integer("num_frames").value_or(doc.integer("num_ticks").value_or(1));
  frames = std::clamp<int64_t>(frames, 1, 100000);
  c.quality =
      parseQuality(doc.string(TomlDoc::path({"player_options", "with_renderer", "quality"}))
                       .value_or("high"));
  c.fonts = readCaseFonts(doc, dir);
  const bool allKnownFailure = doc.boolean("known_failure").value_or(false);
  for (const std::string& name : doc.children("image_comparisons")) {
    auto key = [&](std::initializer_list<std::string_view> rest) {
      std::string p = TomlDoc::path({"image_comparisons", name});
      for (auto s : rest) (p += TomlDoc::kSep) += s;
      return p;
    };
    Checkpoint cp;
    cp.name = name;
    cp.expectedPath = (dir / (name + ".expected.png")).string();
    cp.ticks = static_cast<int>(std::clamp<int64_t>(doc.integer(key({"trigger"})).value_or(frames),
                                                    1, 100000) - 1);
    cp.knownFailure = allKnownFailure || doc.boolean(key({"known_failure"})).value_or(false);
    const std::string checksKey = key({"checks"});
    for (const std::string& idx : doc.children(checksKey)) {
      auto k = [&](const char* field) { return checksKey + TomlDoc::kSep + idx + TomlDoc::kSep + field; };
      cp.checks.push_back({static_cast<int>(doc.integer(k("tolerance")).value_or(0)),
                           doc.integer(k("max_outliers")).value_or(0)});
    }
    if (cp.checks.empty())
      cp.checks.push_back({static_cast<int>(doc.integer(key({"tolerance"})).value_or(0)),
                           doc.integer(key({"max_outliers"})).value_or(0)});
    c.checkpoints.push_back(std::move(cp));
  }
  std::stable_sort(c.checkpoints.begin(), c.checkpoints.end(),
                   [](const Checkpoint& a, const Checkpoint& b) { return a.ticks < b.ticks; });
  if (c.checkpoints.empty()) c.setupError = "test.toml names no reference picture";
}

void addRuffleCases(const fs::path& dir, const std::string& filter, std::vector<Case>& out) {
  std::vector<fs::path> tests;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_directory() && fs::exists(e.path() / "test.toml") && fs::exists(e.path() / "test.swf"))
      tests.push_back(e.path());
  std::sort(tests.begin(), tests.end());
  for (const auto& t : tests) {
    const std::string name = t.filename().string();
    if (!matches(name, filter)) continue;
    Case c;
    c.folder = dir.filename().string();
    c.name = name;
    c.moviePath = (t / "test.swf").string();
    c.sizeFromReference = true;
    if (fs::exists(t / "input.json")) c.inputPath = (t / "input.json").string();
    readRuffleCase(t, c);
    out.push_back(std::move(c));
  }
}

}  // namespace

std::vector<Case> discoverCases(const std::string& corpusDir, const std::string& onlyFolder,
                                const std::string& filter) {
  std::vector<Case> out;
  std::vector<fs::path> folders;
  for (const auto& e : fs::directory_iterator(corpusDir))
    if (e.is_directory()) folders.push_back(e.path());
  std::sort(folders.begin(), folders.end());
  for (const auto& f : folders) {
    const std::string name = f.filename().string();
    if (!onlyFolder.empty() && name != onlyFolder) continue;
    if (name == "swfdec-image") addSwfdecCases(f, filter, out);
    else if (name.rfind("ruffle-visual", 0) == 0) addRuffleCases(f, filter, out);
  }
  return out;
}

}  // namespace fidelity

// Fidelity harness: renders the third-party regression movies and compares them with the
// other players' reference pictures. Misses are reported, not failed on; only crashes and
// hangs (faults on any input) make the exit status non-zero.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/fidelity/Cases.h"
#include "tests/fidelity/Runner.h"
#include "tests/fidelity/TagScan.h"

#ifndef FIDELITY_DEFAULT_CORPUS
#define FIDELITY_DEFAULT_CORPUS "../shared/corpus"
#endif

namespace fs = std::filesystem;
using namespace fidelity;

namespace {

const char* const kUsage =
    "usage: fidelity_harness [--corpus DIR] [--out DIR] [--folder NAME] [--filter TEXT]\n"
    "                        [--timeout SECONDS] [--no-fork] [--verbose]\n"
    "  --corpus   folder holding swfdec-image/, ruffle-visual*/ (default: the build's)\n"
    "  --out      where side-by-side pictures of misses go (expected | ours | diff)\n"
    "  --folder   only this suite folder, e.g. swfdec-image\n"
    "  --filter   only movies whose name contains TEXT\n"
    "  --timeout  per-movie budget before it counts as hanging (default 60)\n"
    "  --no-fork  run in-process (for a debugger; a crash then ends the run)\n"
    "  --verbose  also list the player's warnings for each movie\n";

struct Options {
  std::string corpus = FIDELITY_DEFAULT_CORPUS;
  RunOptions run;
  std::string folder, filter;
  bool verbose = false;
};

bool parseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--corpus") {
      if (!value(o.corpus)) return false;
    } else if (a == "--out") {
      if (!value(o.run.outDir)) return false;
    } else if (a == "--folder") {
      if (!value(o.folder)) return false;
    } else if (a == "--filter") {
      if (!value(o.filter)) return false;
    } else if (a == "--timeout") {
      if (!value(v)) return false;
      o.run.budgetSeconds = std::atoi(v.c_str());
      if (o.run.budgetSeconds <= 0) return false;
    } else if (a == "--no-fork") {
      o.run.isolate = false;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else {
      return false;
    }
  }
  return true;
}

const char* statusWord(const CaseResult& r) {
  switch (r.status) {
    case CaseResult::Status::Ran: return r.pass() ? "pass" : "FAIL";
    case CaseResult::Status::LoadError: return "NOLOAD";
    case CaseResult::Status::SetupError: return "SETUP";
    case CaseResult::Status::Skipped: return "SKIP";
    case CaseResult::Status::Timeout: return "HANG";
    case CaseResult::Status::Crash: return "CRASH";
  }
  return "?";
}

struct Tally {
  int total = 0, passed = 0;
  void add(bool p) {
    ++total;
    passed += p;
  }
  std::string text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3d/%-3d %5.1f%%", passed, total,
                  total ? 100.0 * passed / total : 0.0);
    return buf;
  }
};

struct FolderTally {
  Tally all, scriptFree, needsScripts;
  int crashes = 0, hangs = 0, skipped = 0;  // skipped cases count as not passed
};

TagScanResult scanFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return scanMovie(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!parseArgs(argc, argv, opt)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(opt.corpus, ec)) {
    std::printf("fidelity: corpus folder %s not found; skipping\n", opt.corpus.c_str());
    return 0;
  }
  if (!opt.run.outDir.empty()) {
    fs::create_directories(opt.run.outDir, ec);
    if (ec) {
      std::fprintf(stderr, "fidelity: cannot create %s: %s\n", opt.run.outDir.c_str(),
                   ec.message().c_str());
      return 2;
    }
  }
  const std::vector<Case> cases = discoverCases(opt.corpus, opt.folder, opt.filter);
  if (cases.empty()) {
    std::printf("fidelity: no cases found under %s\n", opt.corpus.c_str());
    return 0;
  }

  std::map<std::string, FolderTally> folders;
  std::map<std::string, Tally> features;
  std::printf("%-60s %-6s %8s  %s\n", "movie", "result", "differ", "notes");
  for (const Case& c : cases) {
    const TagScanResult scan = scanFile(c.moviePath);
    const CaseResult r = runCase(c, opt.run);
    const bool pass = r.pass();
    FolderTally& ft = folders[c.folder];
    ft.all.add(pass);
    (scan.needsScripts ? ft.needsScripts : ft.scriptFree).add(pass);
    if (r.status == CaseResult::Status::Crash) ++ft.crashes;
    if (r.status == CaseResult::Status::Timeout) ++ft.hangs;
    if (r.status == CaseResult::Status::Skipped) ++ft.skipped;
    if (!scan.needsScripts)
      for (const auto& f : scan.features) features[f].add(pass);

    double worst = r.checkpoints.empty() ? 1.0 : 0.0;
    std::string notes;
    for (const auto& cp : r.checkpoints) {
      worst = std::max(worst, cp.share);
      if (!cp.note.empty()) notes += (cp.name.empty() ? "" : cp.name + ": ") + cp.note + "; ";
    }
    if (!r.message.empty()) notes += r.message + "; ";
    if (scan.needsScripts) notes += "needs scripts; ";
    if (!c.inputPath.empty()) notes += "plays input; ";
    for (const auto& cp : c.checkpoints)
      if (cp.knownFailure) {
        notes += "reference player fails it too; ";
        break;
      }
    const std::string label = c.folder + "/" + c.name;
    std::printf("%-60s %-6s %7.2f%%  %s\n", label.c_str(), statusWord(r), 100.0 * worst,
                notes.c_str());
    if (opt.verbose)
      for (const auto& w : r.warnings) std::printf("    warning: %s\n", w.c_str());
    std::fflush(stdout);
  }

  std::printf("\n%-32s %-15s %-15s %-15s %s\n", "folder", "all", "script-free", "needs scripts",
              "faults");
  int faults = 0;
  for (const auto& [name, t] : folders) {
    std::printf("%-32s %-15s %-15s %-15s %d crash, %d hang", name.c_str(), t.all.text().c_str(),
                t.scriptFree.text().c_str(), t.needsScripts.text().c_str(), t.crashes, t.hangs);
    std::printf(t.skipped ? ", %d skipped\n" : "\n", t.skipped);
    faults += t.crashes + t.hangs;
  }
  if (!features.empty()) {
    std::printf("\nscript-free movies by feature:\n");
    for (const auto& [name, t] : features) std::printf("  %-14s %s\n", name.c_str(), t.text().c_str());
  }
  if (!opt.run.outDir.empty()) std::printf("\ndifference pictures: %s\n", opt.run.outDir.c_str());
  if (faults) {
    std::printf("fidelity: %d movie(s) crashed or hung\n", faults);
    return 1;
  }
  return 0;
}

// Trace harness: plays the third-party script suites' movies and compares their trace
// output with the original player's. Misses are reported, not failed on; only crashes and
// hangs (faults on any input) make the exit status non-zero. Each movie runs in a child
// process with a time budget.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "flash/FolderLoadHost.h"
#include "flash/Player.h"
#include "native/JpegDecoderLibjpeg.h"
#include "tests/fidelity/CaseFonts.h"
#include "tests/fidelity/InputScript.h"
#include "tests/fidelity/SocketScript.h"
#include "tests/fidelity/Toml.h"

#ifndef FIDELITY_DEFAULT_CORPUS
// Can be set when compiling; --corpus overrides it at run time.
#define FIDELITY_DEFAULT_CORPUS "../shared/corpus"
#endif

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: trace_harness [--corpus DIR] [--folder NAME] [--filter TEXT] [--timeout SECONDS]\n"
    "                     [--list] [--diff]\n"
    "  --corpus   folder holding swfdec-trace/ and ruffle-avm1/ (default: the build's)\n"
    "  --folder   only this suite folder\n"
    "  --filter   only movies whose name contains TEXT\n"
    "  --timeout  per-movie budget before it counts as hanging (default 20)\n"
    "  --list     print every movie's result, not only the totals\n"
    "  --diff     with --list, show the first differing line of each miss\n";

// Both case readers fill this by position up to numberPatterns, so inserting a field anywhere but
// at the end shifts their values.
struct Case {
  std::string folder, name, movie, expectedPath;
  std::string inputPath;  // scripted input, when the case has one
  std::string socketPath;  // the scripted socket peer, when the case has one
  // Frames played equal ticks + 1, since loading shows the first frame.
  int ticks = 0;  // Player::Tick calls after load
  bool knownFailure = false;
  int version = 0;
  fidelity::CaseFonts fonts;  // device fonts the expected output was made with
  // [approximations]: numbers that may differ by up to `epsilon` (lines that are one bare
  // number, and the groups the patterns capture); negative: exact comparison.
  double epsilon = -1;
  // Used only when epsilon is not negative.
  bool bareNumbers = false;
  std::vector<std::string> numberPatterns;
  bool logNavigation = false;  // pages the movie opens are part of its output
};

// A missing or unreadable file reads as an empty string, not an error.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Byte 3 of the header is the version; a file shorter than 4 bytes gives 0 because h starts
// zeroed.
int swfVersion(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char h[4] = {};
  in.read(h, 4);
  return (unsigned char)h[3];
}

// An empty filter matches everything; otherwise it is a case-sensitive substring test.
bool matches(const std::string& name, const std::string& filter) {
  return filter.empty() || name.find(filter) != std::string::npos;
}

void swfdecCases(const fs::path& dir, const std::string& filter, std::vector<Case>& out) {
  std::vector<fs::path> movies;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".swf") movies.push_back(e.path());
  // Sorted so movies run and list in the same order on every file system.
  std::sort(movies.begin(), movies.end());
  for (const auto& m : movies) {
    fs::path expected = m.string() + ".trace";
    // A movie counts only if a matching trace file sits beside it: a.swf needs a.swf.trace.
    if (!fs::exists(expected) || !matches(m.filename().string(), filter)) continue;
    // Ten frames: the first one at load, nine ticks after it.
    out.push_back({dir.filename().string(), m.filename().string(), m.string(), expected.string(), "", "",
                   9, false, swfVersion(m), {}, -1, false, {}});
  }
}

void ruffleCases(const fs::path& dir, const std::string& filter, std::vector<Case>& out) {
  std::vector<fs::path> tests;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_directory() && fs::exists(e.path() / "test.toml")) tests.push_back(e.path());
  std::sort(tests.begin(), tests.end());
  for (const auto& t : tests) {
    if (!matches(t.filename().string(), filter)) continue;
    fidelity::TomlDoc doc;
    std::string err;
    if (!doc.parse(readAll(t / "test.toml"), &err)) continue;
    fs::path movie = t / "test.swf";
    if (!fs::exists(movie) || !fs::exists(t / "output.txt")) continue;
    // num_frames wins over num_ticks, default 1, and ticks are one fewer because load plays a
    // frame. num_frames = 1 gives 0 ticks and num_ticks = 20 alone gives 19. The clamp keeps
    // counts of 0 or less at 0 and caps large ones at 100000.
    int64_t frames = doc.integer("num_frames").value_or(doc.integer("num_ticks").value_or(1));
    Case c{dir.filename().string(), t.filename().string(), movie.string(), (t / "output.txt").string(),
           fs::exists(t / "input.json") ? (t / "input.json").string() : std::string(),
           fs::exists(t / "socket.json") ? (t / "socket.json").string() : std::string(),
           (int)std::clamp<int64_t>(frames - 1, 0, 100000), doc.boolean("known_failure").value_or(false),
           swfVersion(movie), {}, -1, false, {}};
    // Missing fonts are recorded rather than failing; main skips such cases.
    c.fonts = fidelity::readCaseFonts(doc, t);
    c.logNavigation = doc.boolean("log_fetch").value_or(false);
    // Approximations apply only when epsilon is a number, and an integer epsilon uses its
    // converted value. Patterns are read from index 0 up to the first missing one.
    if (const fidelity::TomlValue* e = doc.find(fidelity::TomlDoc::path({"approximations", "epsilon"}))) {
      if (e->kind == fidelity::TomlValue::Kind::Float || e->kind == fidelity::TomlValue::Kind::Integer) {
        c.epsilon = e->number;
        c.bareNumbers =
            doc.boolean(fidelity::TomlDoc::path({"approximations", "bare_numbers"})).value_or(false);
        for (int i = 0;; ++i) {
          auto pat = doc.string(
              fidelity::TomlDoc::path({"approximations", "number_patterns", std::to_string(i)}));
          if (!pat) break;
          c.numberPatterns.push_back(*pat);
        }
      }
    }
    out.push_back(c);
  }
}

// One object serves as the trace and fscommand sink and, when asked, the navigation sink.
struct Sinks : flash::TraceSink, flash::FSCommandSink, flash::NavigationSink {
  std::string out;
  bool quit = false;
  void getURL(const std::string& url, const std::string& target) override {
    // Navigation becomes ordinary trace text, so it is compared with the expected output like any
    // other line.
    trace("Navigator::navigate_to_url:\n  URL: " + url + "\n  Target: " + target);
  }
  void trace(const std::string& line) override {
    // Lines are no longer kept once 16 MiB have been collected, though the line that crosses the
    // limit is still added.
    if (out.size() < (16u << 20)) out += line + "\n";
  }
  void fsCommand(const std::string& command, const std::string&) override {
    // quit, in any letter case, ends runMovie's tick loop before the next tick.
    if (strcasecmp(command.c_str(), "quit") == 0) quit = true;
  }
};

// Returns the text to compare. Setup problems come back as output text, so a bad font, input or
// socket file makes a miss rather than a crash.
std::string runMovie(const Case& c) {
  std::string bytesS = readAll(c.movie);
  std::vector<uint8_t> bytes(bytesS.begin(), bytesS.end());
  Sinks sinks;
  flash::Hosts hosts;
  hosts.trace = &sinks;
  hosts.fscommands = &sinks;
  if (c.logNavigation) hosts.navigation = &sinks;
  std::unique_ptr<flash::FontHost> fonts;
  if (c.fonts.declared) {
    std::string err;
    fonts = fidelity::makeCaseFontHost(c.fonts, &err);
    if (!fonts) return "fonts: " + err + "\n";
    hosts.fonts = fonts.get();
  }
  // Files next to the movie load as the original player loads them; there is no network.
  flash::FolderLoadHost files(fs::absolute(c.movie).parent_path());
  hosts.loads = &files;
  // The players open no sockets; a case with a scripted peer gets that one connection.
  std::unique_ptr<fidelity::ScriptedSocketHost> peer;
  if (!c.socketPath.empty()) {
    std::vector<fidelity::SocketEvent> script;
    std::string err;
    if (!fidelity::parseSocketScript(readAll(c.socketPath), script, &err)) return "socket.json: " + err + "\n";
    peer = std::make_unique<fidelity::ScriptedSocketHost>(std::move(script));
    hosts.sockets = peer.get();
  }
  // Pictures the movie loads into clips (and its own JPEG bitmaps) decode as in a player.
  vdnative::JpegDecoderLibjpeg images;
  hosts.images = &images;
  // Built after every host it points to, so it is destroyed before them.
  flash::Player p(hosts);
  // The movie plays as if opened from the root of a file system: the reference players
  // recorded these URLs.
  p.setUrl("file:///" + fs::path(c.movie).filename().string());
  // A shorter script budget than the player's keeps runaway movies from eating the run.
  flash::Limits limits;
  limits.maxScriptMillis = 4000;
  p.setLimits(limits);
  std::vector<fidelity::InputEvent> input;
  if (!c.inputPath.empty()) {
    std::string err;
    if (!fidelity::parseInputScript(readAll(c.inputPath), input, &err))
      return "input.json: " + err + "\n";
  }
  // If the movie does not load, whatever it traced so far is the output.
  if (!p.load(bytes)) return sinks.out;
  // Each tick's batch of input follows it; loading ran the first frame.
  size_t next = 0;
  // next indexes into input and carries over between calls, so each batch picks up where the last
  // one stopped.
  fidelity::playInputBatch(p, input, next);
  for (int i = 0; i < c.ticks && !sinks.quit; ++i) {
    p.Tick();
    fidelity::playInputBatch(p, input, next);
  }
  // A peer that got other bytes than its script expects makes the case a miss.
  if (peer && !peer->problem().empty()) sinks.out += "socket: " + peer->problem() + "\n";
  return sinks.out;
}

// Pass here means only that the child finished and exited normally; whether its output matched is
// decided later.
enum class Status { Pass, Fail, Crash, Hang };

// Runs the movie in a child; the output comes back through a pipe.
Status runIsolated(const Case& c, int timeoutSec, std::string& output) {
  int fds[2];
  // A pipe that cannot be made counts as a crash.
  if (pipe(fds) != 0) return Status::Crash;
  pid_t pid = fork();
  // The child runs the movie, writes all of its output to the pipe and exits.
  if (pid == 0) {
    close(fds[0]);
    std::string out = runMovie(c);
    size_t done = 0;
    while (done < out.size()) {
      ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += (size_t)n;
    }
    // _exit skips stdio flushing and static destructors, so buffered text copied from the parent
    // is not printed a second time.
    _exit(0);
  }
  // The parent closes its write end so that read sees end of file once the child exits.
  close(fds[1]);
  auto start = std::chrono::steady_clock::now();
  char buf[65536];
  bool hung = false;
  while (true) {
    pollfd pf{fds[0], POLLIN, 0};
    // The budget is recomputed on each pass, so the timeout covers the whole run: with 20 s
    // allowed and 19.5 s gone, poll waits at most 500 ms.
    int left = timeoutSec * 1000 -
               (int)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (left <= 0) {
      hung = true;
      break;
    }
    int r = poll(&pf, 1, left);
    // Zero means the budget ran out. A negative return, such as an interrupted wait, retries with
    // the recomputed budget.
    if (r <= 0) {
      if (r == 0) hung = true;
      if (r == 0) break;
      continue;
    }
    ssize_t n = read(fds[0], buf, sizeof buf);
    // End of file or a read error ends collection, and the child's exit status decides the rest.
    if (n <= 0) break;
    output.append(buf, (size_t)n);
  }
  close(fds[0]);
  int status = 0;
  // A hung child is killed and reaped. Its partial output stays in output, but the case counts as
  // a hang.
  if (hung) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return Status::Hang;
  }
  waitpid(pid, &status, 0);
  // A child killed by a signal, or one exiting with a non-zero status, counts as a crash.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Status::Crash;
  return Status::Pass;
}

// Drops every CR and all trailing newlines: "a\r\nb\n\n" becomes "a\nb".
std::string normalize(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The whole string must be a number: "1.5" parses, but "1.5x" and "" do not.
bool parseNumber(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  *out = std::strtod(s.c_str(), &end);
  return end && *end == 0;
}

// NaN matches NaN. Equal infinities match through a == b, since their difference would be NaN.
bool near(double a, double b, double eps) {
  return a == b || (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= eps;
}

// One line against the expected one under the case's approximations.
bool lineMatches(const Case& c, const std::string& got, const std::string& want) {
  if (got == want) return true;
  // A negative epsilon means the case has no approximations, so only identical lines match.
  if (c.epsilon < 0) return false;
  double a, b;
  // When both lines are bare numbers this result is final and no pattern is tried; with epsilon
  // 0.001, 0.1 and 0.1004 match.
  if (c.bareNumbers && parseNumber(got, &a) && parseNumber(want, &b)) return near(a, b, c.epsilon);
  // Patterns are tried in order, and the first that accepts the pair decides. One that does not
  // compile is skipped, and each is compiled again for every line compared.
  for (const std::string& p : c.numberPatterns) {
    std::regex re;
    try {
      re = std::regex(p);
    } catch (const std::regex_error&) {
      continue;
    }
    // Outside the captured numbers the lines must agree.
    auto split = [&](const std::string& line, std::string& rest, std::vector<std::string>& nums) {
      size_t pos = 0;
      for (auto it = std::sregex_iterator(line.begin(), line.end(), re); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        for (size_t g = 1; g < m.size(); ++g) {
          if (!m[g].matched) continue;
          size_t at = (size_t)(m.position(g));
          if (at < pos) continue;
          rest += line.substr(pos, at - pos) + "\x01";
          nums.push_back(m.str(g));
          pos = at + (size_t)m.length(g);
        }
      }
      rest += line.substr(pos);
    };
    std::string ra, rb;
    std::vector<std::string> na, nb;
    split(got, ra, na);
    split(want, rb, nb);
    // The pattern must capture at least one number, and both lines must capture the same count
    // with identical text around them.
    if (na.empty() || ra != rb || na.size() != nb.size()) continue;
    bool ok = true;
    for (size_t i = 0; i < na.size() && ok; ++i)
      ok = parseNumber(na[i], &a) && parseNumber(nb[i], &b) && near(a, b, c.epsilon);
    if (ok) return true;
  }
  return false;
}

bool outputMatches(const Case& c, const std::string& got, const std::string& want) {
  if (got == want) return true;
  // Line-by-line comparison is done only when approximations exist. Both sides must have the same
  // number of lines.
  if (c.epsilon < 0) return false;
  std::istringstream ga(got), wa(want);
  std::string lg, lw;
  while (true) {
    // Both streams are read every round, so a longer side shows up when the other one runs out.
    bool hg = (bool)std::getline(ga, lg), hw = (bool)std::getline(wa, lw);
    if (hg != hw) return false;
    if (!hg) return true;
    if (!lineMatches(c, lg, lw)) return false;
  }
}

struct Tally {
  int total = 0, passed = 0;
  void add(bool p) {
    ++total;
    passed += p;
  }
  std::string text() const {
    char b[64];
    // A row with no cases prints 0.0% instead of dividing by zero.
    std::snprintf(b, sizeof b, "%4d/%-4d %5.1f%%", passed, total, total ? 100.0 * passed / total : 0.0);
    return b;
  }
};

}  // namespace

// Exit status is 2 for bad arguments and 1 when any movie crashed or hung. Otherwise it is 0, even
// with misses.
int main(int argc, char** argv) {
  std::string corpus = FIDELITY_DEFAULT_CORPUS, folder, filter;
  int timeout = 20;
  bool list = false, diff = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value, and fails when there is none.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    bool ok = true;
    // Unknown options fail. --timeout needs a positive number, and atoi turns text such as abc
    // into 0, which is rejected.
    if (a == "--corpus") ok = value(corpus);
    else if (a == "--folder") ok = value(folder);
    else if (a == "--filter") ok = value(filter);
    else if (a == "--timeout") ok = value(v) && (timeout = std::atoi(v.c_str())) > 0;
    else if (a == "--list") list = true;
    else if (a == "--diff") diff = true;
    else ok = false;
    if (!ok) {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  std::vector<Case> cases;
  // Suites are read in this fixed order. --folder keeps only one, and a missing suite folder is
  // reported and skipped.
  for (const char* f : {"swfdec-trace", "ruffle-avm1"}) {
    fs::path dir = fs::path(corpus) / f;
    if (!folder.empty() && folder != f) continue;
    if (!fs::is_directory(dir)) {
      std::printf("trace: %s not found; skipping it\n", dir.string().c_str());
      continue;
    }
    if (std::string(f) == "swfdec-trace")
      swfdecCases(dir, filter, cases);
    else
      ruffleCases(dir, filter, cases);
  }
  // Finding nothing is not an error, so the status is 0.
  if (cases.empty()) {
    std::printf("trace: no cases found under %s\n", corpus.c_str());
    return 0;
  }
  // known holds cases marked known_failure. They are reported apart and left out of the
  // per-version rows.
  std::map<std::string, Tally> byFolder, known;
  std::map<std::string, Tally> byVersion;
  int faults = 0, skipped = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    // Cases whose declared fonts are missing are not run and appear in no tally, only in the skip
    // count.
    if (!c.fonts.missing.empty()) {
      ++skipped;
      if (list) std::printf("skip   %s/%s: %s\n", c.folder.c_str(), c.name.c_str(), c.fonts.missing.c_str());
      continue;
    }
    std::string out;
    Status s = runIsolated(c, timeout, out);
    std::string expected = normalize(readAll(c.expectedPath));
    // A case passes only if the child finished normally and its normalized output matches; a crash
    // or hang is also a miss.
    bool pass = s == Status::Pass && outputMatches(c, normalize(out), expected);
    // Counted for known failures too, so they can still make the exit status non-zero.
    if (s == Status::Crash || s == Status::Hang) ++faults;
    if (c.knownFailure) {
      known[c.folder].add(pass);
    } else {
      byFolder[c.folder].add(pass);
      byVersion[c.folder + " SWF " + std::to_string(c.version)].add(pass);
    }
    if (list) {
      const char* word = s == Status::Crash ? "CRASH" : s == Status::Hang ? "HANG" : pass ? "pass" : "FAIL";
      std::printf("%-6s %s/%s%s\n", word, c.folder.c_str(), c.name.c_str(), c.knownFailure ? " (known failure)" : "");
      // The first difference is shown only for runs that finished. It compares exactly, ignoring
      // approximations, and prints <end> for the side that ran out first.
      if (diff && !pass && s == Status::Pass) {
        std::istringstream a(normalize(out)), b(expected);
        std::string la, lb;
        int line = 1;
        while (true) {
          bool ga = (bool)std::getline(a, la), gb = (bool)std::getline(b, lb);
          if (!ga && !gb) break;
          if (!ga || !gb || la != lb) {
            std::printf("    line %d: got \"%s\" want \"%s\"\n", line, ga ? la.c_str() : "<end>", gb ? lb.c_str() : "<end>");
            break;
          }
          ++line;
        }
      }
      // Flushing after each case shows progress as it happens and leaves no buffered text for the
      // next child to inherit.
      std::fflush(stdout);
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("\n%-28s %s\n", "folder", "passed");
  for (auto& [f, t] : byFolder) std::printf("%-28s %s\n", f.c_str(), t.text().c_str());
  for (auto& [f, t] : known) std::printf("%-28s %s (marked known_failure, counted apart)\n", f.c_str(), t.text().c_str());
  std::printf("\nby SWF version:\n");
  for (auto& [f, t] : byVersion) std::printf("  %-26s %s\n", f.c_str(), t.text().c_str());
  std::printf("\n%zu movies in %.1f s\n", cases.size(), secs);
  if (skipped) std::printf("%d movie(s) skipped: fonts they declare are not present\n", skipped);
  if (faults) {
    std::printf("trace: %d movie(s) crashed or hung\n", faults);
    return 1;
  }
  return 0;
}

// The child renders and compares, then reports one line per reference picture through a
// pipe; the parent only parses lines and reads the exit status, so nothing the engine
// does can corrupt the parent's state.
#include "tests/fidelity/Runner.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <iterator>

#include "flash/FolderLoadHost.h"
#include "flash/Player.h"
#include "native/JpegDecoderLibjpeg.h"
#include "native/PngIO.h"
#include "native/SystemFontHost.h"
#include "tests/fidelity/InputScript.h"

namespace fidelity {
namespace {

constexpr int kMaxRenderSide = 8192;

std::string oneLine(std::string s) {
  for (char& ch : s)
    if (ch == '\n' || ch == '\t' || ch == '\r') ch = ' ';
  return s;
}

std::string diffFileName(const Case& c, const Checkpoint& cp) {
  std::string n = c.folder + "__" + c.name;
  if (!cp.name.empty() && cp.name != "output") n += "__" + cp.name;
  return n + ".png";
}

// Renders and compares every checkpoint; returns the protocol lines.
std::string evaluate(const Case& c, const RunOptions& opt) {
  std::ostringstream out;
  std::ifstream in(c.moviePath, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return "LOAD\tcannot read " + c.moviePath + "\n";

  vdnative::JpegDecoderLibjpeg jpeg;
  static const std::unique_ptr<flash::FontHost> systemFonts = vdnative::makeSystemFontHost();
  flash::Hosts hosts{&jpeg};
  hosts.fonts = systemFonts.get();
  std::unique_ptr<flash::FontHost> caseFonts;
  if (c.fonts.declared) {
    std::string why;
    caseFonts = makeCaseFontHost(c.fonts, &why);
    if (!caseFonts) return "SETUP\t" + oneLine(why) + "\n";
    hosts.fonts = caseFonts.get();
  }
  // Files the movie loads come from its folder, as they did for the original player.
  flash::FolderLoadHost files(std::filesystem::absolute(c.moviePath).parent_path());
  hosts.loads = &files;
  flash::Player player(hosts);
  player.setUrl("file:///" + std::filesystem::path(c.moviePath).filename().string());
  std::vector<InputEvent> input;
  if (!c.inputPath.empty()) {
    std::ifstream script(c.inputPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(script)),
                           std::istreambuf_iterator<char>());
    std::string why;
    if (!parseInputScript(text, input, &why)) return "SETUP\tinput.json: " + oneLine(why) + "\n";
  }
  std::string err;
  if (!player.load(bytes, &err)) return "LOAD\t" + oneLine(err) + "\n";
  for (const std::string& w : player.warnings()) out << "WARN\t" << oneLine(w) << "\n";
  // Each tick's batch of input follows it, before its picture; loading ran the first tick.
  size_t nextInput = 0;
  playInputBatch(player, input, nextInput);

  const flash::RectTw stage = player.StageRect();
  const long stageW = std::lround((stage.xmax - stage.xmin) / 20.0);
  const long stageH = std::lround((stage.ymax - stage.ymin) / 20.0);
  int ticked = 0;
  for (const Checkpoint& cp : c.checkpoints) {
    while (ticked < cp.ticks) {
      player.Tick();
      playInputBatch(player, input, nextInput);
      ++ticked;
    }
    std::string why;
    auto expected = vdnative::readPng(cp.expectedPath, &why);
    if (!expected) {
      out << "IMG\t" << cp.name << "\t0\t1\tno reference: " << oneLine(why) << "\n";
      continue;
    }
    long w = c.sizeFromReference ? expected->width : stageW;
    long h = c.sizeFromReference ? expected->height : stageH;
    if (w <= 0 || h <= 0 || w > kMaxRenderSide || h > kMaxRenderSide) {
      out << "IMG\t" << cp.name << "\t0\t1\tstage size " << w << "x" << h << " out of range\n";
      continue;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0);
    flash::Surface surface{pixels.data(), static_cast<int>(w), static_cast<int>(h),
                           static_cast<int>(w)};
    flash::View view;
    view.quality = c.quality;
    player.Render(surface, view);
    const vdnative::RgbaImage actual = vdnative::fromSurface(surface);
    const Comparison cmp = compare(*expected, actual, cp.checks);
    std::string note;
    if (!cmp.sameSize)
      note = "size " + std::to_string(w) + "x" + std::to_string(h) + ", reference " +
             std::to_string(expected->width) + "x" + std::to_string(expected->height);
    if (!cmp.pass && !opt.outDir.empty()) {
      const int tol = cp.checks.empty() ? 0 : cp.checks.front().tolerance;
      if (!vdnative::writePng(opt.outDir + "/" + diffFileName(c, cp),
                              sideBySide(*expected, actual, tol), &why))
        note += (note.empty() ? "" : "; ") + why;
    }
    out << "IMG\t" << cp.name << "\t" << (cmp.pass ? 1 : 0) << "\t" << cmp.share() << "\t"
        << oneLine(note) << "\n";
  }
  return out.str();
}

void parseProtocol(const std::string& text, CaseResult& r) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream ls(line);
    std::string field;
    while (std::getline(ls, field, '\t')) f.push_back(field);
    if (f.empty()) continue;
    if (f[0] == "LOAD" && f.size() >= 2) {
      r.status = CaseResult::Status::LoadError;
      r.message = f[1];
    } else if (f[0] == "IMG" && f.size() >= 4) {
      CheckpointResult cr;
      cr.name = f[1];
      cr.pass = f[2] == "1";
      cr.share = std::strtod(f[3].c_str(), nullptr);
      if (f.size() >= 5) cr.note = f[4];
      r.checkpoints.push_back(std::move(cr));
    } else if (f[0] == "SETUP" && f.size() >= 2) {
      r.status = CaseResult::Status::SetupError;
      r.message = f[1];
    } else if (f[0] == "WARN" && f.size() >= 2) {
      r.warnings.push_back(f[1]);
    } else if (f[0] == "EXC" && f.size() >= 2) {
      r.status = CaseResult::Status::Crash;
      r.message = "exception: " + f[1];
    }
  }
}

bool writeAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string evaluateGuarded(const Case& c, const RunOptions& opt) {
  try {
    return evaluate(c, opt);
  } catch (const std::exception& e) {
    return "EXC\t" + oneLine(e.what()) + "\n";
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif
#else
constexpr bool kUnderAsan = false;
#endif

[[noreturn]] void childMain(const Case& c, const RunOptions& opt, int fd) {
  alarm(static_cast<unsigned>(opt.budgetSeconds));
  // An engine that asks for unbounded memory fails here instead of swapping the machine;
  // ASan reserves terabytes of address space, so it is left alone there.
  if (!kUnderAsan) {
    rlimit lim{rlim_t{4} << 30, rlim_t{4} << 30};
    setrlimit(RLIMIT_AS, &lim);
  }
  const std::string text = evaluateGuarded(c, opt);
  _exit(writeAll(fd, text) ? 0 : 2);
}

}  // namespace

bool CaseResult::pass() const {
  if (status != Status::Ran || checkpoints.empty()) return false;
  for (const auto& cp : checkpoints)
    if (!cp.pass) return false;
  return true;
}

CaseResult runCase(const Case& c, const RunOptions& opt) {
  CaseResult r;
  if (!c.setupError.empty()) {
    r.status = CaseResult::Status::SetupError;
    r.message = c.setupError;
    return r;
  }
  if (!c.fonts.missing.empty()) {
    r.status = CaseResult::Status::Skipped;
    r.message = "skipped: " + c.fonts.missing;
    return r;
  }
  const auto start = std::chrono::steady_clock::now();
  auto finish = [&] {
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
  };
  if (!opt.isolate) {
    parseProtocol(evaluateGuarded(c, opt), r);
    return finish();
  }
  int fds[2];
  if (pipe(fds) != 0) {
    r.status = CaseResult::Status::Crash;
    r.message = std::string("pipe: ") + std::strerror(errno);
    return finish();
  }
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    r.status = CaseResult::Status::Crash;
    r.message = std::string("fork: ") + std::strerror(errno);
    return finish();
  }
  if (pid == 0) {
    close(fds[0]);
    childMain(c, opt, fds[1]);
  }
  close(fds[1]);
  std::string text;
  char buf[4096];
  while (true) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  parseProtocol(text, r);
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    r.status = sig == SIGALRM ? CaseResult::Status::Timeout : CaseResult::Status::Crash;
    r.message = sig == SIGALRM ? "no result within " + std::to_string(opt.budgetSeconds) + " s"
                               : std::string("killed by signal ") + strsignal(sig);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0 &&
             r.status != CaseResult::Status::Crash) {
    r.status = CaseResult::Status::Crash;
    r.message = "child exited with status " + std::to_string(WEXITSTATUS(status));
  }
  return finish();
}

}  // namespace fidelity

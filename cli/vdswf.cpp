// vdswf: the file library from the command line, for scripting and batch work.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"
#include "swf/SWFFile.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vdswf {

namespace {

const char* const kUsage =
    "usage: vdswf <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  info FILE...                  header fields of each file, one JSON object per line\n"
    "  compress FILE...              compress movies (version 6 and later) in place\n"
    "  exe2swf EXE [OUT]             take the movie out of a projector (OUT: EXE as .swf)\n"
    "  swf2exe SWF STUB [OUT]        build a projector from a movie and a player stub\n"
    "  patch FILE --frame-rate N --bg RRGGBB\n"
    "                                set the frame rate and background colour\n"
#ifdef VDSWF_WITH_ENGINE
    "  render MOVIE --frame N ...    draw a frame to PNG\n"
    "  frames MOVIE                  frame count, labels, what was skipped\n"
    "  trace MOVIE [--frames N]      the movie's trace output\n"
    "  audio MOVIE -o OUT.wav        the movie's sound as a WAV file\n"
#endif
    "\n"
    "vdswf <command> --help shows the help of one command.\n";

const char* const kInfoHelp =
    "usage: vdswf info FILE...\n"
    "Prints {\"file\",\"valid\",\"Version\",\"FileSize\",\"Width\",\"Height\",\"FrameRate\",\n"
    "\"FrameCount\",\"BgColor\",\"Compressed\"} per file (BgColor as 0x00BBGGRR).\n"
    "Exit status: 0 all files are movies, 1 some is not, 2 some could not be read.\n";
const char* const kCompressHelp =
    "usage: vdswf compress FILE...\n"
    "Compresses each uncompressed movie of version 6 or later in place.\n"
    "Exit status: 0 when every file is a compressed movie afterwards, 1 otherwise.\n";
const char* const kExe2SwfHelp =
    "usage: vdswf exe2swf EXE [OUT]\n"
    "Writes the movie of projector EXE to OUT (default: EXE with the extension .swf).\n";
const char* const kSwf2ExeHelp =
    "usage: vdswf swf2exe SWF STUB [OUT]\n"
    "Builds a projector from STUB (the free player) and the movie SWF\n"
    "(default OUT: SWF with the extension .exe).\n";
const char* const kPatchHelp =
    "usage: vdswf patch FILE --frame-rate N --bg RRGGBB\n"
    "Sets the integer frame rate (1-255 after taking it modulo 256) and the background\n"
    "colour of a movie whose first tag sets the background colour.\n";

// Reinterprets the argument bytes as char8_t so vd::Path receives them as UTF-8 text; wmain
// converts Windows arguments to UTF-8 to match.
vd::Path ToPath(const std::string& utf8) {
  return vd::Path(std::u8string(utf8.begin(), utf8.end()));
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

// A -h or --help anywhere among the arguments wins, even after a file name, before any other check
// runs.
bool WantsHelp(const Args& args) {
  for (auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

// Always returns 1; a caller wanting another status uses the comma operator, as cmdInfo does.
int Fail(const std::string& message) {
  std::fprintf(stderr, "vdswf: %s\n", message.c_str());
  return 1;
}

int Help(const char* text) {
  std::fputs(text, stdout);
  return 0;
}

// Gives the default OUT of exe2swf and swf2exe: the input name with its extension replaced.
vd::Path WithExtension(const std::string& file, const char* ext) {
  vd::Path p = ToPath(file);
  p.replace_extension(ext);
  return p;
}

}  // namespace

int cmdInfo(const Args& args) {
  if (WantsHelp(args)) return Help(kInfoHelp);
  // The comma operator prints the message yet returns 2, the help text's status for this case,
  // instead of Fail's 1.
  if (args.empty()) return Fail("info: no file given (see vdswf info --help)"), 2;
  int status = 0;
  for (const auto& file : args) {
    try {
      vd::TSWFHeader h;
      // The line is printed whether or not the header is valid; the valid field tells the reader
      // whether the other fields mean anything.
      bool valid = vd::ReadSWFHeader(ToPath(file), h);
      std::printf(
          "{\"file\":%s,\"valid\":%s,\"Version\":%u,\"FileSize\":%u,\"Width\":%u,\"Height\":%u,"
          "\"FrameRate\":%u,\"FrameCount\":%u,\"BgColor\":%u,\"Compressed\":%s}\n",
          JsonString(file).c_str(), valid ? "true" : "false", h.Version, h.FileSize, h.Width,
          h.Height, h.FrameRate, h.FrameCount, h.BgColor, h.Compressed ? "true" : "false");
      // 1 is set only over 0 and 2 is set unconditionally, so a read failure's 2 wins over an
      // invalid file's 1 in either order.
      if (!valid && status == 0) status = 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "vdswf: %s: %s\n", file.c_str(), e.what());
      status = 2;
    }
  }
  return status;
}

int cmdCompress(const Args& args) {
  if (WantsHelp(args)) return Help(kCompressHelp);
  // Unlike info, an empty list gives Fail's status 1.
  if (args.empty()) return Fail("compress: no file given");
  int status = 0;
  for (const auto& file : args) {
    try {
      // A false result and an exception both set status 1 without stopping the loop, so every
      // listed file is attempted.
      if (!vd::CompressSWF(ToPath(file))) {
        std::fprintf(stderr, "vdswf: %s: not compressed (not a movie, or version below 6)\n",
                     file.c_str());
        status = 1;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "vdswf: %s: %s\n", file.c_str(), e.what());
      status = 1;
    }
  }
  return status;
}

int cmdExe2Swf(const Args& args) {
  if (WantsHelp(args)) return Help(kExe2SwfHelp);
  if (args.empty() || args.size() > 2) return Fail("exe2swf: expected EXE [OUT]");
  // The output name is worked out before the try, so only the extraction itself is inside the
  // exception handling.
  vd::Path out = args.size() == 2 ? ToPath(args[1]) : WithExtension(args[0], ".swf");
  try {
    bool written = false;
    vd::ExtractSWFFromEXE(ToPath(args[0]), out, &written);
    // written reports whether a movie was found; false without an exception means the executable
    // carried none.
    if (!written) return Fail(args[0] + ": not a projector (no movie trailer)");
  } catch (const std::exception& e) {
    return Fail(args[0] + ": " + e.what());
  }
  return 0;
}

int cmdSwf2Exe(const Args& args) {
  if (WantsHelp(args)) return Help(kSwf2ExeHelp);
  // Needs the movie and the stub; an optional third argument names the projector, otherwise the
  // movie's name with .exe is used.
  if (args.size() < 2 || args.size() > 3) return Fail("swf2exe: expected SWF STUB [OUT]");
  vd::Path out = args.size() == 3 ? ToPath(args[2]) : WithExtension(args[0], ".exe");
  try {
    bool written = false;
    vd::BuildEXEFromSWF(ToPath(args[0]), ToPath(args[1]), out, &written);
    if (!written) return Fail(args[0] + " 不是有效的Flash文件");
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return 0;
}

int cmdPatch(const Args& args) {
  if (WantsHelp(args)) return Help(kPatchHelp);
  std::string file, rate, bg;
  for (size_t i = 0; i < args.size(); ++i) {
    // Options may come before or after the file; an option given last without its value falls to
    // the error branch as an unexpected argument, as does a second file.
    if (args[i] == "--frame-rate" && i + 1 < args.size()) rate = args[++i];
    else if (args[i] == "--bg" && i + 1 < args.size()) bg = args[++i];
    else if (file.empty() && args[i].rfind("--", 0) != 0) file = args[i];
    else return Fail("patch: unexpected argument " + args[i]);
  }
  if (file.empty() || rate.empty() || bg.empty())
    return Fail("patch: expected FILE --frame-rate N --bg RRGGBB");
  // Requires exactly six hex digits; stoul alone would also take a "0x" prefix or stop silently at
  // the first bad character.
  if (bg.size() != 6 || bg.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return Fail("patch: --bg takes six hexadecimal digits RRGGBB");
  uint32_t rgb = uint32_t(std::stoul(bg, nullptr, 16));
  // Reorders RRGGBB into the 0x00BBGGRR layout info prints: "FF8000" gives rgb 0xFF8000, red 0xFF
  // moves to the low byte, green 0x80 stays, blue 0x00 moves to bits 16-23, so color is 0x0080FF.
  uint32_t color = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
  try {
    vd::PatchMovieProperties(ToPath(file), rate, color);
  } catch (const std::exception& e) {
    return Fail(file + ": " + e.what());
  }
  return 0;
}

}  // namespace vdswf

namespace {

int Run(const vdswf::Args& all) {
  using namespace vdswf;
  // No arguments at all is a usage error (usage on stderr, status 2); an explicit help request
  // prints to stdout and returns 0.
  if (all.empty() || all[0] == "--help" || all[0] == "-h" || all[0] == "help") {
    std::fputs(kUsage, all.empty() ? stderr : stdout);
    return all.empty() ? 2 : 0;
  }
  // Drops the command name so each command sees only its own arguments.
  Args rest(all.begin() + 1, all.end());
  const std::string& c = all[0];
  if (c == "info") return cmdInfo(rest);
  if (c == "compress") return cmdCompress(rest);
  if (c == "exe2swf") return cmdExe2Swf(rest);
  if (c == "swf2exe") return cmdSwf2Exe(rest);
  if (c == "patch") return cmdPatch(rest);
#ifdef VDSWF_WITH_ENGINE
  // These commands exist only in builds with the engine; without it their names reach the
  // unknown-command error below.
  if (c == "render") return cmdRender(rest);
  if (c == "frames") return cmdFrames(rest);
  if (c == "trace") return cmdTrace(rest);
  if (c == "audio") return cmdAudio(rest);
#endif
  std::fprintf(stderr, "vdswf: unknown command \"%s\"\n%s", c.c_str(), kUsage);
  return 2;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  // Lets the console show the UTF-8 text the commands print, matching the argument conversion
  // below.
  SetConsoleOutputCP(CP_UTF8);
  vdswf::Args args;
  for (int i = 1; i < argc; ++i) {
    // With length -1 the count n includes the terminating null; the string is sized n-1 to leave
    // it out, and a failed conversion (n of 0) gives an empty argument.
    int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, s.data(), n, nullptr, nullptr);
    args.push_back(s);
  }
  return Run(args);
}
#else
// Elsewhere arguments are taken as the bytes the system supplies, skipping the program name as
// wmain does.
int main(int argc, char** argv) { return Run(vdswf::Args(argv + 1, argv + argc)); }
#endif

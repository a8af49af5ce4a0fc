// vdswf trace: runs a movie's scripts without a window and prints what they trace.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "flash/FolderLoadHost.h"
#include "flash/Player.h"

namespace vdswf {

const char* const kTraceHelp =
    "usage: vdswf trace MOVIE [--frames N]\n"
    "Plays MOVIE for N frames (default 10), stopping early when it calls\n"
    "fscommand(\"quit\"), and prints its trace output, one line per trace, to stdout.\n"
    "Exit status: 0 played, 1 the movie could not be read, 2 bad arguments.\n";

namespace {

// One object receives both the player's trace calls and its fscommands; quit is the flag the frame
// loop in cmdTrace checks between ticks.
struct Sinks : flash::TraceSink, flash::FSCommandSink {
  bool quit = false;
  // Each trace becomes one stdout line with a newline appended; a trace that holds newlines of its
  // own spans several output lines.
  void trace(const std::string& line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  void fsCommand(const std::string& command, const std::string&) override {
    // Matches case-insensitively and only at exactly four characters, so "QUIT" stops play but
    // "quit2" does not; the argument is ignored.
    if (command.size() == 4 && strncasecmp(command.c_str(), "quit", 4) == 0) quit = true;
  }
};

}  // namespace

int cmdTrace(const Args& args) {
  std::string path;
  long frames = 10;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kTraceHelp, stdout);
      return 0;
    }
    // --frames as the last argument has no value, so it falls through to the branches below and,
    // starting with '-', ends in the usage error.
    if (a == "--frames" && i + 1 < args.size()) {
      char* end = nullptr;
      errno = 0;
      frames = std::strtol(args[++i].c_str(), &end, 10);
      // *end rejects trailing text such as "10x"; an empty value parses as 0 and fails the range
      // check.
      if (errno || *end || frames < 1 || frames > 1000000) {
        std::fprintf(stderr, "vdswf trace: --frames wants a number from 1 to 1000000\n");
        return 2;
      }
    } else if (path.empty() && (a.empty() || a[0] != '-')) {
      path = a;
    } else {
      std::fputs(kTraceHelp, stderr);
      return 2;
    }
  }
  if (path.empty()) {
    std::fputs(kTraceHelp, stderr);
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vdswf trace: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  // Reads the whole file into memory as raw bytes, since the stream is opened binary.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Sinks sinks;
  flash::Hosts hosts;
  hosts.trace = &sinks;
  hosts.fscommands = &sinks;
  // What the movie loads comes from its own folder; there is no network here.
  flash::FolderLoadHost files(std::filesystem::absolute(path).parent_path());
  hosts.loads = &files;
  flash::Player player(hosts);
  std::string error;
  if (!player.load(bytes, &error)) {
    std::fprintf(stderr, "vdswf trace: %s: %s\n", path.c_str(), error.empty() ? "not a playable movie" : error.c_str());
    return 1;
  }
  // Counting starts at 1, so Tick runs frames-1 times after load: the default 10 gives 9 ticks,
  // fewer once the movie asks to quit.
  for (long f = 1; f < frames && !sinks.quit; ++f) player.Tick();
  std::fflush(stdout);
  return 0;
}

}  // namespace vdswf

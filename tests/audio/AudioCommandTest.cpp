// vdswf audio: the WAV it writes has the movie's sound at the right length, bad input gets a
// message and no file, and the corpus movies with sound convert without a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AudioFixtures.h"

using namespace audiotest;
namespace fs = std::filesystem;

#ifndef VDSWF_PATH
// An empty path makes every test here skip at its first line.
#define VDSWF_PATH ""  // a build without the tool: the tests skip
#endif

namespace {

// A fresh directory from mkdtemp, deleted with everything in it when the test ends.
struct Scratch {
  fs::path dir;
  Scratch() {
    char t[] = "/tmp/vdswfaudioXXXXXX";
    dir = mkdtemp(t);
  }
  ~Scratch() { fs::remove_all(dir); }
};

// Runs the tool through the shell with its output discarded. Returns its exit status, or -1 when
// it did not exit normally (for example killed by a signal), so a crash never passes as status 0.
int run(const std::string& args) {
  std::string cmd = std::string(VDSWF_PATH) + " audio " + args + " >/dev/null 2>&1";
  int r = std::system(cmd.c_str());
  return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

Bytes readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Skips the 44-byte WAV header and reads little-endian 16-bit samples; an odd trailing byte is
// dropped.
std::vector<int16_t> wavSamples(const Bytes& wav) {
  std::vector<int16_t> s;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) s.push_back((int16_t)(wav[i] | wav[i + 1] << 8));
  return s;
}

}  // namespace

TEST(AudioCommand, WritesTheMixedSound) {
  if (!*VDSWF_PATH) GTEST_SKIP() << "vdswf was built without the engine";
  Scratch s;
  swfw::SWFWriter w(6, 2000, 2000, 10);
  // Codec 3, rate code 2 (22 kHz), 16-bit mono, with 2205 samples per block: 22050 / 10 fps is one
  // frame's worth.
  w.tag(kStreamHead2, streamHead(formatByte(3, 2, true, false), 2205));
  for (int f = 0; f < 20; ++f) {
    // Each block starts at phase f * 2205, so the 20 blocks join into one unbroken tone.
    w.tag(kStreamBlock, le16(tone(750, 22050, 2205, 1, 12000, f * 2205.0)));
    w.showFrame();
  }
  w.end();
  Bytes movie = w.finish();
  std::ofstream(s.dir / "m.swf", std::ios::binary)
      .write((const char*)movie.data(), (std::streamsize)movie.size());

  ASSERT_EQ(run((s.dir / "m.swf").string() + " -o " + (s.dir / "m.wav").string()), 0);
  Bytes wav = readAll(s.dir / "m.wav");
  // 20 frames at 10 fps are 2 s; at 44100 Hz, stereo, 2 bytes a sample, that is 2 * 44100 * 2 * 2
  // = 352800 bytes after the header.
  ASSERT_EQ(wav.size(), 44u + 2 * 44100 * 2 * 2) << "two seconds: 20 frames at 10 fps";
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  auto left = channel(wavSamples(wav), 0);
  EXPECT_NEAR(frequency(left, 44100), 750, 3);
  // The window stops 10 samples short of the end, so only the body of the sound must stay loud.
  EXPECT_GT(rms(left, 0, 44100 * 2 - 10), 8000) << "no gaps";

  ASSERT_EQ(run((s.dir / "m.swf").string() + " --seconds 0.5 -o " + (s.dir / "h.wav").string()), 0);
  // 0.5 s is 22050 stereo frames of 4 bytes.
  EXPECT_EQ(readAll(s.dir / "h.wav").size(), 44u + 22050 * 4);

  // Bad input: a message, an exit status, and no file under the asked name.
  struct Bad {
    std::string args;
    int status;
  } bad[] = {
      {(s.dir / "missing.swf").string() + " -o " + (s.dir / "x.wav").string(), 1},
      {(s.dir / "m.wav").string() + " -o " + (s.dir / "x.wav").string(), 1},  // not a movie
      {(s.dir / "m.swf").string() + " --seconds -3 -o " + (s.dir / "x.wav").string(), 2},
      {(s.dir / "m.swf").string(), 2},
  };
  // A missing file or a non-movie must exit with 1; a negative --seconds or a missing -o must exit
  // with 2.
  for (const Bad& b : bad) {
    EXPECT_EQ(run(b.args), b.status) << b.args;
    EXPECT_FALSE(fs::exists(s.dir / "x.wav")) << b.args;
  }
}

TEST(AudioCommand, CorpusMoviesWithSound) {
  if (!*VDSWF_PATH) GTEST_SKIP() << "vdswf was built without the engine";
  const fs::path corpus = fs::path(VELDRIN_CORPUS_DIR) / "swfdec-trace";
  if (!fs::exists(corpus)) GTEST_SKIP() << "the shared corpus is not at " << corpus;
  Scratch s;
  int n = 0;
  for (const char* name : {"crash-0.7.1-uncompressed-half-samples-6.swf",
                           "crash-0.7.1-uncompressed-half-samples-7.swf",
                           "crash-0.7.1-uncompressed-half-samples-8.swf"}) {
    if (!fs::exists(corpus / name)) continue;
    ++n;
    // One frame at 1 fps: one second of sound.
    ASSERT_EQ(run((corpus / name).string() + " -o " + (s.dir / "c.wav").string()), 0) << name;
    EXPECT_EQ(readAll(s.dir / "c.wav").size(), 44u + 44100 * 4) << name;
  }
  // The skip comes only after the loop, so every movie that was found has already been checked.
  if (n == 0) GTEST_SKIP() << "the corpus has none of the movies with sound this test knows";
}

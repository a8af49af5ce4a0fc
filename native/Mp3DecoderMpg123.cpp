/*
 * Adapts libmpg123 to the engine's MP3 stream interface. open initialises the library once per
 * process, then creates a feed-mode handle whose output is fixed to the movie's rate and channel
 * count in signed 16-bit, and hands it to a stream that deletes it on destruction. Each decode
 * call pushes one compressed block and drains every sample mpg123 can produce into the caller's
 * vector. After an error the stream produces nothing more.
 */
#include "Mp3DecoderMpg123.h"

#include <mpg123.h>

#include <mutex>

namespace {

class Mpg123Stream : public flash::Mp3Stream {
 public:
  explicit Mpg123Stream(mpg123_handle* h) : h_(h) {}
  ~Mpg123Stream() override { mpg123_delete(h_); }
  Mpg123Stream(const Mpg123Stream&) = delete;
  Mpg123Stream& operator=(const Mpg123Stream&) = delete;

  void decode(std::span<const uint8_t> data, std::vector<int16_t>& out) override {
    if (failed_) return;
    unsigned char buf[16384];
    size_t done = 0;
    // The first call feeds the block; the loop then drains with null input until mpg123 needs more
    // data or reports that it is done.
    int r = mpg123_decode(h_, data.data(), data.size(), buf, sizeof buf, &done);
    for (int rounds = 0;; ++rounds) {
      append(buf, done, out);
      if (r == MPG123_NEED_MORE || r == MPG123_DONE) return;
      if (r == MPG123_ERR || rounds > 100000) {
        // A broken stream stays silent from here rather than decoding garbage.
        failed_ = true;
        return;
      }
      done = 0;
      r = mpg123_decode(h_, nullptr, 0, buf, sizeof buf, &done);
    }
  }

 private:
  static void append(const unsigned char* buf, size_t bytes, std::vector<int16_t>& out) {
    // Samples are assembled low byte first; an odd trailing byte is dropped by the division.
    const size_t n = bytes / 2;
    const size_t at = out.size();
    out.resize(at + n);
    for (size_t i = 0; i < n; ++i) out[at + i] = (int16_t)(buf[2 * i] | (buf[2 * i + 1] << 8));
  }
  mpg123_handle* h_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<flash::Mp3Stream> Mp3DecoderMpg123::open(int rate, int channels) {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
  // Checked after the one-time init, so the library is initialised even when the arguments are
  // rejected.
  if (channels < 1 || channels > 2 || rate <= 0) return nullptr;
  int err = 0;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  if (!h) return nullptr;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // The movie states the format; mpg123 converts whatever the frames hold to it.
  if (mpg123_format_none(h) != MPG123_OK ||
      mpg123_format(h, rate, channels == 2 ? MPG123_STEREO : MPG123_MONO, MPG123_ENC_SIGNED_16) !=
          MPG123_OK ||
      mpg123_open_feed(h) != MPG123_OK) {
    mpg123_delete(h);
    return nullptr;
  }
  return std::make_unique<Mpg123Stream>(h);
}

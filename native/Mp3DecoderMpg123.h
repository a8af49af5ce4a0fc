// MP3 for the native builds (command-line tool, tests, benchmarks): the engine's MP3 seam on
// the system's libmpg123, fed block by block and told the rate and channels the movie states.
#pragma once
#include <memory>

#include "flash/audio/AudioHost.h"

class Mp3DecoderMpg123 : public flash::Mp3Codec {
 public:
  std::unique_ptr<flash::Mp3Stream> open(int rate, int channels) override;
};

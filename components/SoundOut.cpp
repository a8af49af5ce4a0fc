#include "SoundOut.h"

// clang-format off
#include <mmreg.h>
#include <msacm.h>
// clang-format on

#include <algorithm>
#include <cstring>

// ---- Wave-out ------------------------------------------------------------------------------

WaveOutDevice::~WaveOutDevice() { Close(); }

bool WaveOutDevice::Open() {
  if (FWave) return true;
  if (FOpenFailed) return false;
  FOpenFailed = true;  // one attempt: a machine without a device stays silent, quietly
  if (waveOutGetNumDevs() <= FDevice) return false;
  WAVEFORMATEX fmt = {};
  fmt.wFormatTag = WAVE_FORMAT_PCM;
  fmt.nChannels = flash::kMixChannels;
  fmt.nSamplesPerSec = flash::kMixRate;
  fmt.wBitsPerSample = 16;
  fmt.nBlockAlign = fmt.nChannels * 2;
  fmt.nAvgBytesPerSec = fmt.nSamplesPerSec * fmt.nBlockAlign;
  FEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!FEvent) return false;
  if (waveOutOpen(&FWave, FDevice, &fmt, reinterpret_cast<DWORD_PTR>(FEvent), 0, CALLBACK_EVENT) !=
      MMSYSERR_NOERROR) {
    FWave = nullptr;
    CloseHandle(FEvent);
    FEvent = nullptr;
    return false;
  }
  for (int i = 0; i < kBlocks; ++i) {
    FBuffers[i].assign(kBlockFrames * flash::kMixChannels, 0);
    WAVEHDR& h = FHeaders[i];
    h = {};
    h.lpData = reinterpret_cast<LPSTR>(FBuffers[i].data());
    h.dwBufferLength = static_cast<DWORD>(FBuffers[i].size() * sizeof(int16_t));
    waveOutPrepareHeader(FWave, &h, sizeof h);
  }
  FOpenFailed = false;
  FStop = false;
  FThread = std::thread([this] { Run(); });
  return true;
}

void WaveOutDevice::Close() {
  if (!FWave) return;
  FStop = true;
  SetEvent(FEvent);
  if (FThread.joinable()) FThread.join();
  waveOutReset(FWave);
  for (WAVEHDR& h : FHeaders) waveOutUnprepareHeader(FWave, &h, sizeof h);
  waveOutClose(FWave);
  FWave = nullptr;
  CloseHandle(FEvent);
  FEvent = nullptr;
}

void WaveOutDevice::Fill(WAVEHDR& h) {
  auto* samples = reinterpret_cast<int16_t*>(h.lpData);
  {
    std::lock_guard<std::mutex> g(FLock);
    if (FSource)
      FSource->render(samples, kBlockFrames);
    else
      std::fill(samples, samples + kBlockFrames * flash::kMixChannels, int16_t{0});
  }
  h.dwFlags &= ~WHDR_DONE;
  if (waveOutWrite(FWave, &h, sizeof h) == MMSYSERR_NOERROR) FWritten += kBlockFrames;
}

void WaveOutDevice::Run() {
  // Sound is late only when this thread is; it does little and must not wait behind others.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  for (WAVEHDR& h : FHeaders) Fill(h);
  while (!FStop) {
    WaitForSingleObject(FEvent, 50);
    if (FStop) break;
    for (WAVEHDR& h : FHeaders)
      if (h.dwFlags & WHDR_DONE) Fill(h);
  }
}

bool WaveOutDevice::attach(flash::AudioSource* source) {
  if (!Open()) return false;
  std::lock_guard<std::mutex> g(FLock);
  FSource = source;
  return true;
}

void WaveOutDevice::detach(flash::AudioSource* source) {
  std::lock_guard<std::mutex> g(FLock);
  if (FSource == source) FSource = nullptr;
}

size_t WaveOutDevice::latencyFrames() const {
  if (!FWave) return 0;
  MMTIME t = {};
  t.wType = TIME_SAMPLES;
  const uint64_t written = FWritten;
  if (waveOutGetPosition(FWave, &t, sizeof t) != MMSYSERR_NOERROR || t.wType != TIME_SAMPLES)
    return kBlockFrames * kBlocks / 2;
  // The position is a 32-bit count that wraps after about a day at 44.1 kHz.
  const uint64_t played = (written & ~0xFFFFFFFFull) | t.u.sample;
  const uint64_t p = played > written ? played - (1ull << 32) : played;
  return written > p ? static_cast<size_t>(std::min<uint64_t>(written - p, kBlockFrames * kBlocks))
                     : 0;
}

// ---- ACM MP3 -----------------------------------------------------------------------------

namespace {

class AcmMp3Stream : public flash::Mp3Stream {
 public:
  AcmMp3Stream(HACMSTREAM s, int channels) : FStream(s), FChannels(channels) {}
  ~AcmMp3Stream() override { acmStreamClose(FStream, 0); }
  AcmMp3Stream(const AcmMp3Stream&) = delete;
  AcmMp3Stream& operator=(const AcmMp3Stream&) = delete;

  void decode(std::span<const uint8_t> data, std::vector<int16_t>& out) override {
    if (FFailed) return;
    FPending.insert(FPending.end(), data.begin(), data.end());
    while (!FPending.empty()) {
      DWORD dstSize = 0;
      const DWORD srcSize = static_cast<DWORD>(std::min<size_t>(FPending.size(), 1 << 16));
      if (acmStreamSize(FStream, srcSize, &dstSize, ACM_STREAMSIZEF_SOURCE) != 0 || dstSize == 0)
        dstSize = srcSize * 64;
      dstSize = std::max<DWORD>(dstSize, 1152 * 4 * 4);
      std::vector<uint8_t> dst(dstSize);
      ACMSTREAMHEADER h = {};
      h.cbStruct = sizeof h;
      h.pbSrc = FPending.data();
      h.cbSrcLength = srcSize;
      h.pbDst = dst.data();
      h.cbDstLength = dstSize;
      if (acmStreamPrepareHeader(FStream, &h, 0) != 0) {
        FFailed = true;
        return;
      }
      const DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN | (FStarted ? 0 : ACM_STREAMCONVERTF_START);
      const MMRESULT r = acmStreamConvert(FStream, &h, flags);
      FStarted = true;
      const DWORD used = h.cbSrcLengthUsed, made = h.cbDstLengthUsed;
      acmStreamUnprepareHeader(FStream, &h, 0);
      if (r != 0) {
        FFailed = true;  // a broken stream stays silent rather than decoding garbage
        return;
      }
      const size_t n = made / 2;
      const size_t at = out.size();
      out.resize(at + n);
      std::memcpy(out.data() + at, dst.data(), n * 2);
      if (used == 0) break;  // the rest is a partial frame: it waits for the next block
      FPending.erase(FPending.begin(), FPending.begin() + used);
    }
    (void)FChannels;
  }

 private:
  HACMSTREAM FStream;
  int FChannels;
  std::vector<uint8_t> FPending;
  bool FStarted = false;
  bool FFailed = false;
};

}  // namespace

std::unique_ptr<flash::Mp3Stream> AcmMp3Codec::open(int rate, int channels) {
  if (channels < 1 || channels > 2 || rate < 8000 || rate > 48000) return nullptr;
  MPEGLAYER3WAVEFORMAT in = {};
  in.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  in.wfx.nChannels = static_cast<WORD>(channels);
  in.wfx.nSamplesPerSec = static_cast<DWORD>(rate);
  in.wfx.nAvgBytesPerSec = 128000 / 8;
  in.wfx.nBlockAlign = 1;
  in.wfx.wBitsPerSample = 0;
  in.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  in.wID = MPEGLAYER3_ID_MPEG;
  in.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
  in.nBlockSize = static_cast<WORD>((rate >= 32000 ? 144 : 72) * 128000 / rate);
  in.nFramesPerBlock = 1;
  in.nCodecDelay = 0;
  WAVEFORMATEX out = {};
  out.wFormatTag = WAVE_FORMAT_PCM;
  out.nChannels = static_cast<WORD>(channels);
  out.nSamplesPerSec = static_cast<DWORD>(rate);
  out.wBitsPerSample = 16;
  out.nBlockAlign = static_cast<WORD>(channels * 2);
  out.nAvgBytesPerSec = out.nSamplesPerSec * out.nBlockAlign;
  HACMSTREAM s = nullptr;
  if (acmStreamOpen(&s, nullptr, &in.wfx, &out, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0)
    return nullptr;
  return std::make_unique<AcmMp3Stream>(s, channels);
}

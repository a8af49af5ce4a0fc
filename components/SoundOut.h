// The movie control's sound on Windows: the wave-out device (the one TWaveVolume sets the
// volume of) fed from its own thread, so menus, dialogs and resizing on the window's thread
// never starve it; and the system's ACM MP3 decoder behind the engine's MP3 seam.
#pragma once

#include <windows.h>
// clang-format off
#include <mmsystem.h>
// clang-format on

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "flash/audio/AudioHost.h"

class WaveOutDevice : public flash::AudioOutput {
 public:
  // Blocks of about 23 ms; four of them queued keep the latency under 100 ms.
  static constexpr size_t kBlockFrames = 1024;
  static constexpr int kBlocks = 4;

  explicit WaveOutDevice(UINT device = 0) : FDevice(device) {}
  ~WaveOutDevice() override;
  WaveOutDevice(const WaveOutDevice&) = delete;
  WaveOutDevice& operator=(const WaveOutDevice&) = delete;

  // Opens the device on first use; false without a device (no sound card, Wine without a
  // driver): the movie then plays silently and nothing else changes.
  bool attach(flash::AudioSource* source) override;
  void detach(flash::AudioSource* source) override;
  size_t latencyFrames() const override;

  bool IsOpen() const { return FWave != nullptr; }

 private:
  bool Open();
  void Close();
  void Run();
  void Fill(WAVEHDR& h);

  UINT FDevice;
  HWAVEOUT FWave = nullptr;
  HANDLE FEvent = nullptr;
  bool FOpenFailed = false;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::mutex FLock;  // guards FSource and every render call
  flash::AudioSource* FSource = nullptr;
  std::vector<int16_t> FBuffers[kBlocks];
  WAVEHDR FHeaders[kBlocks] = {};
  std::atomic<uint64_t> FWritten{0};  // frames handed to the device
};

class AcmMp3Codec : public flash::Mp3Codec {
 public:
  std::unique_ptr<flash::Mp3Stream> open(int rate, int channels) override;
};

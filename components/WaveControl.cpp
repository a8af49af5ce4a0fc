// Wave-out volume bar. Device errors are ignored: without a device the bar moves and
// changes nothing.
#include "WaveControl.h"

#include <mmsystem.h>

using namespace ui;

namespace {
TTrackBarArgs VolumeRange(TTrackBarArgs args) {
  args.Min = 0;
  args.Max = 100;
  return args;
}
}  // namespace

TWaveVolume::TWaveVolume(TComponent* Owner, const TTrackBarArgs& args) : TTrackBar(Owner, VolumeRange(args)) {
  OnChange = Event(this, &TWaveVolume::VolumeChanged);
}

void TWaveVolume::Loaded() {
  TTrackBar::Loaded();
  ReadVolume();
}

int TWaveVolume::VolumeStep() const { return Max() > 0 ? 65535 / Max() : 65535; }

void TWaveVolume::ReadVolume() {
  DWORD v = 0;
  if (waveOutGetVolume(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(FDevice)), &v) != MMSYSERR_NOERROR) return;
  FVolume = v;
  int pos = static_cast<int>(LOWORD(v)) / VolumeStep();
  if (Orientation() == TTrackBarOrientation::trVertical) pos = Max() - pos;
  SetPosition(pos);
}

void TWaveVolume::VolumeChanged(TComponent*) {
  // A vertical bar is loud at the top.
  int p = Orientation() == TTrackBarOrientation::trVertical ? Max() - Position() : Position();
  uint32_t v = static_cast<uint32_t>(p * VolumeStep());
  FVolume = v * 65536 + v;
  waveOutSetVolume(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(FDevice)), FVolume);
}

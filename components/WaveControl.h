// TWaveVolume: a track bar bound to the volume of the first wave output device.
#pragma once

#include <cstdint>

#include "ui/ComCtrls.h"

class TWaveVolume : public ui::TTrackBar {
 public:
  TWaveVolume(ui::TComponent* Owner, const ui::TTrackBarArgs& args);
  void Loaded() override;

  int VolumeStep() const;
  // Reads the device volume once; the bar then drives the device.
  void ReadVolume();

 private:
  void VolumeChanged(ui::TComponent* Sender);
  uint32_t FVolume = 0;  // low word left channel, high word right channel
  unsigned FDevice = 0;
};

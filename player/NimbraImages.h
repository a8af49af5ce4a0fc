// Pictures of the player window, drawn in code: the 16x16 command images of ilNimbra, the
// loudspeaker beside the volume bar and the logo shown while no movie plays.
#pragma once

#include <windows.h>

namespace ui {
class TImageList;
}

// Indices into ilNimbra, in the order AddNimbraImages adds them.
enum TNimbraImage : int {
  niOpen,
  niOpenURL,
  niPlayPause,
  niStop,
  niRewind,
  niGotoEnd,
  niBack,
  niForward,
  niPrevious,
  niNext,
  niFullScreen,
  niProperties,
  niHelp,
  niFavorites,
  niSnapShot,
  niOptions,
  niCount
};

void AddNimbraImages(ui::TImageList& list);
// The caller owns the bitmaps.
HBITMAP CreateVolumeBitmap(int width, int height, COLORREF background);
HBITMAP CreateLogoBitmap(int width, int height);

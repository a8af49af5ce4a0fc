// The 32 x 32 pictures of the tool bar, drawn at start-up rather than shipped as bitmaps.
#pragma once

#include "ui/ComCtrls.h"

namespace kovalt {

// Order of the pictures in the image list (the tool buttons name them by position).
enum TToolImage : int {
  tiSWF2EXE,
  tiEXE2SWF,
  tiCompress,
  tiProperties,
  tiPlayList,
  tiHelp,
  tiAbout,
  tiExit,
  tiCount
};

// Appends the eight pictures, in TToolImage order, to a 32 x 32 image list.
void AddToolImages(ui::TImageList& List);

}  // namespace kovalt

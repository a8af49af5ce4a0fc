// The SWF tag codes the engine and its tools know by name.
#pragma once

#include <cstdint>

namespace flash {

enum TagCode : uint16_t {
  kEnd = 0,
  kShowFrame = 1,
  kDefineShape = 2,
  kPlaceObject = 4,
  kRemoveObject = 5,
  kDefineBits = 6,
  kDefineButton = 7,
  kJPEGTables = 8,
  kSetBackgroundColor = 9,
  kDefineFont = 10,
  kDefineText = 11,
  kDoAction = 12,
  kDefineFontInfo = 13,
  kDefineSound = 14,
  kStartSound = 15,
  kDefineButtonSound = 17,
  kSoundStreamHead = 18,
  kSoundStreamBlock = 19,
  kDefineBitsLossless = 20,
  kDefineBitsJPEG2 = 21,
  kDefineShape2 = 22,
  kDefineButtonCxform = 23,
  kProtect = 24,
  kPlaceObject2 = 26,
  kRemoveObject2 = 28,
  kDefineShape3 = 32,
  kDefineText2 = 33,
  kDefineButton2 = 34,
  kDefineBitsJPEG3 = 35,
  kDefineBitsLossless2 = 36,
  kDefineEditText = 37,
  kDefineSprite = 39,
  kFrameLabel = 43,
  kSoundStreamHead2 = 45,
  kDefineMorphShape = 46,
  kDefineFont2 = 48,
  kExportAssets = 56,
  kDoInitAction = 59,
  kDefineVideoStream = 60,
  kVideoFrame = 61,
  kDefineFontInfo2 = 62,
  kPlaceObject3 = 70,
  kDefineFont3 = 75,
  kDefineShape4 = 83,
  kDefineMorphShape2 = 84,
  kStartSound2 = 89,
  kDefineBitsJPEG4 = 90,
};

}  // namespace flash

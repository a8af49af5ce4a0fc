// The CLIPACTIONS record of PlaceObject2/3: which events a placed clip handles, with code.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace flash::avm1 {

enum ClipEvent : uint32_t {
  kEventLoad = 1u << 0,
  kEventEnterFrame = 1u << 1,
  kEventUnload = 1u << 2,
  kEventMouseMove = 1u << 3,
  kEventMouseDown = 1u << 4,
  kEventMouseUp = 1u << 5,
  kEventKeyDown = 1u << 6,
  kEventKeyUp = 1u << 7,
  kEventData = 1u << 8,
  kEventInitialize = 1u << 9,
  kEventPress = 1u << 10,
  kEventRelease = 1u << 11,
  kEventReleaseOutside = 1u << 12,
  kEventRollOver = 1u << 13,
  kEventRollOut = 1u << 14,
  kEventDragOver = 1u << 15,
  kEventDragOut = 1u << 16,
  kEventKeyPress = 1u << 17,
  kEventConstruct = 1u << 18,
};

struct ClipHandler {
  uint32_t events = 0;
  uint8_t key = 0;
  std::span<const uint8_t> code;
};

// Damaged records end the list; what was read before stays.
std::vector<ClipHandler> parseClipActions(std::span<const uint8_t> data, int swfVersion);

}  // namespace flash::avm1

/*
 * Splits a placed clip's clip-action data into one handler per event record, stopping at a zero
 * event mask, at 256 handlers or at the first read failure.
 */
#include "flash/avm1/ClipEvents.h"

#include "flash/Reader.h"

namespace flash::avm1 {

std::vector<ClipHandler> parseClipActions(std::span<const uint8_t> data, int version) {
  std::vector<ClipHandler> out;
  if (data.empty()) return out;
  try {
    Reader r(data);
    r.u16();  // reserved
    auto flags = [&] { return version >= 6 ? r.u32() : (uint32_t)r.u16(); };
    flags();  // all events
    while (!r.atEnd() && out.size() < 256) {
      uint32_t ev = flags();
      if (!ev) break;
      uint32_t size = r.u32();
      ClipHandler h;
      h.events = ev;
      if (ev & kEventKeyPress) {
        // A key-press record starts with its key code, which the size counts.
        if (size == 0) break;
        h.key = r.u8();
        --size;
      }
      h.code = r.bytes(size);
      out.push_back(h);
    }
  } catch (const ReadError&) {
  }
  return out;
}

}  // namespace flash::avm1

// libFuzzer target for the script engine: the input is split into a DoAction body and the
// clip actions of a placed sprite, put into a minimal movie of the SWF version its first
// byte picks, and played for a few frames under tight budgets. Any crash, leak, hang or
// runaway allocation is a bug.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "flash/Player.h"

namespace {

using Bytes = std::vector<uint8_t>;

void u16(Bytes& b, uint32_t v) {
  b.push_back((uint8_t)(v & 255));
  b.push_back((uint8_t)((v >> 8) & 255));
}
void u32(Bytes& b, uint32_t v) {
  u16(b, v & 0xFFFF);
  u16(b, v >> 16);
}
void tag(Bytes& out, uint16_t code, const Bytes& body) {
  u16(out, (uint32_t)(code << 6 | 0x3F));
  u32(out, (uint32_t)body.size());
  out.insert(out.end(), body.begin(), body.end());
}

struct Sink : flash::TraceSink {
  size_t lines = 0;
  void trace(const std::string&) override { ++lines; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int version = 4 + data[0] % 5;
  const size_t split = size > 3 ? 2 + data[1] % (size - 2) : size;
  Bytes doAction(data + 2, data + split);
  doAction.push_back(0);
  Bytes clipCode(data + split, data + size);
  clipCode.push_back(0);

  Bytes tags;
  // Sprite 1: two empty frames, so it has a timeline to play and go to.
  Bytes sprite;
  u16(sprite, 1);
  u16(sprite, 2);
  tag(sprite, 1, {});
  tag(sprite, 1, {});
  tag(sprite, 0, {});
  tag(tags, 39, sprite);
  // PlaceObject2 with a name and clip actions: load, enterFrame and unload run the code.
  Bytes place;
  place.push_back(0x80 | 0x20 | 0x02);
  u16(place, 1);
  u16(place, 1);
  for (char c : std::string("clip")) place.push_back((uint8_t)c);
  place.push_back(0);
  u16(place, 0);
  const uint32_t events = 1 | 2 | 4;
  if (version >= 6) u32(place, events); else u16(place, events);
  if (version >= 6) u32(place, events); else u16(place, events);
  u32(place, (uint32_t)clipCode.size());
  place.insert(place.end(), clipCode.begin(), clipCode.end());
  if (version >= 6) u32(place, 0); else u16(place, 0);
  tag(tags, 26, place);
  tag(tags, 12, doAction);
  tag(tags, 1, {});
  tag(tags, 12, doAction);
  tag(tags, 1, {});
  tag(tags, 1, {});
  tag(tags, 0, {});

  Bytes movie = {'F', 'W', 'S', (uint8_t)version, 0, 0, 0, 0};
  movie.push_back(0x50);  // RECT with 10-bit fields, all zero: 5 + 40 bits
  for (int i = 0; i < 5; ++i) movie.push_back(0);
  u16(movie, 12 << 8);
  u16(movie, 3);
  movie.insert(movie.end(), tags.begin(), tags.end());
  uint32_t total = (uint32_t)movie.size();
  for (int i = 0; i < 4; ++i) movie[4 + i] = (uint8_t)(total >> (8 * i));

  Sink sink;
  flash::Hosts hosts;
  hosts.trace = &sink;
  flash::Player player(hosts);
  flash::Limits limits;
  limits.maxActionsPerTick = 200000;
  limits.maxScriptMillis = 2000;
  limits.maxScriptObjects = 200000;
  limits.maxStringBytes = 1u << 20;
  limits.maxCallDepth = 64;
  player.setLimits(limits);
  if (!player.load(movie)) return 0;
  for (int i = 0; i < 3; ++i) player.Tick();
  return 0;
}

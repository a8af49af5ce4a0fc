// One playing movie: loads SWF bytes, runs the timeline and renders frames into a pixel
// buffer. Everything the platform provides comes in through Hosts; there is no global
// state, so any number of players can live side by side in one process.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "flash/Limits.h"
#include "flash/Shape.h"
#include "flash/Types.h"
#include "flash/render/Canvas.h"

namespace flash {

// Decodes JPEG data (already stripped of the erroneous FF D9 FF D8 prefix and joined with
// JPEGTables where needed). Returns nothing for data it cannot decode.
class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  virtual std::optional<Bitmap> decodeJpeg(std::span<const uint8_t> data) = 0;
};

// Later seams (sound, URL loading, fscommand) are added here as the host side grows.
struct Hosts {
  ImageDecoder* images = nullptr;  // null: JPEG bitmaps are skipped
};

struct FrameLabel {
  int frame = 0;  // 0-based
  std::string name;
};

// How the stage maps onto the output surface.
struct View {
  // "ShowAll": the whole stage, aspect kept, letterboxed in the background colour.
  // zoomPercent as the control's Zoom(): 0 = show all, 50 = twice as large (half the
  // stage visible), 200 = half as large. The zoom is centred on the stage.
  int zoomPercent = 0;
  Quality quality = Quality::High;
  std::optional<RGBA> background;  // overrides the movie's own colour when set
};

class Player {
 public:
  explicit Player(Hosts hosts = {});
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Loads a whole movie ("FWS" or "CWS"). False with `error` set when nothing playable
  // could be read; a damaged movie that loads partly returns true and lists what it
  // skipped in warnings().
  bool load(std::span<const uint8_t> bytes, std::string* error = nullptr);
  const std::vector<std::string>& warnings() const;

  int Version() const;
  int TotalFrames() const;
  float FrameRate() const;   // frames per second (8.8 value as float)
  RectTw StageRect() const;  // twips
  RGBA BackgroundColor() const;
  const std::vector<FrameLabel>& FrameLabels() const;

  // Transport, with the control's meanings. Frames are 0-based.
  int FrameNum() const;
  bool IsPlaying() const;
  void Play();
  void StopPlay();
  void Back();                // one frame back, stops
  void Forward();             // one frame forward, stops
  void Rewind();              // frame 0, stops
  void GotoFrame(int frame);  // stops there; display list as playing there would leave it

  // One tick of the movie clock: advances the root (when playing) and every sprite.
  void Tick();

  // Draws the current frame into `target`.
  void Render(Surface target, const View& view) const;

  // Resource budget for the next load() (defaults suit real movies; tests lower them).
  void setLimits(const Limits& limits);

  // Inspection for tests and debugging: one line per display-list instance (depth,
  // character, matrix, colour transform, ratio, clip depth, blend, sprite frame), `levels`
  // deep into sprites (1 = the root's list only).
  std::string DisplayListForTest(int levels = 1) const;
  // Live display objects in the whole tree.
  size_t DisplayObjectCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace flash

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

// Strings from the movie reach the host as the file stores them: UTF-8 from SWF 6 on, the
// system code page before that (Player::Version() tells which).

// GetURL calls whose URL starts with "FSCommand:" (any case): `command` is the rest of the
// URL, `args` the call's target string.
class FSCommandSink {
 public:
  virtual ~FSCommandSink() = default;
  virtual void fsCommand(const std::string& command, const std::string& args) = 0;
};

// Every other GetURL: a page or movie the host opens (the players hand it to the shell).
class NavigationSink {
 public:
  virtual ~NavigationSink() = default;
  virtual void getURL(const std::string& url, const std::string& target) = 0;
};

// ToggleQuality: the host switches its drawing quality between high and low.
class QualitySink {
 public:
  virtual ~QualitySink() = default;
  virtual void toggleQuality() = 0;
};

class AudioOutput;  // flash/audio/AudioHost.h
class LoadHost;     // flash/LoadHost.h
class SocketHost;   // flash/LoadHost.h
class FontHost;     // flash/FontHost.h
class Mp3Codec;

// A null seam drops what would go through it.
// trace() output of the movie's scripts, one call per line, formatted as the player does.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void trace(const std::string& line) = 0;
};

struct Hosts {
  ImageDecoder* images = nullptr;  // null: JPEG bitmaps are skipped
  FSCommandSink* fscommands = nullptr;
  NavigationSink* navigation = nullptr;
  QualitySink* quality = nullptr;
  TraceSink* trace = nullptr;
  // Null, or a device that cannot open: the movie plays silently on the host's clock.
  AudioOutput* audio = nullptr;
  Mp3Codec* mp3 = nullptr;  // null: MP3 sound plays as silence of its length
  FontHost* fonts = nullptr;  // null: text in device fonts is not drawn
  // What scripts load (variables, XML, movies): null, every load fails as a missing file
  // does. URLs are checked before they reach it (flash/LoadHost.h).
  LoadHost* loads = nullptr;
  // XMLSocket connections: null (the players' choice), every connect fails.
  SocketHost* sockets = nullptr;
};

// The pointer the host shows over the movie.
enum class Cursor : uint8_t { Arrow, Hand };

// Keys that button actions can wait for, numbered as their conditions store them. Printable
// characters arrive through Player::CharInput instead.
enum class Key : uint8_t {
  Left = 1,
  Right = 2,
  Home = 3,
  End = 4,
  Insert = 5,
  Delete = 6,
  Backspace = 8,
  Enter = 13,
  Up = 14,
  Down = 15,
  PageUp = 16,
  PageDown = 17,
  Tab = 18,
  Escape = 19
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

  // Transport, with the control's meanings. Frames are 0-based. These show a frame without
  // running its actions; Tick and input run them.
  int FrameNum() const;
  bool IsPlaying() const;
  void Play();
  void StopPlay();
  void Back();                // one frame back, stops
  void Forward();             // one frame forward, stops
  void Rewind();              // frame 0, stops
  void GotoFrame(int frame);  // stops there; display list as playing there would leave it

  // One tick of the movie clock: advances the root (when playing) and every sprite, then
  // runs the actions of the frames reached, in the order they were reached. While a stream
  // sound plays on a live device, the stream sets the pace instead: a tick advances as many
  // frames as the sound has played since the last one (none, or several when drawing lags).
  void Tick();
  // A sound device is pulling this movie's sound.
  bool SoundLive() const;

  // Draws the current frame into `target`.
  void Render(Surface target, const View& view) const;
  // Clip-rect rendering: draws only the pixels of `clip` of the frame that
  // Render(target, view) draws, byte for byte the same, and leaves the rest of `target` as
  // it is (for redrawing the parts of a frame that changed).
  void Render(Surface target, const View& view, PixelRect clip) const;
  // Threads that draw a frame, each a band of rows: 1 (the default) draws on the caller's
  // thread alone, 0 one per processor. The pixels are the same whatever the count.
  void SetRenderThreads(int threads);
  int RenderThreads() const;  // as resolved: 0 becomes the processor count

  // Partial redraw. `target` is the buffer the previous RenderChanged call drew into, still
  // holding that frame; only the areas where the current frame differs are drawn again, and
  // the result equals Render's. Returns the areas drawn: the whole surface on the first call
  // and after a change of buffer, size or view (or when most of the stage changed), none
  // when the frame looks the same.
  std::vector<PixelRect> RenderChanged(Surface target, const View& view);
  // The areas RenderChanged would draw now into the same buffer of this size: a host
  // invalidates them on screen and draws when it paints.
  std::vector<PixelRect> ChangedAreas(int width, int height, const View& view);

  // Input. Positions are stage twips; WindowToStage maps a pixel of a surface drawn with
  // Render(surface of width x height, view) back to the stage. Each call returns true when
  // the movie changed (a button state, a frame, actions run): the host redraws then.
  PointF WindowToStage(int x, int y, int width, int height, const View& view) const;
  bool MouseMove(PointF stage);
  bool MouseDown(PointF stage);
  bool MouseUp(PointF stage);
  // The wheel turned `lines` notches with the pointer at `stage` (positive: away from the
  // user, as Mouse.onMouseWheel reports it): the text field under the pointer scrolls by
  // that many lines.
  bool MouseWheel(PointF stage, int lines);
  bool MouseLeave();  // the pointer left the surface
  bool FocusLost();   // the window lost the keyboard: nothing in the movie keeps the focus
  // Keyboard. `code` is the key's code as scripts see it (Key.getCode: the Windows
  // virtual-key numbers), `ascii` the character it types, or 0 when the host does not know
  // it yet (CharInput brings it then). A key down reaches Key listeners, clip key events,
  // the focused object and the buttons' key conditions.
  bool KeyDown(int code, uint32_t ascii = 0);
  bool KeyUp(int code, uint32_t ascii = 0);
  bool KeyDown(Key key);  // a special key's press and release
  // A typed character. 32..126 reach button key conditions, unless the KeyDown before it
  // carried this character already.
  bool CharInput(uint32_t ch);
  Cursor CursorShape() const;   // Hand over a button the mouse could press

  // Where the movie comes from, as scripts read it (_url) and as relative URLs of the
  // movies it loads resolve against (they still load through Hosts::loads by their own
  // relative path).
  void setUrl(const std::string& url);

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

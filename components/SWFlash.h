// TSWFlash: the movie control every program of the suite hosts. One child window around one
// flash::Player, with the members and event meanings of the Flash ActiveX control the suite
// was written against, so forms drive it exactly as they would drive that control.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flash/Player.h"
#include "ui/Control.h"

class UrlLoader;
class MovieLoads;
class WicImageDecoder;
class WaveOutDevice;
class AcmMp3Codec;
class GdiFontHost;
class SWFlashHostCalls;

// Window class of the control's own window; message filters recognise the movie area by it.
inline constexpr wchar_t kSWFlashWindowClass[] = L"MacromediaFlashPlayerActiveX";

struct TSWFlashArgs : ui::TControlArgs {
  // "Low", "Medium" or "High".
  std::wstring Quality2 = L"High";
  TSWFlashArgs() { TabStop = true; }
};

class TSWFlash : public ui::TControl {
 public:
  // Ready states reported through OnReadyStateChange.
  static constexpr int rsLoading = 3;  // a newly set movie has begun loading (or was unloaded)
  static constexpr int rsComplete = 4;  // fully loaded; TotalFrames is valid

  TSWFlash(ui::TComponent* Owner, const TSWFlashArgs& args = {});
  ~TSWFlash() override;

  // The text last written to Movie, unchanged.
  const std::wstring& Movie() const { return FMovie; }
  // Loads a local path, a "file:" URL or an http/https URL. Reports state 3 before it
  // returns; a local movie then reports 4 inside this call, a URL later from the message
  // loop. A bare "http://" (or any name without a host) unloads: 3 and never 4. A file that
  // cannot be read or is not a movie also stays at 3; nothing is shown to the user.
  void SetMovie(const std::wstring& name);
  int ReadyState() const { return FReadyState; }

  // 0 until a movie has loaded. Frames are numbered 0 .. TotalFrames() - 1.
  int TotalFrames() const;
  int FrameNum() const;
  bool Playing() const { return IsPlaying(); }
  void SetPlaying(bool playing);

  // "Low", "Medium" or "High" (also accepted: "AutoLow", "AutoHigh", "Best"). Other text is
  // ignored. Reads back the canonical name of the quality in use.
  std::wstring Quality2() const;
  void SetQuality2(const std::wstring& quality);

  // "" = the movie's own background; otherwise "#RRGGBB" or "RRGGBB" (hexadecimal). Reads
  // back the text last written; text that is not a colour draws the movie's own background.
  const std::wstring& BGColor() const { return FBGColor; }
  void SetBGColor(const std::wstring& color);

  // Transport. All are no-ops while no movie is loaded.
  void Play();
  void StopPlay();
  void Back();     // previous frame, stops
  void Forward();  // next frame, stops
  void Rewind();   // frame 0, stops
  void GotoFrame(int frame);  // stops there; out-of-range frames are clamped
  bool IsPlaying() const;

  // Relative zoom, as the ActiveX control: 50 doubles the size, 200 halves it, repeated calls
  // multiply, 0 shows the whole stage again.
  void Zoom(int percent);
  // The zoom in effect, in the same unit (0 = show all).
  int ZoomPercent() const { return FZoom; }

  // Our engine's version number (the suite shows it as upper-case hex, at least 5 digits).
  int FlashVersion() const;

  // The pointer over the movie: SetCursor(ui::TCursor::crNone) hides it,
  // SetCursor(ui::TCursor::crDefault) shows the arrow again (inherited from TControl). Over a
  // button of the movie the hand shows, unless the pointer is hidden.

  // Both events arrive on the GUI thread.
  std::function<void(int NewState)> OnReadyStateChange{};
  std::function<void(const std::wstring& Command, const std::wstring& Args)> OnFSCommand{};
  // A GetURL action of the movie (other than an fscommand): the host opens `Url` (the players
  // hand it to the shell); `Target` is the window or frame name the movie gave. The control
  // itself opens nothing.
  std::function<void(const std::wstring& Url, const std::wstring& Target)> OnGetURL{};
  // Both events come after the engine call that raised them has returned, so handlers may
  // set another movie or unload this one.

  // Entry for the engine's fscommand seam ("FSCommand:" GetURL calls): raises OnFSCommand.
  void DeliverFSCommand(const std::wstring& command, const std::wstring& args);

  // A fault of the engine while it loads, plays, draws or takes input (an exception, memory
  // exhausted) closes the movie: the control reports ready state 3 as when a movie is
  // unloaded, and the application's error box shows Movie + " 不是有效的Flash文件". Both come
  // from the message loop, never from inside a paint or a tick, so the program stays usable.

  // The engine's resource budget for movies loaded from now on (tests lower it).
  void SetEngineLimits(const flash::Limits& limits) { FLimits = limits; }

  // The pixels last drawn, rendering first when a redraw is pending (snapshots, tests).
  // 32-bit premultiplied BGRA, top-down, valid until the next resize or draw.
  flash::Surface Frame();

 protected:
  void CreateParams(ui::TCreateParams& p) override;
  void CreateWnd() override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Input seam: coordinates are client pixels, mapped to the stage as the movie is drawn.
  // The left button drives the movie's buttons; keys reach button key conditions.
  virtual void MouseMove(int x, int y);
  virtual void MouseButton(int button, bool down, int x, int y);  // 0 left, 1 right, 2 middle
  // The wheel turned by `delta` (WHEEL_DELTA a notch, positive away from the user) with the
  // pointer at client x, y: the text field under it scrolls by the system's lines a notch.
  virtual void MouseWheel(int delta, int x, int y);
  virtual void KeyInput(UINT virtualKey, bool down);
  virtual void CharInput(wchar_t ch);
  // The seams the engine calls back through for the next movie loaded.
  virtual flash::Hosts EngineHosts();

 private:
  void Unload();
  // Runs one engine call on the current movie; false when there is none or the call failed,
  // in which case the movie has been closed (see EngineFault).
  template <class F>
  bool Engine(F&& call);
  void EngineFault();
  void ReportFault(WPARAM generation);
  void SetReadyState(int state);
  bool LoadBytes(const std::vector<uint8_t>& bytes);
  void LoadLocal(const std::wstring& path, unsigned generation);
  void StartDownload(const std::wstring& url, unsigned generation);
  void DownloadDone(WPARAM id);
  void StartClock();
  void StopClock();
  void ClockTick();
  void MovieChanged();  // something visible changed: redraw when Windows next paints
  void RenderIfDirty();
  void ChooseRenderThreads(int64_t took);  // `took`: performance-counter ticks of one draw
  void ResizeBuffer();
  void Blit(HDC dc, const RECT& r);
  void Paint();
  flash::View CurrentView() const;
  void AfterInput(bool changed);
  void DeliverHostCalls();
  void ApplyCursor();
  bool ShowsHand() const;

  std::unique_ptr<WicImageDecoder> FDecoder;
  std::unique_ptr<SWFlashHostCalls> FHostCalls;  // outlives FPlayer, which points to it
  std::unique_ptr<WaveOutDevice> FSound;         // likewise; opened by the first movie with sound
  std::unique_ptr<AcmMp3Codec> FMp3;
  std::unique_ptr<GdiFontHost> FFonts;  // device fonts; outlives FPlayer too
  std::unique_ptr<MovieLoads> FLoads;   // what the movie loads; outlives FPlayer too
  std::wstring FMovieFolder{};          // a local movie's folder: its loads come from there
  std::unique_ptr<flash::Player> FPlayer;  // null while no movie is loaded
  std::unique_ptr<UrlLoader> FDownload;
  std::wstring FMovie{};
  flash::Limits FLimits{};
  std::wstring FBGColor{};
  flash::Quality FQuality = flash::Quality::High;
  int FZoom = 0;
  int FReadyState = 0;
  unsigned FGeneration = 0;  // bumped on every Movie write; stale loads compare against it

  // Movie clock: ticks are counted from FClockStart so timer jitter never adds up.
  bool FClockRunning = false;
  bool FTimerPeriodRaised = false;
  int64_t FClockStart = 0;
  int64_t FTicksDone = 0;

  // Back buffer: a DIB section the engine renders into and WM_PAINT copies from.
  HDC FBufferDC = nullptr;
  HBITMAP FBuffer = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
  uint32_t* FBits = nullptr;
  int FBufferWidth = 0, FBufferHeight = 0;
  bool FDirty = true;

  // Frames in a row that were slow on one thread, or cheap on several.
  int FSlowFrames = 0, FCheapFrames = 0;

  // Mouse: the left button held (captured), the last client position, leave tracking on.
  bool FLeftDown = false;
  int FMouseX = 0, FMouseY = 0;
  bool FTrackingLeave = false;
  // What the wheel turned short of a whole notch (fine-grained wheels and touch pads).
  int FWheelRest = 0;
};

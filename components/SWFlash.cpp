// TSWFlash: window, movie clock, back buffer and loading of the control.
#include "SWFlash.h"

#include <mmsystem.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include "SoundOut.h"
#include "UrlLoader.h"
#include "FirstPaintStamp.h"
#include "GdiFontHost.h"
#include "MovieLoads.h"
#include "WicImageDecoder.h"
#include "platform/Error.h"
#include "ui/Application.h"
#include "ui/Text.h"

namespace {

constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kDownloadDone = WM_USER + 1;  // wParam: download id
constexpr UINT kEngineFault = WM_USER + 2;   // wParam: the generation of the failed movie
constexpr UINT kLoadDone = WM_USER + 3;      // wParam: a movie's load (MovieLoads)
// SWF 8 is the newest format the engine plays; reported as the ActiveX control did, major
// version in the high word.
constexpr int kEngineVersion = 0x080000;
constexpr uint64_t kMaxMovieFileBytes = 256ull << 20;
// After a stall (a modal loop, a suspended machine) the movie skips ahead at most this long
// instead of replaying every missed tick.
constexpr double kMaxCatchUpSeconds = 1.0;

void RegisterFlashClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ui::ControlWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kSWFlashWindowClass;  // no background brush: WM_PAINT covers everything
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("RegisterClassEx failed for the Flash control");
  done = true;
}

std::wstring Lower(const std::wstring& s) {
  std::wstring r = s;
  for (wchar_t& c : r) c = static_cast<wchar_t>(std::towlower(c));
  return r;
}

std::optional<flash::Quality> ParseQuality(const std::wstring& text) {
  const std::wstring q = Lower(text);
  if (q == L"low" || q == L"autolow") return flash::Quality::Low;
  if (q == L"medium") return flash::Quality::Medium;
  if (q == L"high" || q == L"autohigh" || q == L"best") return flash::Quality::High;
  return std::nullopt;
}

// "#RRGGBB" or "RRGGBB".
std::optional<flash::RGBA> ParseColor(const std::wstring& text) {
  std::wstring hex = text.starts_with(L"#") ? text.substr(1) : text;
  if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), [](wchar_t c) { return std::iswxdigit(c); }))
    return std::nullopt;
  unsigned long v = std::wcstoul(hex.c_str(), nullptr, 16);
  return flash::RGBA{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                     static_cast<uint8_t>(v), 255};
}

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& out) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(f, &size) && size.QuadPart > 0 &&
      static_cast<uint64_t>(size.QuadPart) <= kMaxMovieFileBytes) {
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = ReadFile(f, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) &&
         got == out.size();
  }
  CloseHandle(f);
  return ok;
}

int64_t Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

int64_t Frequency() {
  static const int64_t f = [] {
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return v.QuadPart;
  }();
  return f;
}

}  // namespace

// What the engine's actions send to the host (fscommands, URLs, quality toggles). The engine
// calls in from inside Tick and input; the calls wait here until that call has returned.
class SWFlashHostCalls : public flash::FSCommandSink,
                         public flash::NavigationSink,
                         public flash::QualitySink {
 public:
  enum class Kind { FSCommand, GetURL, ToggleQuality };
  struct Call {
    Kind kind;
    std::wstring a, b;
  };

  // Movie strings are UTF-8 from SWF 6 on, the system code page before.
  void SetMovieVersion(int version) { FCodePage = version >= 6 ? CP_UTF8 : CP_ACP; }
  bool Pending() const { return !FCalls.empty(); }
  std::vector<Call> Take() { return std::exchange(FCalls, {}); }

  void fsCommand(const std::string& command, const std::string& args) override {
    Add({Kind::FSCommand, Widen(command), Widen(args)});
  }
  void getURL(const std::string& url, const std::string& target) override {
    Add({Kind::GetURL, Widen(url), Widen(target)});
  }
  void toggleQuality() override { Add({Kind::ToggleQuality, {}, {}}); }

 private:
  // A movie calling out every frame fills no memory while the host is slow to drain it.
  static constexpr size_t kMaxPending = 1000;
  void Add(Call c) {
    if (FCalls.size() < kMaxPending) FCalls.push_back(std::move(c));
  }
  std::wstring Widen(const std::string& s) const {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(FCodePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(std::max(n, 0)), L'\0');
    if (n > 0) MultiByteToWideChar(FCodePage, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
  }
  UINT FCodePage = CP_ACP;
  std::vector<Call> FCalls;
};

TSWFlash::TSWFlash(ui::TComponent* Owner, const TSWFlashArgs& args)
    : ui::TControl(Owner, args),
      FDecoder(std::make_unique<WicImageDecoder>()),
      FHostCalls(std::make_unique<SWFlashHostCalls>()),
      FSound(std::make_unique<WaveOutDevice>()),
      FMp3(std::make_unique<AcmMp3Codec>()),
      FFonts(std::make_unique<GdiFontHost>()) {
  if (auto q = ParseQuality(args.Quality2)) FQuality = *q;
}

TSWFlash::~TSWFlash() {
  StopClock();
  FDownload.reset();
  FPlayer.reset();
  FLoads.reset();
  if (FBufferDC) {
    SelectObject(FBufferDC, FOldBitmap);
    DeleteDC(FBufferDC);
  }
  if (FBuffer) DeleteObject(FBuffer);
}

void TSWFlash::CreateParams(ui::TCreateParams& p) {
  ui::TControl::CreateParams(p);
  RegisterFlashClass();
  p.ClassName = kSWFlashWindowClass;
  p.OwnClass = true;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  p.ExStyle = 0;
}

void TSWFlash::CreateWnd() {
  ResizeBuffer();
  if (FPlayer) StartClock();  // the window was recreated under a playing movie
}

// ---- Movie and ready state -------------------------------------------------------------

void TSWFlash::SetMovie(const std::wstring& name) {
  FMovie = name;
  const unsigned generation = ++FGeneration;
  Unload();
  SetReadyState(rsLoading);
  // The handler of state 3 may itself have set another movie; that one wins.
  if (generation != FGeneration) return;

  if (IsDownloadUrl(name)) {
    StartDownload(name, generation);
    return;
  }
  const std::wstring lower = Lower(name);
  if (lower.starts_with(L"http://") || lower.starts_with(L"https://") || name.empty()) return;
  if (lower.starts_with(L"file:")) {
    std::wstring path(MAX_PATH * 4, L'\0');
    DWORD len = static_cast<DWORD>(path.size());
    if (FAILED(PathCreateFromUrlW(name.c_str(), path.data(), &len, 0))) return;
    path.resize(len);
    LoadLocal(path, generation);
    return;
  }
  LoadLocal(name, generation);
}

void TSWFlash::Unload() {
  StopClock();
  FDownload.reset();
  FPlayer.reset();
  FZoom = 0;
  MovieChanged();
}

template <class F>
bool TSWFlash::Engine(F&& call) {
  if (!FPlayer) return false;
  try {
    call(*FPlayer);
    return true;
  } catch (...) {
    EngineFault();
    return false;
  }
}

void TSWFlash::EngineFault() {
  // The player may be half-way through a change: nothing of it is touched again.
  Unload();
  FHostCalls->Take();
  if (Handle()) PostMessageW(Handle(), kEngineFault, FGeneration, 0);
}

void TSWFlash::ReportFault(WPARAM generation) {
  // A movie set since then has reported its own states.
  if (generation != FGeneration) return;
  SetReadyState(rsLoading);
  if (generation != FGeneration) return;
  throw vd::EVeldrinError(ui::WideToUtf8(FMovie + L" 不是有效的Flash文件"));
}

void TSWFlash::SetReadyState(int state) {
  FReadyState = state;
  if (OnReadyStateChange) OnReadyStateChange(state);
}

flash::Hosts TSWFlash::EngineHosts() {
  flash::Hosts hosts;
  hosts.images = FDecoder.get();
  hosts.fscommands = FHostCalls.get();
  hosts.navigation = FHostCalls.get();
  hosts.quality = FHostCalls.get();
  hosts.audio = FSound.get();
  hosts.mp3 = FMp3.get();
  hosts.fonts = FFonts.get();
  hosts.loads = FLoads.get();
  return hosts;
}

bool TSWFlash::LoadBytes(const std::vector<uint8_t>& bytes) {
  if (!FPlayer) FLoads = std::make_unique<MovieLoads>(FMovieFolder, Handle(), kLoadDone);
  const flash::Hosts hosts = EngineHosts();
  FHostCalls->Take();  // calls of a movie no longer shown
  // Frame 0's actions run inside load(): the version must be known before.
  if (bytes.size() > 3) FHostCalls->SetMovieVersion(bytes[3]);
  try {
    auto player = std::make_unique<flash::Player>(hosts);
    player->setLimits(FLimits);
    player->SetRenderThreads(1);  // until its frames prove costly (see ChooseRenderThreads)
    if (!player->load(bytes)) {
      FHostCalls->Take();
      return false;
    }
    FPlayer = std::move(player);
    FSlowFrames = FCheapFrames = 0;
  } catch (...) {
    EngineFault();
    return false;
  }
  FLeftDown = false;
  StartClock();
  MovieChanged();
  DeliverHostCalls();
  return true;
}

void TSWFlash::LoadLocal(const std::wstring& path, unsigned generation) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  FMovieFolder = folder.empty() ? L"." : folder.wstring();
  if (!LoadBytes(bytes) || generation != FGeneration) return;
  SetReadyState(rsComplete);
}

void TSWFlash::StartDownload(const std::wstring& url, unsigned generation) {
  if (!Handle()) return;
  FDownload = std::make_unique<UrlLoader>(url, Handle(), kDownloadDone, generation);
}

void TSWFlash::DownloadDone(WPARAM id) {
  // A notification from a download that a newer Movie write has since replaced.
  if (!FDownload || FDownload->Id() != id || id != FGeneration) return;
  std::unique_ptr<UrlLoader> done = std::move(FDownload);
  if (!done->Succeeded()) return;
  FMovieFolder.clear();  // a movie from the network reads no local files
  if (LoadBytes(done->TakeBytes())) SetReadyState(rsComplete);
}

// ---- Properties and transport ------------------------------------------------------------

int TSWFlash::TotalFrames() const { return FPlayer ? FPlayer->TotalFrames() : 0; }
int TSWFlash::FrameNum() const { return FPlayer ? FPlayer->FrameNum() : 0; }
bool TSWFlash::IsPlaying() const { return FPlayer && FPlayer->IsPlaying(); }

void TSWFlash::SetPlaying(bool playing) {
  if (playing)
    Play();
  else
    StopPlay();
}

std::wstring TSWFlash::Quality2() const {
  switch (FQuality) {
    case flash::Quality::Low: return L"Low";
    case flash::Quality::Medium: return L"Medium";
    case flash::Quality::High: break;
  }
  return L"High";
}

void TSWFlash::SetQuality2(const std::wstring& quality) {
  auto q = ParseQuality(quality);
  if (!q || *q == FQuality) return;
  FQuality = *q;
  MovieChanged();
}

void TSWFlash::SetBGColor(const std::wstring& color) {
  FBGColor = color;
  MovieChanged();
}

void TSWFlash::Play() {
  if (FPlayer) FPlayer->Play();
}

void TSWFlash::StopPlay() {
  if (FPlayer) FPlayer->StopPlay();
}

void TSWFlash::Back() {
  if (Engine([](flash::Player& p) { p.Back(); })) MovieChanged();
}

void TSWFlash::Forward() {
  if (Engine([](flash::Player& p) { p.Forward(); })) MovieChanged();
}

void TSWFlash::Rewind() {
  if (Engine([](flash::Player& p) { p.Rewind(); })) MovieChanged();
}

void TSWFlash::GotoFrame(int frame) {
  if (Engine([frame](flash::Player& p) { p.GotoFrame(frame); })) MovieChanged();
}

void TSWFlash::Zoom(int percent) {
  if (percent <= 0) {
    FZoom = 0;
  } else {
    // Relative to what is shown now; kept within a range the renderer handles sensibly.
    int64_t z = static_cast<int64_t>(FZoom ? FZoom : 100) * percent / 100;
    FZoom = static_cast<int>(std::clamp<int64_t>(z, 1, 10000));
  }
  MovieChanged();
}

int TSWFlash::FlashVersion() const { return kEngineVersion; }

void TSWFlash::DeliverFSCommand(const std::wstring& command, const std::wstring& args) {
  if (OnFSCommand) OnFSCommand(command, args);
}

void TSWFlash::DeliverHostCalls() {
  for (const SWFlashHostCalls::Call& c : FHostCalls->Take()) {
    switch (c.kind) {
      case SWFlashHostCalls::Kind::FSCommand:
        DeliverFSCommand(c.a, c.b);
        break;
      case SWFlashHostCalls::Kind::GetURL:
        if (OnGetURL) OnGetURL(c.a, c.b);
        break;
      case SWFlashHostCalls::Kind::ToggleQuality:
        FQuality = FQuality == flash::Quality::High ? flash::Quality::Low : flash::Quality::High;
        MovieChanged();
        break;
    }
  }
}

// ---- Movie clock ---------------------------------------------------------------------------

namespace {

double TicksPerSecond(const flash::Player& p) {
  // A rate of 0 (or nonsense) would stall the movie; real players run those at 12.
  float fps = p.FrameRate();
  if (!(fps > 0.01f)) return 12.0;
  return std::min(static_cast<double>(fps), 120.0);
}

}  // namespace

void TSWFlash::StartClock() {
  if (FClockRunning || !FPlayer || !Handle()) return;
  // SetTimer follows the system tick; a 1 ms period lets it wake close to each frame.
  FTimerPeriodRaised = timeBeginPeriod(1) == TIMERR_NOERROR;
  FClockStart = Now();
  FTicksDone = 0;
  FClockRunning = true;
  SetTimer(Handle(), kClockTimer, static_cast<UINT>(1000.0 / TicksPerSecond(*FPlayer)), nullptr);
}

void TSWFlash::StopClock() {
  if (!FClockRunning) return;
  FClockRunning = false;
  if (Handle()) KillTimer(Handle(), kClockTimer);
  if (FTimerPeriodRaised) timeEndPeriod(1);
  FTimerPeriodRaised = false;
}

void TSWFlash::ClockTick() {
  if (!FClockRunning || !FPlayer) return;
  const double rate = TicksPerSecond(*FPlayer);
  const double perTick = static_cast<double>(Frequency()) / rate;
  int64_t due = static_cast<int64_t>(static_cast<double>(Now() - FClockStart) / perTick);
  const int64_t maxBehind = std::max<int64_t>(1, static_cast<int64_t>(rate * kMaxCatchUpSeconds));
  if (due - FTicksDone > maxBehind) {
    // Skip the excess: the movie resumes from here instead of fast-forwarding a long stall.
    FTicksDone = due - maxBehind;
  }
  if (due > FTicksDone) {
    try {
      while (FTicksDone < due) {
        if (!Engine([](flash::Player& p) { p.Tick(); })) return;
        ++FTicksDone;
        if (!FHostCalls->Pending()) continue;
        const unsigned generation = FGeneration;
        MovieChanged();
        DeliverHostCalls();
        // A handler replaced or unloaded the movie, or stopped the clock: this tick is over.
        if (generation != FGeneration || !FPlayer || !FClockRunning) return;
      }
    } catch (...) {
      // One error box, not one per frame: the movie stops where it failed.
      StopClock();
      throw;
    }
    MovieChanged();
  }
  // Wake at the next tick's due time, computed from the start so waits never accumulate.
  const double next = static_cast<double>(FTicksDone + 1) * perTick;
  const double waitMs =
      (next - static_cast<double>(Now() - FClockStart)) * 1000.0 / static_cast<double>(Frequency());
  SetTimer(Handle(), kClockTimer, static_cast<UINT>(std::clamp(std::ceil(waitMs), 1.0, 1000.0)),
           nullptr);
}

// ---- Drawing -----------------------------------------------------------------------------

flash::View TSWFlash::CurrentView() const {
  flash::View v;
  v.zoomPercent = FZoom;
  v.quality = FQuality;
  v.background = ParseColor(FBGColor);
  return v;
}

void TSWFlash::MovieChanged() {
  FDirty = true;
  if (!Handle()) return;
  // Only the areas where the frame now differs from the one the buffer holds go to the
  // screen; a frame that looks the same costs no paint at all.
  std::vector<flash::PixelRect> areas;
  const flash::View view = CurrentView();
  if (!FPlayer || !FBits ||
      !Engine([&](flash::Player& p) { areas = p.ChangedAreas(FBufferWidth, FBufferHeight, view); })) {
    InvalidateRect(Handle(), nullptr, FALSE);
    return;
  }
  for (const flash::PixelRect& a : areas) {
    const RECT r{a.x0, a.y0, a.x1, a.y1};
    InvalidateRect(Handle(), &r, FALSE);
  }
}

void TSWFlash::ResizeBuffer() {
  RECT r{};
  if (Handle()) GetClientRect(Handle(), &r);
  const int w = r.right, h = r.bottom;
  if (w == FBufferWidth && h == FBufferHeight && FBuffer) return;
  if (FBufferDC) {
    SelectObject(FBufferDC, FOldBitmap);
    DeleteDC(FBufferDC);
    FBufferDC = nullptr;
  }
  if (FBuffer) DeleteObject(FBuffer);
  FBuffer = nullptr;
  FBits = nullptr;
  FBufferWidth = FBufferHeight = 0;
  if (w <= 0 || h <= 0) return;

  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top-down, as the engine's surface
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  FBuffer = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!FBuffer) throw std::runtime_error("CreateDIBSection failed for the Flash control");
  FBufferDC = CreateCompatibleDC(nullptr);
  FOldBitmap = SelectObject(FBufferDC, FBuffer);
  FBits = static_cast<uint32_t*>(bits);
  FBufferWidth = w;
  FBufferHeight = h;
  FDirty = true;
}

void TSWFlash::RenderIfDirty() {
  if (!FDirty || !FBits) return;
  FDirty = false;
  flash::Surface s{FBits, FBufferWidth, FBufferHeight, FBufferWidth};
  const flash::View view = CurrentView();
  // The buffer holds the frame last drawn into it: only what changed since is drawn.
  const int64_t start = Now();
  bool drew = false;
  if (Engine([&](flash::Player& p) { drew = !p.RenderChanged(s, view).empty(); })) {
    if (drew) ChooseRenderThreads(Now() - start);
    return;
  }
  const flash::RGBA c = ParseColor(FBGColor).value_or(flash::RGBA{255, 255, 255, 255});
  const uint32_t px = 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
  std::fill(FBits, FBits + static_cast<size_t>(FBufferWidth) * FBufferHeight, px);
}

void TSWFlash::ChooseRenderThreads(int64_t took) {
  // More threads draw a frame sooner but cost more in all: each is woken and waited for
  // (round trips to the window server under Wine) and walks every shape of its band. They
  // pay off only for frames that take a good part of the movie's frame time on one thread.
  constexpr int kSlowFramesToSpread = 3;   // a single slow frame may be another program's doing
  constexpr int kCheapFramesToGather = 30;
  const int threads = FPlayer->RenderThreads();
  const double frameTicks = static_cast<double>(Frequency()) / TicksPerSecond(*FPlayer);
  // What the frame would have taken one thread, in frame times.
  const double load = static_cast<double>(took) * threads / frameTicks;
  if (threads <= 1) {
    FSlowFrames = load > 0.25 ? FSlowFrames + 1 : 0;
    if (FSlowFrames >= kSlowFramesToSpread) {
      FPlayer->SetRenderThreads(0);  // every processor draws a band of each frame
      FSlowFrames = 0;
    }
  } else {
    FCheapFrames = load < 0.1 ? FCheapFrames + 1 : 0;
    if (FCheapFrames >= kCheapFramesToGather) {
      FPlayer->SetRenderThreads(1);
      FCheapFrames = 0;
    }
  }
}

flash::Surface TSWFlash::Frame() {
  RenderIfDirty();
  GdiFlush();
  return {FBits, FBufferWidth, FBufferHeight, FBufferWidth};
}

void TSWFlash::Blit(HDC dc, const RECT& r) {
  RenderIfDirty();
  if (FBufferDC)
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, FBufferDC, r.left, r.top,
           SRCCOPY);
}

void TSWFlash::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  Blit(dc, ps.rcPaint);
  EndPaint(Handle(), &ps);
  if (FPlayer) WriteFirstPaintStamp();
}

// ---- Messages and input --------------------------------------------------------------------

bool TSWFlash::ShowsHand() const {
  return FPlayer && FPlayer->CursorShape() == flash::Cursor::Hand &&
         Cursor() != ui::TCursor::crNone &&
         ui::Application().ScreenCursor() == ui::TCursor::crDefault;
}

void TSWFlash::ApplyCursor() {
  // WM_SETCURSOR came before the move that changed the shape; show the new one now.
  if (ShowsHand())
    ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
  else if (Handle())
    SendMessageW(Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void TSWFlash::AfterInput(bool changed) {
  if (changed) MovieChanged();
  ApplyCursor();
  DeliverHostCalls();
}

void TSWFlash::MouseMove(int x, int y) {
  FMouseX = x;
  FMouseY = y;
  if (!FTrackingLeave && Handle()) {
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, Handle(), 0};
    FTrackingLeave = TrackMouseEvent(&t) != FALSE;
  }
  bool changed = false;
  const flash::View view = CurrentView();
  if (Engine([&](flash::Player& p) {
        changed = p.MouseMove(p.WindowToStage(x, y, FBufferWidth, FBufferHeight, view));
      }))
    AfterInput(changed);
}

void TSWFlash::MouseButton(int button, bool down, int x, int y) {
  if (button != 0) return;
  FMouseX = x;
  FMouseY = y;
  if (down == FLeftDown) return;
  FLeftDown = down;
  bool changed = false;
  const flash::View view = CurrentView();
  if (Engine([&](flash::Player& p) {
        const flash::PointF at = p.WindowToStage(x, y, FBufferWidth, FBufferHeight, view);
        changed = down ? p.MouseDown(at) : p.MouseUp(at);
      }))
    AfterInput(changed);
}

void TSWFlash::MouseWheel(int delta, int x, int y) {
  FWheelRest += delta;
  const int notches = FWheelRest / WHEEL_DELTA;
  if (notches == 0) return;
  FWheelRest -= notches * WHEEL_DELTA;
  UINT perNotch = 3;
  if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0)) perNotch = 3;
  // "One screen at a time" has no meaning inside a movie's text field: a notch is 3 lines.
  if (perNotch == WHEEL_PAGESCROLL || perNotch == 0) perNotch = 3;
  const int lines = notches * static_cast<int>(std::min<UINT>(perNotch, 100));
  bool changed = false;
  const flash::View view = CurrentView();
  if (Engine([&](flash::Player& p) {
        changed = p.MouseWheel(p.WindowToStage(x, y, FBufferWidth, FBufferHeight, view), lines);
      }))
    AfterInput(changed);
}

void TSWFlash::KeyInput(UINT virtualKey, bool down) {
  if (!FPlayer || virtualKey > 255) return;
  // The character, if any, follows as WM_CHAR.
  const int code = static_cast<int>(virtualKey);
  bool changed = false;
  if (Engine([&](flash::Player& p) { changed = down ? p.KeyDown(code) : p.KeyUp(code); }))
    AfterInput(changed);
}

void TSWFlash::CharInput(wchar_t ch) {
  bool changed = false;
  if (Engine([&](flash::Player& p) { changed = p.CharInput(ch); })) AfterInput(changed);
}

LRESULT TSWFlash::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the back buffer covers every pixel; erasing first would flicker
    case WM_PAINT:
      Paint();
      return 0;
    case WM_PRINTCLIENT: {
      // PrintWindow and snapshots of the movie area get the same pixels as the screen.
      RECT r{0, 0, FBufferWidth, FBufferHeight};
      Blit(reinterpret_cast<HDC>(wParam), r);
      return 0;
    }
    case WM_SIZE: {
      LRESULT r = ui::TControl::WndProc(msg, wParam, lParam);
      ResizeBuffer();
      MovieChanged();
      return r;
    }
    case WM_TIMER:
      if (wParam != kClockTimer) break;
      ClockTick();
      return 0;
    case kDownloadDone:
      DownloadDone(wParam);
      return 0;
    case kEngineFault:
      ReportFault(wParam);
      return 0;
    case kLoadDone:
      if (FLoads) FLoads->DownloadDone(wParam);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEMOVE:
      MouseMove(x, y);
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (GetFocus() != Handle()) SetFocus();
      SetCapture(Handle());
      MouseButton(msg == WM_LBUTTONDOWN ? 0 : msg == WM_RBUTTONDOWN ? 1 : 2, true, x, y);
      break;
    case WM_LBUTTONDBLCLK:
      MouseButton(0, true, x, y);
      break;
    case WM_MOUSEWHEEL: {
      // The wheel comes to the window with the keyboard, at a point on the screen; turned
      // with the pointer elsewhere it goes on to the parent as usual.
      POINT pt{x, y};
      RECT client{};
      if (Handle() && ScreenToClient(Handle(), &pt) && GetClientRect(Handle(), &client) &&
          PtInRect(&client, pt)) {
        MouseWheel(GET_WHEEL_DELTA_WPARAM(wParam), pt.x, pt.y);
        return 0;
      }
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // The release first: losing the capture would otherwise end the press at the old spot.
      MouseButton(msg == WM_LBUTTONUP ? 0 : msg == WM_RBUTTONUP ? 1 : 2, false, x, y);
      if (GetCapture() == Handle()) ReleaseCapture();
      break;
    case WM_CAPTURECHANGED:
      // Another window took the mouse (a menu, a dialog) while the button was held.
      if (reinterpret_cast<HWND>(lParam) != Handle() && FLeftDown)
        MouseButton(0, false, FMouseX, FMouseY);
      break;
    case WM_MOUSELEAVE:
      FTrackingLeave = false;
      if (!FLeftDown) {
        bool changed = false;
        if (Engine([&](flash::Player& p) { changed = p.MouseLeave(); })) AfterInput(changed);
      }
      break;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && ShowsHand()) {
        ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      KeyInput(static_cast<UINT>(wParam), msg == WM_KEYDOWN);
      break;
    case WM_CHAR:
      CharInput(static_cast<wchar_t>(wParam));
      break;
    case WM_DESTROY:
      StopClock();
      break;
  }
  return ui::TControl::WndProc(msg, wParam, lParam);
}

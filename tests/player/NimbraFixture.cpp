// Fixtures of the player tests.
#include "NimbraFixture.h"

#include <filesystem>
#include <fstream>

#include "SWFWriter.h"
#include "ui/Application.h"
#include "ui/Text.h"

namespace nimbra_test {

std::vector<uint8_t> Movie(int frames, int width, int height, bool compressed) {
  using namespace swfw;
  // Stage sizes are in twips, 20 per pixel, so 200 x 150 pixels becomes 4000 x 3000.
  SWFWriter m(8, width * 20, height * 20, 12);
  m.setBackground(20, 30, 60);
  // One shape with id 1: a square 400 twips (20 pixels) on a side with a solid fill.
  ShapeBuilder sq(3);
  sq.rect(0, 0, 400, 400, sq.addFill(Fill::Solid({250, 200, 40, 255})));
  m.tag(sq.tagCode(), sq.defineShapeBody(1, Rect(0, 400, 0, 400)));
  // The x offset moves 100 twips per frame and wraps at the stage width: with width 200 it is
  // i*100 mod 4000. Only frame 0 passes the shape's id 1.
  for (int i = 0; i < frames; ++i) {
    Bytes mx = Matrix(1, 0, 0, 1, (i * 100) % (width * 20), 200);
    m.placeObject2(1, i == 0 ? 1 : -1, &mx, nullptr, -1, i != 0);
    m.showFrame();
  }
  m.end();
  return m.finish(compressed);
}

std::vector<uint8_t> Projector(const std::vector<uint8_t>& movie) {
  // Builds a 56-byte stub starting with "MZ", then the movie, then two little-endian 32-bit
  // values, the magic and the movie's length. The extra 64 bytes are cut off by resize before the
  // trailer is added, so a 100-byte movie gives 56 + 100 + 8 = 164 bytes.
  std::vector<uint8_t> out(movie.size() + 64, 0);
  out[0] = 'M';
  out[1] = 'Z';
  std::copy(movie.begin(), movie.end(), out.begin() + 56);
  out.resize(56 + movie.size());
  // Appends v least significant byte first.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  u32(vd::ProjectorMagic);
  u32(static_cast<uint32_t>(movie.size()));
  return out;
}

ScratchDir::ScratchDir() {
  wchar_t tmp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, tmp);
  // The process id plus a per-process counter give each fixture its own folder, even with several
  // test processes running at once.
  static int serial = 0;
  FPath = std::wstring(tmp) + L"nimbra_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
          std::to_wstring(++serial) + L"\\";
  std::filesystem::create_directories(FPath);
}

ScratchDir::~ScratchDir() {
  // The error_code overload does not throw, so a file a test left locked cannot raise an exception
  // from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::wstring ScratchDir::Write(const std::wstring& name, const std::vector<uint8_t>& bytes) const {
  std::wstring path = FPath + name;
  // An existing file of that name is truncated, and the full path is returned either way.
  std::ofstream out(std::filesystem::path(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  // Reads the whole file; a missing file gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Runs the message loop for at least ms milliseconds, sleeping 5 ms between passes; unsigned
// subtraction keeps the elapsed time right when the tick count wraps.
void PumpFor(DWORD ms) {
  DWORD start = GetTickCount();
  do {
    ui::Application().ProcessMessages();
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

TNimbraHooks NimbraTest::Hooks() {
  TNimbraHooks h;
  // Queued answers come first; after that, boxes with MB_YESNO get IDNO and all others get IDOK.
  h.Message = [this](const std::wstring& text, UINT flags) {
    messages.push_back({text, flags});
    if (!answers.empty()) {
      int a = answers.front();
      answers.pop_front();
      return a;
    }
    return (flags & MB_YESNO) ? IDNO : IDOK;
  };
  // Prompts are recorded with flags 0. An empty queue cancels, and so does an empty queued string,
  // since the hook returns !value.empty().
  h.Input = [this](const std::wstring& prompt, std::wstring& value) {
    messages.push_back({prompt, 0});
    if (inputs.empty()) return false;
    value = inputs.front();
    inputs.pop_front();
    return !value.empty();
  };
  // Without onModal, each modal dialog returns mrCancel.
  h.ShowModal = [this](ui::TForm& dlg) { return onModal ? onModal(dlg) : static_cast<int>(ui::mrCancel); };
  // File and folder dialogs are cancelled unless a test replaces these hooks.
  h.FileDialog = [](ui::TOpenDialog&) { return false; };
  h.OpenURL = [this](const std::wstring& url) { openedUrls.push_back(url); };
  h.SelectFolder = [](const std::wstring&, std::wstring&) { return false; };
  h.ScreenSaverActive = [this](bool active, UINT flags) { screenSaver.emplace_back(active, flags); };
  return h;
}

void NimbraTest::SetUp() {
  // Error boxes are collected instead of shown, and TearDown fails the test if any remain.
  ui::Application().ErrorBox = [this](const std::wstring& m) { errors.push_back(m); };
  TNimbraConfig config;
  // The default window does not persist state; a test that needs persistence passes its own config
  // to Recreate.
  config.PersistState = false;
  Recreate(config);
}

void NimbraTest::Recreate(const TNimbraConfig& config) {
  // The old form is destroyed before the new one is created, so its exit work finishes first.
  form.reset();
  form = ui::CreateForm<TfrmNimbra>(config, Hooks());
  f = form.get();
  f->Params.clear();
}

void NimbraTest::TearDown() {
  form.reset();
  // The screen cursor is set back to default so one test's cursor does not carry into the next.
  ui::Application().SetScreenCursor(ui::TCursor::crDefault);
  ui::Application().ErrorBox = nullptr;
  // Only the first unexpected box is printed.
  EXPECT_TRUE(errors.empty()) << "unexpected error box: " << ui::WideToUtf8(errors.empty() ? L"" : errors[0]);
}

NimbraTest::TCommandStates NimbraTest::States() const {
  TCommandStates s{};
  std::vector<bool> drive = {f->mmiFileSaveAs->Enabled(), f->mmiToolsScrSaver->Enabled(),
                             f->mmiToolsKovalt->Enabled(), f->actFileProperties->Enabled()};
  std::vector<bool> loaded = {f->mmiFileClose->Enabled(),  f->mmiViewQuality->Enabled(),
                              f->mmiPlaybackGoto->Enabled(), f->mmiPlaybackClip->Enabled(),
                              f->mmiToolsSnapShot->Enabled(), f->xxtbNimbra->Enabled(),
                              f->actFavoritesAdd->Enabled()};
  std::vector<bool> pv;
  // Collects every Playback or View action except actViewQuality.
  for (ui::TAction* a : f->alNimbra->Actions())
    // "质量" starts enabled and then follows the others (its submenu is what is disabled).
    if ((a->Category == L"Playback" || a->Category == L"View") && a != f->actViewQuality) pv.push_back(a->Enabled());
  auto all = [](const std::vector<bool>& v, bool want) {
    for (bool b : v)
      if (b != want) return false;
    return true;
  };
  // A mixed group is reported as neither all on nor all off: the comparison then fails.
  s.DriveOnly = all(drive, true) ? true : (all(drive, false) ? false : (throw std::logic_error("mixed"), false));
  s.LoadedOnly = all(loaded, true) ? true : (all(loaded, false) ? false : (throw std::logic_error("mixed"), false));
  s.PlaybackView = all(pv, true) ? true : (all(pv, false) ? false : (throw std::logic_error("mixed"), false));
  return s;
}

void NimbraTest::ExpectState(bool driveOnly, bool loadedOnly, const char* where) const {
  TCommandStates s{};
  ASSERT_NO_THROW(s = States()) << where;
  EXPECT_EQ(s.DriveOnly, driveOnly) << where;
  EXPECT_EQ(s.LoadedOnly, loadedOnly) << where;
  // Playback and View actions are expected to follow the loaded-only group.
  EXPECT_EQ(s.PlaybackView, loadedOnly) << where;
}

}  // namespace nimbra_test

// A bare window with one movie control, for looking at playback by eye and for screenshots
// (not shipped): swflash_demo MOVIE [WIDTH HEIGHT]
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "SWFlash.h"
#include "ui/Application.h"
#include "ui/Form.h"

namespace {

// A form whose only child is a TSWFlash filling the client area. The movie path is held until
// FormCreate builds the control.
class TfrmMovieDemo : public ui::TForm {
 public:
  TfrmMovieDemo(const std::wstring& movie, int width, int height)
      : ui::TForm(ui::TFormArgs{.Caption = L"TSWFlash", .ClientWidth = width, .ClientHeight = height}),
        FMovie(movie) {}

  void FormCreate() override {
    TSWFlashArgs args;
    args.Align = ui::TAlign::alClient;
    SWFlash = ui::Make<TSWFlash>(this, args);
    // Puts each ready state into the caption, so loading progress can be watched by eye.
    SWFlash->OnReadyStateChange = [this](int state) {
      SetCaption(L"TSWFlash - ready state " + std::to_wstring(state));
    };
    SWFlash->SetMovie(FMovie);
    SWFlash->Play();
  }

  TSWFlash* SWFlash = nullptr;

 private:
  std::wstring FMovie;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // With no movie argument, shows the usage text and exits with code 2.
  if (argc < 2) {
    MessageBoxW(nullptr, L"swflash_demo MOVIE [WIDTH HEIGHT]", L"TSWFlash", MB_ICONINFORMATION);
    return 2;
  }
  // Size is read only when both numbers are given. _wtoi yields 0 for non-numeric text, and
  // non-positive values fall back to 640 x 480 below.
  const int width = argc >= 4 ? _wtoi(argv[2]) : 640, height = argc >= 4 ? _wtoi(argv[3]) : 480;
  try {
    ui::Application().Title = L"TSWFlash";
    ui::Application().CreateForm<TfrmMovieDemo>(std::wstring(argv[1]), width > 0 ? width : 640,
                                                height > 0 ? height : 480);
    ui::Application().Run();
  } catch (...) {
    ui::Application().HandleCurrentException();
  }
  LocalFree(argv);
  return 0;
}

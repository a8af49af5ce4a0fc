// Shows the tools window on one page with sample content, for looking at; not shipped.
// Usage: kovalt_shots <page 0-3> <seconds>
#include <windows.h>

#include <cwchar>
#include <string>

#include "Init.h"
#include "Main.h"
#include "SWFWriter.h"
#include "platform/File.h"
#include "ui/Application.h"

namespace {

// Opens the tools window on a chosen page, filled with sample list entries, and closes it after a
// set number of seconds. SampleMovie writes a one-frame movie with a filled rectangle into the
// temp folder, so page 2 can show real properties.
std::wstring SampleMovie() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"kovalt_示例.swf";
  // Sizes are in twips, 20 per pixel, so 550 * 20 gives a stage 550 pixels wide.
  swfw::SWFWriter w(6, 550 * 20, 400 * 20, 12);
  w.setBackground(255, 153, 0);
  swfw::ShapeBuilder shape(3);
  int fill = shape.addFill(swfw::Fill::Solid({0, 80, 200, 255}));
  shape.rect(2000, 2000, 7000, 4000, fill);
  w.tag(shape.tagCode(), shape.defineShapeBody(1, swfw::Rect(2000, 9000, 2000, 6000)));
  w.placeObject2(1, 1);
  w.showFrame();
  w.end();
  swfw::Bytes bytes = w.finish();
  vd::File f(path, vd::OpenMode::Create, vd::Share::DenyWrite);
  f.write(bytes.data(), bytes.size());
  return path;
}

void CALLBACK EndShow(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR cmd, int) {
  vd::InitSettingsRoot();
  ui::Application().Title = L"Veldrin";
  int page = 0, seconds = 10;
  // If the command line lacks numbers, page 0 and 10 seconds remain.
  swscanf(cmd, L"%d %d", &page, &seconds);
  auto* f = ui::Application().CreateForm<TfrmKovalt>(std::vector<std::wstring>{});
  for (const wchar_t* n : {L"C:\\动画\\片头.exe", L"C:\\动画\\生日贺卡.exe", L"D:\\收藏\\mtv.exe"})
    f->plvConversion.AddFile(n);
  f->prbConversion->SetRange(0, 2);
  f->prbConversion->SetPosition(1);
  for (const wchar_t* n : {L"C:\\动画\\intro.swf", L"C:\\动画\\游戏.swf"}) f->plvCompress.AddFile(n);
  f->plvPlayList.AddFiles({L"C:\\动画\\片头.swf", L"C:\\动画\\mtv.swf", L"http://www.example.com/flash/clip.swf"});
  if (page == 2) {
    f->actOpenSWF->Dialog.FileName = SampleMovie();
    // Calls the accept handler directly with the file name already set, so no open dialog appears.
    f->actOpenSWFAccept(f->actOpenSWF);
  }
  f->pgcKovalt->SetActivePageIndex(page);
  // With no window given, the timer calls EndShow from the message loop that Run starts.
  SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, EndShow);
  ui::Application().Run();
  return 0;
}

// Shows the browser on a folder of sample movies, for looking at; not shipped.
// Usage: quarrow_shots <0 explorer | 1 search> <seconds>
#include <windows.h>

#include <cwchar>
#include <fstream>
#include <string>

#include "Init.h"
#include "SWFWriter.h"
#include "formBrowser.h"
#include "ui/Application.h"

namespace {

void SampleMovie(const std::wstring& path, uint8_t r, uint8_t g, uint8_t b) {
  swfw::SWFWriter w(6, 550 * 20, 400 * 20, 12);
  w.setBackground(r, g, b);
  swfw::ShapeBuilder shape(3);
  int fill = shape.addFill(swfw::Fill::Solid({0, 80, 200, 255}));
  shape.rect(2000, 2000, 7000, 4000, fill);
  w.tag(shape.tagCode(), shape.defineShapeBody(1, swfw::Rect(2000, 9000, 2000, 6000)));
  w.placeObject2(1, 1);
  w.showFrame();
  w.end();
  swfw::Bytes bytes = w.finish();
  std::ofstream out(path.c_str(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void CALLBACK EndShow(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR cmd, int) {
  vd::InitSettingsRoot();
  ui::Application().Title = L"Veldrin";
  int mode = 0, seconds = 10;
  swscanf(cmd, L"%d %d", &mode, &seconds);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"动画收藏";
  CreateDirectoryW(root.c_str(), nullptr);
  CreateDirectoryW((root + L"\\游戏").c_str(), nullptr);
  CreateDirectoryW((root + L"\\贺卡").c_str(), nullptr);
  SampleMovie(root + L"\\片头.swf", 255, 153, 0);
  SampleMovie(root + L"\\mtv.swf", 40, 160, 90);
  SampleMovie(root + L"\\游戏\\打地鼠.swf", 200, 60, 60);
  SampleMovie(root + L"\\贺卡\\生日贺卡.SWF", 90, 90, 200);
  std::ofstream((root + L"\\说明.txt").c_str()) << "text";

  auto* f = ui::Application().CreateForm<TfrmQuarrow>();
  f->Show();
  if (mode == 1) {
    f->actViewSearch->Execute();
    f->stvSearch->SetPath(root);
    f->btnSearch->Click();
    while (f->Searching()) ui::Application().HandleMessage();
    f->lvSearch->SetItemIndex(0);
    f->lvSearchClick(nullptr);
  } else {
    f->stvFolder->SetPath(root);
    for (int i = 0; i < f->slvVeldrin->Count(); ++i)
      if (!f->slvVeldrin->Folders(i)->IsFolder()) {
        f->slvVeldrin->SetItemIndex(i);
        f->slvVeldrinClick(nullptr);
        break;
      }
  }
  SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, EndShow);
  ui::Application().Run();
  return 0;
}

// The player window: "动画快照", a picture of the movie as shown, saved under the next
// free number in the snapshot folder or under a name from the save dialog.
#include <windows.h>

#include <algorithm>
#include <optional>

#include "Init.h"
#include "OptionsUnit.h"
#include "SnapshotImage.h"
#include "formNimbra.h"
#include "platform/File.h"
#include "ui/Text.h"

using namespace ui;

namespace {

// The control's last drawn frame, opaque (the stage is drawn over black).
vd::TSnapshotBitmap Capture(TSWFlash& flash) {
  flash::Surface s = flash.Frame();
  vd::TSnapshotBitmap b;
  if (!s.pixels || s.width <= 0 || s.height <= 0) return b;
  b.Width = s.width;
  b.Height = s.height;
  b.Pixels.resize(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
  for (int y = 0; y < s.height; ++y) {
    const uint32_t* row = s.pixels + static_cast<size_t>(y) * static_cast<size_t>(s.stride);
    uint32_t* out = b.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(s.width);
    for (int x = 0; x < s.width; ++x) out[x] = row[x] | 0xFF000000u;
  }
  return b;
}

}  // namespace

void TfrmNimbra::mmiToolsSnapShotClick(TComponent*) {
  if (!SWFlash->Visible()) return;
  const vd::TSnapshotBitmap bitmap = Capture(*SWFlash);
  auto autoSave = [&](const std::wstring& folder, const wchar_t* ext) {
    const std::optional<std::vector<uint8_t>> bytes = vd::EncodeSnapshot(bitmap, std::wstring(L"vdp") + ext);
    if (!bytes) return;
    // A number whose file appeared since start-up is skipped, never written over.
    while (FSnapShotNo < UINT32_MAX) {
      const std::wstring name = FormatW(L"%lsvdp%u%ls", folder.c_str(), FSnapShotNo++, ext);
      if (vd::WriteSnapshotFile(*bytes, name, false)) return;
    }
  };
  // Without options: always a bitmap in the program folder, no dialog.
  if (!Config().OptionsCommand) {
    autoSave(vd::AppDir, L".bmp");
    return;
  }
  if (vd::Options && vd::Options->SnapShotAutoSave) {
    autoSave(vd::Options->SnapShotPath, SnapShotExts[static_cast<size_t>(std::clamp(vd::Options->SnapShotFormat, 0, 2))]);
    return;
  }
  TSaveDialog dlg(TOpenDialogArgs{.Title = L"保存动画快照",
                                  .Filter = L"位图(*.bmp)|*.bmp|GIF图像(*.gif)|*.gif|JPEG图像(*.jpg)|*.jpg|"
                                            L"JPEG图像(*.jpeg)|*.jpeg",
                                  .HideReadOnly = true,
                                  .EnableSizing = true});
  if (!RunFileDialog(dlg) || dlg.FileName.empty()) return;
  std::wstring name = dlg.FileName;
  if (!vd::FileExists(name)) {
    name += dlg.FilterIndex == 1 ? L".bmp" : dlg.FilterIndex == 2 ? L".gif" : L".jpg";
    // The dialog asked about the name without the extension; this one it has not seen.
    if (vd::FileExists(name) && ShowMessageBox(name + L" 已存在，是否替换？", MB_ICONQUESTION | MB_YESNO) != IDYES)
      return;
  }
  if (auto bytes = vd::EncodeSnapshot(bitmap, name)) vd::WriteSnapshotFile(*bytes, name, true);
}

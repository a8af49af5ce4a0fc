// Scratch folders, movies, fake services and the captured error box.
#include "ToolsFixture.h"

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Init.h"
#include "SWFWriter.h"
#include "ui/Application.h"

namespace kovalt::test {

// Shared helpers for the tools tests: file access, movie building, fake services whose answers are
// set through TServiceLog, and the ToolsTest fixture that catches the error box and drives
// controls by sending messages. A fake with an empty answer acts as a cancelled dialog; otherwise
// it hands back the answer. Every call is logged, so a test sets log fields before a click and
// checks them afterwards.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream f(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write a fixture file");
}

std::string ReadBytes(const std::wstring& path) {
  std::ifstream f(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Movie(int version, int width, int height, int fps, uint8_t r, uint8_t g, uint8_t b, bool compressed,
                  int frames) {
  // Pixel sizes become twips, 20 per pixel.
  swfw::SWFWriter w(static_cast<uint8_t>(version), width * 20, height * 20, fps);
  w.setBackground(r, g, b);
  // Each showFrame adds one frame, so frames sets the frame count stored in the header.
  for (int i = 0; i < frames; ++i) w.showFrame();
  w.end();
  swfw::Bytes bytes = w.finish(compressed);
  return std::string(bytes.begin(), bytes.end());
}

TKovaltServices FakeServices(TServiceLog& Log) {
  TKovaltServices s;
  s.ShellOpen = [&Log](HWND, const std::wstring& verb, const std::wstring& file) {
    Log.ShellOpened.push_back(verb + L"|" + file);
  };
  s.SelectFolder = [&Log](const std::wstring& caption, std::wstring& folder) {
    Log.FolderCaptions.push_back(caption);
    if (Log.FolderAnswer.empty()) return false;
    folder = Log.FolderAnswer;
    return true;
  };
  s.InputQuery = [&Log](const std::wstring& prompt, std::wstring& value) {
    Log.Prompts.push_back(prompt);
    if (Log.InputAnswer.empty()) return false;
    value = Log.InputAnswer;
    return true;
  };
  s.ExecuteDialog = [&Log](ui::TOpenDialog& dialog) {
    Log.DialogTitles.push_back(dialog.Options.Title);
    if (Log.DialogAnswer.empty()) return false;
    // Files receives every answer and FileName receives the first.
    dialog.Files = Log.DialogAnswer;
    dialog.FileName = Log.DialogAnswer.front();
    return true;
  };
  s.PopupMenu = [&Log](ui::TPopupMenu* menu, int x, int y) { Log.Popups.push_back({menu, POINT{x, y}}); };
  s.ShowAbout = [&Log] { ++Log.Abouts; };
  return s;
}

void ToolsTest::SetUp() {
  vd::InitSettingsRoot();
  // Every error box message is stored, so tests can count messages instead of facing a modal box.
  ui::Application().ErrorBox = [this](const std::wstring& m) { errors.push_back(m); };
}

// Clearing the hook keeps later errors from reaching a fixture that has finished.
void ToolsTest::TearDown() { ui::Application().ErrorBox = nullptr; }

ui::TFormPtr<TfrmKovalt> ToolsTest::MakeForm(std::vector<std::wstring> Params) {
  return ui::CreateForm<TfrmKovalt>(std::move(Params), FakeServices(log));
}

void ToolsTest::Click(ui::TControl* Button) {
  HWND h = Button->Handle();
  // The click reaches the parent as the control's own BN_CLICKED notice, with its ID and handle.
  SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), BN_CLICKED), reinterpret_cast<LPARAM>(h));
}

// With FALSE, PBM_GETRANGE returns the upper end of the range.
int ToolsTest::ProgressMax(HWND Bar) { return static_cast<int>(SendMessageW(Bar, PBM_GETRANGE, FALSE, 0)); }
int ToolsTest::ProgressPos(HWND Bar) { return static_cast<int>(SendMessageW(Bar, PBM_GETPOS, 0, 0)); }

std::vector<std::wstring> ToolsTest::Entries(const vd::TPlayListView& List) {
  std::vector<std::wstring> out;
  for (int i = 0; i < List.Count(); ++i) out.push_back(List.EntryFileName(i));
  return out;
}

}  // namespace kovalt::test

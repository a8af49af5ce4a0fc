// The options dialog driven as a user would: a timer finds the modal dialog, looks at its
// controls, types and clicks, and closes it with OK or Cancel.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <functional>
#include <string>

#include "MRUfiles.h"
#include "OptionsUnit.h"
#include "ScratchKey.h"
#include "components/Init.h"
#include "formOptions.h"
#include "ui/Application.h"

using namespace ui;
using vd::TOptions;
using namespace vd::test;

namespace {

// Shared between RunDialog and the Drive timer callback: the script to run once, and whether it
// ran.
std::function<void(TfrmOptions&)> gScript;
bool gRan = false;

// Maps each visible window of the thread back to its form and stops enumerating at the first
// options form.
BOOL CALLBACK FindOptions(HWND h, LPARAM out) {
  if (!IsWindowVisible(h)) return TRUE;
  auto* frm = dynamic_cast<TfrmOptions*>(TForm::OfWindow(h));
  if (!frm) return TRUE;
  *reinterpret_cast<TfrmOptions**>(out) = frm;
  return FALSE;
}

// Runs as a thread timer inside the dialog's modal loop. Until the dialog is visible it returns
// and waits for the next tick. Once the dialog is found, the timer is killed and the script is
// moved out and cleared before running, so a tick arriving during nested modal loops cannot run it
// again.
void CALLBACK Drive(HWND, UINT, UINT_PTR id, DWORD) {
  TfrmOptions* frm = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindOptions, reinterpret_cast<LPARAM>(&frm));
  if (!frm || !gScript) return;
  KillTimer(nullptr, id);
  auto script = std::move(gScript);
  gScript = nullptr;
  gRan = true;
  script(*frm);
  // A script that failed before closing must not leave the test waiting forever.
  if (frm->ModalResult == mrNone) frm->ModalResult = mrCancel;
}

// Shows the dialog on `options` and runs `script` inside it. The dialog's answer.
bool RunDialog(TOptions& options, vd::TMRUFiles* mru, std::function<void(TfrmOptions&)> script) {
  // A timer with no window fires for this thread, so the modal loop inside ExecuteOptionsDialog
  // dispatches it to Drive every 20 ms. gRan catches a dialog that never became visible. Returns
  // the dialog's own OK or Cancel answer.
  gScript = std::move(script);
  gRan = false;
  SetTimer(nullptr, 0, 20, Drive);
  bool ok = vd::ExecuteOptionsDialog(options, mru, nullptr);
  EXPECT_TRUE(gRan);
  return ok;
}

// BM_CLICK runs the button's handlers synchronously, like a real click.
void Click(TControl* c) { SendMessageW(c->Handle(), BM_CLICK, 0, 0); }
// Sets the text directly, without keystrokes.
void Type(TControl* c, const std::wstring& text) { SetWindowTextW(c->Handle(), text.c_str()); }
std::wstring TextOf(HWND h) {
  wchar_t buf[256] = {};
  GetWindowTextW(h, buf, 256);
  return buf;
}
// Finds the radio button in the group by its caption, or returns null when there is none.
HWND RadioItem(TRadioGroup* group, const wchar_t* caption) {
  return FindWindowExW(group->Handle(), nullptr, L"Button", caption);
}
bool Enabled(TControl* c) { return IsWindowEnabled(c->Handle()) != FALSE; }

// The folder browser that "..." opens: pick `gPick` (empty: Cancel) once it is up.
std::wstring gPick;
// The browser's instruction text if it was found, and how many ticks have passed since the browser
// appeared.
std::wstring gBrowseTitleSeen;
int gBrowseTicks = 0;

// Matches the first visible standard dialog-class window on this thread.
BOOL CALLBACK FindBrowser(HWND h, LPARAM out) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (!IsWindowVisible(h) || wcscmp(cls, L"#32770") != 0) return TRUE;
  *reinterpret_cast<HWND*>(out) = h;
  return FALSE;
}

void CALLBACK DriveBrowser(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dlg = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBrowser, reinterpret_cast<LPARAM>(&dlg));
  // With a 50 ms timer, three ticks give the browser about 150 ms to fill its tree before it is
  // driven.
  if (!dlg || ++gBrowseTicks < 3) return;  // let it fill its tree first
  KillTimer(nullptr, id);
  if (FindWindowExW(dlg, nullptr, L"Static", L"选择存放路径")) gBrowseTitleSeen = L"选择存放路径";
  if (!gPick.empty()) {
    // TRUE tells the browser that the lParam is a path string rather than an item list.
    SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(gPick.c_str()));
    SendMessageW(dlg, WM_COMMAND, IDOK, 0);
  } else {
    SendMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
  }
}

// Error boxes are redirected into errors, so they neither block the test nor go unnoticed.
// TearDown removes the hook. section supplies a settings section name that nothing else writes.
class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vd::InitSettingsRoot();
    Application().Title = L"Veldrin";
    Application().ErrorBox = [this](const std::wstring& m) { errors.push_back(m); };
  }
  void TearDown() override { Application().ErrorBox = nullptr; }
  ScratchKey section{L"VeldrinOptionsDialogTest"};
  std::vector<std::wstring> errors;
};

TEST_F(OptionsDialogTest, CaptionsAndPages) {
  TOptions o(section.Name());
  RunDialog(o, nullptr, [](TfrmOptions& f) {
    EXPECT_EQ(TextOf(f.Handle()), L"选项");
    ASSERT_EQ(f.pgcOptions->PageCount(), 3);
    EXPECT_EQ(f.tbsGeneral->Caption(), L"常规");
    EXPECT_EQ(f.tbsSecurity->Caption(), L"安全");
    EXPECT_EQ(f.tbsSnapShot->Caption(), L"动画快照");
    EXPECT_EQ(f.pgcOptions->ActivePage(), f.tbsGeneral);
    struct {
      TControl* c;
      const wchar_t* caption;
    } captions[] = {
        {f.btnOK, L"确定"},
        {f.btnCancel, L"取消"},
        {f.btnAssociate, L"设为默认的Flash播放器(&A)"},
        {f.gbMRU, L"历史记录"},
        {f.ledMRUMax->EditLabel(), L"最多保存几条历史记录(&M)"},
        {f.chkMRUFullPath, L"显示完整路径(&P)"},
        {f.chkMRUNumbered, L"显示序号(&N)"},
        {f.btnMRUClear, L"清除历史记录(&C)"},
        {f.chkShowPlayListAtStartup, L"启动时显示播放列表(&L)"},
        {f.rgFSCommand, L"当Flash动画执行操作本地文件的命令时"},
        {f.rbnSnapShotPromptSave, L"保存时询问(&P)"},
        {f.rbnSnapShotAutoSave, L"自动保存(&A)"},
        {f.ledSnapShotSavePath->EditLabel(), L"保存路径(&S)"},
        {f.btnSnapShotSavePath, L"..."},
        {f.gbSnapShotFormat, L"保存图形类型"},
    };
    for (const auto& c : captions) EXPECT_EQ(TextOf(c.c->Handle()), c.caption);
    for (const wchar_t* item : {L"允许执行", L"执行前询问我", L"禁止执行"})
      EXPECT_NE(RadioItem(f.rgFSCommand, item), nullptr) << item;
    ASSERT_EQ(f.cbSnapShotFormat->Count(), 3);
    EXPECT_EQ(f.cbSnapShotFormat->Item(0), L"BMP");
    EXPECT_EQ(f.cbSnapShotFormat->Item(1), L"GIF");
    EXPECT_EQ(f.cbSnapShotFormat->Item(2), L"JPG");
    // A three-character limit matches the up-down range of 0 to 255.
    EXPECT_EQ(SendMessageW(f.ledMRUMax->Handle(), EM_GETLIMITTEXT, 0, 0), 3);
    EXPECT_EQ(f.udMRUMax->Min(), 0);
    EXPECT_EQ(f.udMRUMax->Max(), 255);
    EXPECT_EQ(
        GetWindowLongW(f.Handle(), GWL_STYLE) & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
        0);
  });
}

// The controls show what the options hold, and the snapshot controls follow "自动保存(&A)"
// from the moment the dialog opens.
TEST_F(OptionsDialogTest, ShowsTheOptions) {
  // policy is the stored value and shownPolicy the radio index expected for it. The last case
  // stores 7, which shows as index 2.
  struct Case {
    int max;
    bool fullPath, numbered, showList;
    int policy, shownPolicy;
    bool autoSave;
    const wchar_t* path;
    int format;
  } cases[] = {
      {9, false, true, true, 1, 1, false, L"C:\\a\\", 0},
      {200, true, false, false, 2, 2, true, L"D:\\快照\\", 2},
      {1, true, true, false, 0, 0, true, L"E:\\", 1},
      {9, false, false, true, 7, 2, false, L"C:\\", 0},  // unknown policy acts as "never"
  };
  for (const auto& c : cases) {
    TOptions o(section.Name());
    o.MRUMax = c.max, o.MRUFullPath = c.fullPath, o.MRUNumbered = c.numbered;
    o.ShowPlayListAtStartup = c.showList, o.SecurityFSCommandExec = c.policy;
    o.SnapShotAutoSave = c.autoSave, o.SnapShotPath = c.path, o.SnapShotFormat = c.format;
    RunDialog(o, nullptr, [&](TfrmOptions& f) {
      EXPECT_EQ(f.ledMRUMax->Text(), std::to_wstring(c.max));
      EXPECT_EQ(f.udMRUMax->Position(), c.max);
      EXPECT_EQ(f.chkMRUFullPath->Checked(), c.fullPath);
      EXPECT_EQ(f.chkMRUNumbered->Checked(), c.numbered);
      EXPECT_EQ(f.chkShowPlayListAtStartup->Checked(), c.showList);
      EXPECT_EQ(f.rgFSCommand->ItemIndex(), c.shownPolicy);
      EXPECT_EQ(f.rbnSnapShotAutoSave->Checked(), c.autoSave);
      EXPECT_EQ(f.rbnSnapShotPromptSave->Checked(), !c.autoSave);
      EXPECT_EQ(f.ledSnapShotSavePath->Text(), c.path);
      EXPECT_EQ(f.cbSnapShotFormat->ItemIndex(), c.format);
      // The path edit, its button, the format group and the combo are enabled exactly when
      // auto-save is on.
      for (TControl* ctl :
           {static_cast<TControl*>(f.ledSnapShotSavePath),
            static_cast<TControl*>(f.btnSnapShotSavePath),
            static_cast<TControl*>(f.gbSnapShotFormat), static_cast<TControl*>(f.cbSnapShotFormat)})
        EXPECT_EQ(Enabled(ctl), c.autoSave);
      Click(f.btnCancel);
    });
    EXPECT_EQ(o.SecurityFSCommandExec, c.policy) << "Cancel keeps even an unknown policy";
  }
}

// Every control is changed from its shown value, so each field written back on OK can be checked.
TEST_F(OptionsDialogTest, OKWritesEveryControlBack) {
  TOptions o(section.Name());
  o.SnapShotPath = L"C:\\old\\";
  bool ok = RunDialog(o, nullptr, [](TfrmOptions& f) {
    Type(f.ledMRUMax, L"12");
    Click(f.chkMRUFullPath);
    Click(f.chkMRUNumbered);
    Click(f.chkShowPlayListAtStartup);
    f.pgcOptions->SetActivePage(f.tbsSecurity);
    SendMessageW(RadioItem(f.rgFSCommand, L"禁止执行"), BM_CLICK, 0, 0);
    EXPECT_EQ(f.rgFSCommand->ItemIndex(), 2);
    f.pgcOptions->SetActivePage(f.tbsSnapShot);
    Click(f.rbnSnapShotAutoSave);
    EXPECT_FALSE(f.rbnSnapShotPromptSave->Checked());
    EXPECT_TRUE(Enabled(f.ledSnapShotSavePath));
    EXPECT_TRUE(Enabled(f.cbSnapShotFormat));
    Type(f.ledSnapShotSavePath, L"D:\\pics");
    f.cbSnapShotFormat->SetItemIndex(1);
    Click(f.btnOK);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(o.MRUMax, 12);
  EXPECT_TRUE(o.MRUFullPath);
  EXPECT_FALSE(o.MRUNumbered);
  EXPECT_FALSE(o.ShowPlayListAtStartup);
  EXPECT_EQ(o.SecurityFSCommandExec, 2);
  EXPECT_TRUE(o.SnapShotAutoSave);
  // The typed "D:\pics" is stored with a trailing backslash added.
  EXPECT_EQ(o.SnapShotPath, L"D:\\pics\\");
  EXPECT_EQ(o.SnapShotFormat, 1);

  // And back: "执行前询问我" stores 1, "保存时询问(&P)" disables the snapshot controls again.
  ok = RunDialog(o, nullptr, [](TfrmOptions& f) {
    SendMessageW(RadioItem(f.rgFSCommand, L"执行前询问我"), BM_CLICK, 0, 0);
    Click(f.rbnSnapShotPromptSave);
    EXPECT_FALSE(Enabled(f.btnSnapShotSavePath));
    EXPECT_FALSE(Enabled(f.gbSnapShotFormat));
    Click(f.btnOK);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(o.SecurityFSCommandExec, 1);
  EXPECT_FALSE(o.SnapShotAutoSave);
  EXPECT_EQ(o.SnapShotPath, L"D:\\pics\\");
}

TEST_F(OptionsDialogTest, CancelLeavesTheOptionsAlone) {
  TOptions o(section.Name());
  bool ok = RunDialog(o, nullptr, [](TfrmOptions& f) {
    Type(f.ledMRUMax, L"50");
    Click(f.chkMRUFullPath);
    Click(f.rbnSnapShotAutoSave);
    SendMessageW(RadioItem(f.rgFSCommand, L"允许执行"), BM_CLICK, 0, 0);
    Click(f.btnCancel);
  });
  EXPECT_FALSE(ok);
  // These are the values a fresh TOptions holds for a section nobody has written (9 entries,
  // policy 1), so Cancel must have written nothing back.
  EXPECT_EQ(o.MRUMax, 9);
  EXPECT_FALSE(o.MRUFullPath);
  EXPECT_FALSE(o.SnapShotAutoSave);
  EXPECT_EQ(o.SecurityFSCommandExec, 1);
}

// Picking the Windows folder, which has no trailing backslash, must show it with one. An empty
// pick cancels the browser and keeps the old path.
TEST_F(OptionsDialogTest, FolderButtonFillsThePathWithABackslash) {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  struct Case {
    std::wstring pick, shown;
  } cases[] = {{windows, std::wstring(windows) + L"\\"}, {L"", L"C:\\old\\"}};
  for (const auto& c : cases) {
    TOptions o(section.Name());
    o.SnapShotAutoSave = true;
    o.SnapShotPath = L"C:\\old\\";
    gPick = c.pick;
    gBrowseTitleSeen.clear();
    gBrowseTicks = 0;
    RunDialog(o, nullptr, [&](TfrmOptions& f) {
      f.pgcOptions->SetActivePage(f.tbsSnapShot);
      // The browser timer is set before the click because the click blocks inside the browser's
      // own modal loop, and DriveBrowser ticks are dispatched there.
      SetTimer(nullptr, 0, 50, DriveBrowser);
      Click(f.btnSnapShotSavePath);
      EXPECT_EQ(f.ledSnapShotSavePath->Text(), c.shown);
      Click(f.btnOK);
    });
    EXPECT_EQ(gBrowseTitleSeen, L"选择存放路径");
    EXPECT_EQ(o.SnapShotPath, c.shown);
  }
}

TEST_F(OptionsDialogTest, TypedMRUMaxIsBroughtWithinRange) {
  struct Case {
    const wchar_t* typed;
    int stored;
  } cases[] = {{L"0", 1}, {L"1", 1},  {L"255", 255}, {L"256", 255}, {L"999", 255}, {L"abc", 9},
               {L"", 9},  {L"-5", 1}, {L" 7", 7},    {L"7x", 9},    {L"07", 7}};
  for (const auto& c : cases) {
    TOptions o(section.Name());
    o.MRUMax = 30;
    RunDialog(o, nullptr, [&](TfrmOptions& f) {
      Type(f.ledMRUMax, c.typed);
      Click(f.btnOK);
    });
    EXPECT_EQ(o.MRUMax, c.stored) << c.typed;
  }
}

TEST_F(OptionsDialogTest, RecentFiles) {
  vd::TMRUFiles mru;
  mru.AddFile(L"C:\\a.swf");
  mru.AddFile(L"C:\\b.swf");
  TOptions o(section.Name());
  // Clearing acts at once; Cancel does not bring the list back nor touch the component.
  bool ok = RunDialog(o, &mru, [&](TfrmOptions& f) {
    // Clearing empties the list immediately, while the dialog is still open.
    Click(f.btnMRUClear);
    EXPECT_TRUE(mru.Items().empty());
    Type(f.ledMRUMax, L"3");
    Click(f.btnCancel);
  });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(mru.Items().empty());
  // Cancel leaves the component's limit at the value it had before the dialog.
  EXPECT_EQ(mru.MaxEntries(), 9);

  // OK hands the recent-files options to the component.
  ok = RunDialog(o, &mru, [](TfrmOptions& f) {
    Type(f.ledMRUMax, L"300");
    Click(f.chkMRUFullPath);
    Click(f.chkMRUNumbered);
    Click(f.btnOK);
  });
  EXPECT_TRUE(ok);
  // The typed 300 reaches the component clamped to 255.
  EXPECT_EQ(mru.MaxEntries(), 255);
  EXPECT_TRUE(mru.FullPath());
  EXPECT_FALSE(mru.Numbered());
}

TEST_F(OptionsDialogTest, AssociateButtonWritesAtOnce) {
  ScratchKey classes{L"VeldrinDialogAssociation"};
  TOptions o(section.Name());
  RunDialog(o, nullptr, [&](TfrmOptions& f) {
    // The classes key is set inside the script, before the click, so the association lands in the
    // scratch key. It is written at once, even though Cancel follows.
    f.ClassesKey = classes.Path();
    Click(f.btnAssociate);
    Click(f.btnCancel);
  });
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  EXPECT_EQ(ReadValue(classes.Path() + L"\\.swf", L"").text, L"ShockwaveFlash.ShockwaveFlash");
  EXPECT_EQ(
      ReadValue(classes.Path() + L"\\ShockwaveFlash.ShockwaveFlash\\Shell\\Open\\Command", L"")
          .text,
      L"\"" + std::wstring(exe) + L"\" \"%1\"");
  EXPECT_TRUE(errors.empty());
}

// A classes key that holds only volatile keys refuses the association's lasting ones: the
// first key is named in the error box and nothing after it is written.
TEST_F(OptionsDialogTest, RefusedAssociationShowsTheKey) {
  ScratchKey classes{L"VeldrinDialogVolatile"};
  HKEY h = nullptr;
  // A volatile classes key cannot hold lasting subkeys, so the first key the association creates,
  // ".swf", is refused.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, classes.Path().c_str(), 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(h);
  TOptions o(section.Name());
  RunDialog(o, nullptr, [&](TfrmOptions& f) {
    f.ClassesKey = classes.Path();
    Click(f.btnAssociate);
    Click(f.btnCancel);
  });
  // Exactly one error box is shown, and it names the refused key.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(L"HKEY_CURRENT_USER\\" + classes.Path() + L"\\.swf"), std::wstring::npos)
      << errors[0];
  EXPECT_FALSE(ReadValue(classes.Path() + L"\\ShockwaveFlash.ShockwaveFlash", L"").found);
}

}  // namespace

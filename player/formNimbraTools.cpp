// The player window: a movie's fscommand calls and the hand-offs to the other programs of
// the suite (screen saver, tools), plus the drops on the movie area.
#include <windows.h>
#include <shellapi.h>

#include "Init.h"
#include "MovieDropTarget.h"
#include "OptionsUnit.h"
#include "formNimbra.h"
#include "platform/File.h"
#include "ui/Application.h"

using namespace ui;

namespace {

// Lower-cases the letters A to Z only, as the commands are compared.
std::wstring LowerAscii(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return s;
}

std::wstring LowerExtension(const std::wstring& name) { return LowerAscii(vd::Path(name).extension().wstring()); }

// The shell hands batch files to cmd.exe, which would read the rest of the target as its own
// command syntax; a movie's exec never goes there.
bool RunsThroughCommandInterpreter(const std::wstring& target) {
  std::wstring ext = LowerExtension(target);
  return ext == L".bat" || ext == L".cmd";
}

}  // namespace

void TfrmNimbra::SWFlashFSCommand(TComponent*, const std::wstring& command, const std::wstring& args) {
  const std::wstring cmd = LowerAscii(command);
  if (cmd == L"fullscreen") {
    const std::wstring arg = LowerAscii(args);
    const bool wanted = arg == L"yes" || arg == L"true";
    // Entering again would take the full-screen style as the one to restore.
    if (actViewFullScreen->Checked() == wanted) return;
    actViewFullScreen->SetChecked(!wanted);
    actViewFullScreen->Execute();
  } else if (cmd == L"quit") {
    mmiFileClose->Click();
  } else if (cmd == L"exec") {
    // The target keeps the case the movie sent: folding bytes would change paths with
    // Chinese characters.
    if (args.empty() || RunsThroughCommandInterpreter(args)) return;
    const int policy = vd::Options ? vd::Options->SecurityFSCommandExec : vd::fsExecAsk;
    if (policy == vd::fsExecAsk) {
      if (ShowMessageBox(L"是否运行或打开 " + args, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
    } else if (policy != vd::fsExecAllow) {
      return;
    }
    if (Hooks.ShellOpen) {
      Hooks.ShellOpen(args);
      return;
    }
    // Failing to open is silent: the movie asked, the player has nothing to report.
    ShellExecuteW(Handle(), L"open", args.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
}

void TfrmNimbra::StartProcess(const std::wstring& Program, const std::wstring& CommandLine) {
  if (Hooks.StartProcess) {
    Hooks.StartProcess(Program, CommandLine);
    return;
  }
  std::wstring line = CommandLine;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi{};
  // A start that fails shows nothing: the other program is optional.
  if (CreateProcessW(Program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

void TfrmNimbra::mmiToolsScrSaverClick(TComponent*) {
  const std::wstring movie = SWFlash->Movie();
  vd::OpenSettings()->WriteString(vd::AppProductName, L"ScrSaverFlashFile", movie);
  const std::wstring saver = vd::AppDir + L"Dimbrel.scr";
  wchar_t system[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  // rundll32 from the system folder, not whichever one the search path finds first.
  std::wstring rundll = (n > 0 && n < MAX_PATH) ? std::wstring(system) + L"\\rundll32.exe" : L"rundll32.exe";
  StartProcess(rundll, L"rundll32 desk.cpl,InstallScreenSaver " + saver);
  StartProcess(saver, L"\"" + saver + L"\"");
}

void TfrmNimbra::LaunchTools(const std::wstring& MoviePath, const std::wstring& Switch) {
  const std::wstring tools = vd::AppDir + L"Kovalt.exe";
  if (!vd::FileExists(tools)) {
    ShowMessageBox(L"Kovalt不存在，您可以下载并安装到Veldrin Player同一路径", MB_ICONINFORMATION | MB_OK);
    return;
  }
  // The tools path is quoted too: in a folder with blanks the program would otherwise read
  // the rest of its own path as its switch.
  StartProcess(tools, L"\"" + tools + L"\" /" + Switch + L" \"" + MoviePath + L"\"");
}

void TfrmNimbra::mmiToolsKovaltSWF2EXEClick(TComponent*) { LaunchTools(SWFlash->Movie(), L"SWF2EXE"); }

void TfrmNimbra::mmiToolsKovaltCompressClick(TComponent*) { LaunchTools(SWFlash->Movie(), L"Compress"); }

void TfrmNimbra::DropFileTargetDrop(const std::vector<std::wstring>& Files) {
  if (Files.empty()) return;
  const std::wstring& name = Files.front();
  const std::wstring ext = LowerExtension(name);
  if (ext == L".swf")
    OpenSWFFile(name);
  else if (ext == L".exe")
    OpenProjectorFile(name);
}

void TfrmNimbra::DropURLTargetDrop(const std::wstring& Url) {
  if (!Url.empty()) OpenMovie(Url);
}

void TfrmNimbra::AttachDropTargets() {
  if (FDropTarget) return;
  // Exceptions must not cross back into OLE's drag loop: they end in the error box here.
  FDropTarget = new TMovieDropTarget(
      [this](const std::vector<std::wstring>& files) {
        try {
          DropFileTargetDrop(files);
        } catch (...) {
          Application().HandleCurrentException();
        }
      },
      [this](const std::wstring& url) {
        try {
          DropURLTargetDrop(url);
        } catch (...) {
          Application().HandleCurrentException();
        }
      });
  if (!FDropTarget->Attach(pnlFlash->Handle())) {
    FDropTarget->Detach();
    FDropTarget->Release();
    FDropTarget = nullptr;
  }
}

void TfrmNimbra::DetachDropTargets() {
  if (!FDropTarget) return;
  FDropTarget->Detach();
  FDropTarget->Release();
  FDropTarget = nullptr;
}

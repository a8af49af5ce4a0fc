// The player window: opening and closing movies, the control's ready states, the
// one-second playback timer and the transport commands.
#include <windows.h>

#include <algorithm>

#include "formClip.h"
#include "formNimbra.h"
#include "formProperties.h"
#include "platform/File.h"
#include "ui/Application.h"
#include "ui/Text.h"

using namespace ui;

namespace {

// "?:\*": a drive letter path, matched without regard to case as file masks are.
bool IsDrivePath(const std::wstring& name) { return name.size() >= 3 && name[1] == L':' && name[2] == L'\\'; }

// Returns the extension with its dot, lower-cased for A–Z only; for example "MOVIE.SWF" gives
// ".swf" and non-ASCII letters stay as they are.
std::wstring LowerExt(const std::wstring& name) {
  std::wstring ext = vd::Path(name).extension().wstring();
  for (wchar_t& c : ext)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return ext;
}

// Both files are opened deny-write so neither can change during the compare. Different sizes end
// it at once; otherwise both are read in 64 KiB blocks.
bool SameContents(const vd::Path& a, const vd::Path& b) {
  vd::File fa(a, vd::OpenMode::Read, vd::Share::DenyWrite);
  vd::File fb(b, vd::OpenMode::Read, vd::Share::DenyWrite);
  if (fa.size() != fb.size()) return false;
  std::vector<char> ba(64 * 1024), bb(64 * 1024);
  for (;;) {
    size_t na = fa.read(ba.data(), ba.size());
    size_t nb = fb.read(bb.data(), bb.size());
    // A short read on only one side counts as different. Two zero-length reads in the same pass
    // mean both reached the end together, so the files are equal.
    if (na != nb || !std::equal(ba.begin(), ba.begin() + static_cast<long>(na), bb.begin())) return false;
    if (na == 0) return true;
  }
}

// A scratch file beside the target, removed again unless it was moved into place.
class TScratchFile {
 public:
  // GetTempFileNameW with 0 creates a new empty file with a unique "vdx" name in the target's own
  // folder, so the later rename or replace stays on one volume. An empty parent means the current
  // directory. If it fails, the constructor throws.
  explicit TScratchFile(const vd::Path& target) {
    std::wstring folder = target.parent_path().wstring();
    if (folder.empty()) folder = L".";
    wchar_t name[MAX_PATH] = {};
    if (!GetTempFileNameW(folder.c_str(), L"vdx", 0, name))
      throw vd::EVeldrinError("Cannot create file " + WideToUtf8(target.wstring()));
    FPath = name;
  }
  // Deletes the scratch file unless Release cleared the path after it was moved into place.
  ~TScratchFile() {
    if (!FPath.empty()) DeleteFileW(FPath.c_str());
  }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;
  const vd::Path& Path() const { return FPath; }
  void Release() { FPath.clear(); }

 private:
  vd::Path FPath;
};

// The Flash control as the properties box sees it.
class TFlashVersion : public IFlashVersionSource {
 public:
  // Gives the properties box the control's Flash version through IFlashVersionSource. It holds a
  // reference, so it must not outlive the control.
  explicit TFlashVersion(TSWFlash& flash) : FFlash(flash) {}
  int FlashVersion() override { return FFlash.FlashVersion(); }

 private:
  TSWFlash& FFlash;
};

}  // namespace

// The header is read into FHeader first; only a valid header lets the control load the file.
// FHeader later gives the stage size and the properties. An invalid file closes the current movie
// before the error is shown.
void TfrmNimbra::OpenSWFFile(const std::wstring& FileName) {
  if (vd::ReadSWFHeader(FileName, FHeader)) {
    SWFlash->SetMovie(FileName);
  } else {
    CloseMovie();
    ErrorBox(FileName + L" 不是有效的Flash文件");
  }
}

void TfrmNimbra::OpenProjectorFile(const std::wstring& ExeName) {
  // Example: "C:\games\demo.exe" gives the target "C:\games\demo.swf".
  vd::Path target = vd::Path(ExeName).replace_extension(L".swf");
  // The movie is extracted beside the projector into a scratch file first, so a different
  // movie that already carries the target's name is only replaced when the user agrees.
  bool written = false;
  {
    TScratchFile scratch(target);
    vd::ExtractSWFFromEXE(ExeName, scratch.Path(), &written);
    if (written) {
      // No existing target: a rename without replace moves the scratch file in. If the rename
      // fails, the destructor deletes the scratch. An existing target with the same bytes is kept
      // and the scratch is dropped. A different one is replaced only on Yes; No returns without
      // opening anything.
      if (!vd::FileExists(target)) {
        if (vd::RenameNoReplace(scratch.Path(), target)) scratch.Release();
      } else if (!SameContents(scratch.Path(), target)) {
        if (ShowMessageBox(target.wstring() + L" 已存在，是否用 " + ExeName + L" 中的动画替换它？",
                           MB_ICONQUESTION | MB_YESNO) != IDYES)
          return;
        vd::ReplaceFileAtomic(scratch.Path(), target);
        scratch.Release();
      }
    }
  }
  // By now the scratch file is gone or has been moved in, and whatever sits at the target path is
  // opened.
  if (vd::FileExists(target))
    OpenSWFFile(target.wstring());
  else
    ErrorBox(ExeName + L" 不是有效的可执行Flash文件");
}

void TfrmNimbra::OpenMovie(const std::wstring& Name) {
  // Drive paths go through the header check; anything else, such as a URL, goes straight to the
  // control with the timer stopped until the load completes.
  if (IsDrivePath(Name)) {
    if (vd::FileExists(Name))
      OpenSWFFile(Name);
    else
      ErrorBox(Name + L" 不存在");
    return;
  }
  tmrNimbra->SetEnabled(false);
  SWFlash->SetMovie(Name);
}

void TfrmNimbra::CloseMovie() { OpenMovie(L"http://"); }

void TfrmNimbra::SWFlashReadyStateChange(int NewState) {
  // Loading resets the view: full screen is left through its own action, the logo replaces the
  // hidden control, and the clip range is cleared through its menu item, which the free edition
  // may lack.
  if (NewState == TSWFlash::rsLoading) {
    if (actViewFullScreen->Checked()) actViewFullScreen->Execute();
    SWFlash->SetVisible(false);
    pnlLogo->SetVisible(true);
    SWFlash->SetBGColor(L"");
    if (mmiPlaybackClip && mmiPlaybackClip->Checked()) mmiPlaybackClip->Click();
    xxtbNimbra->SetPosition(0);
    lblSWFFile1->SetCaption(L"");
    lblPlayProgress1->SetCaption(L"");
  } else if (NewState == TSWFlash::rsComplete) {
    // The logo shows exactly while the control is hidden.
    pnlLogo->SetVisible(false);
    SWFlash->SetVisible(true);
    if (IsDrivePath(SWFlash->Movie())) {
      // Header sizes are capped at 0x7FFF so that the int conversion and the window fitting get a
      // bounded value; for example 0x10000 becomes 32767.
      FStageWidth = static_cast<int>(std::min<uint32_t>(FHeader.Width, 0x7FFF));
      FStageHeight = static_cast<int>(std::min<uint32_t>(FHeader.Height, 0x7FFF));
    } else {
      // No header is read for a URL: the movie keeps the area it came up in.
      FStageWidth = SWFlash->Width();
      FStageHeight = SWFlash->Height();
    }
    FitWindowToMovie();
    if (!FProjectorMode) MRUFiles.AddFile(SWFlash->Movie());
    // Index of the last frame, 0 for an empty movie. Example: 200 frames give a maximum of 199 and
    // a page size of 9.
    int last = std::max(0, SWFlash->TotalFrames() - 1);
    xxtbNimbra->SetMax(last);
    xxtbNimbra->SetPageSize(last / 20);
    FIdleTicks = 0;
    tmrNimbra->SetEnabled(true);
    if (!FProjectorMode) lblSWFFile1->SetCaption(SWFlash->Movie());
  }
  UpdateMovieCommands(NewState);
}

// Sets which commands are enabled: loaded means the control reported completion, local means a
// drive path. Projector mode also disables the commands that give the movie away. The first loop
// expects all three items to exist; the second skips items the free edition leaves out.
void TfrmNimbra::UpdateMovieCommands(int NewState) {
  bool loaded = NewState == TSWFlash::rsComplete;
  bool local = IsDrivePath(SWFlash->Movie());
  const bool own = !FProjectorMode;
  for (TMenuItem* item : {mmiFileSaveAs, mmiToolsScrSaver, mmiToolsKovalt}) item->SetEnabled(local && loaded && own);
  actFileProperties->SetEnabled(local && loaded);
  mmiFileClose->SetEnabled(loaded && own);
  for (TMenuItem* item : {mmiViewQuality, mmiPlaybackGoto, mmiPlaybackClip, mmiToolsSnapShot})
    if (item) item->SetEnabled(loaded);
  xxtbNimbra->SetEnabled(loaded);
  actFavoritesAdd->SetEnabled(loaded && own);
  alNimbra->SetCategoryEnabled(L"Playback", loaded);
  alNimbra->SetCategoryEnabled(L"View", loaded);
}

void TfrmNimbra::tmrNimbraTimer(TComponent*) {
  // Each tick, in order: loop back at the clip end, step one page per tick while a step button is
  // held (page 9 at frame 50 goes to 41), sync the track bar, update the progress text, restart in
  // movie mode, and count idle ticks in full screen.
  if (xxtbNimbra->SelRange() && SWFlash->FrameNum() >= xxtbNimbra->SelEnd()) SWFlash->GotoFrame(xxtbNimbra->SelStart());
  if (FBackHeld) SWFlash->GotoFrame(xxtbNimbra->Position() - xxtbNimbra->PageSize());
  if (FForwardHeld) SWFlash->GotoFrame(xxtbNimbra->Position() + xxtbNimbra->PageSize());
  xxtbNimbra->SetPosition(SWFlash->FrameNum());
  // Set only when it reads differently: every change repaints the label.
  const std::wstring progress = FormatW(L"%u / %u 帧", static_cast<unsigned>(std::max(0, SWFlash->FrameNum())),
                                        static_cast<unsigned>(std::max(0, SWFlash->TotalFrames() - 1)));
  if (progress != lblPlayProgress1->Caption()) lblPlayProgress1->SetCaption(progress);
  // Play mode 1 is movie mode, set by the menu item with Tag 1: a stopped movie is started again.
  if (!SWFlash->IsPlaying() && FPlayMode == 1) SWFlash->Play();
  if (actViewFullScreen->Checked()) {
    ++FIdleTicks;
    // In full screen the cursor is hidden from the third tick on; FIdleTicks is reset on each
    // load.
    if (FIdleTicks >= 3) SetCursorShown(false);
  }
}

void TfrmNimbra::actFileOpenLocalAccept(TComponent*) {
  const std::wstring& name = actFileOpenLocal->Dialog.FileName;
  // Only .swf and .exe are opened; any other extension is ignored without a message.
  std::wstring ext = LowerExt(name);
  if (ext == L".swf")
    OpenSWFFile(name);
  else if (ext == L".exe")
    OpenProjectorFile(name);
}

void TfrmNimbra::actFileOpenURLExecute(TComponent*) {
  std::wstring url;
  if (Input(L"打开 URL(例如：http://www.veldrin.cn/movies/demo.swf)", url) && !url.empty()) OpenMovie(url);
}

void TfrmNimbra::mmiFileCloseClick(TComponent*) { CloseMovie(); }

void TfrmNimbra::MRUFilesClick(vd::TMRUFiles*, const std::wstring& FileName) { OpenMovie(FileName); }

void TfrmNimbra::mmiFileMRUClearClick(TComponent*) { MRUFiles.Clear(); }

// Pauses a playing movie and resumes a paused one.
void TfrmNimbra::actPlaybackPlayPauseExecute(TComponent*) { SWFlash->SetPlaying(!SWFlash->Playing()); }

void TfrmNimbra::actPlaybackStopExecute(TComponent*) {
  // Rewind comes before the stop, so stopping leaves the first frame on screen.
  SWFlash->Rewind();
  SWFlash->StopPlay();
}

void TfrmNimbra::actPlaybackRewindExecute(TComponent*) {
  // With a clip range, rewinding starts from the clip start instead of frame 0.
  if (xxtbNimbra->SelRange())
    SWFlash->GotoFrame(xxtbNimbra->SelStart());
  else
    SWFlash->Rewind();
  SWFlash->Play();
}

void TfrmNimbra::actPlaybackGotoEndExecute(TComponent*) { SWFlash->GotoFrame(SWFlash->TotalFrames() - 1); }

void TfrmNimbra::actPlaybackBackExecute(TComponent*) { SWFlash->Back(); }

void TfrmNimbra::actPlaybackForwardExecute(TComponent*) { SWFlash->Forward(); }

// The held flags are only read by the timer, which steps one page per tick until the button is
// released.
void TfrmNimbra::tbtnPlaybackBackMouseDown(TComponent*) { FBackHeld = true; }

void TfrmNimbra::tbtnPlaybackBackMouseUp(TComponent*) { FBackHeld = false; }

void TfrmNimbra::tbtnPlaybackForwardMouseDown(TComponent*) { FForwardHeld = true; }

void TfrmNimbra::tbtnPlaybackForwardMouseUp(TComponent*) { FForwardHeld = false; }

void TfrmNimbra::xxtbNimbraScroll(TComponent*) { SWFlash->GotoFrame(xxtbNimbra->Position()); }

void TfrmNimbra::mmiPlaybackGotoClick(TComponent*) {
  std::wstring text;
  unsigned last = static_cast<unsigned>(std::max(0, SWFlash->TotalFrames() - 1));
  // Text that is not a number goes to frame 0 through StrToIntDef's default; the range shown in
  // the prompt is not checked here.
  if (Input(FormatW(L"输入要跳转到第几帧(从 0-%u 帧)", last), text) && !text.empty())
    SWFlash->GotoFrame(vd::StrToIntDef(WideToUtf8(text), 0));
}

void TfrmNimbra::mmiPlaybackClipClick(TComponent*) {
  // The handler reads the check state after the click: unchecked drops the selection, checked asks
  // for a range, and Cancel removes the check again.
  if (!mmiPlaybackClip->Checked()) {
    xxtbNimbra->SetSelRange(false);
    return;
  }
  // The dialog gets the last frame index as its upper bound and this window as its owner.
  auto dlg = ui::CreateForm<TfrmClip>(std::max(0, SWFlash->TotalFrames() - 1), Handle());
  dlg->ErrorBox = [this](const std::wstring& text) { ErrorBox(text); };
  if (ShowDialog(*dlg) == mrOk) {
    // The range is read as the dialog checked it: an end that is not a number is the last frame.
    xxtbNimbra->SetSelRange(true);
    xxtbNimbra->SetSelStart(dlg->ClipStart());
    xxtbNimbra->SetSelEnd(dlg->ClipEnd());
  } else {
    mmiPlaybackClip->SetChecked(false);
  }
}

void TfrmNimbra::actPlaybackModeExecute(TComponent*) {
  // Which menu item fired the action decides the mode: Tag 1 is movie mode and any other tag is
  // normal mode. The main-menu and context-menu copies are kept checked alike.
  auto* source = dynamic_cast<TMenuItem*>(actPlaybackMode->ActionComponent());
  if (!source) return;
  FPlayMode = static_cast<uint8_t>(source->Tag == 1 ? 1 : 0);
  mmiPlaybackNormalMode->SetChecked(FPlayMode == 0);
  mmiPlaybackNormalMode2->SetChecked(mmiPlaybackNormalMode->Checked());
  mmiPlaybackMovieMode->SetChecked(FPlayMode == 1);
  mmiPlaybackMovieMode2->SetChecked(mmiPlaybackMovieMode->Checked());
}

void TfrmNimbra::mmiFileSaveAsClick(TComponent*) {
  TSaveDialog dlg(TOpenDialogArgs{.Filter = L"Flash动画(*.swf)|*.swf"});
  if (!RunFileDialog(dlg)) return;
  // Copying a file onto itself would only destroy it.
  if (dlg.FileName.empty() || lstrcmpiW(dlg.FileName.c_str(), SWFlash->Movie().c_str()) == 0) return;
  // FALSE lets the copy overwrite an existing file at the chosen name.
  CopyFileW(SWFlash->Movie().c_str(), dlg.FileName.c_str(), FALSE);
}

void TfrmNimbra::actFilePropertiesExecute(TComponent*) {
  auto dlg = ui::CreateForm<TfrmProperties>();
  TFlashVersion version(*SWFlash);
  const std::wstring& movie = SWFlash->Movie();
  // The file name is passed only if it exists on disk. The header is the one read by the last
  // local open. The version adapter lives on the stack for as long as the modal dialog runs.
  dlg->Fill(vd::FileExists(movie) ? movie : std::wstring(), FHeader, version);
  ShowDialog(*dlg);
}

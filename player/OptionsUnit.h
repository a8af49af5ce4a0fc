// Nimbra's user options: the recent-files look, the playlist panel at start-up, the policy
// for a movie's "exec" command and how snapshots are saved. Loaded once at start-up and
// saved once at exit, in the settings root.
#pragma once

#include <string>

namespace vd {

// Policies for a movie's "exec" command.
enum : int { fsExecAllow = 0, fsExecAsk = 1, fsExecForbid = 2 };
// Automatic snapshot formats, the index into the snapshot extensions.
enum : int { ssfBMP = 0, ssfGIF = 1, ssfJPG = 2 };

class TOptions {
 public:
  // Reads the eight values from the settings section `Section` (the product name in the
  // program; tests pass a scratch section). A missing value gives its default.
  explicit TOptions(const std::wstring& Section);
  TOptions(const TOptions&) = delete;
  TOptions& operator=(const TOptions&) = delete;

  // Writes the eight values back, in the order they are read. Throws EVeldrinError when the
  // registry refuses a write.
  void Save() const;

  int MRUMax = 9;  // always within 1..255, the range of the recent-files component
  bool MRUFullPath = false;
  bool MRUNumbered = true;
  bool ShowPlayListAtStartup = true;
  int SecurityFSCommandExec = fsExecAsk;
  bool SnapShotAutoSave = false;
  int SnapShotFormat = ssfBMP;  // always within ssfBMP..ssfJPG
  std::wstring SnapShotPath{};  // always ends with a backslash

  const std::wstring& Section() const { return FSection; }

 private:
  std::wstring FSection;
};

// The single instance; exists between CreateOptions and FreeOptions.
extern TOptions* Options;

// At start-up, after InitSettingsRoot and before the main window: loads the options from
// the section AppProductName.
void CreateOptions();
// At exit, after the message loop: saves the options and frees them. The object is freed
// also when saving throws; the exception then goes on to the caller.
void FreeOptions();

// Bounds the options keep, for values from the registry and from the options dialog.
int ClampMRUMax(int value);
// A folder with a trailing backslash; an empty text gives the program folder.
std::wstring SnapShotFolder(const std::wstring& text);

}  // namespace vd

// Nimbra's options in the settings root.
#include "OptionsUnit.h"

#include <algorithm>
#include <memory>

#include "components/Init.h"

namespace vd {

// Owns the single instance. CreateOptions replaces it and FreeOptions releases it, and it is null
// outside that span.
TOptions* Options = nullptr;

namespace {

const wchar_t kMRUMax[] = L"MRUMax";
const wchar_t kMRUFullPath[] = L"MRUFullPath";
const wchar_t kMRUNumbered[] = L"MRUNumbered";
const wchar_t kShowPlayListAtStartup[] = L"ShowPlayListAtStartup";
const wchar_t kSecurityFSCommandExec[] = L"SecurityFSCommandExec";
const wchar_t kSnapShotAutoSave[] = L"SnapShotAutoSave";
const wchar_t kSnapShotPath[] = L"SnapShotPath";
const wchar_t kSnapShotFormat[] = L"SnapShotFormat";

}  // namespace

// Keeps MRUMax within 1..255 whatever the registry or the dialog hands in: 0 gives 1, 300 gives
// 255, and 9 stays 9.
int ClampMRUMax(int value) { return std::clamp(value, 1, 255); }

std::wstring SnapShotFolder(const std::wstring& text) {
  if (text.empty()) return AppDir;
  if (text.back() == L'\\') return text;
  return text + L'\\';
}

// Each value is read with the same default as its member initialiser, so a missing key leaves the
// field as declared. The settings object lives only as long as this constructor.
TOptions::TOptions(const std::wstring& Section) : FSection(Section) {
  std::unique_ptr<TRegIniFile> reg = OpenSettings();
  MRUMax = ClampMRUMax(reg->ReadInteger(FSection, kMRUMax, 9));
  MRUFullPath = reg->ReadBool(FSection, kMRUFullPath, false);
  MRUNumbered = reg->ReadBool(FSection, kMRUNumbered, true);
  ShowPlayListAtStartup = reg->ReadBool(FSection, kShowPlayListAtStartup, true);
  // A fresh install asks before a movie may start a program; a stored choice stands.
  SecurityFSCommandExec = reg->ReadInteger(FSection, kSecurityFSCommandExec, fsExecAsk);
  SnapShotAutoSave = reg->ReadBool(FSection, kSnapShotAutoSave, false);
  // The stored path goes through SnapShotFolder, so an empty stored string becomes AppDir and the
  // trailing backslash holds after loading.
  SnapShotPath = SnapShotFolder(reg->ReadString(FSection, kSnapShotPath, AppDir));
  // The format indexes the snapshot extensions: an unknown one falls back to BMP.
  SnapShotFormat = reg->ReadInteger(FSection, kSnapShotFormat, ssfBMP);
  if (SnapShotFormat < ssfBMP || SnapShotFormat > ssfJPG) SnapShotFormat = ssfBMP;
}

// Writes each field as it stands now, without clamping again, so bounds only hold as far as the
// code that set the fields kept them.
void TOptions::Save() const {
  std::unique_ptr<TRegIniFile> reg = OpenSettings();
  reg->WriteInteger(FSection, kMRUMax, MRUMax);
  reg->WriteBool(FSection, kMRUFullPath, MRUFullPath);
  reg->WriteBool(FSection, kMRUNumbered, MRUNumbered);
  reg->WriteBool(FSection, kShowPlayListAtStartup, ShowPlayListAtStartup);
  reg->WriteInteger(FSection, kSecurityFSCommandExec, SecurityFSCommandExec);
  reg->WriteBool(FSection, kSnapShotAutoSave, SnapShotAutoSave);
  reg->WriteString(FSection, kSnapShotPath, SnapShotPath);
  reg->WriteInteger(FSection, kSnapShotFormat, SnapShotFormat);
}

// Deleting first lets a second call replace the instance without leaking it. Options is null while
// the new object is read, so a throwing constructor leaves it null.
void CreateOptions() {
  delete Options;
  Options = nullptr;
  Options = new TOptions(AppProductName);
}

// The unique_ptr takes the object and Options is cleared before Save runs. Because of that, a
// throw from Save or a second call cannot free the object twice, and with no instance nothing is
// saved.
void FreeOptions() {
  std::unique_ptr<TOptions> options(Options);
  Options = nullptr;
  if (options) options->Save();
}

}  // namespace vd

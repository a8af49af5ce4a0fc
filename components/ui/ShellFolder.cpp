// Shell namespace objects.
#include "ui/ShellFolder.h"

#include <ole2.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace ui {

void EnsureComApartment() {
  // OLE rather than bare COM: the shell's copy and cut verbs hand their files to the OLE
  // clipboard, which needs it. A thread that already joined an apartment keeps it.
  thread_local bool done = [] {
    if (FAILED(OleInitialize(nullptr))) CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return true;
  }();
  (void)done;
}

IShellFolder* DesktopShellFolder() {
  EnsureComApartment();
  // Initialised once per process by the first caller. If SHGetDesktopFolder fails, the value stays
  // null for the rest of the process.
  static IShellFolder* desktop = [] {
    IShellFolder* f = nullptr;
    SHGetDesktopFolder(&f);
    return f;
  }();
  return desktop;
}

std::wstring StrRetToString(STRRET& value, PCUITEMID_CHILD child) {
  wchar_t* text = nullptr;
  // The shell allocates the text with the COM task allocator, so it is freed here after the copy.
  // Failure gives an empty string.
  if (FAILED(StrRetToStrW(&value, child, &text)) || !text) return {};
  std::wstring s = text;
  CoTaskMemFree(text);
  return s;
}

TShellFolder::TShellFolder(PIDLIST_ABSOLUTE Absolute) : FAbsolute(Absolute) {}

// The AddRef balances the Release in the destructor; the caller keeps its own reference.
TShellFolder::TShellFolder(PIDLIST_ABSOLUTE Absolute, IShellFolder* Parent)
    : FAbsolute(Absolute), FParent(Parent) {
  if (FParent) FParent->AddRef();
}

TShellFolder::~TShellFolder() {
  if (FParent) FParent->Release();
  CoTaskMemFree(FAbsolute);
}

// Clones the list, so the caller keeps its own.
std::unique_ptr<TShellFolder> TShellFolder::FromID(PCIDLIST_ABSOLUTE Absolute) {
  PIDLIST_ABSOLUTE copy = ILCloneFull(Absolute);
  if (!copy) return nullptr;
  return std::make_unique<TShellFolder>(copy);
}

std::unique_ptr<TShellFolder> TShellFolder::FromPath(const std::wstring& Path) {
  IShellFolder* desktop = DesktopShellFolder();
  // An empty path gives null, not the Desktop.
  if (!desktop || Path.empty()) return nullptr;
  // ParseDisplayName takes a non-const string, hence the copy. Parsing from the Desktop yields a
  // list that is already absolute.
  std::wstring name = Path;
  PIDLIST_RELATIVE id = nullptr;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &id, nullptr)) ||
      !id)
    return nullptr;
  return std::make_unique<TShellFolder>(reinterpret_cast<PIDLIST_ABSOLUTE>(id));
}

std::unique_ptr<TShellFolder> TShellFolder::Desktop() {
  EnsureComApartment();
  PIDLIST_ABSOLUTE id = nullptr;
  // CSIDL_DESKTOP gives the empty list, which IsDesktop recognises.
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &id)) || !id) return nullptr;
  return std::make_unique<TShellFolder>(id);
}

bool TShellFolder::IsDesktop() const { return ILIsEmpty(FAbsolute); }

// For the Desktop, the parent is the Desktop itself, AddRef'd so the destructor's Release
// balances. If SHBindToParent fails, FParent stays null and the next call tries again.
void TShellFolder::BindParent() const {
  if (FParent) return;
  if (IsDesktop()) {
    FParent = DesktopShellFolder();
    if (FParent) FParent->AddRef();
    return;
  }
  IShellFolder* parent = nullptr;
  if (SUCCEEDED(
          SHBindToParent(FAbsolute, IID_IShellFolder, reinterpret_cast<void**>(&parent), nullptr)))
    FParent = parent;
}

PCUITEMID_CHILD TShellFolder::RelativeID() const {
  return reinterpret_cast<PCUITEMID_CHILD>(ILFindLastID(FAbsolute));
}

IShellFolder* TShellFolder::ParentShellFolder() const {
  BindParent();
  return FParent;
}

// The Desktop is AddRef'd because the caller releases what it gets. Any other object is bound from
// the Desktop with its full list.
IShellFolder* TShellFolder::BindAsFolder() const {
  IShellFolder* desktop = DesktopShellFolder();
  if (!desktop) return nullptr;
  if (IsDesktop()) {
    desktop->AddRef();
    return desktop;
  }
  IShellFolder* folder = nullptr;
  if (FAILED(desktop->BindToObject(FAbsolute, nullptr, IID_IShellFolder,
                                   reinterpret_cast<void**>(&folder))))
    return nullptr;
  return folder;
}

std::wstring TShellFolder::PathName() const {
  // Through the parent when it is bound already: the Desktop would bind every folder on
  // the way down again for each object of a large folder.
  if (FParent && !IsDesktop()) {
    STRRET name{};
    if (SUCCEEDED(FParent->GetDisplayNameOf(RelativeID(), SHGDN_NORMAL | SHGDN_FORPARSING, &name)))
      return StrRetToString(name, RelativeID());
  }
  IShellFolder* desktop = DesktopShellFolder();
  if (!desktop) return {};
  STRRET name{};
  if (FAILED(desktop->GetDisplayNameOf(FAbsolute, SHGDN_NORMAL | SHGDN_FORPARSING, &name)))
    return {};
  return StrRetToString(name, reinterpret_cast<PCUITEMID_CHILD>(FAbsolute));
}

std::wstring TShellFolder::DisplayName() const {
  IShellFolder* parent = ParentShellFolder();
  if (!parent) return {};
  STRRET name{};
  if (FAILED(parent->GetDisplayNameOf(RelativeID(), SHGDN_INFOLDER, &name))) return {};
  return StrRetToString(name, RelativeID());
}

// FAsked records which bits were already requested. The shell is asked again, for the whole mask,
// only when some requested bit is new. For example, after Attributes(SFGAO_FOLDER), a call with
// SFGAO_FOLDER|SFGAO_STREAM asks again. A failed query still marks its bits as asked, so they read
// as 0 from then on.
ULONG TShellFolder::Attributes(ULONG Mask) const {
  if ((FAsked & Mask) != Mask) {
    IShellFolder* parent = ParentShellFolder();
    ULONG flags = Mask;
    PCUITEMID_CHILD child = RelativeID();
    if (parent && SUCCEEDED(parent->GetAttributesOf(1, &child, &flags))) {
      FAttributes = (FAttributes & ~Mask) | (flags & Mask);
    }
    FAsked |= Mask;
  }
  return FAttributes & Mask;
}

bool TShellFolder::IsFolder() const { return IsDesktop() || Attributes(SFGAO_FOLDER) != 0; }
bool TShellFolder::IsFileSystem() const { return Attributes(SFGAO_FILESYSTEM) != 0; }
bool TShellFolder::HasSubFolder() const { return Attributes(SFGAO_HASSUBFOLDER) != 0; }

// A zip archive reports both FOLDER and STREAM, so it yields false.
bool TShellFolder::IsNavigableFolder() const {
  if (IsDesktop()) return true;
  const ULONG a = Attributes(SFGAO_FOLDER | SFGAO_STREAM);
  return (a & SFGAO_FOLDER) && !(a & SFGAO_STREAM);
}

int TShellFolder::IconIndex(bool Open) const {
  SHFILEINFOW info{};
  // SHGFI_PIDL makes SHGetFileInfoW read the pointer as an item identifier list, not a path.
  UINT flags = SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (Open ? SHGFI_OPENICON : 0);
  if (!SHGetFileInfoW(reinterpret_cast<LPCWSTR>(FAbsolute), 0, &info, sizeof info, flags))
    return -1;
  return info.iIcon;
}

HIMAGELIST SystemImageList(bool Large) {
  EnsureComApartment();
  // With SHGFI_SYSICONINDEX, the return value is the system image list handle itself.
  SHFILEINFOW info{};
  // Asking by attributes of a made-up name gives the list without touching any disk.
  return reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(
      L"C:\\", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
      SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | (Large ? SHGFI_LARGEICON : SHGFI_SMALLICON)));
}

}  // namespace ui

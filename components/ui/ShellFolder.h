// One object of the shell namespace (a folder, a file, a virtual object such as a control
// panel item), held by its absolute item identifier list. The shell tree and the shell list
// hand these to their owners, who run shell verbs on them or read their paths.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <memory>
#include <string>

namespace ui {

// Joins the calling thread to an OLE apartment once (single-threaded, as the shell's objects
// and the OLE clipboard need) and keeps it for the thread's life.
void EnsureComApartment();

// The Desktop, the root of the namespace. Never released.
IShellFolder* DesktopShellFolder();

// Text of a display name the shell returned; frees what the shell allocated.
std::wstring StrRetToString(STRRET& value, PCUITEMID_CHILD child);

class TShellFolder {
 public:
  // Takes ownership of Absolute (allocated by the shell's allocator). An empty list is the
  // Desktop itself.
  explicit TShellFolder(PIDLIST_ABSOLUTE Absolute);
  // The same with the parent folder already bound (a list reading one folder's children
  // binds that folder once, not once per child).
  TShellFolder(PIDLIST_ABSOLUTE Absolute, IShellFolder* Parent);
  ~TShellFolder();
  TShellFolder(const TShellFolder&) = delete;
  TShellFolder& operator=(const TShellFolder&) = delete;

  // A copy of an absolute identifier list (nullptr when it fails).
  static std::unique_ptr<TShellFolder> FromID(PCIDLIST_ABSOLUTE Absolute);
  // The object a parsing name (a file-system path) names; nullptr when the shell does not
  // know it.
  static std::unique_ptr<TShellFolder> FromPath(const std::wstring& Path);
  static std::unique_ptr<TShellFolder> Desktop();

  PCIDLIST_ABSOLUTE AbsoluteID() const { return FAbsolute; }
  // The last item of the list: the object's own identifier in its parent folder.
  PCUITEMID_CHILD RelativeID() const;
  // The folder that holds the object (the Desktop for the Desktop's own items and for the
  // Desktop itself). Not AddRef'd for the caller.
  IShellFolder* ParentShellFolder() const;
  // The object bound as a folder, for its children; nullptr for a non-folder. AddRef'd.
  IShellFolder* BindAsFolder() const;

  // Full parsing name: a file-system path for file-system objects, "::{CLSID}" forms or
  // the shell's own text for virtual ones.
  std::wstring PathName() const;
  // Name as the shell shows it inside its folder.
  std::wstring DisplayName() const;
  // SFGAO_* flags, asked for the given mask and cached once asked.
  ULONG Attributes(ULONG Mask) const;
  bool IsFolder() const;
  bool IsFileSystem() const;
  bool HasSubFolder() const;
  // A folder in the file-manager sense: zip archives and the like are SFGAO_FOLDER and
  // SFGAO_STREAM at once and are not.
  bool IsNavigableFolder() const;
  bool IsDesktop() const;

  // Indexes into the system image lists (small and large share them); -1 when unknown.
  int IconIndex(bool Open = false) const;

 private:
  void BindParent() const;
  PIDLIST_ABSOLUTE FAbsolute;
  mutable IShellFolder* FParent = nullptr;
  mutable ULONG FAsked = 0, FAttributes = 0;
};

// Handles of the system image lists; not to be destroyed.
HIMAGELIST SystemImageList(bool Large);

}  // namespace ui

// TPlayListView: turns a report-style list view into a list of movies and reads and
// writes it as a playlist file (".vdl", a profile file in the ANSI code page).
//
// The entries are the list view's items: with a title column the caption is the
// title and the first sub-item the file name or web address; without one the
// caption is the file name. The component keeps no list of its own.
//
// Wiring by the owner form: create the list view, set ListView, ColTitle,
// ColFileName and FileName, then call Loaded(). In the form's WM_DESTROY, before
// the form's own clean-up and while the list view still exists, call
// OwnerFormDestroy(); with several components, call them newest first.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vd {

class TPlayListView {
 public:
  using TNotifyEvent = std::function<void(TPlayListView* Sender)>;

  TPlayListView() = default;
  TPlayListView(const TPlayListView&) = delete;
  TPlayListView& operator=(const TPlayListView&) = delete;

  HWND ListView() const { return FListView; }
  void SetListView(HWND Value);
  const std::wstring& ColTitle() const { return FColTitle; }
  void SetColTitle(const std::wstring& Value);
  const std::wstring& ColFileName() const { return FColFileName; }
  void SetColFileName(const std::wstring& Value);
  // A playlist in the program folder, loaded by Loaded and saved by OwnerFormDestroy.
  const std::wstring& FileName() const { return FFileName; }
  void SetFileName(const std::wstring& Value) { FFileName = Value; }

  // Fired after operations that change the number of entries.
  TNotifyEvent OnChange;

  void Loaded();
  void OwnerFormDestroy();

  int Count() const;
  std::wstring EntryTitle(int Index) const;  // empty without a title column
  std::wstring EntryFileName(int Index) const;

  void AddEntry(const std::wstring& Title, const std::wstring& FileName);
  void AddFiles(const std::vector<std::wstring>& Strings);
  void AddFolder(const std::wstring& Path);
  void AddFile(const std::wstring& FileName);
  void DeleteSelected();
  void Crop();
  void Clear();
  void DeleteDead();
  void SelectAll();
  void SelectNone();
  void InvertSelection();
  void Sort();
  void Reverse();
  void Shuffle();
  void MoveUp();
  void MoveDown();
  void SwapEntries(int A, int B);
  // Does nothing when the file does not exist. Throws EVeldrinError for a name the
  // ANSI code page cannot spell; OnChange fires in any case once the file was found.
  void LoadFromFile(const std::wstring& Name);
  // Throws EVeldrinError "Unable to write to <Name>" and leaves the file as it was
  // when it cannot be written.
  void SaveToFile(const std::wstring& Name);

 private:
  bool HasTitleColumn() const { return !FColTitle.empty(); }
  void RebuildColumns();
  void DoChange();
  std::wstring ItemText(int Index, int SubItem) const;
  void SetItemText(int Index, int SubItem, const std::wstring& Text);
  bool IsSelected(int Index) const;
  void SetSelected(int Index, bool Selected);

  HWND FListView = nullptr;
  std::wstring FColTitle, FColFileName, FFileName;
};

// The title an entry gets when it is added without one: the name's last part
// (after the last backslash or colon) without its extension.
std::wstring DefaultTitle(const std::wstring& FileName);

// The program's one pseudo-random generator: state := state * 134775813 + 1
// (mod 2^32), starting from 0 and never seeded from the clock; Random(n) is the high
// 32 bits of state * n, a number in 0 .. n-1.
std::uint32_t Random(std::uint32_t Range);
std::uint32_t RandSeed();
void SetRandSeed(std::uint32_t Seed);

}  // namespace vd

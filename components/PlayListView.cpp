// TPlayListView: the list operations over the list view's items and the .vdl file.
#include "PlayListView.h"

#include <commctrl.h>

#include <algorithm>
#include <string_view>

#include "ProfileFile.h"
#include "platform/Error.h"

namespace vd {
namespace {

// Shared by Random, RandSeed and SetRandSeed; it starts at 0, so Shuffle gives the same order on
// every run until SetRandSeed is called.
std::uint32_t gRandSeed = 0;

constexpr int kFileColumn = 1;  // the file name's sub-item when there is a title column
// The longest value ReadValue returns, in bytes; its buffer holds one more for the terminator.
constexpr DWORD kMaxValueChars = 2047;

bool EndsWithSwf(const std::wstring& name) {
  // Compares the last four characters ordinally, ignoring case, so "A.SWF" matches and a
  // three-character "swf" does not.
  return name.size() >= 4 &&
         CompareStringOrdinal(name.c_str() + name.size() - 4, 4, L".swf", 4, TRUE) == CSTR_EQUAL;
}

// Any "://" counts whatever the scheme; DeleteDead keeps such entries unchecked.
bool IsWebAddress(const std::wstring& name) { return name.find(L"://") != std::wstring::npos; }

// Folders count as not existing.
bool IsExistingFile(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "Title3" etc.; the names the profile functions compare without regard to case.
std::string Key(const char* prefix, long long index) { return prefix + std::to_string(index); }

// The entry count as written by a person or another program: decimal, else 0.
long long ParseCount(const std::string& text) {
  // "+12" gives 12 and "-3" gives -3, while "12a", "" and "+" give 0; the limit check after each
  // digit stops at 2147483647 before long long can overflow, so "3000000000" gives 0.
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  if (pos == text.size()) return 0;
  long long value = 0;
  for (; pos < text.size(); ++pos) {
    if (text[pos] < '0' || text[pos] > '9') return 0;
    value = value * 10 + (text[pos] - '0');
    if (value > 0x7FFFFFFF) return 0;
  }
  return negative ? -value : value;
}

std::string ReadValue(const char* section, const std::string& key, const std::string& file) {
  char buf[kMaxValueChars + 1] = {};  // the cut may leave bytes unwritten
  // n counts the characters copied without the terminator; strnlen bounds the result by it and by
  // kMaxValueChars.
  const DWORD n = GetPrivateProfileStringA(section, key.c_str(), "", buf, sizeof buf, file.c_str());
  std::string value(buf, strnlen(buf, std::min<DWORD>(n, kMaxValueChars)));
  // The cut at 2047 bytes may fall inside a double-byte character: drop its lead byte.
  if (value.size() == kMaxValueChars) {
    // Stepping from the start by lead bytes finds where the last character begins; overshooting
    // the end means the final byte is a lone lead byte. With 2046 single-byte characters and then
    // a lead byte, pos reaches 2048 and that byte is dropped.
    std::size_t pos = 0;
    while (pos < value.size()) pos += IsDBCSLeadByte(static_cast<BYTE>(value[pos])) ? 2 : 1;
    if (pos > value.size()) value.pop_back();
  }
  return value;
}

// The n of the keys "File<n>" in the section, ascending: loading visits only these, so a
// damaged or hand-written count (or one key "File2000000000") cannot make it loop billions
// of times.
std::vector<long long> FileIndices(const std::string& file) {
  std::vector<char> buf(4096);
  DWORD n;
  for (;;) {
    // With a null key the call returns all key names, each null-terminated; a too-small buffer
    // yields size - 2, so growing stops once the result is shorter or the buffer reaches 256 MiB.
    n = GetPrivateProfileStringA("playlist", nullptr, "", buf.data(),
                                 static_cast<DWORD>(buf.size()), file.c_str());
    if (n + 2 < buf.size() || buf.size() >= (1u << 28)) break;
    buf.resize(buf.size() * 4);
  }
  std::vector<long long> indices;
  // The list of names ends at an empty name; the loop also stops at n.
  for (std::size_t pos = 0; pos < n && buf[pos] != '\0';) {
    const std::string key(buf.data() + pos);
    pos += key.size() + 1;
    // The prefix "File" is matched without regard to case and must be followed by at least one
    // character.
    if (key.size() < 5 ||
        CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, key.c_str(), 4, "File", 4) != CSTR_EQUAL)
      continue;
    const std::string digits = key.substr(4);
    // At most ten digits, so stoll cannot overflow.
    if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    if (digits.size() > 1 && digits[0] == '0') continue;  // "File01" is not the key of entry 1
    indices.push_back(std::stoll(digits));
  }
  // Duplicates arise because "file3" and "FILE3" share an index; the keys "File0", "file2",
  // "File02" and "FileX" give {0, 2}.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

// A value the profile functions give back unchanged: they trim blanks around a
// value and strip one pair of enclosing quotes, so such values get a pair of
// quotes of their own; a line break would end the line, so it becomes a space.
std::string Protected(std::string value) {
  std::replace(value.begin(), value.end(), '\r', ' ');
  std::replace(value.begin(), value.end(), '\n', ' ');
  if (value.empty()) return value;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  // A value with outer blanks or matching outer quotes gets one more pair: 'x' is written as "'x'"
  // and read back as 'x', and " a" is written as " a" in double quotes.
  if (blank(value.front()) || blank(value.back()) || quoted) return '"' + value + '"';
  return value;
}

int CALLBACK CompareCaptions(LPARAM a, LPARAM b, LPARAM captions) {
  // Each item's lParam is its position before the sort, set by Sort, and indexes the ANSI
  // captions; lstrcmpA compares with case.
  const auto& all = *reinterpret_cast<const std::vector<std::string>*>(captions);
  return lstrcmpA(all[a].c_str(), all[b].c_str());
}

}  // namespace

// A linear congruential step modulo 2^32, then the top 32 bits of seed times Range give a value in
// [0, Range); Range 0 returns 0. From seed 0 the step gives 1, and Random(10) returns (1 × 10) >>
// 32 = 0.
std::uint32_t Random(std::uint32_t Range) {
  gRandSeed = gRandSeed * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(gRandSeed) * Range) >> 32);
}

std::uint32_t RandSeed() { return gRandSeed; }

void SetRandSeed(std::uint32_t Seed) { gRandSeed = Seed; }

// "C:\m\intro.v2.swf" gives "intro.v2"; a name without a dot is kept whole, and ".swf" gives an
// empty title.
std::wstring DefaultTitle(const std::wstring& FileName) {
  const std::size_t sep = FileName.find_last_of(L"\\:");
  std::wstring last = sep == std::wstring::npos ? FileName : FileName.substr(sep + 1);
  const std::size_t dot = last.rfind(L'.');
  if (dot != std::wstring::npos) last.erase(dot);
  return last;
}

void TPlayListView::SetListView(HWND Value) {
  if (Value == FListView) return;
  FListView = Value;
  RebuildColumns();
}

void TPlayListView::SetColTitle(const std::wstring& Value) {
  if (Value == FColTitle) return;
  FColTitle = Value;
  RebuildColumns();
}

void TPlayListView::SetColFileName(const std::wstring& Value) {
  if (Value == FColFileName) return;
  FColFileName = Value;
  RebuildColumns();
}

void TPlayListView::Loaded() {
  // Loading and saving both need a list view and a file name; the path is relative to the program
  // folder.
  if (FListView && !FFileName.empty()) LoadFromFile(ProgramFolder() + FFileName);
}

void TPlayListView::OwnerFormDestroy() {
  if (FListView && !FFileName.empty()) SaveToFile(ProgramFolder() + FFileName);
}

void TPlayListView::RebuildColumns() {
  if (!FListView) return;
  // Deleting column 0 until the call fails removes every column.
  while (ListView_DeleteColumn(FListView, 0)) {
  }
  int columns = 0;
  auto add = [this, &columns](const std::wstring& caption, int width) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(caption.c_str());
    column.cx = width;
    SendMessageW(FListView, LVM_INSERTCOLUMNW, columns++, reinterpret_cast<LPARAM>(&column));
  };
  // Title column first, then file names; with only a title, a zero-width column holds the names,
  // and with neither caption no columns are added.
  if (!FColTitle.empty()) add(FColTitle, 150);
  if (!FColFileName.empty()) {
    add(FColFileName, 300);
  } else if (!FColTitle.empty()) {
    add(L"", 0);  // the file names are the first sub-items and need a column to live in
  }
}

void TPlayListView::DoChange() {
  if (OnChange) OnChange(this);
}

int TPlayListView::Count() const {
  return FListView ? static_cast<int>(ListView_GetItemCount(FListView)) : 0;
}

std::wstring TPlayListView::ItemText(int Index, int SubItem) const {
  std::wstring text(260, L'\0');
  for (;;) {
    LVITEMW item{};
    item.iSubItem = SubItem;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    const int n = static_cast<int>(
        SendMessageW(FListView, LVM_GETITEMTEXTW, Index, reinterpret_cast<LPARAM>(&item)));
    // The message returns characters copied without the terminator; a result that fills the buffer
    // may be cut, so the buffer doubles and the read repeats. A 300-character text reads 259 at
    // 260, then 300 at 520.
    if (n < static_cast<int>(text.size()) - 1) {
      text.resize(n);
      return text;
    }
    text.resize(text.size() * 2);
  }
}

void TPlayListView::SetItemText(int Index, int SubItem, const std::wstring& Text) {
  LVITEMW item{};
  item.iSubItem = SubItem;
  item.pszText = const_cast<wchar_t*>(Text.c_str());
  SendMessageW(FListView, LVM_SETITEMTEXTW, Index, reinterpret_cast<LPARAM>(&item));
}

bool TPlayListView::IsSelected(int Index) const {
  return (ListView_GetItemState(FListView, Index, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void TPlayListView::SetSelected(int Index, bool Selected) {
  ListView_SetItemState(FListView, Index, Selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

std::wstring TPlayListView::EntryTitle(int Index) const {
  // Without a title column there is no title, only the file name in column 0.
  if (!FListView || Index < 0 || Index >= Count() || !HasTitleColumn()) return {};
  return ItemText(Index, 0);
}

std::wstring TPlayListView::EntryFileName(int Index) const {
  if (!FListView || Index < 0 || Index >= Count()) return {};
  return ItemText(Index, HasTitleColumn() ? kFileColumn : 0);
}

void TPlayListView::AddEntry(const std::wstring& Title, const std::wstring& FileName) {
  if (!FListView || FileName.empty()) return;
  std::wstring caption = FileName;
  // With a title column, column 0 shows Title or DefaultTitle and the name goes to kFileColumn;
  // otherwise column 0 holds the name. The item is appended at the end, and OnChange is left to
  // the callers.
  if (HasTitleColumn()) caption = Title.empty() ? DefaultTitle(FileName) : Title;
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = Count();
  item.pszText = caption.data();
  const int index = static_cast<int>(
      SendMessageW(FListView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (index < 0) throw EVeldrinError("Cannot add " + ToUtf8(FileName) + " to the list");
  if (HasTitleColumn()) SetItemText(index, kFileColumn, FileName);
}

void TPlayListView::AddFiles(const std::vector<std::wstring>& Strings) {
  if (!FListView) return;
  const int before = Count();
  for (const std::wstring& s : Strings) AddEntry(L"", s);
  // OnChange fires once for the batch, and only if something was added; AddEntry skips empty
  // names.
  if (Count() != before) DoChange();
}

void TPlayListView::AddFolder(const std::wstring& Path) {
  if (!FListView || Path.empty()) return;
  const int before = Count();
  const std::wstring folder = Path.back() == L'\\' ? Path : Path + L'\\';
  WIN32_FIND_DATAW found;
  // "*" matches every entry so subfolders are found too; only names ending in .swf are added.
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  struct SearchCloser {
    HANDLE h;
    ~SearchCloser() { FindClose(h); }
  } closer{search};
  do {
    const std::wstring name = found.cFileName;
    if (EndsWithSwf(name)) AddEntry(L"", folder + name);
    // Junctions and symbolic links are not followed: one pointing back up the tree
    // would make the search endless.
    const bool subfolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                           !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    // Each nested call compares its own count, so OnChange can fire at every level that gained
    // entries.
    if (subfolder && name != L"." && name != L"..") AddFolder(folder + name);
  } while (FindNextFileW(search, &found));
  if (Count() != before) DoChange();
}

void TPlayListView::AddFile(const std::wstring& FileName) {
  if (!FListView) return;
  AddEntry(L"", FileName);
  // OnChange fires for any non-empty name.
  if (!FileName.empty()) DoChange();
}

void TPlayListView::DeleteSelected() {
  if (!FListView) return;
  const int before = Count();
  // Deleting from the end keeps the indices of items not yet visited valid.
  for (int i = before - 1; i >= 0; --i)
    if (IsSelected(i)) ListView_DeleteItem(FListView, i);
  if (Count() != before) DoChange();
}

void TPlayListView::Crop() {
  if (!FListView) return;
  // Inverting then deleting keeps only the selected items, which end up unselected.
  InvertSelection();
  DeleteSelected();
}

void TPlayListView::Clear() {
  if (!FListView) return;
  const int before = Count();
  ListView_DeleteAllItems(FListView);
  if (Count() != before) DoChange();
}

void TPlayListView::DeleteDead() {
  if (!FListView) return;
  const int before = Count();
  for (int i = before - 1; i >= 0; --i) {
    // The file name lives in kFileColumn when there is a title column, else in column 0.
    const std::wstring key = ItemText(i, HasTitleColumn() ? kFileColumn : 0);
    if (!IsWebAddress(key) && !IsExistingFile(key)) ListView_DeleteItem(FListView, i);
  }
  if (Count() != before) DoChange();
}

void TPlayListView::SelectAll() {
  // Index -1 applies the state to every item.
  if (FListView) ListView_SetItemState(FListView, -1, LVIS_SELECTED, LVIS_SELECTED);
}

void TPlayListView::SelectNone() {
  if (FListView) ListView_SetItemState(FListView, -1, 0, LVIS_SELECTED);
}

void TPlayListView::InvertSelection() {
  if (!FListView) return;
  for (int i = 0, n = Count(); i < n; ++i) SetSelected(i, !IsSelected(i));
}

void TPlayListView::Sort() {
  if (!FListView) return;
  // The items move with their state; each remembers its old position in lParam so
  // the comparison can look up the caption converted once to the ANSI code page.
  std::vector<std::string> captions;
  for (int i = 0, n = Count(); i < n; ++i) {
    captions.push_back(ToAnsi(ItemText(i, 0)));
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    item.lParam = i;
    SendMessageW(FListView, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  // Items move with their selection and state, unlike in SwapEntries.
  ListView_SortItems(FListView, CompareCaptions, reinterpret_cast<LPARAM>(&captions));
}

// Only the texts of columns 0 and kFileColumn move; selection and other item state stay at their
// positions, which MoveUp and MoveDown handle themselves.
void TPlayListView::SwapEntries(int A, int B) {
  const int n = Count();
  if (!FListView || A == B || A < 0 || B < 0 || A >= n || B >= n) return;
  const std::wstring captionA = ItemText(A, 0), fileA = ItemText(A, kFileColumn);
  SetItemText(A, 0, ItemText(B, 0));
  SetItemText(A, kFileColumn, ItemText(B, kFileColumn));
  SetItemText(B, 0, captionA);
  SetItemText(B, kFileColumn, fileA);
}

void TPlayListView::Reverse() {
  const int n = Count();
  // n = 4 swaps (0,3) and (1,2); n = 5 ends with (2,2), which SwapEntries ignores; an empty list
  // does nothing.
  for (int k = 0; n >= 1 && k <= (n - 1) / 2; ++k) SwapEntries(k, n - 1 - k);
}

void TPlayListView::Shuffle() {
  const int n = Count();
  // Each position i is swapped with a random position in [0, n), possibly itself.
  for (int i = 0; i < n; ++i)
    SwapEntries(i, static_cast<int>(Random(static_cast<std::uint32_t>(n))));
}

// Ascending order moves a block together: with 1 and 2 selected, 1 goes to 0, then 2 to 1, and the
// selections are set afterwards at 0 and 1. Item 0 never moves up.
void TPlayListView::MoveUp() {
  std::vector<int> moved;
  for (int i = 1, n = Count(); i < n; ++i) {
    if (!IsSelected(i)) continue;
    SwapEntries(i - 1, i);
    SetSelected(i, false);
    moved.push_back(i);
  }
  for (int i : moved) SetSelected(i - 1, true);
}

void TPlayListView::MoveDown() {
  std::vector<int> moved;
  // Descending order mirrors MoveUp so a selected block moves down together; the last item never
  // moves down.
  for (int i = Count() - 2; i >= 0; --i) {
    if (!IsSelected(i)) continue;
    SwapEntries(i + 1, i);
    SetSelected(i, false);
    moved.push_back(i);
  }
  for (int i : moved) SetSelected(i + 1, true);
}

void TPlayListView::LoadFromFile(const std::wstring& Name) {
  // A missing file leaves the list as it is and fires nothing.
  if (!FListView || !IsExistingFile(Name)) return;
  try {
    const std::string file = AnsiFileName(Name);
    ListView_DeleteAllItems(FListView);
    // Section names are compared without regard to case, so "PlayList" and "playlist" are one
    // section.
    const long long count = ParseCount(ReadValue("PlayList", "NumberOfEntries", file));
    for (const long long i : FileIndices(file)) {
      // Entries are 0-based, and only indices below NumberOfEntries load: a count of 2 with File0,
      // File1 and File5 loads two entries.
      if (i >= count) break;
      AddEntry(FromAnsi(ReadValue("playlist", Key("Title", i), file)),
               FromAnsi(ReadValue("playlist", Key("File", i), file)));
    }
  } catch (...) {
    // The list was already cleared, so listeners learn of the change before the exception moves
    // on.
    DoChange();
    throw;
  }
  DoChange();
}

void TPlayListView::SaveToFile(const std::wstring& Name) {
  if (!FListView) return;
  TProfileEdit edit(Name);
  const char* file = edit.AnsiName().c_str();
  // A null key deletes the section; with no entries it stays deleted.
  if (!WritePrivateProfileStringA("playlist", nullptr, nullptr, file)) edit.Fail();
  const int n = Count();
  if (n > 0) {
    // One section write gives the key order of writing Title0, File0, NumberOfEntries,
    // Title1, ... one by one (the count updated in place), without rewriting the
    // file once per key.
    std::string section;
    for (int i = 0; i < n; ++i) {
      section += Key("Title", i) + '=' + Protected(ToAnsi(ItemText(i, 0))) + '\0';
      section += Key("File", i) + '=' + Protected(ToAnsi(ItemText(i, kFileColumn))) + '\0';
      if (i == 0) section += "NumberOfEntries=" + std::to_string(n) + '\0';
    }
    // The final null ends the section's list of null-terminated key=value strings.
    section += '\0';
    if (!WritePrivateProfileSectionA("playlist", section.c_str(), file)) edit.Fail();
  }
  edit.Commit();
}

}  // namespace vd

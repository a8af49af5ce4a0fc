// The favorites tree, its moves and its text file.
#include "Favorites.h"

#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "ProfileFile.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "swf/SWFFile.h"

namespace vd {

// The caption and file name are cleaned on construction, so neither can hold the tab or newline
// that separate the text file's fields and lines.
TFavNode::TFavNode(std::wstring caption, std::unique_ptr<TSWFFav> data)
    : FCaption(CleanFavText(caption)), FData(std::move(data)) {
  if (FData) FData->FileName = CleanFavText(FData->FileName);
}

void TFavNode::SetCaption(const std::wstring& caption) { FCaption = CleanFavText(caption); }

// The root is level 0 and its children level 1.
int TFavNode::Level() const {
  int level = 0;
  for (const TFavNode* p = FParent; p; p = p->FParent) ++level;
  return level;
}

int TFavNode::IndexOf(const TFavNode* child) const {
  for (size_t i = 0; i < FChildren.size(); ++i)
    if (FChildren[i].get() == child) return static_cast<int>(i);
  return -1;
}

TFavNode* TFavNode::NextSibling() const {
  if (!FParent) return nullptr;
  const int i = FParent->IndexOf(this);
  // The sibling is found by a linear search of the parent's children.
  return i + 1 < FParent->Count() ? FParent->Item(i + 1) : nullptr;
}

// A node counts as within itself.
bool TFavNode::IsWithin(const TFavNode* node) const {
  for (const TFavNode* p = this; p; p = p->FParent)
    if (p == node) return true;
  return false;
}

TFavNode* TFavNode::Insert(std::unique_ptr<TFavNode> child, int index) {
  child->FParent = this;
  TFavNode* added = child.get();
  // An index out of range, such as -1, appends at the end.
  if (index < 0 || index > Count()) index = Count();
  FChildren.insert(FChildren.begin() + index, std::move(child));
  return added;
}

// The extracted node is dropped, destroying it together with its subtree.
void TFavNode::Delete(TFavNode* child) { Extract(child); }

std::unique_ptr<TFavNode> TFavNode::Extract(TFavNode* child) {
  const int i = IndexOf(child);
  if (i < 0) throw EVeldrinError("The favorite is not a child of this node");
  std::unique_ptr<TFavNode> out = std::move(FChildren[static_cast<size_t>(i)]);
  FChildren.erase(FChildren.begin() + i);
  out->FParent = nullptr;
  return out;
}

std::wstring CleanFavText(std::wstring_view text) {
  std::wstring out(text);
  // Tabs, CR and LF become spaces and only the ends are trimmed, so inner runs stay: "\tA\nB "
  // becomes "A B"; text of only spaces becomes empty.
  for (wchar_t& c : out)
    if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
  const size_t first = out.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  return out.substr(first, out.find_last_not_of(L' ') - first + 1);
}

TFavNode* AddBeside(TFavNode* selected, const std::wstring& caption, std::unique_ptr<TSWFFav> data) {
  // A favorite gets a new sibling; a folder, the root, or a favorite without a parent gets a new
  // child.
  TFavNode* parent = selected->IsFavorite() && selected->Parent() ? selected->Parent() : selected;
  return parent->AddChild(caption, std::move(data));
}

bool CanMoveFavNode(const TFavNode* node, const TFavNode* target, bool before) {
  // The root cannot move, having no parent.
  if (!node || !target || !node->Parent()) return false;
  if (target->IsWithin(node)) return false;  // the node itself or its own subtree
  if (before) return target->Parent() != nullptr;  // never beside the root
  // A move into the target is allowed only when the target is a folder, since favorites hold no
  // children.
  return !target->IsFavorite();
}

bool MoveFavNode(TFavNode* node, TFavNode* target, bool before) {
  if (!CanMoveFavNode(node, target, before)) return false;
  // The node is taken out before the target's index is read, because removing it can shift the
  // target's position when both share a parent.
  std::unique_ptr<TFavNode> moved = node->Parent()->Extract(node);
  if (before)
    target->Parent()->Insert(std::move(moved), target->Parent()->IndexOf(target));
  else
    target->Insert(std::move(moved));
  return true;
}

namespace {

// Walks the tree in pre-order, counting down `left`; the node where it reaches 0.
TFavNode* Walk(TFavNode& node, int& left) {
  // The root is index 0, and each node visited counts `left` down by one.
  if (left-- == 0) return &node;
  for (int i = 0; i < node.Count(); ++i)
    if (TFavNode* found = Walk(*node.Item(i), left)) return found;
  return nullptr;
}

}  // namespace

// The index is the node's pre-order position with the root at 0, the inverse of FavNodeAt: root,
// folder A holding x, then y gives 0, 1, 2, 3. A node not in the tree gives -1.
int FavAbsoluteIndex(const TFavNode& root, const TFavNode* node) {
  int index = 0;
  std::function<bool(const TFavNode&)> find = [&](const TFavNode& at) {
    if (&at == node) return true;
    ++index;
    for (int i = 0; i < at.Count(); ++i)
      if (find(*at.Item(i))) return true;
    return false;
  };
  return find(root) ? index : -1;
}

TFavNode* FavNodeAt(TFavNode& root, int index) {
  if (index < 0) return nullptr;
  return Walk(root, index);
}

std::wstring FavDateTimeToStr(double when) {
  SYSTEMTIME st{};
  // A value that is not a valid date gives empty text.
  if (!VariantTimeToSystemTime(when, &st)) return {};
  wchar_t date[128] = {}, time[128] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128);
  std::wstring out = date;
  // The time is appended only when it is not midnight, so a date alone stays short.
  if (st.wHour != 0 || st.wMinute != 0 || st.wSecond != 0) {
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 128);
    out += L' ';
    out += time;
  }
  return out;
}

bool FavStrToDateTime(const std::wstring& text, double& when) {
  // Blank text fails without parsing; VarDateFromStr takes a non-const buffer, hence the copy.
  if (CleanFavText(text).empty()) return false;
  std::wstring copy = text;
  DATE d = 0;
  if (FAILED(VarDateFromStr(copy.data(), LOCALE_USER_DEFAULT, 0, &d))) return false;
  when = d;
  return true;
}

double FavNow() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  // Milliseconds are dropped, so the stored value holds whole seconds only.
  st.wMilliseconds = 0;
  DATE d = 0;
  SystemTimeToVariantTime(&st, &d);
  return d;
}

namespace {

void WriteNodes(const TFavNode& parent, int depth, std::wstring& out) {
  for (int i = 0; i < parent.Count(); ++i) {
    const TFavNode& node = *parent.Item(i);
    // Each line is depth, caption and, for a favorite, file, count and date, separated by tabs and
    // ended by CRLF, e.g. "2\tPong\tC:\\pong.swf\t3\t<date>"; the root's children have depth 1.
    out += std::to_wstring(depth) + L'\t' + node.Caption();
    if (const TSWFFav* fav = node.Data())
      out += L'\t' + fav->FileName + L'\t' + std::to_wstring(fav->EnjoyCount) + L'\t' +
             FavDateTimeToStr(fav->LastEnjoy);
    out += L"\r\n";
    WriteNodes(node, depth + 1, out);
  }
}

std::vector<std::wstring> SplitFields(std::wstring_view line) {
  std::vector<std::wstring> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    // A run of tabs counts as one separator, so empty fields vanish and the fields after them move
    // left.
    const size_t start = line.find_first_not_of(L'\t', pos);
    if (start == std::wstring_view::npos) break;
    const size_t end = std::min(line.find(L'\t', start), line.size());
    fields.emplace_back(line.substr(start, end - start));
    pos = end;
  }
  return fields;
}

int32_t FieldToInt(const std::vector<std::wstring>& fields, size_t i) {
  // A missing or non-numeric field gives 0.
  return i < fields.size() ? StrToIntDef(ToUtf8(fields[i]), 0) : 0;
}

}  // namespace

std::wstring FavoritesToText(const TFavNode& root) {
  std::wstring out;
  WriteNodes(root, 1, out);
  return out;
}

void FavoritesFromText(TFavNode& root, std::wstring_view text, double now) {
  // A stack of the lines still open as parents, each with its depth; the root sits at the bottom
  // with depth 0.
  std::vector<std::pair<int, TFavNode*>> chain{{0, &root}};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(L'\n', pos);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    const std::vector<std::wstring> fields = SplitFields(line);
    // Lines with fewer than two fields or a blank caption are skipped.
    if (fields.size() < 2 || CleanFavText(fields[1]).empty()) continue;
    const int depth = FieldToInt(fields, 0);
    while (chain.size() > 1 && chain.back().first >= depth) chain.pop_back();
    // Popping every entry as deep or deeper leaves the nearest shallower line: for depths 1, 2, 2,
    // 1 the second 2 pops the first and goes under the 1.
    TFavNode* parent = chain.back().second;
    // A deeper line under a favorite is put beside it, since favorites hold no children.
    if (parent->IsFavorite()) parent = parent->Parent();
    // The tree is walked recursively: nesting past the limit goes beside the deepest node.
    while (parent->Level() >= kMaxFavLevel) parent = parent->Parent();
    std::unique_ptr<TSWFFav> fav;
    // A non-blank third field makes the line a favorite; otherwise it is a folder.
    if (fields.size() > 2 && !CleanFavText(fields[2]).empty()) {
      fav = std::make_unique<TSWFFav>();
      fav->FileName = fields[2];
      fav->EnjoyCount = FieldToInt(fields, 3);
      // A missing or unreadable date becomes `now`.
      if (fields.size() < 5 || !FavStrToDateTime(fields[4], fav->LastEnjoy)) fav->LastEnjoy = now;
    }
    // The entry keeps the line's depth even when its parent was moved up, so later lines nest by
    // the file's depths.
    chain.emplace_back(depth, parent->AddChild(fields[1], std::move(fav)));
  }
}

void LoadFavoritesFile(TFavNode& root, const std::wstring& path) {
  File file(path, OpenMode::Read, Share::DenyWrite);
  // The whole file is read at once; an empty file yields empty text and adds nothing.
  std::string bytes(static_cast<size_t>(file.size()), '\0');
  if (!bytes.empty()) file.readExact(bytes.data(), bytes.size());
  file.close();
  // Nodes are added after the root's existing children; the root is not cleared first.
  FavoritesFromText(root, FromAnsi(bytes), FavNow());
}

void SaveFavoritesFile(const TFavNode& root, const std::wstring& path) {
  const std::string bytes = ToAnsi(FavoritesToText(root));
  // The text goes to a side file that replaces the target only at commit(); if writing throws, the
  // side file is deleted and the old file stays whole. An empty tree still replaces it with an
  // empty file.
  SideFile side(path);
  if (!bytes.empty()) side.file().write(bytes.data(), bytes.size());
  side.commit();
}

}  // namespace vd

// The favorites tree and its file "vd.fav": categories nested freely under one root, and
// favorites that each own a TSWFFav record. The file is ANSI text, one line per node in
// pre-order: depth, caption and, for a favorite, file, play count and the last play time,
// separated by TAB characters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vd {

// A favorite's data.
struct TSWFFav {
  int32_t EnjoyCount = 1;
  double LastEnjoy = 0;  // days since 1899-12-30
  std::wstring FileName;
};

class TFavNode {
 public:
  explicit TFavNode(std::wstring caption, std::unique_ptr<TSWFFav> data = nullptr);
  TFavNode(const TFavNode&) = delete;
  TFavNode& operator=(const TFavNode&) = delete;

  const std::wstring& Caption() const { return FCaption; }
  // Stores the caption cleaned for the file (CleanFavText).
  void SetCaption(const std::wstring& caption);
  TSWFFav* Data() const { return FData.get(); }
  bool IsFavorite() const { return FData != nullptr; }
  TFavNode* Parent() const { return FParent; }
  // 0 for the root, 1 for its children, and so on.
  int Level() const;
  int Count() const { return static_cast<int>(FChildren.size()); }
  TFavNode* Item(int index) const { return FChildren.at(static_cast<size_t>(index)).get(); }
  int IndexOf(const TFavNode* child) const;
  TFavNode* FirstChild() const { return FChildren.empty() ? nullptr : FChildren.front().get(); }
  TFavNode* NextSibling() const;
  // True when this node is `node` or lies inside its subtree.
  bool IsWithin(const TFavNode* node) const;

  // Adds a child at `index` (-1: last) and returns it.
  TFavNode* Insert(std::unique_ptr<TFavNode> child, int index = -1);
  TFavNode* AddChild(const std::wstring& caption, std::unique_ptr<TSWFFav> data = nullptr) {
    return Insert(std::make_unique<TFavNode>(caption, std::move(data)));
  }
  // Deletes a child with its whole subtree.
  void Delete(TFavNode* child);
  void Clear() { FChildren.clear(); }
  // Takes a child out of this node, subtree and records included.
  std::unique_ptr<TFavNode> Extract(TFavNode* child);

 private:
  std::wstring FCaption;
  std::unique_ptr<TSWFFav> FData;
  TFavNode* FParent = nullptr;
  std::vector<std::unique_ptr<TFavNode>> FChildren;
};

// Caption of the root the program creates; the root is never stored.
inline constexpr const wchar_t* kFavRootCaption = L"我的Flash";

// TAB, CR and LF would split or end a line of the file: each becomes a blank; blanks
// around the text are dropped, so an empty result means nothing usable was given.
std::wstring CleanFavText(std::wstring_view text);

// Where a new favorite or category goes: after the last sibling when `selected` is a
// favorite, else as the last child of `selected` (a category or the root).
TFavNode* AddBeside(TFavNode* selected, const std::wstring& caption,
                    std::unique_ptr<TSWFFav> data = nullptr);

// Moves `node` (with its subtree) into `target`: as its last child, or just before it as
// its sibling. Refused (false) for the root, a favorite as the new parent, the node
// itself, its own subtree, and any place beside the root.
bool CanMoveFavNode(const TFavNode* node, const TFavNode* target, bool before);
bool MoveFavNode(TFavNode* node, TFavNode* target, bool before);

// A node's position in a pre-order walk of the whole tree, the root being 0 (-1: not in
// the tree), and the node at such a position (nullptr past the end).
int FavAbsoluteIndex(const TFavNode& root, const TFavNode* node);
TFavNode* FavNodeAt(TFavNode& root, int index);

// The system's date-and-time text: the short date, a blank and the long time; the time
// is left out at exactly midnight.
std::wstring FavDateTimeToStr(double when);
// Parses such a text; false when it is not a date.
bool FavStrToDateTime(const std::wstring& text, double& when);
double FavNow();

// The deepest level a file can nest nodes at (the root is level 0).
inline constexpr int kMaxFavLevel = 64;

// The lines of the tree below `root` in pre-order, CR LF after each (wide text).
std::wstring FavoritesToText(const TFavNode& root);
// Adds the nodes that `text` describes below `root`; `now` stands in for dates that do
// not parse. Lines deeper than a favorite go beside it (favorites hold no children), and
// so do lines nested deeper than kMaxFavLevel beside the deepest node.
void FavoritesFromText(TFavNode& root, std::wstring_view text, double now);

// The file in the ANSI code page. Reading adds to `root`; errors throw EVeldrinError.
// Writing goes to a file beside `path` that replaces it only when complete.
void LoadFavoritesFile(TFavNode& root, const std::wstring& path);
void SaveFavoritesFile(const TFavNode& root, const std::wstring& path);

}  // namespace vd

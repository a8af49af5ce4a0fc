// The favorites menu of the player window.
#include "FavoritesMenu.h"

#include "platform/File.h"
#include "ui/Dialogs.h"

using namespace ui;
using vd::TFavNode;

namespace {

// The first three items of mmiFavorites are fixed. ClearFavoritesMenu keeps them and
// BuildFavoritesMenu appends after them.
constexpr int kFixedItems = 3;
constexpr int kCategoryImage = 14;

void ShowError(TfrmNimbra& Player, const std::wstring& Text) {
  if (Player.Hooks.Message)
    Player.Hooks.Message(Text, MB_ICONERROR | MB_OK);
  else
    MessageDlg(Text, MB_ICONERROR | MB_OK);
}

// A '&' in a caption would underline the next letter instead of showing itself.
std::wstring MenuCaption(const std::wstring& Caption) {
  // Doubles each ampersand, e.g. "A&B" becomes "A&&B".
  std::wstring out;
  for (wchar_t c : Caption) {
    out += c;
    if (c == L'&') out += L'&';
  }
  return out;
}

// The file-name part of a movie without its extension (also for web addresses).
std::wstring MovieName(const std::wstring& Movie) {
  std::wstring name = Movie.substr(Movie.find_last_of(L"\\/:") + 1);
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// The window may have edited the tree, and any edit shifts the pre-order indices kept in the
// items' Tags, so the menu is rebuilt from scratch once the modal window closes.
void ShowAndRebuild(TfrmNimbra& Player, TfrmFavorites& Favorites) {
  Favorites.RefreshTree();
  if (Player.Hooks.ShowModal)
    Player.Hooks.ShowModal(Favorites);
  else
    Favorites.ShowModal();
  ClearFavoritesMenu(Player);
  BuildFavoritesMenu(Player, Favorites, Player.mmiFavorites, Favorites.Root().FirstChild());
}

}  // namespace

void AttachFavorites(TfrmNimbra& Player, TfrmFavorites& Favorites) {
  Player.actFavoritesAdd->OnExecute = [&Player, &Favorites](TComponent*) { actFavoritesAddExecute(Player, Favorites); };
  Player.mmiFavoritesOrg->OnClick = [&Player, &Favorites](TComponent*) { mmiFavoritesOrgClick(Player, Favorites); };
  ClearFavoritesMenu(Player);
  BuildFavoritesMenu(Player, Favorites, Player.mmiFavorites, Favorites.Root().FirstChild());
}

void ClearFavoritesMenu(TfrmNimbra& Player) {
  while (Player.mmiFavorites->Count() > kFixedItems) Player.mmiFavorites->Delete(Player.mmiFavorites->Count() - 1);
}

void BuildFavoritesMenu(TfrmNimbra& Player, TfrmFavorites& Favorites, TMenuItem* Parent, TFavNode* First) {
  // Walks one sibling chain and recurses into each category, so the menu mirrors the tree depth
  // for depth.
  for (TFavNode* node = First; node; node = node->NextSibling()) {
    if (const vd::TSWFFav* fav = node->Data()) {
      // The Hint carries the file to open. The Tag carries the node's pre-order index at build
      // time, which FavoriteMenuClick resolves again.
      Parent->Add({.Caption = MenuCaption(node->Caption()),
                   .Hint = fav->FileName,
                   .OnClick = [&Player, &Favorites](TComponent* Sender) {
                     FavoriteMenuClick(Player, Favorites, static_cast<TMenuItem*>(Sender));
                   },
                   .Tag = vd::FavAbsoluteIndex(Favorites.Root(), node),
                   .ImageIndex = Player.ilNimbra->Count() - 1});
    } else {
      TMenuItem* sub = Parent->Add({.Caption = MenuCaption(node->Caption()), .ImageIndex = kCategoryImage});
      // The separator is added before the children, so a submenu exists even for an empty
      // category.
      sub->Add({.Caption = L"-"});
      BuildFavoritesMenu(Player, Favorites, sub, node->FirstChild());
    }
  }
}

void FavoriteMenuClick(TfrmNimbra& Player, TfrmFavorites& Favorites, TMenuItem* Sender) {
  const std::wstring path = Sender->Hint();
  if (!vd::FileExists(path)) {
    ShowError(Player, path + L" 不存在");
    return;
  }
  Player.OpenSWFFile(path);
  // Only a movie the player took counts as played; a stale item changes nothing.
  if (Player.SWFlash->Movie() != path) return;
  // FavNodeAt gives nullptr past the end. A category, or a different file at that index, leaves
  // every count unchanged.
  TFavNode* node = vd::FavNodeAt(Favorites.Root(), Sender->Tag);
  if (!node || !node->Data() || node->Data()->FileName != path) return;
  ++node->Data()->EnjoyCount;
  node->Data()->LastEnjoy = vd::FavNow();
}

void actFavoritesAddExecute(TfrmNimbra& Player, TfrmFavorites& Favorites) {
  const std::wstring movie = Player.SWFlash->Movie();
  // The current movie's path and its name without extension (MovieName) are handed to the window
  // before it is shown.
  Favorites.PrepareToAdd(movie, MovieName(movie));
  ShowAndRebuild(Player, Favorites);
}

void mmiFavoritesOrgClick(TfrmNimbra& Player, TfrmFavorites& Favorites) {
  Favorites.PrepareToOrganise();
  ShowAndRebuild(Player, Favorites);
}

// The free player's favorites window.
#include "formFavoritesFree.h"

#include "Init.h"

namespace {

// A projector gets an empty path, so it has no favorites file. Otherwise the folder and "vd.fav"
// are joined with no separator, so the folder must end with one.
std::wstring FavoritesFile(bool projectorMode, const std::wstring& folder) {
  if (projectorMode) return {};
  return (folder.empty() ? vd::AppDir : folder) + L"vd.fav";
}

}  // namespace

TfrmFavoritesFree::TfrmFavoritesFree(HWND Owner, bool ProjectorMode, const std::wstring& Folder)
    : TfrmFavorites(Owner, FavoritesFile(ProjectorMode, Folder)), FProjectorMode(ProjectorMode) {}

// TfrmFavoritesFree: the favorites window of the free player. The same tree, file and menu
// as the full player's, except that a projector (a movie attached to the executable) keeps
// no favorites: it reads and writes no file, and its favorites menu is disabled.
#pragma once

#include <string>

#include "formFavorites.h"

class TfrmFavoritesFree : public TfrmFavorites {
 public:
  // Folder: where "vd.fav" lives (the program folder when empty).
  TfrmFavoritesFree(HWND Owner, bool ProjectorMode, const std::wstring& Folder = {});
  bool ProjectorMode() const { return FProjectorMode; }

 private:
  bool FProjectorMode;
};

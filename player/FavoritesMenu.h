// The player's "收藏(&A)" menu and its two commands, bound to the favorites window: the
// fixed items "添加到收藏夹(&D)...", "整理收藏夹(&O)..." and a separator, then one entry per
// favorite and one submenu per category, rebuilt whenever the window has been shown.
#pragma once

#include "Favorites.h"
#include "formFavorites.h"
#include "formNimbra.h"

// Binds the commands of the player's menu to the window and builds the menu.
void AttachFavorites(TfrmNimbra& Player, TfrmFavorites& Favorites);

// Deletes every item of mmiFavorites after the first three.
void ClearFavoritesMenu(TfrmNimbra& Player);
// One item per node from First on: a favorite opens its movie, a category is a submenu
// that starts with a separator.
void BuildFavoritesMenu(TfrmNimbra& Player, TfrmFavorites& Favorites, ui::TMenuItem* Parent,
                        vd::TFavNode* First);
// Opens the favorite of a menu item and counts the play; a missing file is reported.
void FavoriteMenuClick(TfrmNimbra& Player, TfrmFavorites& Favorites, ui::TMenuItem* Sender);
void actFavoritesAddExecute(TfrmNimbra& Player, TfrmFavorites& Favorites);
void mmiFavoritesOrgClick(TfrmNimbra& Player, TfrmFavorites& Favorites);

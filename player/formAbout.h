// TfrmAbout: the player's About box (icon, product name, version, home page, support mail),
// the same box the free player and the browser show.
#pragma once

#include "formAboutFree.h"

class TfrmAbout : public TfrmAboutFree {
 public:
  using TfrmAboutFree::TfrmAboutFree;
};

// Created once at start-up, after the main window.
extern TfrmAbout* frmAbout;

// The maker's addresses, shared by the About box and the main window.
inline constexpr const wchar_t* kVeldrinHomePage = kAboutHomePage;
inline constexpr const wchar_t* kVeldrinSupportMail = kAboutSupportMail;

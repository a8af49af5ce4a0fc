// The player's About box.
#include "formAbout.h"

TfrmAbout* frmAbout = nullptr;

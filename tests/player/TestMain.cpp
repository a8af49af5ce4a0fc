// The player tests start like the program: settings root and options before any window.
#include <gtest/gtest.h>

#include "Init.h"
#include "OptionsUnit.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  vd::InitSettingsRoot();
  vd::CreateOptions();
  int rc = RUN_ALL_TESTS();
  // The options stay unsaved: tests must not change the user's settings.
  return rc;
}

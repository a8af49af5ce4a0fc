// The browser tests start like the program: the settings root before any window.
#include <gtest/gtest.h>

#include "Init.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  vd::InitSettingsRoot();
  return RUN_ALL_TESTS();
}

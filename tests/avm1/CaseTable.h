// Table-driven script cases: each case assembles a DoAction, runs it as the given SWF
// version and compares the trace lines it printed.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Assembler.h"

namespace avm1test {

struct Case {
  const char* name;
  Asm code;
  std::vector<std::string> out;
  int version = 8;
};

inline void check(const std::vector<Case>& cases) {
  for (auto& c : cases) EXPECT_EQ(run(c.code, c.version), c.out) << c.name;
}

}  // namespace avm1test

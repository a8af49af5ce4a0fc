// Runs one case in a child process with a time budget, so a crash or hang in the engine
// is reported for that movie and the harness carries on.
#pragma once
#include <string>
#include <vector>
#include "tests/fidelity/Cases.h"

namespace fidelity {

struct CheckpointResult {
  std::string name;
  bool pass = false;
  double share = 1.0;  // of pixels differing beyond the tolerance
  std::string note;
};

struct CaseResult {
  enum class Status { Ran, LoadError, SetupError, Skipped, Timeout, Crash };
  Status status = Status::Ran;
  std::string message;
  std::vector<CheckpointResult> checkpoints;
  std::vector<std::string> warnings;  // what the player said it skipped
  double seconds = 0;

  bool pass() const;
};

struct RunOptions {
  std::string outDir;      // difference pictures go here
  int budgetSeconds = 60;  // per case
  bool isolate = true;     // false: in-process, for running under a debugger
};

CaseResult runCase(const Case& c, const RunOptions& opt);

}  // namespace fidelity

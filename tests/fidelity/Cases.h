// Test cases of the third-party regression suites, each turned into the same form: which
// movie, how many ticks before each reference picture, how to compare.
#pragma once
#include <string>
#include <vector>
#include "flash/Types.h"
#include "tests/fidelity/CaseFonts.h"
#include "tests/fidelity/Compare.h"

namespace fidelity {

struct Checkpoint {
  std::string name;          // reference picture's name within the case
  std::string expectedPath;
  int ticks = 0;             // Player::Tick calls after load before this picture
  std::vector<Check> checks;
  bool knownFailure = false;  // the suite's own player does not pass it either
};

struct Case {
  std::string folder;  // e.g. "swfdec-image"
  std::string name;    // movie or test folder name
  std::string moviePath;
  std::vector<Checkpoint> checkpoints;  // sorted by ticks
  flash::Quality quality = flash::Quality::High;
  bool sizeFromReference = false;  // render at the reference's size (else the stage's)
  std::string inputPath;           // mouse and keyboard input played between ticks, if any
  std::string setupError;          // the case description could not be read
  CaseFonts fonts;                 // the device fonts the reference was made with
};

// Every case under `corpusDir`, from the folders the harness knows, optionally limited to
// one folder and to names containing `filter`.
std::vector<Case> discoverCases(const std::string& corpusDir, const std::string& onlyFolder,
                                const std::string& filter);

}  // namespace fidelity

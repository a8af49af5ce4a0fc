// Fixtures of the player tests: generated movies and projectors in a scratch folder, and a
// player window whose dialogs and system switches are answered and recorded by the test.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formNimbra.h"
#include "ui/Text.h"

namespace nimbra_test {

// A movie of `frames` frames with a `width` x `height` pixel stage (a moving square).
std::vector<uint8_t> Movie(int frames, int width = 200, int height = 150, bool compressed = false);
// A projector: a stub, the movie, the magic and the movie's length.
std::vector<uint8_t> Projector(const std::vector<uint8_t>& movie);

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::wstring& Path() const { return FPath; }  // with a trailing backslash
  std::wstring Write(const std::wstring& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::wstring FPath;
};

std::vector<uint8_t> ReadAll(const std::wstring& path);
void PumpFor(DWORD ms);

struct TMessage {
  std::wstring Text;
  UINT Flags;
};

class NimbraTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Creates the window with this configuration (the default one is made by SetUp).
  void Recreate(const TNimbraConfig& config);

  // Enabled states a test compares against a table.
  struct TCommandStates {
    bool DriveOnly;    // save as, screen saver, Kovalt, properties
    bool LoadedOnly;   // close, quality, goto, clip, snapshot, track bar, add favourite
    bool PlaybackView; // every Playback and View action
  };
  TCommandStates States() const;
  void ExpectState(bool driveOnly, bool loadedOnly, const char* where) const;
  // Answers the next Message box with this result.
  std::deque<int> answers;
  std::deque<std::wstring> inputs;
  std::function<int(ui::TForm&)> onModal;
  std::vector<TMessage> messages;
  std::vector<std::pair<bool, UINT>> screenSaver;
  std::vector<std::wstring> errors;  // the application's standard error box
  std::vector<std::wstring> openedUrls;  // addresses handed to the shell
  ScratchDir dir;
  ui::TFormPtr<TfrmNimbra> form;
  TfrmNimbra* f = nullptr;

 private:
  TNimbraHooks Hooks();
};

}  // namespace nimbra_test

// The application object: title, main form and message loop (shortcuts, dialog keys, the
// application-wide message filter), the screen cursor, hints and the standard error box.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/Control.h"
#include "ui/Form.h"

namespace ui {

class TApplication {
 public:
  std::wstring Title{};
  // Sees every queued message before it is dispatched; setting Handled drops the message.
  std::function<void(MSG& Msg, bool& Handled)> OnMessage;
  // Shows the standard error box; tests replace it to see the message instead of a box.
  std::function<void(const std::wstring& Message)> ErrorBox;

  // Creates a form the application owns and frees after Run; the first one is the main form.
  template <class F, class... A>
  F* CreateForm(A&&... args) {
    TFormPtr<F> f = ui::CreateForm<F>(std::forward<A>(args)...);
    F* raw = f.get();
    if (!FMainForm) FMainForm = raw;
    FForms.emplace_back(std::move(f));
    return raw;
  }
  TForm* MainForm() const { return FMainForm; }

  // Shows the main form and runs the loop until the main form closes.
  void Run();
  // Waits for and handles one message; false once the loop has to end.
  bool HandleMessage();
  // Handles what is queued without waiting.
  void ProcessMessages();
  void Terminate() { PostQuitMessage(0); }
  bool Terminated() const { return FTerminated; }

  // The standard error box: the exception's UTF-8 message, converted, with the error icon.
  void ShowException(const std::exception& e);
  void ShowErrorText(const std::wstring& message);
  // Inside a catch block: shows whatever is being handled.
  void HandleCurrentException();

  // The long hint of the command under the mouse; status bars with AutoHint follow it.
  const std::wstring& Hint() const { return FHint; }
  void SetHint(const std::wstring& hint);
  void AddHintSink(const void* key, std::function<void(const std::wstring&)> sink);
  void RemoveHintSink(const void* key);
  // Tool tip over one window (controls register their short hint).
  void SetToolTip(HWND window, const std::wstring& text);

  // Screen.Cursor: anything but crDefault overrides every window's own cursor.
  TCursor ScreenCursor() const { return FCursor; }
  void SetScreenCursor(TCursor c);

 private:
  void Dispatch(MSG& msg);
  bool IsShortCutMsg(const MSG& msg);
  bool IsDialogMsg(MSG& msg);

  std::vector<TFormPtr<TForm>> FForms;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  std::wstring FHint{};
  std::map<const void*, std::function<void(const std::wstring&)>> FHintSinks;
  HWND FToolTip = nullptr;
  std::map<HWND, std::wstring> FToolTexts;
  TCursor FCursor = TCursor::crDefault;
};

TApplication& Application();

}  // namespace ui

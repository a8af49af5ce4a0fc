// The application object and its message loop.
#include "ui/Application.h"

#include <commctrl.h>

#include "ui/Actions.h"
#include "ui/Text.h"

namespace ui {

// Function-local static: the single application object is built on the first call and shared by
// every caller.
TApplication& Application() {
  static TApplication app;
  return app;
}

void TApplication::Run() {
  if (FMainForm) FMainForm->Show();
  while (!FTerminated) HandleMessage();
  // FMainForm is cleared before the forms are freed, so it never points at a freed form. pop_back
  // frees the forms newest first, so the main form, created first, is freed last.
  FMainForm = nullptr;
  while (!FForms.empty()) FForms.pop_back();
}

bool TApplication::HandleMessage() {
  MSG msg;
  // GetMessageW returns 0 for WM_QUIT and -1 on failure; either one ends the loop.
  if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
    FTerminated = true;
    // Nested loops (modal forms) end too; the outermost loop must still see the quit.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  Dispatch(msg);
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  // PM_REMOVE takes each message off the queue, and the loop stops as soon as the queue is empty,
  // without waiting.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      FTerminated = true;
      // Same repost as in HandleMessage, so the waiting loop that called this also sees the quit
      // and ends.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    Dispatch(msg);
  }
}

void TApplication::Dispatch(MSG& msg) {
  // The filter, cursor, shortcut and dialog steps run in this order. An exception from any of them
  // is shown and the message is dropped. TranslateMessage and DispatchMessageW are outside the
  // try, so exceptions from window procedures are not caught here.
  try {
    bool handled = false;
    if (OnMessage) OnMessage(msg, handled);
    if (handled) return;
    // While a screen cursor is set, each mouse move sets it again, covering whatever the window
    // under the mouse chose.
    if (FCursor != TCursor::crDefault && msg.message == WM_MOUSEMOVE) ::SetCursor(CursorHandle(FCursor));
    // A message used as a shortcut or for dialog navigation is neither translated nor dispatched.
    if (IsShortCutMsg(msg) || IsDialogMsg(msg)) return;
  } catch (...) {
    HandleCurrentException();
    return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

bool TApplication::IsShortCutMsg(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  TShortCut sc = ShortCutFromKey(static_cast<WORD>(msg.wParam));
  // A zero shortcut means the key maps to none.
  if (!sc) return false;
  TForm* form = TForm::OfWindow(msg.hwnd);
  // A disabled form, such as one behind a modal form, gets no shortcuts.
  return form && IsWindowEnabled(form->Handle()) && form->IsShortCut(sc);
}

bool TApplication::IsDialogMsg(MSG& msg) {
  // Only keyboard messages are offered to IsDialogMessageW, so it cannot consume mouse or paint
  // messages.
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  TForm* form = TForm::OfWindow(msg.hwnd);
  return form && IsDialogMessageW(form->Handle(), &msg);
}

void TApplication::ShowException(const std::exception& e) { ShowErrorText(Utf8ToWide(e.what())); }

void TApplication::ShowErrorText(const std::wstring& message) {
  if (ErrorBox) {
    ErrorBox(message);
    return;
  }
  MessageBoxW(GetActiveWindow(), message.c_str(), Title.c_str(), MB_ICONERROR | MB_OK);
}

void TApplication::HandleCurrentException() {
  try {
    // Rethrows the exception being handled so its type can be tested; with no active exception,
    // throw; ends the program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    // Exceptions not derived from std::exception get a fixed text.
    ShowErrorText(L"未知错误");
  }
}

void TApplication::SetHint(const std::wstring& hint) {
  // An unchanged hint notifies no sink, so sinks run only when the text really changes.
  if (hint == FHint) return;
  FHint = hint;
  auto sinks = FHintSinks;  // a sink may remove itself
  for (auto& [key, sink] : sinks) sink(FHint);
}

// One sink per key; adding again under the same key replaces the earlier sink.
void TApplication::AddHintSink(const void* key, std::function<void(const std::wstring&)> sink) {
  FHintSinks[key] = std::move(sink);
}

void TApplication::RemoveHintSink(const void* key) { FHintSinks.erase(key); }

void TApplication::SetToolTip(HWND window, const std::wstring& text) {
  if (!window) return;
  // Empty text for a window that was never registered has nothing to remove.
  if (text.empty() && !FToolTexts.count(window)) return;
  // The tool tip window is created lazily, on the first non-empty text.
  if (!FToolTip) {
    FToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!FToolTip) return;
    // A maximum width of 600 pixels makes long texts wrap onto several lines.
    SendMessageW(FToolTip, TTM_SETMAXTIPWIDTH, 0, 600);
  }
  TTTOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  // TTF_IDISHWND makes uId the window handle itself. TTF_SUBCLASS lets the tool tip watch that
  // window's mouse messages without help from the loop.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = GetParent(window) ? GetParent(window) : window;
  ti.uId = reinterpret_cast<UINT_PTR>(window);
  // Deleting first makes a repeated call replace the text instead of adding a second tool; for
  // empty text it is the whole removal.
  SendMessageW(FToolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  if (text.empty()) {
    FToolTexts.erase(window);
    return;
  }
  // The tool tip keeps a pointer to the text, so the text lives here.
  std::wstring& kept = FToolTexts[window];
  kept = text;
  ti.lpszText = kept.data();
  SendMessageW(FToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void TApplication::SetScreenCursor(TCursor c) {
  FCursor = c;
  // Apply at once rather than on the next mouse move.
  ::SetCursor(CursorHandle(c == TCursor::crDefault ? TCursor::crArrow : c));
}

}  // namespace ui

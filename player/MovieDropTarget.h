// The movie area's drop target: files (CF_HDROP) and URLs ("UniformResourceLocatorW", or
// plain Unicode text) dragged from the shell or a browser, accepted as links.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

class TMovieDropTarget : public IDropTarget {
 public:
  using TFilesEvent = std::function<void(const std::vector<std::wstring>& Files)>;
  using TURLEvent = std::function<void(const std::wstring& Url)>;
  TMovieDropTarget(TFilesEvent OnFiles, TURLEvent OnURL);
  TMovieDropTarget(const TMovieDropTarget&) = delete;
  TMovieDropTarget& operator=(const TMovieDropTarget&) = delete;

  // RegisterDragDrop on `Window` (OLE started for the thread first); false when refused.
  bool Attach(HWND Window);
  // RevokeDragDrop and the matching OLE shutdown.
  void Detach();

  // The dropped data: the file names of a CF_HDROP block; the URL (its first line, blanks
  // around it removed) of the URL format or of Unicode text. Empty when absent.
  static std::vector<std::wstring> FilesOf(IDataObject* Data);
  static std::wstring URLOf(IDataObject* Data);
  static std::vector<std::wstring> FilesOfHDrop(HDROP Drop);
  static std::wstring FirstLine(const std::wstring& Text);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* Data, DWORD KeyState, POINTL Point, DWORD* Effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD KeyState, POINTL Point, DWORD* Effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* Data, DWORD KeyState, POINTL Point, DWORD* Effect) override;

 private:
  virtual ~TMovieDropTarget() = default;
  DWORD EffectFor(DWORD Allowed) const;

  LONG FRefs = 1;
  TFilesEvent FOnFiles;
  TURLEvent FOnURL;
  HWND FWindow = nullptr;
  bool FOleStarted = false;
  bool FAcceptable = false;  // what the current drag carries can be used
};

/*
 * Takes files and URLs dropped on a window through OLE drag and drop and passes them to the two
 * callbacks given at construction. Attach starts OLE for the thread and registers the object, and
 * Detach revokes it and balances that start, so the two go in pairs. DragEnter decides once per
 * drag whether the data carries a usable format. DragOver and Drop reuse that decision through
 * EffectFor, and Drop then reads the data, with a CF_HDROP list taking precedence over a URL. The
 * object is reference-counted and deletes itself on its last Release.
 */
#include "MovieDropTarget.h"

#include <shlobj.h>

#include <cstring>
#include <utility>

namespace {

// The format is registered on first use and then reused by every call.
CLIPFORMAT URLFormat() {
  static const CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"UniformResourceLocatorW"));
  return format;
}

bool Has(IDataObject* data, CLIPFORMAT format) {
  // Only an HGLOBAL medium is asked for, and a null data object counts as lacking the format.
  FORMATETC fe{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  return data && data->QueryGetData(&fe) == S_OK;
}

// DragQueryFile trusts the block it is given: a list that starts outside it or runs off its
// end without the closing empty name would be read past the memory the other program sent.
bool WellFormedDrop(HDROP drop) {
  const SIZE_T size = GlobalSize(drop);
  const auto* base = static_cast<const BYTE*>(GlobalLock(drop));
  if (!base) return false;
  bool ok = false;
  if (size >= sizeof(DROPFILES)) {
    DROPFILES df;
    std::memcpy(&df, base, sizeof df);
    const SIZE_T at = df.pFiles;
    // pFiles must point past the header and still inside the block, or there is nothing to scan.
    if (at >= sizeof(DROPFILES) && at < size) {
      const SIZE_T unit = df.fWide ? sizeof(wchar_t) : 1;
      const SIZE_T n = (size - at) / unit;
      bool previousZero = false;
      // Scans character units until two zeros follow each other. A wide "a\0b\0\0" passes at its
      // last unit, while "a\0b\0" fails because the block ends first.
      for (SIZE_T i = 0; i < n && !ok; ++i) {
        // c starts at zero, so a one-byte ANSI unit copied into part of it reads as zero only when
        // that byte is zero.
        wchar_t c = 0;
        std::memcpy(&c, base + at + i * unit, unit);
        const bool zero = c == 0;
        ok = zero && previousZero;
        previousZero = zero;
      }
    }
  }
  GlobalUnlock(drop);
  return ok;
}

std::wstring TextOf(IDataObject* data, CLIPFORMAT format) {
  FORMATETC fe{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM sm{};
  if (!data || data->GetData(&fe, &sm) != S_OK) return {};
  std::wstring text;
  if (sm.tymed == TYMED_HGLOBAL) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(sm.hGlobal))) {
      // Bounds the scan by the block size, so text without a terminator stops at the block's end.
      const size_t max = GlobalSize(sm.hGlobal) / sizeof(wchar_t);
      size_t n = 0;
      while (n < max && p[n]) ++n;
      text.assign(p, n);
      GlobalUnlock(sm.hGlobal);
    }
  }
  // The medium is released whatever its tymed, including when nothing was read.
  ReleaseStgMedium(&sm);
  return text;
}

}  // namespace

TMovieDropTarget::TMovieDropTarget(TFilesEvent OnFiles, TURLEvent OnURL)
    : FOnFiles(std::move(OnFiles)), FOnURL(std::move(OnURL)) {}

bool TMovieDropTarget::Attach(HWND Window) {
  // The flag keeps repeated Attach calls from starting OLE twice. SUCCEEDED also covers S_FALSE
  // (already started), which still needs its own OleUninitialize.
  if (!FOleStarted) FOleStarted = SUCCEEDED(OleInitialize(nullptr));
  if (FAILED(RegisterDragDrop(Window, this))) return false;
  FWindow = Window;
  return true;
}

void TMovieDropTarget::Detach() {
  if (FWindow) RevokeDragDrop(FWindow);
  FWindow = nullptr;
  if (FOleStarted) OleUninitialize();
  FOleStarted = false;
}

std::vector<std::wstring> TMovieDropTarget::FilesOfHDrop(HDROP Drop) {
  std::vector<std::wstring> files;
  if (!Drop || !WellFormedDrop(Drop)) return files;
  // The index 0xFFFFFFFF asks for the number of names.
  const UINT count = DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // len excludes the terminator, so the buffer gets one more character, and resize then trims it
    // to the count actually copied.
    const UINT len = DragQueryFileW(Drop, i, nullptr, 0);
    std::wstring name(len + 1, L'\0');
    name.resize(DragQueryFileW(Drop, i, name.data(), len + 1));
    if (!name.empty()) files.push_back(std::move(name));
  }
  return files;
}

std::vector<std::wstring> TMovieDropTarget::FilesOf(IDataObject* Data) {
  FORMATETC fe{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM sm{};
  if (!Data || Data->GetData(&fe, &sm) != S_OK) return {};
  std::vector<std::wstring> files;
  if (sm.tymed == TYMED_HGLOBAL) files = FilesOfHDrop(static_cast<HDROP>(sm.hGlobal));
  ReleaseStgMedium(&sm);
  return files;
}

std::wstring TMovieDropTarget::FirstLine(const std::wstring& Text) {
  const size_t end = Text.find_first_of(L"\r\n");
  std::wstring line = Text.substr(0, end);
  const size_t first = line.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  const size_t last = line.find_last_not_of(L" \t");
  return line.substr(first, last - first + 1);
}

std::wstring TMovieDropTarget::URLOf(IDataObject* Data) {
  std::wstring url = FirstLine(TextOf(Data, URLFormat()));
  // Falls back to plain Unicode text only when the URL format yields nothing usable.
  if (url.empty()) url = FirstLine(TextOf(Data, CF_UNICODETEXT));
  return url;
}

HRESULT TMovieDropTarget::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
    *ppv = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// FRefs starts at 1 for the creator, and the private destructor leaves Release as the only way to
// free the object.
ULONG TMovieDropTarget::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&FRefs)); }

ULONG TMovieDropTarget::Release() {
  const LONG refs = InterlockedDecrement(&FRefs);
  if (refs == 0) delete this;
  return static_cast<ULONG>(refs);
}

DWORD TMovieDropTarget::EffectFor(DWORD Allowed) const {
  if (!FAcceptable) return DROPEFFECT_NONE;
  // A link is preferred over a copy. COPY|LINK gives LINK, COPY|MOVE gives COPY, and MOVE alone
  // gives NONE.
  if (Allowed & DROPEFFECT_LINK) return DROPEFFECT_LINK;
  if (Allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
  return DROPEFFECT_NONE;
}

HRESULT TMovieDropTarget::DragEnter(IDataObject* Data, DWORD, POINTL, DWORD* Effect) {
  // This decision holds for the whole drag. DragOver only reuses it, and DragLeave and Drop clear
  // it.
  FAcceptable = Has(Data, CF_HDROP) || Has(Data, URLFormat()) || Has(Data, CF_UNICODETEXT);
  if (Effect) *Effect = EffectFor(*Effect);
  return S_OK;
}

HRESULT TMovieDropTarget::DragOver(DWORD, POINTL, DWORD* Effect) {
  if (Effect) *Effect = EffectFor(*Effect);
  return S_OK;
}

HRESULT TMovieDropTarget::DragLeave() {
  FAcceptable = false;
  return S_OK;
}

HRESULT TMovieDropTarget::Drop(IDataObject* Data, DWORD, POINTL, DWORD* Effect) {
  // A null Effect is treated as allowing a link.
  const DWORD effect = EffectFor(Effect ? *Effect : DROPEFFECT_LINK);
  if (Effect) *Effect = effect;
  FAcceptable = false;
  if (effect == DROPEFFECT_NONE) return S_OK;
  // Keep this object alive while the handlers open a movie.
  AddRef();
  // CF_HDROP is tried first. When it is present but FOnFiles is empty, no URL is tried either, and
  // an empty file list is still passed on.
  if (Has(Data, CF_HDROP)) {
    if (FOnFiles) FOnFiles(FilesOf(Data));
  } else if (FOnURL) {
    std::wstring url = URLOf(Data);
    if (!url.empty()) FOnURL(url);
  }
  Release();
  return S_OK;
}

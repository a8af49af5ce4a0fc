// Command-line switches of the tools program.
#include "CommandLine.h"

#include <windows.h>

#include <shellapi.h>

namespace kovalt {

// Skips argv[0], the program name, so the first entry is the first real parameter. LocalFree
// releases the array that CommandLineToArgvW allocated; when that call fails, the list is empty.
std::vector<std::wstring> ProgramParams() {
  std::vector<std::wstring> params;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  LocalFree(argv);
  return params;
}

bool FindCmdLineSwitch(const std::vector<std::wstring>& Params, const std::wstring& Switch) {
  for (const std::wstring& p : Params) {
    // The length test comes first. It rejects longer words such as "/compressall", and it also
    // makes p[0] valid, since p then has at least one character.
    if (p.size() != Switch.size() + 1 || (p[0] != L'/' && p[0] != L'-')) continue;
    if (CompareStringOrdinal(p.c_str() + 1, static_cast<int>(Switch.size()), Switch.c_str(),
                             static_cast<int>(Switch.size()), TRUE) == CSTR_EQUAL)
      return true;
  }
  return false;
}

TCommandLine ParseCommandLine(const std::vector<std::wstring>& Params) {
  TCommandLine cl;
  // The movie must be Params[1]. For example, "/compress C:\m.swf" lists C:\m.swf, while a lone
  // "/compress" sets nothing.
  if (Params.size() < 2) return cl;
  cl.SWF2EXE = FindCmdLineSwitch(Params, L"swf2exe");
  cl.Compress = FindCmdLineSwitch(Params, L"compress");
  // Movie is filled only when one of the switches is present, and it is the same text for both.
  if (cl.SWF2EXE || cl.Compress) cl.Movie = Params[1];
  return cl;
}

}  // namespace kovalt

// The tools' command line: which page a movie sent by the player or the browser goes to.
#pragma once

#include <string>
#include <vector>

namespace kovalt {

// The program's parameters without the program name (ParamStr(1) .. ParamStr(ParamCount)).
std::vector<std::wstring> ProgramParams();

// True when a parameter is "/" or "-" followed by Switch in any letter case.
bool FindCmdLineSwitch(const std::vector<std::wstring>& Params, const std::wstring& Switch);

struct TCommandLine {
  bool SWF2EXE = false;   // list Movie for conversion, direction SWF->EXE
  bool Compress = false;  // list Movie for compression and show that page
  std::wstring Movie{};   // always the second parameter
};

// Reads the switches "swf2exe" and "compress"; with fewer than two parameters nothing is
// listed.
TCommandLine ParseCommandLine(const std::vector<std::wstring>& Params);

}  // namespace kovalt

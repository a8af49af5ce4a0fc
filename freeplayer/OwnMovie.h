// Projector self-play: the movie attached to the running executable is taken out of a
// temporary copy of that executable (the running file itself cannot be opened without
// sharing) into a file beside it named like the executable with the extension ".swf.tmp".
#pragma once

#include <string>

namespace vd {

struct TOwnMovie {
  // True only when this call wrote `Movie`: a file of that name left over from an earlier
  // run does not make an executable without a movie a projector.
  bool ProjectorMode = false;
  // The executable's full path with its extension replaced by ".swf.tmp".
  std::wstring Movie;
};

// The name the movie of projector `OwnExe` is extracted to (movie.exe -> movie.swf.tmp).
std::wstring OwnMovieName(const std::wstring& OwnExe);

// Copies `OwnExe` to a new temporary file in `TempFolder` (prefix "SWF"), extracts the
// attached movie from the copy to OwnMovieName(OwnExe) and deletes the copy again, also
// when copying or extracting fails (those failures are thrown to the caller).
TOwnMovie ExtractOwnMovie(const std::wstring& OwnExe, const std::wstring& TempFolder);

// The full path of the running executable.
std::wstring RunningExeName();

}  // namespace vd

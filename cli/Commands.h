// Sub-commands of the vdswf command-line tool. Each takes the arguments after its own
// name and returns the process exit code.
#pragma once
#include <string>
#include <vector>

namespace vdswf {

using Args = std::vector<std::string>;

int cmdInfo(const Args& args);
int cmdCompress(const Args& args);
int cmdExe2Swf(const Args& args);
int cmdSwf2Exe(const Args& args);
int cmdPatch(const Args& args);

#ifdef VDSWF_WITH_ENGINE
// Rendering commands: native build only (PNG output through libpng).
int cmdRender(const Args& args);
int cmdFrames(const Args& args);
extern const char* const kRenderHelp;
extern const char* const kFramesHelp;
// The movie's trace output.
int cmdTrace(const Args& args);
extern const char* const kTraceHelp;
// The movie's mixed sound as a WAV file.
int cmdAudio(const Args& args);
extern const char* const kAudioHelp;
#endif

}  // namespace vdswf

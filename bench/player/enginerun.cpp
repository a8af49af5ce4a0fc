// enginerun: the engine alone as a Windows program, measured as engine_bench measures it
// natively (one tick and a whole render per frame, one thread, into a buffer of the stage's
// size). What it adds up to beyond the native figure is what the Windows build of the
// engine costs by itself: compiler, C runtime, the system heap.
//   enginerun MOVIE FRAMES   prints "<frames> frames <cpu ms per frame> ms"
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "flash/Player.h"

namespace {

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](FILETIME f) {
    return static_cast<double>((uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

bool ReadFile(const wchar_t* path, std::vector<uint8_t>& out) {
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  uint8_t buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  const bool ok = !ferror(f);
  fclose(f);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: enginerun MOVIE FRAMES\n");
    return 2;
  }
  const int frames = _wtoi(argv[2]);
  std::vector<uint8_t> bytes;
  if (frames <= 0 || !ReadFile(argv[1], bytes)) {
    fprintf(stderr, "enginerun: cannot read the movie, or FRAMES is not a positive number\n");
    return 1;
  }
  flash::Player player;
  if (!player.load(bytes)) {
    fprintf(stderr, "enginerun: not a playable movie\n");
    return 1;
  }
  const flash::RectTw stage = player.StageRect();
  const int width = static_cast<int>(std::lround((stage.xmax - stage.xmin) / 20.0));
  const int height = static_cast<int>(std::lround((stage.ymax - stage.ymin) / 20.0));
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    fprintf(stderr, "enginerun: stage size out of range\n");
    return 1;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  const flash::Surface surface{pixels.data(), width, height, width};
  const flash::View view;
  player.Render(surface, view);  // caches filled, as after engine_bench's first frame
  const double start = ProcessCpuSeconds();
  for (int i = 0; i < frames; ++i) {
    player.Tick();
    player.Render(surface, view);
  }
  printf("%d frames %.3f ms\n", frames, (ProcessCpuSeconds() - start) * 1000.0 / frames);
  return 0;
}

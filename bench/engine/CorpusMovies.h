// The corpus movies the benchmarks draw: swfdec's image tests and Ruffle's visual tests
// under DIR, in name order.
#pragma once
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

inline std::vector<std::filesystem::path> corpusMovies(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& folder : fs::directory_iterator(dir, ec)) {
    const std::string name = folder.path().filename().string();
    if (name == "swfdec-image") {
      for (const auto& e : fs::directory_iterator(folder.path()))
        if (e.path().extension() == ".swf") out.push_back(e.path());
    } else if (name.rfind("ruffle-visual", 0) == 0) {
      for (const auto& e : fs::directory_iterator(folder.path()))
        if (fs::exists(e.path() / "test.swf")) out.push_back(e.path() / "test.swf");
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

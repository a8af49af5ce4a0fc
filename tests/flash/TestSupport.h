// Shared helpers of the engine tests: loading a movie into the model, a recording render
// sink, and a fake image decoder.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SwfWriter.h"
#include "flash/DisplayList.h"
#include "flash/Loader.h"
#include "flash/render/DisplayRenderer.h"

namespace swftest {

struct Loaded {
  std::unique_ptr<flash::Movie> movie;
  std::vector<std::string> warnings;
  std::string error;
  bool warned(const std::string& part) const {
    for (auto& w : warnings)
      if (w.find(part) != std::string::npos) return true;
    return false;
  }
};

inline Loaded loadModel(const Bytes& bytes, flash::LoadOptions opts = {}) {
  Loaded l;
  l.movie = flash::loadMovie(bytes, opts, l.warnings, l.error);
  return l;
}

struct DrawCall {
  enum Kind { Shape, BeginMask, EndMask, PopMask, PushLayer, PopLayer } kind;
  const flash::ShapeDef* shape = nullptr;
  flash::Matrix m;
  flash::CXForm cx;
  flash::BlendMode mode = flash::BlendMode::Normal;
};

class RecordingSink : public flash::RenderSink {
 public:
  std::vector<DrawCall> calls;
  void drawShape(const flash::ShapeDef& s, const flash::Matrix& m,
                 const flash::CXForm& cx) override {
    calls.push_back({DrawCall::Shape, &s, m, cx});
  }
  void beginMask() override { calls.push_back({DrawCall::BeginMask}); }
  void endMask() override { calls.push_back({DrawCall::EndMask}); }
  void popMask() override { calls.push_back({DrawCall::PopMask}); }
  void pushLayer(flash::BlendMode mode) override {
    DrawCall c{DrawCall::PushLayer};
    c.mode = mode;
    calls.push_back(c);
  }
  void popLayer() override { calls.push_back({DrawCall::PopLayer}); }
  std::string sequence() const {
    static const char* names[] = {"draw", "begin", "end", "pop", "push", "popLayer"};
    std::string s;
    for (auto& c : calls) s += std::string(s.empty() ? "" : " ") + names[c.kind];
    return s;
  }
};

// The model, its timeline at frame 0, rendered with an identity view into a recorder.
struct Stage {
  Loaded loaded;
  std::unique_ptr<flash::TimelineEngine> engine;
  flash::Clip root;
  flash::RenderCache cache;
  explicit Stage(const Bytes& bytes, flash::LoadOptions opts = {})
      : loaded(loadModel(bytes, opts)) {
    if (!loaded.movie) return;
    engine = std::make_unique<flash::TimelineEngine>(
        *loaded.movie, [this](const std::string& w) { loaded.warnings.push_back(w); });
    engine->start(root);
  }
  ~Stage() { root.list.clear(); }
  RecordingSink render() {
    RecordingSink sink;
    flash::DisplayRenderer r(*loaded.movie, cache, sink);
    r.renderList(root.list, flash::Matrix{}, flash::CXForm{});
    return sink;
  }
};

// Returns a fixed bitmap for any data and remembers what it was given.
class FakeDecoder : public flash::ImageDecoder {
 public:
  std::vector<std::vector<uint8_t>> seen;
  int width = 2, height = 2;
  uint32_t pixel = 0xFF808080;
  std::optional<flash::Bitmap> decodeJpeg(std::span<const uint8_t> data) override {
    seen.emplace_back(data.begin(), data.end());
    flash::Bitmap b;
    b.width = width;
    b.height = height;
    b.pixels.assign((size_t)width * height, pixel);
    return b;
  }
};

}  // namespace swftest

#include "flash/Player.h"

#include <algorithm>

#include "flash/DisplayList.h"
#include "flash/Loader.h"
#include "flash/Movie.h"
#include "flash/render/DisplayRenderer.h"

namespace flash {

struct Player::Impl {
  Hosts hosts;
  Limits limits;
  std::vector<std::string> warnings;
  std::unique_ptr<Movie> movie;
  // Order matters: the engine (which counts live instances) outlives the root's list.
  std::unique_ptr<TimelineEngine> engine;
  std::unique_ptr<Clip> root;
  mutable RenderCache renderCache;
  bool playing = false;

  int total() const { return movie ? (int)movie->root.frames.size() : 0; }

  void reset() {
    root.reset();
    engine.reset();
    movie.reset();
    renderCache = RenderCache{};
    playing = false;
  }

  void gotoAndStop(int frame) {
    if (!movie) return;
    playing = false;
    engine->gotoFrame(*root, std::clamp(frame, 0, total() - 1), 0);
    engine->pendingActions().clear();  // the action runner (later) consumes these
  }
};

static const std::vector<FrameLabel> kNoLabels;

Player::Player(Hosts hosts) : impl_(std::make_unique<Impl>()) { impl_->hosts = hosts; }
Player::~Player() {
  if (impl_) impl_->reset();
}

void Player::setLimits(const Limits& limits) { impl_->limits = limits; }

bool Player::load(std::span<const uint8_t> bytes, std::string* error) {
  impl_->reset();
  LoadOptions opts;
  opts.limits = impl_->limits;
  opts.images = impl_->hosts.images;
  std::string err;
  auto movie = loadMovie(bytes, opts, impl_->warnings, err);
  if (!movie) {
    if (error) *error = err;
    return false;
  }
  impl_->movie = std::move(movie);
  Impl* impl = impl_.get();
  impl->engine = std::make_unique<TimelineEngine>(*impl->movie, [impl](const std::string& w) {
    if (impl->warnings.size() < 2000) impl->warnings.push_back(w);
  });
  impl->root = std::make_unique<Clip>();
  impl->engine->start(*impl->root);
  impl->engine->pendingActions().clear();
  impl->playing = true;
  return true;
}

const std::vector<std::string>& Player::warnings() const { return impl_->warnings; }

int Player::Version() const { return impl_->movie ? impl_->movie->version : 0; }
int Player::TotalFrames() const { return impl_->total(); }
float Player::FrameRate() const { return impl_->movie ? impl_->movie->frameRate : 0; }
RectTw Player::StageRect() const { return impl_->movie ? impl_->movie->stage : RectTw{}; }
RGBA Player::BackgroundColor() const {
  if (impl_->movie && impl_->movie->background) return *impl_->movie->background;
  return RGBA{255, 255, 255, 255};
}
const std::vector<FrameLabel>& Player::FrameLabels() const {
  return impl_->movie ? impl_->movie->root.labels : kNoLabels;
}

int Player::FrameNum() const { return impl_->root ? impl_->root->frame : 0; }
bool Player::IsPlaying() const { return impl_->movie && impl_->playing; }
void Player::Play() {
  if (impl_->movie) impl_->playing = true;
}
void Player::StopPlay() { impl_->playing = false; }
void Player::Back() {
  if (impl_->movie) impl_->gotoAndStop(FrameNum() - 1);
}
void Player::Forward() {
  if (impl_->movie) impl_->gotoAndStop(FrameNum() + 1);
}
void Player::Rewind() { impl_->gotoAndStop(0); }
void Player::GotoFrame(int frame) { impl_->gotoAndStop(frame); }

void Player::Tick() {
  if (!impl_->movie) return;
  impl_->engine->tick(*impl_->root, impl_->playing);
  impl_->engine->pendingActions().clear();
}

void Player::Render(Surface target, const View& view) const {
  if (!target.pixels || target.width <= 0 || target.height <= 0) return;
  Canvas canvas(target, view.quality);
  RGBA bg = view.background ? *view.background : BackgroundColor();
  bg.a = 255;
  canvas.clear(bg);
  if (!impl_->movie) return;
  CanvasSink sink(canvas);
  DisplayRenderer renderer(*impl_->movie, impl_->renderCache, sink);
  Matrix vm = viewMatrix(impl_->movie->stage, target.width, target.height, view.zoomPercent);
  renderer.renderList(impl_->root->list, vm, CXForm{});
}

std::string Player::DisplayListForTest(int levels) const {
  if (!impl_->root) return {};
  return dumpDisplayList(impl_->root->list, levels);
}

size_t Player::DisplayObjectCount() const {
  return impl_->engine ? impl_->engine->liveObjects() : 0;
}

}  // namespace flash

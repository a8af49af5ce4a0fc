/*
 * Plays a socket script against one movie connection. connect hands out a single
 * ScriptedConnection that shares State with the host, so problem() can still be read after the
 * run. send only buffers what the movie sends. poll matches that buffer against Receive events,
 * passes Send bytes to the movie, applies Disconnect and advances next.
 */
#include "tests/fidelity/SocketScript.h"

#include <algorithm>
#include <utility>

namespace fidelity {
namespace {

class ScriptedConnection : public flash::SocketConnection {
 public:
  explicit ScriptedConnection(std::shared_ptr<ScriptedSocketHost::State> s) : s_(std::move(s)) {}

  void send(std::span<const uint8_t> bytes) override {
    // Bytes sent after either side has closed are dropped and never checked against the script.
    if (s_->movieClosed || s_->peerClosed) return;
    s_->fromMovie.insert(s_->fromMovie.end(), bytes.begin(), bytes.end());
  }

  bool poll(std::vector<uint8_t>& received) override {
    ScriptedSocketHost::State& s = *s_;
    while (!s.peerClosed && s.problem.empty() && s.next < s.script.size()) {
      const SocketEvent& e = s.script[s.next];
      if (e.kind == SocketEvent::Receive) {
        // A Receive may be met in pieces. If the event expects 5 bytes and 3 are buffered, the 3
        // are checked as a prefix and kept, and the event waits for a later poll.
        const size_t n = std::min(e.bytes.size(), s.fromMovie.size());
        if (!std::equal(e.bytes.begin(), e.bytes.begin() + (ptrdiff_t)n, s.fromMovie.begin())) {
          s.problem = "the movie sent other bytes than event " + std::to_string(s.next + 1) + " expects";
          break;
        }
        if (n < e.bytes.size()) break;  // not all there yet
        s.fromMovie.erase(s.fromMovie.begin(), s.fromMovie.begin() + (ptrdiff_t)n);
      } else if (e.kind == SocketEvent::Send) {
        received.insert(received.end(), e.bytes.begin(), e.bytes.end());
      } else if (e.kind == SocketEvent::Disconnect) {
        s.peerClosed = true;
      } else {
        break;  // WaitForDisconnect: the movie's close ends it
      }
      ++s.next;
    }
    // The connection stays open until the script's Disconnect runs; the movie's close only stops
    // further sends.
    return !s.peerClosed;
  }

  void close() override { s_->movieClosed = true; }

 private:
  std::shared_ptr<ScriptedSocketHost::State> s_;
};

}  // namespace

ScriptedSocketHost::ScriptedSocketHost(std::vector<SocketEvent> script) : state_(std::make_shared<State>()) {
  state_->script = std::move(script);
}

std::unique_ptr<flash::SocketConnection> ScriptedSocketHost::connect(const std::string&, int) {
  // connected is never reset, so every later connect gets nullptr.
  if (state_->connected) return nullptr;
  state_->connected = true;
  return std::make_unique<ScriptedConnection>(state_);
}

}  // namespace fidelity

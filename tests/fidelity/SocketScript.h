// The scripted peer of the Ruffle suite's socket cases (socket.json): what the movie must
// send, what the peer sends back, and when it hangs up. The harness offers the movie one
// connection that plays the script; the player itself offers none.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flash/LoadHost.h"

namespace fidelity {

struct SocketEvent {
  enum Kind : uint8_t {
    Receive,            // the movie must have sent `bytes` (next, in order)
    Send,               // the peer sends `bytes`
    Disconnect,         // the peer closes the connection
    WaitForDisconnect,  // nothing more until the movie closes its end
  } kind = Send;
  std::vector<uint8_t> bytes;
};

// False with `error` set when the text is not an event list (InputScript.cpp reads it).
bool parseSocketScript(const std::string& json, std::vector<SocketEvent>& out, std::string* error);

// Plays the script on the first connection a movie opens; later ones are refused. Each
// poll runs the script as far as it can: up to a Receive whose bytes have not all come, a
// WaitForDisconnect, or the end.
class ScriptedSocketHost : public flash::SocketHost {
 public:
  explicit ScriptedSocketHost(std::vector<SocketEvent> script);
  std::unique_ptr<flash::SocketConnection> connect(const std::string& host, int port) override;
  // What went differently from the script (the movie sent other bytes), empty if nothing.
  const std::string& problem() const { return state_->problem; }

  struct State {
    std::vector<SocketEvent> script;
    size_t next = 0;
    std::vector<uint8_t> fromMovie;
    bool connected = false, movieClosed = false, peerClosed = false;
    std::string problem;
  };

 private:
  std::shared_ptr<State> state_;
};

}  // namespace fidelity

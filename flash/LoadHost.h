// What a movie may load (variables, XML, other movies and images) and how the bytes reach
// it. The player checks every URL against the rules of classifyLoadUrl before a host sees
// it: a movie reaches files in its own folder (and below) by relative path, and http(s)
// URLs when the host has a network loader; nothing else. Hosts answer asynchronously; the
// player hands each answer to the movie between frames, never inside a running script.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace flash {

struct LoadRequest {
  enum class Kind : uint8_t {
    File,     // `location`: a relative path, '/'-separated, no "." or ".." parts
    FileUrl,  // `location`: an absolute local path from a file:// URL; the host checks it
    Http,     // `location`: the http:// or https:// URL as the movie gave it
  };
  Kind kind = Kind::File;
  std::string location;
  bool post = false;
  std::string body;  // POST: sent as it is; GET variables are already in the URL
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
  size_t maxBytes = 0;  // answers longer than this fail
};

struct LoadResponse {
  enum class Status : uint8_t { Ok, NotFound, Illegal };
  Status status = Status::NotFound;
  std::vector<uint8_t> data;
  int httpStatus = 0;
  bool ok() const { return status == Status::Ok; }
};

// Called once per fetch, from any thread, at any time (also from inside fetch itself).
using LoadDone = std::function<void(LoadResponse)>;

class LoadHost {
 public:
  virtual ~LoadHost() = default;
  virtual void fetch(const LoadRequest& request, LoadDone done) = 0;
};

// XMLSocket connections. The players offer none: a movie reaches only its own folder and
// http(s). Hosts that do (tests with a scripted peer) live on the player's thread: the
// engine polls each open connection once per frame.
class SocketConnection {
 public:
  virtual ~SocketConnection() = default;
  // Bytes the movie sends, in order.
  virtual void send(std::span<const uint8_t> bytes) = 0;
  // Appends what the peer sent since the last poll to `received`; false once the peer has
  // closed its end (after the last of its bytes were handed over).
  virtual bool poll(std::vector<uint8_t>& received) = 0;
  // The movie closed its end; nothing is sent or polled after this.
  virtual void close() = 0;
};

class SocketHost {
 public:
  virtual ~SocketHost() = default;
  // A connection to `host`:`port`, or null when none can be made.
  virtual std::unique_ptr<SocketConnection> connect(const std::string& host, int port) = 0;
};

// The URL rules. `Rejected` URLs never reach a host.
struct LoadTarget {
  enum class Kind : uint8_t { File, FileUrl, Http, Rejected };
  Kind kind = Kind::Rejected;
  std::string location;  // as LoadRequest::location
  std::string why;       // Rejected: the reason, for warnings
};
LoadTarget classifyLoadUrl(std::string_view url);

// URL-encoded variables ("a=1&b=two%20words"): names and values unescaped, '+' a space.
// A part without '=' is a name with an empty value; empty parts are skipped.
std::vector<std::pair<std::string, std::string>> decodeUrlVariables(std::string_view text);

}  // namespace flash

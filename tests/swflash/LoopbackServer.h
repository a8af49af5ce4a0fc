// A tiny HTTP/1.0 server on 127.0.0.1 for the download tests: serves fixed bodies by path,
// 404 for the rest, one connection at a time on its own thread.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
 public:
  LoopbackServer();  // listens on an ephemeral port
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void Serve(const std::string& path, std::vector<uint8_t> body);
  // Requests to `path` wait this long before the response (a slow server).
  void Delay(const std::string& path, int ms);
  std::wstring Url(const std::string& path) const;
  int Requests() const { return FRequests; }

 private:
  void Run();
  void Answer(SOCKET s);

  SOCKET FListen = INVALID_SOCKET;
  uint16_t FPort = 0;
  std::mutex FLock;
  std::map<std::string, std::vector<uint8_t>> FBodies;
  std::map<std::string, int> FDelays;
  std::atomic<bool> FStop{false};
  std::atomic<int> FRequests{0};
  std::thread FThread;
};

// The test server: enough HTTP for WinINet to fetch a movie.
#include "LoopbackServer.h"

#include <ws2tcpip.h>

#include <stdexcept>

LoopbackServer::LoopbackServer() {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) throw std::runtime_error("WSAStartup failed");
  FListen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  int len = sizeof a;
  if (FListen == INVALID_SOCKET || bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(FListen, 8) != 0 || getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("cannot listen on the loopback address");
  FPort = ntohs(a.sin_port);
  FThread = std::thread([this] { Run(); });
}

// FStop is set before the socket closes, so the accept failure caused by the close ends the loop
// instead of being retried. Join must precede WSACleanup because Run still uses Winsock until it
// returns.
LoopbackServer::~LoopbackServer() {
  FStop = true;
  closesocket(FListen);  // wakes accept()
  FThread.join();
  WSACleanup();
}

void LoopbackServer::Serve(const std::string& path, std::vector<uint8_t> body) {
  std::lock_guard<std::mutex> g(FLock);
  FBodies[path] = std::move(body);
}

void LoopbackServer::Delay(const std::string& path, int ms) {
  std::lock_guard<std::mutex> g(FLock);
  FDelays[path] = ms;
}

std::wstring LoopbackServer::Url(const std::string& path) const {
  return L"http://127.0.0.1:" + std::to_wstring(FPort) + std::wstring(path.begin(), path.end());
}

// Handles one connection at a time, so a delayed response holds back every other client until it
// has been sent.
void LoopbackServer::Run() {
  while (!FStop) {
    SOCKET s = accept(FListen, nullptr, nullptr);
    // A failed accept is simply retried; after the destructor closes the socket, the loop
    // condition sees FStop and exits.
    if (s == INVALID_SOCKET) continue;
    Answer(s);
    shutdown(s, SD_BOTH);
    closesocket(s);
  }
}

// Reads until the blank line that ends the header. A connection that closes, errors or passes the
// 2 s receive timeout first is dropped uncounted. One that sends 16384 bytes without a header end
// is still answered.
void LoopbackServer::Answer(SOCKET s) {
  DWORD timeout = 2000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  std::string request;
  char buf[1024];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    int n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) return;
    request.append(buf, static_cast<size_t>(n));
  }
  ++FRequests;
  // "GET /path HTTP/1.1"
  size_t p1 = request.find(' '), p2 = request.find(' ', p1 + 1);
  // The path is the text between the first two spaces, so "GET /clip.swf HTTP/1.1" gives
  // "/clip.swf". A query string stays part of the path and therefore gets a 404.
  std::string path = p1 == std::string::npos ? "" : request.substr(p1 + 1, p2 - p1 - 1);
  std::vector<uint8_t> body;
  bool found = false;
  int delay = 0;
  {
    // The body is copied under the lock so the delay and the send run without holding it, and
    // Serve or Delay can proceed meanwhile.
    std::lock_guard<std::mutex> g(FLock);
    if (auto it = FBodies.find(path); it != FBodies.end()) {
      body = it->second;
      found = true;
    }
    if (auto it = FDelays.find(path); it != FDelays.end()) delay = it->second;
  }
  if (delay) Sleep(static_cast<DWORD>(delay));
  // Unknown paths get a 404 with Content-Length 0. HTTP/1.0 with Connection: close tells the
  // client the socket ends after this response.
  std::string head = found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n";
  head += "Content-Type: application/x-shockwave-flash\r\nConnection: close\r\nContent-Length: " +
          std::to_string(body.size()) + "\r\n\r\n";
  std::string out = head + std::string(body.begin(), body.end());
  size_t sent = 0;
  // send may write only part of the buffer, so this loops until every byte is out or the peer is
  // gone.
  while (sent < out.size()) {
    int n = send(s, out.data() + sent, static_cast<int>(out.size() - sent), 0);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

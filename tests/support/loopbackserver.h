#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace vesk::testing {

// A TCP server on 127.0.0.1 at a port the kernel picks, for the tests of the network workers. It
// serves the connections one after the other on a thread of its own with the given handler and is
// bounded in every way: at most kMaxConnections connections, kConnectionMs per connection, and
// it stops when destroyed. Creating one also keeps libcurl off any proxy of the environment, so a
// request to it goes nowhere else.
class LoopbackServer {
 public:
  static constexpr int kMaxConnections = 32;
  static constexpr int kConnectionMs = 15000;

  // handler(fd, server) serves one accepted connection; the server closes it afterwards.
  explicit LoopbackServer(std::function<void(int, LoopbackServer&)> handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t Port() const { return port_; }
  // "127.0.0.1:port", the form of a host setting.
  std::string Address() const;
  int Connections() const { return connections_.load(); }

  // For handlers: true once the server stops or the connection's time is up.
  bool Stopping() const;
  // Reads what arrives within the connection's time; false when the peer closed or time is up.
  bool Receive(int fd, std::string* received);
  // False when the peer is gone.
  static bool SendAll(int fd, const std::string& data);
  // Holds the connection without answering until the server stops or the connection's time is up.
  void Stall();

 private:
  void Serve();

  std::function<void(int, LoopbackServer&)> handler_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  int64_t connectionDeadlineMs_ = 0;
  std::thread thread_;
};

// A port of 127.0.0.1 where nothing listens: connecting to it is refused.
uint16_t RefusedLoopbackPort();

}  // namespace vesk::testing

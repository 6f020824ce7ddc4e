#include "support/loopbackserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace vesk::testing {
namespace {

constexpr int kPollMs = 20;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A socket bound to 127.0.0.1 at a port of the kernel's choice.
int BoundLoopbackSocket(uint16_t* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

LoopbackServer::LoopbackServer(std::function<void(int, LoopbackServer&)> handler)
    : handler_(std::move(handler)) {
  // The environment is changed before the thread starts, because setenv and unsetenv are not safe
  // while another thread reads it.
  for (const char* name :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(name);
  setenv("no_proxy", "*", 1);
  listener_ = BoundLoopbackSocket(&port_);
  if (listen(listener_, 8) != 0) std::abort();
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  // The flag must be set before the join, or the loop would keep waiting for connections; the
  // listener is closed only once the thread has stopped using it.
  stop_ = true;
  thread_.join();
  close(listener_);
}

std::string LoopbackServer::Address() const {
  return "127.0.0.1:" + std::to_string(port_);
}

bool LoopbackServer::Stopping() const {
  // The deadline is not atomic: it is written and read on the server's thread, so call this from a
  // handler only.
  return stop_ || NowMs() >= connectionDeadlineMs_;
}

bool LoopbackServer::Receive(int fd, std::string* received) {
  while (!Stopping()) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, kPollMs) <= 0) continue;
    char buffer[65536];
    // One call appends whatever has arrived, which may be part of a message, so handlers loop
    // until they have enough.
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    received->append(buffer, size_t(got));
    return true;
  }
  return false;
}

bool LoopbackServer::SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t now = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (now <= 0) return false;
    sent += size_t(now);
  }
  return true;
}

void LoopbackServer::Stall() {
  while (!Stopping()) usleep(kPollMs * 1000);
}

void LoopbackServer::Serve() {
  while (!stop_ && connections_ < kMaxConnections) {
    pollfd ready{listener_, POLLIN, 0};
    if (poll(&ready, 1, kPollMs) <= 0) continue;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    connectionDeadlineMs_ = NowMs() + kConnectionMs;
    handler_(fd, *this);
    close(fd);
  }
}

uint16_t RefusedLoopbackPort() {
  uint16_t port = 0;
  // Bound but never listening: the port stays taken, so no other process starts listening on it
  // meanwhile, and a connection to it is refused.
  static int keeper = BoundLoopbackSocket(&port);
  // Initialised once, after the socket is bound; later calls have a local port of 0 but still
  // return this first one.
  static uint16_t refused = port;
  (void)keeper;
  return refused;
}

}  // namespace vesk::testing

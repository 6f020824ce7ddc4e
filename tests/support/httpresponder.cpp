/*
 * Plays scripted HTTP replies to clients of a loopback server. For each connection the server
 * calls Answer, which reads the request head, records the target, wakes waiting tests and sends
 * the reply in the manner its kind asks for. The lock covers the script and the record but not the
 * sending.
 */
#include "support/httpresponder.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace vesk::testing {
namespace {

// One chunk of a chunked body; the empty one ends the body.
std::string Chunk(const std::string& data) {
  // The size is in hexadecimal: 4096 bytes are announced as "1000", and empty data gives "0" and a
  // blank line.
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

}  // namespace

// server_ is the last member, so the lock and maps exist before it and outlive it.
HttpResponder::HttpResponder()
    : server_(
          std::make_unique<LoopbackServer>([this](int fd, LoopbackServer& server) { Answer(fd, server); })) {}

void HttpResponder::Set(const std::string& target, const HttpReply& reply) {
  std::lock_guard<std::mutex> guard(lock_);
  replies_[target] = reply;
}

std::vector<std::string> HttpResponder::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

bool HttpResponder::AwaitRequests(size_t count, int limitMs) const {
  std::unique_lock<std::mutex> guard(lock_);
  // Counts all requests since construction, so those already received satisfy it at once.
  return arrived_.wait_for(guard, std::chrono::milliseconds(limitMs),
                           [&] { return requests_.size() >= count; });
}

void HttpResponder::Answer(int fd, LoopbackServer& server) {
  std::string request;
  while (request.find("\r\n\r\n") == std::string::npos)
    if (!server.Receive(fd, &request)) return;
  // "GET <target> HTTP/1.1"
  size_t start = request.find(' ') + 1;
  // For "GET /vesk/a.vkl HTTP/1.1" start is 4 and the next space is at 15, giving 11 characters.
  std::string target = request.substr(start, request.find(' ', start) - start);
  HttpReply reply{404, "not here"};
  {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(target);
    // Copied, so a slow reply neither holds the lock nor changes under a later Set.
    if (auto found = replies_.find(target); found != replies_.end()) reply = found->second;
  }
  arrived_.notify_all();
  if (reply.kind == HttpReply::Kind::Stall) return server.Stall();
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\nConnection: close\r\n";
  if (reply.status / 100 == 3) head += "Location: /vesk/elsewhere\r\n";
  switch (reply.kind) {
    case HttpReply::Kind::Chunked:
      LoopbackServer::SendAll(fd,
                              head + "Transfer-Encoding: chunked\r\n\r\n" + Chunk(reply.body) + Chunk(""));
      return;
    case HttpReply::Kind::Endless: {
      if (!LoopbackServer::SendAll(fd, head + "Transfer-Encoding: chunked\r\n\r\n")) return;
      // No empty chunk follows, so the client never sees the body completed.
      const std::string chunk = Chunk(std::string(4096, 'e'));
      while (!server.Stopping() && LoopbackServer::SendAll(fd, chunk)) usleep(5000);
      return;
    }
    case HttpReply::Kind::Trickle:
      if (!LoopbackServer::SendAll(
              fd, head + "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n"))
        return;
      // Checking before each byte lets a stopping server end the reply after about one pause.
      for (size_t sent = 0; sent < reply.body.size() && !server.Stopping(); ++sent) {
        if (!LoopbackServer::SendAll(fd, reply.body.substr(sent, 1))) return;
        usleep(500000);
      }
      return;
    default: {
      // A 20-byte body cut short is announced as 120.
      size_t length = reply.body.size() + (reply.kind == HttpReply::Kind::CutShort ? 100 : 0);
      LoopbackServer::SendAll(fd,
                              head + "Content-Length: " + std::to_string(length) + "\r\n\r\n" + reply.body);
    }
  }
}

}  // namespace vesk::testing

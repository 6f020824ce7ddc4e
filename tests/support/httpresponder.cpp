/*
 * Answers HTTP requests from a table of scripted replies and logs the target of each. The server's
 * thread runs the handler while the test's thread scripts replies and reads the log, so one mutex
 * guards both containers.
 */
#include "support/httpresponder.h"

namespace vesk::testing {

// The server is the last member declared, so it is destroyed first and its thread is joined before
// the lock and containers go.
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

void HttpResponder::Answer(int fd, LoopbackServer& server) {
  std::string request;
  while (request.find("\r\n\r\n") == std::string::npos)
    if (!server.Receive(fd, &request)) return;
  // "GET <target> HTTP/1.1"
  size_t start = request.find(' ') + 1;
  std::string target = request.substr(start, request.find(' ', start) - start);
  HttpReply reply{404, "not here"};
  {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(target);
    // The reply is copied so that stalling and sending happen without the lock.
    if (auto found = replies_.find(target); found != replies_.end()) reply = found->second;
  }
  if (reply.kind == HttpReply::Kind::Stall) return server.Stall();
  // Promising 100 bytes more than are sent makes the closing connection look like a broken
  // transfer.
  size_t length = reply.body.size() + (reply.kind == HttpReply::Kind::CutShort ? 100 : 0);
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                     " Scripted\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n";
  if (reply.status / 100 == 3) head += "Location: /vesk/elsewhere\r\n";
  LoopbackServer::SendAll(fd, head + "\r\n" + reply.body);
}

}  // namespace vesk::testing

#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/loopbackserver.h"

namespace vesk::testing {

// What the responder answers to one request target.
struct HttpReply {
  enum class Kind {
    Whole,     // status and the whole body
    CutShort,  // a Content-Length beyond the body, then the connection closes
    Stall,     // reads the request and never answers
    Trickle,   // declares the body's length and sends it at 2 bytes a second
    Chunked,   // the whole body in chunks, without a Content-Length
    Endless,   // chunks without end (about 800 KB/s), until the client closes or time is up
  };
  int status = 200;
  std::string body;
  Kind kind = Kind::Whole;
};

// An HTTP/1.1 server on 127.0.0.1 answering scripted replies by request target ("/vesk/a.vkl",
// as on the request line); an unscripted target gets 404. One request per connection.
class HttpResponder {
 public:
  HttpResponder();

  void Set(const std::string& target, const HttpReply& reply);
  // The request targets received, in order.
  std::vector<std::string> Requests() const;
  // Waits at most limitMs until count requests have arrived; false when fewer came.
  bool AwaitRequests(size_t count, int limitMs = 5000) const;
  // "127.0.0.1:port"
  std::string Host() const { return server_->Address(); }

 private:
  void Answer(int fd, LoopbackServer& server);

  mutable std::mutex lock_;
  mutable std::condition_variable arrived_;
  std::map<std::string, HttpReply> replies_;
  std::vector<std::string> requests_;
  std::unique_ptr<LoopbackServer> server_;
};

}  // namespace vesk::testing

/*
 * Plays the server side of an SMTP conversation with fixed replies and keeps each mail it is sent.
 * The loopback server hands a connection to Converse, which cuts the received bytes into lines,
 * collects the envelope in a local mail, and appends it to the shared list once the message is
 * complete. The mutex lets Mails copy that list while a conversation is adding to it.
 */
#include "support/smtpsink.h"

#include <strings.h>

#include <cstring>

namespace vesk::testing {
namespace {

// Ignores case, as SMTP commands do; a line shorter than the command does not match.
bool StartsWith(const std::string& line, const char* command) {
  return strncasecmp(line.c_str(), command, strlen(command)) == 0;
}

std::string ArgumentAfterColon(const std::string& line) {
  size_t colon = line.find(':');
  return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

// Undoes the dot-stuffing of DATA: a line that starts with ".." started with ".".
std::string Unstuffed(const std::string& data) {
  std::string message;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find("\r\n", start);
    end = end == std::string::npos ? data.size() : end + 2;
    if (data.compare(start, 2, "..") == 0) ++start;
    message.append(data, start, end - start);
    start = end;
  }
  return message;
}

}  // namespace

// The server is the last member, so the lock and the list exist before its handler can run and
// outlive it on destruction.
SmtpSink::SmtpSink(bool greets)
    : greets_(greets), server_(std::make_unique<LoopbackServer>([this](int fd, LoopbackServer& server) {
        Converse(fd, server);
      })) {}

std::vector<SmtpSink::Mail> SmtpSink::Mails() const {
  std::lock_guard<std::mutex> guard(lock_);
  return mails_;
}

void SmtpSink::Converse(int fd, LoopbackServer& server) {
  if (!greets_) return server.Stall();
  LoopbackServer::SendAll(fd, "220 sink ESMTP\r\n");
  std::string received;
  Mail mail;
  for (;;) {
    size_t end;
    while ((end = received.find("\r\n")) == std::string::npos)
      if (!server.Receive(fd, &received)) return;
    std::string line = received.substr(0, end);
    received.erase(0, end + 2);
    if (StartsWith(line, "EHLO") || StartsWith(line, "HELO")) {
      LoopbackServer::SendAll(fd, "250 sink\r\n");
    } else if (StartsWith(line, "MAIL FROM:")) {
      mail.mailFrom = ArgumentAfterColon(line);
      LoopbackServer::SendAll(fd, "250 ok\r\n");
    } else if (StartsWith(line, "RCPT TO:")) {
      mail.recipients.push_back(ArgumentAfterColon(line));
      LoopbackServer::SendAll(fd, "250 ok\r\n");
    } else if (StartsWith(line, "DATA")) {
      LoopbackServer::SendAll(fd, "354 go on\r\n");
      // The added line break lets an empty message, whose closing dot comes at once, match the
      // same end mark. "Hi\r\n.\r\n" is then found at 4, and the 4 characters from index 2 are
      // "Hi\r\n".
      received.insert(0, "\r\n");
      while ((end = received.find("\r\n.\r\n")) == std::string::npos)
        if (!server.Receive(fd, &received)) return;
      mail.message = Unstuffed(received.substr(2, end));
      received.erase(0, end + 5);
      {
        std::lock_guard<std::mutex> guard(lock_);
        mails_.push_back(mail);
      }
      // A further mail on the same connection must not inherit these recipients.
      mail = Mail();
      LoopbackServer::SendAll(fd, "250 kept\r\n");
    } else if (StartsWith(line, "QUIT")) {
      LoopbackServer::SendAll(fd, "221 bye\r\n");
      return;
    } else {
      LoopbackServer::SendAll(fd, "250 ok\r\n");
    }
  }
}

}  // namespace vesk::testing

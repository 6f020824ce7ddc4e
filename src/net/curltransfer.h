#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vesk {

// How long a transfer may wait and how much a download may take before it gives up. The defaults
// are the program's, the body and time limits those of a result library; tests pass short ones. A
// transfer slower than lowSpeedBytesPerSecond for lowSpeedSeconds ends as failed, so a server that
// accepts a connection and then never answers cannot hold its caller for ever; totalSeconds bounds
// one that trickles, and maxBodyBytes one that sends without end. Passing a limit fails the
// transfer like any other failure.
struct TransferLimits {
  long connectTimeoutMs = 60000;
  long lowSpeedBytesPerSecond = 1;
  long lowSpeedSeconds = 60;
  // The longest wait for one reply of a mail server, its greeting among them.
  long serverResponseSeconds = 60;
  // The largest body a download accepts, whatever length the server declares or does not.
  int64_t maxBodyBytes = int64_t(64) << 20;
  // The longest one transfer may take, from the start of its connection to its end.
  long totalSeconds = 900;
};

// A failed transfer: curl's error text, or the status of an HTTP response that is not a success.
class NetworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Initialises libcurl for the process the first time it is called; the factories of the network
// workers call it on the user-interface thread before any worker starts.
void InitCurlOnce();

// One easy handle with the options every transfer of the program shares: no signals (workers run
// beside the user-interface thread), the limits, and a buffer for curl's error text.
class CurlTransfer {
 public:
  CurlTransfer(const std::string& url, const TransferLimits& limits);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  CURL* handle() const { return curl_; }
  // Runs the transfer; throws NetworkError with curl's error text when it fails.
  void Perform();

 private:
  CURL* curl_;
  char error_[CURL_ERROR_SIZE] = {};
};

}  // namespace vesk

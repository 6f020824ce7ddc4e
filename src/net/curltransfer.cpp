#include "net/curltransfer.h"

#include <mutex>

namespace vesk {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlTransfer::CurlTransfer(const std::string& url, const TransferLimits& limits) : curl_(curl_easy_init()) {
  if (!curl_) throw NetworkError("curl_easy_init failed");
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
  curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, limits.totalSeconds * 1000L);
}

CurlTransfer::~CurlTransfer() {
  curl_easy_cleanup(curl_);
}

void CurlTransfer::Perform() {
  // Emptied so that a failure without its own text falls back to curl's general message, not to an
  // older one.
  error_[0] = 0;
  CURLcode code = curl_easy_perform(curl_);
  if (code != CURLE_OK) throw NetworkError(error_[0] ? error_ : curl_easy_strerror(code));
}

}  // namespace vesk

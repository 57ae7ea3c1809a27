// Collects the failure lines the game writes (LogFailure) while it lives, instead of letting them reach
// stderr.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"

class LogCapture {
 public:
  LogCapture() {
    previous_ = SetLogReceiver([this](const std::string& line) { lines_.push_back(line); });
  }
  ~LogCapture() { SetLogReceiver(std::move(previous_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return lines_; }
  // How many lines hold every one of the given parts.
  size_t Count(std::initializer_list<std::string_view> parts) const {
    size_t n = 0;
    for (const std::string& line : lines_) {
      bool all = true;
      for (std::string_view p : parts) all = all && line.find(p) != std::string::npos;
      n += all;
    }
    return n;
  }

 private:
  LogReceiver previous_;
  std::vector<std::string> lines_;
};

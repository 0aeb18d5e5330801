#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qh::devhost {

// The page's message channels over HTTP: a command's progress messages wait here until the page
// asks for them with POST /channel/<id>.
class ChannelMailbox {
 public:
  void post(std::uint64_t id, std::string message_json);
  // The messages of `id` posted so far, in order, waiting up to `wait` for the first one.
  std::vector<std::string> take(std::uint64_t id, std::chrono::milliseconds wait);

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::map<std::uint64_t, std::deque<std::string>> waiting_;
};

}  // namespace qh::devhost

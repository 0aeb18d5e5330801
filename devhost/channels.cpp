#include "devhost/channels.h"

namespace qh::devhost {

void ChannelMailbox::post(std::uint64_t id, std::string message_json) {
  {
    std::lock_guard lock(mutex_);
    waiting_[id].push_back(std::move(message_json));
  }
  posted_.notify_all();
}

std::vector<std::string> ChannelMailbox::take(std::uint64_t id, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  posted_.wait_for(lock, wait, [&] {
    const auto found = waiting_.find(id);
    return found != waiting_.end() && !found->second.empty();
  });
  std::vector<std::string> messages;
  if (const auto found = waiting_.find(id); found != waiting_.end()) {
    messages.assign(std::make_move_iterator(found->second.begin()),
                    std::make_move_iterator(found->second.end()));
    waiting_.erase(found);
  }
  return messages;
}

}  // namespace qh::devhost

#include "shell/src/ipc/app_handle.h"

#include <cstdlib>

#include "shell/src/ipc/blocking_pool.h"

namespace qh::shell {

AppHandle::AppHandle(std::string identifier, std::optional<std::filesystem::path> data_dir_override,
                     std::shared_ptr<BlockingPool> pool)
    : identifier_(std::move(identifier)),
      data_dir_override_(std::move(data_dir_override)),
      pool_(std::move(pool)) {}

std::expected<std::filesystem::path, std::string> AppHandle::app_data_dir() const {
  if (data_dir_override_) return *data_dir_override_;
  // The XDG base directory rules: an absolute $XDG_DATA_HOME, else ~/.local/share.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return std::filesystem::path(xdg) / identifier_;
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / identifier_;
  }
  return std::unexpected(std::string("unknown path"));
}

void AppHandle::spawn_blocking(std::function<void()> task) const {
  if (pool_) {
    pool_->submit(std::move(task));
  } else {
    // No pool was given (a handle built for a synchronous test): run the work on its own thread.
    std::thread(std::move(task)).detach();
  }
}

}  // namespace qh::shell

#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qh::shell {

class BlockingPool;

// What a command gets of the application: where the per-user data lives, and a pool on which
// long, blocking work runs off the main thread.
class AppHandle {
 public:
  AppHandle() = default;
  // `data_dir_override`, when set, is the data folder itself (tests, devhost); otherwise the
  // folder is the XDG data home joined with `identifier`.
  AppHandle(std::string identifier, std::optional<std::filesystem::path> data_dir_override,
            std::shared_ptr<BlockingPool> pool);

  // The application-data folder, not created here; "unknown path" when no home is known.
  std::expected<std::filesystem::path, std::string> app_data_dir() const;

  // Runs `task` on the blocking pool; it must answer its call itself.
  void spawn_blocking(std::function<void()> task) const;

  const std::string& identifier() const { return identifier_; }

 private:
  std::string identifier_;
  std::optional<std::filesystem::path> data_dir_override_;
  std::shared_ptr<BlockingPool> pool_;
};

}  // namespace qh::shell

#include "app/src/lib/services.h"

#include "app/src/files/whole_file.h"

namespace qh::app {

std::uint64_t Services::now() const {
  return clock ? clock->now() : sync::unix_now();
}

const sync::Clock& Services::clock_or_system() const {
  static const sync::SystemClock system_clock;
  return clock ? *clock : system_clock;
}

std::expected<void, std::string> Services::write(const std::filesystem::path& path,
                                                 std::string_view bytes) const {
  if (write_file) return write_file(path, bytes);
  return files::write_file_atomically(path, bytes);
}

}  // namespace qh::app

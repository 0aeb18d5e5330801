#include "app/src/lib/vault_storage.h"

#include "app/src/files/data_dir.h"

namespace qh::app {

std::expected<std::filesystem::path, std::string> vault_path(const shell::AppHandle& app) {
  auto folder = app.app_data_dir();
  if (!folder) return std::unexpected(std::move(folder.error()));
  return files::data_file_path(*folder, kVaultFileName);
}

std::expected<void, std::string> persist(const shell::AppHandle& app, vault::OpenVault& vault,
                                         const Services& services) {
  auto bytes = vault.to_bytes(*services.random);
  if (!bytes) return std::unexpected(bytes.error().message());
  auto path = vault_path(app);
  if (!path) return std::unexpected(std::move(path.error()));
  return services.write(*path, *bytes);
}

}  // namespace qh::app

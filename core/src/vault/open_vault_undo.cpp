#include "core/src/vault/open_vault.h"

namespace qh::vault {

OpenVault::Undo::Undo(const OpenVault& vault)
    : revision_(vault.revision_),
      salt_(vault.salt_),
      wrapped_key_nonce_(vault.wrapped_key_nonce_),
      wrapped_key_ct_(vault.wrapped_key_ct_) {}

OpenVault::Undo OpenVault::undo_point() const {
  return Undo(*this);
}

void OpenVault::Undo::roll_back(OpenVault& vault) && {
  auto& items = vault.data_.items;
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    const auto at = items.begin() + static_cast<std::ptrdiff_t>(step->index);
    switch (step->kind) {
      case Step::Kind::Appended:
        items.erase(at);
        break;
      case Step::Kind::Replaced:
        *at = std::move(*step->item);
        break;
      case Step::Kind::Removed:
        items.insert(at, std::move(*step->item));
        break;
    }
  }
  vault.salt_ = salt_;
  vault.wrapped_key_nonce_ = wrapped_key_nonce_;
  vault.wrapped_key_ct_ = std::move(wrapped_key_ct_);
  vault.revision_ = revision_;
}

}  // namespace qh::vault

#include "core/src/model/error.h"

namespace qh::vault {

VaultError VaultError::encoding_expected_bytes(std::size_t expected) {
  return encoding("erwartete " + std::to_string(expected) + " Bytes");
}

std::string VaultError::message() const {
  switch (kind_) {
    case Kind::WrongPasswordOrCorrupt:
      return "falsches Master-Passwort oder beschädigter Vault";
    case Kind::Crypto:
      return "Krypto-Fehler: " + detail_;
    case Kind::UnsupportedFormat:
      return "nicht unterstütztes Vault-Format/Version";
    case Kind::Serialization:
      return "Serialisierungsfehler: " + detail_;
    case Kind::Encoding:
      return "Kodierungsfehler: " + detail_;
    case Kind::RandomUnavailable:
      return "Zufallsquelle nicht verfügbar";
    case Kind::InvalidTotpSecret:
      return "ungültiges TOTP-Secret";
    case Kind::NotFound:
      return "Eintrag nicht gefunden";
  }
  return {};
}

}  // namespace qh::vault

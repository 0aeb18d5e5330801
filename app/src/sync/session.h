#pragma once

#include <cstdint>
#include <string>

namespace qh::sync {

// The signed-in account of the account service, as kept in the session file. In memory both
// tokens are plain text; in the file they stand protected.
struct Session {
  std::string sub;
  std::string name;
  std::string access_token;
  std::string refresh_token;  // empty when the account service granted none
  std::int64_t expires_at = 0;
  std::uint64_t last_revision = 0;

  bool operator==(const Session&) const = default;
};

}  // namespace qh::sync

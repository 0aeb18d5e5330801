#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/src/sync/session.h"
#include "core/src/json/error.h"

namespace qh::sync {

// The session file's JSON: compact, the six members in declaration order. The token members
// carry whatever text they are given (the caller protects and unprotects them).
std::string session_to_json(const Session& session);

// Reads the session file's JSON by the record rules (record name `Session`): `last_revision`
// may be missing and reads as 0, unknown members are skipped, everything else fails.
std::expected<Session, json::Error> session_from_json(std::string_view text);

}  // namespace qh::sync

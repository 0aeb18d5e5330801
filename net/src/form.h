#pragma once

#include <span>
#include <string>

#include "net/src/http_client.h"

namespace qh::net {

// The fields as name=value pairs joined by "&", in the given order, each side form-encoded
// (text::Kept::FormField).
std::string form_encode(std::span<const FormField> fields);

}  // namespace qh::net

#pragma once

#include <span>
#include <string>
#include <string_view>

#include "net/src/http_client.h"

namespace qh::net {

// The application/x-www-form-urlencoded serialisation of one text: A-Z, a-z, 0-9 and "*-._"
// stay, a blank becomes "+", every other byte becomes "%XX" with upper-case hex digits.
void append_form_encoded(std::string& out, std::string_view text);

// The fields as name=value pairs joined by "&", in the given order, each side encoded.
std::string form_encode(std::span<const FormField> fields);

}  // namespace qh::net

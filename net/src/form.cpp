#include "net/src/form.h"

#include "core/src/text/percent_encode.h"

namespace qh::net {

std::string form_encode(std::span<const FormField> fields) {
  std::string out;
  bool first = true;
  for (const FormField& field : fields) {
    if (!first) out += '&';
    first = false;
    text::append_percent_encoded(out, field.name, text::Kept::FormField);
    out += '=';
    text::append_percent_encoded(out, field.value, text::Kept::FormField);
  }
  return out;
}

}  // namespace qh::net

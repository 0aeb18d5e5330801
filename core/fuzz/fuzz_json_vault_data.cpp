// Any input gives a record or an error, never a crash; a record read from the input is written
// and read again to the same record and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/src/json/describe.h"
#include "core/src/json/parse.h"
#include "core/src/model/item_json.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto vault = qh::vault::read_vault_data_document(text);
  if (vault) {
    std::string written;
    qh::vault::write_vault_data_json(written, *vault);
    auto again = qh::vault::read_vault_data_document(written);
    check(again.has_value());
    check(*again == *vault);
    std::string rewritten;
    qh::vault::write_vault_data_json(rewritten, *again);
    check(rewritten == written);
  } else {
    check(vault.error().has_position());
    check(!vault.error().message().empty());
  }

  auto item = qh::vault::read_item_document(text);
  if (item) {
    std::string written;
    qh::vault::write_item_json(written, *item);
    auto again = qh::vault::read_item_document(written);
    check(again.has_value() && *again == *item);
  }

  auto value = qh::json::parse_value(text);
  // The value parser and the record readers agree on what is well-formed JSON, apart from
  // numbers beyond the floating-point range, which a skipped value does not convert.
  if (vault) check(value.has_value() || value.error().message() == "number out of range");
  if (value) check(!qh::json::describe_found(*value).empty());
  return 0;
}

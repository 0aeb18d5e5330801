#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/src/json/value.h"
#include "core/src/model/item.h"
#include "shell/src/ipc/call.h"

namespace qh::app {

// Takes the keyed arguments of one call out of its payload. Each getter gives the argument or
// the full rejection text ("invalid args `key` for command `name`: ..."). The payload text is
// parsed once, on the first keyed argument, so commands without keyed arguments never look at
// it.
class CommandArgs {
 public:
  CommandArgs(std::string_view command, const shell::Payload& payload)
      : command_(command), payload_(payload) {}

  std::expected<std::string, std::string> string(std::string_view key);
  // 0 to 2^64 - 1; negative and fractional numbers are refused.
  std::expected<std::uint64_t, std::string> unsigned_integer(std::string_view key);
  std::expected<bool, std::string> boolean(std::string_view key);
  std::expected<vault::Item, std::string> item(std::string_view key);

  // The argument as `T`, one of the types the getters above give.
  template <class T>
  std::expected<T, std::string> take(std::string_view key) {
    if constexpr (std::is_same_v<T, std::string>) {
      return string(key);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
      return unsigned_integer(key);
    } else if constexpr (std::is_same_v<T, bool>) {
      return boolean(key);
    } else {
      static_assert(std::is_same_v<T, vault::Item>, "no getter gives this type");
      return item(key);
    }
  }

 private:
  std::expected<const json::Value*, std::string> member(std::string_view key);
  std::string invalid(std::string_view key, std::string_view reason) const;

  std::string_view command_;
  const shell::Payload& payload_;
  bool parsed_ = false;
  std::optional<json::Value> arguments_;  // the parsed object; empty when not an object
};

}  // namespace qh::app

#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/src/model/item.h"
#include "shell/src/ipc/call.h"
#include "shell/src/ipc/keyed_args.h"

namespace qh::app {

// Takes the keyed arguments of one command call out of its payload through the shell's keyed
// argument reader, worded as the JSON reader describes a mismatch, and adds the item. Each getter
// gives the argument or the full rejection text ("invalid args `key` for command `name`: ...").
class CommandArgs {
 public:
  CommandArgs(std::string_view command, const shell::Payload& payload)
      : keyed_(command, payload, shell::described_mismatch) {}

  std::expected<vault::Item, std::string> item(std::string_view key) const;

  // The argument as `T`: a string, an unsigned 64-bit integer, a boolean or an item.
  template <class T>
  std::expected<T, std::string> take(std::string_view key) const {
    if constexpr (std::is_same_v<T, std::string>) {
      return keyed_.string(key);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
      return keyed_.unsigned_integer(key);
    } else if constexpr (std::is_same_v<T, bool>) {
      return keyed_.boolean(key);
    } else {
      static_assert(std::is_same_v<T, vault::Item>, "no getter gives this type");
      return item(key);
    }
  }

 private:
  shell::KeyedArgs keyed_;
};

}  // namespace qh::app

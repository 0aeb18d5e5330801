#include "app/src/lib/dispatcher.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/src/lib/command_args.h"
#include "app/src/lib/item_commands.h"
#include "app/src/lib/password_generator.h"
#include "app/src/lib/sync_commands.h"
#include "app/src/lib/vault_commands.h"
#include "core/src/json/writer.h"
#include "core/src/model/item_value.h"
#include "core/src/sys/wipe.h"

namespace qh::app {

namespace {

// The answer of a command: its body (compact JSON) or the rejection text.
using Answer = std::expected<std::string, std::string>;

// What a body works with besides its arguments.
struct CommandContext {
  const shell::AppHandle& app;
  AppState& state;
  const Services& services;
};

enum class Runs {
  OnMainThread,
  // Bodies that wait on the network; the call is answered from the pool thread.
  OnPool,
};

// A keyed argument and the type it is taken as.
template <class T>
struct Key {
  std::string_view name;
};

constexpr Key<std::string> string_key(std::string_view name) {
  return {name};
}
constexpr Key<std::uint64_t> u64_key(std::string_view name) {
  return {name};
}
constexpr Key<bool> bool_key(std::string_view name) {
  return {name};
}
constexpr Key<vault::Item> item_key(std::string_view name) {
  return {name};
}

// The keyed arguments of a command, in the order they are taken.
template <class... T>
struct Arguments {
  std::array<std::string_view, sizeof...(T)> keys;
};

template <class... T>
constexpr Arguments<T...> arguments(Key<T>... keys) {
  return {{keys.name...}};
}

constexpr Arguments<> kNoArguments;

constexpr std::size_t kMostKeys = 4;

struct Command;
using Runner = Answer (*)(const Command&, CommandArgs&, const CommandContext&);

struct Command {
  std::string_view name;
  std::array<std::string_view, kMostKeys> keys;
  Runs runs;
  // Takes the arguments under `keys`, then runs the body with them.
  Runner run;
};

template <class T>
bool take_into(CommandArgs& args, std::string_view key, std::optional<T>& slot,
               std::string& rejection) {
  auto taken = args.take<T>(key);
  if (!taken) {
    rejection = std::move(taken.error());
    return false;
  }
  slot.emplace(std::move(*taken));
  return true;
}

// The arguments are taken in order and the first that cannot be taken is the answer: no body
// runs, no lock is taken.
template <class Body, class... T, std::size_t... I>
Answer take_then_run(const Command& command, CommandArgs& args, const CommandContext& context,
                     std::index_sequence<I...>) {
  std::tuple<std::optional<T>...> taken;
  std::string rejection;
  if (!(take_into(args, command.keys[I], std::get<I>(taken), rejection) && ...)) {
    return std::unexpected(std::move(rejection));
  }
  return Body{}(context, std::move(*std::get<I>(taken))...);
}

template <class Body, class... T>
Answer run_body(const Command& command, CommandArgs& args, const CommandContext& context) {
  return take_then_run<Body, T...>(command, args, context, std::index_sequence_for<T...>{});
}

// `body` is a lambda without captures taking the context and then the arguments as the keys
// give their types.
template <class... T, class Body>
constexpr Command command(std::string_view name, Arguments<T...> taken, Runs runs, Body) {
  static_assert(sizeof...(T) <= kMostKeys);
  static_assert(std::is_invocable_r_v<Answer, Body, const CommandContext&, T...>,
                "the body takes the context, then the arguments in the order of their keys");
  Command row{name, {}, runs, &run_body<Body, T...>};
  for (std::size_t i = 0; i < sizeof...(T); ++i) row.keys[i] = taken.keys[i];
  return row;
}

std::string json_string(std::string_view text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

template <class T, class Write>
Answer as_body(std::expected<T, std::string> result, Write&& write) {
  if (!result) return std::unexpected(std::move(result.error()));
  return write(*result);
}

Answer as_null(std::expected<void, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return std::string("null");
}

std::string bool_body(bool b) {
  return b ? "true" : "false";
}

using Context = const CommandContext&;

// Every command of the page, in registration order.
constexpr Command kCommands[] = {
    command("vault_exists", kNoArguments, Runs::OnMainThread,
            [](Context c) { return as_body(vault_exists(c.app), bool_body); }),
    command("is_unlocked", kNoArguments, Runs::OnMainThread,
            [](Context c) { return bool_body(is_unlocked(c.state)); }),
    command("create_vault", arguments(string_key("masterPassword")), Runs::OnMainThread,
            [](Context c, std::string password) {
              return as_null(create_vault(c.app, c.state, std::move(password), c.services));
            }),
    command("unlock_vault", arguments(string_key("masterPassword")), Runs::OnMainThread,
            [](Context c, std::string password) {
              return as_null(unlock_vault(c.app, c.state, std::move(password)));
            }),
    command("lock_vault", kNoArguments, Runs::OnMainThread,
            [](Context c) {
              lock_vault(c.state);
              if (c.services.after_lock) c.services.after_lock();
              return std::string("null");
            }),
    command("change_master_password", arguments(string_key("newPassword")), Runs::OnMainThread,
            [](Context c, std::string password) {
              return as_null(
                  change_master_password(c.app, c.state, std::move(password), c.services));
            }),
    command("list_items", kNoArguments, Runs::OnMainThread,
            [](Context c) { return as_body(list_items(c.state), item_summaries_body); }),
    command("get_item", arguments(string_key("id")), Runs::OnMainThread,
            [](Context c, std::string id) {
              return as_body(get_item(c.state, std::move(id)), vault::item_response_body);
            }),
    command("save_item", arguments(item_key("item")), Runs::OnMainThread,
            [](Context c, vault::Item item) {
              return as_body(save_item(c.app, c.state, std::move(item), c.services), json_string);
            }),
    command("delete_item", arguments(string_key("id")), Runs::OnMainThread,
            [](Context c, std::string id) {
              return as_null(delete_item(c.app, c.state, std::move(id), c.services));
            }),
    command("totp_code", arguments(string_key("id")), Runs::OnMainThread,
            [](Context c, std::string id) {
              return as_body(totp_code(c.state, std::move(id), c.services), totp_code_body);
            }),
    command("parse_otpauth", arguments(string_key("uri")), Runs::OnMainThread,
            [](Context, std::string uri) {
              return as_body(parse_otpauth(std::move(uri)), vault::totp_response_body);
            }),
    command("generate_password",
            arguments(u64_key("length"), bool_key("uppercase"), bool_key("digits"),
                      bool_key("symbols")),
            Runs::OnMainThread,
            [](Context c, std::uint64_t length, bool uppercase, bool digits, bool symbols) {
              return as_body(
                  generate_random_password(length, uppercase, digits, symbols, *c.services.random),
                  json_string);
            }),
    command("sync_status", kNoArguments, Runs::OnMainThread,
            [](Context c) { return sync_status_body(sync_status(c.app, c.services)); }),
    command("sync_login", kNoArguments, Runs::OnPool,
            [](Context c) { return as_body(sync_login(c.app, c.services), account_info_body); }),
    command("sync_logout", kNoArguments, Runs::OnMainThread,
            [](Context c) { return as_null(sync_logout(c.app, c.services)); }),
    command(
        "sync_now", kNoArguments, Runs::OnPool,
        [](Context c) { return as_body(sync_now(c.app, c.state, c.services), sync_report_body); }),
};

constexpr bool names_are_unique() {
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    for (std::size_t j = i + 1; j < std::size(kCommands); ++j) {
      if (kCommands[i].name == kCommands[j].name) return false;
    }
  }
  return true;
}
static_assert(names_are_unique(), "a name must find one command");

const Command* find_command(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

void answer(const shell::Resolver& resolver, Answer body) {
  if (body) {
    resolver.resolve(std::move(*body));
  } else {
    resolver.reject_text(body.error());
  }
}

Answer run(const Command& command, shell::Call& call, AppState& state, const Services& services) {
  CommandArgs args(call.name, call.payload);
  return command.run(command, args, CommandContext{call.app, state, services});
}

// noexcept: an exception escaping a body (which may hold a state lock) ends the program rather
// than leaving the state half-changed behind a rejection.
//
// The stack the command used is overwritten afterwards: its frames held the arguments, short
// passwords and titles inline in string objects, and the file and key buffers it read through.
// The thread (the main thread, a pool thread) lives on, so nothing else would clear them.
void run_and_answer(const Command& command, shell::Call& call, AppState& state,
                    const Services& services) noexcept {
  answer(call.resolver, run(command, call, state, services));
  sys::scrub_stack();
}

}  // namespace

bool dispatch_command(shell::Call& call, AppState& state, const Services& services) {
  const Command* command = find_command(call.name);
  if (!command) return false;
  if (command->runs == Runs::OnPool) {
    // The task owns the whole call from here on and answers it from the pool thread.
    const shell::AppHandle app = call.app;
    app.spawn_blocking([task_call = std::move(call), &state, &services, command]() mutable {
      run_and_answer(*command, task_call, state, services);
    });
    return true;
  }
  run_and_answer(*command, call, state, services);
  return true;
}

}  // namespace qh::app

#include "app/src/lib/dispatcher.h"

#include <optional>
#include <string_view>
#include <utility>

#include "app/src/lib/command_args.h"
#include "app/src/lib/item_commands.h"
#include "app/src/lib/password_generator.h"
#include "app/src/lib/sync_commands.h"
#include "app/src/lib/vault_commands.h"
#include "core/src/json/writer.h"
#include "core/src/sys/wipe.h"
#include "core/src/vault/item_value.h"

namespace qh::app {

namespace {

// In registration order.
enum class Command {
  vault_exists,
  is_unlocked,
  create_vault,
  unlock_vault,
  lock_vault,
  change_master_password,
  list_items,
  get_item,
  save_item,
  delete_item,
  totp_code,
  parse_otpauth,
  generate_password,
  sync_status,
  sync_login,
  sync_logout,
  sync_now,
};

struct NamedCommand {
  std::string_view name;
  Command command;
};

// Grouped by name length; within a group in registration order.
constexpr NamedCommand kLength8[] = {{"get_item", Command::get_item},
                                     {"sync_now", Command::sync_now}};
constexpr NamedCommand kLength9[] = {{"save_item", Command::save_item},
                                     {"totp_code", Command::totp_code}};
constexpr NamedCommand kLength10[] = {{"lock_vault", Command::lock_vault},
                                      {"list_items", Command::list_items},
                                      {"sync_login", Command::sync_login}};
constexpr NamedCommand kLength11[] = {{"is_unlocked", Command::is_unlocked},
                                      {"delete_item", Command::delete_item},
                                      {"sync_status", Command::sync_status},
                                      {"sync_logout", Command::sync_logout}};
constexpr NamedCommand kLength12[] = {{"vault_exists", Command::vault_exists},
                                      {"create_vault", Command::create_vault},
                                      {"unlock_vault", Command::unlock_vault}};
constexpr NamedCommand kLength13[] = {{"parse_otpauth", Command::parse_otpauth}};
constexpr NamedCommand kLength17[] = {{"generate_password", Command::generate_password}};
constexpr NamedCommand kLength22[] = {{"change_master_password", Command::change_master_password}};

template <std::size_t N>
std::optional<Command> find_in(const NamedCommand (&group)[N], std::string_view name) {
  for (const NamedCommand& entry : group) {
    if (entry.name == name) return entry.command;
  }
  return std::nullopt;
}

std::optional<Command> find_command(std::string_view name) {
  switch (name.size()) {
    case 8:
      return find_in(kLength8, name);
    case 9:
      return find_in(kLength9, name);
    case 10:
      return find_in(kLength10, name);
    case 11:
      return find_in(kLength11, name);
    case 12:
      return find_in(kLength12, name);
    case 13:
      return find_in(kLength13, name);
    case 17:
      return find_in(kLength17, name);
    case 22:
      return find_in(kLength22, name);
    default:
      return std::nullopt;
  }
}

std::string json_string(std::string_view text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

// Answers with `body` (compact JSON) or rejects with the error text.
void answer(const shell::Resolver& resolver, std::expected<std::string, std::string> body) {
  if (body) {
    resolver.resolve(std::move(*body));
  } else {
    resolver.reject_text(body.error());
  }
}

template <class T, class Write>
std::expected<std::string, std::string> as_body(std::expected<T, std::string> result,
                                                Write&& write) {
  if (!result) return std::unexpected(std::move(result.error()));
  return write(*result);
}

std::expected<std::string, std::string> as_null(std::expected<void, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return std::string("null");
}

std::string bool_body(bool b) {
  return b ? "true" : "false";
}

#define QH_TAKE(var, expr) \
  auto var = (expr);       \
  if (!var) return std::unexpected(std::move(var.error()))

// Takes the arguments in the table's order, then runs the body. Every path gives the answer.
std::expected<std::string, std::string> run(Command command, shell::Call& call, AppState& state,
                                            const Services& services) {
  CommandArgs args(call.name, call.payload);
  const shell::AppHandle& app = call.app;
  switch (command) {
    case Command::vault_exists:
      return as_body(vault_exists(app), bool_body);
    case Command::is_unlocked:
      return bool_body(is_unlocked(state));
    case Command::create_vault: {
      QH_TAKE(password, args.string("masterPassword"));
      return as_null(create_vault(app, state, std::move(*password), services));
    }
    case Command::unlock_vault: {
      QH_TAKE(password, args.string("masterPassword"));
      return as_null(unlock_vault(app, state, std::move(*password)));
    }
    case Command::lock_vault:
      lock_vault(state);
      return std::string("null");
    case Command::change_master_password: {
      QH_TAKE(password, args.string("newPassword"));
      return as_null(change_master_password(app, state, std::move(*password), services));
    }
    case Command::list_items:
      return as_body(list_items(state), item_summaries_body);
    case Command::get_item: {
      QH_TAKE(id, args.string("id"));
      return as_body(get_item(state, std::move(*id)), vault::item_response_body);
    }
    case Command::save_item: {
      QH_TAKE(item, args.item("item"));
      return as_body(save_item(app, state, std::move(*item), services), json_string);
    }
    case Command::delete_item: {
      QH_TAKE(id, args.string("id"));
      return as_null(delete_item(app, state, std::move(*id), services));
    }
    case Command::totp_code: {
      QH_TAKE(id, args.string("id"));
      return as_body(totp_code(state, std::move(*id), services), totp_code_body);
    }
    case Command::parse_otpauth: {
      QH_TAKE(uri, args.string("uri"));
      return as_body(parse_otpauth(std::move(*uri)), vault::totp_response_body);
    }
    case Command::generate_password: {
      QH_TAKE(length, args.unsigned_integer("length"));
      QH_TAKE(uppercase, args.boolean("uppercase"));
      QH_TAKE(digits, args.boolean("digits"));
      QH_TAKE(symbols, args.boolean("symbols"));
      return as_body(
          generate_random_password(*length, *uppercase, *digits, *symbols, *services.random),
          json_string);
    }
    case Command::sync_status:
      return sync_status_body(sync_status(app));
    case Command::sync_logout:
      return as_null(sync_logout(app));
    case Command::sync_login:
      return as_body(sync_login(app, state, services), account_info_body);
    case Command::sync_now:
      return as_body(sync_now(app, state, services), sync_report_body);
  }
  return std::unexpected(shell::command_not_found_text(call.name));
}

#undef QH_TAKE

// noexcept: an exception escaping a body (which may hold a state lock) ends the program rather
// than leaving the state half-changed behind a rejection.
//
// The stack the command used is overwritten afterwards: its frames held the arguments, short
// passwords and titles inline in string objects, and the file and key buffers it read through.
// The thread (the main thread, a pool thread) lives on, so nothing else would clear them.
void run_and_answer(Command command, shell::Call& call, AppState& state,
                    const Services& services) noexcept {
  answer(call.resolver, run(command, call, state, services));
  sys::scrub_stack();
}

}  // namespace

bool dispatch_command(shell::Call& call, AppState& state) {
  return dispatch_command(call, state, default_services());
}

bool dispatch_command(shell::Call& call, AppState& state, const Services& services) {
  const std::optional<Command> command = find_command(call.name);
  if (!command) return false;
  if (*command == Command::sync_login || *command == Command::sync_now) {
    // The task owns the whole call from here on and answers it from the pool thread.
    const shell::AppHandle app = call.app;
    app.spawn_blocking(
        [task_call = std::move(call), &state, &services, which = *command]() mutable {
          run_and_answer(which, task_call, state, services);
        });
    return true;
  }
  run_and_answer(*command, call, state, services);
  return true;
}

}  // namespace qh::app

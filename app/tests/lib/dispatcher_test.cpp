#include "app/src/lib/dispatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/tests/lib/test_support.h"
#include "harness/saved_environment.h"

namespace qh::app {
namespace {

using testing::CommandHarness;
using testing::kMasterPasswordArgs;
using testing::TempFolder;

TEST(Dispatcher, UnknownNamesAreLeftToTheShell) {
  CommandHarness h;
  for (const char* name : {"Get_item", "get_item ", "get_items", "", "lock", "unlock_Vault",
                           "plugin:opener|open_url", "change_master_passwor"}) {
    auto out = h.call(name);
    EXPECT_FALSE(out.handled) << name;
    EXPECT_EQ(out.answer_count, 0u) << name;
  }
  EXPECT_EQ(shell::command_not_found_text("get_item "), "Command get_item  not found");
}

TEST(Dispatcher, EveryCommandNameIsHandledAndAnsweredOnce) {
  CommandHarness h;
  for (const char* name :
       {"vault_exists", "is_unlocked", "create_vault", "unlock_vault", "lock_vault",
        "change_master_password", "list_items", "get_item", "save_item", "delete_item", "totp_code",
        "parse_otpauth", "generate_password", "sync_status", "sync_login", "sync_logout",
        "sync_now"}) {
    auto out = h.call(name);
    EXPECT_TRUE(out.handled) << name;
    EXPECT_EQ(out.answer_count, 1u) << name;
  }
}

struct ArgumentCase {
  const char* command;
  const char* payload;
  const char* rejection;
};

void PrintTo(const ArgumentCase& c, std::ostream* out) {
  *out << c.command << " " << c.payload;
}

class ArgumentErrors : public ::testing::TestWithParam<ArgumentCase> {};

// The vault is locked throughout: every argument error must come before "Vault ist gesperrt.".
TEST_P(ArgumentErrors, RejectBeforeAnyBodyRuns) {
  CommandHarness h;
  const ArgumentCase& c = GetParam();
  auto out = h.call(c.command, c.payload);
  ASSERT_TRUE(out.handled);
  EXPECT_EQ(out.answer_count, 1u);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.rejection_text(), c.rejection) << c.command << " " << c.payload;
  EXPECT_FALSE(std::filesystem::exists(h.vault_file()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentErrors,
    ::testing::Values(
        ArgumentCase{"get_item", "{}",
                     "invalid args `id` for command `get_item`: command get_item missing "
                     "required key id"},
        ArgumentCase{"get_item", "[\"id\"]",
                     "invalid args `id` for command `get_item`: command get_item missing "
                     "required key id"},
        ArgumentCase{"get_item", "\"id\"",
                     "invalid args `id` for command `get_item`: command get_item missing "
                     "required key id"},
        ArgumentCase{"get_item", R"({"id":5})",
                     "invalid args `id` for command `get_item`: invalid type: integer `5`, "
                     "expected a string"},
        ArgumentCase{"delete_item", R"({"id":null})",
                     "invalid args `id` for command `delete_item`: invalid type: null, expected "
                     "a string"},
        ArgumentCase{"totp_code", R"({"ID":"x"})",
                     "invalid args `id` for command `totp_code`: command totp_code missing "
                     "required key id"},
        ArgumentCase{"unlock_vault", R"({"masterPassword":null})",
                     "invalid args `masterPassword` for command `unlock_vault`: invalid type: "
                     "null, expected a string"},
        ArgumentCase{"create_vault", R"({"master_password":"longenough"})",
                     "invalid args `masterPassword` for command `create_vault`: command "
                     "create_vault missing required key masterPassword"},
        ArgumentCase{"change_master_password", R"({"newPassword":["x"]})",
                     "invalid args `newPassword` for command `change_master_password`: invalid "
                     "type: sequence, expected a string"},
        ArgumentCase{"parse_otpauth", R"({"uri":{}})",
                     "invalid args `uri` for command `parse_otpauth`: invalid type: map, "
                     "expected a string"},
        ArgumentCase{"generate_password", R"({"length":20,"uppercase":true})",
                     "invalid args `digits` for command `generate_password`: command "
                     "generate_password missing required key digits"},
        // `length` fails first; `uppercase` is not looked at.
        ArgumentCase{"generate_password", R"({"length":-1,"uppercase":"yes"})",
                     "invalid args `length` for command `generate_password`: invalid value: "
                     "integer `-1`, expected u64"},
        ArgumentCase{"generate_password", R"({"length":20.5})",
                     "invalid args `length` for command `generate_password`: invalid type: "
                     "floating point `20.5`, expected u64"},
        ArgumentCase{"generate_password", R"({"length":"20"})",
                     "invalid args `length` for command `generate_password`: invalid type: "
                     "string \"20\", expected u64"},
        ArgumentCase{"generate_password",
                     R"({"length":20,"uppercase":1,"digits":true,"symbols":true})",
                     "invalid args `uppercase` for command `generate_password`: invalid type: "
                     "integer `1`, expected a boolean"},
        ArgumentCase{"save_item", R"({"item":{"id":"","kind":"login"}})",
                     "invalid args `item` for command `save_item`: missing field `title`"},
        ArgumentCase{"save_item", R"({"item":{"id":"","title":"T"}})",
                     "invalid args `item` for command `save_item`: missing field `kind`"},
        ArgumentCase{"save_item", R"({"item":null})",
                     "invalid args `item` for command `save_item`: invalid type: null, expected "
                     "struct Item"},
        ArgumentCase{"save_item", "{}",
                     "invalid args `item` for command `save_item`: command save_item missing "
                     "required key item"}));

TEST(Dispatcher, ALengthBeyondSixtyFourBitsIsAFloatingPointValue) {
  CommandHarness h;
  auto out = h.call("generate_password", R"({"length":18446744073709551616})");
  EXPECT_EQ(out.rejection_text(),
            "invalid args `length` for command `generate_password`: invalid type: floating "
            "point `18446744073709551616.0`, expected u64");
}

TEST(Dispatcher, RawPayloadsAreRefusedForKeyedArguments) {
  CommandHarness h;
  auto out = h.call_raw("get_item", {'{', '}'});
  EXPECT_EQ(out.rejection_text(),
            "invalid args `id` for command `get_item`: command get_item expected a value for key "
            "id but the IPC call used a bytes payload");
  auto first_key = h.call_raw("generate_password", {1, 2, 3});
  EXPECT_EQ(first_key.rejection_text(),
            "invalid args `length` for command `generate_password`: command generate_password "
            "expected a value for key length but the IPC call used a bytes payload");
  // Commands without keyed arguments never look at the payload.
  auto unlocked = h.call_raw("is_unlocked", {0xff});
  EXPECT_TRUE(unlocked.ok);
  EXPECT_EQ(unlocked.json, "false");
}

TEST(Dispatcher, ExtraMembersAreIgnored) {
  CommandHarness h;
  auto out = h.call("lock_vault", R"({"state":1,"app":"x","other":[1,2]})");
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.json, "null");
}

TEST(Dispatcher, AnAsynchronousCommandIsAnsweredOnceFromThePool) {
  CommandHarness h;
  auto out = h.call("sync_now", "{}");
  EXPECT_TRUE(out.handled);
  EXPECT_EQ(out.answer_count, 1u);
  EXPECT_EQ(out.rejection_text(), "Vault ist gesperrt.");
}

// A body whose file write throws, as a failing allocation deep inside a body would.
void save_with_a_throwing_writer() {
  CommandHarness h;
  h.call("create_vault", kMasterPasswordArgs);
  h.services.write_file = [](const std::filesystem::path&,
                             std::string_view) -> std::expected<void, std::string> {
    throw std::runtime_error("disk on fire");
  };
  h.call("save_item", R"({"item":{"id":"","kind":"note","title":"T"}})");
}

TEST(DispatcherDeathTest, AnExceptionInABodyEndsTheProgramInsteadOfRejecting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The dying child cannot remove its data folder; it makes it inside one that this process
  // owns and removes.
  TempFolder parent;
  const qh::testing::SavedEnvironment saved({"TMPDIR"});
  ::setenv("TMPDIR", parent.path().c_str(), 1);
  EXPECT_DEATH(save_with_a_throwing_writer(), "");
}

}  // namespace
}  // namespace qh::app

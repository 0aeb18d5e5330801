#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/lib/test_support.h"

namespace qh::app {
namespace {

using testing::CommandHarness;
using testing::kMasterPasswordArgs;
using testing::read_file;

struct KeyedCommand {
  const char* name;
  const char* first_key;
};

constexpr KeyedCommand kKeyedCommands[] = {
    {"create_vault", "masterPassword"},
    {"unlock_vault", "masterPassword"},
    {"change_master_password", "newPassword"},
    {"get_item", "id"},
    {"save_item", "item"},
    {"delete_item", "id"},
    {"totp_code", "id"},
    {"parse_otpauth", "uri"},
    {"generate_password", "length"},
};

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Payloads that no keyed command accepts for its first key.
std::vector<std::string> hostile_payloads() {
  const std::string mega(1 << 20, 'x');
  std::vector<std::string> payloads = {
      "{}", "[]", "null", "\"" + mega + "\"", nested(100000), R"({"a":)" + nested(200) + "}",
  };
  for (const char* key : {"masterPassword", "newPassword", "id", "item", "uri", "length"}) {
    const std::string k = std::string("\"") + key + "\":";
    payloads.push_back("{" + k + "{\"deep\":" + nested(120) + "}}");
    payloads.push_back("{" + k + "[\"" + mega + "\",1,2]}");
    payloads.push_back("{" + k + "-1.5e300}");
    payloads.push_back("{" + k + "true}");
  }
  return payloads;
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
    ASSERT_TRUE(h.call("save_item", R"({"item":{"id":"keep","kind":"note","title":"K"}})").ok);
    file_before = read_file(h.vault_file());
    list_before = h.call("list_items").json;
  }

  void expect_unchanged() {
    EXPECT_EQ(read_file(h.vault_file()), file_before);
    EXPECT_EQ(h.call("list_items").json, list_before);
    EXPECT_EQ(h.call("is_unlocked").json, "true");
    EXPECT_EQ(h.state.master_password, "correct horse");
  }

  CommandHarness h;
  std::string file_before;
  std::string list_before;
};

TEST_F(BadInput, EveryHostilePayloadGetsOneArgumentRejection) {
  for (const KeyedCommand& command : kKeyedCommands) {
    const std::string prefix = std::string("invalid args `") + command.first_key +
                               "` for command `" + command.name + "`: ";
    for (const std::string& payload : hostile_payloads()) {
      auto out = h.call(command.name, payload);
      ASSERT_TRUE(out.handled);
      EXPECT_EQ(out.answer_count, 1u);
      EXPECT_FALSE(out.ok) << command.name << " " << payload.substr(0, 60);
      EXPECT_EQ(out.rejection_text().rfind(prefix, 0), 0u)
          << command.name << " " << payload.substr(0, 60) << " -> "
          << out.rejection_text().substr(0, 200);
    }
  }
  expect_unchanged();
}

TEST_F(BadInput, RawBytesAreRefusedByEveryKeyedCommand) {
  std::vector<std::uint8_t> bytes(1 << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  for (const KeyedCommand& command : kKeyedCommands) {
    auto out = h.call_raw(command.name, bytes);
    EXPECT_EQ(out.answer_count, 1u);
    EXPECT_EQ(out.rejection_text(),
              std::string("invalid args `") + command.first_key + "` for command `" + command.name +
                  "`: command " + command.name + " expected a value for key " + command.first_key +
                  " but the IPC call used a bytes payload");
  }
  expect_unchanged();
}

TEST_F(BadInput, AHalfValidItemChangesNothing) {
  const std::string mega(1 << 20, 'y');
  const std::vector<std::string> items = {
      R"({"id":"keep","kind":"note","title":")" + mega + R"(","updated_at":1.0})",
      R"({"id":"keep","kind":"note","title":"T","login":{"custom_fields":[{"name":"a","value":"b"},7]}})",
      R"({"id":"keep","kind":"note","title":"T","totp":{"secret":"A","digits":-6}})",
      R"(["keep","note","T",false,null,null,null,null,0,0,null])",
  };
  for (const std::string& item : items) {
    auto out = h.call("save_item", R"({"item":)" + item + "}");
    EXPECT_EQ(out.answer_count, 1u);
    EXPECT_EQ(out.rejection_text().rfind("invalid args `item` for command `save_item`: ", 0), 0u)
        << out.rejection_text();
  }
  expect_unchanged();
}

TEST_F(BadInput, AMegabyteIdIsJustNotFound) {
  const std::string id(1 << 20, 'k');
  EXPECT_EQ(h.call("get_item", R"({"id":")" + id + "\"}").rejection_text(),
            "Eintrag nicht gefunden.");
  EXPECT_EQ(h.call("delete_item", R"({"id":")" + id + "\"}").rejection_text(),
            "Eintrag nicht gefunden");
  EXPECT_EQ(h.call("parse_otpauth", R"({"uri":")" + id + "\"}").rejection_text(),
            "ungültiges TOTP-Secret");
  expect_unchanged();
}

}  // namespace
}  // namespace qh::app

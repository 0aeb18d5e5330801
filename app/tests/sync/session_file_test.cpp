// The reading and writing rules of the session file, with tokens in the clear so that no key is
// involved: the key store here cannot even be reached.
#include <gtest/gtest.h>

#include <fstream>

#include "app/src/sync/session_json.h"
#include "app/src/sync/session_store.h"
#include "app/tests/sync/fake_key_stores.h"
#include "harness/temp_folder.h"

namespace qh::sync {
namespace {

using testing::TempFolder;

TEST(SessionToJson, CompactSixMembersInOrder) {
  const Session session{"sub-1", "Jörg \"J\" \\ /\n\x01", "a", "", -42, 18446744073709551615u};
  EXPECT_EQ(session_to_json(session),
            "{\"sub\":\"sub-1\",\"name\":\"Jörg \\\"J\\\" \\\\ /\\n\\u0001\",\"access_token\":"
            "\"a\",\"refresh_token\":\"\",\"expires_at\":-42,\"last_revision\":"
            "18446744073709551615}");
}

TEST(SessionFromJson, ReadsWhatWasWritten) {
  const Session session{"s", "ü", "at", "rt", -9223372036854775807 - 1, 7};
  EXPECT_EQ(session_from_json(session_to_json(session)), session);
}

const char kPlain[] =
    R"({"sub":"u1","name":"Ann","access_token":"at-1","refresh_token":"rt-1","expires_at":1700000000,"last_revision":17})";
const Session kPlainSession{"u1", "Ann", "at-1", "rt-1", 1700000000, 17};

struct FileCase {
  const char* label;
  std::string text;
  std::optional<Session> expected;
};

Session with_revision(Session s, std::uint64_t revision) {
  s.last_revision = revision;
  return s;
}

class SessionFileRules : public ::testing::TestWithParam<FileCase> {};

TEST_P(SessionFileRules, LoadReadsOnlyWellFormedFiles) {
  TempFolder folder;
  std::ofstream(folder.path() / "sync_session.json", std::ios::binary) << GetParam().text;
  testing::UnreachableKeyStore keys;
  const SessionStore store(keys, sys::system_random());
  EXPECT_EQ(store.load(folder.path()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionFileRules,
    ::testing::Values(
        FileCase{"plain_tokens", kPlain, kPlainSession},
        FileCase{"surrounding_white_space", std::string(" \r\n\t") + kPlain + "\n  ",
                 kPlainSession},
        FileCase{
            "members_in_any_order",
            R"({"last_revision":17,"expires_at":1700000000,"refresh_token":"rt-1","access_token":"at-1","name":"Ann","sub":"u1"})",
            kPlainSession},
        FileCase{"array_form", R"(["u1","Ann","at-1","rt-1",1700000000,17])", kPlainSession},
        FileCase{"array_form_without_revision", R"(["u1","Ann","at-1","rt-1",1700000000])",
                 with_revision(kPlainSession, 0)},
        FileCase{
            "no_last_revision",
            R"({"sub":"u1","name":"Ann","access_token":"at-1","refresh_token":"rt-1","expires_at":1700000000})",
            with_revision(kPlainSession, 0)},
        FileCase{
            "extra_members",
            R"({"sub":"u1","extra":[[{"x":null}],1.5],"name":"Ann","access_token":"at-1","refresh_token":"rt-1","expires_at":1700000000,"last_revision":17,"extra":true})",
            kPlainSession},
        FileCase{
            "escaped_text",
            R"({"sub":"u1","name":"J\u00f6rg","access_token":"","refresh_token":"","expires_at":5})",
            Session{"u1", "Jörg", "", "", 5, 0}},
        FileCase{
            "negative_expires_at",
            R"({"sub":"u1","name":"Ann","access_token":"","refresh_token":"","expires_at":-9223372036854775808})",
            Session{"u1", "Ann", "", "", -9223372036854775807 - 1, 0}},
        FileCase{
            "last_revision_negative",
            R"({"sub":"u1","name":"Ann","access_token":"","refresh_token":"","expires_at":5,"last_revision":-1})",
            std::nullopt},
        FileCase{
            "last_revision_fraction",
            R"({"sub":"u1","name":"Ann","access_token":"","refresh_token":"","expires_at":5,"last_revision":1.0})",
            std::nullopt},
        FileCase{
            "sub_twice",
            R"({"sub":"u1","sub":"u1","name":"Ann","access_token":"","refresh_token":"","expires_at":5})",
            std::nullopt},
        FileCase{
            "expires_at_string",
            R"({"sub":"u1","name":"Ann","access_token":"","refresh_token":"","expires_at":"5"})",
            std::nullopt},
        FileCase{
            "expires_at_beyond_i64",
            R"({"sub":"u1","name":"Ann","access_token":"","refresh_token":"","expires_at":9223372036854775808})",
            std::nullopt},
        FileCase{
            "refresh_token_null",
            R"({"sub":"u1","name":"Ann","access_token":"","refresh_token":null,"expires_at":5})",
            std::nullopt},
        FileCase{"name_missing",
                 R"({"sub":"u1","access_token":"","refresh_token":"","expires_at":5})",
                 std::nullopt},
        FileCase{"key_in_other_case",
                 R"({"Sub":"u1","name":"Ann","access_token":"","refresh_token":"","expires_at":5})",
                 std::nullopt},
        FileCase{"text_after_object", std::string(kPlain) + "x", std::nullopt},
        FileCase{"second_value", std::string(kPlain) + "{}", std::nullopt},
        FileCase{"byte_order_mark", std::string("\xEF\xBB\xBF") + kPlain, std::nullopt},
        FileCase{"not_utf8",
                 "{\"sub\":\"u1\",\"name\":\"\xFF\",\"access_token\":\"\",\"refresh_token\":\"\","
                 "\"expires_at\":5}",
                 std::nullopt},
        FileCase{"cut_short", std::string(kPlain).substr(0, 60), std::nullopt},
        FileCase{"empty", "", std::nullopt}, FileCase{"not_a_record", "\"u1\"", std::nullopt},
        FileCase{"array_with_too_many", R"(["u1","Ann","","",5,0,1])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace qh::sync

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/src/vault/open_vault.h"
#include "core/tests/vault/support.h"

// Vault files that the program did not write (made by fixtures/make_fixtures.py from the
// libraries directly), each with the outcome of opening it.
namespace qh::vault {
namespace {

using testing::parse_file;
using testing::read_fixture;
using testing::rewrite;

constexpr std::string_view kPassword = "fixture-pass";

// The content of most fixtures.
VaultData one_note() {
  Item note;
  note.id = "a";
  note.kind = ItemKind::Note;
  note.title = "Notiz";
  note.note = "hallo";
  note.updated_at = 7;
  return {{note}, {"Privat"}};
}

VaultData array_form_payload() {
  Item item;
  item.id = "b";
  item.title = "Array";
  item.favorite = true;
  item.login.emplace();
  item.login->username = "u";
  item.created_at = 1;
  item.updated_at = 2;
  return {{item}, {"W"}};
}

struct Expected {
  std::string_view file;
  std::optional<VaultError::Kind> error;  // none: opens
  std::uint64_t revision = 5;
  KdfParams costs = {64, 1, 1};
  VaultData data = one_note();
  std::string_view detail = {};  // a part of the carried text, for errors
};

TEST(ForeignFiles, OpenOrFailAsExpected) {
  using Kind = VaultError::Kind;
  const Expected table[] = {
      {"costs_128_2_2.qhaven", {}, 5, {128, 2, 2}},
      {"extra_keys.qhaven", {}},
      {"no_revision.qhaven", {}, 0},
      {"algo_other.qhaven", {}},
      {"algo_empty.qhaven", {}},
      {"pretty_reordered.qhaven", {}, 41},
      {"array_form.qhaven", {}, 3},
      {"trailing_newline.qhaven", {}},
      {"format_escaped.qhaven", {}},
      {"payload_array_form.qhaven", {}, 5, {64, 1, 1}, array_form_payload()},
      {"trailing_object.qhaven", Kind::Serialization, 0, {}, {}, "trailing characters"},
      {"version_2.qhaven", Kind::UnsupportedFormat},
      {"format_case.qhaven", Kind::UnsupportedFormat},
      {"huge_memory.qhaven", Kind::Crypto, 0, {}, {}, "maximum of 1048576 KiB"},
      {"payload_not_vault_data.qhaven",
       Kind::Serialization,
       0,
       {},
       {},
       "invalid type: map, expected a sequence"},
      {"short_data_key.qhaven", Kind::WrongPasswordOrCorrupt},
  };
  for (const auto& expected : table) {
    SCOPED_TRACE(expected.file);
    const std::string bytes = read_fixture(std::string(expected.file));
    auto opened = OpenVault::unlock(bytes, kPassword);
    if (expected.error) {
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error().kind(), *expected.error) << opened.error().message();
      EXPECT_NE(opened.error().detail().find(expected.detail), std::string::npos)
          << opened.error().detail();
      continue;
    }
    ASSERT_TRUE(opened) << opened.error().message();
    EXPECT_EQ(opened->revision(), expected.revision);
    EXPECT_EQ(opened->costs(), expected.costs);
    EXPECT_EQ(opened->data(), expected.data);
  }
}

// Read and written again, a file keeps its header and wrapped key, gets "argon2id", loses the
// keys the reader ignored, and carries the revision plus one.
TEST(ForeignFiles, ASaveKeepsTheHeaderAndDropsWhatTheReaderIgnored) {
  for (std::string_view name :
       {"extra_keys.qhaven", "algo_other.qhaven", "pretty_reordered.qhaven", "array_form.qhaven"}) {
    SCOPED_TRACE(name);
    const std::string bytes = read_fixture(std::string(name));
    const VaultFile before = parse_file(bytes);
    auto opened = OpenVault::unlock(bytes, kPassword);
    ASSERT_TRUE(opened);
    auto saved = opened->to_bytes();
    ASSERT_TRUE(saved);

    const VaultFile after = parse_file(*saved);
    EXPECT_EQ(after.format, "quillhaven");
    EXPECT_EQ(after.version, 1u);
    EXPECT_EQ(after.kdf.algo, "argon2id");
    EXPECT_EQ(after.kdf.m_cost, before.kdf.m_cost);
    EXPECT_EQ(after.kdf.t_cost, before.kdf.t_cost);
    EXPECT_EQ(after.kdf.p_cost, before.kdf.p_cost);
    EXPECT_EQ(after.kdf.salt, before.kdf.salt);
    EXPECT_EQ(after.wrapped_key, before.wrapped_key);
    EXPECT_NE(after.vault, before.vault);
    EXPECT_EQ(after.revision, before.revision + 1);
    // Compact, in declaration order, nothing else: writing the parsed file gives it unchanged.
    EXPECT_EQ(rewrite(*saved, [](VaultFile&) {}), *saved);

    auto again = OpenVault::unlock(*saved, kPassword);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data(), opened->data());
  }
}

}  // namespace
}  // namespace qh::vault

// Reading and writing the JSON of a vault with 10,000 entries (about 3 MB).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <string>

#include "core/src/json/parse.h"
#include "core/src/model/item_json.h"

namespace {

using qh::vault::Item;
using qh::vault::VaultData;

VaultData sample_vault(int items) {
  VaultData data;
  data.folders = {"Arbeit", "Privat", "Finanzen", "Reisen"};
  for (int i = 0; i < items; ++i) {
    const std::string n = std::to_string(i);
    Item item;
    item.id = "5f0c9a4e-1b2d-4c3e-9f8a-" + std::string(12 - n.size(), '0') + n;
    item.kind = static_cast<qh::vault::ItemKind>(i % 4);
    item.title = "Konto " + n + " M\xC3\xBCnchen";
    item.favorite = i % 7 == 0;
    if (i % 3 != 0) item.folder = data.folders[static_cast<std::size_t>(i) % 4];
    if (i % 4 != 2) {
      item.login = qh::vault::LoginData{"benutzer" + n,
                                        i % 2 ? "b" + n + "@example.org" : "",
                                        "p\"w\\" + n + "-xY7!",
                                        "https://example.org/" + n,
                                        i % 5 == 0 ? "Zeile 1\nZeile 2" : "",
                                        {}};
      if (i % 5 == 0) item.login->custom_fields.push_back({"PIN", "4711", true});
    }
    if (i % 4 == 1 || i % 6 == 0) {
      item.totp = qh::vault::TotpData{
          "JBSWY3DPEHPK3PXP", "Example", "benutzer" + n, qh::vault::TotpAlgorithm::Sha1, 6, 30};
    }
    if (i % 4 == 2) item.note = "Notiz " + n + ": Schl\xC3\xBCssel liegt im Safe.";
    item.created_at = 1700000000 + i;
    item.updated_at = 1700000000 + 2 * i;
    data.items.push_back(std::move(item));
  }
  return data;
}

const VaultData& vault() {
  static const VaultData data = sample_vault(10'000);
  return data;
}

const std::string& vault_text() {
  static const std::string text = [] {
    std::string out;
    qh::vault::write_vault_data_json(out, vault());
    return out;
  }();
  return text;
}

void BM_ReadVaultData(benchmark::State& state) {
  const std::string& text = vault_text();
  for (auto _ : state) {
    auto data = qh::vault::read_vault_data_document(text);
    if (!data) state.SkipWithError(data.error().display().c_str());
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["document_bytes"] = static_cast<double>(text.size());
}

void BM_WriteVaultData(benchmark::State& state) {
  const VaultData& data = vault();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out;
    qh::vault::write_vault_data_json(out, data);
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["document_bytes"] = static_cast<double>(size);
}

// What malloc has handed out and not taken back: the chunks in use in its heap, their headers
// and rounding included, and the blocks it mapped on their own (large arrays land there).
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The heap that the document holds as a tree of values (as a command's arguments arrive): the
// value nodes themselves, not only their texts, should stay near the size of the document.
void BM_ParseVaultDataAsValues(benchmark::State& state) {
  const std::string& text = vault_text();
  double held_bytes = 0;
  for (auto _ : state) {
    const std::size_t before = heap_in_use();
    auto value = qh::json::parse_value(text);
    if (!value) state.SkipWithError(value.error().display().c_str());
    held_bytes = static_cast<double>(heap_in_use() - before);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["document_bytes"] = static_cast<double>(text.size());
  state.counters["value_heap_bytes"] = held_bytes;
  // Half of the 29.1 MB the tree held when every node kept a slot for each kind.
  state.counters["value_heap_goal_bytes"] = 14.55e6;
  state.counters["heap_per_document_byte"] = held_bytes / static_cast<double>(text.size());
}

BENCHMARK(BM_ReadVaultData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteVaultData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseVaultDataAsValues)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

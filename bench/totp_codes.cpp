// The page asks for the code of every authenticator entry once a second, and the editor parses
// a pasted link at once: both must stay in the low microseconds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/src/model/item.h"
#include "core/src/totp/code.h"
#include "core/src/totp/otpauth.h"

namespace {

void BM_CodeAt(benchmark::State& state) {
  qh::vault::TotpData data;
  data.secret = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";  // 32 characters
  std::uint64_t time = 1700000000;
  for (auto _ : state) {
    auto code = qh::totp::code_at(data, time++);
    benchmark::DoNotOptimize(code);
  }
}
BENCHMARK(BM_CodeAt);

void BM_CodeAtSha512(benchmark::State& state) {
  qh::vault::TotpData data;
  data.secret = "jbsw y3dp ehpk 3pxp jbsw y3dp ehpk 3pxp";
  data.algorithm = qh::vault::TotpAlgorithm::Sha512;
  data.digits = 8;
  std::uint64_t time = 1700000000;
  for (auto _ : state) {
    auto code = qh::totp::code_at(data, time++);
    benchmark::DoNotOptimize(code);
  }
}
BENCHMARK(BM_CodeAtSha512);

void BM_ParseOtpauthUri(benchmark::State& state) {
  const std::string uri =
      "otpauth://totp/ACME%20Co:alice%40example.com?secret=JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"
      "&issuer=ACME%20Co&algorithm=SHA1&digits=6&period=30";
  for (auto _ : state) {
    auto data = qh::totp::parse_otpauth_uri(uri);
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_ParseOtpauthUri);

}  // namespace

BENCHMARK_MAIN();

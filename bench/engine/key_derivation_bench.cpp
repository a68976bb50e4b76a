// The WPA pass-phrase derivation against OpenSSL's PBKDF2 in the same run. Ratio = our time / OpenSSL's
// time for the same pass phrase and SSID; below 1 means ours is faster.
#include "KeyDerivation.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstring>

namespace {

const char kPassphrase[] = "ThisIsAPassword";
const BYTE kSsid[] = {'T', 'h', 'i', 's', 'I', 's', 'A', 'S', 'S', 'I', 'D'};

void DeriveOurs(BYTE (&output)[WPA_PSK_OUTPUT_SIZE]) {
  PassphraseToPsk(kPassphrase, kSsid, int(sizeof kSsid), output);
  benchmark::DoNotOptimize(output);
}

void DeriveOpenSsl(unsigned char (&output)[WPA_PSK_LENGTH]) {
  PKCS5_PBKDF2_HMAC_SHA1(kPassphrase, int(std::strlen(kPassphrase)), kSsid, int(sizeof kSsid), 4096,
                         WPA_PSK_LENGTH, output);
  benchmark::DoNotOptimize(output);
}

void BM_PassphraseToPsk(benchmark::State& state) {
  BYTE output[WPA_PSK_OUTPUT_SIZE];
  for (auto _ : state) DeriveOurs(output);
}
BENCHMARK(BM_PassphraseToPsk)->Unit(benchmark::kMillisecond);

void BM_OpenSslPbkdf2HmacSha1(benchmark::State& state) {
  unsigned char output[WPA_PSK_LENGTH];
  for (auto _ : state) DeriveOpenSsl(output);
}
BENCHMARK(BM_OpenSslPbkdf2HmacSha1)->Unit(benchmark::kMillisecond);

// Both derivations in turn within each iteration, so that the ratio compares them under the same load.
void BM_PskRatioToOpenSsl(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  BYTE ours[WPA_PSK_OUTPUT_SIZE];
  unsigned char theirs[WPA_PSK_LENGTH];
  Clock::duration oursTime{};
  Clock::duration theirsTime{};
  for (auto _ : state) {
    const auto start = Clock::now();
    DeriveOurs(ours);
    const auto middle = Clock::now();
    DeriveOpenSsl(theirs);
    const auto end = Clock::now();
    oursTime += middle - start;
    theirsTime += end - middle;
  }
  if (std::memcmp(ours, theirs, WPA_PSK_LENGTH) != 0) state.SkipWithError("the derivations disagree");
  const double iterations = double(state.iterations());
  state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(oursTime).count() / iterations;
  state.counters["openssl_ms"] = std::chrono::duration<double, std::milli>(theirsTime).count() / iterations;
  state.counters["ratio"] = std::chrono::duration<double>(oursTime).count() /
                            std::chrono::duration<double>(theirsTime).count();
}
BENCHMARK(BM_PskRatioToOpenSsl)->Unit(benchmark::kMillisecond);

}  // namespace

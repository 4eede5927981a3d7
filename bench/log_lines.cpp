// The log's cost per line, with its address rule (core/LogAddresses.h) that
// every line pays: a line of plain text (the common case: the rule only
// looks closer at '/', '\' and '%'), a line naming an address with user information
// and a query, and the rule alone on each. The baseline formats the same line
// into a buffer (what the log does before the rule), so the ratio shows what
// the rule adds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#include "core/Log.h"
#include "core/LogAddresses.h"

namespace {

constexpr const char* kPlainFormat = "frame %d drawn in %.2f ms: %d sprites, %d draw calls, 42%% of the budget";
constexpr const char* kAddressFormat = "downloading %s (%d bytes)";
constexpr const char* kAddress = "https://player:PASSWORD@cdn.example.com:8443/packages/v2/p.zip?sig=abcdef&t=1#frag";

// The console's writes are left out (they cost the same before and after):
// the log writes only to its sinks, of which there are none.
struct Quiet {
    Quiet() { ge::setLogToStdout(false); }
    ~Quiet() { ge::setLogToStdout(true); }
};

void BM_LogPlainLine(benchmark::State& state) {
    Quiet quiet;
    int frame = 0;
    for (auto _ : state) ge::log(kPlainFormat, ++frame, 16.67, 1200, 31);
}
BENCHMARK(BM_LogPlainLine);

void BM_FormatPlainLine(benchmark::State& state) {
    char buffer[16384];
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, kPlainFormat, ++frame, 16.67, 1200, 31));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatPlainLine);

void BM_LogLineWithAddress(benchmark::State& state) {
    Quiet quiet;
    for (auto _ : state) ge::log(kAddressFormat, kAddress, 1 << 20);
}
BENCHMARK(BM_LogLineWithAddress);

void BM_FormatLineWithAddress(benchmark::State& state) {
    char buffer[16384];
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, kAddressFormat, kAddress, 1 << 20));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatLineWithAddress);

// The rule alone, on each kind of line as the log holds it.
void BM_RuleOnPlainLine(benchmark::State& state) {
    char line[256];
    const int length = std::snprintf(line, sizeof line, kPlainFormat, 7, 16.67, 1200, 31);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ge::cutAddressSecrets(line, static_cast<size_t>(length)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RuleOnPlainLine);

void BM_RuleOnLineWithAddress(benchmark::State& state) {
    char source[256];
    char line[256];
    const int length = std::snprintf(source, sizeof source, kAddressFormat, kAddress, 1 << 20);
    for (auto _ : state) {
        std::copy(source, source + length, line);  // the rule cuts the line in place
        benchmark::DoNotOptimize(ge::cutAddressSecrets(line, static_cast<size_t>(length)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RuleOnLineWithAddress);

}  // namespace

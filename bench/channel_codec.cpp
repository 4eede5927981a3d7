// The channel server's body codec: a request encoded and read back (the
// server's lenient reader) for JSON of about 100 B, 10 KB and 1 MB, beside
// the plain baseline of the same JSON written, gzipped, inflated and read.
// "size_ratio" is the codec's body size over the plain gzip's.
#include <benchmark/benchmark.h>

#include "channel/core/ChannelSettings.h"
#include "channel/net/DecodeGzipBase64.h"
#include "core/Log.h"
#include "foundation/Json.h"

namespace {

void useKeys() {
    std::string keys;
    for (int i = 0; i < 64; ++i) keys += static_cast<char>('!' + (i * 7) % 90);
    ChannelSettings::set({keys});
}

// A reply-like list of records whose JSON is about `bytes` long.
ge::Value payload(size_t bytes) {
    ge::ValueVector records;
    size_t size = 2;
    for (int i = 0; size < bytes; ++i) {
        ge::ValueMap record{{"id", ge::Value(i)},
                            {"name", ge::Value("player_" + std::to_string(i * 7919 % 100003))},
                            {"t", ge::Value(1700000000 + i * 37)}};
        size += platform::json::write(ge::Value(record), false)->size() + 1;
        records.push_back(ge::Value(std::move(record)));
    }
    return ge::Value(ge::ValueMap{{"z", ge::Value(1)}, {"c", ge::Value(std::move(records))}});
}

void BM_CodecRoundTrip(benchmark::State& state) {
    ge::setLogToStdout(false);
    useKeys();
    ge::Value value = payload(static_cast<size_t>(state.range(0)));
    size_t body = 0;
    for (auto _ : state) {
        std::optional<std::string> request = DecodeGzipBase64::codingJSON(value);
        body = request->size();
        benchmark::DoNotOptimize(DecodeGzipBase64::decodeRequestLeniently(request));
    }
    std::string json = *platform::json::write(value, false);
    size_t plain = zoqLFCGzipUtillity::gzipData(json)->size();
    state.counters["body_bytes"] = static_cast<double>(body);
    state.counters["size_ratio"] = static_cast<double>(body) / static_cast<double>(plain);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}

void BM_PlainGzipRoundTrip(benchmark::State& state) {
    ge::Value value = payload(static_cast<size_t>(state.range(0)));
    size_t body = 0;
    std::string json;
    for (auto _ : state) {
        json = *platform::json::write(value, false);
        std::optional<std::string> packed = zoqLFCGzipUtillity::gzipData(json);
        body = packed->size();
        benchmark::DoNotOptimize(platform::json::read(*zoqLFCGzipUtillity::uncompressZippedData(packed)));
    }
    state.counters["body_bytes"] = static_cast<double>(body);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}

}  // namespace

BENCHMARK(BM_CodecRoundTrip)->Arg(100)->Arg(10 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainGzipRoundTrip)->Arg(100)->Arg(10 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

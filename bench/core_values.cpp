// Costs of the value helpers that sit on hot paths: formatting short log and
// label texts (goal: at most 2 microseconds), text decoding for layout, and
// copying the nested Values that configuration and sprite-sheet data use.
#include <benchmark/benchmark.h>

#include <string>

#include "core/StringUtils.h"
#include "core/Value.h"

namespace {

void BM_FormatShortText(benchmark::State& state) {
    int frame = 0;
    for (auto _ : state) {
        std::string text = ge::StringUtils::format("frame %d: %.2f ms (%s)", ++frame, 16.67, "ok");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FormatShortText);

void BM_UTF8ToUTF32(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 64; ++i) text += "Hello \xE4\xB8\xAD\xE6\x96\x87 ";
    std::u32string out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ge::StringUtils::UTF8ToUTF32(text, out));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UTF8ToUTF32);

void BM_CopyNestedValue(benchmark::State& state) {
    ge::ValueMap frames;
    for (int i = 0; i < 100; ++i) {
        ge::ValueMap frame{{"frame", ge::Value("{{0,0},{32,32}}")},
                           {"rotated", ge::Value(false)},
                           {"offset", ge::Value("{0,0}")}};
        frames["sprite_" + std::to_string(i) + ".png"] = ge::Value(std::move(frame));
    }
    ge::Value sheet(ge::ValueMap{{"frames", ge::Value(std::move(frames))}});
    for (auto _ : state) {
        ge::Value copy(sheet);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyNestedValue);

}  // namespace

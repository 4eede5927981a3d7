// Rich text layout of one long run through a frame on Mesa (headless,
// 480 x 320).
//
//   BM_RichTextLongRun/N  one text element of N characters in a rich text
//                         300 points wide, laid out (lines split) and drawn in
//                         one frame ("frame_ms"); baseline: one label of the
//                         same text with the same width, laid out and drawn
//                         the same way ("ratio" = ours / baseline). Layout
//                         is linear in the text, so the ratio should not grow
//                         with N.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_rich_text --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "BenchStage.h"
#include "TestPaths.h"
#include "core/Ref.h"
#include "text/Label.h"
#include "ui/RichText.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kWidth = 300;
constexpr float kFontSize = 14;

std::string fontFile() { return std::string(GE_TEST_FIXTURES) + "/fonts/sans.ttf"; }

std::string longText(int characters) {
    std::string text;
    for (int i = 0; static_cast<int>(text.size()) < characters; ++i) text += "word" + std::to_string(i % 89) + " ";
    text.resize(static_cast<size_t>(characters));
    return text;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void BM_RichTextLongRun(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no GL stage");
        return;
    }
    const std::string text = longText(static_cast<int>(state.range(0)));
    double ours = 0;
    double baseline = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto* rich = ge::ui::RichText::create();
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(ge::Size(kWidth, 200));
        rich->pushBackElement(ge::ui::RichElementText::create(0, ge::Color3B::WHITE, 255, text, fontFile(), kFontSize));
        stage.scene->addChild(rich);
        stage.frame();
        const double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
        rich->removeFromParent();

        start = Clock::now();
        ge::Label* label = ge::Label::createWithTTF(text, fontFile(), kFontSize, ge::Size(kWidth, 0));
        stage.scene->addChild(label);
        stage.frame();
        baseline += seconds(start);
        label->removeFromParent();
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = ours * 1e3 / runs;
    state.counters["baseline_frame_ms"] = baseline * 1e3 / runs;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_RichTextLongRun)->Arg(1000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

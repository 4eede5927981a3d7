// Rich text layout of one long run on Mesa (headless, 480 x 320).
//
//   BM_RichTextFrame/chars:N/font:F
//                        one text element of N characters (font 0: a TTF
//                        file, font 1: a system font) in a rich text
//                        300 points wide, laid out (lines split, each line's
//                        label laid out) and drawn in one frame ("frame_ms");
//                        baseline: one label of the same text, font and
//                        width, laid out and drawn the same way, the work of
//                        its first frame ("ratio" = ours / baseline).
//   BM_RichTextLayout/chars:N/font:F
//                        the layout alone, nothing drawn: the rich text's
//                        formatText beside the label's own layout (asking its
//                        size lays it out and makes its quads); "cpu_ratio"
//                        is the same ratio in this thread's CPU time.
//
// The font is loaded (and the TTF glyphs put in its atlas) before timing, so
// neither side pays for it. Layout is linear in the text, so the
// ratio should not grow with N.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_rich_text --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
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

// The text's font: a TTF file, or (font:1) a system font the platform draws.
struct Font {
    bool system = false;
    std::string name() const {
        return system ? std::string("DejaVu Sans") : std::string(GE_TEST_FIXTURES) + "/fonts/sans.ttf";
    }
};

std::string longText(int characters) {
    std::string text;
    for (int i = 0; static_cast<int>(text.size()) < characters; ++i) text += "word" + std::to_string(i % 89) + " ";
    text.resize(static_cast<size_t>(characters));
    return text;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// This thread's CPU time: layout runs on it alone, and on a loaded machine
// its CPU time varies less than the time on the clock.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

ge::ui::RichText* richText(const std::string& text, const Font& font) {
    auto* rich = ge::ui::RichText::create();
    rich->ignoreContentAdaptWithSize(false);
    rich->setContentSize(ge::Size(kWidth, 200));
    rich->pushBackElement(ge::ui::RichElementText::create(0, ge::Color3B::WHITE, 255, text, font.name(), kFontSize));
    return rich;
}

ge::Label* label(const std::string& text, const Font& font) {
    if (font.system) return ge::Label::createWithSystemFont(text, font.name(), kFontSize, ge::Size(kWidth, 0));
    return ge::Label::createWithTTF(text, font.name(), kFontSize, ge::Size(kWidth, 0));
}

// One frame of each, untimed: the font is loaded and the text's glyphs are
// in its atlas before either side is measured.
void warmUp(ge::bench::Stage& stage, const std::string& text, const Font& font) {
    ge::Node* nodes[] = {richText(text, font), label(text, font)};
    for (ge::Node* node : nodes) stage.scene->addChild(node);
    stage.frame();
    for (ge::Node* node : nodes) node->removeFromParent();
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
}

void report(benchmark::State& state, double ours, double baseline, const char* oursName, const char* baseName) {
    const double runs = static_cast<double>(state.iterations());
    state.counters[oursName] = ours * 1e3 / runs;
    state.counters[baseName] = baseline * 1e3 / runs;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}

// The runs of each kind of font. A system-font run draws bitmaps and takes
// about a hundred times longer: it runs fewer iterations.
void runs(benchmark::internal::Benchmark* family, int font) {
    family->ArgNames({"chars", "font"})->Args({1000, font})->Args({8000, font});
    family->UseManualTime()->Unit(benchmark::kMillisecond);
}
void ttfRuns(benchmark::internal::Benchmark* family) { runs(family, 0); }
void systemFontRuns(benchmark::internal::Benchmark* family) { runs(family, 1); }

void BM_RichTextFrame(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no GL stage");
        return;
    }
    const std::string text = longText(static_cast<int>(state.range(0)));
    const Font font{state.range(1) == 1};
    warmUp(stage, text, font);
    double ours = 0;
    double baseline = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        ge::ui::RichText* rich = richText(text, font);
        stage.scene->addChild(rich);
        stage.frame();
        const double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
        rich->removeFromParent();

        start = Clock::now();
        ge::Label* plain = label(text, font);
        stage.scene->addChild(plain);
        stage.frame();
        baseline += seconds(start);
        plain->removeFromParent();
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    report(state, ours, baseline, "frame_ms", "baseline_frame_ms");
}
BENCHMARK(BM_RichTextFrame)->Apply(ttfRuns)->Iterations(20);
BENCHMARK(BM_RichTextFrame)->Apply(systemFontRuns)->Iterations(3);

void BM_RichTextLayout(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no GL stage");
        return;
    }
    const std::string text = longText(static_cast<int>(state.range(0)));
    const Font font{state.range(1) == 1};
    warmUp(stage, text, font);
    double ours = 0;
    double baseline = 0;
    double oursCpu = 0;
    double baselineCpu = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        double cpuStart = threadSeconds();
        ge::ui::RichText* rich = richText(text, font);
        rich->formatText();
        oursCpu += threadSeconds() - cpuStart;
        const double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);

        start = Clock::now();
        cpuStart = threadSeconds();
        ge::Label* plain = label(text, font);
        benchmark::DoNotOptimize(plain->getContentSize());
        baselineCpu += threadSeconds() - cpuStart;
        baseline += seconds(start);
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    report(state, ours, baseline, "layout_ms", "baseline_layout_ms");
    state.counters["cpu_ratio"] = baselineCpu > 0 ? oursCpu / baselineCpu : 0;
}
BENCHMARK(BM_RichTextLayout)->Apply(ttfRuns)->Iterations(30);
BENCHMARK(BM_RichTextLayout)->Apply(systemFontRuns)->Iterations(3);

}  // namespace

// Loading a UI file of 100 bitmap-font labels that share one .fnt font
// (written into a temp folder with tests/fixtures/bmfont/sans.*).
//
//   BM_BitmapFontLabels   the file's load with the font caches emptied
//                         before each one ("load_us"), the reads of the .fnt
//                         per load ("fnt_parses", 1 when the configuration
//                         cache serves the other 99 labels); baseline:
//                         parsing the .fnt once alone ("parse_us");
//                         "ratio_parse" = load / parse.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_studio_bmfont_labels --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "BenchStage.h"
#include "CountingFileUtils.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "studio/ActionManagerEx.h"
#include "studio/GUIReader.h"
#include "text/FontAtlasCache.h"
#include "text/FontFNT.h"
#include "ui/Widget.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/bmfont/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Panel of 100 LabelBMFont widgets, ten rows of ten, all naming sans.fnt.
std::string labelsFile() {
    std::string children;
    for (int i = 0; i < 100; ++i) {
        if (i > 0) children += ",";
        children += R"({"classname": "LabelBMFont", "children": [], "options": {"name": "score)" + std::to_string(i) +
                    R"(", "x": )" + std::to_string((i % 10) * 48) + R"(, "y": )" + std::to_string((i / 10) * 32) +
                    R"(, "text": "AB)" + std::to_string(i) +
                    R"(", "fileNameData": {"path": "sans.fnt", "plistFile": "", "resourceType": 0}}})";
    }
    return R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel", "options": {"width": 480, "height": 320},
               "children": [)" +
           children + "]}}";
}

void BM_BitmapFontLabels(benchmark::State& state) {
    ge::test::CountingFiles counting;
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    ge::test::TempDir dir;
    dir.write("sans.fnt", fixture("sans.fnt"));
    dir.write("sans.png", fixture("sans.png"));
    const std::string file = dir.write("labels.json", labelsFile());
    const std::string font = (dir.path() / "sans.fnt").string();
    studio::GUIReader* reader = studio::GUIReader::getInstance();

    double load = 0;
    const int readsBefore = counting.files->reads("sans.fnt");
    for (auto _ : state) {
        ge::FontFNT::purgeCachedData();
        ge::FontAtlasCache::purgeCachedData();
        const auto start = Clock::now();
        ge::ui::Widget* root = reader->widgetFromJsonFile(file.c_str());
        const double elapsed = seconds(start);
        if (!root || root->getChildrenCount() != 100) {
            state.SkipWithError("the file did not load");
            break;
        }
        load += elapsed;
        state.SetIterationTime(elapsed);
        stage.frame();  // empties the autorelease pool
    }
    const int parses = counting.files->reads("sans.fnt") - readsBefore;

    double parse = 0;
    for (int64_t i = 0; i < state.iterations(); ++i) {
        const auto start = Clock::now();
        ge::BMFontConfiguration* configuration = ge::BMFontConfiguration::create(font);
        parse += seconds(start);
        benchmark::DoNotOptimize(configuration);
        stage.frame();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_us"] = load * 1e6 / n;
    state.counters["parse_us"] = parse * 1e6 / n;
    state.counters["fnt_parses"] = static_cast<double>(parses) / n;
    state.counters["ratio_parse"] = parse > 0 ? load / parse : 0;
    ge::FontFNT::purgeCachedData();
    studio::ActionManagerEx::destroyInstance();
    studio::GUIReader::destroyInstance();
}
BENCHMARK(BM_BitmapFontLabels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

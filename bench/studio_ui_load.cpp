// Loading a UI file of 500 plain widgets (20 panels of 25,
// tests/fixtures/studio/ui/bench500.json and .bin) into a widget tree.
//
//   BM_UiFile/0   the JSON file ("load_us" per load); baselines: rapidjson
//                 parsing the same text alone ("parse_us") and the same 520
//                 widgets made in C++ with the same setters ("code_us");
//                 "ratio_code" = load / code, "ratio_parse" = load / parse.
//   BM_UiFile/1   the binary file; its document baseline is binding the
//                 binary document alone (every record checked).
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_studio_ui_load --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <chrono>
#include <string>

#include "BenchStage.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "studio/ActionManagerEx.h"
#include "studio/GUIReader.h"
#include "studio-base/StudioLoader.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The file's tree, made by hand with the setters the readers call.
ge::ui::Widget* buildInCode() {
    ge::ui::Layout* root = ge::ui::Layout::create();
    root->setName("root");
    root->setContentSize(ge::Size(480, 320));
    for (int r = 0; r < 20; ++r) {
        ge::ui::Layout* row = ge::ui::Layout::create();
        row->setName("row" + std::to_string(r));
        row->setPosition(ge::Vec2(0, static_cast<float>(r * 10)));
        row->setContentSize(ge::Size(480, 10));
        for (int c = 0; c < 25; ++c) {
            const int i = r * 25 + c;
            ge::ui::Widget* widget = ge::ui::Widget::create();
            widget->ignoreContentAdaptWithSize(false);
            widget->setName("w" + std::to_string(i));
            widget->setTag(i);
            widget->setPosition(ge::Vec2(static_cast<float>(c * 10), 0));
            widget->setContentSize(ge::Size(8, 8));
            widget->setVisible(true);
            row->addChild(widget);
        }
        root->addChild(row);
    }
    return root;
}

void BM_UiFile(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const bool binary = state.range(0) == 1;
    const std::string path = std::string(GE_TEST_FIXTURES) + "/studio/ui/bench500." + (binary ? "bin" : "json");
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    double load = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ge::ui::Widget* root =
            binary ? reader->widgetFromBinaryFile(path.c_str()) : reader->widgetFromJsonFile(path.c_str());
        const double elapsed = seconds(start);
        if (!root) {
            state.SkipWithError("the file did not load");
            break;
        }
        load += elapsed;
        state.SetIterationTime(elapsed);
        stage.frame();  // empties the autorelease pool
    }

    const ge::Data bytes = ge::FileUtils::getInstance()->getDataFromFile(path);
    double parse = 0;
    double code = 0;
    for (int64_t i = 0; i < state.iterations(); ++i) {
        auto start = Clock::now();
        if (binary) {
            studio::StudioLoader loader;
            benchmark::DoNotOptimize(loader.ReadStudioBinBuff(bytes.getBytes(), static_cast<size_t>(bytes.getSize())));
        } else {
            rapidjson::Document document;
            document.Parse(reinterpret_cast<const char*>(bytes.getBytes()), static_cast<size_t>(bytes.getSize()));
            benchmark::DoNotOptimize(document.HasParseError());
        }
        parse += seconds(start);
        start = Clock::now();
        benchmark::DoNotOptimize(buildInCode());
        code += seconds(start);
        stage.frame();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_us"] = load * 1e6 / n;
    state.counters["parse_us"] = parse * 1e6 / n;
    state.counters["code_us"] = code * 1e6 / n;
    state.counters["ratio_code"] = code > 0 ? load / code : 0;
    state.counters["ratio_parse"] = parse > 0 ? load / parse : 0;
    studio::ActionManagerEx::destroyInstance();
    studio::GUIReader::destroyInstance();
}
BENCHMARK(BM_UiFile)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

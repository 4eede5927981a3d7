// Loading a UI file of 2,000 plain widgets (80 panels of 25,
// tests/fixtures/studio/ui/bench2000.json and .bin) into a widget tree.
//
//   BM_UiFile/0   the JSON file ("load_us" per load); baselines: rapidjson
//                 parsing the same text alone ("parse_us") and the same
//                 2,081 widgets made in C++ with the same setters
//                 ("code_us"); "ratio_code" = load / code, "ratio_parse" =
//                 load / parse.
//   BM_UiFile/1   the binary file; its document baseline is binding the
//                 binary document alone (every record checked).
//   BM_UiFile/2   the same widgets as a flatbuffers document (".csb", panels
//                 and "Node" widget entries) read by the node-file loader;
//                 its document baseline is verifying the document.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_studio_ui_load --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchStage.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "studio-base/CsbDocument_generated.h"
#include "studio-base/CsbVerifier.h"
#include "studio-nodes/CSLoader.h"
#include "studio/ActionManagerEx.h"
#include "studio/GUIReader.h"
#include "studio-base/StudioLoader.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

namespace {

using Clock = std::chrono::steady_clock;
// 80 rows of 25 plain widgets make 2,000; with the 80 row panels and the root the tree has 2,081.
constexpr int kRows = 80;
constexpr int kColumns = 25;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The file's tree, made by hand with the setters the readers call.
ge::ui::Widget* buildInCode() {
    ge::ui::Layout* root = ge::ui::Layout::create();
    root->setName("root");
    root->setContentSize(ge::Size(480, 320));
    for (int r = 0; r < kRows; ++r) {
        ge::ui::Layout* row = ge::ui::Layout::create();
        row->setName("row" + std::to_string(r));
        // Rows are 10 apart, so those from row 32 on start at or beyond the root's height of 320.
        // That has no effect here, as the tree is built but never put on the stage.
        row->setPosition(ge::Vec2(0, static_cast<float>(r * 10)));
        row->setContentSize(ge::Size(480, 10));
        for (int c = 0; c < kColumns; ++c) {
            // Numbers run through all rows and serve as both name and tag: row 3, column 4 gives 3
            // * 25 + 4 = 79, named "w79".
            const int i = r * kColumns + c;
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

// The same tree as a flatbuffers document: "Panel" entries and "Node"
// entries (plain widgets).
std::string csbFile() {
    using namespace studio::csb;
    flatbuffers::FlatBufferBuilder b;
    // Writes the table both kinds of entry need. A plain widget uses it directly as its options,
    // while a panel nests it in a LayoutOptions. Either way it must be finished before the
    // enclosing table is started.
    auto common = [&](const std::string& name, int tag, float x, float y, float width, float height) {
        const Vec2Data position(x, y), scale(1, 1), anchor(0, 0), skew(0, 0);
        const ColorData color(255, 255, 255, 255);
        const SizeData size(width, height);
        return CreateCommonNodeOptions(b, b.CreateString(name), 0, &skew, 0, true, 255, tag, &position, &scale,
                                       &anchor, &color, &size);
    };
    // Takes an untyped offset because panels and plain widgets pass different option tables; the
    // class name stored beside it tells them apart. An empty child list is still written, as a
    // vector of length zero.
    auto entry = [&](const char* className, flatbuffers::Offset<void> options,
                     const std::vector<flatbuffers::Offset<NodeTree>>& children) {
        return CreateNodeTree(b, b.CreateString(className), b.CreateVector(children),
                              CreateOptions(b, flatbuffers::Offset<AnyOptions>(options.o)));
    };
    auto panel = [&](const std::string& name, float y, float height,
                     const std::vector<flatbuffers::Offset<NodeTree>>& children) {
        // Panels share tag 0, x 0 and width 480, so name, y and height are all that tell one from
        // another.
        const auto options = CreateLayoutOptions(b, common(name, 0, 0, y, 480, height));
        return entry("Panel", options.Union(), children);
    };
    std::vector<flatbuffers::Offset<NodeTree>> rows;
    for (int r = 0; r < kRows; ++r) {
        std::vector<flatbuffers::Offset<NodeTree>> widgets;
        for (int c = 0; c < kColumns; ++c) {
            const int i = r * kColumns + c;
            widgets.push_back(
                entry("Node", common("w" + std::to_string(i), i, static_cast<float>(c * 10), 0, 8, 8).Union(), {}));
        }
        rows.push_back(panel("row" + std::to_string(r), static_cast<float>(r * 10), 10, widgets));
    }
    // The root is written last, after the rows it refers to, and Finish must come before the
    // buffer is read.
    b.Finish(CreateCsbDocument(b, 0, 0, panel("root", 0, 320, rows)));
    return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

void BM_UiFile(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const int form = static_cast<int>(state.range(0));
    ge::test::TempDir dir;
    // The flatbuffers form is generated before timing starts, while the other two are read from
    // the fixtures. The same path later supplies the bytes for the document baseline.
    const std::string path = form == 2 ? dir.write("bench2000.csb", csbFile())
                                       : std::string(GE_TEST_FIXTURES) + "/studio/ui/bench2000." +
                                             (form == 1 ? "bin" : "json");
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    double load = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ge::Node* root = form == 2   ? ge::CSLoader::createNode(path)
                         : form == 1 ? reader->widgetFromBinaryFile(path.c_str())
                                     : reader->widgetFromJsonFile(path.c_str());
        const double elapsed = seconds(start);
        // The count is tested first, so the access to row 79 is reached only when that row exists.
        // The last row is the one inspected because a load that broke off early would show there.
        if (!root || root->getChildrenCount() != kRows ||
            root->getChildren().at(kRows - 1)->getChildrenCount() != kColumns) {
            state.SkipWithError("the file did not load");
            break;
        }
        load += elapsed;
        state.SetIterationTime(elapsed);
        stage.frame();  // empties the autorelease pool
    }

    // Read once, outside the clock: the document baseline works on bytes in memory, whereas the
    // load timing above includes reading the file.
    const ge::Data bytes = ge::FileUtils::getInstance()->getDataFromFile(path);
    double parse = 0;
    double code = 0;
    for (int64_t i = 0; i < state.iterations(); ++i) {
        auto start = Clock::now();
        if (form == 2) {
            benchmark::DoNotOptimize(studio::csb::verifyDocument(bytes.getBytes(), static_cast<size_t>(bytes.getSize())));
        } else if (form == 1) {
            // Loader and document live inside their branches, so making and destroying them falls
            // within the measured time, a fresh one each round.
            studio::StudioLoader loader;
            benchmark::DoNotOptimize(loader.ReadStudioBinBuff(bytes.getBytes(), static_cast<size_t>(bytes.getSize())));
        } else {
            rapidjson::Document document;
            // The length is given explicitly, so parsing does not depend on a zero byte after the
            // file's data.
            document.Parse(reinterpret_cast<const char*>(bytes.getBytes()), static_cast<size_t>(bytes.getSize()));
            benchmark::DoNotOptimize(document.HasParseError());
        }
        parse += seconds(start);
        // The clock starts again here, so building the tree is timed apart from the parsing just
        // before it.
        start = Clock::now();
        benchmark::DoNotOptimize(buildInCode());
        code += seconds(start);
        // Releases the widgets just built, after both readings, so tearing them down is charged to
        // neither baseline.
        stage.frame();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_us"] = load * 1e6 / n;
    state.counters["parse_us"] = parse * 1e6 / n;
    state.counters["code_us"] = code * 1e6 / n;
    // With 0.6 s of loading and 0.3 s of building in code the ratio is 2. A total of zero gives 0
    // instead of a division by zero.
    state.counters["ratio_code"] = code > 0 ? load / code : 0;
    state.counters["ratio_parse"] = parse > 0 ? load / parse : 0;
    // The function runs once per form and repetition, so the singletons are dropped at its end
    // rather than carried into the next run.
    ge::CSLoader::destroyInstance();
    studio::ActionManagerEx::destroyInstance();
    studio::GUIReader::destroyInstance();
}
// The fixed 150 iterations also set the length of the baseline loop. Times are reported in
// milliseconds, while the counters above are in microseconds.
BENCHMARK(BM_UiFile)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);

}  // namespace

// Reading editor documents of sprites (each with a position, a scale, a
// rotation and a tag) into a node tree, beside building the same tree in C++
// with the same calls: a builder document of 1,000, and a studio scene of
// 2,000 objects each carrying a sprite in a render component.
//
//   BM_BuilderDocument, BM_SceneJson  counters: "read_ms" per document,
//                       "build_ms" for the baseline, "ratio" = read / build
//                       (how many times the hand-built tree's time a read
//                       takes; the file is in memory or the page cache);
//                       BM_SceneJson also "parse_ms", rapidjson parsing the
//                       same text alone
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_scenebuilder_load --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <functional>
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <chrono>
#include <memory>

#include "BenchStage.h"
#include "TestPaths.h"
#include "core/Data.h"
#include "core/RefPtr.h"
#include "core/FileUtils.h"
#include "scene/Sprite.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scenebuilder/SBReader.h"
#include "studio-scenes/ComRender.h"
#include "studio-scenes/SceneReader.h"
#include "TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSprites = 1000;
constexpr int kSceneObjects = 2000;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The tree many.sbi describes, made directly.
ge::Node* buildInCode() {
    auto* root = ge::Node::create();
    for (int i = 0; i < kSprites; ++i) {
        auto* sprite = ge::Sprite::create();
        sprite->setPosition(static_cast<float>(i % 40 * 5), static_cast<float>(i / 40 * 5));
        sprite->setScaleX(0.5f);
        sprite->setScaleY(0.5f);
        sprite->setRotation(static_cast<float>(i % 360));
        sprite->setTag(i);
        root->addChild(sprite);
    }
    return root;
}

// Times `read` in every
// iteration (a root of `children` children), then as many runs of the
// baseline `build`, and reports both and their ratio.
void measureBesideBaseline(benchmark::State& state, ssize_t children, const std::function<ge::Node*()>& read,
                           const std::function<ge::Node*()>& build) {
    double readTotal = 0.0;
    double buildTotal = 0.0;
    // A reader that keeps its last tree lets it go at the next read; held
    // here a little longer, it is torn down outside the timed read, as the
    // baseline's tree is.
    ge::RefPtr<ge::Node> previous;
    for (auto _ : state) {
        auto start = Clock::now();
        ge::Node* root = read();
        const double elapsed = seconds(start);
        if (!root || root->getChildrenCount() != children) {
            state.SkipWithError("the file did not read");
            return;
        }
        previous = root;
        readTotal += elapsed;
        state.SetIterationTime(elapsed);
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    previous = nullptr;
    for (int64_t i = 0; i < state.iterations(); ++i) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(build());
        buildTotal += seconds(start);
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = readTotal * 1e3 / n;
    state.counters["build_ms"] = buildTotal * 1e3 / n;
    state.counters["ratio"] = buildTotal > 0 ? readTotal / buildTotal : 0;
}

void BM_BuilderDocument(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const std::string path = std::string(GE_TEST_FIXTURES) + "/scenebuilder/many.sbi";
    auto data = std::make_shared<ge::Data>(ge::FileUtils::getInstance()->getDataFromFile(path));
    auto* library = scenebuilder::NodeLoaderLibrary::getInstance();
    measureBesideBaseline(
        state, kSprites,
        [&] {
            auto reader = ge::RefPtr<scenebuilder::SBReader>::adopt(new scenebuilder::SBReader(library));
            return reader->readNodeTreeFromData(data, nullptr, {480, 320});
        },
        buildInCode);
    scenebuilder::NodeLoaderLibrary::destroyInstance();
}

BENCHMARK(BM_BuilderDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);

// A scene file of kSceneObjects objects under one root, each with a sprite in a
// render component.
std::string sceneJson() {
    std::string text = R"({"classname": "GENode", "name": "root", "gameobjects": [)";
    for (int i = 0; i < kSceneObjects; ++i) {
        if (i) text += ",";
        text += R"({"classname": "GENode", "objecttag": )" + std::to_string(i) +
                R"(, "x": )" + std::to_string(i % 40 * 5) + R"(, "y": )" + std::to_string(i / 40 * 5) +
                R"(, "scalex": 0.5, "scaley": 0.5, "rotation": )" + std::to_string(i % 360) +
                R"(, "components": [{"classname": "GESprite", "name": "body",)"
                R"( "fileData": {"path": "red.png", "resourceType": 0}}]})";
    }
    return text + "]}";
}

// The tree of sceneJson(), made directly: a node per object holding its
// sprite in a render component.
ge::Node* buildSceneInCode() {
    auto* root = ge::Node::create();
    for (int i = 0; i < kSceneObjects; ++i) {
        auto* node = ge::Node::create();
        node->addComponent(studio::ComRender::create(ge::Sprite::create("red.png"), "body"));
        node->setPosition(static_cast<float>(i % 40 * 5), static_cast<float>(i / 40 * 5));
        node->setScaleX(0.5f);
        node->setScaleY(0.5f);
        node->setRotation(static_cast<float>(i % 360));
        node->setTag(i);
        root->addChild(node);
    }
    return root;
}

void BM_SceneJson(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    ge::test::TempDir folder;
    const std::string path = folder.write("many.json", sceneJson());
    ge::FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/studio/scenes");
    auto* reader = studio::SceneReader::getInstance();
    measureBesideBaseline(
        state, kSceneObjects, [&] { return reader->createNodeWithSceneFile(path); }, buildSceneInCode);
    studio::SceneReader::destroyInstance();
    // The floor of any JSON read: rapidjson parsing the same text alone.
    const std::string text = sceneJson();
    double parse = 0;
    for (int64_t i = 0; i < state.iterations(); ++i) {
        const auto start = Clock::now();
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.HasParseError());
        parse += seconds(start);
    }
    state.counters["parse_ms"] = parse * 1e3 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_SceneJson)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);

}  // namespace

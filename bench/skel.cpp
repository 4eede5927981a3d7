// Skel skeletons, 50 at a time, each of 50 bones and 60 region attachments
// on one atlas page:
//
//   BM_SkelPose   update, apply a looping animation that turns every bone,
//                 and the world transforms, for all 50; baseline: the same
//                 2,500 parent-child affine transforms computed by a plain
//                 loop ("ratio" = ours / baseline)
//   BM_SkelDraw   whole frames of the 50 skeleton nodes (3,000 regions);
//                 baseline: a frame of 3,000 sprites in one sprite batch
//                 node ("ratio" = ours / baseline); "draws" is the draw
//                 calls of our frame: one per skeleton (one texture, one
//                 blend mode); "drawSkeleton_ms" is the 50 nodes'
//                 drawSkeleton calls alone (batch fill and GL calls, not
//                 the rasterisation)
//
//   BM_SkelLoadChain/N   a skeleton of N bones in one chain (each under
//                 the one before, a slot on each) read and made; baseline:
//                 the same N bones flat under the root ("ratio" = chain /
//                 flat, which should stay near 1 however large N);
//                 "parse_ms" is the JSON parse alone
//
// Run (Release build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_skel --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "BenchStage.h"
#include "TestPaths.h"
#include "core/Director.h"
#include "editor-support/skel/Json.h"
#include "editor-support/skel/SkeletonAnimation.h"
#include "editor-support/skel/SkeletonJson.h"
#include "renderer/Renderer.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSkeletons = 50;
constexpr int kBones = 50;
constexpr int kRegions = 60;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// A skeleton of a root and 49 bones in a tree (each under the one half its
// index), 60 region slots spread over them, and "wave" turning every bone.
std::string skeletonJson() {
    std::string json = "{\"bones\": [{\"name\": \"b0\"}";
    for (int i = 1; i < kBones; ++i)
        json += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(i / 2) +
                "\", \"x\": 3, \"rotation\": 5}";
    json += "], \"slots\": [";
    for (int i = 0; i < kRegions; ++i)
        json += std::string(i ? ", " : "") + "{\"name\": \"s" + std::to_string(i) + "\", \"bone\": \"b" +
                std::to_string(i % kBones) + "\", \"attachment\": \"r\"}";
    json += "], \"skins\": {\"default\": {";
    for (int i = 0; i < kRegions; ++i)
        json += std::string(i ? ", " : "") + "\"s" + std::to_string(i) +
                "\": {\"r\": {\"path\": \"red\", \"width\": 4, \"height\": 4}}";
    json += "}}, \"animations\": {\"wave\": {\"bones\": {";
    for (int i = 0; i < kBones; ++i)
        json += std::string(i ? ", " : "") + "\"b" + std::to_string(i) +
                "\": {\"rotate\": [{\"time\": 0, \"angle\": 0, \"curve\": [0.25, 0, 0.75, 1]}, {\"time\": 1, "
                "\"angle\": 30}, {\"time\": 2, \"angle\": 0}]}";
    json += "}}}}";
    return json;
}

struct SkelScene {
    SkelScene() {
        std::ofstream(dir.path() / "wave.json") << skeletonJson();
        const std::string atlas = std::string(GE_TEST_FIXTURES) + "/skel/hero.atlas";
        for (int i = 0; i < kSkeletons; ++i) {
            skel::SkeletonAnimation* node =
                skel::SkeletonAnimation::createWithFile((dir.path() / "wave.json").string(), atlas);
            if (!node) continue;
            node->setPosition(static_cast<float>(20 + (i % 10) * 45), static_cast<float>(40 + (i / 10) * 60));
            node->setAnimation(0, "wave", true);
            node->retain();
            nodes.push_back(node);
        }
    }
    ~SkelScene() {
        for (auto* node : nodes) node->release();
    }
    ge::test::TempDir dir;
    std::vector<skel::SkeletonAnimation*> nodes;
};

// The baseline pose: parent-child affine transforms of the same bones.
struct PlainBone {
    int parent;
    float x, y, rotation;
    float a, b, c, d, tx, ty;
};

void BM_SkelPose(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no GL view");
        return;
    }
    SkelScene scene;
    if (scene.nodes.size() != kSkeletons) {
        state.SkipWithError("the skeletons did not load");
        return;
    }
    std::vector<PlainBone> plain(static_cast<size_t>(kSkeletons * kBones));
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = {static_cast<int>(i % kBones) / 2, 3, 0, 5, 1, 0, 0, 1, 0, 0};
    double ours = 0, baseline = 0;
    float clock = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (auto* node : scene.nodes) node->update(1 / 60.0f);
        ours += seconds(start);
        start = Clock::now();
        clock += 1 / 60.0f;
        for (int s = 0; s < kSkeletons; ++s) {
            PlainBone* bones = &plain[static_cast<size_t>(s * kBones)];
            for (int i = 0; i < kBones; ++i) {
                PlainBone& bone = bones[i];
                float radians = (bone.rotation + 15 * std::sin(clock)) * 0.017453292f;
                float c = std::cos(radians), sn = std::sin(radians);
                if (i == 0) {
                    bone.a = c, bone.b = -sn, bone.c = sn, bone.d = c, bone.tx = bone.x, bone.ty = bone.y;
                    continue;
                }
                const PlainBone& p = bones[bone.parent];
                bone.tx = bone.x * p.a + bone.y * p.b + p.tx;
                bone.ty = bone.x * p.c + bone.y * p.d + p.ty;
                bone.a = p.a * c + p.b * sn, bone.b = -p.a * sn + p.b * c;
                bone.c = p.c * c + p.d * sn, bone.d = -p.c * sn + p.d * c;
            }
        }
        baseline += seconds(start);
        benchmark::DoNotOptimize(plain.data());
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000 / static_cast<double>(state.iterations()));
    state.counters["baseline_ms"] = benchmark::Counter(baseline * 1000 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_SkelPose)->Unit(benchmark::kMillisecond);

// N bones, each under the one before (`chain`) or all under the root, with
// a slot on each.
std::string bonesJson(int count, bool chain) {
    std::string json = "{\"bones\": [{\"name\": \"b0\"}";
    for (int i = 1; i < count; ++i)
        json += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" +
                std::to_string(chain ? i - 1 : 0) + "\", \"x\": 1, \"rotation\": 0.01}";
    json += "], \"slots\": [";
    for (int i = 0; i < count; ++i)
        json += std::string(i ? ", " : "") + "{\"name\": \"s" + std::to_string(i) + "\", \"bone\": \"b" +
                std::to_string(i) + "\"}";
    return json + "]}";
}

// Seconds to read `json` into skeleton data and make a skeleton of it.
double readAndMake(const std::string& json) {
    using namespace skel;
    const auto start = Clock::now();
    skSkeletonJson* reader = skSkeletonJson_createWithLoader(nullptr);
    skSkeletonData* data = skSkeletonJson_readSkeletonData(reader, json.data(), json.size());
    skSkeleton* skeleton = data ? skSkeleton_create(data) : nullptr;
    if (skeleton) skSkeleton_updateWorldTransform(skeleton);
    const double elapsed = seconds(start);
    if (skeleton) skSkeleton_dispose(skeleton);
    if (data) skSkeletonData_dispose(data);
    skSkeletonJson_dispose(reader);
    return elapsed;
}

void BM_SkelLoadChain(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string chain = bonesJson(count, true);
    const std::string flat = bonesJson(count, false);
    double ours = 0, baseline = 0, parse = 0;
    for (auto _ : state) {
        ours += readAndMake(chain);
        baseline += readAndMake(flat);
        const auto start = Clock::now();
        skel::skJson* tree = skel::skJson_create(chain.data(), chain.size());
        parse += seconds(start);
        if (tree) skel::skJson_dispose(tree);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["chain_ms"] = ours * 1000 / iterations;
    state.counters["flat_ms"] = baseline * 1000 / iterations;
    state.counters["parse_ms"] = parse * 1000 / iterations;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_SkelLoadChain)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_SkelDraw(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no GL view");
        return;
    }
    SkelScene scene;
    if (scene.nodes.size() != kSkeletons) {
        state.SkipWithError("the skeletons did not load");
        return;
    }
    // Each frame shows one of the two layers.
    ge::Node* skelLayer = ge::Node::create();
    for (auto* node : scene.nodes) skelLayer->addChild(node);
    ge::Node* spriteLayer = ge::Node::create();
    ge::SpriteBatchNode* batch = ge::SpriteBatchNode::create(std::string(GE_TEST_FIXTURES) + "/skel/hero.png", 3000);
    for (int i = 0; i < kSkeletons * kRegions; ++i) {
        ge::Sprite* sprite = ge::Sprite::createWithTexture(batch->getTexture(), ge::Rect(0, 0, 16, 16));
        sprite->setScale(0.25f);
        sprite->setPosition(static_cast<float>(i % 400), static_cast<float>((i / 400) * 30 + 10));
        batch->addChild(sprite);
    }
    spriteLayer->addChild(batch);
    stage.scene->addChild(skelLayer);
    stage.scene->addChild(spriteLayer);
    double ours = 0, baseline = 0, fill = 0;
    int64_t draws = 0;
    for (auto _ : state) {
        skelLayer->setVisible(true);
        spriteLayer->setVisible(false);
        auto start = Clock::now();
        stage.frame();
        glFinish();
        ours += seconds(start);
        draws = stage.director->getRenderer()->getDrawnBatches();
        // The batch fill and GL calls alone, without the frame.
        start = Clock::now();
        for (auto* node : scene.nodes) node->drawSkeleton(node->getNodeToWorldTransform(), 0);
        fill += seconds(start);
        glFinish();
        skelLayer->setVisible(false);
        spriteLayer->setVisible(true);
        start = Clock::now();
        stage.frame();
        glFinish();
        baseline += seconds(start);
    }
    state.counters["draws"] = static_cast<double>(draws);
    state.counters["drawSkeleton_ms"] = benchmark::Counter(fill * 1000 / static_cast<double>(state.iterations()));
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000 / static_cast<double>(state.iterations()));
    state.counters["baseline_ms"] = benchmark::Counter(baseline * 1000 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_SkelDraw)->Unit(benchmark::kMillisecond);

}  // namespace

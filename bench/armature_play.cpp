// Armatures playing: 100 armatures of 30 bones each, every bone showing a
// skin and tweening through three key frames of a looping movement.
//
//   BM_ArmatureUpdate     one frame's update of the 100 armatures (player,
//                         tweens, bone transforms, skins); goal <= 3 ms;
//                         baseline: the action manager's frame for 3,000
//                         sprites each moved by a repeating move
//                         ("ratio" = ours / baseline)
//   BM_ArmatureDrawPrep   one visit of the 100 armatures into the renderer
//                         (skin quads placed, 3,000 quad commands queued),
//                         the queue then dropped unrendered; goal <= 2 ms;
//                         baseline: the visit of the 3,000 sprites
//
// Run (Release build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_armature_play --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchArmature.h"
#include "BenchStage.h"
#include "actions/ActionInterval.h"
#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "core/Director.h"
#include "renderer/PixelFormat.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/ActionManager.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kArmatures = 100;
constexpr int kBones = 30;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

ge::Texture2D* makeTexture() {
    std::vector<uint8_t> pixels(8 * 8 * 4, 200);
    auto* texture = new ge::Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), ge::PixelFormat::RGBA8888, 8, 8,
                          ge::Size(8, 8));
    texture->autorelease();
    ge::SpriteFrameCache::getInstance()->addSpriteFrame(ge::SpriteFrame::createWithTexture(texture, ge::Rect(0, 0, 8, 8)),
                                                        "piece.png");
    return texture;
}

struct Crowd {
    explicit Crowd(ge::Node* parent) {
        texture = makeTexture();
        ge::bench::registerWalkingArmature("crowd", "piece.png", kBones);
        armatureLayer = ge::Node::create();
        spriteLayer = ge::Node::create();
        for (int i = 0; i < kArmatures; ++i) {
            studio::Armature* armature = studio::Armature::create("crowd");
            if (!armature) continue;
            armature->setPosition(static_cast<float>(20 + (i % 10) * 45), static_cast<float>(20 + (i / 10) * 30));
            armature->getAnimation()->play("walk", 0);
            armatureLayer->addChild(armature);
            armatures.push_back(armature);
        }
        // No frame runs the scheduler from here on: the benchmark steps both.
        parent->addChild(armatureLayer);
        parent->addChild(spriteLayer);
        for (int i = 0; i < kArmatures * kBones; ++i) {
            ge::Sprite* sprite = ge::Sprite::createWithTexture(texture, ge::Rect(0, 0, 8, 8));
            sprite->setPosition(static_cast<float>(i % 400), static_cast<float>((i / 400) * 30 + 10));
            spriteLayer->addChild(sprite);
            auto* move = ge::MoveBy::create(0.5f, ge::Vec2(10, 0));
            sprite->runAction(ge::RepeatForever::create(ge::Sequence::createWithTwoActions(move, move->reverse())));
        }
    }
    ~Crowd() { studio::ArmatureDataManager::destroyInstance(); }

    ge::Texture2D* texture = nullptr;
    ge::Node* armatureLayer = nullptr;
    ge::Node* spriteLayer = nullptr;
    std::vector<studio::Armature*> armatures;
};

void BM_ArmatureUpdate(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no GL view");
        return;
    }
    // The scene enters (and its nodes' actions run) two frames on.
    stage.frame();
    stage.frame();
    Crowd crowd(stage.scene);
    if (crowd.armatures.size() != kArmatures) {
        state.SkipWithError("the armatures were not made");
        return;
    }
    ge::ActionManager* actions = stage.director->getActionManager();
    ge::Node* probe = crowd.spriteLayer->getChildren().at(0);
    const float probeStart = probe->getPositionX();
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (auto* armature : crowd.armatures) armature->update(1 / 60.0f);
        ours += seconds(start);
        start = Clock::now();
        actions->update(1 / 60.0f);
        baseline += seconds(start);
    }
    if (!probe->isRunning()) state.SkipWithError("the sprites' actions did not run");
    state.counters["probe_moved"] = probe->getPositionX() - probeStart;
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000 / static_cast<double>(state.iterations()));
    state.counters["baseline_ms"] = benchmark::Counter(baseline * 1000 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_ArmatureUpdate)->Unit(benchmark::kMillisecond);

void BM_ArmatureDrawPrep(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no GL view");
        return;
    }
    // The scene enters (and its nodes' actions run) two frames on.
    stage.frame();
    stage.frame();
    Crowd crowd(stage.scene);
    if (crowd.armatures.size() != kArmatures) {
        state.SkipWithError("the armatures were not made");
        return;
    }
    ge::Renderer* renderer = stage.director->getRenderer();
    double ours = 0, baseline = 0;
    float clock = 0;
    for (auto _ : state) {
        // The armatures move each frame, so every skin's quad is placed anew.
        for (auto* armature : crowd.armatures) armature->update(1 / 60.0f);
        crowd.spriteLayer->setPositionX(clock);
        clock = clock > 10 ? 0 : clock + 0.5f;
        auto start = Clock::now();
        crowd.armatureLayer->visit(renderer, ge::Mat4::IDENTITY, ge::Node::FLAGS_TRANSFORM_DIRTY);
        ours += seconds(start);
        renderer->clean();
        start = Clock::now();
        crowd.spriteLayer->visit(renderer, ge::Mat4::IDENTITY, ge::Node::FLAGS_TRANSFORM_DIRTY);
        baseline += seconds(start);
        renderer->clean();
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000 / static_cast<double>(state.iterations()));
    state.counters["baseline_ms"] = benchmark::Counter(baseline * 1000 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_ArmatureDrawPrep)->Unit(benchmark::kMillisecond);

}  // namespace

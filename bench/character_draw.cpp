// Screens of skeletal characters beside the same number of plain sprites,
// every quad a 16 x 16 region of one atlas page (tests/fixtures/skel/hero.png):
//
//   BM_ArmatureScreen/0   whole frames of 50 armatures of 20 bones, each bone
//                         showing the region as a sprite frame, standing still
//   BM_ArmatureScreen/1   the same while every armature plays a looping walk
//                         that moves and turns each bone
//   BM_SkelScreen/0       whole frames of 50 skel skeletons of 20 bones with a
//                         region attachment on each, standing still
//   BM_SkelScreen/1       the same playing a looping animation turning every bone
//
// Baseline, in the same run: a frame of 1,000 plain sprites of the same region
// (at /1 each one turned by hand inside the timed frame). Counters: "ours_ms",
// "baseline_ms" per frame, "ratio" = ours / baseline, "draws" = the draw calls
// of our frame, "ours_lit" and "baseline_lit" = the pixels each screen covers
// (read back once, after the timing). Each frame ends with glFinish.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_character_draw --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "BenchArmature.h"
#include "BenchStage.h"
#include "TestPaths.h"
#include "armature/Armature.h"
#include "armature/ArmatureDataManager.h"
#include "core/Director.h"
#include "editor-support/skel/SkeletonAnimation.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCharacters = 50;
constexpr int kBones = 20;
const ge::Rect kRegion(0, 0, 16, 16);  // "red" of hero.atlas

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string atlasImage() { return std::string(GE_TEST_FIXTURES) + "/skel/hero.png"; }

ge::Vec2 placeOf(int i) {
    return ge::Vec2(static_cast<float>(30 + (i % 10) * 45), static_cast<float>(30 + (i / 10) * 60));
}

// 20 bones as the armature's, a slot with the "red" region on each, and
// "wave" turning every bone.
std::string skeletonJson() {
    std::string json = "{\"bones\": [{\"name\": \"b0\"}";
    for (int i = 1; i < kBones; ++i)
        json += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(i / 2) +
                "\", \"x\": 3}";
    json += "], \"slots\": [";
    for (int i = 0; i < kBones; ++i)
        json += std::string(i ? ", " : "") + "{\"name\": \"s" + std::to_string(i) + "\", \"bone\": \"b" +
                std::to_string(i) + "\", \"attachment\": \"r\"}";
    json += "], \"skins\": {\"default\": {";
    for (int i = 0; i < kBones; ++i)
        json += std::string(i ? ", " : "") + "\"s" + std::to_string(i) +
                "\": {\"r\": {\"path\": \"red\", \"width\": 16, \"height\": 16}}";
    json += "}}, \"animations\": {\"wave\": {\"bones\": {";
    for (int i = 0; i < kBones; ++i)
        json += std::string(i ? ", " : "") + "\"b" + std::to_string(i) +
                "\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 1, \"angle\": 30}, {\"time\": 2, "
                "\"angle\": 0}]}";
    json += "}}}}";
    return json;
}

// The baseline: 1,000 plain sprites of the region, laid out as the bones.
ge::Node* spriteScreen(ge::Texture2D* texture, std::vector<ge::Sprite*>* sprites) {
    ge::Node* layer = ge::Node::create();
    for (int i = 0; i < kCharacters * kBones; ++i) {
        ge::Sprite* sprite = ge::Sprite::createWithTexture(texture, kRegion);
        const ge::Vec2 place = placeOf(i / kBones);
        sprite->setPosition(place.x + static_cast<float>((i % kBones) * 2), place.y + static_cast<float>(i % 5));
        layer->addChild(sprite);
        sprites->push_back(sprite);
    }
    return layer;
}

// The pixels of the last frame that are not the clear colour (black).
size_t litPixels() {
    std::vector<unsigned char> pixels(static_cast<size_t>(ge::bench::kWidth * ge::bench::kHeight * 4));
    glReadPixels(0, 0, ge::bench::kWidth, ge::bench::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    size_t lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
    return lit;
}

// Frames of `ours` and then of the sprite layer, one shown at a time.
void measureBesideSprites(benchmark::State& state, ge::bench::Stage& stage, ge::Node* ours) {
    const bool playing = state.range(0) == 1;
    ge::Texture2D* texture = stage.director->getTextureCache()->addImage(atlasImage());
    std::vector<ge::Sprite*> sprites;
    ge::Node* plain = spriteScreen(texture, &sprites);
    stage.scene->addChild(ours);
    stage.scene->addChild(plain);
    ge::Renderer* renderer = stage.director->getRenderer();
    double oursTotal = 0, baseline = 0;
    int64_t draws = 0;
    float turn = 0;
    for (auto _ : state) {
        ours->setVisible(true);
        plain->setVisible(false);
        auto start = Clock::now();
        stage.frame();
        glFinish();
        oursTotal += seconds(start);
        draws = renderer->getDrawnBatches();
        ours->setVisible(false);
        plain->setVisible(true);
        start = Clock::now();
        if (playing) {
            turn = turn > 30 ? 0 : turn + 0.5f;
            for (ge::Sprite* sprite : sprites) sprite->setRotation(turn);
        }
        stage.frame();
        glFinish();
        baseline += seconds(start);
    }
    // What each screen covers, so that a screen that draws nothing shows.
    ours->setVisible(true);
    plain->setVisible(false);
    stage.frame();
    state.counters["ours_lit"] = static_cast<double>(litPixels());
    ours->setVisible(false);
    plain->setVisible(true);
    stage.frame();
    state.counters["baseline_lit"] = static_cast<double>(litPixels());
    const double n = static_cast<double>(state.iterations());
    state.counters["draws"] = static_cast<double>(draws);
    state.counters["ours_ms"] = oursTotal * 1000 / n;
    state.counters["baseline_ms"] = baseline * 1000 / n;
    state.counters["ratio"] = baseline > 0 ? oursTotal / baseline : 0;
}

void BM_ArmatureScreen(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no GL view");
        return;
    }
    ge::Texture2D* texture = stage.director->getTextureCache()->addImage(atlasImage());
    ge::SpriteFrameCache::getInstance()->addSpriteFrame(ge::SpriteFrame::createWithTexture(texture, kRegion),
                                                        "bone.png");
    ge::bench::registerWalkingArmature("walker", "bone.png", kBones);
    ge::Node* layer = ge::Node::create();
    bool made = true;
    for (int i = 0; i < kCharacters && made; ++i) {
        studio::Armature* armature = studio::Armature::create("walker");
        if (!armature) {
            state.SkipWithError("the armatures were not made");
            made = false;
            break;
        }
        armature->setPosition(placeOf(i));
        if (state.range(0) == 1) armature->getAnimation()->play("walk", 0);
        layer->addChild(armature);
    }
    if (made) measureBesideSprites(state, stage, layer);
    studio::ArmatureDataManager::destroyInstance();
    ge::SpriteFrameCache::getInstance()->removeSpriteFrameByName("bone.png");
}
BENCHMARK(BM_ArmatureScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SkelScreen(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no GL view");
        return;
    }
    ge::test::TempDir dir;
    std::ofstream(dir.path() / "walker.json") << skeletonJson();
    const std::string atlas = std::string(GE_TEST_FIXTURES) + "/skel/hero.atlas";
    ge::Node* layer = ge::Node::create();
    bool made = true;
    for (int i = 0; i < kCharacters && made; ++i) {
        auto* node = skel::SkeletonAnimation::createWithFile((dir.path() / "walker.json").string(), atlas);
        if (!node) {
            state.SkipWithError("the skeletons did not load");
            made = false;
            break;
        }
        node->setPosition(placeOf(i));
        if (state.range(0) == 1) node->setAnimation(0, "wave", true);
        layer->addChild(node);
    }
    if (made) measureBesideSprites(state, stage, layer);
}
BENCHMARK(BM_SkelScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

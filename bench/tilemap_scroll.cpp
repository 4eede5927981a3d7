// A tile map scrolled through the Director's frame on Mesa (headless,
// 480 x 320): N x N cells of 32 pixels, every cell holding a tile, drawn by
// the buffer-drawn layer and moved diagonally every frame for 300 frames.
//
//   BM_FastTileMapScroll/N  300 frames of scrolling an N x N map
//                           ("frame_us" per frame); baseline: the 16 x 11
//                           tiles that cover the window as sprites of one
//                           batch node, moved by hand the same way and
//                           wrapped by one tile ("ratio" = ours / baseline).
//                           Only the cells in the window are indexed each
//                           frame, so the ratio should not grow with N.
//
// A 256 x 256 layer holds 65,536 tiles: more than the sprite-batch layer's
// texture atlas (16,384 quads) and than 16-bit indices reach, so the layer
// draws it with 32-bit indices.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_tilemap_scroll --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <string>

#include "BenchStage.h"
#include "TestPaths.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "tilemaps/FastTMXTiledMap.h"

namespace {

using Clock = std::chrono::steady_clock;
using ge::Vec2;

constexpr int kFrames = 300;
constexpr float kTile = 32;
constexpr float kStep = 3.25f;  // pixels per frame along each axis

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string fixtures() { return std::string(GE_TEST_FIXTURES) + "/tilemaps/"; }

// tiles.png holds four 32-pixel tiles; the cells cycle through them.
std::string mapXml(int side) {
    const std::string n = std::to_string(side);
    std::string text = "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + n + "\" height=\"" + n +
                       "\" tilewidth=\"32\" tileheight=\"32\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" "
                       "tileheight=\"32\"><image source=\"tiles.png\"/></tileset><layer name=\"ground\" width=\"" +
                       n + "\" height=\"" + n + "\"><data>";
    for (int i = 0; i < side * side; ++i) text += "<tile gid=\"" + std::to_string(i % 4 + 1) + "\"/>";
    return text + "</data></layer></map>";
}

void frame(ge::bench::Stage& stage) {
    stage.frame();
    glFinish();
}

void BM_FastTileMapScroll(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const int side = static_cast<int>(state.range(0));
    auto* map = ge::experimental::TMXTiledMap::createWithXML(mapXml(side), fixtures());
    if (!map) {
        state.SkipWithError("map not built");
        return;
    }
    stage.scene->addChild(map);
    frame(stage);
    // Scrolls from the top-left corner towards the bottom-right one.
    const float travel = static_cast<float>(side) * kTile - static_cast<float>(ge::bench::kWidth);
    double ours = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            const float moved = std::fmod(static_cast<float>(f) * kStep, travel);
            map->setPosition(Vec2(-moved, -(static_cast<float>(side) * kTile - ge::bench::kHeight) + moved));
            frame(stage);
        }
        const double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    map->removeFromParent();

    // The tiles that cover the window, as batched sprites moved by hand.
    ge::SpriteBatchNode* batch = ge::SpriteBatchNode::create(fixtures() + "tiles.png");
    const int columns = ge::bench::kWidth / static_cast<int>(kTile) + 1;
    const int rows = ge::bench::kHeight / static_cast<int>(kTile) + 1;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const int tile = (x + y) % 4;
            ge::Sprite* sprite = ge::Sprite::createWithTexture(
                batch->getTexture(), ge::Rect(static_cast<float>(tile % 2) * kTile, static_cast<float>(tile / 2) * kTile,
                                               kTile, kTile));
            sprite->setAnchorPoint(Vec2::ZERO);
            sprite->setPosition(Vec2(static_cast<float>(x) * kTile, static_cast<float>(y) * kTile));
            batch->addChild(sprite);
        }
    }
    stage.scene->addChild(batch);
    frame(stage);
    double baseline = 0;
    for (int64_t i = 0; i < state.iterations(); ++i) {
        const auto start = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            const float wrapped = std::fmod(static_cast<float>(f) * kStep, kTile);
            batch->setPosition(Vec2(-wrapped, wrapped - kTile));
            frame(stage);
        }
        baseline += seconds(start);
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["frame_us"] = ours * 1e6 / frames;
    state.counters["baseline_frame_us"] = baseline * 1e6 / frames;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_FastTileMapScroll)->Arg(64)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

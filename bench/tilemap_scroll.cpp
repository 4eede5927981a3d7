// A tile map scrolled through the Director's frame on Mesa (headless,
// 480 x 320): N x N cells of 32 pixels, every cell holding a tile, moved
// diagonally every frame for 300 frames, by each kind of map:
//
//   BM_TileMapScroll/kind:0/N   ge.TMXTiledMap (the sprite-batch layer)
//   BM_TileMapScroll/kind:1/N   the buffer-drawn (fast) layer
//
// changes_only:1 draws with the renderer's "drawing only changes" on, as the
// client does: a scrolled map changes every pixel, so the frame is drawn
// whole, and since the map covers the window its colour clear is left out.
// changes_only:0 is the engine's default (the window cleared first).
//
// Baseline, in the same run on the same surface: a hand-written GLES2 loop
// that scrolls the same map the same way, writing the quads of the cells on
// screen into one vertex buffer each frame and drawing them with one call
// (a visible-tile sprite batch). Both sides clear, draw, swap and glFinish
// every frame.
//
// Counters: frame_us (ours), baseline_frame_us, and ratio = ours / baseline
// time per frame: 1.0 is as fast as drawing only the visible tiles by hand;
// a ratio that grows with N means per-frame work that follows the map size.
// A 256 x 256 layer holds 65,536 tiles, four times what 16-bit indices
// address in one block.
//
// BM_TileMapLoad/kind:K/N reads and builds the same map (XML tiles) into
// each kind of map node, the texture already cached: load_ms per map, and
// beside it record_ms, the map's record read alone (TMXMapInfo, the
// parse and decode every map starts with), and their ratio: what choosing
// each layer's sheet and making its quads adds to the read.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_tilemap_scroll --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "BenchStage.h"
#include "TestPaths.h"
#include "core/Director.h"
#include "core/Ref.h"
#include "platform-linux/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXTiledMap.h"
#include "tilemaps/TMXXMLParser.h"

namespace {

using Clock = std::chrono::steady_clock;
using ge::Vec2;

constexpr int kFrames = 300;
constexpr float kTile = 32;
constexpr float kStep = 3.25f;  // pixels per frame along each axis

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string fixtures() { return std::string(GE_TEST_FIXTURES) + "/tilemaps/"; }

// tiles.png holds four 32-pixel tiles (2 x 2); the cells cycle through them.
int tileOf(int x, int y, int side) { return (x + y * side) % 4; }

std::string mapXml(int side) {
    const std::string n = std::to_string(side);
    std::string text = "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + n + "\" height=\"" + n +
                       "\" tilewidth=\"32\" tileheight=\"32\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" "
                       "tileheight=\"32\"><image source=\"tiles.png\"/></tileset><layer name=\"ground\" width=\"" +
                       n + "\" height=\"" + n + "\"><data>";
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) text += "<tile gid=\"" + std::to_string(tileOf(x, y, side) + 1) + "\"/>";
    }
    return text + "</data></layer></map>";
}

// The map's position at frame f: from the top-left corner towards the
// bottom-right one, wrapping when it gets there.
Vec2 scrolled(int f, int side) {
    const float travel = static_cast<float>(side) * kTile - static_cast<float>(ge::bench::kWidth);
    const float moved = std::fmod(static_cast<float>(f) * kStep, travel);
    return Vec2(-moved, -(static_cast<float>(side) * kTile - ge::bench::kHeight) + moved);
}

// --- the baseline: GLES2 called directly ----------------------------------

const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
uniform vec2 u_scale;
varying vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position * u_scale - 1.0, 0.0, 1.0);
    v_texCoord = a_texCoord;
}
)";
const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }
)";

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Scrolls the map by hand for `frames` frames; the seconds taken, or a
// negative number when GL failed.
double runBaseline(ge::bench::Stage& stage, int side, int64_t iterations) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) return -1;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texCoord");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);

    ge::Texture2D* sheet = ge::Director::getInstance()->getTextureCache()->addImage(fixtures() + "tiles.png");
    if (!sheet) return -1;
    const float sheetW = static_cast<float>(sheet->getPixelsWide()), sheetH = static_cast<float>(sheet->getPixelsHigh());

    // At most this many cells show at once (a partly shown one on each side).
    const int columns = ge::bench::kWidth / static_cast<int>(kTile) + 2;
    const int rows = ge::bench::kHeight / static_cast<int>(kTile) + 2;
    const int maxQuads = columns * rows;
    std::vector<uint16_t> indices(static_cast<size_t>(maxQuads) * 6);
    for (int q = 0; q < maxQuads; ++q) {
        const auto v = static_cast<uint16_t>(q * 4);
        const uint16_t quad[6] = {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2),
                                  static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 1),
                                  static_cast<uint16_t>(v + 3)};
        std::copy(quad, quad + 6, indices.begin() + q * 6);
    }
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(maxQuads * 16 * sizeof(float)), nullptr, GL_STREAM_DRAW);
    std::vector<float> vertices(static_cast<size_t>(maxQuads) * 16);

    glViewport(0, 0, ge::bench::kWidth, ge::bench::kHeight);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "u_scale"), 2.0f / ge::bench::kWidth, 2.0f / ge::bench::kHeight);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sheet->getName());
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));

    const auto start = Clock::now();
    for (int64_t i = 0; i < iterations; ++i) {
        for (int f = 0; f < kFrames; ++f) {
            const Vec2 origin = scrolled(f, side);
            // Cells whose square meets the window; row 0 is the map's top.
            const int x0 = std::max(0, static_cast<int>(std::floor(-origin.x / kTile)));
            const int x1 = std::min(side - 1, static_cast<int>(std::floor((ge::bench::kWidth - origin.x) / kTile)));
            const int b0 = std::max(0, static_cast<int>(std::floor(-origin.y / kTile)));
            const int b1 = std::min(side - 1, static_cast<int>(std::floor((ge::bench::kHeight - origin.y) / kTile)));
            float* v = vertices.data();
            int quads = 0;
            for (int b = b0; b <= b1; ++b) {
                const int y = side - 1 - b;
                for (int x = x0; x <= x1 && quads < maxQuads; ++x, ++quads) {
                    const int tile = tileOf(x, y, side);
                    const float l = origin.x + static_cast<float>(x) * kTile, r = l + kTile;
                    const float bottom = origin.y + static_cast<float>(b) * kTile, top = bottom + kTile;
                    const float u0 = static_cast<float>(tile % 2) * kTile / sheetW, u1 = u0 + kTile / sheetW;
                    const float v0 = static_cast<float>(tile / 2) * kTile / sheetH, v1 = v0 + kTile / sheetH;
                    const float quad[16] = {l, bottom, u0, v1, r, bottom, u1, v1, l, top, u0, v0, r, top, u1, v0};
                    v = std::copy(quad, quad + 16, v);
                }
            }
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(quads * 16 * sizeof(float)), vertices.data());
            glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
            stage.view->swapBuffers();
            glFinish();
        }
    }
    const double elapsed = seconds(start);

    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    glUseProgram(0);
    glDeleteProgram(program);
    return glGetError() == GL_NO_ERROR ? elapsed : -1;
}

void BM_TileMapScroll(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const bool fast = state.range(0) == 1;
    const int side = static_cast<int>(state.range(1));
    ge::Renderer* renderer = ge::Director::getInstance()->getRenderer();
    renderer->setDrawingOnlyChanges(state.range(2) == 1);
    ge::Node* map = fast ? static_cast<ge::Node*>(ge::experimental::TMXTiledMap::createWithXML(mapXml(side), fixtures()))
                         : static_cast<ge::Node*>(ge::TMXTiledMap::createWithXML(mapXml(side), fixtures()));
    if (!map) {
        state.SkipWithError("map not built");
        return;
    }
    stage.scene->addChild(map);
    stage.frame();
    double ours = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            map->setPosition(scrolled(f, side));
            stage.frame();
            glFinish();
        }
        const double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    map->removeFromParent();
    renderer->setDrawingOnlyChanges(false);

    const double baseline = runBaseline(stage, side, state.iterations());
    if (baseline <= 0) {
        state.SkipWithError("the GLES2 baseline failed");
        return;
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["frame_us"] = ours * 1e6 / frames;
    state.counters["baseline_frame_us"] = baseline * 1e6 / frames;
    state.counters["ratio"] = ours / baseline;
}
BENCHMARK(BM_TileMapScroll)
    ->ArgNames({"kind", "side", "changes_only"})
    ->ArgsProduct({{0, 1}, {64, 256}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_TileMapLoad(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const bool fast = state.range(0) == 1;
    const std::string xml = mapXml(static_cast<int>(state.range(1)));
    auto load = [&]() -> ge::Ref* {
        return fast ? static_cast<ge::Ref*>(ge::experimental::TMXTiledMap::createWithXML(xml, fixtures()))
                    : static_cast<ge::Ref*>(ge::TMXTiledMap::createWithXML(xml, fixtures()));
    };
    if (!load()) {
        state.SkipWithError("map not built");
        return;
    }
    double ours = 0, record = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(load());
        const double elapsed = seconds(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
        start = Clock::now();
        benchmark::DoNotOptimize(ge::TMXMapInfo::createWithXML(xml, fixtures()));
        record += seconds(start);
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    const double loads = static_cast<double>(state.iterations());
    state.counters["load_ms"] = ours * 1e3 / loads;
    state.counters["record_ms"] = record * 1e3 / loads;
    state.counters["ratio"] = ours / record;
}
BENCHMARK(BM_TileMapLoad)
    ->ArgNames({"kind", "side"})
    ->ArgsProduct({{0, 1}, {256}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

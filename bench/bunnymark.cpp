// The Lua bunnymark: N sprites of one 32 x 32 texture, each moved by a Lua
// script every frame (a per-frame update bouncing them off the edges), on a
// headless 1136 x 640 surface, through the Director's main loop with the Lua
// engine running the script. Run by hand (RelWithDebInfo, the default):
//
//   build/bench/bench_bunnymark
//   build/bench/bench_bunnymark --benchmark_filter='BM_LuaBunnymark/count:20000/frames:2000'
//
// Each run draws `frames` frames and reports:
//   ms_per_frame        steady state: the mean of the second half of the
//                       frames (the first half is the warm-up), each frame
//                       timed from the start of the main loop to its return
//   heap_MB             the heap after the last frame: mallinfo2's arena +
//                       hblkhd (every malloc arena, the GL driver's threads'
//                       too, and the mmapped blocks)
//   heap300_MB          the same after frame 300 (runs of 300 frames or more)
//   heap_peak_MB        the largest heap seen after any frame
//   rss_MB              resident set after the last frame (/proc/self/statm)
//   base_*              the same for the baseline, drawn first in the same run:
//                       a hand-written GLES2 loop on the same surface that moves
//                       the same N quads in C++, uploads them to one vertex
//                       buffer and draws them 2,048 quads a call, finishing
//                       every frame with glFinish (one frame in flight); it
//                       draws min(frames, 300) frames
//   ms_ratio, heap_ratio  ours / the baseline
//   lit_share           the share of lit pixels in the last frame (a check
//                       that the sprites were drawn)
//
// Other programs running at the same time make absolute times noisy: compare
// the ratios of one run, and repeat with --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "EngineReset.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "platform-linux/EglSurface.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLViewImpl.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"

extern "C" {
#include "lauxlib.h"
}

namespace {

constexpr int kWidth = 1136;
constexpr int kHeight = 640;
constexpr int kSide = 32;
constexpr int kBaselineMaxFrames = 300;
constexpr int kHeapMark = 300;

double heapMB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.arena + info.hblkhd) / (1024.0 * 1024.0);
}

double rssMB() {
    long pages = 0, resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(file);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A white disc on a clear background, so blending matters as for a real bunny.
std::vector<uint8_t> bunnyPixels() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float dx = static_cast<float>(x) - 15.5f;
            const float dy = static_cast<float>(y) - 15.5f;
            const bool inside = dx * dx + dy * dy <= 15.5f * 15.5f;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kSide + x) * 4];
            p[0] = inside ? 240 : 0;
            p[1] = inside ? static_cast<uint8_t>(128 + 4 * y) : 0;
            p[2] = inside ? static_cast<uint8_t>(128 + 4 * x) : 0;
            p[3] = inside ? 255 : 0;
        }
    }
    return pixels;
}

// The per-frame motion shared by the script and the baseline: a step of
// (vx, vy) pixels, reflected at the surface's edges.
const char* kScript = R"(
local W, H = ...
local director = ge.Director:getInstance()
local texture = director:getTextureCache():getTextureForKey("bunny")
local scene = director:getRunningScene()
local bunnies = {}
math.randomseed(19)
for i = 1, BUNNY_COUNT do
    local sprite = ge.Sprite:createWithTexture(texture)
    local b = {sprite = sprite, x = math.random() * W, y = math.random() * H,
               vx = math.random() * 8 - 4, vy = math.random() * 8 - 4}
    sprite:setPosition(b.x, b.y)
    scene:addChild(sprite)
    bunnies[i] = b
end
scene:scheduleUpdateWithPriorityLua(function(dt)
    for i = 1, #bunnies do
        local b = bunnies[i]
        local x, y = b.x + b.vx, b.y + b.vy
        if x < 0 then x = -x; b.vx = -b.vx elseif x > W then x = 2 * W - x; b.vx = -b.vx end
        if y < 0 then y = -y; b.vy = -b.vy elseif y > H then y = 2 * H - y; b.vy = -b.vy end
        b.x, b.y = x, y
        b.sprite:setPosition(x, y)
    end
end, 0)
)";

struct Measure {
    double msPerFrame = 0;
    double heap = 0;
    double heapAtMark = 0;
    double heapPeak = 0;
    double rss = 0;
};

// Times `frames` calls of `frame`, reading the heap after each.
template <typename Frame>
Measure measureFrames(int frames, Frame&& frame) {
    using Clock = std::chrono::steady_clock;
    Measure m;
    const int warmUp = frames / 2;
    Clock::duration steady{};
    for (int i = 1; i <= frames; ++i) {
        const Clock::time_point start = Clock::now();
        frame();
        if (i > warmUp) steady += Clock::now() - start;
        const double heap = heapMB();
        m.heapPeak = std::max(m.heapPeak, heap);
        if (i == kHeapMark) m.heapAtMark = heap;
    }
    const int timed = frames - warmUp;
    m.msPerFrame = timed > 0 ? std::chrono::duration<double, std::milli>(steady).count() / timed : 0.0;
    m.heap = heapMB();
    m.rss = rssMB();
    return m;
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

struct Bunny {
    float x, y, vx, vy;
};

Measure runBaseline(int count, int frames, const std::vector<uint8_t>& pixels, bool* ok) {
    *ok = false;
    constexpr int kQuadsPerDraw = 2048;
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) return {};
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texCoord");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        return {};
    }

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    std::vector<uint16_t> indices(static_cast<size_t>(kQuadsPerDraw) * 6);
    for (int q = 0; q < kQuadsPerDraw; ++q) {
        const uint16_t v = static_cast<uint16_t>(q * 4);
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

    std::vector<Bunny> bunnies(static_cast<size_t>(count));
    uint32_t seed = 19;
    auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (Bunny& b : bunnies) b = {random() * kWidth, random() * kHeight, random() * 8 - 4, random() * 8 - 4};
    std::vector<float> vertices(static_cast<size_t>(count) * 16);

    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "u_scale"), 2.0f / kWidth, 2.0f / kHeight);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);

    Measure m = measureFrames(frames, [&] {
        const float W = kWidth, H = kHeight, half = kSide / 2.0f;
        float* v = vertices.data();
        for (Bunny& b : bunnies) {
            float x = b.x + b.vx, y = b.y + b.vy;
            if (x < 0) { x = -x; b.vx = -b.vx; } else if (x > W) { x = 2 * W - x; b.vx = -b.vx; }
            if (y < 0) { y = -y; b.vy = -b.vy; } else if (y > H) { y = 2 * H - y; b.vy = -b.vy; }
            b.x = x;
            b.y = y;
            const float l = x - half, r = x + half, bottom = y - half, top = y + half;
            const float quad[16] = {l, bottom, 0, 1, r, bottom, 1, 1, l, top, 0, 0, r, top, 1, 0};
            v = std::copy(quad, quad + 16, v);
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                     GL_STREAM_DRAW);
        for (int first = 0; first < count; first += kQuadsPerDraw) {
            const int quads = std::min(kQuadsPerDraw, count - first);
            const size_t offset = static_cast<size_t>(first) * 16 * sizeof(float);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(offset));
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                                  reinterpret_cast<void*>(offset + 2 * sizeof(float)));
            glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    });

    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    glDeleteTextures(1, &texture);
    glUseProgram(0);
    glDeleteProgram(program);
    *ok = glGetError() == GL_NO_ERROR;
    return m;
}

// --- the bunnymark ------------------------------------------------------------

void BM_LuaBunnymark(benchmark::State& state) {
    ge::setLogToStdout(false);
    const int count = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    const std::vector<uint8_t> pixels = bunnyPixels();
    for (auto _ : state) {
        ge::test::WindowStage stage(kWidth, kHeight, "bunnymark");
        if (!stage.ok()) {
            state.SkipWithError("no EGL surface");
            return;
        }
        stage.view->getView()->makeCurrent();
        bool baselineOk = false;
        const Measure base = runBaseline(count, std::min(frames, kBaselineMaxFrames), pixels, &baselineOk);
        if (!baselineOk) {
            state.SkipWithError("the baseline's GL calls failed");
            return;
        }
        ge::GL::invalidateStateCache();

        ge::LuaEngine* engine = ge::LuaEngine::getInstance();
        ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        ge::Image* image = new ge::Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kSide, kSide, 8, true);
        stage.director->getTextureCache()->addImage(image, "bunny");
        image->release();
        stage.runScene();
        stage.frame();  // the scene runs from here
        lua_State* L = engine->getLuaStack()->getLuaState();
        lua_pushinteger(L, count);
        lua_setglobal(L, "BUNNY_COUNT");
        if (luaL_loadstring(L, kScript) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        lua_pushinteger(L, kWidth);
        lua_pushinteger(L, kHeight);
        if (lua_pcall(L, 2, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        const Measure ours = measureFrames(frames, [&stage] { stage.frame(); });

        // A check that the sprites were drawn: the share of lit pixels.
        const std::vector<uint8_t> frame = stage.pixels();
        size_t lit = 0;
        for (size_t i = 0; i + 3 < frame.size(); i += 4) lit += (frame[i] | frame[i + 1] | frame[i + 2]) != 0;
        state.counters["lit_share"] = frame.empty() ? 0.0 : static_cast<double>(lit) / static_cast<double>(frame.size() / 4);

        state.counters["ms_per_frame"] = ours.msPerFrame;
        state.counters["heap_MB"] = ours.heap;
        if (frames >= kHeapMark) state.counters["heap300_MB"] = ours.heapAtMark;
        state.counters["heap_peak_MB"] = ours.heapPeak;
        state.counters["rss_MB"] = ours.rss;
        state.counters["base_ms_per_frame"] = base.msPerFrame;
        state.counters["base_heap_MB"] = base.heap;
        state.counters["ms_ratio"] = base.msPerFrame > 0 ? ours.msPerFrame / base.msPerFrame : 0.0;
        state.counters["heap_ratio"] = base.heap > 0 ? ours.heap / base.heap : 0.0;
    }
}

BENCHMARK(BM_LuaBunnymark)
    ->ArgNames({"count", "frames"})
    ->Args({1000, 300})
    ->Args({5000, 300})
    ->Args({20000, 300})
    ->Args({20000, 2000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The render path against the GL ceiling: N moving sprites of one 32 x 32
// texture in a 1136 x 640 headless window, drawn two ways in the same run,
// frame by frame in turn:
//
//   engine  the sprites under a scene, moved each frame with setPosition and
//           drawn by the Director's frame (visit, quad commands, renderer)
//   loop    a hand-written GLES2 loop: the same program, vertex format,
//           texture and blend function; the same positions written straight
//           into one vertex array, uploaded with one glBufferData and drawn
//           in 2048-quad draws
//
// Both clear the surface and end each frame with glFinish, so every frame
// time includes its rendering. Counters: engine_ms and loop_ms (mean wall
// time per frame), ratio = engine / loop, and engine_cpu_ms and loop_cpu_ms
// (the calling thread's CPU time per frame: the engine's and the driver's
// work before the rasteriser threads take over).
//
//   build/bench/bench_render_path --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
//
// (a RelWithDebInfo or Release build: -DGE_BUILD_BENCH=ON)
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

#include "WindowStage.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/math/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/Types.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace {

constexpr int kWidth = 1136;
constexpr int kHeight = 640;
constexpr int kSide = 32;
constexpr int kLoopQuadsPerDraw = 2048;

struct QuietLog {
    QuietLog() { ge::setLogToStdout(false); }
};

// Positions and velocities of the sprites' centres; each frame every sprite
// moves and bounces off the window's edges.
struct Flock {
    std::vector<float> x, y, vx, vy;

    explicit Flock(int count) {
        uint32_t seed = 12345u;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (int i = 0; i < count; ++i) {
            x.push_back(next() * kWidth);
            y.push_back(next() * kHeight);
            vx.push_back(next() * 8.0f - 4.0f);
            vy.push_back(next() * 8.0f - 4.0f);
        }
    }

    void step() {
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] += vx[i];
            y[i] += vy[i];
            if (x[i] < 0 || x[i] > kWidth) vx[i] = -vx[i];
            if (y[i] < 0 || y[i] > kHeight) vy[i] = -vy[i];
        }
    }
};

// A 32 x 32 texture with a soft-edged disc, premultiplied.
ge::Texture2D* makeTexture() {
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    for (int py = 0; py < kSide; ++py) {
        for (int px = 0; px < kSide; ++px) {
            const float dx = px + 0.5f - kSide / 2.0f;
            const float dy = py + 0.5f - kSide / 2.0f;
            const float d = dx * dx + dy * dy;
            const uint8_t a = d < 144 ? 255 : d < 256 ? 128 : 0;
            uint8_t* p = &pixels[(py * kSide + px) * 4];
            p[0] = static_cast<uint8_t>(a * (px * 8) / 255);
            p[1] = static_cast<uint8_t>(a * (py * 8) / 255);
            p[2] = static_cast<uint8_t>(a / 2);
            p[3] = a;
        }
    }
    auto* texture = new ge::Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), ge::PixelFormat::RGBA8888, kSide,
                          kSide, ge::Size(kSide, kSide));
    texture->autorelease();
    return texture;
}

// The hand-written loop: its own buffers, the engine's sprite program.
class Loop {
public:
    Loop(ge::GLProgram* program, ge::Texture2D* texture, ge::BlendFunc blend, int count)
        : _program(program), _texture(texture), _blend(blend), _vertices(static_cast<size_t>(count) * 4) {
        std::vector<GLushort> indices(kLoopQuadsPerDraw * 6);
        for (int i = 0; i < kLoopQuadsPerDraw; ++i) {
            const GLushort v = static_cast<GLushort>(i * 4);
            const GLushort quad[6] = {v, static_cast<GLushort>(v + 1), static_cast<GLushort>(v + 2),
                                      static_cast<GLushort>(v + 3), static_cast<GLushort>(v + 2),
                                      static_cast<GLushort>(v + 1)};
            for (int k = 0; k < 6; ++k) indices[i * 6 + k] = quad[k];
        }
        glGenBuffers(2, _buffers);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        for (size_t i = 0; i < _vertices.size(); ++i) {
            _vertices[i].colors = ge::Color4B(255, 255, 255, 255);
        }
        ge::Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &_projection);
    }

    ~Loop() { glDeleteBuffers(2, _buffers); }

    void frame(const Flock& flock) {
        // Same corners and texture coordinates as a sprite's quad: tl, bl, tr, br.
        const float h = kSide / 2.0f;
        for (size_t i = 0; i < flock.x.size(); ++i) {
            ge::V3F_C4B_T2F* v = &_vertices[i * 4];
            const float l = flock.x[i] - h, r = flock.x[i] + h;
            const float b = flock.y[i] - h, t = flock.y[i] + h;
            v[0].vertices = ge::Vec3(l, t, 0);
            v[0].texCoords = ge::Tex2F(0, 0);
            v[1].vertices = ge::Vec3(l, b, 0);
            v[1].texCoords = ge::Tex2F(0, 1);
            v[2].vertices = ge::Vec3(r, t, 0);
            v[2].texCoords = ge::Tex2F(1, 0);
            v[3].vertices = ge::Vec3(r, b, 0);
            v[3].texCoords = ge::Tex2F(1, 1);
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Through the state cache so that the engine's next frame finds GL as
        // the cache believes it to be.
        ge::GL::useProgram(_program->getProgram());
        _program->setUniformLocationWithMatrix4fv(_program->getBuiltInUniformLocation(ge::GLProgram::UNIFORM_P_MATRIX),
                                                  _projection.m, 1);
        ge::GL::bindTexture2D(_texture->getName());
        ge::GL::blendFunc(_blend.src, _blend.dst);
        ge::GL::enableVertexAttribs(ge::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);

        glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(ge::V3F_C4B_T2F)),
                     _vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        const size_t quads = flock.x.size();
        for (size_t first = 0; first < quads; first += kLoopQuadsPerDraw) {
            const size_t count = std::min<size_t>(kLoopQuadsPerDraw, quads - first);
            const size_t base = first * 4 * sizeof(ge::V3F_C4B_T2F);
            constexpr GLsizei stride = sizeof(ge::V3F_C4B_T2F);
            glVertexAttribPointer(ge::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<GLvoid*>(base + offsetof(ge::V3F_C4B_T2F, vertices)));
            glVertexAttribPointer(ge::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<GLvoid*>(base + offsetof(ge::V3F_C4B_T2F, colors)));
            glVertexAttribPointer(ge::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<GLvoid*>(base + offsetof(ge::V3F_C4B_T2F, texCoords)));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glFinish();
    }

private:
    ge::GLProgram* _program;
    ge::Texture2D* _texture;
    ge::BlendFunc _blend;
    std::vector<ge::V3F_C4B_T2F> _vertices;
    GLuint _buffers[2] = {0, 0};
    ge::Mat4 _projection;
};

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of the calling thread (the driver's rasteriser threads excluded).
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_RenderPath(benchmark::State& state) {
    QuietLog quiet;
    ge::test::WindowStage stage(kWidth, kHeight, "bench");
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    ge::Scene* scene = stage.runScene();
    const int count = static_cast<int>(state.range(0));
    ge::Texture2D* texture = makeTexture();

    Flock engineFlock(count);
    Flock loopFlock(count);
    std::vector<ge::Sprite*> sprites;
    for (int i = 0; i < count; ++i) {
        ge::Sprite* sprite = ge::Sprite::createWithTexture(texture);
        sprite->setPosition(engineFlock.x[i], engineFlock.y[i]);
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    ge::GLProgram* program = sprites.front()->getGLProgramState()->getGLProgram();
    Loop loop(program, texture, sprites.front()->getBlendFunc(), count);

    auto engineFrame = [&] {
        engineFlock.step();
        for (int i = 0; i < count; ++i) sprites[i]->setPosition(engineFlock.x[i], engineFlock.y[i]);
        stage.frame();
        glFinish();
    };
    auto loopFrame = [&] {
        loopFlock.step();
        loop.frame(loopFlock);
    };
    // Warm up both: buffers allocated, the driver's caches filled.
    for (int i = 0; i < 20; ++i) {
        engineFrame();
        loopFrame();
    }

    double engineMs = 0, loopMs = 0, engineCpuMs = 0, loopCpuMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double cpu = threadCpuMs();
        engineFrame();
        engineMs += msSince(start);
        engineCpuMs += threadCpuMs() - cpu;
        start = std::chrono::steady_clock::now();
        cpu = threadCpuMs();
        loopFrame();
        loopMs += msSince(start);
        loopCpuMs += threadCpuMs() - cpu;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engineMs / frames;
    state.counters["loop_ms"] = loopMs / frames;
    state.counters["engine_cpu_ms"] = engineCpuMs / frames;
    state.counters["loop_cpu_ms"] = loopCpuMs / frames;
    state.counters["ratio"] = loopMs > 0 ? engineMs / loopMs : 0.0;
}

}  // namespace

BENCHMARK(BM_RenderPath)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Particle update and quad writing: 10 systems of 1,000 living particles
// each, stepped as one frame would step them (update with dt = 1/60, which
// moves every particle and writes its quad), then drawn through a renderer
// into a headless context.
//
//   BM_ParticleUpdate     the engine: ParticleSystemQuad::update for the 10
//                         systems (CPU only)
//   BM_HandLoopUpdate     the baseline: the same gravity-mode arithmetic in a
//                         plain loop over plain structs, writing plain quads
//   BM_ParticleFrame      update plus draw and render (whole frame time)
//
// Counters: "ns_per_particle" (CPU time per living particle per frame) and,
// for the engine, "vs_hand_loop" (its time over the hand loop's, measured
// in the same run).
//
//   build: cmake -S . -B build -G Ninja -DGE_BUILD_BENCH=ON && cmake --build build --target bench_particles
//   run:   build/bench/bench_particles --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "GLTestContext.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "core/math/Mat4.h"
#include "effects/ParticleSystemQuad.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/Types.h"

namespace {

constexpr int kSystems = 10;
constexpr int kParticles = 1000;
constexpr float kDt = 1.0f / 60.0f;

std::vector<ge::RefPtr<ge::ParticleSystemQuad>> makeSystems() {
    ge::ParticleSystem::setRandomSeed(1);
    std::vector<ge::RefPtr<ge::ParticleSystemQuad>> systems;
    for (int i = 0; i < kSystems; ++i) {
        ge::ParticleSystemQuad* s = ge::ParticleSystemQuad::createWithTotalParticles(kParticles);
        s->setDuration(ge::ParticleSystem::DURATION_INFINITY);
        s->setLife(1e6f);  // every particle lives through the run
        s->setEmissionRate(1e6f);
        s->setSpeed(20);
        s->setSpeedVar(10);
        s->setAngleVar(180);
        s->setGravity(ge::Vec2(0, -10));
        s->setRadialAccel(1);
        s->setTangentialAccel(1);
        s->setStartSize(4);
        s->setEndSize(2);
        s->setStartSpinVar(90);
        s->setEndSpin(45);
        s->setStartColor(ge::Color4F(1, 1, 1, 1));
        s->setEndColor(ge::Color4F(0, 0, 0, 1));
        s->setPositionType(ge::ParticleSystem::PositionType::GROUPED);
        s->update(1.0f);  // fills it
        systems.emplace_back(s);
    }
    return systems;
}

struct HandParticle {
    float x, y, dx, dy, r, g, b, a, dr, dg, db, da, size, dsize, rot, drot, radial, tangential, life;
};

struct HandRun {
    std::vector<HandParticle> particles;
    std::vector<ge::V3F_C4B_T2F_Quad> quads;
    HandRun() : particles(kSystems * kParticles), quads(kSystems * kParticles) {
        for (size_t i = 0; i < particles.size(); ++i) {
            particles[i] = HandParticle{float(i % 7), float(i % 5), 10, 5, 1, 1, 1, 1, -0.1f, -0.1f, -0.1f, 0,
                                        4, -0.1f, 0, 1, 1, 1, 1e6f};
        }
    }
    void step() {
        for (size_t i = 0; i < particles.size(); ++i) {
            HandParticle& p = particles[i];
            p.life -= kDt;
            const float len = std::sqrt(p.x * p.x + p.y * p.y);
            const float rx = len > 0 ? p.x / len : 0, ry = len > 0 ? p.y / len : 0;
            p.dx += (rx * p.radial - ry * p.tangential) * kDt;
            p.dy += (ry * p.radial + rx * p.tangential - 10) * kDt;
            p.x += p.dx * kDt;
            p.y += p.dy * kDt;
            p.r += p.dr * kDt;
            p.g += p.dg * kDt;
            p.b += p.db * kDt;
            p.a += p.da * kDt;
            p.size = std::max(0.0f, p.size + p.dsize * kDt);
            p.rot += p.drot * kDt;
            ge::V3F_C4B_T2F_Quad& q = quads[i];
            const ge::Color4B c(uint8_t(p.r * 255), uint8_t(p.g * 255), uint8_t(p.b * 255), uint8_t(p.a * 255));
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
            const float s = p.size * 0.5f, th = -p.rot * 0.017453292f, cr = std::cos(th), sr = std::sin(th);
            q.bl.vertices.x = -s * cr + s * sr + p.x;
            q.bl.vertices.y = -s * sr - s * cr + p.y;
            q.br.vertices.x = s * cr + s * sr + p.x;
            q.br.vertices.y = s * sr - s * cr + p.y;
            q.tr.vertices.x = s * cr - s * sr + p.x;
            q.tr.vertices.y = s * sr + s * cr + p.y;
            q.tl.vertices.x = -s * cr - s * sr + p.x;
            q.tl.vertices.y = -s * sr + s * cr + p.y;
        }
        benchmark::DoNotOptimize(quads.data());
        benchmark::ClobberMemory();
    }
};

void BM_ParticleUpdate(benchmark::State& state) {
    ge::setLogToStdout(false);
    auto systems = makeSystems();
    HandRun hand;
    double engineNs = 0, handNs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (auto& s : systems) s->update(kDt);
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        // The baseline, interleaved so both see the same machine load.
        state.PauseTiming();
        auto h0 = std::chrono::steady_clock::now();
        hand.step();
        auto h1 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        engineNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        handNs += std::chrono::duration<double, std::nano>(h1 - h0).count();
    }
    state.counters["ns_per_particle"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSystems * kParticles,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["vs_hand_loop"] = handNs > 0 ? engineNs / handNs : 0;
}

void BM_HandLoopUpdate(benchmark::State& state) {
    HandRun run;
    for (auto _ : state) run.step();
    state.counters["ns_per_particle"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSystems * kParticles,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ParticleFrame(benchmark::State& state) {
    ge::setLogToStdout(false);
    ge::test::GLTestContext gl;
    if (!gl.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    ge::Renderer renderer;
    renderer.initGLView();
    std::vector<uint8_t> white(8 * 8 * 4, 255);
    auto texture = ge::RefPtr<ge::Texture2D>::adopt(new ge::Texture2D());
    texture->initWithData(white.data(), static_cast<ssize_t>(white.size()), ge::PixelFormat::RGBA8888, 8, 8,
                          ge::Size(8, 8));
    auto systems = makeSystems();
    for (auto& s : systems) s->setTexture(texture.get());
    for (auto _ : state) {
        for (auto& s : systems) s->update(kDt);
        for (auto& s : systems) s->draw(&renderer, ge::Mat4::IDENTITY, 0);
        renderer.render();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_HandLoopUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

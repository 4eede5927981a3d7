// Physics stepping: 1,000 dynamic circles dropped into a box (four static
// edges), 300 frames of 1/60 s each, as a scene made with physics steps them
// (the library's step, then every body written back into its node).
//
//   BM_LibraryStep  the baseline: the same scene over the physics library
//                   alone (the reference program's way: bodies, shapes,
//                   cpSpaceStep), no engine objects
//   BM_EngineStep   the engine: nodes with bodies in a physics scene, stepped
//                   by the scene's update
//
// Counters: "ms_per_step" (time per stepped frame, averaged over the 300)
// and, for the engine, "vs_library" (its time over the library's, both
// measured in the same run, interleaved).
//
//   build: cmake -S . -B build -G Ninja -DGE_BUILD_BENCH=ON && cmake --build build --target bench_physics_step
//   run:   build/bench/bench_physics_step --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <chrono>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

constexpr int kCircles = 1000;
constexpr int kFrames = 300;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kRadius = 4.0f;
constexpr float kBox = 400.0f;

ge::Vec2 circlePlace(int i) {
    return ge::Vec2(20.0f + static_cast<float>(i % 40) * 9.0f, 20.0f + static_cast<float>(i / 40) * 9.0f);
}

// The box's corners, counter-clockwise.
const ge::Vec2 kCorners[4] = {ge::Vec2(0, 0), ge::Vec2(kBox, 0), ge::Vec2(kBox, kBox), ge::Vec2(0, kBox)};

struct LibraryScene {
    cpSpace* space = cpSpaceNew();
    cpBody* walls = cpBodyNew(0, 0);
    std::vector<cpBody*> bodies;
    std::vector<cpShape*> shapes;

    LibraryScene() {
        cpSpaceSetGravity(space, cpv(0, -98));
        cpBodySetType(walls, CP_BODY_TYPE_KINEMATIC);
        for (int i = 0; i < 4; ++i) {
            const ge::Vec2 a = kCorners[i], b = kCorners[(i + 1) % 4];
            shapes.push_back(cpSpaceAddShape(space, cpSegmentShapeNew(walls, cpv(a.x, a.y), cpv(b.x, b.y), 1)));
        }
        const float area = static_cast<float>(cpAreaForCircle(0, kRadius));
        const float mass = 0.1f * area;
        const float moment = static_cast<float>(cpMomentForCircle(mass, 0, kRadius, cpvzero));
        for (int i = 0; i < kCircles; ++i) {
            cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, moment));
            const ge::Vec2 p = circlePlace(i);
            cpBodySetPosition(body, cpv(p.x, p.y));
            cpShape* shape = cpSpaceAddShape(space, cpCircleShapeNew(body, kRadius, cpvzero));
            cpShapeSetElasticity(shape, 0.5);
            cpShapeSetFriction(shape, 0.5);
            bodies.push_back(body);
            shapes.push_back(shape);
        }
    }
    ~LibraryScene() {
        for (cpShape* shape : shapes) {
            cpSpaceRemoveShape(space, shape);
            cpShapeFree(shape);
        }
        for (cpBody* body : bodies) {
            cpSpaceRemoveBody(space, body);
            cpBodyFree(body);
        }
        cpBodyFree(walls);
        cpSpaceFree(space);
    }
    void frame() { cpSpaceStep(space, kDt); }
};

struct EngineScene {
    ge::RefPtr<ge::Scene> scene = ge::Scene::createWithPhysics();

    EngineScene() {
        ge::Node* walls = ge::Node::create();
        walls->setPhysicsBody(ge::PhysicsBody::createEdgePolygon(kCorners, 4));
        scene->addChild(walls);
        for (int i = 0; i < kCircles; ++i) {
            ge::Node* node = ge::Node::create();
            node->setPosition(circlePlace(i));
            node->setPhysicsBody(ge::PhysicsBody::createCircle(kRadius));
            scene->addChild(node);
        }
    }
    void frame() { scene->update(kDt); }
};

template <typename Scene>
double runFrames(benchmark::State& state) {
    state.PauseTiming();
    Scene* scene = new Scene();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) scene->frame();
    const auto t1 = std::chrono::steady_clock::now();
    state.PauseTiming();
    delete scene;
    state.ResumeTiming();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void BM_LibraryStep(benchmark::State& state) {
    double ms = 0;
    for (auto _ : state) ms += runFrames<LibraryScene>(state);
    state.counters["ms_per_step"] = ms / (static_cast<double>(state.iterations()) * kFrames);
}

void BM_EngineStep(benchmark::State& state) {
    ge::setLogToStdout(false);
    ge::Director::getInstance();
    double engineMs = 0, libraryMs = 0;
    for (auto _ : state) {
        engineMs += runFrames<EngineScene>(state);
        // The baseline, interleaved so both see the same machine load.
        state.PauseTiming();
        LibraryScene library;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) library.frame();
        const auto t1 = std::chrono::steady_clock::now();
        libraryMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["ms_per_step"] = engineMs / frames;
    state.counters["vs_library"] = libraryMs > 0 ? engineMs / libraryMs : 0;
}

BENCHMARK(BM_LibraryStep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

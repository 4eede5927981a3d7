// 200 skinned 3D sprites animating: a chain of 24 bones (each one unit along
// x from its parent, one quad per bone) whose bones all turn about z and keep
// their offset, keyed at 0, 0.5 and 1 s, played by a repeating animate
// action on every sprite, seen by a perspective camera.
//
//   BM_PlainLoop     the baseline: the same keys in plain arrays, evaluated
//                    (segment search, lerp, slerp) and turned into local
//                    matrices, world matrices down the chain and palette
//                    rows (world x inverse bind pose) in one hand-written
//                    loop, nothing else
//   BM_EngineBones   the engine's CPU side of a frame without drawing: the
//                    action manager steps the 200 animates, then every
//                    skeleton refreshes and every skin fills its palette
//   BM_EngineFrame   whole frames (update, visit, 200 skinned mesh commands
//                    drawn on the headless GL)
//
// Counters: "ns_per_bone" (per bone per frame), "vs_plain_loop"
// (BM_EngineBones' time over the plain loop's, both measured in the same
// iterations), "ms_per_frame" (BM_EngineFrame).
//
//   build: cmake -S . -B build -G Ninja -DGE_BUILD_BENCH=ON && cmake --build build --target bench_sprite3d_animate
//   run:   build/bench/bench_sprite3d_animate --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "3d/Animate3D.h"
#include "3d/MeshSkin.h"
#include "3d/Sprite3D.h"
#include "BenchStage.h"
#include "ResourceRoot.h"
#include "actions/ActionInterval.h"
#include "core/Director.h"
#include "scene/ActionManager.h"
#include "scene/Camera.h"

namespace {

constexpr int kSprites = 200;
constexpr int kBones = 24;
constexpr int kFrames = 120;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kKeyTimes[3] = {0.0f, 0.5f, 1.0f};
constexpr float kKeyDegrees[3] = {0.0f, 12.0f, -6.0f};

std::string matrixText(float x) {
    std::ostringstream out;
    out << "[1,0,0,0,0,1,0,0,0,0,1,0," << x << ",0,0,1]";
    return out.str();
}

// The chain as a text bundle: bone i at x = i (local offset 1 past the root),
// quad i from x = i to i + 1 following skin bone i.
std::string chainBundle() {
    std::ostringstream v, idx, skeleton, bones, anim;
    for (int b = 0; b < kBones; ++b) {
        const float x0 = static_cast<float>(b);
        const float corners[4][2] = {{x0, -0.3f}, {x0 + 1, -0.3f}, {x0 + 1, 0.3f}, {x0, 0.3f}};
        for (const auto& c : corners) {
            v << (v.tellp() ? "," : "") << c[0] << "," << c[1] << ",0,0,0,1,0,0,0," << b << ",0,0,0";
        }
        const int q = b * 4;
        idx << (b ? "," : "") << q << "," << q + 1 << "," << q + 2 << "," << q << "," << q + 2 << "," << q + 3;
        bones << (b ? "," : "") << R"({"node":"b)" << b << R"(","transform":)" << matrixText(-x0) << "}";
        anim << (b ? "," : "") << R"({"boneId":"b)" << b << R"(","keyframes":[)";
        for (int k = 0; k < 3; ++k) {
            const float half = kKeyDegrees[k] * 3.14159265f / 360.0f;
            anim << (k ? "," : "") << R"({"keytime":)" << kKeyTimes[k] << R"(,"rotation":[0,0,)" << std::sin(half)
                 << "," << std::cos(half) << R"(],"translation":[)" << (b ? 1 : 0) << ",0,0]}";
        }
        anim << "]}";
    }
    // Nested skeleton nodes, innermost last.
    for (int b = 0; b < kBones; ++b) {
        skeleton << (b ? R"(,"children":[)" : "") << R"({"id":"b)" << b << R"(","transform":)" << matrixText(b ? 1 : 0);
        if (b == 0) skeleton << R"(,"skeleton":true)";
    }
    skeleton << "}";
    for (int b = 1; b < kBones; ++b) skeleton << "]}";
    std::ostringstream doc;
    doc << R"({"version":"0.5","meshes":[{"attributes":[)"
        << R"({"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"},)"
        << R"({"size":2,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_TEX_COORD"},)"
        << R"({"size":4,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_BLEND_WEIGHT"},)"
        << R"({"size":4,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_BLEND_INDEX"}],)"
        << R"("vertices":[)" << v.str() << R"(],"parts":[{"id":"chain","indices":[)" << idx.str() << "]}]}],"
        << R"("materials":[{"id":"m","textures":[{"filename":"blue.png","type":"DIFFUSE","wrapModeU":"CLAMP","wrapModeV":"CLAMP"}]}],)"
        << R"("nodes":[)" << skeleton.str() << R"(,{"id":"body","parts":[{"meshpartid":"chain","materialid":"m","bones":[)"
        << bones.str() << "]}]}],"
        << R"("animations":[{"id":"bend","length":1,"bones":[)" << anim.str() << "]}]}";
    return doc.str();
}

// --- The plain loop: keys in arrays, column-major 4x4 matrices ---

struct PlainBone {
    float keyTimes[3];
    float rotations[3][4];
    float translations[3][3];
    float inverseBind[16];
};

void multiply(const float* a, const float* b, float* out) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            out[c * 4 + r] = a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] + a[12 + r] * b[c * 4 + 3];
        }
    }
}

void slerp(const float* a, const float* b, float t, float* out) {
    float cosTheta = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float sign = 1.0f;
    if (cosTheta < 0) {
        cosTheta = -cosTheta;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    if (cosTheta < 0.9995f) {
        const float theta = std::acos(cosTheta), s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + sign * wb * b[i];
}

struct PlainSprite {
    std::vector<PlainBone> bones;
    std::vector<float> world;    // 16 per bone
    std::vector<float> palette;  // 12 per bone
    float elapsed = 0;
};

PlainSprite plainSprite() {
    PlainSprite s;
    for (int b = 0; b < kBones; ++b) {
        PlainBone bone{};
        for (int k = 0; k < 3; ++k) {
            const float half = kKeyDegrees[k] * 3.14159265f / 360.0f;
            bone.keyTimes[k] = kKeyTimes[k];
            const float q[4] = {0, 0, std::sin(half), std::cos(half)};
            std::copy(q, q + 4, bone.rotations[k]);
            bone.translations[k][0] = b ? 1.0f : 0.0f;
        }
        for (int i = 0; i < 16; ++i) bone.inverseBind[i] = i % 5 == 0 ? 1.0f : 0.0f;
        bone.inverseBind[12] = -static_cast<float>(b);
        s.bones.push_back(bone);
    }
    s.world.resize(kBones * 16);
    s.palette.resize(kBones * 12);
    return s;
}

void plainFrame(PlainSprite& s) {
    s.elapsed = std::fmod(s.elapsed + kDt, 1.0f);
    const float t = s.elapsed;
    for (int b = 0; b < kBones; ++b) {
        const PlainBone& bone = s.bones[static_cast<size_t>(b)];
        int k = t >= bone.keyTimes[1] ? 1 : 0;
        const float u = (t - bone.keyTimes[k]) / (bone.keyTimes[k + 1] - bone.keyTimes[k]);
        float q[4], p[3];
        slerp(bone.rotations[k], bone.rotations[k + 1], u, q);
        for (int i = 0; i < 3; ++i) p[i] = bone.translations[k][i] + (bone.translations[k + 1][i] - bone.translations[k][i]) * u;
        const float x = q[0], y = q[1], z = q[2], w = q[3];
        const float local[16] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                                 2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                                 2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                                 p[0], p[1], p[2], 1};
        float* world = &s.world[static_cast<size_t>(b) * 16];
        if (b == 0) {
            std::copy(local, local + 16, world);
        } else {
            multiply(&s.world[static_cast<size_t>(b - 1) * 16], local, world);
        }
        float skin[16];
        multiply(world, bone.inverseBind, skin);
        float* rows = &s.palette[static_cast<size_t>(b) * 12];
        for (int r = 0; r < 3; ++r) {
            rows[r * 4] = skin[r];
            rows[r * 4 + 1] = skin[4 + r];
            rows[r * 4 + 2] = skin[8 + r];
            rows[r * 4 + 3] = skin[12 + r];
        }
    }
}

double plainMs() {
    std::vector<PlainSprite> sprites(kSprites, plainSprite());
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
        for (PlainSprite& s : sprites) plainFrame(s);
    }
    const auto t1 = std::chrono::steady_clock::now();
    float sum = 0;
    for (const PlainSprite& s : sprites) sum += s.palette[3];
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// --- The engine ---

struct EngineScene {
    ge::bench::Stage stage;
    ge::test::TempDir dir;
    ge::test::ResourceRoot root{dir.str()};
    std::vector<ge::Sprite3D*> sprites;

    EngineScene() {
        ge::bench::writeBlueImage(dir, "blue.png");
        dir.write("chain.c3t", chainBundle());
        ge::Camera* camera = ge::Camera::createPerspective(60, 1.5f, 1, 400);
        camera->setCameraFlag(2);
        camera->setPosition3D(ge::Vec3(10, 0, 60));
        camera->lookAt(ge::Vec3(10, 0, 0), ge::Vec3(0, 1, 0));
        stage.scene->addChild(camera);
        ge::Animation3D* animation = ge::Animation3D::create("chain.c3t");
        for (int i = 0; i < kSprites; ++i) {
            ge::Sprite3D* sprite = ge::Sprite3D::create("chain.c3t");
            if (!sprite || !animation) return;
            sprite->setCameraMask(2);
            sprite->setPosition3D(ge::Vec3(static_cast<float>(i % 10) * 2 - 10, static_cast<float>(i / 10) * 1.5f - 15, 0));
            sprite->runAction(ge::RepeatForever::create(ge::Animate3D::create(animation)));
            stage.scene->addChild(sprite);
            sprites.push_back(sprite);
        }
    }
    bool ok() const { return static_cast<int>(sprites.size()) == kSprites; }

    void bones() {
        ge::Director::getInstance()->getActionManager()->update(kDt);
        for (ge::Sprite3D* sprite : sprites) {
            sprite->getSkeleton()->updateBoneMatrix();
            benchmark::DoNotOptimize(sprite->getMesh()->getSkin()->getMatrixPalette());
        }
    }
};

constexpr double kBoneFrames = static_cast<double>(kSprites) * kBones * kFrames;

void BM_PlainLoop(benchmark::State& state) {
    double ms = 0;
    for (auto _ : state) ms += plainMs();
    state.counters["ns_per_bone"] = ms * 1e6 / (static_cast<double>(state.iterations()) * kBoneFrames);
}

void BM_EngineBones(benchmark::State& state) {
    EngineScene scene;
    if (!scene.stage.ok() || !scene.ok()) {
        state.SkipWithError("the chain model or the GL stage could not be made");
        return;
    }
    double engineMs = 0, plain = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) scene.bones();
        const auto t1 = std::chrono::steady_clock::now();
        engineMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        // The baseline, interleaved so both see the same machine load.
        state.PauseTiming();
        plain += plainMs();
        state.ResumeTiming();
    }
    state.counters["ns_per_bone"] = engineMs * 1e6 / (static_cast<double>(state.iterations()) * kBoneFrames);
    state.counters["vs_plain_loop"] = plain > 0 ? engineMs / plain : 0;
}

void BM_EngineFrame(benchmark::State& state) {
    EngineScene scene;
    if (!scene.stage.ok() || !scene.ok()) {
        state.SkipWithError("the chain model or the GL stage could not be made");
        return;
    }
    double ms = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) scene.stage.frame();
        const auto t1 = std::chrono::steady_clock::now();
        ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    state.counters["ms_per_frame"] = ms / (static_cast<double>(state.iterations()) * kFrames);
}

BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EngineBones)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

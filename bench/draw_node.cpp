// Draw node frame time with 10,000 segments on Mesa.
//
//   BM_DrawNodeStaticFrame   the shapes stay; each frame visits, renders and
//                            finishes (the buffer is uploaded once)
//   BM_DrawNodeRebuiltFrame  each frame clears the node, adds the segments
//                            again (one upload per frame) and renders
//
// Frames per second are reported as the "fps" counter.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include "GLTestContext.h"
#include "core/Director.h"
#include "core/Ref.h"
#include "core/math/Mat4.h"
#include "renderer/Renderer.h"
#include "scene/DrawNode.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kSegments = 10000;

// The GL context and the Director's renderer shared by every benchmark.
struct Frame {
    ge::test::GLTestContext gl{kWidth, kHeight};
    ge::Renderer* renderer = nullptr;

    static Frame& get() {
        static Frame frame;
        return frame;
    }

private:
    Frame() {
        if (!gl.ok()) return;
        ge::Director* director = ge::Director::getInstance();
        ge::Mat4 projection;
        ge::Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection);
        director->loadMatrix(ge::Director::MATRIX_STACK_PROJECTION, projection);
        renderer = director->getRenderer();
        renderer->initGLView();
        glViewport(0, 0, kWidth, kHeight);
    }
};

void addSegments(ge::DrawNode* node) {
    for (int i = 0; i < kSegments; ++i) {
        const float x = static_cast<float>((i * 37) % kWidth);
        const float y = static_cast<float>((i * 53) % kHeight);
        const ge::Color4F color(static_cast<float>(i % 256) / 255.0f, 0.5f, 0.8f, 1.0f);
        node->drawSegment(ge::Vec2(x, y), ge::Vec2(x + 12, y + 7), 2, color);
    }
}

void renderFrame(ge::DrawNode* node, ge::Renderer* renderer) {
    glClear(GL_COLOR_BUFFER_BIT);
    node->visit(renderer, ge::Mat4::IDENTITY, ge::Node::FLAGS_TRANSFORM_DIRTY);
    renderer->render();
    glFinish();
}

void reportFps(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void BM_DrawNodeStaticFrame(benchmark::State& state) {
    Frame& frame = Frame::get();
    if (!frame.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    ge::DrawNode* node = ge::DrawNode::create();
    node->retain();
    addSegments(node);
    for (auto _ : state) renderFrame(node, frame.renderer);
    node->release();
    reportFps(state);
}
BENCHMARK(BM_DrawNodeStaticFrame)->Unit(benchmark::kMillisecond);

void BM_DrawNodeRebuiltFrame(benchmark::State& state) {
    Frame& frame = Frame::get();
    if (!frame.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    ge::DrawNode* node = ge::DrawNode::create();
    node->retain();
    for (auto _ : state) {
        node->clear();
        addSegments(node);
        renderFrame(node, frame.renderer);
    }
    node->release();
    reportFps(state);
}
BENCHMARK(BM_DrawNodeRebuiltFrame)->Unit(benchmark::kMillisecond);

}  // namespace

// 10,000 sprites of one texture through the Director's frame on Mesa
// (headless, 480 x 320), drawn two ways:
//
//   BM_BatchNodeSprites   children of one sprite batch node: the node keeps
//                         their quads in its texture atlas and draws them
//                         with one call
//   BM_StandaloneSprites  children of the scene: one quad command each,
//                         which the renderer joins into batches of at most
//                         512 quads
//
// The second argument makes every sprite move every frame (1) or stay (0).
// Whole frames, finished with glFinish; "fps" and "draws" (draw calls of the
// last frame) are reported as counters.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "BenchStage.h"
#include "core/Director.h"
#include "platform-linux/GLView.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/Screen.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"

namespace {

using ge::bench::kHeight;
using ge::bench::kWidth;
using ge::bench::Stage;


ge::Vec2 placeOf(size_t i, float offset) {
    return ge::Vec2(static_cast<float>(i % kWidth) + offset, static_cast<float>((i / kWidth * 7) % kHeight));
}

void runSprites(benchmark::State& state, bool batched) {
    Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const auto count = static_cast<size_t>(state.range(0));
    const bool moving = state.range(1) != 0;

    // The shared 2 x 2 white texture, shown 8 x 8.
    ge::Sprite* first = ge::Sprite::create();
    ge::Texture2D* texture = first->getTexture();
    ge::Node* parent = stage.scene;
    if (batched) {
        ge::SpriteBatchNode* batch = ge::SpriteBatchNode::createWithTexture(texture, static_cast<ssize_t>(count));
        if (!batch) {
            state.SkipWithError("no batch node");
            return;
        }
        stage.scene->addChild(batch);
        parent = batch;
    }
    std::vector<ge::Sprite*> sprites;
    sprites.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        ge::Sprite* sprite = ge::Sprite::createWithTexture(texture, ge::Rect(0, 0, 2, 2));
        sprite->setScale(4.0f);
        sprite->setPosition(placeOf(i, 0.0f));
        parent->addChild(sprite);
        sprites.push_back(sprite);
    }
    stage.frame();

    float offset = 0.0f;
    for (auto _ : state) {
        if (moving) {
            offset = offset > 10.0f ? 0.0f : offset + 0.5f;
            for (size_t i = 0; i < sprites.size(); ++i) sprites[i]->setPosition(placeOf(i, offset));
        }
        stage.frame();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = static_cast<double>(stage.director->getRenderer()->getDrawnBatches());
}

void BM_BatchNodeSprites(benchmark::State& state) { runSprites(state, true); }
void BM_StandaloneSprites(benchmark::State& state) { runSprites(state, false); }

}  // namespace

BENCHMARK(BM_BatchNodeSprites)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandaloneSprites)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

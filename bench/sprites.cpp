// Sprites through the Director's frame on Mesa (headless, 480 x 320):
//
//   BM_StaticSprites    N sprites of one texture that never move: visit,
//                       culling and quad commands with cached matrices, then
//                       the renderer's batches (ceil(N / 512) draw calls)
//   BM_MovingSprites    N sprites that all move every frame
//   BM_AsyncLoadImages  frames until N image files requested in one frame
//                       have all been answered (one texture per frame by
//                       design, so about N frames)
//
// Whole frames, finished with glFinish; "fps" and "draws" are reported as
// counters.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "BenchStage.h"
#include "core/Director.h"
#include "platform-linux/GLView.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/Screen.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace {

using ge::bench::kHeight;
using ge::bench::kWidth;
using ge::bench::Stage;

// The shared 2 x 2 white texture shown 8 x 8.
ge::Sprite* addSprite(Stage& stage, float x, float y) {
    ge::Sprite* sprite = ge::Sprite::create();
    sprite->setTextureRect(ge::Rect(0, 0, 2, 2));
    sprite->setScale(4.0f);
    sprite->setPosition(x, y);
    stage.scene->addChild(sprite);
    return sprite;
}

void runSprites(benchmark::State& state, bool moving) {
    Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<ge::Sprite*> sprites;
    for (int i = 0; i < count; ++i) {
        sprites.push_back(addSprite(stage, static_cast<float>(i % kWidth), static_cast<float>((i / kWidth * 7) % kHeight)));
    }
    stage.frame();
    float offset = 0.0f;
    for (auto _ : state) {
        if (moving) {
            offset = offset > 10.0f ? 0.0f : offset + 0.5f;
            for (size_t i = 0; i < sprites.size(); ++i) {
                sprites[i]->setPosition(static_cast<float>(i % kWidth) + offset,
                                        static_cast<float>((i / kWidth * 7) % kHeight));
            }
        }
        stage.frame();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = static_cast<double>(stage.director->getRenderer()->getDrawnBatches());
}

void BM_StaticSprites(benchmark::State& state) { runSprites(state, false); }
void BM_MovingSprites(benchmark::State& state) { runSprites(state, true); }

void BM_AsyncLoadImages(benchmark::State& state) {
    Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    // Distinct 16 x 16 PNG files in a folder of their own.
    char folder[] = "/tmp/ge-bench-sprites-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        std::vector<unsigned char> pixels(16 * 16 * 4, static_cast<unsigned char>(i * 5));
        ge::Image* image = new ge::Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8);
        files.push_back(std::string(folder) + "/image" + std::to_string(i) + ".png");
        image->saveToFile(files.back(), false);
        image->release();
    }
    ge::TextureCache* cache = stage.director->getTextureCache();
    int64_t frames = 0;
    for (auto _ : state) {
        cache->removeAllTextures();
        int answered = 0;
        for (const std::string& file : files) {
            cache->addImageAsync(file, [&answered](ge::Texture2D*) { ++answered; });
        }
        while (answered < count) {
            stage.frame();
            ++frames;
        }
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    cache->removeAllTextures();
    for (const std::string& file : files) std::remove(file.c_str());
    rmdir(folder);
}

}  // namespace

BENCHMARK(BM_StaticSprites)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovingSprites)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsyncLoadImages)->Arg(50)->Unit(benchmark::kMillisecond);

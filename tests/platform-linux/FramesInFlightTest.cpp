// Presenting bounds the frames the GL driver holds: the heap stays flat over
// many frames drawn back to back, and the frames' fences are let go.
#include <malloc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "WindowStage.h"
#include "core/Director.h"
#include "core/Log.h"
#include "platform-linux/EglSurface.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLViewImpl.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

#if defined(__SANITIZE_ADDRESS__)
#define GE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GE_TEST_ASAN 1
#endif
#endif
#ifdef GE_TEST_ASAN
// The sanitizer runtime's statistics (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the process's allocations hold (the GL driver's threads' included).
// Under AddressSanitizer malloc is the sanitizer's, so its own count.
size_t liveHeapBytes() {
#ifdef GE_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Sprites of 64 x 64 pixels, moved every frame, on a 128 x 128 stage.
struct MovingSprites {
    static constexpr int kSide = 128;

    explicit MovingSprites(int count) : stage(kSide, kSide, "frames in flight") {
        if (!stage.ok()) return;
        ge::Scene* scene = stage.runScene();
        for (int i = 0; i < count; ++i) {
            ge::Sprite* sprite = ge::Sprite::create();
            sprite->setTextureRect(ge::Rect(0, 0, 2, 2));
            sprite->setScale(32.0f);
            scene->addChild(sprite);
            sprites.push_back(sprite);
        }
    }

    void frame() {
        ++frameCount;
        for (size_t i = 0; i < sprites.size(); ++i) {
            sprites[i]->setPosition(static_cast<float>((i * 7 + frameCount) % kSide),
                                    static_cast<float>((i * 13 + frameCount) % kSide));
        }
        stage.frame();
    }

    ge::EglSurface* surface() const { return stage.view->getView()->getSurface(); }

    ge::test::WindowStage stage;
    std::vector<ge::Sprite*> sprites;
    size_t frameCount = 0;
};

// Without a bound the driver keeps every queued frame's data: this scene
// grows by about 25 MB over these frames; bounded, it stays where it was.
TEST(FramesInFlightTest, HeapStaysFlatWhileFramesAreDrawnBackToBack) {
    ge::setLogToStdout(false);
    MovingSprites scene(600);
    ASSERT_TRUE(scene.stage.ok()) << scene.stage.error();
    for (int i = 0; i < 20; ++i) scene.frame();
    const size_t warm = liveHeapBytes();
    for (int i = 0; i < 80; ++i) scene.frame();
    const double growthMB = (static_cast<double>(liveHeapBytes()) - static_cast<double>(warm)) / (1024.0 * 1024.0);
    EXPECT_LT(growthMB, 4.0) << "the heap grew over 80 frames";
}

TEST(FramesInFlightTest, PresentingLeavesOneFrameInFlightAndEndingTheViewLetsItGo) {
    ge::setLogToStdout(false);
    for (int round = 0; round < 2; ++round) {  // the second view is made after the first ended
        MovingSprites scene(4);
        ASSERT_TRUE(scene.stage.ok()) << scene.stage.error();
        if (!scene.surface()->hasFrameFences()) GTEST_SKIP() << "the EGL driver offers no EGL_KHR_fence_sync";
        for (int i = 0; i < 5; ++i) {
            scene.frame();
            EXPECT_EQ(scene.surface()->getFramesInFlight(), ge::EglSurface::kMaxFramesInFlight - 1);
        }
        // The frame in flight is readable as it was drawn.
        EXPECT_EQ(scene.stage.pixel(1, 1), (ge::test::RGBA{255, 255, 255, 255}));
    }
}

}  // namespace

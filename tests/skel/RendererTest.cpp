// The skeleton renderer and animation node drawn for real: pixels read
// back, draw calls counted, listeners called from the node's update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResourceRoot.h"
#include "SkelFixture.h"
#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "editor-support/skel/SkeletonAnimation.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"

namespace skel::test {
namespace {

using ge::test::RGBA;

class SkelRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        ASSERT_TRUE(stage.ok()) << stage.error();
        scene = stage.runScene();
    }
    // The hero at (32, 16): red body 24..40 x 8..24, white arm 32..52 x
    // 24..28, blue hand within 52..62 x 24..28, additive green glow 28..36 x
    // 8..24.
    template <class T>
    T* addHero(float scale = 1) {
        T* node = T::createWithFile("hero.json", "hero.atlas", scale);
        if (node) {
            node->setPosition(32, 16);
            scene->addChild(node);
        }
        return node;
    }
    int64_t frameBatches() {
        stage.frame();
        return stage.director->getRenderer()->getDrawnBatches();
    }

    ge::test::ResourceRoot root{skelFixtures()};
    ge::test::WindowStage stage{64, 64};
    ge::Scene* scene = nullptr;
};

bool near(RGBA a, RGBA b, int tolerance = 3) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
    }
    return true;
}

std::string describe(RGBA c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]);
}

TEST_F(SkelRenderer, DrawsTheSetupPoseInTwoBatches) {
    SkeletonRenderer* hero = addHero<SkeletonRenderer>();
    ASSERT_TRUE(hero);
    // One run on the page, then the additive glow.
    EXPECT_EQ(frameBatches(), 2);
    EXPECT_TRUE(near(stage.pixel(26, 12), {255, 0, 0, 255})) << describe(stage.pixel(26, 12));
    EXPECT_TRUE(near(stage.pixel(42, 26), {255, 255, 255, 255})) << describe(stage.pixel(42, 26));
    // The hand's third vertex is weighted half on the arm: (20, 12), so the
    // hand is the triangle (52, 24), (62, 24), (52, 28).
    EXPECT_TRUE(near(stage.pixel(54, 25), {0, 0, 255, 255})) << describe(stage.pixel(54, 25));
    EXPECT_TRUE(near(stage.pixel(60, 27), {0, 0, 0, 255})) << describe(stage.pixel(60, 27));
    // Additive: green over red adds up to yellow.
    EXPECT_TRUE(near(stage.pixel(32, 12), {255, 255, 0, 255})) << describe(stage.pixel(32, 12));
    EXPECT_TRUE(near(stage.pixel(10, 50), {0, 0, 0, 255}));
    // The bounding box covers every region and mesh, not the bounding box attachment.
    ge::Rect box = hero->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 24);
    EXPECT_FLOAT_EQ(box.origin.y, 8);
    EXPECT_FLOAT_EQ(box.size.width, 62 - 24);
    EXPECT_FLOAT_EQ(box.size.height, 28 - 8);
}

TEST_F(SkelRenderer, FlushesAtEveryPageChange) {
    SkeletonRenderer* hero = addHero<SkeletonRenderer>();
    ASSERT_TRUE(hero);
    ASSERT_TRUE(hero->setSkin("alt"));  // the body now comes from the other page
    EXPECT_EQ(frameBatches(), 3);
    EXPECT_TRUE(near(stage.pixel(26, 12), {255, 255, 0, 255})) << describe(stage.pixel(26, 12));
    EXPECT_FALSE(hero->setSkin("nothing"));
}

TEST_F(SkelRenderer, PremultipliedAndStraightAlpha) {
    SkeletonRenderer* hero = addHero<SkeletonRenderer>();
    ASSERT_TRUE(hero);
    skSkeleton* skeleton = hero->getSkeleton();
    for (int i = 1; i < skeleton->slotsCount; ++i) skSlot_setAttachment(skeleton->slots[i], nullptr);
    skeleton->slots[0]->a = 0.5f;
    stage.frame();
    // Premultiplied: (127, 0, 0, 127) over black.
    EXPECT_TRUE(near(stage.pixel(26, 12), {127, 0, 0, 255}, 2)) << describe(stage.pixel(26, 12));
    hero->setOpacityModifyRGB(false);
    EXPECT_EQ(hero->getBlendFunc().src, static_cast<uint32_t>(GL_ONE));  // unchanged
    stage.frame();
    EXPECT_TRUE(near(stage.pixel(26, 12), {255, 0, 0, 255}, 2)) << describe(stage.pixel(26, 12));
    // Colours outside 0..1 (an odd colour text) are clamped, not wrapped.
    hero->setOpacityModifyRGB(true);
    skeleton->slots[0]->a = 1;
    skeleton->slots[0]->r = -1;
    stage.frame();
    EXPECT_TRUE(near(stage.pixel(26, 12), {0, 0, 0, 255}, 2)) << describe(stage.pixel(26, 12));
}

TEST_F(SkelRenderer, FlipAndDebugDrawing) {
    SkeletonRenderer* hero = addHero<SkeletonRenderer>();
    ASSERT_TRUE(hero);
    hero->getSkeleton()->flipX = 1;
    skSkeleton_updateWorldTransform(hero->getSkeleton());
    hero->setDebugBonesEnabled(true);
    hero->setDebugSlotsEnabled(true);
    stage.frame();
    // The arm now reaches left of the root.
    EXPECT_TRUE(near(stage.pixel(22, 26), {255, 255, 255, 255})) << describe(stage.pixel(22, 26));
    EXPECT_TRUE(near(stage.pixel(42, 26), {0, 0, 0, 255}));
}

TEST_F(SkelRenderer, MissingFilesGiveNoNode) {
    ge::test::LogCapture log;
    EXPECT_EQ(SkeletonRenderer::createWithFile("hero.json", "missing.atlas"), nullptr);
    // The file reader's line names the file, and the skeleton loading it.
    EXPECT_TRUE(log.contains("missing.atlas) failed! (it cannot be opened) (named by hero.json)"));
    EXPECT_EQ(SkeletonAnimation::createWithFile("missing.json", "hero.atlas"), nullptr);
    EXPECT_TRUE(log.contains("missing.json) failed! (it cannot be opened)"));
}

TEST_F(SkelRenderer, AnimationNodePlaysAndNotifies) {
    SkeletonAnimation* hero = addHero<SkeletonAnimation>();
    ASSERT_TRUE(hero);
    std::vector<std::string> calls;
    hero->setStartListener([&](int track) { calls.push_back("start " + std::to_string(track)); });
    hero->setEndListener([&](int track) { calls.push_back("end " + std::to_string(track)); });
    hero->setCompleteListener([&](int track, int loops) {
        calls.push_back("complete " + std::to_string(track) + " " + std::to_string(loops));
    });
    hero->setEventListener([&](int track, skEvent* event) {
        calls.push_back("event " + std::to_string(track) + " " + event->data->name + " " +
                        std::to_string(event->intValue) + " " + (event->stringValue ? event->stringValue : "-"));
    });
    ge::test::LogCapture log;
    EXPECT_EQ(hero->setAnimation(0, "run", true), nullptr);
    EXPECT_TRUE(log.contains("Skel: Animation not found: run"));
    ASSERT_TRUE(hero->setAnimation(0, "walk", true));
    EXPECT_EQ(calls, (std::vector<std::string>{"start 0"}));  // before setAnimation returns
    for (int i = 0; i < 66; ++i) stage.frame();  // 1.1 s
    EXPECT_EQ(calls, (std::vector<std::string>{"start 0", "event 0 step 3 left", "event 0 beep 7 -", "complete 0 1"}));
    // Twice as fast; 0 freezes the animation and the skeleton's clock.
    hero->setTimeScale(0);
    float time = hero->getSkeleton()->time;
    float rotation = hero->getSkeleton()->bones[1]->rotation;
    stage.frame();
    EXPECT_EQ(hero->getSkeleton()->time, time);
    EXPECT_EQ(hero->getSkeleton()->bones[1]->rotation, rotation);
    hero->setTimeScale(1);
    calls.clear();
    hero->setMix("walk", "jump", 0.1f);
    hero->setAnimation(0, "jump", false);
    EXPECT_EQ(calls, (std::vector<std::string>{"end 0", "start 0"}));
    for (int i = 0; i < 40; ++i) stage.frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"end 0", "start 0", "complete 0 1", "end 0"}));
    // The jump's draw order put the glow first and its deformation moved the arm.
    EXPECT_EQ(hero->getSkeleton()->drawOrder[0]->data->name, std::string("glow"));
    // A listener removing the node from its own notification.
    size_t children = scene->getChildrenCount();
    hero->setStartListener([hero](int) { hero->removeFromParent(); });
    hero->setAnimation(1, "walk", true);
    stage.frame();
    EXPECT_EQ(scene->getChildrenCount(), children - 1);
}

TEST_F(SkelRenderer, QueuedAnimationsAndClearing) {
    SkeletonAnimation* hero = addHero<SkeletonAnimation>();
    ASSERT_TRUE(hero);
    ASSERT_TRUE(hero->setAnimation(0, "jump", false));
    skTrackEntry* next = hero->addAnimation(0, "idle", true, 0);
    ASSERT_TRUE(next);
    for (int i = 0; i < 40; ++i) stage.frame();
    EXPECT_EQ(skAnimationState_getCurrent(hero->getState(), 0), next);
    hero->clearTrack(0);
    EXPECT_EQ(skAnimationState_getCurrent(hero->getState(), 0), nullptr);
    hero->addAnimation(2, "idle", true);
    hero->clearTracks();
    EXPECT_EQ(hero->getState()->tracksCount, 0);
    EXPECT_EQ(hero->setAnimation(-1, "idle", true), nullptr);
}

}  // namespace
}  // namespace skel::test

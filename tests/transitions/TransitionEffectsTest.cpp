// Page-turn, progress and tile transitions: their grids for the window's
// shape, the proxies they draw through, the progress sweeps by pixels, and
// the hand-over when a render texture cannot be made.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "TransitionFixture.h"
#include "actions/ActionGrid.h"
#include "scene/Grid.h"
#include "scene/NodeGrid.h"
#include "transitions/TransitionPageTurn.h"
#include "transitions/TransitionProgress.h"
#include "transitions/TransitionTiles.h"

namespace ge::test {
namespace {

// Strict on both channels, so a pixel blended from the red and the green scene counts as neither.
bool isRed(const RGBA& p) { return p[0] > 200 && p[1] < 60; }
bool isGreen(const RGBA& p) { return p[1] > 200 && p[0] < 60; }

// The grid a proxy draws through on the first frames of a transition on a
// window of the given shape.
Size proxyGridOn(int width, int height, const std::function<TransitionScene*(Scene*)>& make,
                 const std::function<NodeGrid*(TransitionScene*)>& proxyOf) {
    // The window lives only inside this call, so each shape gets its own; the grid's size is
    // returned by value because the grid goes with it.
    WindowStage stage(width, height, "shape");
    // A window that failed to open yields a default Size, which matches none of the expected
    // grids, so the caller's check fails.
    if (!stage.ok()) return Size();
    // A scene has to run before make() is called: a transition picks its out scene from the
    // Director when it is created.
    stage.runScene();
    stage.frame();
    Scene* to = Scene::create();
    TransitionScene* transition = make(to);
    stage.director->replaceScene(transition);
    // The first frame installs the transition, the second runs its first step. Both fall well
    // inside the one second the callers ask for, so the proxy is still in use when its grid is
    // read.
    stage.frame();
    stage.frame();
    GridBase* grid = proxyOf(transition)->getGrid();
    return grid ? grid->getGridSize() : Size();
}

TEST(TransitionGridSizes, FollowTheWindowShape) {
    auto pageTurn = [](Scene* s) { return TransitionPageTurn::create(1, s, false); };
    auto pageProxy = [](TransitionScene* t) { return static_cast<TransitionPageTurn*>(t)->getOutSceneProxy(); };
    // The longer side gets 16 cells and the shorter 12, so turning the window swaps the two.
    EXPECT_EQ(proxyGridOn(96, 64, pageTurn, pageProxy), Size(16, 12));
    EXPECT_EQ(proxyGridOn(64, 96, pageTurn, pageProxy), Size(12, 16));

    auto tiles = [](Scene* s) { return TransitionFadeDown::create(1, s); };
    auto tileProxy = [](TransitionScene* t) { return static_cast<TransitionFadeTR*>(t)->get(); };
    // Tiles keep 12 rows and take their columns from the shape: 12 x 96 / 64 = 18 here, 12 x 64 /
    // 96 = 8 on the upright window.
    EXPECT_EQ(proxyGridOn(96, 64, tiles, tileProxy), Size(18, 12));
    EXPECT_EQ(proxyGridOn(64, 96, tiles, tileProxy), Size(8, 12));
    auto off = [](Scene* s) { return TransitionTurnOffTiles::create(1, s); };
    auto offProxy = [](TransitionScene* t) { return static_cast<TransitionTurnOffTiles*>(t)->get(); };
    EXPECT_EQ(proxyGridOn(96, 64, off, offProxy), Size(18, 12));
}

TEST_F(TransitionTest, PageTurnForwardsAndBackwards) {
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "backwards" : "forwards");
        auto* turn = TransitionPageTurn::create(0.5f, inScene, backwards);
        ASSERT_NE(turn, nullptr);
        EXPECT_EQ(turn->isInSceneOnTop(), backwards);
        director->replaceScene(turn);
        stage->frame();  // installed: the proxies show the scenes
        EXPECT_EQ(turn->getInSceneProxy()->getTarget(), inScene);
        EXPECT_EQ(turn->getOutSceneProxy()->getTarget(), outScene);
        // Backwards, the incoming page must not show before its first step has bent it into place;
        // forwards it lies beneath and may show at once.
        EXPECT_EQ(turn->getInSceneProxy()->isVisible(), !backwards);
        stage->frame();  // the first step shows it
        EXPECT_TRUE(turn->getInSceneProxy()->isVisible());
        // The page that turns is the outgoing scene forwards and the incoming one backwards; only
        // that proxy is expected to have an active grid.
        NodeGrid* turning = backwards ? turn->getInSceneProxy() : turn->getOutSceneProxy();
        ASSERT_NE(turning->getGrid(), nullptr);
        EXPECT_TRUE(turning->getGrid()->isActive());
        // Keeps the transition, and with it the proxies, alive past the hand-over so that their
        // cleared state can be read.
        turn->retain();
        EXPECT_GT(framesUntilHandedOver(40), 0);
        EXPECT_EQ(turn->getInSceneProxy()->getTarget(), nullptr);
        EXPECT_EQ(turn->getOutSceneProxy()->getTarget(), nullptr);
        EXPECT_FALSE(turning->getGrid()->isActive());
        turn->release();
        // The scene just shown is running now, so it goes out in the next round; both stay
        // retained, which keeps TearDown's releases balanced.
        std::swap(inScene, outScene);
    }
}

TEST_F(TransitionTest, RadialShowsHalfAtHalfTime) {
    director->replaceScene(TransitionProgressRadialCCW::create(1.0f, inScene));
    stage->frame();
    EXPECT_TRUE(isRed(stage->pixel(16, 32)));  // the capture covers all at first
    EXPECT_TRUE(isRed(stage->pixel(48, 32)));
    // With the frame above this makes 32: one installs, the next runs the actions for no time, and
    // 30 more at 1/60 s reach 0.5 s.
    for (int k = 0; k < 31; ++k) stage->frame();
    const RGBA left = stage->pixel(16, 32), right = stage->pixel(48, 32);
    // Half of the captured out scene remains, the rest shows the in scene.
    EXPECT_TRUE((isRed(left) && isGreen(right)) || (isGreen(left) && isRed(right)));
    // Every fourth pixel each way gives 16 x 16 = 256 samples, so half is 128; the margin of 12
    // allows for samples along the sweep's edges.
    int red = 0;
    for (int y = 0; y < kSize; y += 4) {
        for (int x = 0; x < kSize; x += 4) red += isRed(stage->pixel(x, y)) ? 1 : 0;
    }
    EXPECT_NEAR(red, 128, 12);
    EXPECT_TRUE(inputHeld());
    EXPECT_GT(framesUntilHandedOver(40), 0);
    EXPECT_TRUE(inputEnabled());
}

TEST_F(TransitionTest, InOutGrowsTheInSceneFromTheCentre) {
    director->replaceScene(TransitionProgressInOut::create(1.0f, inScene));
    for (int k = 0; k < 32; ++k) stage->frame();
    EXPECT_TRUE(isGreen(centre()));
    // Half-way the opening has not reached the corner, which turns green only once the in scene
    // has taken over.
    EXPECT_TRUE(isRed(stage->pixel(2, 2)));
    EXPECT_TRUE(outScene->isVisible());
    EXPECT_GT(framesUntilHandedOver(40), 0);
    EXPECT_TRUE(isGreen(stage->pixel(2, 2)));
}

TEST_F(TransitionTest, ProgressWithoutRenderTextureStillHandsOver) {
    // Must be set before the transition starts: 64 points at this scale would need a texture 64000
    // pixels wide, which cannot be made.
    director->setContentScaleFactor(1000.0f);
    LogCapture log;
    director->replaceScene(TransitionProgressRadialCW::create(1.0f, inScene));
    // The transition would last about 60 frames, so arriving within 5 shows that it gave up its
    // effect and did not run its course.
    const int frames = framesUntilHandedOver(5);
    director->setContentScaleFactor(1.0f);
    EXPECT_GT(frames, 0);
    EXPECT_TRUE(inputEnabled());
    EXPECT_TRUE(log.contains("TransitionProgress: no render texture"));
}

TEST_F(TransitionTest, SplitColsSwitchesToTheInSceneHalfWay) {
    auto* split = TransitionSplitCols::create(2.0f, inScene);
    // Held so that the proxy can still be asked for its target after the Director has let the
    // transition go.
    split->retain();
    director->replaceScene(split);
    stage->frame();
    ASSERT_EQ(split->get()->getTarget(), outScene);
    // Frame k after the start has run the actions for (k - 1) / 60 s.
    int switchedAt = -1;
    // Two seconds are 120 frames; the limit leaves some slack and ends the loop even if the
    // hand-over never comes.
    for (int k = 1; k <= 130 && director->getRunningScene() == split; ++k) {
        stage->frame();
        if (switchedAt < 0 && split->get()->getTarget() == inScene) switchedAt = k;
    }
    // Frame 61 stands for 60 / 60 = 1 s, half of the duration. Had the target never switched, -1
    // would give a negative time and fail here.
    EXPECT_NEAR(static_cast<float>(switchedAt - 1) * kFrame, 1.0f, kFrame);
    // The loop may already have reached the in scene; the helper steps a frame before it looks, so
    // it then returns 1.
    EXPECT_GT(framesUntilHandedOver(5), 0);
    EXPECT_EQ(split->get()->getTarget(), nullptr);
    split->release();
}

TEST_F(TransitionTest, TileFadesShowTheInSceneWhereTilesGo) {
    director->replaceScene(TransitionFadeTR::create(1.0f, inScene));
    stage->frame();
    for (int k = 0; k < 31; ++k) stage->frame();
    // The sweep runs from the bottom left: gone there, whole at the top right.
    EXPECT_TRUE(isGreen(stage->pixel(2, 2)));
    // The same two corners are read as the sweep's start and end; this one turns green only by the
    // hand-over.
    EXPECT_TRUE(isRed(stage->pixel(61, 61)));
    EXPECT_GT(framesUntilHandedOver(40), 0);
    EXPECT_TRUE(isGreen(stage->pixel(61, 61)));
}

TEST(TransitionGridSizes, AWindowTooNarrowForTilesHandsOverAtOnce) {
    WindowStage stage(8, 128, "narrow");  // 12 x 8 / 128 rounds to 0 columns
    ASSERT_TRUE(stage.ok());
    stage.runScene();
    Scene* to = Scene::create();
    LogCapture log;
    stage.director->replaceScene(TransitionTurnOffTiles::create(1, to));
    // Four frames are far fewer than the one second asked for, so only an immediate hand-over
    // passes.
    for (int i = 0; i < 4 && stage.director->getRunningScene() != to; ++i) stage.frame();
    EXPECT_EQ(stage.director->getRunningScene(), to);
    EXPECT_TRUE(log.contains("no grid action for this window"));
}

}  // namespace
}  // namespace ge::test

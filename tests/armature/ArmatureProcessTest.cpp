// The frame clock of armature playback.
#include <gtest/gtest.h>

#include "EngineTest.h"
#include "armature/ProcessBase.h"
#include "core/RefPtr.h"

namespace ge::test {
namespace {

// A clock with a length, counting its progress hooks.
class CountingProcess : public studio::ProcessBase {
public:
    // Sets the inherited length directly, since play() is given only the stage values and a length
    // of 0 must be possible.
    explicit CountingProcess(int durationFrames) { _durationFrames = durationFrames; }
    void setTweenFrames(int frames) { _tweenFrames = frames; }
    void setLoopState(int state) { _loopState = state; }
    // Counts handleProgress calls, which tells a step that was ignored from one that ran but moved
    // nothing.
    int hooks = 0;

protected:
    void handleProgress() override { ++hooks; }
};

class ArmatureProcessTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // With this interval a step of 1/60 second is exactly one frame, which the numbers in the
        // tests rely on.
        director->setAnimationInterval(1.0 / 60.0);
    }
    static ge::RefPtr<CountingProcess> make(int durationFrames) {
        // adopt takes over the reference that new created, so the process is freed when the RefPtr
        // goes.
        return ge::RefPtr<CountingProcess>::adopt(new CountingProcess(durationFrames));
    }
};

TEST_F(ArmatureProcessTest, ANewClockIsCompleteAndPausedAndIgnoresTime) {
    // play() is not called here, so these are the values a clock is constructed with.
    auto process = make(10);
    EXPECT_TRUE(process->isComplete());
    EXPECT_TRUE(process->isPaused());
    EXPECT_FALSE(process->isPlaying());
    EXPECT_EQ(process->getLoopState(), 1);
    EXPECT_FLOAT_EQ(process->getFrameInterval(), 1.0f / 60.0f);
    process->update(1.0f / 60.0f);
    EXPECT_EQ(process->hooks, 0);
}

TEST_F(ArmatureProcessTest, StepsThatChangeNothing) {
    struct Case {
        const char* what;
        int duration;
        float dt;
        bool pause, stop;
    };
    // Each case departs from a running clock in one respect, so a failure points to the condition
    // that was missed.
    const Case cases[] = {
        {"a step over a second", 10, 1.5f, false, false},
        {"paused", 10, 1.0f / 60.0f, true, false},
        {"stopped", 10, 1.0f / 60.0f, false, true},
        {"no length", 0, 1.0f / 60.0f, false, false},
    };
    for (const auto& c : cases) {
        auto process = make(c.duration);
        // Starts the clock first; pause or stop then has something to undo, and the first and last
        // cases are known to be playing.
        process->play(5, 10, 0, 0);
        if (c.pause) process->pause();
        if (c.stop) process->stop();
        process->update(c.dt);
        EXPECT_EQ(process->hooks, 0) << c.what;
        EXPECT_FLOAT_EQ(process->getProgress(), 0.0f) << c.what;
        EXPECT_FLOAT_EQ(process->getFrameTime(), 0.0f) << c.what;
    }
}

TEST_F(ArmatureProcessTest, FramesFollowTimeScaleAndWrapAtTheStage) {
    auto process = make(10);
    process->play(5, 10, 0, 0);
    process->setTimeScale(2.0f);
    process->update(1.0f / 60.0f);
    EXPECT_EQ(process->hooks, 1);
    // One step at double speed is 2 frames, and 2 of the stage's 5 frames give a progress of 0.4.
    EXPECT_NEAR(process->getFrameTime(), 2.0f, 1e-4f);
    EXPECT_NEAR(process->getProgress(), 2.0f / 5.0f, 1e-5f);
    process->update(1.0f / 60.0f);
    process->update(1.0f / 60.0f);
    // Six frames into a stage of five: progress past the end, time wrapped.
    EXPECT_NEAR(process->getProgress(), 6.0f / 5.0f, 1e-5f);
    EXPECT_NEAR(process->getFrameTime(), 1.0f, 1e-4f);
    // The 9 is the clock's length of 10 less one, and 10.8 is cut to 10.
    EXPECT_EQ(process->computeFrameIndex(), 10);  // 1.2 x 9, truncated
}

TEST_F(ArmatureProcessTest, AStageWithoutFramesEndsAtTheFirstStep) {
    auto process = make(10);
    // A stage of 0 frames cannot be divided by, so the first step sets progress straight to 1 and
    // still calls the hook once.
    process->play(0, 10, 0, 0);
    process->update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(process->getProgress(), 1.0f);
    EXPECT_FLOAT_EQ(process->getFrameTime(), 0.0f);
    EXPECT_EQ(process->hooks, 1);
}

TEST_F(ArmatureProcessTest, SeekingLeavesTheTransitionForTheMainStage) {
    // The two transition states move on to their main stage, EnterOnce to Once and EnterLoop to
    // Looping; states that are not transitions stay as they are.
    const struct {
        int from, to;
    } cases[] = {{studio::EnterOnce, studio::Once},
                 {studio::EnterLoop, studio::Looping},
                 {studio::Once, studio::Once},
                 {studio::SingleFrame, studio::SingleFrame}};
    for (const auto& c : cases) {
        auto process = make(10);
        process->setTweenFrames(12);
        process->play(5, 12, 0, 0);
        // Set after play(), which would otherwise overwrite the state under test.
        process->setLoopState(c.from);
        process->seekFrame(4);
        EXPECT_EQ(process->getLoopState(), c.to) << c.from;
        EXPECT_EQ(process->getFrameIndex(), 4);
        EXPECT_EQ(process->getStageFrames(), 12);
    }
}

TEST_F(ArmatureProcessTest, AnUnlimitedFrameRateCountsSixtyFramesASecond) {
    // An interval of 0 would make the frames per second infinite, so the clock falls back to 1/60
    // and this step counts as one frame.
    director->setAnimationInterval(0.0);
    auto process = make(10);
    process->play(5, 10, 0, 0);
    process->update(1.0f / 60.0f);
    EXPECT_NEAR(process->getFrameTime(), 1.0f, 1e-4f);
}

TEST_F(ArmatureProcessTest, AHugeTimeScaleGivesASaturatedFrameIndex) {
    auto process = make(10);
    process->play(1, 10, 0, 0);
    // The resulting index is far outside the range of an int, where a plain conversion from float
    // is undefined in C++; the result is held at the largest int instead.
    process->setTimeScale(1e30f);
    process->update(1.0f / 60.0f);
    EXPECT_EQ(process->computeFrameIndex(), 2147483647);
}

}  // namespace
}  // namespace ge::test

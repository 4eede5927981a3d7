// The animation state: tracks, queues, cross-fades and the order of its
// notifications, also when listeners change the tracks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SkelFixture.h"

namespace skel::test {
namespace {

// Exercises an animation state on a one-bone skeleton with three one-second animations, each
// moving a different property so that their effects can be told apart. Tests set or queue entries
// on tracks, move time forward with step, and then read the pose, the current entry or the log.
// The listener installed in SetUp turns notifications into strings such as "complete:0:1" and
// afterwards calls onNotify, through which a test can change tracks in the middle of a
// notification. Event "e" carries 5 unless an animation overrides it, as "b" does with 1 and 2.
const char* const kStateSkeleton = R"({
  "bones": [{"name": "root"}],
  "events": {"e": {"int": 5}, "f": {}},
  "animations": {
    "a": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
          "events": [{"time": 0.5, "name": "e"}]},
    "b": {"bones": {"root": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 100}]}},
          "events": [{"time": 0.25, "name": "e", "int": 1}, {"time": 0.25, "name": "e", "int": 2}]},
    "c": {"bones": {"root": {"scale": [{"time": 0, "x": 1}, {"time": 1, "x": 1}]}}}
  }
})";

class SkelState : public SkelTest {
protected:
    void SetUp() override {
        SkelTest::SetUp();
        std::string error;
        data = read(kStateSkeleton, &error);
        ASSERT_TRUE(data) << error;
        skeleton = skSkeleton_create(data);
        stateData = skAnimationStateData_create(data);
        state = skAnimationState_create(stateData);
        // The listener captures nothing, so this pointer is its way back to the fixture. It has to
        // be set before the first call that notifies.
        state->rendererObject = this;
        state->listener = [](skAnimationState* s, int track, int type, skEvent* event, int loopCount) {
            auto* self = static_cast<SkelState*>(s->rendererObject);
            // The names are indexed by the notification type, so their order must match the
            // SK_ANIMATION_ values.
            static const char* const kNames[] = {"start", "end", "complete", "event"};
            std::string line = std::string(kNames[type]) + ":" + std::to_string(track);
            if (type == SK_ANIMATION_COMPLETE) line += ":" + std::to_string(loopCount);
            if (type == SK_ANIMATION_EVENT) line += ":" + std::to_string(event->intValue);
            self->log.push_back(line);
            // The line is logged before the hook runs, so notifications caused by the hook appear
            // after the one that triggered them.
            if (self->onNotify) self->onNotify(track, type);
        };
    }
    void TearDown() override {
        // gtest runs TearDown even when an ASSERT in SetUp stopped it early, so these pointers may
        // still be null. The state goes first, then the mix data and the skeleton it worked with.
        if (state) skAnimationState_dispose(state);
        if (stateData) skAnimationStateData_dispose(stateData);
        if (skeleton) skSkeleton_dispose(skeleton);
        SkelTest::TearDown();
    }
    skAnimation* animation(const char* name) { return skSkeletonData_findAnimation(data, name); }
    // update moves the tracks and apply then poses the skeleton. A queued entry is compared with
    // the time of the last apply, so it takes over one step after that time has passed its delay.
    void step(float delta) {
        skAnimationState_update(state, delta);
        skAnimationState_apply(state, skeleton);
    }

    skSkeletonData* data = nullptr;
    skSkeleton* skeleton = nullptr;
    skAnimationStateData* stateData = nullptr;
    skAnimationState* state = nullptr;
    std::vector<std::string> log;
    std::function<void(int track, int type)> onNotify;
};

TEST_F(SkelState, MixesFromTheOldAnimationToTheNew) {
    skAnimationStateData_setMixByName(stateData, "a", "b", 0.2f);
    EXPECT_FLOAT_EQ(skAnimationStateData_getMix(stateData, animation("a"), animation("b")), 0.2f);
    // A mix time belongs to one direction; the reverse pair keeps the default of 0, which means no
    // fade.
    EXPECT_FLOAT_EQ(skAnimationStateData_getMix(stateData, animation("b"), animation("a")), 0);
    skAnimationState_setAnimation(state, 0, animation("a"), 1);
    // "a" stops being current at 0.3 s, so its event at 0.5 s falls within the 0.2 s fade that
    // follows.
    step(0.3f);
    log.clear();
    skTrackEntry* b = skAnimationState_setAnimation(state, 0, animation("b"), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"end:0", "start:0"}));
    ASSERT_TRUE(b->previous);
    step(0.1f);
    // Half way: the old pose (a at 0.4 s: 36 degrees) and the new mixed in at 0.5.
    EXPECT_NEAR(skeleton->root->rotation, 36, 1e-3);
    EXPECT_NEAR(skeleton->root->x, 5, 1e-3);  // 10 at 0.1 s, weighted 0.5
    ASSERT_TRUE(b->previous);
    step(0.1f);
    EXPECT_EQ(b->previous, nullptr);  // the fade is over
    // The old entry fired no events while fading out (its 0.5 s event).
    for (const std::string& line : log) EXPECT_NE(line, "event:0:5");
}

TEST_F(SkelState, ASecondChangeEarlyInAMixKeepsFadingFromTheOlderEntry) {
    skAnimationStateData_setMixByName(stateData, "a", "b", 1);
    skAnimationStateData_setMixByName(stateData, "b", "c", 1);
    skTrackEntry* a = skAnimationState_setAnimation(state, 0, animation("a"), 1);
    step(0.1f);
    skAnimationState_setAnimation(state, 0, animation("b"), 1);
    step(0.1f);
    skTrackEntry* c = skAnimationState_setAnimation(state, 0, animation("c"), 1);
    // "c" arrives 0.1 s into a one-second fade, when "b" carries about a tenth of the weight.
    // Fading from "a", which still dominates the pose, avoids a visible jump.
    EXPECT_EQ(c->previous, a);
}

TEST_F(SkelState, QueuedEntriesStartAfterTheirDelay) {
    skAnimationStateData_setMixByName(stateData, "a", "b", 0.25f);
    skAnimationState_setAnimation(state, 0, animation("a"), 0);
    skTrackEntry* b = skAnimationState_addAnimation(state, 0, animation("b"), 0, 0);
    // With a delay of 0 the start is worked out from the entry before it: the 1 s duration of "a"
    // less the 0.25 s mix gives 0.75, so the fade ends together with "a".
    EXPECT_FLOAT_EQ(b->delay, 0.75f);
    step(0.5f);
    step(0.3f);  // lastTime 0.5: not yet
    EXPECT_NE(skAnimationState_getCurrent(state, 0), b);
    step(0.1f);  // lastTime 0.8 >= 0.75
    EXPECT_EQ(skAnimationState_getCurrent(state, 0), b);
    // The new entry begins with the overshoot, 0.8 - 0.75 = 0.05; the 0.1 s of the current step is
    // not added to it.
    EXPECT_NEAR(b->time, 0.05f, 1e-5);
    // On an empty track it is current at once, with no start.
    log.clear();
    skTrackEntry* direct = skAnimationState_addAnimation(state, 3, animation("c"), 0, 0);
    EXPECT_EQ(skAnimationState_getCurrent(state, 3), direct);
    EXPECT_TRUE(log.empty());
}

TEST_F(SkelState, NotificationsOfANonLoopingAnimation) {
    skAnimationState_setAnimation(state, 0, animation("a"), 0);
    // Six steps reach 1.5 s, beyond the 1 s duration, which leaves time for the end to follow the
    // completion and for the track to become empty.
    for (int i = 0; i < 6; ++i) step(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"start:0", "event:0:5", "complete:0:1", "end:0"}));
    EXPECT_EQ(skAnimationState_getCurrent(state, 0), nullptr);
}

TEST_F(SkelState, LoopsCompleteOncePerLoop) {
    skAnimationState_setAnimation(state, 0, animation("c"), 1);
    step(0);
    step(0.9f);
    step(0.2f);  // 0.9 -> 1.1
    step(0.95f);  // 1.1 -> 2.05
    // The count is the number of finished loops: passing 1 s gives 1 and passing 2 s gives 2. The
    // step of zero length reports nothing, and a looping entry does not end by itself.
    EXPECT_EQ(log, (std::vector<std::string>{"start:0", "complete:0:1", "complete:0:2"}));
}

TEST_F(SkelState, AListenerChangingItsTrackStopsTheRestOfThatApply) {
    skAnimationState_setAnimation(state, 0, animation("b"), 0);
    // The flag is kept inside the mutable lambda, so the track is changed on the first event
    // alone.
    onNotify = [this, done = false](int track, int type) mutable {
        if (type == SK_ANIMATION_EVENT && !done) {
            done = true;
            skAnimationState_setAnimation(state, track, animation("c"), 0);
        }
    };
    // This step passes both events of "b", which share the time 0.25 s, so the track is replaced
    // between two notifications of the same apply.
    step(0.5f);
    // The second event of b and its completion are not notified.
    EXPECT_EQ(log, (std::vector<std::string>{"start:0", "event:0:1", "end:0", "start:0"}));
}

TEST_F(SkelState, AListenerChangingItsTrackWhileItEndsIsRefused) {
    ge::test::LogCapture capture;
    skAnimationState_setAnimation(state, 0, animation("a"), 1);
    onNotify = [this](int track, int type) {
        if (type == SK_ANIMATION_END) skAnimationState_setAnimation(state, track, animation("c"), 1);
    };
    // Replacing "a" notifies its end while "b" is being put in place. The listener's attempt to
    // set "c" at that moment is refused and logged, and "b" wins.
    skTrackEntry* b = skAnimationState_setAnimation(state, 0, animation("b"), 1);
    EXPECT_EQ(skAnimationState_getCurrent(state, 0), b);
    EXPECT_TRUE(capture.contains("changed track 0 while its animation ended"));
    // Ending by update with a listener that queues a follow-up keeps it.
    onNotify = [this, done = false](int track, int type) mutable {
        if (type == SK_ANIMATION_END && !done) {
            done = true;
            skAnimationState_setAnimation(state, track, animation("c"), 1);
        }
    };
    // Here the end comes from clearing the track, with no new entry waiting to take the place, so
    // what the listener sets stays current.
    skAnimationState_clearTrack(state, 0);
    ASSERT_TRUE(skAnimationState_getCurrent(state, 0));
    EXPECT_EQ(skAnimationState_getCurrent(state, 0)->animation, animation("c"));
    // Clearing every track from a listener during the end of another.
    onNotify = [this, done = false](int, int type) mutable {
        if (type == SK_ANIMATION_END && !done) {
            done = true;
            skAnimationState_clearTracks(state);
        }
    };
    skAnimationState_setAnimation(state, 0, animation("a"), 1);
    // The step runs the state once more after the nested clear, to show that the tracks can still
    // be updated and applied.
    step(0.1f);
}

TEST_F(SkelState, TracksGrowAndClear) {
    skAnimationState_setAnimation(state, 0, animation("a"), 1);
    skAnimationState_clearTracks(state);
    EXPECT_EQ(state->tracksCount, 0);
    skAnimationState_setAnimation(state, 2, animation("a"), 1);
    // The count is the highest used index plus one, so using track 2 creates empty slots for 0 and
    // 1.
    EXPECT_EQ(state->tracksCount, 3);
    EXPECT_EQ(skAnimationState_getCurrent(state, 0), nullptr);
    EXPECT_EQ(skAnimationState_getCurrent(state, 1), nullptr);
    EXPECT_EQ(skAnimationState_getCurrent(state, 99), nullptr);
    skAnimationState_clearTrack(state, 99);
    EXPECT_EQ(skAnimationState_setAnimation(state, -1, animation("a"), 1), nullptr);
    EXPECT_EQ(skAnimationState_setAnimation(state, kMaxTracks, animation("a"), 1), nullptr);
    // For the largest int, index + 1 would overflow, so the range has to be checked before the
    // track array is grown.
    EXPECT_EQ(skAnimationState_addAnimation(state, 2147483647, animation("a"), 1, 0), nullptr);
}

}  // namespace
}  // namespace skel::test

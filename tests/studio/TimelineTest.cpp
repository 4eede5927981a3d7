// Timeline actions on a stepped clock (1/64 s a frame, exact in binary):
// tweening between key frames, speed, event frames passed within a tick,
// looping, seeking; the cache's two file forms with their defaults, reading
// each file once, and files it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CsbWriter.h"
#include "StudioFixture.h"
#include "studio/ActionTimelineData.h"
#include "studio-nodes/ActionTimelineCache.h"
#include "studio-nodes/CSLoader.h"
#include "studio-timeline/ActionTimeline.h"

namespace {

using namespace studio::timeline;
using studiotest::CsbWriter;

constexpr float kTick = 1.0f / 64.0f;

class TimelineTest : public studiotest::StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        ge::Director::getInstance()->setAnimationInterval(1.0 / 64.0);
        ge::FileUtils::getInstance()->addSearchPath(dir.str(), true);
        root = ge::Node::create();
        child = ge::Node::create();
        child->setUserObject(ActionTimelineData::create(1));
        root->addChild(child);
    }
    void TearDown() override {
        if (action) action->stop();
        action = nullptr;
        ge::CSLoader::destroyInstance();
        StudioTest::TearDown();
    }

    // x from 0 to `to` between two key frames.
    static Timeline* positions(const std::vector<std::pair<int, float>>& xs, int tag = 1) {
        Timeline* timeline = Timeline::create();
        timeline->setActionTag(tag);
        for (const auto& [index, x] : xs) {
            PositionFrame* frame = PositionFrame::create();
            frame->setFrameIndex(index);
            frame->setPosition(ge::Vec2(x, 0));
            timeline->addFrame(frame);
        }
        return timeline;
    }
    ActionTimeline* start(ActionTimeline* a) {
        action = a;
        action->startWithTarget(root);
        return a;
    }
    std::string write(const std::string& name, const std::string& bytes) { return dir.write(name, bytes); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) action->step(kTick);
    }

    ge::test::TempDir dir;
    ge::Node* root = nullptr;
    ge::Node* child = nullptr;
    ge::RefPtr<ActionTimeline> action;
};

TEST_F(TimelineTest, TweensBetweenKeyFramesOnTheClock) {
    ActionTimeline* a = ActionTimeline::create();
    a->setDuration(10);
    a->addTimeline(positions({{0, 0}, {10, 100}}));
    start(a)->gotoFrameAndPlay(0, false);
    ticks(5);
    EXPECT_FLOAT_EQ(child->getPosition().x, 50.0f);
    ticks(6);
    EXPECT_FLOAT_EQ(child->getPosition().x, 100.0f) << "past the last key frame";
    EXPECT_FALSE(a->isPlaying()) << "not looping: stops at the end";
}

// The anchor point and the kinds that hold a value (visible, z-order) take
// their key frame's value on entering it and keep it until the next: half
// way between two key frames, only the position has moved.
TEST_F(TimelineTest, AnchorPointsAndHeldValuesDoNotInterpolate) {
    ActionTimeline* a = ActionTimeline::create();
    a->setDuration(10);
    a->addTimeline(positions({{0, 0}, {10, 100}}));
    Timeline* anchors = Timeline::create();
    Timeline* visibility = Timeline::create();
    Timeline* order = Timeline::create();
    for (Timeline* timeline : {anchors, visibility, order}) timeline->setActionTag(1);
    for (int index : {0, 10}) {
        AnchorPointFrame* anchor = AnchorPointFrame::create();
        anchor->setFrameIndex(index);
        anchor->setAnchorPoint(index == 0 ? ge::Vec2(0, 0) : ge::Vec2(1, 1));
        anchors->addFrame(anchor);
        VisibleFrame* visible = VisibleFrame::create();
        visible->setFrameIndex(index);
        visible->setVisible(index == 0);
        visibility->addFrame(visible);
        ZOrderFrame* z = ZOrderFrame::create();
        z->setFrameIndex(index);
        z->setZOrder(index == 0 ? 1 : 9);
        order->addFrame(z);
    }
    for (Timeline* timeline : {anchors, visibility, order}) a->addTimeline(timeline);
    start(a)->gotoFrameAndPlay(0, false);
    ticks(5);
    EXPECT_FLOAT_EQ(child->getPosition().x, 50.0f);
    EXPECT_EQ(child->getAnchorPoint(), ge::Vec2(0, 0));
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->getLocalZOrder(), 1);
    ticks(5);
    EXPECT_EQ(child->getAnchorPoint(), ge::Vec2(1, 1));
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(child->getLocalZOrder(), 9);
}

TEST_F(TimelineTest, SpeedTwoStillRaisesASkippedEventFrame) {
    ActionTimeline* a = ActionTimeline::create();
    a->setDuration(20);
    a->setTimeSpeed(2.0f);
    Timeline* events = Timeline::create();
    events->setActionTag(1);
    for (int index : {0, 3, 15}) {
        EventFrame* frame = EventFrame::create();
        frame->setFrameIndex(index);
        frame->setEvent("e" + std::to_string(index));
        events->addFrame(frame);
    }
    a->addTimeline(events);
    std::vector<std::string> raised;
    a->setFrameEventCallFunc([&](Frame* f) { raised.push_back(static_cast<EventFrame*>(f)->getEvent()); });
    start(a)->gotoFrameAndPlay(0, false);
    raised.clear();  // the jump to 0 enters frame 0
    ticks(2);        // frames 2, then 4: frame 3 is passed over
    EXPECT_EQ(raised, (std::vector<std::string>{"e3"}));
    EXPECT_EQ(a->getCurrentFrame(), 4);
}

// An attack read from a node file: "step" at 2, "hit" at 6, "end" at 10 of
// a looping action of 12 frames, played from 0. Each event is raised once
// a loop, in frame order, at its frame or, when a tick passes over it, at
// the first frame after; never before its frame.
TEST_F(TimelineTest, EventFramesOfAFileRaiseOnceALoopInOrderAndNeverEarly) {
    CsbWriter w;
    write("attack.csb", w.finish(w.singleNode(), w.action(12, 1.0f, {w.eventTimeline(1, {{2, "step"},
                                                                                      {6, "hit"},
                                                                                      {10, "end"}})})));
    const struct {
        float speed;
        int ticks;  // two loops
        std::vector<std::string> raised;
    } cases[] = {
        {1.0f, 2 * 13, {"step@2", "hit@6", "end@10", "step@2", "hit@6", "end@10"}},
        {4.0f, 2 * 4, {"step@4", "hit@8", "end@12", "step@4", "hit@8", "end@12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        ActionTimeline* a = ActionTimelineCache::getInstance()->createAction("attack.csb");
        ASSERT_NE(a, nullptr);
        a->setTimeSpeed(c.speed);
        std::vector<std::string> raised;
        a->setFrameEventCallFunc([&](Frame* f) {
            raised.push_back(static_cast<EventFrame*>(f)->getEvent() + "@" + std::to_string(a->getCurrentFrame()));
        });
        start(a)->gotoFrameAndPlay(0, true);
        ticks(c.ticks);
        EXPECT_EQ(raised, c.raised);
        a->stop();
    }
}

// Every way a timeline is played, and the events each raises. One attack
// of 12 frames: "walk" at 0, "step" at 4, "turn" at 6, "swing" at 9, "land"
// at 10. Each raised event is noted with the frame playback is at, "|" is a
// call of the last-frame function. A played section raises only its own
// frames' events; a jump raises only an event exactly at the frame it lands
// on; a tick past the end of a loop plays to the end frame, then the loop
// starts again at its start frame.
TEST_F(TimelineTest, EventsOfEveryWayATimelineIsPlayed) {
    CsbWriter w;
    write("attack.csb",
          w.finish(w.singleNode(),
                   w.action(12, 1.0f,
                            {w.eventTimeline(1, {{0, "walk"}, {4, "step"}, {6, "turn"}, {9, "swing"}, {10, "land"}}),
                             w.positionTimeline(1, {{0, 0}, {12, 120}})})));
    // A step of the script: `count` ticks of `frames` frames each, or a call.
    struct Op {
        int count = 0;
        float frames = 1.0f;
        std::function<void(ActionTimeline*)> call;
    };
    const auto tick = [](int count, float frames = 1.0f) { return Op{count, frames, nullptr}; };
    const auto call = [](std::function<void(ActionTimeline*)> f) { return Op{0, 0.0f, std::move(f)}; };
    const auto setFrame = [&](int frame) { return call([frame](ActionTimeline* a) { a->setCurrentFrame(frame); }); };
    using Play = std::function<void(ActionTimeline*)>;
    const auto play = [](int start, int end, bool loop) -> Play {
        return [=](ActionTimeline* a) { a->gotoFrameAndPlay(start, end, loop); };
    };
    const struct Row {
        const char* way;
        Play start;
        float speed;
        std::vector<Op> ops;
        const char* raised;
        Play onFirstLastFrame = nullptr;  // what the last-frame function does the first time
    } rows[] = {
        {"whole, looping", play(0, 12, true), 1.0f, {tick(26)},
         "walk@0 step@4 turn@6 swing@9 land@10 | walk@0 step@4 turn@6 swing@9 land@10 | walk@0"},
        {"whole, once", play(0, 12, false), 1.0f, {tick(16)}, "walk@0 step@4 turn@6 swing@9 land@10 |"},
        {"whole, from frame 7", [](ActionTimeline* a) { a->gotoFrameAndPlay(0, 12, 7, true); }, 1.0f, {tick(10)},
         "swing@9 land@10 | walk@0 step@4"},
        {"whole, speed 4", play(0, 12, true), 4.0f, {tick(8)},
         "walk@0 step@4 turn@8 swing@12 land@12 | walk@0 step@4 turn@8 swing@12 land@12 | walk@0"},
        {"section 0-8, looping", play(0, 8, true), 1.0f, {tick(20)}, "walk@0 step@4 turn@6 | walk@0 step@4 turn@6 | walk@0"},
        {"section 0-8, speed 1.5", play(0, 8, true), 1.5f, {tick(12)},
         "walk@0 step@4 turn@6 | walk@0 step@4 turn@6 | walk@0"},
        {"section 0-8, speed 3", play(0, 8, true), 3.0f, {tick(6)},
         "walk@0 step@6 turn@6 | walk@0 step@6 turn@6 | walk@0"},
        {"section 4-9, looping", play(4, 9, true), 1.0f, {tick(12)},
         "step@4 turn@6 swing@9 | step@4 turn@6 swing@9 | step@4"},
        {"section 5-10, once", play(5, 10, false), 1.0f, {tick(9)}, "turn@6 swing@9 land@10 |"},
        {"hitch inside a loop", play(0, 12, true), 1.0f, {tick(2), tick(1, 9.0f), tick(2)},
         "walk@0 step@11 turn@11 swing@11 land@11 | walk@0"},
        {"hitch across a section's end", play(0, 8, true), 1.0f, {tick(6), tick(1, 5.0f), tick(1)},
         "walk@0 step@4 turn@6 | walk@0"},
        {"hitch of 2.5 loops", play(0, 12, true), 1.0f, {tick(2), tick(1, 32.0f), tick(4)},
         "walk@0 step@12 turn@12 swing@12 land@12 | walk@0 step@4"},
        {"jump back while playing (8 to 4)", play(0, 12, true), 1.0f, {tick(8), setFrame(4), tick(6)},
         "walk@0 step@4 turn@6 step@4 turn@6 swing@9 land@10"},
        {"jump forward while playing (2 to 8)", play(0, 12, true), 1.0f, {tick(2), setFrame(8), tick(3)},
         "walk@0 swing@9 land@10"},
        {"jump back, paused, then on", play(0, 12, true), 1.0f,
         {tick(8), call([](ActionTimeline* a) { a->gotoFrameAndPause(5); }), tick(2),
          call([](ActionTimeline* a) { a->resume(); }), tick(2)},
         "walk@0 step@4 turn@6 turn@6"},
        {"replay from another section's frame", play(0, 12, true), 1.0f,
         {tick(8), call([](ActionTimeline* a) { a->gotoFrameAndPlay(4, 10, false); }), tick(8)},
         "walk@0 step@4 turn@6 step@4 turn@6 swing@9 land@10 |"},
        {"the last-frame function plays a section once", play(4, 10, false), 1.0f, {tick(16)},
         "step@4 turn@6 swing@9 land@10 | walk@0 step@4 turn@6 |", play(0, 8, false)},
        {"the last-frame function loops a section", play(9, 10, false), 1.0f, {tick(12)},
         "swing@9 land@10 | walk@0 step@4 | walk@0 step@4 | walk@0", play(0, 4, true)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.way);
        ActionTimeline* a = ActionTimelineCache::getInstance()->createAction("attack.csb");
        ASSERT_NE(a, nullptr);
        a->setTimeSpeed(row.speed);
        std::string raised;
        const auto note = [&](const std::string& what) { raised += (raised.empty() ? "" : " ") + what; };
        a->setFrameEventCallFunc([&](Frame* f) {
            note(static_cast<EventFrame*>(f)->getEvent() + "@" + std::to_string(a->getCurrentFrame()));
        });
        bool first = true;
        a->setLastFrameCallFunc([&] {
            note("|");
            if (first && row.onFirstLastFrame) row.onFirstLastFrame(a);
            first = false;
        });
        start(a);
        row.start(a);
        for (const Op& op : row.ops) {
            if (op.call) op.call(a);
            for (int i = 0; i < op.count; ++i) a->step(op.frames * kTick);
        }
        EXPECT_EQ(raised, row.raised);
        a->stop();
        action = nullptr;
    }
    // A timeline of one event frame, at the start: each loop jumps back onto
    // it, and each loop raises it.
    write("pulse.csb", w.finish(w.singleNode(), w.action(3, 1.0f, {w.eventTimeline(1, {{0, "pulse"}})})));
    ActionTimeline* pulse = ActionTimelineCache::getInstance()->createAction("pulse.csb");
    ASSERT_NE(pulse, nullptr);
    int pulses = 0;
    pulse->setFrameEventCallFunc([&](Frame*) { ++pulses; });
    start(pulse)->gotoFrameAndPlay(0, true);
    ticks(3 * 4);
    EXPECT_EQ(pulses, 1 + 3) << "the first jump, then one a loop";
}

TEST_F(TimelineTest, LoopCallsTheLastFrameListenerOnEveryWrap) {
    ActionTimeline* a = ActionTimeline::create();
    a->setDuration(4);
    a->addTimeline(positions({{0, 0}, {4, 40}}));
    int wraps = 0;
    a->setLastFrameCallFunc([&] { ++wraps; });
    start(a)->gotoFrameAndPlay(0);
    ticks(5 * 3);
    EXPECT_EQ(wraps, 3);
    EXPECT_TRUE(a->isPlaying());
}

TEST_F(TimelineTest, PauseBetweenKeyFramesAppliesTheShare) {
    ActionTimeline* a = ActionTimeline::create();
    a->setDuration(60);
    a->addTimeline(positions({{20, 0}, {40, 100}}));
    a->gotoFrameAndPause(30);  // no target yet: numbers only
    EXPECT_EQ(child->getPosition().x, 0.0f);
    EXPECT_EQ(a->getCurrentFrame(), 30);
    start(a)->gotoFrameAndPause(30);
    EXPECT_FLOAT_EQ(child->getPosition().x, 50.0f);
    EXPECT_FALSE(a->isPlaying());
    ge::test::LogCapture log;
    a->setCurrentFrame(70);
    EXPECT_TRUE(log.contains("frame index is not between start frame and end frame"));
}

TEST_F(TimelineTest, NodesAndTimelinesLetGoWhilePlaying) {
    ActionTimeline* a = ActionTimeline::create();
    a->setDuration(10);
    Timeline* moving = positions({{0, 0}, {10, 100}});
    a->addTimeline(moving);
    start(a)->gotoFrameAndPlay(0);
    ticks(2);
    // The bound node leaves the tree and is freed by its parent; the
    // timeline still holds it until the action stops.
    child->removeFromParent();
    child = nullptr;
    ticks(3);
    EXPECT_FLOAT_EQ(moving->getNode()->getPosition().x, 50.0f);
    // A listener that removes its own timeline and stops the action.
    Timeline* events = Timeline::create();
    events->setActionTag(1);
    EventFrame* frame = EventFrame::create();
    frame->setFrameIndex(7);
    events->addFrame(frame);
    a->addTimeline(events);
    a->setFrameEventCallFunc([&](Frame*) {
        a->removeTimeline(events);
        a->stop();
    });
    ticks(4);
    EXPECT_EQ(a->getTimelines().size(), 1u);
    EXPECT_EQ(moving->getNode(), nullptr) << "stopping lets the node go";
    a->removeTimeline(Timeline::create());  // never added: nothing
    Timeline::create()->gotoFrame(3);       // no frames: nothing
    action = nullptr;
}

TEST_F(TimelineTest, FramesOnEntering) {
    // Defaults of frames made without values, colour tween truncation, and
    // clones that copy values but not the node.
    ScaleFrame* scale = ScaleFrame::create();
    scale->setNode(child);
    child->setScale(3);
    scale->onEnter(nullptr, 0);
    EXPECT_EQ(child->getScaleX(), 1.0f);
    ColorFrame* from = ColorFrame::create();
    ColorFrame* to = ColorFrame::create();
    from->setAlpha(200);
    to->setAlpha(100);
    to->setColor(ge::Color3B(0, 0, 0));
    from->setNode(child);
    from->onEnter(to, 0);
    from->apply(0.5f);
    EXPECT_EQ(child->getOpacity(), 150);
    EXPECT_EQ(child->getColor().r, 127) << "127.5 truncated";
    PositionFrame* position = PositionFrame::create();
    position->setFrameIndex(7);
    position->setTween(false);
    position->setNode(child);
    auto* copy = static_cast<PositionFrame*>(position->clone());
    EXPECT_EQ(copy->getFrameIndex(), 7u);
    EXPECT_FALSE(copy->isTween());
    EXPECT_EQ(copy->getNode(), nullptr);
    EventFrame* event = EventFrame::create();
    event->setFrameIndex(5);
    int raised = 0;
    ActionTimeline* a = ActionTimeline::create();
    Timeline* t = Timeline::create();
    t->addFrame(event);
    a->addTimeline(t);
    a->addTimeline(t);
    EXPECT_EQ(a->getTimelines().size(), 1u) << "added twice, kept once";
    a->setFrameEventCallFunc([&](Frame*) { ++raised; });
    event->onEnter(nullptr, 4);
    EXPECT_EQ(raised, 0) << "entered before its own frame";
    event->onEnter(nullptr, 5);
    EXPECT_EQ(raised, 1);
}

TEST_F(TimelineTest, JsonAndDocumentDefaults) {
    // One position timeline each, frames without "tween" / tween, no speed.
    write("t.json", R"({"action":{"duration":10,"timelines":[{"frameType":"PositionFrame","actionTag":1,
        "frames":[{"frameIndex":0,"x":0,"y":0},{"frameIndex":10,"x":100,"y":0}]},
        {"frameType":"ColorFrame","actionTag":1,"frames":[{"frameIndex":0,"red":10}]}]}})");
    CsbWriter w;
    write("t.csb", w.finish(w.singleNode(), w.action(10, -1.0f, {w.positionTimeline(1, {{0, 0}, {10, 100}})})));
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    ActionTimeline* fromJson = cache->createAction("t.json");
    ActionTimeline* fromCsb = cache->createAction("t.csb");
    ASSERT_NE(fromJson, nullptr);
    ASSERT_NE(fromCsb, nullptr);
    const struct {
        const char* form;
        ActionTimeline* action;
        float speed;
        bool tween;
    } cases[] = {{"json", fromJson, 1.0f, false}, {"csb", fromCsb, 0.0f, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.action->getTimeSpeed(), c.speed) << c.form;
        EXPECT_EQ(c.action->getTimelines().at(0)->getFrames().at(0)->isTween(), c.tween) << c.form;
    }
    auto* colour = static_cast<ColorFrame*>(fromJson->getTimelines().at(1)->getFrames().at(0));
    EXPECT_EQ(colour->getAlpha(), 0) << "no \"alpha\": transparent";
    EXPECT_EQ(cache->createAction("t.JSON"), nullptr);
    // Speed 0 does not advance.
    start(fromCsb)->gotoFrameAndPlay(0);
    ticks(5);
    EXPECT_EQ(fromCsb->getCurrentFrame(), 0);
}

TEST_F(TimelineTest, CacheReadsOnceAndHandsOutClones) {
    const std::string path = write("once.json", R"({"action":{"duration":5,"timelines":[{"frameType":"VisibleFrame",
        "actionTag":1,"frames":[{"frameIndex":0,"value":true}]}]}})");
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    ActionTimeline* first = cache->createActionFromJson("once.json");
    std::filesystem::remove(path);
    ActionTimeline* second = cache->createActionFromJson("once.json");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->getDuration(), 5);
    EXPECT_EQ(second->getTimelines().size(), 1u);
    EXPECT_NE(first->getTimelines().at(0), second->getTimelines().at(0)) << "timelines are cloned too";
    EXPECT_EQ(cache->loadAnimationActionWithContent("once.json", "{}")->getDuration(), 5) << "cached content wins";
}

TEST_F(TimelineTest, RefusedTimelineFiles) {
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    ge::test::LogCapture log;
    write("broken.json", "{\"action\": ");
    EXPECT_EQ(cache->createActionFromJson("broken.json"), nullptr);
    EXPECT_TRUE(log.contains("broken.json: studio: timeline file does not parse: "));
    // A node file that does not parse is named the same way (by its full path).
    write("broken-node.json", "{\"nodeTree\": ");
    ge::CSLoader::getInstance()->createNode("broken-node.json");
    EXPECT_TRUE(log.contains("broken-node.json: studio: node file does not parse: ")) << "node file";
    write("broken.json", R"({"action":{"duration":3}})");
    ActionTimeline* fixed = cache->createActionFromJson("broken.json");
    ASSERT_NE(fixed, nullptr) << "a failed parse is not cached";
    EXPECT_EQ(fixed->getDuration(), 3);

    write("order.json", R"({"action":{"duration":-4,"timelines":[
        {"frameType":"PositionFrame","actionTag":1,"frames":[{"frameIndex":10},{"frameIndex":2}]},
        {"frameType":"PositionFrame","actionTag":2,"frames":[{"frameIndex":3},{"frameIndex":3}]},
        {"frameType":"PositionFrame","actionTag":3,"frames":[{"frameIndex":-1},{"frameIndex":4}]},
        {"frameType":"PositionFrame","actionTag":4,"frames":[{"frameIndex":1},{"frameIndex":4}]}]}})");
    log.clear();
    ActionTimeline* ordered = cache->createActionFromJson("order.json");
    ASSERT_NE(ordered, nullptr);
    EXPECT_EQ(ordered->getDuration(), 0);
    ASSERT_EQ(ordered->getTimelines().size(), 1u) << "out of order, at one index, negative: left out";
    EXPECT_EQ(ordered->getTimelines().at(0)->getActionTag(), 4);
    EXPECT_TRUE(log.contains("out of order"));
    EXPECT_TRUE(log.contains("negative duration"));

    // Frames a script puts out of order: playing and seeking end.
    ActionTimeline* a = ActionTimeline::create();
    a->setDuration(30);
    a->addTimeline(positions({{20, 0}, {5, 10}, {10, 30}}));
    start(a)->gotoFrameAndPlay(0);
    ticks(40);
    a->gotoFrameAndPause(12);
}

}  // namespace

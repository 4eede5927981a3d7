// Every interval action over a table: the state at progress 0, a midpoint and
// 1, an independent clone, and a reverse that brings the node back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ActionFixture.h"
#include "actions/ActionCatmullRom.h"
#include "actions/ActionEase.h"
#include "actions/ActionInterval.h"

namespace {

using namespace ge;

// The node properties the actions touch.
struct State {
    // The two rotation fields are kept apart because a node stores one angle per axis; a plain
    // rotation sets both to the same value.
    float x, y, scaleX, scaleY, rotX, rotY, skewX, skewY;
    int opacity, r, g, b;
    bool visible;
    float width, height;
};

// The values are matched to the fields by position, so the order here and in start() has to follow
// the declaration of State.
State read(const Node* n) {
    const Color3B& c = n->getColor();
    return {n->getPositionX(), n->getPositionY(), n->getScaleX(),     n->getScaleY(),
            n->getRotationSkewX(), n->getRotationSkewY(), n->getSkewX(), n->getSkewY(),
            n->getOpacity(),   c.r, c.g, c.b, n->isVisible(), n->getContentSize().width,
            n->getContentSize().height};
}

// The start state of ActionFixture::makeNode with some fields changed.
State start() { return {10, 20, 1, 1, 30, 30, 0, 0, 200, 100, 100, 100, true, 40, 30}; }
// A row names only the fields its action changes. The others keep their start values and are
// compared as well, so an action that touches a property it should leave alone fails too.
State with(std::function<void(State&)> change) {
    State s = start();
    change(s);
    return s;
}

// Measures are compared with a small tolerance, while opacity, colour and visibility have to match
// exactly.
void expectState(const State& want, const State& got, const std::string& where) {
    SCOPED_TRACE(where);
    const float tol = 1e-3f;
    EXPECT_NEAR(want.x, got.x, tol);
    EXPECT_NEAR(want.y, got.y, tol);
    EXPECT_NEAR(want.scaleX, got.scaleX, tol);
    EXPECT_NEAR(want.scaleY, got.scaleY, tol);
    EXPECT_NEAR(want.rotX, got.rotX, tol);
    EXPECT_NEAR(want.rotY, got.rotY, tol);
    EXPECT_NEAR(want.skewX, got.skewX, tol);
    EXPECT_NEAR(want.skewY, got.skewY, tol);
    EXPECT_EQ(want.opacity, got.opacity);
    EXPECT_EQ(want.r, got.r);
    EXPECT_EQ(want.g, got.g);
    EXPECT_EQ(want.b, got.b);
    EXPECT_EQ(want.visible, got.visible);
    EXPECT_NEAR(want.width, got.width, tol);
    EXPECT_NEAR(want.height, got.height, tol);
}

struct Row {
    std::string name;
    // Builds a new action on each call, so no test inherits the progress of another.
    std::function<ActionInterval*()> make;
    State at0;
    // A progress from 0 to 1 that goes straight to update, not a time in seconds.
    float mid;
    State atMid;
    State at1;
    // If false, reverse() has to return null.
    bool reversible;
    // Where the reverse leaves the node after the action; unset means back at the start.
    std::function<State()> afterReverse = nullptr;
};

BezierConfig curve(Vec2 c1, Vec2 c2, Vec2 end) {
    BezierConfig config;
    config.controlPoint_1 = c1;
    config.controlPoint_2 = c2;
    config.endPosition = end;
    return config;
}

PointArray* points(std::initializer_list<Vec2> list) {
    PointArray* array = PointArray::create();
    for (const Vec2& p : list) array->addControlPoint(p);
    return array;
}

std::vector<Row> rows() {
    // Positions are absolute, starting from (10, 20). JumpBy at 0.5 is halfway along x, 10 + 20 =
    // 30, and at the top of its jump, 20 + 10 = 30. BezierBy at 0.5 weighs its two control points
    // with 0.375 each and the end with 0.125, so it has moved by (37.5 + 12.5, 37.5 + 37.5) = (50,
    // 75), to (60, 95).
    auto pos = [](float x, float y) { return with([=](State& s) { s.x = x; s.y = y; }); };
    // The start angle is 30. RotateTo 350 takes the shorter way, 40 degrees backwards, so it
    // passes 10 and ends at -10 instead of 350.
    auto rot = [](float a) { return with([=](State& s) { s.rotX = s.rotY = a; }); };
    // The start scale is 1, so the factors of ScaleBy are also its end values.
    auto scale = [](float x, float y) { return with([=](State& s) { s.scaleX = x; s.scaleY = y; }); };
    auto skew = [](float x, float y) { return with([=](State& s) { s.skewX = x; s.skewY = y; }); };
    // The opacity is a whole number with the fraction cut off: FadeIn at 0.5 is 200 + 55 / 2 =
    // 227.5, stored as 227.
    auto alpha = [](int o) { return with([=](State& s) { s.opacity = o; }); };
    // TintBy adds to the start colour of 100 per channel, so half of (50, -50, 20) gives (125, 75,
    // 110).
    auto tint = [](int r, int g, int b) { return with([=](State& s) { s.r = r; s.g = g; s.b = b; }); };
    auto size = [](float w, float h) { return with([=](State& s) { s.width = w; s.height = h; }); };
    // Two blinks in 1 s last 0.5 s each. Progress 0.4 is 0.8 of the first one, in its visible
    // half, while progress 0 is in the hidden half.
    auto shown = [](bool v) { return with([=](State& s) { s.visible = v; }); };
    State s0 = start();
    // For compositions the progress covers the whole length. Sequence at 0.75 of 2 s is 1.5 s in:
    // the move is done and the rotation is half done, 30 + 45 = 75. Repeat at 0.5 has made 1.5 of
    // 3 runs, so x is 10 + 15 = 25. The tension of 0 gives the cardinal splines a wider bend than
    // the Catmull-Rom ones, hence 18.75 against 19.375 at the same progress. The eased moves cover
    // 100, so their midpoint is 10 plus 100 times the curve's value at 0.5.
    return {
        {"MoveBy", [] { return MoveBy::create(2, Vec2(30, -10)); }, s0, 0.5f, pos(25, 15), pos(40, 10), true},
        {"MoveTo", [] { return MoveTo::create(2, Vec2(50, 60)); }, s0, 0.5f, pos(30, 40), pos(50, 60), false},
        {"JumpBy", [] { return JumpBy::create(1, Vec2(40, 0), 10, 1); }, s0, 0.5f, pos(30, 30), pos(50, 20), true},
        {"JumpTo", [] { return JumpTo::create(1, Vec2(0, 0), 10, 1); }, s0, 0.5f, pos(5, 20), pos(0, 0), false},
        {"BezierBy", [] { return BezierBy::create(1, curve({0, 100}, {100, 100}, {100, 0})); }, s0, 0.5f,
         pos(60, 95), pos(110, 20), true},
        {"BezierTo", [] { return BezierTo::create(1, curve({10, 120}, {110, 120}, {110, 20})); }, s0, 0.5f,
         pos(60, 95), pos(110, 20), false},
        {"ScaleTo", [] { return ScaleTo::create(1, 3); }, s0, 0.5f, scale(2, 2), scale(3, 3), false},
        {"ScaleBy", [] { return ScaleBy::create(1, 2, 4); }, s0, 0.5f, scale(1.5f, 2.5f), scale(2, 4), true},
        {"RotateTo", [] { return RotateTo::create(1, 90); }, s0, 0.5f, rot(60), rot(90), false},
        {"RotateTo short way", [] { return RotateTo::create(1, 350); }, s0, 0.5f, rot(10), rot(-10), false},
        {"RotateBy", [] { return RotateBy::create(1, 90); }, s0, 0.5f, rot(75), rot(120), true},
        {"SkewTo", [] { return SkewTo::create(1, 10, 20); }, s0, 0.5f, skew(5, 10), skew(10, 20), false},
        {"SkewBy", [] { return SkewBy::create(1, 10, -20); }, s0, 0.5f, skew(5, -10), skew(10, -20), true},
        {"ResizeTo", [] { return ResizeTo::create(1, Size(80, 60)); }, s0, 0.5f, size(60, 45), size(80, 60), false},
        {"ResizeBy", [] { return ResizeBy::create(1, Size(10, -10)); }, s0, 0.5f, size(45, 25), size(50, 20), true},
        {"FadeTo", [] { return FadeTo::create(1, 100); }, s0, 0.5f, alpha(150), alpha(100), false},
        {"FadeIn", [] { return FadeIn::create(1); }, s0, 0.5f, alpha(227), alpha(255), true},
        {"FadeOut", [] { return FadeOut::create(1); }, s0, 0.5f, alpha(100), alpha(0), true},
        {"TintTo", [] { return TintTo::create(1, 200, 0, 50); }, s0, 0.5f, tint(150, 50, 75), tint(200, 0, 50), false},
        {"TintBy", [] { return TintBy::create(1, 50, -50, 20); }, s0, 0.5f, tint(125, 75, 110), tint(150, 50, 120),
         true},
        // Hidden in the first half of each blink; visible again once stopped.
        {"Blink", [] { return Blink::create(1, 2); }, shown(false), 0.4f, shown(true), s0, true},
        {"DelayTime", [] { return DelayTime::create(1); }, s0, 0.5f, s0, s0, true},
        {"Sequence", [] { return Sequence::create(MoveBy::create(1, Vec2(10, 0)), RotateBy::create(1, 90), nullptr); },
         s0, 0.75f, with([](State& s) { s.x = 20; s.rotX = s.rotY = 75; }),
         with([](State& s) { s.x = 20; s.rotX = s.rotY = 120; }), true},
        {"Spawn", [] { return Spawn::create(MoveBy::create(1, Vec2(10, 0)), RotateBy::create(2, 90), nullptr); }, s0,
         0.5f, with([](State& s) { s.x = 20; s.rotX = s.rotY = 75; }),
         with([](State& s) { s.x = 20; s.rotX = s.rotY = 120; }), true},
        {"Repeat", [] { return Repeat::create(MoveBy::create(1, Vec2(10, 0)), 3); }, s0, 0.5f, pos(25, 20),
         pos(40, 20), true},
        // Plays the move from its end back to its start; its reverse is the
        // move forwards again.
        {"ReverseTime", [] { return ReverseTime::create(MoveBy::create(1, Vec2(10, 0))); }, pos(20, 20), 0.5f,
         pos(15, 20), s0, true, [] { return with([](State& s) { s.x = 20; }); }},
        // A quarter of the way is the middle of the first of two segments.
        {"CardinalSplineTo", [] { return CardinalSplineTo::create(1, points({{10, 20}, {30, 40}, {50, 20}}), 0); },
         s0, 0.25f, pos(18.75f, 31.25f), pos(50, 20), true},
        {"CardinalSplineBy", [] { return CardinalSplineBy::create(1, points({{0, 0}, {20, 20}, {40, 0}}), 0); }, s0,
         0.25f, pos(18.75f, 31.25f), pos(50, 20), true},
        {"CatmullRomTo", [] { return CatmullRomTo::create(1, points({{10, 20}, {30, 40}, {50, 20}})); }, s0, 0.25f,
         pos(19.375f, 30.625f), pos(50, 20), true},
        {"CatmullRomBy", [] { return CatmullRomBy::create(2, points({{0, 0}, {20, 20}, {40, 0}})); }, s0, 0.75f,
         pos(40.625f, 30.625f), pos(50, 20), true},
        {"EaseSineIn", [] { return EaseSineIn::create(MoveBy::create(1, Vec2(100, 0))); }, s0, 0.5f,
         pos(10 + 100 * 0.292893219f, 20), pos(110, 20), true},
        {"EaseBackOut", [] { return EaseBackOut::create(MoveBy::create(1, Vec2(100, 0))); }, s0, 0.5f,
         pos(10 + 100 * 1.0876975f, 20), pos(110, 20), true},
        {"EaseIn rate 3", [] { return EaseIn::create(MoveBy::create(1, Vec2(100, 0)), 3); }, s0, 0.5f,
         pos(22.5f, 20), pos(110, 20), true},
        {"EaseElasticOut", [] { return EaseElasticOut::create(MoveBy::create(1, Vec2(100, 0))); }, s0, 0.5f,
         pos(10 + 101.5625f, 20), pos(110, 20), true},
    };
}

class PropertyActionsTest : public actiontest::ActionFixture {};

// Takes an action through its whole life with progress values in place of frames. Either state
// pointer may be null when the caller has no use for it; the end state is left on the node for the
// caller to read.
void play(ActionInterval* action, Node* node, float mid, State* at0, State* atMid) {
    action->startWithTarget(node);
    action->update(0.0f);
    // Has to be read before the next update overwrites the node.
    if (at0) *at0 = read(node);
    action->update(mid);
    if (atMid) *atMid = read(node);
    action->update(1.0f);
    // Part of the end state depends on this call: Blink makes the node visible again only when it
    // is stopped.
    action->stop();
}

TEST_F(PropertyActionsTest, StatesAtZeroMidpointAndEnd) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        // Each row gets an untouched node, as the expected states all count from start().
        Node* node = makeNode();
        ActionInterval* action = row.make();
        ASSERT_NE(action, nullptr);
        State at0, atMid;
        play(action, node, row.mid, &at0, &atMid);
        expectState(row.at0, at0, "t = 0");
        expectState(row.atMid, atMid, "midpoint");
        expectState(row.at1, read(node), "t = 1");
    }
}

TEST_F(PropertyActionsTest, ClonesRunTheSameAndIndependently) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        ActionInterval* original = row.make();
        // Cloned before the original has run, so the copy can take over only its settings.
        ActionInterval* copy = original->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, original);
        EXPECT_FLOAT_EQ(copy->getDuration(), original->getDuration());

        // Running the copy leaves the original unstarted; the original then
        // does the same on its own node.
        Node* first = makeNode();
        State mid;
        play(copy, first, row.mid, nullptr, &mid);
        // A target here would mean that starting the copy had also started the original.
        EXPECT_EQ(original->getTarget(), nullptr);
        expectState(row.atMid, mid, "clone at midpoint");
        expectState(row.at1, read(first), "clone at end");

        Node* second = makeNode();
        // The original runs second and on another node, so anything the copy had changed in shared
        // data, such as a list of spline points, would show in its end state.
        play(original, second, row.mid, nullptr, nullptr);
        expectState(row.at1, read(second), "original at end");
    }
}

TEST_F(PropertyActionsTest, ReversesUndoTheAction) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        ActionInterval* action = row.make();
        // Taken before the action has a target. A reverse that depends on the start state, like
        // the one of FadeOut returning to 200, must find it out later.
        ActionInterval* back = action->reverse();
        // Most actions with an absolute goal cannot know where to return to. The spline ones can,
        // because their points include the start, which is (10, 20) in these rows.
        if (!row.reversible) {
            EXPECT_EQ(back, nullptr);
            continue;
        }
        ASSERT_NE(back, nullptr);
        EXPECT_FLOAT_EQ(back->getDuration(), action->getDuration());
        Node* node = makeNode();
        play(action, node, row.mid, nullptr, nullptr);
        // Runs on the same node without a reset, so the reverse starts from wherever the action
        // left it.
        play(back, node, row.mid, nullptr, nullptr);
        // Only the ReverseTime row sets its own end state: its action finishes at the start, and
        // the reverse then moves the node away to x = 20.
        expectState(row.afterReverse ? row.afterReverse() : start(), read(node), "after the reverse");
    }
}

}  // namespace

// Playing armature movements: the first pose, movement and frame events,
// bone matrices through tweens, playlists and speed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "ArmatureNodeFixture.h"

namespace ge::test {
namespace {

using studio::Armature;
using studio::MovementEventType;

// A quarter turn in radians, the unit of the skews.
constexpr float kHalfPi = 1.5707963f;

// Every movement event with the movement playing when it was delivered.
struct EventLog {
    // The name is the movement the event is about, and current is the one the player reports at
    // delivery. They differ when a playlist has already moved on: the end of "a" can arrive while
    // "b" is current.
    struct Entry {
        MovementEventType type;
        std::string name;
        std::string current;
        // Number of the step() update that delivered the event, counted from 1; 0 means it came
        // before the first update, for instance from play itself.
        int update;
    };
    std::vector<Entry> movements;
    // Event name, index of the key frame that carries it, and the frame the player had reached at
    // delivery.
    std::vector<std::tuple<std::string, int, int>> frames;
    std::vector<std::string> order;  // "frame:<event>" and "movement:<type>"
    int update = 0;

    // Both listeners keep the log's address, so the log must stay where it is and outlive every
    // later update of the armature. Movement and frame events go to separate lists for exact
    // checks and also into one common list, which is the only place their relative order can be
    // seen.
    void listen(Armature* armature) {
        auto* player = armature->getAnimation();
        player->setMovementEventCallFunc([this, player](Armature*, MovementEventType type, const std::string& name) {
            movements.push_back({type, name, player->getCurrentMovementID(), update});
            // The type converts to a number, and the expected strings in the tests rely on it:
            // Started reads 0 and Completed reads 1.
            order.push_back("movement:" + std::to_string(type));
        });
        player->setFrameEventCallFunc([this](studio::Bone*, const std::string& event, int keyFrame, int current) {
            frames.emplace_back(event, keyFrame, current);
            order.push_back("frame:" + event);
        });
    }
    // Counts before updating, so an event raised inside the k-th update is logged with k.
    void step(Armature* armature, int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) {
            ++update;
            armature->update(dt);
        }
    }
};

// Neither play nor update is called here, so the pose checked is the one create leaves behind. The
// body's only key sets x 3, y 2 and display 1, which is the second entry of its list.
TEST_F(ArmatureNodeTest, AfterInitEveryBoneShowsTheFirstFrameOfTheFirstMovement) {
    registerTexture("body", 4, 8);
    registerArmature("pose",
                     {bone("body", "", 0, 0, 0, {"body.png", "arm.png"}), bone("arm", "body", 4, 0, 1, {"arm.png"}),
                      bone("tail", "", 0, 0, 2, {"arm.png"})},
                     {movement("idle", 10, 0, true, {track("body", {{0, 3, 2, 0, 1}}), track("arm", {{0, 1}})})});
    Armature* armature = Armature::create("pose");
    ASSERT_TRUE(armature);
    EXPECT_EQ(armature->getName(), "pose");
    EXPECT_EQ(armature->getBoneDic().size(), 3u);
    studio::Bone* body = armature->getBone("body");
    EXPECT_EQ(body->getDisplayManager()->getCurrentDisplayIndex(), 1);
    EXPECT_FLOAT_EQ(body->getTweenData()->x, 3);
    EXPECT_FLOAT_EQ(body->getTweenData()->y, 2);
    EXPECT_EQ(armature->getBone("arm")->getDisplayManager()->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(armature->getBone("arm")->getParentBone(), body);
    // A bone without a track in the first movement shows nothing.
    EXPECT_EQ(armature->getBone("tail")->getDisplayRenderNode(), nullptr);
    // -1 is the index of a bone that shows nothing; the bone itself still exists and counts among
    // the three above.
    EXPECT_EQ(armature->getBone("tail")->getDisplayManager()->getCurrentDisplayIndex(), -1);
}

TEST_F(ArmatureNodeTest, WalkStartsAfterItsTransitionAndCompletesAfterItsFrames) {
    registerHero();
    Armature* hero = Armature::create("hero");
    ASSERT_TRUE(hero);
    EventLog log;
    log.listen(hero);
    hero->getAnimation()->play("walk");
    EXPECT_EQ(hero->getAnimation()->getCurrentMovementID(), "walk");
    // Five more updates than the 15 needed, so a repeated or late event would break the count of
    // two.
    log.step(hero, 20);
    ASSERT_EQ(log.movements.size(), 2u);
    EXPECT_EQ(log.movements[0].type, studio::Started);
    // The transition's 5 frames come first, at one frame an update, and Started marks their end
    // rather than the call to play.
    EXPECT_EQ(log.movements[0].update, 5);
    EXPECT_EQ(log.movements[1].type, studio::Completed);
    // 5 frames of transition and 10 of the movement: update 15.
    EXPECT_EQ(log.movements[1].update, 15);
    EXPECT_EQ(log.movements[1].name, "walk");
    // A movement that ends without looping leaves no current movement, so the ID is empty.
    EXPECT_EQ(hero->getAnimation()->getCurrentMovementID(), "");
    // The last pose stays: the body at 90, the arm 4 points right of it.
    EXPECT_NEAR(hero->getBone("body")->getNodeToArmatureTransform().m[12], 90, 1e-3);
    // Element 12 of the matrix is the x translation and 13 the y. The values are in the armature's
    // space, not the parent's, so the arm's 4 points add to the body's 90.
    EXPECT_NEAR(hero->getBone("arm")->getNodeToArmatureTransform().m[12], 94, 1e-3);
}

TEST_F(ArmatureNodeTest, BoneMatricesFollowTheKeyFrames) {
    struct Row {
        const char* what;
        int easing;
        int updates;
        float bodyX;
    };
    // 10 frames over key frames 0 and 9: after k updates the play head is at
    // 0.9 k, the linear body at 9 k; easing 10000 holds the key frame's value.
    const Row rows[] = {
        {"linear at the start", 0, 0, 0},
        {"linear after 5", 0, 5, 45},
        {"linear after 8", 0, 8, 72},
        {"linear at the end", 0, 10, 90},
        {"no tween after 5", studio::kNoTweenEasing, 5, 0},
        {"no tween at the end", studio::kNoTweenEasing, 10, 90},
    };
    // After 5 updates the head is at 4.5: the linear body is at 90 * 4.5 / 9 = 45, while the held
    // one still shows key frame 0. After 10 updates the head is on key frame 9 itself, so both
    // rows end at 90.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row registers "slider" again with its own easing, and the create below has to pick
        // up the newest record. Otherwise the rows without a tween would see the linear movement.
        registerArmature("slider", {bone("body", "", 0, 0, 0, {"body.png"}), bone("arm", "body", 4, 0, 1, {"arm.png"})},
                         {movement("slide", 10, 0, false,
                                   {track("body", {{0, 0, 0, 0, 0, row.easing}, {9, 90}}), track("arm", {{0}, {9}})})});
        Armature* armature = Armature::create("slider");
        ASSERT_TRUE(armature);
        armature->getAnimation()->play("slide");
        // With 0 updates this does nothing, and the row checks the pose that play itself sets.
        step(armature, row.updates);
        const ge::Mat4 body = armature->getBone("body")->getNodeToArmatureTransform();
        const ge::Mat4 arm = armature->getBone("arm")->getNodeToArmatureTransform();
        EXPECT_NEAR(body.m[12], row.bodyX, 1e-3);
        EXPECT_NEAR(body.m[13], 0, 1e-3);
        // The arm's own key frames hold no offset, so it has to keep its rest distance of 4
        // whatever the body does.
        EXPECT_NEAR(arm.m[12], row.bodyX + 4, 1e-3);
        EXPECT_NEAR(arm.m[13], 0, 1e-3);
    }
}

TEST_F(ArmatureNodeTest, AChildBoneTurnsWithItsParent) {
    registerArmature("turner", {bone("body", "", 10, 20, 0, {"body.png"}), bone("arm", "body", 4, 0, 1, {"arm.png"})},
                     {movement("turn", 10, 0, false,
                               {track("body", {{0, 0, 0, kHalfPi}, {9, 0, 0, kHalfPi}}), track("arm", {{0}, {9}})})});
    Armature* armature = Armature::create("turner");
    ASSERT_TRUE(armature);
    armature->getAnimation()->play("turn");
    // Both body keys hold the same skew, so the pose does not depend on how far the movement has
    // played.
    step(armature, 1);
    const ge::Mat4 body = armature->getBone("body")->getNodeToArmatureTransform();
    // Elements 0 and 1 are where the x axis ends up: (cos, sin) of a quarter turn is (0, 1). The
    // second axis is left out because equal skews are not a plain rotation, and the arm's offset
    // lies along x alone.
    EXPECT_NEAR(body.m[0], 0, 1e-5);
    EXPECT_NEAR(body.m[1], 1, 1e-5);
    EXPECT_NEAR(body.m[12], 10, 1e-4);
    EXPECT_NEAR(body.m[13], 20, 1e-4);
    // The arm's rest offset (4, 0) turned a quarter: (0, 4) from the body.
    const ge::Mat4 arm = armature->getBone("arm")->getNodeToArmatureTransform();
    EXPECT_NEAR(arm.m[12], 10, 1e-4);
    EXPECT_NEAR(arm.m[13], 24, 1e-4);
    // The arm has no turn of its own; its direction comes entirely from the body.
    EXPECT_NEAR(arm.m[1], 1, 1e-5);
}

TEST_F(ArmatureNodeTest, RotatingParentAndChildOverSeveralFrames) {
    // The body (rest 10, 20) turns 0 -> pi/2 and the arm (rest 4, 0 from the
    // body) 0 -> 3pi/4 of its own over key frames 0 and 9, linearly. After k
    // updates the play head is at 0.9 k. The table was computed apart from
    // the engine: body direction, arm origin and arm direction.
    struct Row {
        // Counted from play, not from the previous row.
        int updates;
        // The arm's direction is the sum of both turns. After 5 updates the head is halfway: the
        // body is at 45 degrees and the arm at 67.5 of its own, together 112.5, with cosine
        // -0.3827 and sine 0.9239. The arm's origin follows the body's turn only: 10 + 4 * 0.7071
        // = 12.828 and 20 + 2.828 = 22.828.
        float bodyCos, bodySin, armX, armY, armCos, armSin;
    };
    const Row rows[] = {
        {0, 1.000000f, 0.000000f, 14.000000f, 20.000000f, 1.000000f, 0.000000f},
        {2, 0.951057f, 0.309017f, 13.804226f, 21.236068f, 0.707107f, 0.707107f},
        {5, 0.707107f, 0.707107f, 12.828427f, 22.828427f, -0.382683f, 0.923880f},
        {7, 0.453990f, 0.891007f, 11.815962f, 23.564026f, -0.923880f, 0.382683f},
        {10, 0.000000f, 1.000000f, 10.000000f, 24.000000f, -0.707107f, -0.707107f},
    };
    constexpr float kThreeQuarterPi = 2.3561945f;
    // A plain rotation by t is the skew pair (-t, t).
    auto turning = [](studio::MovementBoneData* track) {
        // The track builder wrote the same angle to both skews, so negating one of them makes the
        // pair. The records are changed in place and have to be finished before they are
        // registered.
        for (studio::FrameData* frame : track->frames) frame->skewX = -frame->skewY;
        return track;
    };
    registerArmature("spinner", {bone("body", "", 10, 20, 0, {"body.png"}), bone("arm", "body", 4, 0, 1, {"arm.png"})},
                     {movement("spin", 10, 0, false,
                               {turning(track("body", {{0, 0, 0, 0}, {9, 0, 0, kHalfPi}})),
                                turning(track("arm", {{0, 0, 0, 0}, {9, 0, 0, kThreeQuarterPi}}))})});
    Armature* armature = Armature::create("spinner");
    ASSERT_TRUE(armature);
    armature->getAnimation()->play("spin");
    int done = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.updates);
        // One armature serves all rows, so only the difference is played: 0, 2, 3, 2 and 3
        // updates. The rows must stay in ascending order, as a negative count would play nothing.
        step(armature, row.updates - done);
        done = row.updates;
        const ge::Mat4 body = armature->getBone("body")->getNodeToArmatureTransform();
        const ge::Mat4 arm = armature->getBone("arm")->getNodeToArmatureTransform();
        EXPECT_NEAR(body.m[0], row.bodyCos, 1e-4);
        EXPECT_NEAR(body.m[1], row.bodySin, 1e-4);
        // Elements 4 and 5 are the turned y axis. Checking them as (-sin, cos) proves that the
        // matrix is a rotation without shear.
        EXPECT_NEAR(body.m[4], -row.bodySin, 1e-4);
        EXPECT_NEAR(body.m[5], row.bodyCos, 1e-4);
        // The keys move nothing, so the body turns in place around its rest position.
        EXPECT_NEAR(body.m[12], 10, 1e-3);
        EXPECT_NEAR(body.m[13], 20, 1e-3);
        EXPECT_NEAR(arm.m[0], row.armCos, 1e-4);
        EXPECT_NEAR(arm.m[1], row.armSin, 1e-4);
        EXPECT_NEAR(arm.m[4], -row.armSin, 1e-4);
        EXPECT_NEAR(arm.m[5], row.armCos, 1e-4);
        EXPECT_NEAR(arm.m[12], row.armX, 1e-3);
        EXPECT_NEAR(arm.m[13], row.armY, 1e-3);
    }
}

TEST_F(ArmatureNodeTest, OlderDataHoldsAbsoluteValuesInItsFrames) {
    // Version 0.2 is passed instead of the default 0.3. Read as offsets, the frames would put the
    // body at 57, 53; read as absolute values they put it at 7, 3 and the rest position of 50, 50
    // does not count.
    registerArmature("old", {bone("body", "", 50, 50, 0, {"body.png"})},
                     {movement("still", 10, 0, false, {track("body", {{0, 7, 3}, {9, 7, 3}})})}, 0.2f);
    Armature* armature = Armature::create("old");
    ASSERT_TRUE(armature);
    // The movement has no transition, so play sets the pose at once and no update is needed before
    // reading the matrix.
    armature->getAnimation()->play("still");
    const ge::Mat4 body = armature->getBone("body")->getNodeToArmatureTransform();
    EXPECT_NEAR(body.m[12], 7, 1e-4);
    EXPECT_NEAR(body.m[13], 3, 1e-4);
}

TEST_F(ArmatureNodeTest, PlayerStepsAndSpeed) {
    registerHero();
    {
        SCOPED_TRACE("a step longer than a second changes nothing");
        Armature* hero = Armature::create("hero");
        EventLog log;
        log.listen(hero);
        hero->getAnimation()->play("walk");
        const float before = hero->getAnimation()->getProgress();
        // At 60 frames a second, 1.5 seconds would be 90 frames, far past the 15 that walk needs.
        // If the step were used, both movement events would arrive and the progress would change.
        log.step(hero, 1, 1.5f);
        // Exact comparison is right here: the progress must not have been touched at all.
        EXPECT_EQ(hero->getAnimation()->getProgress(), before);
        EXPECT_TRUE(log.movements.empty());
    }
    {
        SCOPED_TRACE("speed 2 at 60 frames a second advances two frames an update");
        Armature* hero = Armature::create("hero");
        EventLog log;
        log.listen(hero);
        // Set before play, so this also shows that starting a movement keeps the player's speed.
        hero->getAnimation()->setSpeedScale(2);
        hero->getAnimation()->play("walk");
        log.step(hero, 10);
        ASSERT_EQ(log.movements.size(), 2u);
        EXPECT_EQ(log.movements[0].update, 3);  // 6 frames past a transition of 5
        EXPECT_EQ(log.movements[1].update, 8);  // 1 + 2 × 5 frames of 10
    }
}

TEST_F(ArmatureNodeTest, ALoopWithDelayStartsMidTrackAndReportsEachPass) {
    registerArmature("swinger", {bone("body", "", 0, 0, 0, {"body.png"})},
                     {movement("swing", 10, 0, true, {track("body", {{0, 0}, {9, 90}}, 0.5f)})});
    Armature* armature = Armature::create("swinger");
    ASSERT_TRUE(armature);
    EventLog log;
    log.listen(armature);
    armature->getAnimation()->play("swing");
    // The keys span frames 0 to 9, so a delay of 0.5 starts at frame 4.5 with x at 90 * 0.5 = 45,
    // already before the first update.
    EXPECT_NEAR(armature->getBone("body")->getTweenData()->x, 45, 1e-3);
    log.step(armature, 25);
    ASSERT_GE(log.movements.size(), 3u);
    EXPECT_EQ(log.movements[0].type, studio::Started);
    EXPECT_EQ(log.movements[1].type, studio::LoopCompleted);
    // The delay shifts where the bone is in its track but not the length of a pass: the passes end
    // after 10 and 20 updates, and the 25 played stop short of a third end.
    EXPECT_EQ(log.movements[1].update, 10);
    EXPECT_EQ(log.movements[2].type, studio::LoopCompleted);
    EXPECT_EQ(log.movements[2].update, 20);
    // Unlike a movement that completes, a looping one stays current after each pass.
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "swing");
}

TEST_F(ArmatureNodeTest, SkippedKeyFramesQueueTheirEventsBeforeMovementEvents) {
    registerArmature("drummer", {bone("body", "", 0, 0, 0, {"body.png"})},
                     {movement("beat", 5, 0, false,
                               {track("body", {{0, 0, 0, 0, 0, 0, "e0"},
                                               {1, 0, 0, 0, 0, 0, "e1"},
                                               {2, 0, 0, 0, 0, 0, "e2"},
                                               {3, 0, 0, 0, 0, 0, "e3"},
                                               {4}})})});
    Armature* armature = Armature::create("drummer");
    ASSERT_TRUE(armature);
    EventLog log;
    log.listen(armature);
    armature->getAnimation()->play("beat");
    // Drops what play has already delivered, the event of key frame 0 and Started, so that only
    // the one long step is judged.
    log.frames.clear();
    log.order.clear();
    // Six frames against a movement of five, yet well under the one second above which a step is
    // ignored.
    log.step(armature, 1, 6.0f / 60.0f);  // past the end in one step
    using Frame = std::tuple<std::string, int, int>;
    // The last number is 4 for all three: the head is already on the last key frame when the
    // queued events are handed out, while the middle number still names the key frame each event
    // belongs to.
    EXPECT_EQ(log.frames, (std::vector<Frame>{{"e1", 1, 4}, {"e2", 2, 4}, {"e3", 3, 4}}));
    // Completed comes last although it belongs to the same step: the frame events are delivered
    // before the movement events.
    EXPECT_EQ(log.order, (std::vector<std::string>{"frame:e1", "frame:e2", "frame:e3", "movement:1"}));
}

TEST_F(ArmatureNodeTest, ListenersInstalledLaterGetNoEarlierEvents) {
    registerHero();
    Armature* hero = Armature::create("hero");
    hero->getAnimation()->play("walk");
    step(hero, 5);  // Started is raised without a listener
    EventLog log;
    log.listen(hero);
    log.step(hero, 1);
    EXPECT_TRUE(log.movements.empty());
    // 5 + 1 + 9 updates reach the 15 that walk needs. Completed must be the only entry; a Started
    // kept back from update 5 would show up beside it.
    log.step(hero, 9);
    ASSERT_EQ(log.movements.size(), 1u);
    EXPECT_EQ(log.movements[0].type, studio::Completed);
}

TEST_F(ArmatureNodeTest, APlaylistReportsTheEndOfOneMovementWhileTheNextPlays) {
    registerArmature("dancer", {bone("body", "", 0, 0, 0, {"body.png"})},
                     {movement("a", 3, 0, false, {track("body", {{0}, {2}})}),
                      movement("b", 3, 0, false, {track("body", {{0}, {2}})})});
    {
        SCOPED_TRACE("once through");
        Armature* armature = Armature::create("dancer");
        EventLog log;
        log.listen(armature);
        armature->getAnimation()->playWithNames({"a", "b"}, 0, false);
        log.step(armature, 10);
        std::vector<std::string> seen;
        // Type number, movement name, a slash, then the current movement: "1a/b" is the end of "a"
        // delivered while "b" is current.
        for (const auto& e : log.movements) seen.push_back(std::to_string(e.type) + e.name + "/" + e.current);
        // The player goes on to the next movement before it reports the end of the last one, so
        // "a" ends with "b" already current. After the last entry nothing is current, which leaves
        // the part behind the slash empty.
        EXPECT_EQ(seen, (std::vector<std::string>{"0a/a", "1a/b", "0b/b", "1b/"}));
    }
    {
        SCOPED_TRACE("looping");
        Armature* armature = Armature::create("dancer");
        EventLog log;
        log.listen(armature);
        armature->getAnimation()->playWithIndexes({0, 1}, 0, true);
        // Each movement lasts 3 frames, so 10 updates hold three whole movements and the first
        // frame of a fourth, which is "b" again.
        log.step(armature, 10);
        std::vector<std::string> completed;
        for (const auto& e : log.movements) {
            // The list loops, not its movements, so each one ends with Completed and not
            // LoopCompleted.
            if (e.type == studio::Completed) completed.push_back(e.name);
        }
        EXPECT_EQ(completed, (std::vector<std::string>{"a", "b", "a"}));
        EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "b");
    }
}

TEST_F(ArmatureNodeTest, AListenerThatPlaysOnCompletionStartsTheNextMovementAtOnce) {
    registerHero();
    Armature* hero = Armature::create("hero");
    auto* player = hero->getAnimation();
    std::vector<std::string> started;
    player->setMovementEventCallFunc([&](Armature*, MovementEventType type, const std::string& name) {
        // Calls play from inside the delivery of an event. The player has to keep the movement
        // started here rather than clear it when the delivery returns. The first 0 replaces the
        // record's transition of 5.
        if (type == studio::Completed) player->play("walk", 0, 0);
        if (type == studio::Started) started.push_back(name);
    });
    player->play("walk", 0, 0);
    // Without a transition walk ends at update 10, where the listener starts it again; one more
    // update is enough for the second Started to have arrived.
    step(hero, 11);
    EXPECT_EQ(player->getCurrentMovementID(), "walk");
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(ArmatureNodeTest, SpeedReachesNestedArmatures) {
    registerArmature("sword", {bone("blade", "", 0, 0, 0, {"arm.png"})},
                     {movement("shine", 4, 0, true, {track("blade", {{0}, {3}})})});
    registerArmature("knight", {bone("hand", "", 0, 0, 0, {"armature:sword"})},
                     {movement("hold", 4, 0, true, {track("hand", {{0}, {3}})})});
    Armature* knight = Armature::create("knight");
    ASSERT_TRUE(knight);
    // The nested armature is made by the bone from its display record, so the test only looks it
    // up.
    Armature* sword = knight->getBone("hand")->getChildArmature();
    ASSERT_TRUE(sword);
    EXPECT_EQ(sword->getParentBone(), knight->getBone("hand"));
    // The speed has to travel from the player to the tweens of its bones and on to the players of
    // nested armatures.
    knight->getAnimation()->setSpeedScale(2);
    EXPECT_EQ(sword->getAnimation()->getSpeedScale(), 2);
    EXPECT_EQ(knight->getBone("hand")->getTween()->getTimeScale(), 2);
    // The same value again changes nothing.
    sword->getAnimation()->setSpeedScale(1);
    knight->getAnimation()->setSpeedScale(2);
    // The sword keeps its own 1 because a speed equal to the current one is not passed down again.
    // A nested armature can thus be slowed separately until the outer speed really changes.
    EXPECT_EQ(sword->getAnimation()->getSpeedScale(), 1);
}

TEST_F(ArmatureNodeTest, AKeyFrameStartsAMovementOfTheNestedArmature) {
    registerArmature("sword", {bone("blade", "", 0, 0, 0, {"arm.png"})},
                     {movement("rest", 4, 0, true, {track("blade", {{0}, {3}})}),
                      movement("shine", 4, 0, true, {track("blade", {{0}, {3}})})});
    registerArmature("knight", {bone("hand", "", 0, 0, 0, {"armature:sword"})},
                     {movement("hold", 4, 0, false, {track("hand", {{0}, {2, 0, 0, 0, 0, 0, "", "shine"}, {3}})})});
    Armature* knight = Armature::create("knight");
    ASSERT_TRUE(knight);
    Armature* sword = knight->getBone("hand")->getChildArmature();
    ASSERT_TRUE(sword);
    knight->getAnimation()->play("hold", 0);
    // The key that starts "shine" is at frame 2, so play alone must not trigger it.
    EXPECT_NE(sword->getAnimation()->getCurrentMovementID(), "shine");
    // Four frames over key frames 0 to 3 move the head 0.75 an update: it passes key frame 2 on
    // the third update, at 2.25.
    step(knight, 4);
    EXPECT_EQ(sword->getAnimation()->getCurrentMovementID(), "shine");
}

TEST_F(ArmatureNodeTest, SeekingJumpsWithoutFrameEventsAndRefusesFramesOutsideTheMovement) {
    registerArmature("drummer", {bone("body", "", 0, 0, 0, {"body.png"})},
                     {movement("beat", 10, 0, false, {track("body", {{0, 0}, {4, 40, 0, 0, 0, 0, "hit"}, {9, 90}})}),
                      movement("blink", 1, 0, false, {track("body", {{0, 5}})})});
    Armature* armature = Armature::create("drummer");
    EventLog log;
    log.listen(armature);
    LogCapture capture;
    armature->getAnimation()->gotoAndPlay(3);  // nothing played yet
    EXPECT_TRUE(capture.contains("Please ensure you have played a movement, and the frameIndex is in the range."));
    armature->getAnimation()->play("beat");
    capture.clear();
    // Frames run from 0 to the duration less one, here 9, so these are the nearest values outside
    // on either side. A refused seek must leave the movement playing.
    for (int bad : {-1, 10}) {
        armature->getAnimation()->gotoAndPlay(bad);
        EXPECT_TRUE(capture.contains("Please ensure you have played a movement, and the frameIndex is in the range."));
        EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "beat");
    }
    log.frames.clear();
    // Jumps over key frame 4 and its event "hit", which a played step would have delivered.
    armature->getAnimation()->gotoAndPlay(6);
    EXPECT_TRUE(log.frames.empty());
    // Frame 6 lies two fifths of the way from key frame 4 to 9: 40 + 50 * 2 / 5 = 60.
    EXPECT_NEAR(armature->getBone("body")->getTweenData()->x, 60, 1e-3);
    armature->getAnimation()->gotoAndPause(8);
    EXPECT_TRUE(armature->getAnimation()->isPaused());
    // Four fifths of the same stretch: 40 + 50 * 4 / 5 = 80.
    EXPECT_NEAR(armature->getBone("body")->getTweenData()->x, 80, 1e-3);
    // A movement of one frame: nothing to divide by.
    armature->getAnimation()->play("blink");
    armature->getAnimation()->gotoAndPlay(0);
    // More updates than the movement has frames; the body must stay at its only key's x of 5.
    step(armature, 3);
    EXPECT_NEAR(armature->getBone("body")->getTweenData()->x, 5, 1e-3);
}

TEST_F(ArmatureNodeTest, BadNamesAndListsAreRefusedWithALogLine) {
    registerHero();
    LogCapture capture;
    EXPECT_EQ(Armature::create("nobody"), nullptr);
    EXPECT_TRUE(capture.contains("nobody"));
    Armature* hero = Armature::create("hero");
    auto* player = hero->getAnimation();
    // Something has to be playing, so that the cases can show a refused call leaves it alone.
    player->play("walk");
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"unknown name", [&] { player->play("fly"); }},
        {"index past the end", [&] { player->playWithIndex(1); }},
        {"negative index", [&] { player->playWithIndex(-1); }},
        {"empty looping list", [&] { player->playWithNames({}, -1, true); }},
        {"list with an unknown name", [&] { player->playWithNames({"walk", "fly"}, -1, true); }},
        {"list with a bad index", [&] { player->playWithIndexes({0, 7}, -1, false); }},
    };
    // The hero has one movement, so index 0 is the only valid one. A list is refused as a whole: a
    // bad second entry keeps the valid first one from starting too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capture.clear();
        c.call();
        EXPECT_FALSE(capture.lines().empty());
        EXPECT_EQ(player->getCurrentMovementID(), "walk");
    }
    // Reaching the end shows that the refused calls changed neither the movement nor its list,
    // since a stored list would have started another one.
    step(hero, 20);  // still plays to its end
    EXPECT_EQ(player->getCurrentMovementID(), "");
}

TEST_F(ArmatureNodeTest, AnEmptyNameMakesANewArmatureRegisteredUnderThatName) {
    for (bool withName : {false, true}) {
        // An empty name and no name at all have to give the same result.
        Armature* armature = withName ? Armature::create("") : Armature::create();
        ASSERT_TRUE(armature);
        EXPECT_EQ(armature->getName(), "new_armature");
        EXPECT_EQ(armature->getBoneDic().size(), 0u);
        auto* manager = studio::ArmatureDataManager::getInstance();
        // Compares pointers: the manager holds the very records this armature uses. The second
        // pass registers the same name again, and the newest records must be the ones found.
        EXPECT_EQ(manager->getArmatureData("new_armature"), armature->getArmatureData());
        EXPECT_EQ(manager->getAnimationData("new_armature"), armature->getAnimation()->getAnimationData());
        // An update with no bones and no movement has to pass without effect.
        armature->update(1.0f / 60.0f);
    }
}

TEST_F(ArmatureNodeTest, AnArmatureKeepsItsRecordWhenTheManagerDropsIt) {
    registerHero();
    Armature* hero = Armature::create("hero");
    ASSERT_TRUE(hero);
    // The manager lets go of the record here, so the reads below rely on the armature holding its
    // own reference.
    studio::ArmatureDataManager::getInstance()->removeArmatureData("hero");
    EXPECT_EQ(hero->getArmatureData()->name, "hero");
    // Plays walk to its end after the removal, so updating must not need the manager's record
    // either.
    hero->getAnimation()->play("walk");
    step(hero, 20);
}

}  // namespace
}  // namespace ge::test

namespace ge::test {
namespace {

// The two-bone file of the armature-file readers, with the frames of this
// suite's sheet: its 0.2 records hold absolute frame values, the body's
// first key frame carries the event "step", and the arm's second display
// names an armature no file defines.
TEST_F(ArmatureNodeTest, AnArmatureFromAJsonFilePlaysWithItsEvents) {
    LogCapture capture;
    studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(std::string(GE_TEST_FIXTURES) +
                                                                    "/armature/hero.ExportJson");
    Armature* hero = Armature::create("hero");
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->getBoneDic().size(), 2u);
    EXPECT_EQ(hero->getBone("arm")->getParentBone(), hero->getBone("body"));
    EventLog log;
    log.listen(hero);
    // The 0 replaces whatever transition the file gives, so the event counts do not depend on it.
    hero->getAnimation()->play("walk", 0);
    log.step(hero, 12);
    using Frame = std::tuple<std::string, int, int>;
    // One delivery in 12 updates: the event belongs to key frame 0 and arrived while the player
    // was still at frame 0.
    EXPECT_EQ(log.frames, (std::vector<Frame>{{"step", 0, 0}}));
    ASSERT_EQ(log.movements.size(), 2u);
    EXPECT_EQ(log.movements[0].type, studio::Started);  // at once: no transition
    EXPECT_EQ(log.movements[1].type, studio::Completed);
    // The last key frames: the body at x 10, the arm switched to the
    // armature display that could not be made (no node).
    EXPECT_NEAR(hero->getBone("body")->getNodeToArmatureTransform().m[12], 10, 1e-3);
    // The index follows the key frame even though that display has no node, so index and node have
    // to be checked separately.
    EXPECT_EQ(hero->getBone("arm")->getDisplayManager()->getCurrentDisplayIndex(), 1);
    EXPECT_EQ(hero->getBone("arm")->getDisplayRenderNode(), nullptr);
    scene->addChild(hero);
    // Draws once with a bone that has no node to show, which the armature has to skip; the log is
    // still alive, as this frame can update the armature too.
    stage.frame();
}

}  // namespace
}  // namespace ge::test

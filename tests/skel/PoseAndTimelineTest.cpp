// Skeleton poses (world transforms, flips, inherited scale, skins, IK, deep
// chains, the update order under constraints) and the timelines that change
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "SkelFixture.h"

namespace skel::test {
namespace {

// Poses skeletons read from JSON and checks what skins, constraints and timelines do to them.
// SkelPose reads the skeleton below anew for each test; the deep chain and the random trees build
// their own text. Timelines and direct edits change local values such as rotation, x or mix, and
// world values follow only when skSkeleton_updateWorldTransform runs, so tests of world places
// call it after their changes. The expected numbers come from this text: root stands at x 10, for
// example, so a translate key of 10 puts it at 20.
const char* const kPoseSkeleton = R"({
  "bones": [
    {"name": "root", "x": 10},
    {"name": "child", "parent": "root", "x": 5},
    {"name": "up", "parent": "root", "rotation": 90},
    {"name": "scaled", "parent": "root", "scaleX": 2, "scaleY": 2},
    {"name": "own", "parent": "scaled", "inheritScale": false},
    {"name": "upper", "parent": "root", "length": 10},
    {"name": "lower", "parent": "upper", "x": 10, "length": 10},
    {"name": "target", "parent": "root", "x": 5, "y": 15}
  ],
  "ik": [{"name": "reach", "bones": ["upper", "lower"], "target": "target", "mix": 1}],
  "slots": [
    {"name": "a", "bone": "root", "attachment": "box"},
    {"name": "b", "bone": "root", "attachment": "box"},
    {"name": "c", "bone": "root"}
  ],
  "skins": {
    "default": {"c": {"extra": {"type": "boundingbox", "vertices": [0, 0]}}},
    "A": {"a": {"box": {"type": "boundingbox", "vertices": [1, 1]}}, "b": {"box": {"type": "boundingbox", "vertices": [2, 2]}}},
    "B": {"a": {"box": {"type": "boundingbox", "vertices": [3, 3]}}, "b": {"box": {"type": "boundingbox", "vertices": [4, 4]}}}
  },
  "events": {"e": {}},
  "animations": {
    "turn": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}, {"time": 2, "angle": 0}]}}},
    "wrap": {"bones": {"root": {"rotate": [{"time": 0, "angle": 170}, {"time": 1, "angle": -170}]}}},
    "step": {"bones": {"root": {"translate": [{"time": 0, "x": 0, "curve": "stepped"}, {"time": 1, "x": 10}]}}},
    "grow": {"bones": {"scaled": {"scale": [{"time": 0, "x": 0.5, "y": 2}]}}},
    "keys": {"slots": {"c": {"attachment": [{"time": 0, "name": "extra"}]}},
             "bones": {"child": {"translate": [{"time": 1}]}}},
    "ticks": {"events": [{"time": 0, "name": "e", "int": 0}, {"time": 0.5, "name": "e", "int": 5},
                         {"time": 0.9, "name": "e", "int": 9}, {"time": 1, "name": "e", "int": 10}]},
    "ikmix": {"ik": {"reach": [{"time": 0, "mix": 0, "bendPositive": false}, {"time": 1, "mix": 1}]}}
  }
})";

class SkelPose : public SkelTest {
protected:
    void SetUp() override {
        SkelTest::SetUp();
        std::string error;
        data = read(kPoseSkeleton, &error);
        ASSERT_TRUE(data) << error;
        // A skeleton alone is not enough: the reader must also have left the error text empty.
        ASSERT_EQ(error, "");
        skeleton = skSkeleton_create(data);
        ASSERT_TRUE(skeleton);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp stopped before the skeleton was made,
        // hence the check. The skeleton goes before the base teardown.
        if (skeleton) skSkeleton_dispose(skeleton);
        SkelTest::TearDown();
    }
    skBone* bone(const char* name) { return skSkeleton_findBone(skeleton, name); }
    skAnimation* animation(const char* name) { return skSkeletonData_findAnimation(data, name); }
    // Applies a named animation for the step from lastTime to time. Events and attachment keys
    // depend on both ends of that step, interpolated values on time. eventsCount is not reset
    // here, so a test that counts events after a second call sets it to 0 in between.
    void apply(const char* name, float lastTime, float time, int loop = 0, float alpha = 1) {
        skAnimation_mix(animation(name), skeleton, lastTime, time, loop, events, &eventsCount, alpha);
    }

    skSkeletonData* data = nullptr;
    skSkeleton* skeleton = nullptr;
    // One apply writes at most kMaxEventsPerApply events, so the array has room for a full call
    // that starts from a count of 0.
    skEvent* events[kMaxEventsPerApply] = {};
    int eventsCount = 0;
};

TEST_F(SkelPose, FlipXMirrorsTheWorld) {
    skeleton->flipX = 1;
    skSkeleton_updateWorldTransform(skeleton);
    EXPECT_FLOAT_EQ(bone("root")->worldX, -10);
    EXPECT_FLOAT_EQ(bone("root")->m00, -1);
    // Root at 10 plus 5 along its axis is 15, mirrored to -15.
    EXPECT_FLOAT_EQ(bone("child")->worldX, -15);
    // Pointing up stays up under the mirror.
    EXPECT_NEAR(bone("up")->m00, 0, 1e-6);
    EXPECT_NEAR(bone("up")->m10, 1, 1e-6);
    float x, y;
    // Under the mirror the child's own x axis points to the left, so the point at -20 lies 5 in
    // front of the child at -15.
    skBone_worldToLocal(bone("child"), -20, 0, &x, &y);
    EXPECT_NEAR(x, 5, 1e-5);
}

TEST_F(SkelPose, ScaleIsInheritedUnlessTheBoneSaysNot) {
    skSkeleton_updateWorldTransform(skeleton);
    EXPECT_FLOAT_EQ(bone("scaled")->worldScaleX, 2);
    // The parent has a world scale of 2, but inheritScale is false, so the bone keeps its own 1.
    EXPECT_FLOAT_EQ(bone("own")->worldScaleX, 1);
}

TEST_F(SkelPose, SkinsSwitchOnlyWhatTheyShow) {
    skSlot* a = skeleton->slots[0];
    skSlot* b = skeleton->slots[1];
    skSlot* c = skeleton->slots[2];
    skSkeleton_setToSetupPose(skeleton);
    EXPECT_EQ(a->attachment, nullptr);  // no skin yet and no "box" in the default skin
    // Slot a names "box" as its setup attachment, so choosing a skin that has it fills the empty
    // slot.
    ASSERT_TRUE(skSkeleton_setSkinByName(skeleton, "A"));
    skSkin* skinA = skSkeletonData_findSkin(data, "A");
    skSkin* skinB = skSkeletonData_findSkin(data, "B");
    EXPECT_EQ(a->attachment, skSkin_getAttachment(skinA, 0, "box"));
    EXPECT_EQ(c->attachment, nullptr);  // not a setup attachment
    // b shows something of neither skin: it keeps it.
    skAttachment* extra = skSkin_getAttachment(data->defaultSkin, 2, "extra");
    skSlot_setAttachment(b, extra);
    ASSERT_TRUE(skSkeleton_setSkinByName(skeleton, "B"));
    // Slot a was showing A's attachment, so it is exchanged for the one B lists under the same
    // name.
    EXPECT_EQ(a->attachment, skSkin_getAttachment(skinB, 0, "box"));
    EXPECT_EQ(b->attachment, extra);
    // The skin is called "default" in the data; with a capital letter nothing is found and the
    // call reports failure.
    EXPECT_FALSE(skSkeleton_setSkinByName(skeleton, "Default"));
    // Null keeps what shows; lookups then fall back to the default skin.
    EXPECT_TRUE(skSkeleton_setSkinByName(skeleton, nullptr));
    EXPECT_EQ(a->attachment, skSkin_getAttachment(skinB, 0, "box"));
    // Without a current skin only the default skin is searched, and it has no "box" for slot 0.
    EXPECT_EQ(skSkeleton_getAttachmentForSlotIndex(skeleton, 0, "box"), nullptr);
    EXPECT_EQ(skSkeleton_getAttachmentForSlotIndex(skeleton, 2, "extra"), extra);
    EXPECT_EQ(skSkeleton_getAttachmentForSlotIndex(skeleton, -1, "extra"), nullptr);
}

TEST_F(SkelPose, TwoBoneIk) {
    skIkConstraint* reach = skeleton->ikConstraints[0];
    // With a mix of 0 the constraint must leave both bones at their own rotation.
    reach->mix = 0;
    skSkeleton_updateWorldTransform(skeleton);
    EXPECT_FLOAT_EQ(bone("upper")->rotationIK, bone("upper")->rotation);
    EXPECT_FLOAT_EQ(bone("lower")->rotationIK, bone("lower")->rotation);
    // Out of reach: the chain lines up towards the target.
    reach->mix = 1;
    // Local to root, the target is at world (10, 100), straight above the chain's start at (10,
    // 0). Two bones of length 10 reach only 20, so the tip ends at (10, 20).
    bone("target")->x = 0;
    bone("target")->y = 100;
    skSkeleton_updateWorldTransform(skeleton);
    const skBone* lower = bone("lower");
    // The tip is the lower bone's origin plus its length of 10 along its world x axis, which is
    // the first matrix column, m00 and m10.
    float tipX = lower->worldX + 10 * lower->m00, tipY = lower->worldY + 10 * lower->m10;
    EXPECT_NEAR(tipX, 10, 1e-3);
    EXPECT_NEAR(tipY, 20, 1e-3);
    // The bones under the constraint are updated twice: they stand in two lists.
    int appearances = 0;
    // Adds 1 for each entry, in any list, that is the lower bone.
    for (int list = 0; list < skeleton->boneCacheCount; ++list)
        for (int i = 0; i < skeleton->boneCacheCounts[list]; ++i) appearances += skeleton->boneCache[list][i] == lower;
    EXPECT_EQ(appearances, 2);
}

// A chain of 20,000 bones, each one point along its parent and turned a
// quarter degree (so that the rotations add up exactly in floats): every
// bone's world place and rotation, against the same sums in doubles; slots,
// constraints and timelines find their bones at any depth.
TEST_F(SkelTest, ADeepChainPosesEveryBone) {
    // A walk that called itself once per bone would go 20,000 calls deep on this chain.
    constexpr int kBones = 20000;
    // A quarter is a power of two, and the largest sum, 20,000 times 0.25 or 5,000, is still exact
    // in a float. The world rotations can therefore be compared for equality below.
    constexpr double kTurn = 0.25;  // degrees per bone
    std::string json = R"({"bones": [{"name": "b0", "rotation": 0.25})";
    for (int i = 1; i < kBones; ++i)
        json += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" + std::to_string(i - 1) +
                R"(", "x": 1, "rotation": 0.25})";
    // The slot, the constraint and the timeline all name the last bone, so each lookup has to
    // reach the far end of the list.
    json += R"(], "slots": [{"name": "tip", "bone": "b)" + std::to_string(kBones - 1) + R"("}],)";
    // The mix of 0 keeps the constraint from turning the last bone, so the plain sums hold for it
    // as well.
    json += R"( "ik": [{"name": "end", "bones": ["b)" + std::to_string(kBones - 1) + R"("], "target": "b0", "mix": 0}],)";
    json += R"( "animations": {"a": {"bones": {"b)" + std::to_string(kBones - 1) +
            R"(": {"rotate": [{"time": 0, "angle": 1}]}}}}})";
    std::string error;
    skSkeletonData* data = read(json, &error);
    ASSERT_TRUE(data) << error;
    skSkeleton* skeleton = skSkeleton_create(data);
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(skeleton->slots[0]->bone, skeleton->bones[kBones - 1]);
    EXPECT_EQ(skeleton->ikConstraints[0]->bones[0], skeleton->bones[kBones - 1]);
    EXPECT_EQ(skeleton->ikConstraints[0]->target, skeleton->bones[0]);
    ASSERT_EQ(data->animations[0]->timelinesCount, 1);
    EXPECT_EQ(reinterpret_cast<skBoneTimeline*>(data->animations[0]->timelines[0])->boneIndex, kBones - 1);
    skSkeleton_updateWorldTransform(skeleton);
    double x = 0, y = 0;
    for (int i = 0; i < kBones; ++i) {
        // Bone 0 is itself turned by a quarter degree, so bone i carries i + 1 turns: bone 3
        // stands at one degree.
        const double rotation = (i + 1) * kTurn;
        const skBone* bone = skeleton->bones[i];
        // Checks a sample and the last bone, while the sums below run for every bone. Places get a
        // tolerance because float rounding adds up along the chain; rotations do not need one.
        if (i % 997 == 0 || i == kBones - 1) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(bone->worldX, x, 0.1);
            EXPECT_NEAR(bone->worldY, y, 0.1);
            EXPECT_EQ(bone->worldRotation, rotation);
        }
        // Added after the check, because this bone's direction decides where the next one stands,
        // one unit further on, and not where this one does.
        x += std::cos(rotation * M_PI / 180);
        y += std::sin(rotation * M_PI / 180);
    }
    skSkeleton_dispose(skeleton);
}

// The update order of random trees with random constraints, against the
// rule written out plainly: a bone goes in the lists of the first
// constraint whose chain (its last bone up to its first, or to the root when
// the first is not above) holds the bone's nearest ancestor-or-self on any
// chain, else in the first list.
TEST_F(SkelTest, TheUpdateOrderOfRandomTreesFollowsTheConstraints) {
    // The fixed seed gives the same trees on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // From 1 to 40 bones and from 0 to 5 constraints; with none, all bones belong in the
        // single list.
        const int bones = 1 + static_cast<int>(random() % 40);
        const int constraints = static_cast<int>(random() % 6);
        auto name = [](unsigned i) { return "\"b" + std::to_string(i) + "\""; };
        std::string json = R"({"bones": [{"name": "b0"})";
        for (int i = 1; i < bones; ++i) {
            // Some bones start new trees (no parent) to try chains across them.
            const bool rooted = random() % 8 != 0;
            // random() % i picks a parent among the bones already written, so a parent comes
            // before its children and no cycle can arise.
            json += ", {\"name\": " + name(static_cast<unsigned>(i)) +
                    (rooted ? ", \"parent\": " + name(static_cast<unsigned>(random() % i)) : "") + "}";
        }
        json += R"(], "ik": [)";
        for (int j = 0; j < constraints; ++j) {
            const unsigned last = static_cast<unsigned>(random() % bones);
            std::string list = name(last);
            // Half of the constraints get a second bone in front, picked without regard to the
            // tree. It may stand above the last bone, below it, in another tree, or be the same
            // bone.
            if (random() % 2) list = name(static_cast<unsigned>(random() % bones)) + ", " + list;
            json += std::string(j ? ", " : "") + "{\"name\": \"k" + std::to_string(j) + "\", \"bones\": [" + list +
                    "], \"target\": \"b0\"}";
        }
        json += "]}";
        std::string error;
        skSkeletonData* data = read(json, &error);
        ASSERT_TRUE(data) << error << json;
        skSkeleton* skeleton = skSkeleton_create(data);
        ASSERT_TRUE(skeleton);

        // One list more than there are constraints, since the bones of the last constraint also go
        // into the list after it: with three constraints, choice 2 fills lists 2 and 3.
        std::vector<std::vector<const skBone*>> expected(static_cast<size_t>(constraints) + 1);
        for (int i = 0; i < bones; ++i) {
            skBone* bone = skeleton->bones[i];
            int chosen = -1;
            // Starts at the bone itself and climbs, so the nearest bone on a chain decides, even
            // when an ancestor further up belongs to a constraint with a lower number.
            for (const skBone* current = bone; current && chosen < 0; current = current->parent) {
                // For one and the same ancestor the lowest constraint number wins, as the loops
                // stop at the first match.
                for (int j = 0; j < constraints && chosen < 0; ++j) {
                    const skIkConstraint* constraint = skeleton->ikConstraints[j];
                    // Walks the chain from its last bone upwards. With one bone, the first and the
                    // last are the same and only that bone is looked at.
                    for (const skBone* c = constraint->bones[constraint->bonesCount - 1]; c; c = c->parent) {
                        if (c == current) chosen = j;
                        // The comparison comes before this stop, so the chain's first bone still
                        // counts as part of it. If that bone is not above, the walk ends at the
                        // root.
                        if (c == current || c == constraint->bones[0]) break;
                    }
                }
            }
            if (chosen < 0) {
                expected[0].push_back(bone);
            } else {
                // A bone moved by a constraint stands in the list before it and again in the one
                // after it, so that it is updated a second time with the new rotation.
                expected[static_cast<size_t>(chosen)].push_back(bone);
                expected[static_cast<size_t>(chosen) + 1].push_back(bone);
            }
        }
        ASSERT_EQ(skeleton->boneCacheCount, constraints + 1);
        for (int list = 0; list <= constraints; ++list) {
            // Comparing whole vectors checks the order within a list too: bones must stand in
            // skeleton order.
            const std::vector<const skBone*> cached(skeleton->boneCache[list],
                                                    skeleton->boneCache[list] + skeleton->boneCacheCounts[list]);
            EXPECT_EQ(cached, expected[static_cast<size_t>(list)]) << "list " << list << " of " << json;
        }
        skSkeleton_dispose(skeleton);
    }
}

TEST_F(SkelPose, RotationsInterpolateTheShortWay) {
    apply("turn", 0, 1);
    EXPECT_FLOAT_EQ(bone("root")->rotation, 90);
    // Returns to the setup pose between steps, so that the pose left by one apply cannot influence
    // the next.
    skSkeleton_setToSetupPose(skeleton);
    apply("turn", 0, 0.5f);
    EXPECT_FLOAT_EQ(bone("root")->rotation, 45);
    skSkeleton_setToSetupPose(skeleton);
    apply("wrap", 0, 0.5f);
    // From 170 to -170 the short way is 20 degrees: half of it ends at 180 and a quarter at 175.
    // The sign is dropped because 180 and -180 are the same angle.
    EXPECT_FLOAT_EQ(std::fabs(bone("root")->rotation), 180);  // through 180, not 0
    skSkeleton_setToSetupPose(skeleton);
    apply("wrap", 0, 0.25f);
    EXPECT_FLOAT_EQ(bone("root")->rotation, 175);
}

TEST_F(SkelPose, SteppedCurvesAndScale) {
    // Just before the second key a stepped curve still holds the first value, where a linear one
    // would have moved by nearly 10.
    apply("step", 0, 0.99f);
    EXPECT_FLOAT_EQ(bone("root")->x, 10);  // setup 10 + 0
    apply("step", 0, 1);
    EXPECT_FLOAT_EQ(bone("root")->x, 20);
    apply("grow", 0, 0);
    EXPECT_FLOAT_EQ(bone("scaled")->scaleX, 1);  // 0.5 of a setup scale of 2
    // Two frames have one segment between them, so 0 is the only valid curve index.
    auto* timeline = reinterpret_cast<skCurveTimeline*>(skRotateTimeline_create(2));
    skCurveTimeline_setCurve(timeline, 0, 0.25f, 0.1f, 0.25f, 1);
    EXPECT_FLOAT_EQ(skCurveTimeline_getCurvePercent(timeline, 0, 0), 0);
    EXPECT_FLOAT_EQ(skCurveTimeline_getCurvePercent(timeline, 0, 1), 1);
    float middle = skCurveTimeline_getCurvePercent(timeline, 0, 0.5f);
    // The second control point, 0.25 and 1, pulls the curve up early, so halfway in time it is
    // already past half of the change.
    EXPECT_GT(middle, 0.5f);
    skCurveTimeline_setCurve(timeline, 5, 0, 0, 1, 1);  // no such segment: ignored
    skTimeline_dispose(&timeline->super);
}

TEST_F(SkelPose, LoopingEventsFireAcrossTheWrap) {
    apply("ticks", 0.9f, 1.1f, 1);
    ASSERT_EQ(eventsCount, 2);
    EXPECT_EQ(events[0]->intValue, 10);  // (0.9, 1]
    EXPECT_EQ(events[1]->intValue, 0);   // then [0, 0.1]
    eventsCount = 0;
    // The start of the step is left out and its end is included, so the keys at 0.5 and 0.9 fire.
    // Above, a step starting at 0.9 did not fire that key, so steps that follow each other do not
    // repeat it.
    apply("ticks", 0.4f, 0.9f, 0);
    ASSERT_EQ(eventsCount, 2);
    EXPECT_EQ(events[1]->intValue, 9);
    // No output: nothing fires.
    skAnimation_apply(animation("ticks"), skeleton, 0, 1, 0, nullptr, nullptr);
}

TEST_F(SkelPose, EventsPastTheOutputAreDropped) {
    skEventTimeline* timeline = skEventTimeline_create(100);
    // The keys run from 0 to 0.99 and the step from -1 to 2 covers all of them, so only the room
    // in the output limits the count.
    for (int i = 0; i < 100; ++i) skEventTimeline_setFrame(timeline, i, i * 0.01f, skEvent_create(data->events[0]));
    skTimeline_apply(&timeline->super, skeleton, -1, 2, events, &eventsCount, 1);
    EXPECT_EQ(eventsCount, kMaxEventsPerApply);
    skTimeline_dispose(&timeline->super);
}

TEST_F(SkelPose, AttachmentKeysApplyOnceAndAgainOnWrap) {
    skSlot* c = skeleton->slots[2];
    // Starting at -1 puts the key at time 0 inside the step. The animation is one second long only
    // because of its translate key at 1, which is what makes 1.1 wrap below.
    apply("keys", -1, 0, 1);
    ASSERT_NE(c->attachment, nullptr);
    // Emptied by hand, so that the slot shows whether a later apply sets the attachment again.
    skSlot_setAttachment(c, nullptr);
    apply("keys", 0.1f, 0.2f, 1);  // the key was passed
    EXPECT_EQ(c->attachment, nullptr);
    apply("keys", 0.9f, 1.1f, 1);  // wrapped around: the key again
    EXPECT_NE(c->attachment, nullptr);
}

TEST_F(SkelPose, IkTimelinesMixAndBend) {
    skIkConstraint* reach = skeleton->ikConstraints[0];
    apply("ikmix", 0, 0.5f);
    EXPECT_FLOAT_EQ(reach->mix, 0.5f);
    // The mix is blended between the keys, but the bend direction has no middle value and stays
    // that of the earlier key, -1 for bendPositive false.
    EXPECT_EQ(reach->bendDirection, -1);
    apply("ikmix", 0, 1);
    EXPECT_FLOAT_EQ(reach->mix, 1);
    // The second key does not give bendPositive, which then counts as true.
    EXPECT_EQ(reach->bendDirection, 1);
}

TEST_F(SkelPose, DeformationsFollowTheirAttachment) {
    skSlot* c = skeleton->slots[2];
    skAttachment* extra = skSkin_getAttachment(data->defaultSkin, 2, "extra");
    // Two frames of four values each; the arrays below have to hold that many.
    skFFDTimeline* timeline = skFFDTimeline_create(2, 4);
    timeline->slotIndex = 2;
    timeline->attachment = extra;
    const float first[4] = {0, 0, 0, 0}, second[4] = {2, 4, 6, 8};
    skFFDTimeline_setFrame(timeline, 0, 0, first);
    skFFDTimeline_setFrame(timeline, 1, 1, second);
    // The timeline holds no events, so the event output can be null.
    skTimeline_apply(&timeline->super.super, skeleton, 0, 0.5f, nullptr, nullptr, 1);
    EXPECT_EQ(c->attachmentVerticesCount, 0);  // not the slot's attachment
    skSlot_setAttachment(c, extra);
    skTimeline_apply(&timeline->super.super, skeleton, 0, 0.5f, nullptr, nullptr, 1);
    ASSERT_EQ(c->attachmentVerticesCount, 4);
    // Halfway between 0 and 8.
    EXPECT_FLOAT_EQ(c->attachmentVertices[3], 4);
    skSlot_setAttachment(c, extra);  // setting an attachment drops the deformation
    EXPECT_EQ(c->attachmentVerticesCount, 0);
    skTimeline_dispose(&timeline->super.super);
}

TEST(SkelData, SkinsDisposeEachAttachmentOnce) {
    skSkin* skin = skSkin_create("s");
    skSkin_addAttachment(skin, 1, "x", &skBoundingBoxAttachment_create("first")->super);
    // The same slot and name as the line before: lookups now give the second attachment, yet the
    // first still has to be released with the skin.
    skSkin_addAttachment(skin, 1, "x", &skBoundingBoxAttachment_create("second")->super);
    EXPECT_STREQ(skSkin_getAttachment(skin, 1, "x")->name, "second");
    EXPECT_EQ(skSkin_getAttachment(skin, 1, "X"), nullptr);
    skSkin_dispose(skin);  // the leak checker sees both go
    skSkeletonData* data = skSkeletonData_create();
    EXPECT_EQ(data->defaultSkin, nullptr);
    // No skeleton comes of it, and the data remains the caller's to dispose.
    EXPECT_EQ(skSkeleton_create(data), nullptr);  // no bones
    skSkeletonData_dispose(data);
}

}  // namespace
}  // namespace skel::test

// The 3D animate action on the skinned strip of the bundle fixtures
// (tools/fixtures/make_bundle_fixtures.py, SKINNED): the bone "arm" turns
// from 0 to 90 degrees about z around (1, 0, 0) over one second, "root" is
// not animated. Ranges, speed and weight; the palette against the curve at
// t = 0, 0.5 and 1; the picture between frames; cross-fades and the state
// maps; refused targets; a skin whose links close a cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "3d/Animate3D.h"
#include "3d/Bundle3D.h"
#include "3d/MeshSkin.h"
#include "3d/Sprite3D.h"
#include "BundleFixtures.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "WindowStage.h"
#include "actions/ActionInterval.h"
#include "core/Ref.h"
#include "core/Log.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace ge::test {
namespace {

constexpr float kPi = 3.14159265358979f;

// An animation of the given length whose bone "arm" turns from 0 to 90
// degrees about z (keys at 0 and the end) and whose "root" has no keys.
Animation3D* turningAnimation(float length) {
    AnimationData data;
    data.totalTime = length;
    QuaternionKeyFrame first;
    first.value = Quaternion(0, 0, 0, 1);
    QuaternionKeyFrame last;
    last.time = 1.0f;
    last.value = Quaternion(0, 0, std::sin(kPi / 4), std::cos(kPi / 4));
    data.rotationKeys["arm"] = {first, last};
    return createWith<Animation3D>(&Animation3D::init, data);
}

// The arm's angle in degrees from its blend state of the given tag, or NaN.
float armAngle(Sprite3D* sprite, void* tag) {
    Bone3D* arm = sprite->getSkeleton()->getBoneByName("arm");
    for (const Bone3D::BoneBlendState& state : arm->getBlendStates()) {
        if (state.tag == tag) return 2.0f * std::atan2(state.localRot.z, state.localRot.w) * 180.0f / kPi;
    }
    return NAN;
}

class Animate3DTest : public ::testing::Test {
protected:
    Animate3DTest() {
        _dir.write("strip.c3b", bundleFixture("skinned/strip.c3b"));
        _dir.write("red.png", bundleFixture("skinned/red.png"));
        _dir.write("other.c3b", bundleFixture("forms/v0.5/model.c3b"));
    }
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        setLogToStdout(false);
    }
    void TearDown() override {
        EXPECT_TRUE(Animate3D::fadingInAnimates.empty());
        EXPECT_TRUE(Animate3D::fadingOutAnimates.empty());
        EXPECT_TRUE(Animate3D::runningAnimates.empty());
    }
    Sprite3D* strip() {
        Sprite3D* sprite = Sprite3D::create("strip.c3b");
        EXPECT_NE(sprite, nullptr);
        return sprite;
    }

    TempDir _dir;
    ResourceRoot _root{_dir.str()};
    WindowStage stage{64, 64};
};

TEST_F(Animate3DTest, RangesSpeedWeightAndDirection) {
    Animation3D* two = turningAnimation(2.0f);
    struct Case {
        const char* name;
        Animate3D* animate;
        float duration, start, span;
    };
    const Case cases[] = {
        {"whole", Animate3D::create(two), 2.0f, 0.0f, 1.0f},
        // The range never runs past the end.
        {"seconds cut at the end", Animate3D::create(two, 0.5f, 5.0f), 1.5f, 0.25f, 0.75f},
        {"seconds inside", Animate3D::create(two, 0.5f, 1.0f), 1.0f, 0.25f, 0.5f},
        // Frames 10 to 40 at 30 per second: 1/3 s to 4/3 s.
        {"frames", Animate3D::createWithFrames(two, 10, 40), 1.0f, 1.0f / 6, 0.5f},
        {"frames at 10 per second", Animate3D::createWithFrames(two, 0, 10, 10.0f), 1.0f, 0.0f, 0.5f},
    };
    Sprite3D* sprite = strip();
    ASSERT_NE(sprite, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.animate, nullptr);
        EXPECT_FLOAT_EQ(c.animate->getDuration(), c.duration);
        // The range shows in the time at which the curve is read: start + t * span.
        c.animate->startWithTarget(sprite);
        for (float t : {0.0f, 0.5f, 1.0f}) {
            c.animate->update(t);
            EXPECT_NEAR(armAngle(sprite, c.animate), 90.0f * (c.start + t * c.span), 1e-3f) << "t " << t;
        }
        c.animate->stop();
        sprite->getSkeleton()->updateBoneMatrix();  // consumes the blend states
    }

    Animate3D* animate = Animate3D::create(two);
    animate->setSpeed(-2);
    EXPECT_FLOAT_EQ(animate->getSpeed(), -2.0f);
    animate->setWeight(-0.5f);
    EXPECT_FLOAT_EQ(animate->getWeight(), 0.5f);
    EXPECT_FLOAT_EQ(Animate3D::getTransitionTime(), 0.1f);

    // Backwards: update(0.25) reads the curve at 0.75; the reverse of the
    // reverse plays forwards again, and a clone keeps the direction.
    Animate3D* backwards = Animate3D::create(two)->reverse();
    Animate3D* forwards = backwards->reverse();
    Animate3D* copy = backwards->clone();
    const std::pair<Animate3D*, float> reads[] = {{backwards, 0.75f}, {forwards, 0.25f}, {copy, 0.75f}};
    for (const auto& [played, at] : reads) {
        played->startWithTarget(sprite);
        played->update(0.25f);
        EXPECT_NEAR(armAngle(sprite, played), 90.0f * at, 1e-3f);
        played->stop();
    }
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);

    // Speed scales the action's clock: at speed 2 a 2-second animate ends after 1 s.
    Animate3D* fast = Animate3D::create(two);
    fast->setSpeed(2);
    fast->startWithTarget(sprite);
    fast->step(0);
    fast->step(0.5f);
    EXPECT_FALSE(fast->isDone());
    EXPECT_NEAR(armAngle(sprite, fast), 45.0f, 1e-3f);
    fast->step(0.5f);
    EXPECT_TRUE(fast->isDone());
    fast->stop();

    // Refused inputs.
    LogCapture capture;
    EXPECT_EQ(Animate3D::create(nullptr), nullptr);
    EXPECT_EQ(Animate3D::createWithFrames(two, 0, 10, 0.0f), nullptr);
    EXPECT_TRUE(capture.contains("ge: Animate3D::createWithFrames: the frame rate 0 is not positive"));
    // A zero-length animation keeps a duration of 0 and the whole range.
    Animate3D* empty = Animate3D::create(turningAnimation(0.0f), 0.5f, 1.0f);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getDuration(), 0.0f);
}

// The palette rows of a turn by `degrees` about z around (1, 0, 0): the
// first three rows of T(1,0,0) R(a) T(-1,0,0), written out.
std::vector<float> turnedRows(float degrees) {
    const float c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    return {c, -s, 0, 1 - c, s, c, 0, -s, 0, 0, 1, 0};
}

TEST_F(Animate3DTest, ThePaletteFollowsTheCurvesAndOnlyAnimatedBonesReceiveValues) {
    Sprite3D* sprite = strip();
    ASSERT_NE(sprite, nullptr);
    Animation3D* swing = Animation3D::create("strip.c3b");
    ASSERT_NE(swing, nullptr);
    EXPECT_FLOAT_EQ(swing->getDuration(), 1.0f);
    Animate3D* animate = Animate3D::create(swing);
    animate->startWithTarget(sprite);
    MeshSkin* skin = sprite->getMesh()->getSkin();
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->getMatrixPaletteSize(), 6);
    Skeleton3D* skeleton = sprite->getSkeleton();

    const std::vector<float> identityRows = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (float t : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        animate->update(t);
        // The arm gets rotation and translation (keys of both), never scale;
        // the root, which the animation does not name, gets nothing.
        EXPECT_TRUE(skeleton->getBoneByName("root")->getBlendStates().empty());
        const auto& states = skeleton->getBoneByName("arm")->getBlendStates();
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].localScale, Vec3(1, 1, 1));
        EXPECT_EQ(states[0].localTranslate, Vec3(1, 0, 0));
        EXPECT_FLOAT_EQ(states[0].weight, 1.0f);

        skeleton->updateBoneMatrix();
        const Vec4* palette = skin->getMatrixPalette();
        const std::vector<float> arm = turnedRows(90.0f * t);
        for (int row = 0; row < 3; ++row) {
            const Vec4& r0 = palette[row];
            const Vec4& r1 = palette[3 + row];
            const float root[] = {r0.x, r0.y, r0.z, r0.w};
            const float turned[] = {r1.x, r1.y, r1.z, r1.w};
            for (int col = 0; col < 4; ++col) {
                EXPECT_NEAR(root[col], identityRows[static_cast<size_t>(row * 4 + col)], 1e-5f);
                EXPECT_NEAR(turned[col], arm[static_cast<size_t>(row * 4 + col)], 1e-5f) << row << "," << col;
            }
        }
    }
    // Weight 0 writes nothing.
    animate->setWeight(0);
    animate->update(0.5f);
    EXPECT_TRUE(skeleton->getBoneByName("arm")->getBlendStates().empty());
    animate->stop();
}

TEST_F(Animate3DTest, ThePictureTurnsBetweenFrames) {
    Scene* scene = stage.runScene();
    Camera* camera = Camera::createPerspective(60, 1, 0.5f, 50);
    camera->setCameraFlag(2);
    camera->setPosition3D(Vec3(1, 0, 4));
    camera->lookAt(Vec3(1, 0, 0), Vec3(0, 1, 0));
    scene->addChild(camera);
    Sprite3D* sprite = strip();
    ASSERT_NE(sprite, nullptr);
    sprite->setCameraMask(2);
    scene->addChild(sprite);
    Animate3D* animate = Animate3D::create(Animation3D::create("strip.c3b"));
    animate->setSpeed(4);  // 1 s of animation in 0.25 s
    sprite->runAction(animate);

    // Pixels at world (0.5, 0) (the root's quad), (1.75, 0) (the arm at
    // rest) and (1.25, 0.75) (the arm turned up): 13.9 pixels per unit.
    const RGBA red{255, 0, 0, 255}, black{0, 0, 0, 255};
    auto at = [&](float x, float y) {
        return stage.pixel(32 + static_cast<int>(std::lround((x - 1) * 13.86f)),
                           32 + static_cast<int>(std::lround(y * 13.86f)));
    };
    stage.frame();
    EXPECT_EQ(at(0.5f, 0), red);
    EXPECT_EQ(at(1.75f, 0), red);
    EXPECT_EQ(at(1.25f, 0.75f), black);
    const std::vector<uint8_t> rest = stage.pixels();
    stage.frame();
    stage.frame();
    const std::vector<uint8_t> turning = stage.pixels();
    EXPECT_NE(turning, rest);
    for (int i = 0; i < 20; ++i) stage.frame();
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0);
    EXPECT_EQ(at(0.5f, 0), red);
    EXPECT_EQ(at(1.75f, 0), black);
    EXPECT_EQ(at(1.25f, 0.75f), red);
    EXPECT_NE(stage.pixels(), turning);
}

TEST_F(Animate3DTest, ASecondAnimateFadesInWhileTheFirstFadesOut) {
    Sprite3D* sprite = strip();
    ASSERT_NE(sprite, nullptr);
    Animation3D* animation = turningAnimation(2.0f);
    RefPtr<Animate3D> first(Animate3D::create(animation));
    RefPtr<Animate3D> second(Animate3D::create(animation));
    second->setSpeed(2);  // fades over 0.1 s of its own, scaled, time

    first->startWithTarget(sprite);
    EXPECT_FLOAT_EQ(first->getWeight(), 1.0f);  // nothing to fade from
    EXPECT_EQ(Animate3D::runningAnimates[sprite], first.get());
    first->step(0);
    first->step(0.5f);
    // Started again on the sprite it runs on (as a repeat does): nothing changes but its time.
    first->startWithTarget(sprite);
    EXPECT_FLOAT_EQ(first->getWeight(), 1.0f);
    EXPECT_EQ(first->getElapsed(), 0.0f);
    EXPECT_TRUE(Animate3D::fadingInAnimates.empty());
    first->step(0);

    second->startWithTarget(sprite);
    EXPECT_FLOAT_EQ(first->getWeight(), 1.0f);
    EXPECT_FLOAT_EQ(second->getWeight(), 0.0f);
    EXPECT_EQ(Animate3D::fadingOutAnimates[sprite], first.get());
    EXPECT_EQ(Animate3D::fadingInAnimates[sprite], second.get());
    EXPECT_EQ(Animate3D::runningAnimates[sprite], first.get());

    // Steps of 0.01 s: the second's clock runs at 0.02 s a step, so it is
    // done fading after five accumulating steps; the first after ten.
    std::vector<float> in, out;
    for (int i = 0; i < 14; ++i) {
        first->step(0.01f);
        second->step(0.01f);
        in.push_back(second->getWeight());
        out.push_back(first->getWeight());
        // A positive weight writes under the animate's own tag, weight 0 writes nothing.
        EXPECT_EQ(std::isnan(armAngle(sprite, first.get())), out.back() == 0.0f) << i;
        EXPECT_EQ(std::isnan(armAngle(sprite, second.get())), in.back() == 0.0f) << i;
        sprite->getSkeleton()->updateBoneMatrix();
    }
    for (size_t i = 1; i < in.size(); ++i) {
        EXPECT_GE(in[i], in[i - 1]);
        EXPECT_LE(out[i], out[i - 1]);
    }
    // The first update of a fade only records its time (the fading-in one
    // starts with its first tick at 0); then 0.1 s of scaled time: 0.02 s a
    // step for the second, 0.01 s for the first.
    EXPECT_EQ(in[1], 0.0f);
    EXPECT_NEAR(in[2], 0.2f, 1e-4f);
    EXPECT_NEAR(in[5], 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(in[7], 1.0f);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_NEAR(out[1], 0.9f, 1e-4f);
    EXPECT_NEAR(out[5], 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(out[11], 0.0f);
    EXPECT_EQ(Animate3D::runningAnimates[sprite], second.get());
    EXPECT_TRUE(Animate3D::fadingInAnimates.empty());
    EXPECT_TRUE(Animate3D::fadingOutAnimates.empty());
    first->stop();
    second->stop();
}

TEST_F(Animate3DTest, NoMapOutlivesTheAnimateOrTheSpriteItNames) {
    RefPtr<Animation3D> held(turningAnimation(1.0f));
    Animation3D* animation = held.get();
    RefPtr<Sprite3D> sprite(strip());
    ASSERT_NE(sprite, nullptr);
    {
        // The second animate stops while fading in; the faded-out first stays
        // the running entry until it goes too, and then no map names it.
        RefPtr<Animate3D> first(Animate3D::create(animation));
        first->startWithTarget(sprite.get());
        RefPtr<Animate3D> second(Animate3D::create(animation));
        second->startWithTarget(sprite.get());
        second->stop();
        EXPECT_TRUE(Animate3D::fadingInAnimates.empty());
        EXPECT_EQ(Animate3D::runningAnimates[sprite.get()], first.get());
        first->stop();
    }
    EXPECT_TRUE(Animate3D::runningAnimates.empty());
    EXPECT_TRUE(Animate3D::fadingOutAnimates.empty());
    // A new animate on the sprite runs at once, fading from nothing.
    RefPtr<Animate3D> third(Animate3D::create(animation));
    third->startWithTarget(sprite.get());
    EXPECT_FLOAT_EQ(third->getWeight(), 1.0f);
    {
        // An animate dropped by the action manager without a stop, and one
        // destroyed while fading in, take their entries with them.
        RefPtr<Animate3D> fourth(Animate3D::create(animation));
        fourth->startWithTarget(sprite.get());
        EXPECT_EQ(Animate3D::fadingInAnimates[sprite.get()], fourth.get());
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_TRUE(Animate3D::fadingInAnimates.empty());
    third = nullptr;
    EXPECT_TRUE(Animate3D::runningAnimates.empty());
    EXPECT_TRUE(Animate3D::fadingOutAnimates.empty());

    // A sprite that goes while an animate still names it leaves no entry.
    RefPtr<Animate3D> kept(Animate3D::create(animation));
    kept->startWithTarget(sprite.get());
    sprite = nullptr;
    EXPECT_TRUE(Animate3D::runningAnimates.empty());
    kept->stop();
}

TEST_F(Animate3DTest, TargetsWithoutSkeletonOrCurvesWriteNothing) {
    Animation3D* animation = turningAnimation(1.0f);
    LogCapture capture;
    // Not a 3D sprite: refused with a line, in no map, and updates do nothing.
    Node* plain = Node::create();
    Animate3D* animate = Animate3D::create(animation);
    animate->startWithTarget(plain);
    EXPECT_TRUE(capture.contains("ge: Animate3D: the target is not a 3D sprite with a skeleton"));
    animate->update(0.5f);
    EXPECT_TRUE(Animate3D::runningAnimates.empty());
    animate->stop();

    // A skeleton none of whose bones the animation names (it animates "b0"):
    // the warning, no values, but the animate still runs the sprite.
    Sprite3D* sprite = strip();
    ASSERT_NE(sprite, nullptr);
    Animation3D* walk = Animation3D::create("other.c3b");
    ASSERT_NE(walk, nullptr);
    Animate3D* stranger = Animate3D::create(walk);
    stranger->startWithTarget(sprite);
    EXPECT_TRUE(capture.contains("warning: no animation finde for the skeleton"));
    stranger->update(0.5f);
    for (unsigned i = 0; i < sprite->getSkeleton()->getBoneCount(); ++i) {
        EXPECT_TRUE(sprite->getSkeleton()->getBoneByIndex(i)->getBlendStates().empty());
    }
    EXPECT_EQ(Animate3D::runningAnimates[sprite], stranger);
    stranger->stop();
}

TEST_F(Animate3DTest, SkinLinksThatCloseACycleAreRefused) {
    // b1 under b0 and b0 under b1 (and n0 under b1): the second link would
    // make b0 its own ancestor. The skeleton keeps b0 > b1 > n0.
    _dir.write("cycle.c3b", bundleFixture("layouts/v0.2/cycle.c3b"));
    Bundle3D reader;
    ASSERT_TRUE(reader.load(_dir.str() + "/cycle.c3b"));
    NodeDataList nodes;
    LogCapture capture;
    ASSERT_TRUE(reader.loadNodes(nodes));
    EXPECT_TRUE(capture.contains("warning: skin link of b0 under b1 would close a cycle; refused"));
    ASSERT_EQ(nodes.skeleton.size(), 1u);
    Skeleton3D* skeleton = Skeleton3D::create(nodes.skeleton);
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->getBoneCount(), 3u);
    const char* order[] = {"n0", "b1", "b0"};
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(skeleton->getBoneByIndex(i)->getName(), order[i]);
    skeleton->updateBoneMatrix();  // returns: the bones form a tree
}

}  // namespace
}  // namespace ge::test

/*
 * Checks how keyframe curves are evaluated, how an animation is built from per-bone key lists, and
 * how loaded animations are shared. The curve tests feed flat float arrays straight into curves of
 * three or four components and compare what lands in the output buffer. The build test goes one
 * level up, from key lists grouped by bone name to one record of curves per bone. The loading
 * tests write a small text bundle into a temporary resource root and compare pointers to tell a
 * cached animation from a freshly read one. They depend on call order, because the cache and the
 * bundle reader keep state between calls.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "3d/Animation3D.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "core/Ref.h"

namespace ge::test {
namespace {

using Out3 = std::array<float, 3>;
using Out4 = std::array<float, 4>;

// The values hold three floats for each key. Time 2 lies halfway between the keys at 1 and 3, so
// the linear result is the mean of (4, 8, 12) and (6, 8, 0), which is (5, 8, 6). Times outside 0
// to 3 clamp to the nearest end key.
TEST(AnimationCurveTest, EvaluatesBetweenAndOutsideTheKeys) {
    const float times[] = {0, 1, 3};
    const float values[] = {0, 0, 0, 4, 8, 12, 6, 8, 0};
    AnimationCurve<3>* curve = AnimationCurve<3>::create(times, values, 3);
    ASSERT_NE(curve, nullptr);
    struct Case {
        const char* name;
        float time;
        CurveEvaluation evaluation;
        Out3 expected;
    };
    const Case cases[] = {
        {"linear", 0.25f, CurveEvaluation::Linear, {1, 2, 3}},
        {"linear, second segment", 2.0f, CurveEvaluation::Linear, {5, 8, 6}},
        {"before the first key", -5, CurveEvaluation::Linear, {0, 0, 0}},
        {"at the last key", 3, CurveEvaluation::Nearest, {6, 8, 0}},
        {"after the last key", 9, CurveEvaluation::Linear, {6, 8, 0}},
        {"nearest at exactly half: the earlier key", 0.5f, CurveEvaluation::Nearest, {0, 0, 0}},
        {"nearest just above half", 0.5001f, CurveEvaluation::Nearest, {4, 8, 12}},
        {"a NaN time: the first key", NAN, CurveEvaluation::Linear, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // No case expects -1, so an evaluation that leaves the buffer untouched fails the
        // comparison.
        Out3 out{-1, -1, -1};
        curve->evaluate(c.time, out.data(), c.evaluation);
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // Custom without an evaluator writes nothing; with one it gets the time itself.
    Out3 untouched{7, 7, 7};
    curve->evaluate(0.5f, untouched.data(), CurveEvaluation::Custom);
    EXPECT_EQ(untouched, (Out3{7, 7, 7}));
    curve->customEvaluator = [](float time, float* destination) { destination[0] = time; };
    curve->evaluate(0.5f, untouched.data(), CurveEvaluation::Custom);
    EXPECT_EQ(untouched[0], 0.5f);

    // A segment is named by the key that opens it: 2.5 lies between keys 1 and 2 of the list
    // (times 1 and 3), so it gives 1. A time past the last key has no segment and gives -1.
    EXPECT_EQ(curve->findSegment(0.5f), 0);
    EXPECT_EQ(curve->findSegment(2.5f), 1);
    EXPECT_EQ(curve->findSegment(4), -1);
    EXPECT_EQ(curve->componentSizeInBytes, 12);
}

TEST(AnimationCurveTest, OneKeyAndDegenerateKeyTimes) {
    const float one[] = {2};
    const float value[] = {1, 2, 3, 4};
    AnimationCurve<4>* single = AnimationCurve<4>::create(one, value, 1);
    ASSERT_NE(single, nullptr);
    // The key (1, 2, 3, 4) is not of unit length, so getting it back unchanged also shows that
    // slerp does not normalise a lone key.
    for (CurveEvaluation e : {CurveEvaluation::Linear, CurveEvaluation::Nearest, CurveEvaluation::QuaternionSlerp}) {
        for (float t : {-1.0f, 2.0f, 5.0f}) {
            Out4 out{};
            single->evaluate(t, out.data(), e);
            EXPECT_EQ(out, (Out4{1, 2, 3, 4}));
        }
    }
    EXPECT_EQ(single->findSegment(2), -1);  // no segment in one key, nothing read past it
    EXPECT_EQ(AnimationCurve<3>::create(one, value, 0), nullptr);

    // Equal key times inside the range: the earlier key, no division by zero.
    const float times[] = {0, 1, 1, 2};
    const float values[] = {0, 0, 0, 1, 1, 1, 5, 5, 5, 9, 9, 9};
    AnimationCurve<3>* curve = AnimationCurve<3>::create(times, values, 4);
    Out3 out{};
    curve->evaluate(1.0f, out.data(), CurveEvaluation::Linear);
    EXPECT_TRUE(std::isfinite(out[0]));
}

TEST(AnimationCurveTest, SlerpBetweenRotations) {
    const float times[] = {0, 1};
    // Both keys are the same unit quaternion (0.36 + 0.64 = 1). The angle between them is 0, where
    // the plain slerp formula would divide by sin 0.
    const float same[] = {0, 0, 0.6f, 0.8f, 0, 0, 0.6f, 0.8f};
    Out4 out{};
    AnimationCurve<4>::create(times, same, 2)->evaluate(0.3f, out.data(), CurveEvaluation::QuaternionSlerp);
    EXPECT_NEAR(out[2], 0.6f, 1e-6f);
    EXPECT_NEAR(out[3], 0.8f, 1e-6f);
    // Identity to a half turn about z: a quarter turn halfway.
    const float turn[] = {0, 0, 0, 1, 0, 0, 1, 0};
    AnimationCurve<4>::create(times, turn, 2)->evaluate(0.5f, out.data(), CurveEvaluation::QuaternionSlerp);
    // A quarter turn about z has z = sin 45° and w = cos 45°, both about 0.7071.
    EXPECT_NEAR(out[2], std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(out[3], std::sqrt(0.5f), 1e-5f);
}

// The duration comes from totalTime (2.5) and not from the last key, which is at 1. A bone gets a
// record as soon as one of the three maps names it, and a channel without keys stays null in that
// record.
TEST(Animation3DBuild, EveryNamedBoneGetsARecord) {
    AnimationData data;
    data.totalTime = 2.5f;
    data.rotationKeys["arm"] = {{0, Quaternion(0, 0, 0, 1)}, {1, Quaternion(0, 0, 1, 0)}};
    // An empty key list still names the bone but yields no curve.
    data.translationKeys["leg"] = {};
    data.scaleKeys["leg"] = {{0.5f, Vec3(2, 2, 2)}};
    Animation3D* animation = createWith<Animation3D>(&Animation3D::init, data);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getDuration(), 2.5f);
    Animation3D::BoneCurves* arm = animation->findBoneCurves("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->translation.get(), nullptr);
    EXPECT_EQ(arm->scale.get(), nullptr);
    ASSERT_NE(arm->rotation.get(), nullptr);
    EXPECT_EQ(arm->rotation->count, 2);
    Animation3D::BoneCurves* leg = animation->findBoneCurves("leg");
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->translation.get(), nullptr);
    ASSERT_NE(leg->scale.get(), nullptr);
    // Vec3 keys are flattened into the curve's float array, so one key becomes three floats.
    EXPECT_EQ(leg->scale->values, (std::vector<float>{2, 2, 2}));
    EXPECT_EQ(animation->findBoneCurves("head"), nullptr);
}

// A text bundle with two animations, placed in a temporary resource root.
class Animation3DCreate : public ::testing::Test {
protected:
    Animation3DCreate() {
        setenv("GE_WRITABLE_PATH", (_dir.str() + "/writable").c_str(), 1);
        const std::string json =
            R"({"version":"0.5","animations":[{"id":"walk","length":2,"bones":[{"boneId":"b","keyframes":[{"keytime":0,"translation":[1,2,3]}]}]},)"
            R"({"id":"run","length":1}]})";
        // The counter gives each test its own path under the root, since animations are cached by
        // path and name and an entry left by one test must not answer for another.
        _file = _dir.write("anims/" + std::to_string(++_count) + "/model.c3t", json);
    }
    // Must be declared before the resource root, whose initializer reads its path; members are
    // constructed in declaration order.
    TempDir _dir;
    ResourceRoot _root{_dir.str()};
    std::string _file;
    static int _count;
};
int Animation3DCreate::_count = 0;

// Equal pointers mean the cache answered; a second load would give a different object.
TEST_F(Animation3DCreate, LoadsOnceForEachFileAndName) {
    Animation3D* walk = Animation3D::create(_file, "walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getDuration(), 2.0f);
    EXPECT_EQ(Animation3D::create(_file, "walk"), walk);
    Animation3D* run = Animation3D::create(_file, "run");
    ASSERT_NE(run, nullptr);
    EXPECT_NE(run, walk);
    // Another spelling of the same full path shares the entry.
    const std::string relative = _file.substr(_dir.str().size() + 1);
    EXPECT_EQ(Animation3D::create(relative, "walk"), walk);
    // The empty name is its own key: the first animation of the file.
    Animation3D* first = Animation3D::create(_file);
    ASSERT_NE(first, nullptr);
    // The data is that of "walk", with the same length of 2, but the object is separate because
    // the lookup uses the name as given and not the id it resolves to.
    EXPECT_NE(first, walk);
    EXPECT_EQ(first->getDuration(), 2.0f);
}

TEST_F(Animation3DCreate, AMissingNameIsNotCachedAndIsTriedAgain) {
    LogCapture capture;
    EXPECT_EQ(Animation3D::create(_file, "jump"), nullptr);
    // The cache key is the path, a '#' and the name. A failed load must leave nothing under it, or
    // the retry below could not succeed.
    EXPECT_EQ(Animation3DCache::getInstance()->getAnimation(_file + "#jump"), nullptr);
    _dir.write(_file.substr(_dir.str().size() + 1),
               R"({"version":"0.5","animations":[{"id":"jump","length":4}]})");
    // The shared reader still holds the old document for this path; another file in between reads it again.
    const std::string other = _dir.write("other.c3t", R"({"version":"0.5"})");
    // Called only for its effect on the reader, so the result is dropped.
    Animation3D::create(other, "x");
    Animation3D* jump = Animation3D::create(_file, "jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->getDuration(), 4.0f);
    EXPECT_EQ(Animation3D::create("no/such/file.c3b", "walk"), nullptr);
}

}  // namespace
}  // namespace ge::test

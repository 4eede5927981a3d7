// The armature records, the transform utilities and the collision bodies.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineTest.h"
#include "TestSupport.h"
#include "armature/ArmatureData.h"
#include "armature/ColliderDetector.h"
#include "armature/TransformUtil.h"
#include "core/RefPtr.h"

namespace ge::test {
namespace {

using studio::BaseData;
using studio::FrameData;

class ArmatureRecordsTest : public EngineTest {};

// Skew differences are to minus from. With the limit on, a result beyond half a turn is brought
// back by a full turn, and the turns in tweenRotation are added afterwards, since limiting them
// would wrap them away again. They raise skewX and lower skewY.
TEST_F(ArmatureRecordsTest, DifferencesLimitSkewsAddTurnsAndClearColourlessChannels) {
    struct Case {
        const char* name;
        float fromSkew, toSkew;
        bool limit;
        float toTurns;
        float skewX, skewY;
    };
    // From 3.0 to -3.0 is -6.0; the limit adds 6.2831853 and leaves 0.283185. With one extra turn
    // skewX becomes 6.566370 and skewY -6.0. The last row stays within half a turn, so the limit
    // changes nothing.
    const Case cases[] = {
        {"limited", 3.0f, -3.0f, true, 0.0f, 0.283185f, 0.283185f},
        {"unlimited", 3.0f, -3.0f, false, 0.0f, -6.0f, -6.0f},
        {"one turn after the limit", 3.0f, -3.0f, true, 1.0f, 0.283185f + 6.2831853f, 0.283185f - 6.2831853f},
        {"small", 0.25f, 0.5f, true, 0.0f, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<BaseData> from(BaseData::create()), to(BaseData::create()), difference(BaseData::create());
        // Both skews start equal, so the opposite signs in the third row can come only from the
        // requested turn.
        from->skewX = from->skewY = c.fromSkew;
        to->skewX = to->skewY = c.toSkew;
        to->tweenRotation = c.toTurns;
        to->x = 7.0f;
        from->scaleX = 2.0f;
        // Stale values go into the receiver first. They tell a field that is left alone (zOrder
        // stays 9) from one that is reset (77 becomes 0).
        difference->zOrder = 9;
        difference->a = difference->r = 77;
        difference->computeDifference(from.get(), to.get(), c.limit);
        EXPECT_NEAR(difference->skewX, c.skewX, 1e-5);
        EXPECT_NEAR(difference->skewY, c.skewY, 1e-5);
        EXPECT_FLOAT_EQ(difference->x, 7.0f);
        EXPECT_FLOAT_EQ(difference->scaleX, -1.0f);
        EXPECT_EQ(difference->zOrder, 9);  // left alone
        // No record has colour: the channels are cleared.
        EXPECT_FALSE(difference->hasColor);
        EXPECT_EQ(difference->a, 0);
        EXPECT_EQ(difference->r, 0);
    }

    // Colour on one side is enough for a colour difference. The record without colour counts as
    // 255 in the channels checked, so a is 55 - 255 = -200 and g is 0 - 255 = -255. The channels
    // must therefore hold negative numbers.
    RefPtr<BaseData> from(BaseData::create()), to(BaseData::create()), difference(BaseData::create());
    to->hasColor = true;
    to->a = 55;
    to->g = 0;
    difference->computeDifference(from.get(), to.get(), false);
    EXPECT_TRUE(difference->hasColor);
    EXPECT_EQ(difference->a, -200);
    EXPECT_EQ(difference->g, -255);
    EXPECT_EQ(difference->b, 0);
}

// Copying goes by the kind of the source: a frame brings its frame fields and a deep copy of its
// easing parameters, while a plain record leaves the frame fields of the target as they were.
TEST_F(ArmatureRecordsTest, FrameCopiesOwnTheirEasingParametersAndSkipNamesAndIndex) {
    RefPtr<FrameData> source(FrameData::create());
    source->easing = -1;
    // The count and the array are separate fields and have to be set together, as the copy relies
    // on both.
    source->easingParamCount = 3;
    source->easingParams = std::make_unique<float[]>(3);
    source->easingParams[0] = 0.1f;
    source->easingParams[1] = 0.2f;
    source->easingParams[2] = 0.3f;
    // The index and the event name get values other than their defaults, so finding 0 and an empty
    // string in the copy proves that they were skipped.
    source->frameIndex = 12;
    source->eventName = "hit";
    source->displayIndex = 2;
    source->tweened = false;
    source->blendFunc = {0x302, 1};
    source->x = 4.0f;

    RefPtr<FrameData> copy(FrameData::create());
    copy->copy(source.get());
    ASSERT_EQ(copy->easingParamCount, 3);
    ASSERT_NE(copy->easingParams.get(), source->easingParams.get());
    // Writing to the source after the copy shows that the two arrays are separate: the copy still
    // reads 0.2.
    source->easingParams[1] = 9.0f;
    EXPECT_FLOAT_EQ(copy->easingParams[1], 0.2f);
    EXPECT_EQ(copy->frameIndex, 0);
    EXPECT_EQ(copy->eventName, "");
    EXPECT_EQ(copy->displayIndex, 2);
    EXPECT_FALSE(copy->tweened);
    EXPECT_EQ(copy->blendFunc, (studio::ArmatureBlendFunc{0x302, 1}));
    EXPECT_FLOAT_EQ(copy->x, 4.0f);

    // A frame without parameters leaves none; a plain record copies only
    // the transform and colour.
    RefPtr<FrameData> plain(FrameData::create());
    // The same target is used again on purpose. It holds three parameters by now, and both the
    // count and the pointer have to be cleared.
    copy->copy(plain.get());
    EXPECT_EQ(copy->easingParamCount, 0);
    EXPECT_EQ(copy->easingParams, nullptr);
    RefPtr<BaseData> values(BaseData::create());
    values->y = 3.0f;
    copy->displayIndex = 5;
    copy->copy(values.get());
    EXPECT_FLOAT_EQ(copy->y, 3.0f);
    EXPECT_EQ(copy->displayIndex, 5);
}

TEST_F(ArmatureRecordsTest, ContainersLookUpByNameAndIndex) {
    RefPtr<studio::AnimationData> animation(studio::AnimationData::create());
    // create() hands out objects that the pool still holds, so a bare pointer is enough until a
    // container or a RefPtr takes its own reference.
    studio::MovementData* first = studio::MovementData::create();
    first->name = "walk";
    studio::MovementData* second = studio::MovementData::create();
    second->name = "walk";
    // This reference is taken before the second "walk" arrives, because adding that one makes the
    // animation let go of the first.
    RefPtr<studio::MovementData> watch(first);
    animation->addMovement(first);
    animation->addMovement(second);
    // A later movement of the same name replaces the earlier one in the lookup, so the count stays
    // 1. The list of names still gains an entry for both calls.
    EXPECT_EQ(animation->getMovement("walk"), second);
    EXPECT_EQ(animation->getMovementCount(), 1);
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"walk", "walk"}));
    EXPECT_EQ(watch->getReferenceCount(), 2u);  // released by the animation, held here and by the pool
    EXPECT_EQ(animation->getMovement("run"), nullptr);

    RefPtr<studio::BoneData> bone(studio::BoneData::create());
    bone->addDisplayData(studio::SpriteDisplayData::create());
    EXPECT_NE(bone->getDisplayData(0), nullptr);
    // One display was added, so 1 is just past the end. That index and a negative one both give
    // null.
    EXPECT_EQ(bone->getDisplayData(1), nullptr);
    EXPECT_EQ(bone->getDisplayData(-1), nullptr);
    EXPECT_EQ(studio::ArmatureDisplayData::create()->displayType, studio::ARMATURE_DISPLAY);
    EXPECT_EQ(studio::DisplayData::create()->displayType, studio::NO_DISPLAY_KIND);

    // The name is cut at its first dot, wherever that is: "hero/arm.png" loses its ending, and
    // "v1.2/arm" is cut inside the folder part to "v1". A name without a dot comes back whole.
    EXPECT_EQ(studio::DisplayData::changeDisplayToTexture("hero/arm.png"), "hero/arm");
    EXPECT_EQ(studio::DisplayData::changeDisplayToTexture("arm"), "arm");
    EXPECT_EQ(studio::DisplayData::changeDisplayToTexture("v1.2/arm"), "v1");
}

TEST_F(ArmatureRecordsTest, MatrixRoundTripKeepsTheValues) {
    RefPtr<BaseData> values(BaseData::create());
    // The two scales differ, as do the two skews and the two coordinates, so a mix-up of the axes
    // would show in the values read back.
    values->scaleX = 2.0f;
    values->scaleY = 3.0f;
    values->skewX = -0.5f;
    values->skewY = 0.5f;
    values->x = 10.0f;
    values->y = 20.0f;
    Mat4 matrix;
    studio::TransformUtil::toMatrix(*values, matrix);
    RefPtr<BaseData> back(BaseData::create());
    studio::TransformUtil::fromMatrix(matrix, *back);
    EXPECT_NEAR(back->scaleX, 2.0f, 1e-5);
    EXPECT_NEAR(back->scaleY, 3.0f, 1e-5);
    EXPECT_NEAR(back->skewX, -0.5f, 1e-5);
    EXPECT_NEAR(back->skewY, 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(back->x, 10.0f);
    EXPECT_FLOAT_EQ(back->y, 20.0f);

    AffineTransform affine;
    studio::TransformUtil::toAffineTransform(*values, affine);
    // The affine form carries the same numbers as the matrix: a is element 0 and c is element 4,
    // the first entry of the second column.
    EXPECT_FLOAT_EQ(affine.a, matrix.m[0]);
    EXPECT_FLOAT_EQ(affine.c, matrix.m[4]);
    RefPtr<BaseData> fromAffine(BaseData::create());
    studio::TransformUtil::fromAffineTransform(affine, *fromAffine);
    EXPECT_NEAR(fromAffine->skewX, -0.5f, 1e-5);
    EXPECT_NEAR(fromAffine->scaleY, 3.0f, 1e-5);

    // Relative to itself: the identity values.
    RefPtr<BaseData> self(BaseData::create());
    self->copy(values.get());
    // The result is written over the first argument, so the test passes a copy and keeps the
    // original as the parent.
    EXPECT_TRUE(studio::TransformUtil::relativeToParent(*self, *values));
    EXPECT_NEAR(self->x, 0.0f, 1e-4);
    EXPECT_NEAR(self->y, 0.0f, 1e-4);
    EXPECT_NEAR(self->skewX, 0.0f, 1e-5);
    EXPECT_NEAR(self->skewY, 0.0f, 1e-5);
    EXPECT_NEAR(self->scaleX, 1.0f, 1e-5);
    EXPECT_NEAR(self->scaleY, 1.0f, 1e-5);

    // Adding then subtracting restores the target.
    RefPtr<BaseData> target(BaseData::create());
    target->copy(values.get());
    // addValues also changes its first argument in place: x goes from 10 to 20, and the
    // subtraction below takes it back to 10.
    studio::TransformUtil::addValues(*target, *values);
    EXPECT_FLOAT_EQ(target->x, 20.0f);
    studio::TransformUtil::subtractValues(*target, *values);
    EXPECT_FLOAT_EQ(target->x, 10.0f);
    EXPECT_FLOAT_EQ(target->scaleY, 3.0f);
}

TEST_F(ArmatureRecordsTest, AParentWithoutInverseLeavesTheValues) {
    RefPtr<BaseData> values(BaseData::create());
    values->x = 4.0f;
    values->skewX = 0.3f;
    RefPtr<BaseData> parent(BaseData::create());
    // A zero scale on one axis flattens the matrix, so its determinant is 0 and it cannot be
    // inverted.
    parent->scaleX = 0.0f;
    LogCapture capture;
    EXPECT_FALSE(studio::TransformUtil::relativeToParent(*values, *parent));
    EXPECT_TRUE(capture.contains("studio: relativeToParent: the parent transform has no inverse"));
    // After a refusal the caller still has the old values, so the inverse has to be tested before
    // anything is written.
    EXPECT_FLOAT_EQ(values->x, 4.0f);
    EXPECT_FLOAT_EQ(values->skewX, 0.3f);
}

TEST_F(ArmatureRecordsTest, CollidersFollowTheirContoursWhileActive) {
    RefPtr<studio::ContourData> contour(studio::ContourData::create());
    for (const Vec2& point : {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)}) contour->addVertex(point);
    RefPtr<studio::ColliderDetector> detector(studio::ColliderDetector::create(nullptr));
    detector->addContour(contour.get());
    ASSERT_EQ(detector->getBodies().size(), 1u);
    const studio::ColliderBody* body = detector->getBodies().at(0);
    // A new body already has one vertex for each contour point, all at the origin until the first
    // update that counts.
    EXPECT_EQ(body->getTransformedVertices(), std::vector<Vec2>(4, Vec2::ZERO));

    Mat4 shift;
    Mat4::createTranslation(5.0f, 7.0f, 0.0f, &shift);
    detector->updateTransform(shift);  // not active
    EXPECT_EQ(body->getTransformedVertices(), std::vector<Vec2>(4, Vec2::ZERO));
    detector->setActive(true);
    detector->updateTransform(shift);
    // The corner (10, 10) moved by (5, 7) lands on (15, 17). The body changes in place, so the
    // pointer taken earlier sees the new vertices.
    EXPECT_EQ(body->getTransformedVertices()[2], Vec2(15, 17));

    // A contour that grows after its body was made is followed.
    contour->addVertex(Vec2(-1, -1));
    // The body reads its contour at each active update and resizes its own list to match: the
    // fifth point (-1, -1) becomes (4, 6).
    detector->updateTransform(shift);
    ASSERT_EQ(body->getTransformedVertices().size(), 5u);
    EXPECT_EQ(body->getTransformedVertices()[4], Vec2(4, 6));
}

}  // namespace
}  // namespace ge::test

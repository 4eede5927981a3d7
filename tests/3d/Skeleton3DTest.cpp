// Bones, the skeleton built from node trees, blend states and the skin's
// matrix palette.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "3d/MeshSkin.h"
#include "3d/Skeleton3D.h"
#include "EngineTest.h"
#include "TestSupport.h"

namespace ge::test {
namespace {

// Fills only the offset of the matrix; y and z default to 0, so translation(3) moves along x
// alone.
Mat4 translation(float x, float y = 0, float z = 0) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// The children come by value and are moved in, because a vector of unique_ptr cannot be copied; a
// caller with a named vector has to std::move it.
std::unique_ptr<NodeData> node(const std::string& id, const Mat4& transform,
                               std::vector<std::unique_ptr<NodeData>> children = {}) {
    auto n = std::make_unique<NodeData>();
    n->id = id;
    n->transform = transform;
    n->children = std::move(children);
    return n;
}

// root (x 1) > [a (x 2) > [c (x 3)], b (y 5)]; second tree: other.
std::vector<std::unique_ptr<NodeData>> forest() {
    // This vector holds the children of node a, not a itself. Trees are built from the leaves up,
    // as each parent takes over a finished list.
    std::vector<std::unique_ptr<NodeData>> a;
    a.push_back(node("c", translation(3)));
    std::vector<std::unique_ptr<NodeData>> root;
    // The order of the pushes is the order of the siblings: a before b, which the post-order test
    // relies on.
    root.push_back(node("a", translation(2), std::move(a)));
    root.push_back(node("b", translation(0, 5)));
    std::vector<std::unique_ptr<NodeData>> out;
    out.push_back(node("root", translation(1), std::move(root)));
    out.push_back(node("other", translation(0, 0, 9)));
    return out;
}

// Uses EXPECT, so one failing element does not hide the others; the label and element index tell
// which comparison was off.
void expectNear(const Mat4& a, const Mat4& b, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << what << " m[" << i << "]";
}

class Skeleton : public EngineTest {};

TEST_F(Skeleton, BonesComeInPostOrderWithRestPosesAndWorldMatrices) {
    // The temporary forest is gone after this statement, so the names and poses checked below must
    // come from the skeleton itself.
    Skeleton3D* skeleton = Skeleton3D::create(forest());
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->getBoneCount(), 5u);
    // Children come before their parent, siblings in list order, and the second tree follows the
    // whole first one.
    const char* order[] = {"c", "a", "b", "root", "other"};
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(skeleton->getBoneByIndex(i)->getName(), order[i]);
    EXPECT_EQ(skeleton->getBoneByIndex(5), nullptr);
    ASSERT_EQ(skeleton->getRootCount(), 2u);
    EXPECT_EQ(skeleton->getRootBone(0)->getName(), "root");
    EXPECT_EQ(skeleton->getRootBone(1)->getName(), "other");
    EXPECT_EQ(skeleton->getRootBone(2), nullptr);

    Bone3D* c = skeleton->getBoneByName("c");
    EXPECT_EQ(c->getParentBone()->getName(), "a");
    EXPECT_EQ(skeleton->getBoneIndex(c), 0);
    // An equal name is not enough for getBoneIndex: the "c" of another skeleton gives -1.
    Skeleton3D* another = Skeleton3D::create(forest());
    EXPECT_EQ(skeleton->getBoneIndex(another->getBoneByName("c")), -1);
    EXPECT_EQ(skeleton->getBoneByName("none"), nullptr);

    // World matrices are read only after this refresh. Offsets add up along the parents: c gets 1
    // + 2 + 3 = 6, b gets (1, 5), and other has no parent to add.
    skeleton->updateBoneMatrix();
    expectNear(c->getWorldMatrix(), translation(6), "c");
    expectNear(skeleton->getBoneByName("b")->getWorldMatrix(), translation(1, 5), "b");
    expectNear(skeleton->getBoneByName("other")->getWorldMatrix(), translation(0, 0, 9), "other");

    // Two bones of one name: the first in post-order.
    std::vector<std::unique_ptr<NodeData>> twins;
    // The inner x is the child of the outer x, so it comes first; its rest pose of 7, not 1, shows
    // which twin was found.
    std::vector<std::unique_ptr<NodeData>> inner;
    inner.push_back(node("x", translation(7)));
    twins.push_back(node("x", translation(1), std::move(inner)));
    Skeleton3D* same = Skeleton3D::create(twins);
    EXPECT_EQ(same->getBoneByName("x"), same->getBoneByIndex(0));
    EXPECT_EQ(same->getBoneByName("x")->getOriPose(), translation(7));
}

TEST_F(Skeleton, BlendStatesMakeTheLocalMatrixOncePerRefresh) {
    Skeleton3D* skeleton = Skeleton3D::create(forest());
    Bone3D* a = skeleton->getBoneByName("a");
    Bone3D* root = skeleton->getBoneByName("root");
    // Only the addresses of these two serve, as the identities of two blend states; their values
    // do not matter.
    int tag1 = 0, tag2 = 0;

    // One state is taken as it is, whatever its weight.
    const float t[] = {4, 0, 0};
    // The state replaces the rest offset of 2 instead of adding to it, so c lands at 1 + 4 + 3 =
    // 8. The refresh also uses up the state, leaving the list empty.
    a->setAnimationValue(t, nullptr, nullptr, &tag1, 0.2f);
    skeleton->updateBoneMatrix();
    expectNear(a->getLocalMatrix(), translation(4), "one state");
    expectNear(skeleton->getBoneByName("c")->getWorldMatrix(), translation(8), "child of the moved bone");
    EXPECT_TRUE(a->getBlendStates().empty());
    // No state in a frame: the last local matrix stays.
    skeleton->updateBoneMatrix();
    // The bone does not fall back to its rest pose, which would give 2 here.
    expectNear(a->getLocalMatrix(), translation(4), "kept");

    // Weights 1 and 3: a quarter and three quarters; the same tag overwrites.
    const float t1[] = {8, 0, 0};
    const float t2[] = {0, 4, 0};
    // Stored as x, y, z, w: the sine and cosine of 45 degrees make a turn of 90 degrees about z.
    const float rz90[] = {0, 0, 0.70710678f, 0.70710678f};
    a->setAnimationValue(t, nullptr, nullptr, &tag1, 1);
    // Takes the place of the state just set under tag1, so two states remain, not three.
    a->setAnimationValue(t1, rz90, nullptr, &tag1, 1);
    a->setAnimationValue(t2, rz90, nullptr, &tag2, 3);
    ASSERT_EQ(a->getBlendStates().size(), 2u);
    skeleton->updateBoneMatrix();
    // x is 8 * 1/4 = 2 and y is 4 * 3/4 = 3. Both states hold the same rotation, so blending
    // leaves it at 90 degrees.
    Mat4 expected = translation(2, 3);
    expected.rotateZ(1.5707963f);
    expectNear(a->getLocalMatrix(), expected, "weights 1 and 3");

    // Weights adding up to 0 collapse the bone for that frame.
    a->setAnimationValue(t1, nullptr, nullptr, &tag1, 1);
    a->setAnimationValue(t2, nullptr, nullptr, &tag2, -1);
    skeleton->updateBoneMatrix();
    // Compared exactly: each element is 0 but the last, which stays 1.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a->getLocalMatrix().m[i], i == 15 ? 1.0f : 0.0f) << i;

    // A new state without a rotation keeps the identity; an existing one keeps its own.
    root->setAnimationValue(nullptr, nullptr, nullptr, &tag1, 1);
    EXPECT_EQ(root->getBlendStates()[0].localRot, Quaternion(0, 0, 0, 1));
    root->setAnimationValue(nullptr, rz90, nullptr, &tag1, 1);
    // No refresh runs between these calls, so the state under tag1 is still there; the null
    // rotation leaves its quarter turn alone while the translation is replaced.
    root->setAnimationValue(t, nullptr, nullptr, &tag1, 1);
    EXPECT_FLOAT_EQ(root->getBlendStates()[0].localRot.z, 0.70710678f);
    EXPECT_EQ(root->getBlendStates()[0].localTranslate, Vec3(4, 0, 0));
}

TEST_F(Skeleton, ThePaletteHoldsTheFirstThreeRowsOfWorldTimesInverseBindPose) {
    Skeleton3D* skeleton = Skeleton3D::create(forest());
    // Names and poses pair up by position. The -3 undoes a's rest offset of 1 + 2; the extra y of
    // 1 keeps c's product from being the identity at rest.
    MeshSkin* skin = MeshSkin::create(skeleton, {"a", "c"}, {translation(-3), translation(-6, 1)});
    ASSERT_NE(skin, nullptr);
    // Two bones of three rows each.
    EXPECT_EQ(skin->getMatrixPaletteSize(), 6);
    EXPECT_EQ(skin->getRootBone()->getName(), "a");  // c's parent a is a skin bone; root is not
    EXPECT_EQ(skin->getInverseBindPose(skeleton->getBoneByName("c")), translation(-6, 1));
    // A bone outside the skin gives the identity, not an error.
    EXPECT_EQ(skin->getInverseBindPose(skeleton->getBoneByName("root")), Mat4::IDENTITY);

    const float rz90[] = {0, 0, 0.70710678f, 0.70710678f};
    // A new state without a translation means zero, so a loses its rest offset of 2 from root.
    skeleton->getBoneByName("a")->setAnimationValue(nullptr, rz90, nullptr, nullptr, 1);
    skeleton->updateBoneMatrix();
    const Vec4* palette = skin->getMatrixPalette();
    for (int b = 0; b < 2; ++b) {
        Bone3D* bone = skin->getBoneByIndex(static_cast<unsigned>(b));
        const Mat4 t = bone->getWorldMatrix() * skin->getInverseBindPose(bone);
        for (int row = 0; row < 3; ++row) {
            // Matrices are stored column by column, so a row takes every fourth element and its
            // offset ends up in w. Bone b starts at b * 3, in the order of the names given to
            // create.
            const Vec4& r = palette[b * 3 + row];
            EXPECT_NEAR(r.x, t.m[row], 1e-5f);
            EXPECT_NEAR(r.y, t.m[4 + row], 1e-5f);
            EXPECT_NEAR(r.z, t.m[8 + row], 1e-5f);
            EXPECT_NEAR(r.w, t.m[12 + row], 1e-5f);
        }
    }
    // a's one state gives no translation: a sits at root's origin turned by 90 degrees, so c, 3 along a's x, lies at (1, 3).
    Vec3 origin(0, 0, 0);
    // The point is changed in place and then holds c's world position.
    skeleton->getBoneByName("c")->getWorldMatrix().transformPoint(&origin);
    EXPECT_NEAR(origin.x, 1, 1e-5f);
    EXPECT_NEAR(origin.y, 3, 1e-5f);

    // A skin of no bones is accepted, with an empty palette and no root bone.
    MeshSkin* empty = MeshSkin::create(skeleton, {}, {});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getMatrixPaletteSize(), 0);
    EXPECT_EQ(empty->getRootBone(), nullptr);
}

TEST_F(Skeleton, SkinsThatCannotReachTheirBonesAreRefused) {
    Skeleton3D* skeleton = Skeleton3D::create(forest());
    // One more than the limit of 60. Repeating a name the skeleton has leaves the count as the
    // only reason to refuse.
    std::vector<std::string> many(61, "a");
    struct Case {
        const char* name;
        std::vector<std::string> bones;
        std::vector<Mat4> poses;
        const char* message;
    } cases[] = {
        {"a name the skeleton lacks", {"a", "ghost"}, {Mat4::IDENTITY, Mat4::IDENTITY}, "bone ghost is not in the skeleton"},
        {"poses do not pair with bones", {"a", "c"}, {Mat4::IDENTITY}, "1 inverse bind poses for 2 bones"},
        {"more bones than the shaders hold", many, std::vector<Mat4>(61), "61 bones, more than the 60"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a line logged by an earlier case cannot satisfy this one.
        LogCapture capture;
        EXPECT_EQ(MeshSkin::create(skeleton, c.bones, c.poses), nullptr) << c.name;
        bool found = false;
        for (const std::string& line : capture.lines()) found = found || line.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.name;
    }
    // Exactly 60 passes, which pins the limit from the other side and shows that repeated names
    // are allowed.
    EXPECT_NE(MeshSkin::create(skeleton, std::vector<std::string>(60, "a"), std::vector<Mat4>(60)), nullptr);
}

}  // namespace
}  // namespace ge::test

// A tree whose nodes change every frame, visited the way a frame visits it,
// against a reference built the long way: every step of the node-to-parent
// matrix as a full 4x4 product in double precision, the world matrix as the
// parent's world times the local one. Matrices and cached angles must follow
// every setter over many frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "SceneFixture.h"
#include "core/math/AffineTransform.h"
#include "core/math/Mat4.h"
#include "core/math/Vec3.h"
#include "scene/Node.h"

namespace {

using ge::Mat4;
using ge::Node;
using ge::Size;
using ge::Vec2;
using ge::Vec3;

using Dmat = std::array<double, 16>;  // column-major, as Mat4

constexpr double kDegrees = 0.0174532924f;  // pi / 180 in single precision, as the engine has it

Dmat identity() {
    Dmat m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

Dmat product(const Dmat& a, const Dmat& b) {
    Dmat out{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
    }
    return out;
}

Dmat absolute(const Dmat& m) {
    Dmat out;
    for (int i = 0; i < 16; ++i) out[i] = std::fabs(m[i]);
    return out;
}

Dmat fromFloats(const float* m) {
    Dmat out;
    for (int i = 0; i < 16; ++i) out[i] = m[i];
    return out;
}

Dmat translation(double x, double y, double z) {
    Dmat m = identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// What a node is told in one frame.
struct Pose {
    float x = 0, y = 0, z = 0;
    float scaleX = 1, scaleY = 1, scaleZ = 1;
    bool turns3D = false;  // rotations set with setRotation3D (then the Z rotations are equal)
    float rotationX = 0, rotationY = 0;
    float rotationSkewX = 0, rotationSkewY = 0;
    float skewX = 0, skewY = 0;
    Vec2 anchor;
    Size size;
    bool ignoreAnchor = false;
    enum class Extra { None, Affine, Matrix } extra = Extra::None;
    ge::AffineTransform affine{1, 0, 0, 1, 0, 0};
    Mat4 matrix;
};

// The node-to-parent matrix as the node's documented steps build it, each a
// full product.
Dmat localReference(const Pose& p) {
    const double anchorX = static_cast<double>(p.size.width) * p.anchor.x;
    const double anchorY = static_cast<double>(p.size.height) * p.anchor.y;
    const bool hasAnchor = anchorX != 0 || anchorY != 0;
    double x = p.x, y = p.y;
    if (p.ignoreAnchor) {
        x += anchorX;
        y += anchorY;
    }
    const double cx = std::cos(-p.rotationSkewX * kDegrees), sx = std::sin(-p.rotationSkewX * kDegrees);
    const double cy = std::cos(-p.rotationSkewY * kDegrees), sy = std::sin(-p.rotationSkewY * kDegrees);
    const bool needsSkew = p.skewX != 0 || p.skewY != 0;
    const double ax = anchorX * p.scaleX, ay = anchorY * p.scaleY;
    if (!needsSkew && hasAnchor) {
        x += -cy * ax + sx * ay;
        y += -sy * ax - cx * ay;
    }
    Dmat m{cy * p.scaleX, sy * p.scaleX, 0, 0, -sx * p.scaleY, cx * p.scaleY, 0, 0,
           0, 0, p.scaleZ, 0, x, y, p.z, 1};
    if (!p.ignoreAnchor) m = product(m, translation(ax, ay, 0));
    if (p.rotationY != 0) {
        const double c = std::cos(p.rotationY * kDegrees), s = std::sin(p.rotationY * kDegrees);
        m = product(m, Dmat{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1});
    }
    if (p.rotationX != 0) {
        const double c = std::cos(p.rotationX * kDegrees), s = std::sin(p.rotationX * kDegrees);
        m = product(m, Dmat{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1});
    }
    if (!p.ignoreAnchor) m = product(m, translation(-ax, -ay, 0));
    if (needsSkew) {
        Dmat skew = identity();
        skew[1] = std::tan(p.skewY * kDegrees);
        skew[4] = std::tan(p.skewX * kDegrees);
        m = product(m, skew);
        if (hasAnchor) {
            m[12] += m[0] * -anchorX + m[4] * -anchorY;
            m[13] += m[1] * -anchorX + m[5] * -anchorY;
        }
    }
    if (p.extra == Pose::Extra::Affine) {
        const ge::AffineTransform& t = p.affine;
        m = product(m, Dmat{t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, 0, 1});
    } else if (p.extra == Pose::Extra::Matrix) {
        m = product(m, fromFloats(p.matrix.m));
    }
    return m;
}

void apply(Node* node, const Pose& p, const Pose* previous) {
    node->setPosition(p.x, p.y);
    node->setPositionZ(p.z);
    node->setScaleX(p.scaleX);
    node->setScaleY(p.scaleY);
    node->setScaleZ(p.scaleZ);
    if (p.turns3D) {
        node->setRotation3D(Vec3(p.rotationX, p.rotationY, p.rotationSkewX));
    } else {
        node->setRotationSkewX(p.rotationSkewX);
        node->setRotationSkewY(p.rotationSkewY);
    }
    node->setSkewX(p.skewX);
    node->setSkewY(p.skewY);
    node->setAnchorPoint(p.anchor);
    node->setContentSize(p.size);
    node->ignoreAnchorPointForPosition(p.ignoreAnchor);
    // The additional transform is set only when it changes, as a game would.
    const bool extraChanged = !previous || previous->extra != p.extra ||
                              std::memcmp(&previous->affine, &p.affine, sizeof(p.affine)) != 0 ||
                              previous->matrix != p.matrix;
    if (!extraChanged) return;
    switch (p.extra) {
        case Pose::Extra::None: node->setAdditionalTransform(static_cast<const Mat4*>(nullptr)); break;
        case Pose::Extra::Affine: node->setAdditionalTransform(p.affine); break;
        case Pose::Extra::Matrix: node->setAdditionalTransform(&p.matrix); break;
    }
}

// Node i's pose in frame f. Each property changes on its own schedule, so
// most frames change the position only and the angles stay as they were.
Pose poseAt(int i, int f) {
    Pose p;
    const float t = static_cast<float>(f);
    p.x = 30.0f * i + 40.0f * std::sin(t * 0.05f + i);
    p.y = 20.0f * i + 25.0f * std::cos(t * 0.03f + i);
    const int scaleStep = f / 3;
    p.scaleX = 0.5f + static_cast<float>((scaleStep + i) % 20) * 0.075f;
    p.scaleY = i % 2 ? p.scaleX : 1.25f - static_cast<float>((scaleStep + 2 * i) % 10) * 0.05f;
    const int turnX = f / (5 + i), turnY = f / (7 + i);
    p.rotationSkewX = static_cast<float>((turnX * 37 + i * 13) % 360 - 180);
    // Every third node is sheared: its Y rotation changes on frames of its own.
    p.rotationSkewY = i % 3 == 0 ? static_cast<float>((turnY * 23 + i) % 360 - 180) : p.rotationSkewX;
    if (i % 4 == 1) {
        p.skewX = static_cast<float>((f / 7 * 11 + i) % 70 - 35);
        p.skewY = static_cast<float>((f / 9 * 17 + i) % 60 - 30);
    }
    const Vec2 anchors[] = {Vec2(0, 0), Vec2(0.5f, 0.5f), Vec2(1, 0.25f)};
    p.anchor = anchors[(f / 97 + i) % 3];
    p.size = Size(40.0f + 10.0f * i + static_cast<float>(f / 211 * 5), 20.0f + 3.0f * i);
    p.ignoreAnchor = i % 5 == 3 && (f / 50) % 2 == 1;
    return p;
}

class MovingTreeTest : public scenetest::SceneTest {};

TEST_F(MovingTreeTest, WorldMatricesFollowEveryChangeOverAThousandFrames) {
    // root
    //  +- 1 (2D)       +- 4, 5 (2D; 5 is drawn before its parent)
    //  +- 2 (3D)       +- 6 (flat, with depth, under a 3D parent)
    //  +- 3 (2D, additional affine, z scale)  +- 7 (additional 3D matrix, switched on and off), 8
    const int parents[] = {-1, 0, 0, 0, 1, 1, 2, 3, 3};
    const int count = static_cast<int>(std::size(parents));
    std::vector<Node*> nodes;
    for (int i = 0; i < count; ++i) {
        Node* node = Node::create();
        nodes.push_back(node);
        if (parents[i] >= 0) nodes[parents[i]]->addChild(node, i == 5 ? -1 : 0);
    }

    auto frameFor = [](int i, int f) {
        Pose p = poseAt(i, f);
        if (i == 2) {
            p.turns3D = true;
            p.rotationSkewY = p.rotationSkewX;
            p.rotationX = 25.0f * std::sin(f * 0.03f);
            p.rotationY = static_cast<float>((f / 40 * 9) % 50 - 25);
            p.z = 10.0f * std::sin(f * 0.02f);
        }
        if (i == 6) p.z = 3.0f + static_cast<float>(f / 60);  // depth under a turned parent
        if (i == 3) {
            p.scaleZ = 1.5f;
            p.extra = Pose::Extra::Affine;
            const float k = static_cast<float>(f / 11);
            p.affine = ge::AffineTransformMake(1, 0.01f * k, -0.02f * k, 1, 3 * k, -k);
        }
        if (i == 7 && (f / 100) % 2 == 0) {
            p.extra = Pose::Extra::Matrix;
            Mat4::createRotationX(0.3f + 0.001f * static_cast<float>(f / 100), &p.matrix);
            p.matrix.m[12] = 5;
        }
        return p;
    };

    std::vector<Pose> poses(count);
    std::vector<Dmat> world(count), bound(count);
    auto check = [&](int f) -> ::testing::AssertionResult {
        for (int i = 0; i < count; ++i) {
            const Dmat local = localReference(poses[i]);
            const Dmat parent = parents[i] < 0 ? identity() : world[parents[i]];
            const Dmat parentBound = parents[i] < 0 ? identity() : bound[parents[i]];
            world[i] = product(parent, local);
            // The size of what was summed: rounding is relative to it, and to
            // the largest element of the column (an angle rounded to single
            // precision moves a sine near zero by about 1e-7).
            bound[i] = product(parentBound, absolute(local));
            const Mat4& got = nodes[i]->getModelViewTransform();
            const Mat4 chained = nodes[i]->getNodeToWorldTransform();
            for (int e = 0; e < 16; ++e) {
                const double* column = &bound[i][e / 4 * 4];
                const double size = std::max({column[0], column[1], column[2], column[3]});
                const double tolerance = 1e-5 * size;
                if (!(std::fabs(got.m[e] - world[i][e]) <= tolerance) ||
                    !(std::fabs(chained.m[e] - world[i][e]) <= tolerance)) {
                    return ::testing::AssertionFailure()
                           << "frame " << f << ", node " << i << ", m[" << e << "]: visit " << got.m[e]
                           << ", chained " << chained.m[e] << ", expected " << world[i][e];
                }
            }
        }
        return ::testing::AssertionSuccess();
    };

    for (int f = 0; f < 1000; ++f) {
        for (int i = 0; i < count; ++i) {
            const Pose next = frameFor(i, f);
            apply(nodes[i], next, f == 0 ? nullptr : &poses[i]);
            poses[i] = next;
        }
        nodes[0]->visit(nullptr, Mat4::IDENTITY, 0);
        ASSERT_TRUE(check(f));
    }
}

}  // namespace

// Positions, sizes and scales of builder files in their stored units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTest.h"
#include "scene/Node.h"
#include "scenebuilder/NodeLoader.h"
#include "scenebuilder/SBPositioning.h"

namespace {

using scenebuilder::resolvePosition;
using scenebuilder::resolveSize;

// Tests here change the resolution scale, which is shared by the whole process rather than held by
// a fixture.
class Positioning : public ge::test::EngineTest {
protected:
    // Sets the scale back to 1 even when a test fails early, so a row that ended on 2 cannot
    // change later tests.
    void TearDown() override {
        scenebuilder::setResolutionScale(1.0f);
        EngineTest::TearDown();
    }
};

// With container 100 x 50, type 1 measures y from the top (50 - 20 = 30), type 3 measures x from
// the right (100 - 10 = 90), and type 2 does both. Type 4 is a percentage of the container, type 5
// multiplies by the resolution scale, and a type outside 0 to 5 gives zero.
TEST_F(Positioning, PositionTypes) {
    struct Case {
        ge::Vec2 stored;
        int type;
        ge::Size container;
        float scale;
        ge::Vec2 expected;
    };
    const Case cases[] = {
        {{10, 20}, 0, {100, 50}, 1, {10, 20}},
        {{10, 20}, 1, {100, 50}, 1, {10, 30}},
        {{10, 20}, 2, {100, 50}, 1, {90, 30}},
        {{10, 20}, 3, {100, 50}, 1, {90, 20}},
        {{50, 25}, 4, {333, 201}, 1, {166, 50}},  // 166.5 and 50.25 truncated
        {{50, 33}, 4, {100, 50}, 1, {50, 16}},
        {{-1.5f, 100}, 4, {100, 1}, 1, {-1, 1}},   // truncated toward zero
        {{3, 4}, 5, {100, 50}, 1, {3, 4}},
        {{3, 4}, 5, {100, 50}, 2, {6, 8}},
        {{10, 20}, 6, {100, 50}, 1, {0, 0}},
        {{10, 20}, -1, {100, 50}, 1, {0, 0}},
    };
    for (const auto& c : cases) {
        // Set for each row, because the previous row's scale would otherwise still apply.
        scenebuilder::setResolutionScale(c.scale);
        const ge::Vec2 got = resolvePosition(c.stored, c.type, c.container, "position");
        // Compared exactly: results are whole numbers, and a tolerance could hide a missing
        // truncation.
        EXPECT_EQ(got.x, c.expected.x) << "type " << c.type;
        EXPECT_EQ(got.y, c.expected.y) << "type " << c.type;
        // The loaders' name for it is the same conversion.
        const ge::Vec2 viaLoader = scenebuilder::NodeLoader::getAbsolutePosition(c.stored, c.type, c.container);
        EXPECT_EQ(viaLoader.x, got.x);
        EXPECT_EQ(viaLoader.y, got.y);
    }
}

// Type 2 is the container less the stored size: 101 - 25 = 76 and 40 - 10 = 30. Unlike a position,
// a size of unknown type comes back as stored, and the flag reports it.
TEST_F(Positioning, SizeTypes) {
    struct Case {
        ge::Size stored;
        int type;
        ge::Size container;
        float scale;
        ge::Size expected;
        bool unknown;
    };
    const Case cases[] = {
        {{25, 10}, 0, {101, 40}, 1, {25, 10}, false},
        {{25, 10}, 1, {101, 40}, 1, {25, 4}, false},  // 25.25 truncated
        {{25, 10}, 2, {101, 40}, 1, {76, 30}, false},
        {{25, 10}, 3, {101, 40}, 1, {25, 10}, false},
        {{25, 10}, 4, {101, 40}, 1, {25, 4}, false},
        {{25, 10}, 5, {101, 40}, 2, {50, 20}, false},
        {{25, 10}, 6, {101, 40}, 1, {25, 10}, true},
    };
    for (const auto& c : cases) {
        scenebuilder::setResolutionScale(c.scale);
        // Cleared for each row, so a true can only come from this call.
        bool unknown = false;
        const ge::Size got = resolveSize(c.stored, c.type, c.container, &unknown);
        EXPECT_EQ(got.width, c.expected.width) << "type " << c.type;
        EXPECT_EQ(got.height, c.expected.height) << "type " << c.type;
        EXPECT_EQ(unknown, c.unknown) << "type " << c.type;
    }
}

// A node that records the order of its scale calls.
class ScaleRecorder : public ge::Node {
public:
    static ScaleRecorder* create() { return ge::createWith<ScaleRecorder>(&ScaleRecorder::init); }
    // Notes the call before passing it on, so the node still scales as usual and its getters can
    // be checked too.
    void setScaleX(float x) override {
        calls.push_back("x" + std::to_string(x));
        Node::setScaleX(x);
    }
    void setScaleY(float y) override {
        calls.push_back("y" + std::to_string(y));
        Node::setScaleY(y);
    }
    // Entries look like "x1.500000"; the test reads only the leading letter.
    std::vector<std::string> calls;
};

// Only type 1 applies the resolution scale: 1.5 and 0.5 become 3 and 1 at scale 2. Types 0 and 2
// keep the stored factors.
TEST_F(Positioning, ScaleTypesSetXThenY) {
    struct Case {
        int type;
        float scale;
        float x, y;
    };
    const Case cases[] = {{1, 2.0f, 3.0f, 1.0f}, {0, 2.0f, 1.5f, 0.5f}, {2, 2.0f, 1.5f, 0.5f}};
    for (const auto& c : cases) {
        scenebuilder::setResolutionScale(c.scale);
        auto* node = ScaleRecorder::create();
        scenebuilder::applyScaleWithType(node, 1.5f, 0.5f, c.type, "scale");
        EXPECT_FLOAT_EQ(node->getScaleX(), c.x) << "type " << c.type;
        EXPECT_FLOAT_EQ(node->getScaleY(), c.y) << "type " << c.type;
        // Exactly one call for each axis; this also guards the two index reads below.
        ASSERT_EQ(node->calls.size(), 2u);
        EXPECT_EQ(node->calls[0][0], 'x');
        EXPECT_EQ(node->calls[1][0], 'y');
    }
}

}  // namespace

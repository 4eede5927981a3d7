// Armatures drawn for real: skin colours read back at the bones' places,
// and the render groups of a batch node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArmatureNodeFixture.h"
#include "armature/BatchNode.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"

namespace ge::test {
namespace {

using studio::Armature;

bool near(RGBA a, RGBA b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(int(a[i]) - int(b[i])) > 3) return false;
    }
    return true;
}

std::string describe(RGBA c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

const RGBA kRed{255, 0, 0, 255};
const RGBA kBlue{0, 0, 255, 255};
const RGBA kBlack{0, 0, 0, 255};

TEST_F(ArmatureNodeTest, SkinsAreDrawnAtTheirBonesAndFollowThem) {
    registerTexture("body", 4, 8);
    registerTexture("arm", 4, 8);
    registerArmature("hero", {bone("body", "", 0, 0, 0, {"body.png"}), bone("arm", "body", 4, 0, 1, {"arm.png"})},
                     {movement("idle", 10, 0, false, {track("body", {{0}, {9}}), track("arm", {{0}, {9}})}),
                      movement("nudge", 10, 0, false, {track("body", {{0, 0}, {9, 18}}), track("arm", {{0}, {9}})})});
    Armature* hero = Armature::create("hero");
    ASSERT_TRUE(hero);
    hero->setPosition(20, 16);
    scene->addChild(hero);
    stage.frame();
    // The red body is 4 x 8 around (20, 16), the blue arm 4 points right.
    EXPECT_TRUE(near(stage.pixel(20, 16), kRed)) << describe(stage.pixel(20, 16));
    EXPECT_TRUE(near(stage.pixel(23, 16), kBlue)) << describe(stage.pixel(23, 16));
    EXPECT_TRUE(near(stage.pixel(20, 22), kBlack)) << describe(stage.pixel(20, 22));

    // The armature node moves: the bones' displays follow.
    hero->setPosition(40, 40);
    stage.frame();
    EXPECT_TRUE(near(stage.pixel(40, 40), kRed)) << describe(stage.pixel(40, 40));
    EXPECT_TRUE(near(stage.pixel(43, 40), kBlue)) << describe(stage.pixel(43, 40));
    EXPECT_TRUE(near(stage.pixel(20, 16), kBlack)) << describe(stage.pixel(20, 16));

    // A movement moves the body 18 points right over 10 frames, the arm
    // with it; the scene's own updates play it.
    hero->getAnimation()->play("nudge");
    for (int i = 0; i < 12; ++i) stage.frame();
    EXPECT_TRUE(near(stage.pixel(58, 40), kRed)) << describe(stage.pixel(58, 40));
    EXPECT_TRUE(near(stage.pixel(61, 40), kBlue)) << describe(stage.pixel(61, 40));
    EXPECT_TRUE(near(stage.pixel(40, 40), kBlack)) << describe(stage.pixel(40, 40));
}

TEST_F(ArmatureNodeTest, ANestedArmatureIsDrawnWhereItsBoneIs) {
    registerArmature("sword", {bone("blade", "", 0, 0, 0, {"arm.png"})},
                     {movement("still", 2, 0, true, {track("blade", {{0}, {1}})})});
    registerArmature("knight", {bone("hand", "", 10, 0, 0, {"armature:sword"})},
                     {movement("hold", 2, 0, true, {track("hand", {{0}, {1}})})});
    Armature* knight = Armature::create("knight");
    ASSERT_TRUE(knight);
    knight->setPosition(20, 30);
    scene->addChild(knight);
    stage.frame();
    EXPECT_TRUE(near(stage.pixel(30, 30), kBlue)) << describe(stage.pixel(30, 30));
    EXPECT_TRUE(near(stage.pixel(20, 30), kBlack)) << describe(stage.pixel(20, 30));
}

// A node that queues one command naming it, at a chosen global order.
class MarkNode : public ge::Node {
public:
    static MarkNode* create(const std::string& name, float order, std::vector<std::string>* seen) {
        auto* node = new MarkNode();
        node->init();
        node->_label = name;
        node->_seen = seen;
        node->_command.init(order);
        node->autorelease();
        return node;
    }
    void draw(ge::Renderer* renderer, const ge::Mat4&, uint32_t) override {
        _command.func = [this] { _seen->push_back(_label); };
        renderer->addCommand(&_command, this);
    }

private:
    std::string _label;
    std::vector<std::string>* _seen = nullptr;
    ge::CustomCommand _command;
};

TEST_F(ArmatureNodeTest, ABatchNodeDrawsEachRunOfArmaturesInOneGroup) {
    // Inside a group commands sort among themselves: an armature's mark at
    // order 5 drawn before the next armature's at -5 shows two groups, the
    // other way round one; outside any group -5 would come first of all.
    struct Case {
        const char* what;
        std::string layout;  // p: plain node, a: armature
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"plain, armature, armature, plain", "paap", {"p0", "a2", "a1", "p3"}},
        {"armatures only", "aa", {"a1", "a0"}},
        {"plain first", "pa", {"p0", "a1"}},
        {"two runs", "apa", {"a0", "p1", "a2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> seen;
        studio::BatchNode* batch = studio::BatchNode::create();
        ASSERT_TRUE(batch);
        int armatures = 0;
        for (size_t i = 0; i < c.layout.size(); ++i) {
            const std::string label = std::string(1, c.layout[i]) + std::to_string(i);
            if (c.layout[i] == 'a') {
                Armature* armature = Armature::create();
                // Every second armature sorts earlier: order 5, then -5.
                armature->addChild(MarkNode::create(label, armatures++ % 2 ? -5.f : 5.f, &seen));
                batch->addChild(armature);
                EXPECT_EQ(armature->getBatchNode(), batch);
            } else {
                batch->addChild(MarkNode::create(label, 0, &seen));
            }
        }
        scene->addChild(batch);
        stage.frame();
        // Each group draws its marks in its own order.
        EXPECT_EQ(seen, c.drawn);
        batch->removeFromParent();
    }
    studio::BatchNode* batch = studio::BatchNode::create();
    Armature* armature = Armature::create();
    batch->addChild(armature);
    batch->removeChild(armature);
    EXPECT_EQ(armature->getBatchNode(), nullptr);
}

}  // namespace
}  // namespace ge::test

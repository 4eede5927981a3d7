// Every fixture cut at every length and with its bytes changed one at a
// time reads as null or as a tree, never out of bounds (run under ASan).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneBuilderFixture.h"

namespace {

using sbtest::SceneBuilderTest;

// Lengths run from zero up to one byte short of the whole file, so the intact document is not
// among the cuts. No strict prefix may be taken for a complete tree, and a failed read must give
// null rather than a partial one.
TEST_F(SceneBuilderTest, CutDocumentsReadAsNull) {
    ge::test::LogCapture quiet;
    for (const char* name : {"fade.sbi", "script.sbi", "owner.sbi", "embed.sbi", "loaders.sbi", "panel.sbi"}) {
        const auto bytes = sbtest::fixtureBytes(name);
        ASSERT_FALSE(bytes.empty()) << name;
        for (size_t length = 0; length < bytes.size(); ++length) {
            std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + length);
            EXPECT_EQ(newReader()->readNodeTreeFromData(sbtest::dataOf(cut), nullptr, {100, 100}), nullptr)
                << name << " cut to " << length;
            // Running actions and autoreleased objects are dropped after each cut, so one read
            // leaves nothing behind for the next.
            stage->director->getActionManager()->removeAllActions();
            ge::PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
}

// Nothing is expected of the result, since a changed byte may still leave a readable document. The
// test holds as long as reading and playing stay in bounds.
TEST_F(SceneBuilderTest, ChangedBytesNeverReadOutOfBounds) {
    ge::test::LogCapture quiet;
    for (const char* name : {"fade.sbi", "script.sbi", "owner.sbi", "embed.sbi", "loaders.sbi"}) {
        const auto bytes = sbtest::fixtureBytes(name);
        for (size_t at = 0; at < bytes.size(); ++at) {
            // A byte 0x01 becomes 0x00, 0xFF, 0x00 and 0x02; a byte 0xFF wraps to 0x00 on the
            // addition.
            for (unsigned char value : {static_cast<unsigned char>(0x00), static_cast<unsigned char>(0xFF), static_cast<unsigned char>(bytes[at] ^ 0x01),
                                        static_cast<unsigned char>(bytes[at] + 1)}) {
                auto changed = bytes;
                changed[at] = value;
                ge::Node* root = newReader()->readNodeTreeFromData(sbtest::dataOf(changed), nullptr, {100, 100});
                if (root) {
                    // Whatever was read also plays.
                    scene->addChild(root);
                    advance(0.1f, 0.05f);
                    root->removeFromParent();
                }
                stage->director->getActionManager()->removeAllActions();
                ge::PoolManager::getInstance()->getCurrentPool()->clear();
            }
        }
    }
}

TEST_F(SceneBuilderTest, DeepNestingIsRefused) {
    // A chain of plain nodes far deeper than any editor makes.
    std::vector<unsigned char> bytes = {0x69, 0x62, 0x63, 0x63, 0x0C, 0x00,
                                        0x02, 0x00, 0x06, 'G', 'E', 'N', 'o', 'd', 'e', 0x01, 0x02};
    const int depth = 5000;
    for (int i = 0; i < depth; ++i) {
        // class 0, member 0, no sequences, 0 + 0 properties, one child
        for (unsigned char b : {0x01, 0x01, 0x01, 0x01, 0x01, 0x02}) bytes.push_back(b);
    }
    // The innermost node stores 0x01, no children, where the others store 0x02 for one child. The
    // chain is therefore well formed.
    for (unsigned char b : {0x01, 0x01, 0x01, 0x01, 0x01, 0x01}) bytes.push_back(b);
    ge::test::LogCapture log;
    EXPECT_EQ(newReader()->readNodeTreeFromData(sbtest::dataOf(bytes), nullptr, {100, 100}), nullptr);
    // The message shows that the depth limit refused the tree, not some other read error that also
    // gives null.
    EXPECT_TRUE(log.contains("SBReader: node tree deeper than 256 levels"));
}

}  // namespace

// The texture atlas: quad editing by index, growth, refusals and uploads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLCallCounter.h"
#include "EngineTest.h"
#include "SheetsTestSupport.h"
#include "TestSupport.h"
#include "renderer/TextureAtlas.h"

namespace ge {
namespace {

// Every test starts with its own atlas of capacity 8. Quads are told apart by a single number:
// markedQuad puts it into the quad, and marks() reads it back from the x of the top left vertex,
// so a whole atlas compares as a plain list.
class TextureAtlasTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        atlas = TextureAtlas::createWithTexture(test::solidTexture(8, 8), 8);
        ASSERT_NE(atlas, nullptr);
    }

    void fill(std::initializer_list<float> marks) {
        atlas->removeAllQuads();
        for (float mark : marks) {
            const V3F_C4B_T2F_Quad quad = test::markedQuad(mark);
            // Inserting at the current total appends, so the list order becomes the quad order.
            atlas->insertQuad(&quad, atlas->getTotalQuads());
        }
    }

    // Reads through getQuads(), which makes the next draw upload again, so a test that counts
    // uploads must not call this between draws.
    std::vector<float> marks() const {
        std::vector<float> out;
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) out.push_back(quads[i].tl.vertices.x);
        return out;
    }

    TextureAtlas* atlas = nullptr;
};

TEST_F(TextureAtlasTest, InsertUpdateAndRemoveByIndex) {
    fill({1, 2});
    const V3F_C4B_T2F_Quad q = test::markedQuad(9);
    atlas->insertQuad(&q, 0);
    EXPECT_EQ(marks(), (std::vector<float>{9, 1, 2}));
    atlas->removeQuadAtIndex(1);
    EXPECT_EQ(marks(), (std::vector<float>{9, 2}));

    const V3F_C4B_T2F_Quad five = test::markedQuad(5);
    // Index 5 lies past the 2 quads in use but inside the capacity of 8, so the total grows to 5 +
    // 1 = 6. Slots 2 to 4 now count as quads too; their contents are left unchecked.
    atlas->updateQuad(&five, 5);
    EXPECT_EQ(atlas->getTotalQuads(), 6);
    EXPECT_EQ(marks()[0], 9);
    EXPECT_EQ(marks()[5], 5);

    fill({1, 2, 3, 4, 5});
    // Start 1, amount 3: marks 2, 3 and 4 go and the tail closes up.
    atlas->removeQuadsAtIndex(1, 3);
    EXPECT_EQ(marks(), (std::vector<float>{1, 5}));
}

TEST_F(TextureAtlasTest, MovesBlocksOfQuads) {
    fill({'A', 'B', 'C', 'D'});
    atlas->moveQuadsFromIndex(2, 1, 0);
    EXPECT_EQ(marks(), (std::vector<float>{'C', 'A', 'B', 'D'}));
    fill({'A', 'B', 'C', 'D'});
    // The last argument is the block's index in the finished order: A ends at 2, and B and C each
    // move down one.
    atlas->moveQuadsFromIndex(0, 1, 2);
    EXPECT_EQ(marks(), (std::vector<float>{'B', 'C', 'A', 'D'}));
    fill({'A', 'B', 'C', 'D'});
    // The furthest place a block of two can go among four quads, as 2 + 2 = 4 just reaches the
    // end.
    atlas->moveQuadsFromIndex(0, 2, 2);
    EXPECT_EQ(marks(), (std::vector<float>{'C', 'D', 'A', 'B'}));
}

TEST_F(TextureAtlasTest, ResizingKeepsQuadsAndCutsTheTotal) {
    fill({1, 2, 3, 4, 5});
    ASSERT_TRUE(atlas->resizeCapacity(20));
    EXPECT_EQ(atlas->getCapacity(), 20);
    EXPECT_EQ(marks(), (std::vector<float>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(atlas->resizeCapacity(3));
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_EQ(marks(), (std::vector<float>{1, 2, 3}));
}

TEST_F(TextureAtlasTest, CapacityAboveTheIndexLimitIsRefused) {
    test::LogCapture log;
    // 16384 quads of four vertices make 65536 vertices, as many as a 16-bit index can tell apart.
    // A refused resize must leave the old capacity in force.
    EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::MAX_CAPACITY + 1));
    EXPECT_EQ(atlas->getCapacity(), 8);  // unchanged
    EXPECT_EQ(TextureAtlas::createWithTexture(test::solidTexture(8, 8), TextureAtlas::MAX_CAPACITY + 1), nullptr);
    EXPECT_TRUE(log.contains("outside 0 ... 16384"));
    EXPECT_TRUE(atlas->resizeCapacity(TextureAtlas::MAX_CAPACITY));
}

TEST_F(TextureAtlasTest, IndexesOutsideTheAtlasAreRefused) {
    fill({1, 2, 3});
    test::LogCapture log;
    const V3F_C4B_T2F_Quad q = test::markedQuad(7);
    // Each call breaks a bound by a little: 8 is the first slot past the capacity, 5 would leave a
    // gap after 3 quads, 2 + 2 passes the total of 3, and 6 + 3 and 3 + 6 pass the capacity of 8.
    atlas->updateQuad(&q, 8);
    atlas->updateQuad(&q, -1);
    atlas->insertQuad(&q, 5);
    atlas->removeQuadAtIndex(3);
    atlas->removeQuadsAtIndex(2, 2);
    atlas->moveQuadsFromIndex(0, 2, 2);
    atlas->moveQuadsFromIndex(-1, 1, 0);
    atlas->fillWithEmptyQuadsFromIndex(6, 3);
    atlas->increaseTotalQuadsWith(6);
    atlas->drawNumberOfQuads(4, 6);
    EXPECT_EQ(marks(), (std::vector<float>{1, 2, 3}));
    // Ten refused calls, each expected to log at least one line.
    EXPECT_GE(log.lines().size(), 10u);

    fill({1, 2, 3, 4, 5, 6, 7, 8});
    // Index 0 is valid here, so only the lack of room can refuse it: an insert does not grow the
    // atlas.
    atlas->insertQuad(&q, 0);
    EXPECT_TRUE(log.contains("the atlas is full"));
    EXPECT_EQ(atlas->getTotalQuads(), 8);
}

TEST_F(TextureAtlasTest, DrawsOnlyWhatIsAskedAndUploadsOnlyWhenDirty) {
    fill({1, 2});
    test::GLCallCounter counter;
    atlas->drawNumberOfQuads(0, 0);
    EXPECT_EQ(counter.calls().size(), 0u);

    atlas->drawQuads();
    EXPECT_EQ(counter.count("glDrawElements"), 1);
    // Either call may carry the data, so the sum is compared and the test does not depend on which
    // one is used.
    const int uploads = counter.count("glBufferData") + counter.count("glBufferSubData");
    EXPECT_GE(uploads, 1);
    atlas->drawQuads();
    EXPECT_EQ(counter.count("glBufferData") + counter.count("glBufferSubData"), uploads);
    // The pointer handed out is writable, so the atlas has to assume the quads changed and upload
    // them again.
    atlas->getQuads();
    atlas->drawQuads();
    EXPECT_GT(counter.count("glBufferData") + counter.count("glBufferSubData"), uploads);
    EXPECT_EQ(counter.count("glDrawElements"), 3);
}

// An atlas that only holds quads (a label's letters) costs no GL buffers:
// they are made, with the indices, at the first draw.
TEST_F(TextureAtlasTest, MakesItsBuffersAtTheFirstDraw) {
    // Counting starts before the atlas exists, so creation, inserts and the resize are all covered
    // by the zero below.
    test::GLCallCounter counter;
    RefPtr<TextureAtlas> fresh = TextureAtlas::createWithTexture(test::solidTexture(8, 8), 4);
    ASSERT_TRUE(fresh);
    for (float mark : {1.0f, 2.0f, 3.0f}) {
        const V3F_C4B_T2F_Quad quad = test::markedQuad(mark);
        fresh->insertQuad(&quad, fresh->getTotalQuads());
    }
    ASSERT_TRUE(fresh->resizeCapacity(40));
    EXPECT_EQ(counter.count("glBindBuffer") + counter.count("glBufferData") + counter.count("glBufferSubData"), 0);

    fresh->drawQuads();
    EXPECT_EQ(counter.count("glDrawElements"), 1);
    EXPECT_GE(counter.count("glBufferData"), 2);  // quads and indices
    // Once made, a resize uploads again at once.
    const int uploads = counter.count("glBufferData");
    ASSERT_TRUE(fresh->resizeCapacity(60));
    // Both the quad and the index buffer depend on the capacity, hence two more uploads.
    EXPECT_GE(counter.count("glBufferData"), uploads + 2);
}

}  // namespace
}  // namespace ge

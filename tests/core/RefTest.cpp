/*
 * Checks when autorelease pools let objects go, then that Vector keeps its elements alive and that
 * the log cuts long lines. autorelease() records an entry in the current pool, and clearing or
 * ending that pool gives back one reference per entry. The tests share the pool manager's current
 * pool, so each one that adds entries to it also clears them. Tracked objects report their tags
 * through g_destroyed, which the fixture sets for each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/Vector.h"

namespace {

std::vector<int>* g_destroyed = nullptr;

class Tracked : public ge::Ref {
public:
    explicit Tracked(int tag) : tag(tag) {}
    ~Tracked() override {
        if (g_destroyed) g_destroyed->push_back(tag);
    }
    int tag;
};

class RefTest : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed = &destroyed; }
    void TearDown() override { g_destroyed = nullptr; }
    std::vector<int> destroyed;
};

TEST_F(RefTest, UnownedObjectsDieAtClearInInsertionOrder) {
    auto* pool = ge::PoolManager::getInstance()->getCurrentPool();
    for (int i = 1; i <= 3; ++i) (new Tracked(i))->autorelease();
    auto* kept = new Tracked(9);
    kept->autorelease();
    // A second reference, so the clear takes the count from 2 to 1 and the object outlives the
    // pool's entry.
    kept->retain();
    pool->clear();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(destroyed.back(), 9);
}

TEST_F(RefTest, AutoreleasedTwiceIsReleasedTwice) {
    auto* obj = new Tracked(1);
    // Each entry costs one reference, so two entries need a count of 2. Without this retain the
    // second release would touch a freed object.
    obj->retain();
    obj->autorelease();
    obj->autorelease();
    EXPECT_EQ(obj->getAutoreleaseCount(), 2u);
    EXPECT_TRUE(ge::PoolManager::getInstance()->isObjectInPools(obj));
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(destroyed, std::vector<int>{1});
}

TEST_F(RefTest, EachPoolEntryIsCountedUntilItsPoolReleasesIt) {
    auto* outer = ge::PoolManager::getInstance()->getCurrentPool();
    auto* obj = new Tracked(1);
    obj->autorelease();
    {
        ge::AutoreleasePool inner("inner");
        obj->retain();
        obj->autorelease();
        EXPECT_EQ(obj->getAutoreleaseCount(), 2u);
    }  // the inner pool released its entry
    EXPECT_EQ(obj->getAutoreleaseCount(), 1u);
    EXPECT_EQ(obj->getReferenceCount(), 1u);
    // Keeps the object alive through the outer clear, so its counts can still be read.
    obj->retain();
    outer->clear();
    EXPECT_EQ(obj->getAutoreleaseCount(), 0u);
    EXPECT_FALSE(ge::PoolManager::getInstance()->isObjectInPools(obj));
    obj->release();
    EXPECT_EQ(destroyed, std::vector<int>{1});
}

TEST_F(RefTest, IdsIncreaseByOne) {
    auto* a = new Tracked(1);
    auto* b = new Tracked(2);
    // Holds only while no other Ref is created between the two objects.
    EXPECT_EQ(b->_ID, a->_ID + 1);
    a->release();
    b->release();
}

TEST_F(RefTest, AutoreleaseDuringClearWaitsForNextClear) {
    struct Spawner : Tracked {
        Spawner() : Tracked(1) {}
        // Adds an entry to the pool while that pool is being cleared; the new object must survive
        // until the next clear.
        ~Spawner() override { (new Tracked(2))->autorelease(); }
    };
    auto* pool = ge::PoolManager::getInstance()->getCurrentPool();
    (new Spawner())->autorelease();
    pool->clear();
    EXPECT_EQ(destroyed, std::vector<int>{1});
    pool->clear();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

TEST_F(RefTest, NestedPoolBecomesCurrent) {
    auto* outer = ge::PoolManager::getInstance()->getCurrentPool();
    {
        ge::AutoreleasePool inner("inner");
        // Constructing a pool is enough to make it current, and its end hands the role back to
        // outer.
        EXPECT_EQ(ge::PoolManager::getInstance()->getCurrentPool(), &inner);
        (new Tracked(5))->autorelease();
    }
    EXPECT_EQ(destroyed, std::vector<int>{5});
    EXPECT_EQ(ge::PoolManager::getInstance()->getCurrentPool(), outer);
}

TEST_F(RefTest, VectorRetainsAndReleases) {
    auto* a = new Tracked(1);
    {
        ge::Vector<Tracked*> v;
        v.pushBack(a);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        ge::Vector<Tracked*> copy = v;
        EXPECT_EQ(a->getReferenceCount(), 3u);
        // An index past the end gives null.
        EXPECT_EQ(v.at(5), nullptr);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
}

TEST(LogTest, LongLinesAreCutAndEndWithNewline) {
    std::vector<std::string> seen;
    // The line arrives as a view, so the sink copies it into a string to keep it past the call.
    int id = ge::addLogSink([&](std::string_view line) { seen.emplace_back(line); });
    ge::setLogToStdout(false);
    std::string huge(20000, 'x');
    ge::log("%s", huge.c_str());
    ge::log("n=%d", 7);
    // Undone before the ASSERT, which can leave the test early. A sink still registered would then
    // write into a vector that no longer exists.
    ge::setLogToStdout(true);
    ge::removeLogSink(id);
    ASSERT_EQ(seen.size(), 2u);
    // The newline is included in this length, so the cut leaves room for it.
    EXPECT_EQ(seen[0].size(), 16382u);
    EXPECT_EQ(seen[0].back(), '\n');
    EXPECT_EQ(seen[1], "n=7\n");
}

}  // namespace

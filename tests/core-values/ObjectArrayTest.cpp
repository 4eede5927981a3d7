/*
 * Exercises the C-style arrays: geArray, which retains the objects it holds, and geCArray, which
 * stores bare pointers. Most tests start from a fixture array holding objects 1, 2 and 3 as their
 * only owner, so a release by the array shows up at once in the list of destroyed tags. Objects a
 * test adds with new carry a second reference, which that test has to drop before the array is
 * freed in TearDown.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "core/ObjectArray.h"
#include "core/Ref.h"

namespace {

// Appends its tag to a vector it does not own, which makes the order of destruction visible.
class Tracked : public ge::Ref {
public:
    Tracked(int tag, std::vector<int>* released) : tag(tag), _released(released) {}
    ~Tracked() override { _released->push_back(tag); }
    int tag;

private:
    std::vector<int>* _released;
};

// Three objects held only by the array once the fixture lets go of them.
class ObjectArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        array = geArrayNew(0);
        for (int tag : {1, 2, 3}) {
            objects.push_back(new Tracked(tag, &destroyed));
            geArrayAppendObject(array, objects.back());
            objects.back()->release();
        }
    }
    void TearDown() override { geArrayFree(array); }

    std::vector<int> tags() const {
        std::vector<int> result;
        for (ssize_t i = 0; i < array->count; ++i) result.push_back(static_cast<Tracked*>(array->items[i])->tag);
        return result;
    }

    geArray* array = nullptr;
    // Plain pointers without a reference: an entry dangles once the array has released that
    // object.
    std::vector<Tracked*> objects;
    std::vector<int> destroyed;
};

TEST_F(ObjectArrayTest, RemovalsKeepOrFillTheHole) {
    // The last object moves into the hole, so [1, 2, 3] becomes [3, 2]. The ordered removal
    // further down shifts the rest instead and keeps [2, 4] in sequence.
    geArrayFastRemoveObjectAtIndex(array, 0);
    EXPECT_EQ(tags(), (std::vector<int>{3, 2}));
    EXPECT_EQ(destroyed, std::vector<int>{1});

    geArrayAppendObject(array, new Tracked(4, &destroyed));  // array [3, 2, 4], 4 has two references
    geArrayRemoveObjectAtIndex(array, 0, true);
    EXPECT_EQ(tags(), (std::vector<int>{2, 4}));
    EXPECT_EQ(destroyed, (std::vector<int>{1, 3}));

    // Without the release flag the object outlives its removal.
    Tracked* four = static_cast<Tracked*>(array->items[1]);
    geArrayRemoveObject(array, four, false);
    EXPECT_EQ(tags(), std::vector<int>{2});
    // The array's reference is not dropped but left to the caller, in addition to the one from
    // new. Hence two releases follow.
    EXPECT_EQ(four->getReferenceCount(), 2u);
    four->release();
    four->release();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 3, 4}));
}

TEST_F(ObjectArrayTest, RemoveAllReleasesFromLastToFirst) {
    geArrayRemoveAllObjects(array);
    EXPECT_EQ(array->count, 0);
    // Each object has a single reference, so the order of releases is also the order of
    // destruction.
    EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1}));
}

TEST_F(ObjectArrayTest, AbsentObjectsAreNotFound) {
    // Lives on the stack with one reference. A removal that released it without finding it would
    // bring the count to zero and delete a stack object.
    Tracked outsider(9, &destroyed);
    EXPECT_EQ(geCArrayGetIndexOfValue(array, &outsider), -1);
    EXPECT_FALSE(geArrayContainsObject(array, &outsider));
    geArrayFastRemoveObject(array, &outsider);
    geArrayRemoveObject(array, &outsider);
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3}));

    EXPECT_EQ(geCArrayGetIndexOfValue(array, objects[2]), 2);
    geArrayFastRemoveObject(array, objects[0]);
    EXPECT_EQ(tags(), (std::vector<int>{3, 2}));
}

TEST_F(ObjectArrayTest, CapacityDoublesAndShrinks) {
    EXPECT_EQ(array->capacity, 7);
    // Objects 4 to 7 fill the array exactly. Growth waits until there is no free slot, so only the
    // eighth append doubles 7 to 14.
    for (int tag = 4; tag <= 7; ++tag) geArrayAppendObjectWithResize(array, new Tracked(tag, &destroyed));
    EXPECT_EQ(array->capacity, 7);
    geArrayAppendObjectWithResize(array, new Tracked(8, &destroyed));
    EXPECT_EQ(array->count, 8);
    EXPECT_EQ(array->capacity, 14);
    geArrayShrink(array);
    EXPECT_EQ(array->capacity, 8);

    geArrayEnsureExtraCapacity(array, 20);
    // 8 objects plus 20 extra need 28 slots, and doubling goes from 8 through 16 to 32.
    EXPECT_EQ(array->capacity, 32);
    for (ssize_t i = 3; i < array->count; ++i) array->items[i]->release();  // drop the test's references

    geArray* empty = geArrayNew(5);
    geArrayShrink(empty);
    // Shrinking an empty array stops at one slot, not zero, and repeating it changes nothing.
    EXPECT_EQ(empty->capacity, 1);
    geArrayShrink(empty);
    EXPECT_EQ(empty->capacity, 1);
    geArrayFree(empty);
    // Freeing also resets the caller's pointer.
    EXPECT_EQ(empty, nullptr);
}

TEST_F(ObjectArrayTest, PlainAppendsGrowInsteadOfOverflowing) {
    geArray* small = geArrayNew(1);
    for (Tracked* object : objects) geArrayAppendObject(small, object);
    EXPECT_EQ(small->count, 3);
    EXPECT_GE(small->capacity, 3);

    geArrayAppendArray(small, array);  // no room for three more
    EXPECT_EQ(small->count, 6);
    EXPECT_GE(small->capacity, 6);
    // Source and target are the same array, so the number to copy must be fixed at 6 beforehand,
    // or the loop would chase its own growing end.
    geArrayAppendArray(small, small);  // onto itself: doubles once
    EXPECT_EQ(small->count, 12);
    // One reference from the fixture's array and four from small, where each of the three objects
    // now appears 12 / 3 = 4 times.
    EXPECT_EQ(objects[0]->getReferenceCount(), 5u);

    geArrayRemoveArray(small, array);
    // Removes one occurrence per entry of array, 12 - 3 = 9, and not every match.
    EXPECT_EQ(small->count, 9);
    geArrayFree(small);
    EXPECT_EQ(objects[0]->getReferenceCount(), 1u);
    EXPECT_TRUE(destroyed.empty());
}

TEST_F(ObjectArrayTest, InsertAndSwap) {
    geArrayInsertObjectAtIndex(array, new Tracked(4, &destroyed), 1);
    // An index equal to count is valid for insertion and appends.
    geArrayInsertObjectAtIndex(array, new Tracked(5, &destroyed), array->count);
    EXPECT_EQ(tags(), (std::vector<int>{1, 4, 2, 3, 5}));
    // Drops the test's references while positions 1 and 4 still hold the new objects; the swap
    // below moves them.
    array->items[1]->release();
    array->items[4]->release();

    geArraySwapObjectsAtIndexes(array, 0, 4);
    EXPECT_EQ(tags(), (std::vector<int>{5, 4, 2, 3, 1}));
}

TEST_F(ObjectArrayTest, OutOfRangeIndexesAreRefusedWithALogLine) {
    ge::test::LogCapture log;
    Tracked extra(9, &destroyed);
    // With three objects, 3 would still be a valid place to insert, so 4 is the first index
    // refused. For removing and swapping, 3 is already out of range.
    geArrayInsertObjectAtIndex(array, &extra, 4);
    geArrayInsertObjectAtIndex(array, &extra, -1);
    geArrayRemoveObjectAtIndex(array, 3, true);
    geArrayRemoveObjectAtIndex(array, -1, true);
    geArrayFastRemoveObjectAtIndex(array, 3);
    geArraySwapObjectsAtIndexes(array, 0, 3);
    geArrayAppendObject(array, nullptr);

    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3}));
    // A refused insertion must not retain the object.
    EXPECT_EQ(extra.getReferenceCount(), 1u);
    EXPECT_TRUE(destroyed.empty());
    // One line for each of the seven refused calls, including the swap with one valid index and
    // the null append.
    EXPECT_EQ(log.lines().size(), 7u);
    EXPECT_TRUE(log.contains("geArrayRemoveObjectAtIndex: index 3 out of range"));
}

TEST(ObjectCArrayTest, InsertRemoveAndGrowEarly) {
    geCArray* array = geCArrayNew(0);
    EXPECT_EQ(array->capacity, 7);
    // Only the addresses are used; the array never reads the integers, so they stay uninitialized.
    int values[8];
    for (int i = 0; i < 6; ++i) geCArrayInsertValueAtIndex(array, &values[i], array->count);
    EXPECT_EQ(array->capacity, 7);
    // The seventh value would fill the array, so it grows first.
    geCArrayInsertValueAtIndex(array, &values[6], 0);
    EXPECT_EQ(array->count, 7);
    // Differs from geArrayAppendObjectWithResize, which lets seven objects fill a capacity of 7.
    EXPECT_EQ(array->capacity, 14);
    EXPECT_EQ(array->items[0], &values[6]);
    EXPECT_EQ(array->items[1], &values[0]);

    geCArrayRemoveValueAtIndex(array, 0);
    EXPECT_EQ(array->count, 6);
    EXPECT_EQ(geCArrayGetIndexOfValue(array, &values[0]), 0);
    EXPECT_EQ(geCArrayGetIndexOfValue(array, &values[7]), -1);

    ge::test::LogCapture log;
    // Index 6 equals count, so there is nothing to remove there. The insertion at 8 is refused
    // because it would leave a gap after the six values.
    geCArrayRemoveValueAtIndex(array, 6);
    geCArrayInsertValueAtIndex(array, &values[7], 8);
    EXPECT_EQ(array->count, 6);
    EXPECT_EQ(log.lines().size(), 2u);

    geCArrayFree(array);
    // Freeing a null array is allowed and does nothing.
    geCArrayFree(nullptr);
}

}  // namespace

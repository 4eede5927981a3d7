/*
 * Checks how ge::Map shares ownership of reference-counted objects: which operations take a
 * reference, which give one back, and when an object is destroyed as a result. Each object records
 * its tag in a vector on destruction, so the tests can compare reference counts with the actual
 * order of destruction. That vector is declared before the map, because the map's own destruction
 * may still write to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Map.h"
#include "core/Ref.h"

namespace {

// Does not own the vector it reports to, so the vector must outlive every instance.
class Tracked : public ge::Ref {
public:
    Tracked(int tag, std::vector<int>* released) : tag(tag), _released(released) {}
    ~Tracked() override { _released->push_back(tag); }
    int tag;

private:
    std::vector<int>* _released;
};

// Objects start with one reference owned by the test.
TEST(MapTest, RetainsValuesAndReleasesWhatItDrops) {
    std::vector<int> destroyed;
    auto* a = new Tracked(1, &destroyed);
    auto* b = new Tracked(2, &destroyed);
    auto* c = new Tracked(3, &destroyed);
    {
        ge::Map<std::string, Tracked*> map;
        map.insert("a", a);
        map.insert("b", b);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        EXPECT_EQ(map.at("a"), a);
        EXPECT_EQ(map.at("missing"), nullptr);

        map.insert("a", c);  // replaces and releases a
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(map.at("a"), c);
        // Still two entries, so the earlier lookup of "missing" added nothing.
        EXPECT_EQ(map.size(), 2u);

        map.insert("a", c);  // re-inserting the stored object keeps it alive
        EXPECT_EQ(c->getReferenceCount(), 2u);

        EXPECT_EQ(map.erase("b"), 1u);
        EXPECT_EQ(map.erase("b"), 0u);
        EXPECT_EQ(b->getReferenceCount(), 1u);

        map.insert("c", c);
        // The keys are sorted before comparing, so the test does not depend on the map's order.
        std::vector<std::string> keys = map.keys(c);
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::vector<std::string>{"a", "c"}));

        {
            ge::Map<std::string, Tracked*> copy(map);
            // Three references before the copy: the test's own and one for each of the keys "a"
            // and "c". The copy retains once per entry, giving 3 + 2 = 5.
            EXPECT_EQ(c->getReferenceCount(), 5u);
        }
        EXPECT_EQ(c->getReferenceCount(), 3u);
        a->release();
        b->release();
        c->release();
        // The third object survives its release because two map entries still hold it. It goes
        // when the map does, at the end of this block.
        EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
    }
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3}));
}

TEST(MapTest, IterationVisitsEveryPairAndEraseByIteratorReleases) {
    std::vector<int> destroyed;
    ge::Map<int, Tracked*> map;
    for (int key = 0; key < 5; ++key) {
        auto* object = new Tracked(key, &destroyed);
        map.insert(key, object);
        // Leaves the map as sole owner, so erasing an entry destroys its object at once.
        object->release();
    }
    int sum = 0;
    for (const auto& [key, value] : map) {
        EXPECT_EQ(key, value->tag);
        sum += key;
    }
    EXPECT_EQ(sum, 10);

    for (auto it = map.begin(); it != map.end();) {
        // erase returns the iterator to continue from, as the erased one may no longer be
        // advanced.
        it = it->first % 2 == 0 ? map.erase(it) : std::next(it);
    }
    EXPECT_EQ(map.size(), 2u);
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<int>{0, 2, 4}));

    ge::Map<int, Tracked*> moved(std::move(map));
    EXPECT_EQ(moved.size(), 2u);
    moved.clear();
    EXPECT_TRUE(moved.empty());
    // Clearing must destroy the remaining objects 1 and 3, which works only if the move left no
    // extra references behind in the source.
    EXPECT_EQ(destroyed.size(), 5u);
}

}  // namespace

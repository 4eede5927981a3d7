#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/WeakRef.h"

namespace {

class Counted : public ge::Ref {
public:
    Counted() = default;
};

// A second base before Ref, so the typed address and the Ref's differ.
struct Padding {
    virtual ~Padding() = default;
    long pad[3] = {};
};
class Offset : public Padding, public ge::Ref {};

// An object whose destructor reads a weak reference to another that ends first.
class Watcher : public ge::Ref {
public:
    ge::WeakRef<Counted> watched;
};

TEST(WeakRefTest, EveryReferenceEmptiesWhenItsObjectEnds) {
    auto* object = new Counted();
    ge::WeakRef<Counted> a(object);
    ge::WeakRef<Counted> b = a;  // copy
    ge::WeakRef<Counted> c;
    c = b;  // assignment
    ge::WeakRef<ge::Ref> asRef(object);
    std::vector<ge::WeakRef<Counted>> many(50, a);  // copies inside a container that grows
    many.resize(200, a);
    EXPECT_EQ(object->getReferenceCount(), 1u) << "weak references do not count";
    EXPECT_EQ(a.get(), object);
    EXPECT_EQ(c.get(), object);
    object->release();
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(c.get(), nullptr);
    EXPECT_EQ(asRef.get(), nullptr);
    for (const auto& weak : many) EXPECT_EQ(weak.get(), nullptr);
}

TEST(WeakRefTest, ReferencesThatEndFirstLeaveTheListWhole) {
    // Slots removed from the head, the middle and the tail; then the object ends.
    auto* object = new Counted();
    auto first = std::make_unique<ge::WeakRef<Counted>>(object);
    auto middle = std::make_unique<ge::WeakRef<Counted>>(object);
    ge::WeakRef<Counted> kept(object);
    auto last = std::make_unique<ge::WeakRef<Counted>>(object);
    last.reset();
    middle.reset();
    first.reset();
    auto* other = new Counted();
    kept = other;  // moves to another object's list
    kept = other;  // the same object again changes nothing
    ge::WeakRef<Counted> back(object);
    back = back;
    object->release();
    EXPECT_EQ(back.get(), nullptr);
    EXPECT_EQ(kept.get(), other);
    kept = nullptr;
    other->release();
    EXPECT_EQ(kept.get(), nullptr);
}

TEST(WeakRefTest, TheTypedAddressIsKeptWhereRefIsNotTheFirstBase) {
    auto* object = new Offset();
    ge::WeakRef<Offset> weak(object);
    ge::WeakRef<Offset> copy(weak);
    EXPECT_EQ(weak.get(), object);
    EXPECT_EQ(copy.get(), object);
    object->release();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
}

TEST(WeakRefTest, AnObjectHoldingAWeakReferenceMayEndBeforeOrAfterItsTarget) {
    ge::RefPtr<Watcher> watcher = ge::RefPtr<Watcher>::adopt(new Watcher());
    auto* watched = new Counted();
    watcher->watched = watched;
    watched->release();
    EXPECT_EQ(watcher->watched.get(), nullptr);
    watched = new Counted();
    watcher->watched = watched;
    watcher = nullptr;  // the watcher's slot leaves the list of a living object
    ge::WeakRef<Counted> after(watched);
    watched->release();
    EXPECT_EQ(after.get(), nullptr);
}

}  // namespace

/*
 * Checks the reference counts that RefPtr, ForwardRefPtr and createWith leave behind, and the
 * exact moment at which objects die. The test objects write their tag or value into the vector
 * behind g_died from their destructors, so a test can assert which objects died and in what order.
 * An object made with new starts with one reference that belongs to its creator, and a holder
 * built from the raw pointer adds its own. The counts expected therefore include the creator's
 * reference until release() or adopt() disposes of it.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"

namespace {

// Points at the running test's vector and is null between tests, when destructors record nothing.
std::vector<int>* g_died = nullptr;

class Counted : public ge::Ref {
public:
    explicit Counted(int tag = 0) : tag(tag) {}
    ~Counted() override {
        if (g_died) g_died->push_back(tag);
    }
    int tag;
};

class Derived : public Counted {
public:
    using Counted::Counted;
};

class RefPtrTest : public ::testing::Test {
protected:
    void SetUp() override { g_died = &died; }
    // The vector dies with the fixture, so the pointer must be cleared before an object that
    // outlives the test can write through it.
    void TearDown() override { g_died = nullptr; }
    std::vector<int> died;
};

TEST_F(RefPtrTest, TakingRetainsAndLettingGoReleases) {
    auto* object = new Counted(1);
    {
        // The creator's reference plus this one make 2; b and c raise it to 4, and c.reset() takes
        // it back to 3.
        ge::RefPtr<Counted> a(object);
        EXPECT_EQ(object->getReferenceCount(), 2u);
        ge::RefPtr<Counted> b = a;
        EXPECT_EQ(object->getReferenceCount(), 3u);
        ge::RefPtr<Counted> c;
        c = b;
        EXPECT_EQ(object->getReferenceCount(), 4u);
        c.reset();
        EXPECT_EQ(object->getReferenceCount(), 3u);
        EXPECT_FALSE(c);
        EXPECT_EQ(c.get(), nullptr);
    }
    // Leaving the block dropped b and a. The creator's reference is what keeps the object readable
    // here.
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_TRUE(died.empty());
    object->release();
    EXPECT_EQ(died, std::vector<int>{1});
}

TEST_F(RefPtrTest, NullIsHeldWithoutCounting) {
    ge::RefPtr<Counted> empty(nullptr);
    ge::RefPtr<Counted> copy = empty;
    copy = nullptr;
    copy.reset(nullptr);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(copy == nullptr);
    EXPECT_TRUE(nullptr == empty);
}

TEST_F(RefPtrTest, AdoptTakesOverTheCreatorsReference) {
    // adopt does not retain, so the count stays 1 and no release() follows. Building the holder
    // from the raw pointer would give 2, and the reset below would not free the object.
    auto holder = ge::RefPtr<Counted>::adopt(new Counted(10));
    EXPECT_EQ(holder->getReferenceCount(), 1u);
    holder.reset();
    EXPECT_EQ(died, std::vector<int>{10});
}

TEST_F(RefPtrTest, LastHolderFreesTheObject) {
    auto* object = new Counted(2);
    ge::RefPtr<Counted> holder = object;
    object->release();  // the holder's reference is the only one left
    EXPECT_TRUE(died.empty());
    holder = nullptr;
    EXPECT_EQ(died, std::vector<int>{2});
}

TEST_F(RefPtrTest, MoveHandsTheReferenceOverWithoutCounting) {
    auto* object = new Counted(3);
    ge::RefPtr<Counted> a(object);
    ge::RefPtr<Counted> b(std::move(a));
    EXPECT_EQ(object->getReferenceCount(), 2u);
    // Reading a after the move is deliberate: a holder moved from must be empty, or both would
    // release the same reference.
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), object);

    auto* other = new Counted(4);
    ge::RefPtr<Counted> c(other);
    other->release();
    // The creator's reference to other is already gone, so c held the last one and tag 4 must die
    // within this assignment.
    c = std::move(b);  // c drops other, takes object's reference
    EXPECT_EQ(died, std::vector<int>{4});
    EXPECT_EQ(object->getReferenceCount(), 2u);
    EXPECT_FALSE(b);

    ge::RefPtr<Counted> d(object);  // a second holder of the same object
    EXPECT_EQ(object->getReferenceCount(), 3u);
    // Both holders have the same object: d's own reference is dropped and c's is taken over, so 3
    // becomes 2.
    d = std::move(c);
    EXPECT_EQ(object->getReferenceCount(), 2u);
    // Moving a holder onto itself must neither empty it nor change the count.
    d = std::move(d);
    EXPECT_EQ(object->getReferenceCount(), 2u);
    EXPECT_EQ(d.get(), object);
    d.reset();
    object->release();
    EXPECT_EQ(died, (std::vector<int>{4, 3}));
}

TEST_F(RefPtrTest, HoldingTheSameObjectAgainNeverFreesIt) {
    auto* object = new Counted(5);
    ge::RefPtr<Counted> holder(object);
    object->release();  // only the holder keeps it
    // With a count of 1, any assignment below that released before it retained would reach zero
    // and free the object still in use.
    holder = holder;
    holder = object;
    holder.reset(object);
    holder = holder.get();
    ge::RefPtr<Counted>& alias = holder;
    holder = alias;
    EXPECT_TRUE(died.empty());
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(holder->tag, 5);
    EXPECT_EQ((*holder).tag, 5);
    holder.reset();
    EXPECT_EQ(died, std::vector<int>{5});
}

TEST_F(RefPtrTest, ReplacingRetainsTheNewBeforeReleasingTheOld) {
    // The old object owns the new one: releasing the old first would free both.
    struct Owner : Counted {
        // The new object counts 1, owned makes it 2, and the release leaves owned with the only
        // reference.
        Owner() : Counted(6), owned(new Counted(7)) { owned->release(); }
        ge::RefPtr<Counted> owned;
    };
    auto* owner = new Owner();
    // Taken as a raw pointer now, because the owner is gone after the assignment.
    Counted* owned = owner->owned.get();
    ge::RefPtr<Counted> holder(owner);
    owner->release();
    // Tag 7 is retained to 2 first; then the owner dies and its member's release brings 7 back to
    // 1. That last reference is the holder's.
    holder = owned;
    EXPECT_EQ(died, std::vector<int>{6});
    EXPECT_EQ(holder->tag, 7);
    EXPECT_EQ(owned->getReferenceCount(), 1u);
}

TEST_F(RefPtrTest, DestructorMayResetTheHolderThatFreesIt) {
    struct BackPointing : Counted {
        BackPointing(ge::RefPtr<Counted>* holder, Counted** seen) : Counted(8), holder(holder), seen(seen) {}
        ~BackPointing() override {
            *seen = holder->get();
            // The holder must already be empty here; if it still pointed at this object, the reset
            // would release it a second time.
            holder->reset();
            *holder = new Counted(9);  // and even fill it again
            (*holder)->release();
        }
        ge::RefPtr<Counted>* holder;
        Counted** seen;
    };
    ge::RefPtr<Counted> holder;
    // A non-null start value, compared but never dereferenced, so a null afterwards proves that
    // the destructor wrote it.
    Counted* seen = reinterpret_cast<Counted*>(&holder);
    auto* object = new BackPointing(&holder, &seen);
    holder = object;
    object->release();
    // reset has to empty the holder before releasing and leave it alone afterwards. Clearing it
    // after the release would overwrite the pointer to tag 9 that the destructor stored.
    holder.reset();  // frees the object, whose destructor finds the holder empty
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(died, std::vector<int>{8});
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->tag, 9);
    holder.reset();
    EXPECT_EQ(died, (std::vector<int>{8, 9}));
}

TEST_F(RefPtrTest, ComparesWithRawPointersAndHolders) {
    // Its type differs from the holder's, so the comparisons also cover a derived raw pointer on
    // either side.
    auto* a = new Derived(1);
    auto* b = new Counted(2);
    ge::RefPtr<Counted> ha(a), ha2(a), hb(b);
    EXPECT_TRUE(ha == a);
    EXPECT_TRUE(a == ha);
    EXPECT_TRUE(ha != b);
    EXPECT_TRUE(ha == ha2);
    EXPECT_TRUE(ha != hb);
    EXPECT_TRUE(ha != nullptr);
    const Counted* constB = b;
    EXPECT_TRUE(hb == constB);
    ha.reset();
    ha2.reset();
    hb.reset();
    a->release();
    b->release();
}

// --- ForwardRefPtr: the holder for members of a class only named ---

// The Ref part sits after another base, so holding the object as a Ref is a
// real conversion, not the same address.
struct Tagged {
    // The virtual destructor also matters for layout: common ABIs may place a polymorphic base
    // ahead of a plain one, which would put Counted at offset zero.
    virtual ~Tagged() = default;
    int padding = 0;
};
class Behind : public Tagged, public Counted {
public:
    using Counted::Counted;
};

TEST_F(RefPtrTest, ForwardHolderCountsLikeRefPtr) {
    auto* object = new Behind(1);
    // Without different addresses the conversion to Ref would go untested, so the test stops here
    // if they match.
    ASSERT_NE(static_cast<void*>(object), static_cast<void*>(static_cast<ge::Ref*>(object)));
    {
        ge::ForwardRefPtr<Behind> a(object);
        EXPECT_EQ(object->getReferenceCount(), 2u);
        ge::ForwardRefPtr<Behind> b = a;
        EXPECT_EQ(object->getReferenceCount(), 3u);
        ge::ForwardRefPtr<Behind> c = std::move(b);
        EXPECT_EQ(object->getReferenceCount(), 3u);
        EXPECT_EQ(b, nullptr);
        EXPECT_TRUE(c == object);
        std::vector<ge::ForwardRefPtr<Behind>> stack;
        for (int i = 0; i < 20; ++i) stack.emplace_back(object);  // grows by moving
        // The creator, a, c and the 20 entries make 23. A reallocation that lost or doubled
        // references would show up here.
        EXPECT_EQ(object->getReferenceCount(), 23u);
        stack.clear();
        a = nullptr;
        EXPECT_EQ(object->getReferenceCount(), 2u);
    }
    EXPECT_EQ(object->getReferenceCount(), 1u);
    // Takes over the creator's reference, so the reset below frees the object without a release().
    auto adopted = ge::ForwardRefPtr<Behind>::adopt(object);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(adopted->tag, 1);
    adopted.reset();
    EXPECT_EQ(died, std::vector<int>{1});
}

TEST_F(RefPtrTest, ForwardHolderRetainsTheNewBeforeLettingTheOldGo) {
    struct Owner : Counted {
        Owner(ge::ForwardRefPtr<Counted>* holder, Counted** seen)
            : Counted(6), owned(new Counted(7)), holder(holder), seen(seen) {
            owned->release();
        }
        // Runs before owned is destroyed, so it records what the holder shows while its old object
        // is ending.
        ~Owner() override { *seen = holder->get(); }
        ge::RefPtr<Counted> owned;
        ge::ForwardRefPtr<Counted>* holder;
        Counted** seen;
    };
    ge::ForwardRefPtr<Counted> holder;
    Counted* seen = nullptr;
    // Adopting leaves the holder with the sole reference, so replacing the owner must destroy it.
    holder = ge::ForwardRefPtr<Counted>::adopt(new Owner(&holder, &seen));
    Counted* owned = static_cast<Owner*>(holder.get())->owned.get();
    holder = owned;  // the old object owned the new one
    EXPECT_EQ(died, std::vector<int>{6});
    EXPECT_EQ(seen, owned);  // the holder was updated before the old one went
    EXPECT_EQ(holder->tag, 7);
    EXPECT_EQ(owned->getReferenceCount(), 1u);
    // The count is 1, so this and the reset to its own pointer would free tag 7 if they released
    // first.
    holder = holder;
    holder.reset(holder.get());
    EXPECT_EQ(owned->getReferenceCount(), 1u);
}

// --- createWith: the one creation form ---

class Made : public ge::Ref {
public:
    ~Made() override {
        if (g_died) g_died->push_back(value);
    }
    bool init() {
        value = 1;
        return true;
    }
    // Stores the value even when it refuses it, so the destructor of a failed object can be
    // recognised by its number.
    bool initWithValue(int v) {
        value = v;
        return v >= 0;
    }
    int value = 0;
};

class MadeFurther : public Made {
public:
    int extra = 0;
};

TEST_F(RefPtrTest, CreateWithAutoreleasesWhatInitialisedAndDeletesWhatFailed) {
    auto* pool = ge::PoolManager::getInstance()->getCurrentPool();
    Made* plain = ge::createWith<Made>(&Made::init);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->value, 1);
    EXPECT_EQ(plain->getAutoreleaseCount(), 1u);

    // The initialiser is a member of the base class, while the object made and the pointer
    // returned are MadeFurther.
    MadeFurther* viaBase = ge::createWith<MadeFurther>(&Made::initWithValue, 4);
    ASSERT_NE(viaBase, nullptr);
    EXPECT_EQ(viaBase->value, 4);

    MadeFurther* viaLambda = ge::createWith<MadeFurther>([](MadeFurther* m, int v) {
        m->extra = v;
        return m->initWithValue(v + 1);
    }, 6);
    ASSERT_NE(viaLambda, nullptr);
    EXPECT_EQ(viaLambda->extra, 6);
    EXPECT_EQ(viaLambda->value, 7);

    EXPECT_EQ(ge::createWith<Made>(&Made::initWithValue, -3), nullptr);
    // The pool has not been cleared yet, so this death came from createWith itself.
    EXPECT_EQ(died, std::vector<int>{-3});  // the failed object is gone at once

    died.clear();
    // Releases the three survivors in the order they were created; the failed object left no entry
    // behind.
    pool->clear();
    EXPECT_EQ(died, (std::vector<int>{1, 4, 7}));
}

}  // namespace

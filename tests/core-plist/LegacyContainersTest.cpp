// The older object containers and the object factory.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/ObjectFactory.h"
#include "core/legacy/__Array.h"
#include "core/legacy/__Dictionary.h"
#include "core/legacy/__String.h"

namespace ge {
namespace {

// The pool lives as long as one test, so autoreleased objects made in the body stay valid until
// the fixture is destroyed.
class LegacyContainers : public ::testing::Test {
protected:
    AutoreleasePool pool;
};

TEST_F(LegacyContainers, StringConversions) {
    __String* empty = __String::create("");
    EXPECT_FALSE(empty->boolValue());
    EXPECT_EQ(empty->intValue(), 0);
    EXPECT_EQ(empty->floatValue(), 0.0f);
    for (const char* text : {"0", "false"}) EXPECT_FALSE(__String::create(text)->boolValue()) << text;
    // The conversion does not understand words: "no" is not one of the false texts checked above,
    // so it counts as true.
    EXPECT_TRUE(__String::create("no")->boolValue());
    EXPECT_EQ(__String::create("2.5")->doubleValue(), 2.5);
    // The comparison stops at the first zero byte, so this shows that the text reads as "a"
    // through getCString(), not what became of the third byte.
    const unsigned char bytes[] = {'a', 0, 'b'};
    EXPECT_STREQ(__String::createWithData(bytes, 3)->getCString(), "a");
    EXPECT_EQ(__String::createWithData(nullptr, 3), nullptr);
    EXPECT_TRUE(__String::create("x")->isEqual(__String::create("x")));
    EXPECT_FALSE(__String::create("x")->isEqual(__Array::create()));
    EXPECT_STREQ(__String::create("abc")->clone()->getCString(), "abc");
}

TEST_F(LegacyContainers, ArrayRemovalOrderAndReplacement) {
    __String* a = __String::create("a");
    __String* b = __String::create("b");
    __String* c = __String::create("c");
    // Builds a new array around the same three objects, so every removal starts from a, b, c and
    // elements can be compared by pointer.
    auto make = [&] {
        __Array* array = __Array::create();
        for (Ref* o : {a, b, c}) array->addObject(o);
        return array;
    };
    __Array* fast = make();
    // Fast removal fills the gap with the last element instead of shifting the rest: a, b, c
    // becomes c, b. The ordered removal below gives b, c.
    fast->fastRemoveObjectAtIndex(0);
    EXPECT_EQ(fast->getObjectAtIndex(0), c);
    EXPECT_EQ(fast->getObjectAtIndex(1), b);
    __Array* ordered = make();
    ordered->removeObjectAtIndex(0);
    EXPECT_EQ(ordered->getObjectAtIndex(0), b);
    EXPECT_EQ(ordered->getObjectAtIndex(1), c);

    __Array* replaced = make();
    __String* x = __String::create("x");
    // Read after make(), so it already includes the reference held by this array. Replacing b must
    // then give back exactly one.
    const unsigned int bCount = b->getReferenceCount();
    replaced->replaceObjectAtIndex(1, x);
    EXPECT_EQ(replaced->getObjectAtIndex(1), x);
    EXPECT_EQ(replaced->count(), 3);
    EXPECT_EQ(b->getReferenceCount(), bCount - 1);

    // x went into another array, so the search fails with -1; 0 would be a valid index.
    EXPECT_EQ(make()->getIndexOfObject(x), -1);
    __Array* reversed = __Array::create();
    __String* items[5];
    // The reference to a pointer fills items while the array is built. The five strings have equal
    // text, so only their addresses can show that the order was reversed.
    for (auto*& item : items) reversed->addObject(item = __String::create("i"));
    reversed->reverseObjects();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(reversed->getObjectAtIndex(i), items[4 - i]);
    EXPECT_TRUE(make()->isEqualToArray(make()));
}

TEST_F(LegacyContainers, ArrayGrowsAndShrinks) {
    __Array* array = __Array::createWithCapacity(7);
    // Seven objects fill the capacity exactly. The eighth doubles it from 7 to 14, and reducing
    // the footprint then cuts it to the 8 objects held.
    for (int i = 0; i < 7; ++i) array->addObject(__String::create("s"));
    EXPECT_EQ(array->capacity(), 7);
    array->addObject(__String::create("s"));
    EXPECT_EQ(array->capacity(), 14);
    array->reduceMemoryFootprint();
    EXPECT_EQ(array->capacity(), 8);
}

TEST_F(LegacyContainers, ArrayIndexesOutsideAreRefused) {
    test::LogCapture log;
    // With one element the sole valid index is 0. The calls below must leave the array as it is,
    // which the count of 1 confirms.
    __Array* array = __Array::createWithObject(__String::create("only"));
    EXPECT_EQ(array->getObjectAtIndex(5), nullptr);
    EXPECT_EQ(array->getObjectAtIndex(-1), nullptr);
    array->removeObjectAtIndex(3);
    array->fastRemoveObjectAtIndex(1);
    array->insertObject(__String::create("x"), 9);
    array->exchangeObjectAtIndex(0, 4);
    array->replaceObjectAtIndex(2, __String::create("y"));
    EXPECT_EQ(array->count(), 1);
    EXPECT_TRUE(log.contains("outside"));
    array->removeLastObject();
    // The first call takes the last element; this one finds nothing and must log instead of
    // counting below zero.
    array->removeLastObject();
    EXPECT_TRUE(log.contains("the array is empty"));
    EXPECT_EQ(array->getRandomObject(), nullptr);
}

TEST_F(LegacyContainers, DictionaryKeysAndReferenceCounts) {
    __Dictionary* dict = __Dictionary::create();
    EXPECT_EQ(dict->objectForKey("none"), nullptr);
    __String* value = __String::create("v");
    dict->setObject(value, "k");
    // Taken while the dictionary holds one reference. Storing the same value under the same key
    // again must retain and release in balance, so the count stays put.
    const unsigned int count = value->getReferenceCount();
    dict->setObject(value, "k");
    EXPECT_EQ(value->getReferenceCount(), count);

    // Long keys are stored whole: they are found again and not duplicated.
    const std::string longKey(300, 'x');
    dict->setObject(value, longKey);
    dict->setObject(value, longKey);
    EXPECT_EQ(dict->objectForKey(longKey), value);
    // A key one character shorter must miss, which a comparison that cut long keys would get
    // wrong.
    EXPECT_EQ(dict->objectForKey(std::string(299, 'x')), nullptr);
    EXPECT_EQ(dict->count(), 2u);

    test::LogCapture log;
    // The first key was text, which fixes the kind of key for this dictionary. An integer key is
    // refused with a log line, and looking it up finds nothing.
    dict->setObject(value, intptr_t{4});
    EXPECT_TRUE(log.contains("other kind"));
    EXPECT_EQ(dict->objectForKey(intptr_t{4}), nullptr);

    __Dictionary* copy = dict->clone();
    EXPECT_STREQ(static_cast<__String*>(copy->objectForKey("k"))->getCString(), "v");
    // The clone copies its values too: equal text at another address. It therefore adds no
    // reference to value.
    EXPECT_NE(copy->objectForKey("k"), value);
    dict->removeObjectForKey("k");
    dict->removeObjectForKey(longKey);
    // count included the reference under "k", and the long key added one more. Removing both goes
    // from count + 1 to count - 1.
    EXPECT_EQ(value->getReferenceCount(), count - 1);
    EXPECT_EQ(dict->count(), 0u);
}

Ref* makeFirst() { return __String::create("first"); }
Ref* makeSecond() { return __String::create("second"); }

TEST_F(LegacyContainers, ObjectFactoryKeepsTheFirstRegistration) {
    ObjectFactory::TInfo first("TestFactoryType", &makeFirst);
    // The name is already taken, so this registration must leave the first creator in place.
    ObjectFactory::TInfo second("TestFactoryType", &makeSecond);
    auto* made = dynamic_cast<__String*>(ObjectFactory::getInstance()->createObject("TestFactoryType"));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getCString(), "first");

    EXPECT_EQ(ObjectFactory::getInstance()->createObject("NoSuchType"), nullptr);
    ObjectFactory::TInfo byFunction("TestFactoryFunction", ObjectFactory::InstanceFunc([] { return makeSecond(); }));
    made = dynamic_cast<__String*>(ObjectFactory::getInstance()->createObject("TestFactoryFunction"));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getCString(), "second");
    ObjectFactory::getInstance()->registerType(ObjectFactory::TInfo());
    EXPECT_EQ(ObjectFactory::getInstance()->createObject(""), nullptr);
}

}  // namespace
}  // namespace ge

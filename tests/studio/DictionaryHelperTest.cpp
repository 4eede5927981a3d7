// Typed JSON accessors: defaults for absent, null and wrong-kind members,
// array lookups at and past the ends, and nothing that asserts whatever the
// document holds.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <array>
#include <string>
#include <string_view>

#include "studio-base/DictionaryHelper.h"

namespace {

using studio::DictionaryHelper;

// EXPECT is used since the ASSERT macros work only in functions returning void. After a failed
// parse the test goes on with the returned document, and the printed text shows which input was at
// fault.
rapidjson::Document parse(const char* text) {
    rapidjson::Document document;
    document.Parse(text);
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

// GoogleTest makes a new fixture object for each test, so helper is fetched again after the
// previous TearDown has destroyed the instance. No test sees an instance left by another.
class DictionaryHelperTest : public ::testing::Test {
protected:
    void TearDown() override { DictionaryHelper::destroyInstance(); }
    DictionaryHelper* helper = DictionaryHelper::getInstance();
};

TEST_F(DictionaryHelperTest, SingletonIsMadeOnceAndRemade) {
    EXPECT_EQ(DictionaryHelper::getInstance(), helper);
    DictionaryHelper::destroyInstance();
    // The old pointer dangles after destroyInstance(), so helper is replaced before further use.
    // The new address is not compared with the old one, because the allocator may hand out the
    // same memory again. TearDown then destroys this second instance.
    helper = DictionaryHelper::getInstance();
    EXPECT_NE(helper, nullptr);
}

// The defaults passed are chosen to differ from what the document would give, so a result shows
// whether the member or the default was used.
TEST_F(DictionaryHelperTest, ScalarsTakeTheirDefaultWhenAbsentNullOrOfAnotherKind) {
    auto doc = parse(R"({"i": 7, "f": 2.5, "w": 100, "t": true, "no": false, "one": 1, "s": "text",
                         "n": null, "big": 1e20, "list": [1], "obj": {}, "zero": 0, "empty": ""})");
    const auto& nullRoot = DictionaryHelper::nullValue();
    // A root that is a number has no members; looking up a name in it must give the default.
    const rapidjson::Value number(3);

    EXPECT_EQ(helper->getIntValue_json(doc, "i", -1), 7);
    EXPECT_EQ(helper->getIntValue_json(doc, "f", -1), 2);  // other numbers truncate
    EXPECT_EQ(helper->getIntValue_json(doc, "zero", -1), 0);
    // "big" is a number, but 1e20 is far outside the range of int, so it counts as unreadable and
    // is not cast. The literal true is not taken as 1 either.
    for (const char* key : {"missing", "n", "s", "t", "list", "obj", "big"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(helper->getIntValue_json(doc, key, -1), -1);
    }
    EXPECT_EQ(helper->getIntValue_json(nullRoot, "i", -1), -1);
    EXPECT_EQ(helper->getIntValue_json(number, "i", -1), -1);
    EXPECT_EQ(helper->getIntValue_json(doc, nullptr, -1), -1);

    EXPECT_FLOAT_EQ(helper->getFloatValue_json(doc, "w", -1), 100.0f);  // an integer member converts
    EXPECT_FLOAT_EQ(helper->getFloatValue_json(doc, "f", -1), 2.5f);
    // "big" is not among these keys: 1e20 lies within the range of float, which ends near 3.4e38.
    for (const char* key : {"missing", "n", "s", "t", "obj"}) {
        SCOPED_TRACE(key);
        EXPECT_FLOAT_EQ(helper->getFloatValue_json(doc, key, -1), -1.0f);
    }

    // Only the literal true is true; a present member of another kind is false.
    EXPECT_TRUE(helper->getBooleanValue_json(doc, "t", false));
    EXPECT_FALSE(helper->getBooleanValue_json(doc, "no", true));
    // With true as the default, a false answer proves that the default was not used: 1 and "text"
    // are read as false. Absent and null members below do take the default.
    EXPECT_FALSE(helper->getBooleanValue_json(doc, "one", true));
    EXPECT_FALSE(helper->getBooleanValue_json(doc, "s", true));
    EXPECT_TRUE(helper->getBooleanValue_json(doc, "missing", true));
    EXPECT_TRUE(helper->getBooleanValue_json(doc, "n", true));
    EXPECT_TRUE(helper->getBooleanValue_json(nullRoot, "t", true));

    EXPECT_STREQ(helper->getStringValue_json(doc, "s", "d"), "text");
    // An empty text is a present value, so it does not give way to the default.
    EXPECT_STREQ(helper->getStringValue_json(doc, "empty", "d"), "");
    // Without a default argument the fallback is a null pointer, which callers have to expect.
    EXPECT_EQ(helper->getStringValue_json(doc, "missing"), nullptr);
    EXPECT_EQ(helper->getStringValue_json(doc, "n"), nullptr);
    // Unlike the boolean accessor, the text accessor answers a member of another kind with the
    // default.
    EXPECT_STREQ(helper->getStringValue_json(doc, "i", "d"), "d");
    EXPECT_EQ(helper->getStringValue_json(nullRoot, "s"), nullptr);
    // Texts point into the document.
    EXPECT_EQ(helper->getStringValue_json(doc, "s"), doc["s"].GetString());
}

TEST_F(DictionaryHelperTest, ArraysAndSubDictionaries) {
    auto doc = parse(R"({"names": ["a", 3, null], "sizes": [1, 2.5, "x"], "kids": [{"k": 1}, {"k": 2}],
                         "obj": {"k": 3}, "n": null, "s": "text"})");
    // The count covers elements of any kind: "a", 3 and null make 3. An object or a text has no
    // count and gives the default.
    EXPECT_EQ(helper->getArrayCount_json(doc, "names", -1), 3);
    EXPECT_EQ(helper->getArrayCount_json(doc, "obj", -1), -1);
    EXPECT_EQ(helper->getArrayCount_json(doc, "s", -1), -1);
    EXPECT_EQ(helper->getArrayCount_json(doc, "n", -1), -1);
    EXPECT_EQ(helper->getArrayCount_json(doc, "missing", -1), -1);

    EXPECT_STREQ(helper->getStringValueFromArray_json(doc, "names", 0, "d"), "a");
    // Index 1 holds a number and index 2 a null; 3 is the first index past the end, and -1 lies
    // before the start.
    EXPECT_STREQ(helper->getStringValueFromArray_json(doc, "names", 1, "d"), "d");
    EXPECT_STREQ(helper->getStringValueFromArray_json(doc, "names", 2, "d"), "d");
    EXPECT_STREQ(helper->getStringValueFromArray_json(doc, "names", 3, "d"), "d");
    EXPECT_STREQ(helper->getStringValueFromArray_json(doc, "names", -1, "d"), "d");
    EXPECT_STREQ(helper->getStringValueFromArray_json(doc, "obj", 0, "d"), "d");
    EXPECT_FLOAT_EQ(helper->getFloatValueFromArray_json(doc, "sizes", 1, -1), 2.5f);
    EXPECT_FLOAT_EQ(helper->getFloatValueFromArray_json(doc, "sizes", 0, -1), 1.0f);
    EXPECT_FLOAT_EQ(helper->getFloatValueFromArray_json(doc, "sizes", 2, -1), -1.0f);
    EXPECT_FLOAT_EQ(helper->getFloatValueFromArray_json(doc, "sizes", 9, -1), -1.0f);

    // Three accessors reach an element of "kids" by name and index; the last line of this group
    // does so with the array itself as root.
    EXPECT_EQ(helper->getIntValue_json(helper->getDictionaryFromArray_json(doc, "kids", 1), "k", 0), 2);
    EXPECT_EQ(helper->getIntValue_json(helper->getSubDictionary_json(doc, "kids", 0), "k", 0), 1);
    EXPECT_EQ(helper->getIntValue_json(helper->getArrayElement_json(doc, "kids", 1), "k", 0), 2);
    EXPECT_EQ(helper->getIntValue_json(helper->getSubDictionary_json(doc, "obj"), "k", 0), 3);
    EXPECT_EQ(helper->getIntValue_json(helper->getSubDictionary_json(doc["kids"], 0), "k", 0), 1);
    // Missing, past the end and wrong kinds answer the null value.
    EXPECT_TRUE(helper->getSubDictionary_json(doc, "missing").IsNull());
    EXPECT_TRUE(helper->getSubDictionary_json(doc, "kids", 2).IsNull());
    EXPECT_TRUE(helper->getSubDictionary_json(doc, "kids", -1).IsNull());
    // "obj" has a member, but an index applies to arrays only.
    EXPECT_TRUE(helper->getSubDictionary_json(doc, "obj", 0).IsNull());
    // The literal 0 selects the overload taking an index, not the one taking a name; the root is
    // an object, so nothing is found.
    EXPECT_TRUE(helper->getSubDictionary_json(doc, 0).IsNull());
    EXPECT_TRUE(helper->getDictionaryFromArray_json(doc["s"], "kids", 0).IsNull());
    EXPECT_TRUE(helper->getSubDictionary_json(DictionaryHelper::nullValue(), "obj").IsNull());
}

// Existence means presence. A member holding null exists, although the typed accessors treat it
// like an absent one. A root that is null itself does not exist.
TEST_F(DictionaryHelperTest, CheckObjectExist) {
    auto doc = parse(R"({"list": [1, 2], "n": null, "obj": {}})");
    EXPECT_TRUE(helper->checkObjectExist_json(doc));
    EXPECT_FALSE(helper->checkObjectExist_json(DictionaryHelper::nullValue()));
    EXPECT_TRUE(helper->checkObjectExist_json(doc, "list"));
    EXPECT_TRUE(helper->checkObjectExist_json(doc, "n"));
    EXPECT_FALSE(helper->checkObjectExist_json(doc, "missing"));
    // A name looked up in an array is answered with false, as is an index into an object below.
    EXPECT_FALSE(helper->checkObjectExist_json(doc["list"], "x"));
    const auto& list = doc["list"];
    EXPECT_TRUE(helper->checkObjectExist_json(list, 0));
    EXPECT_TRUE(helper->checkObjectExist_json(list, 1));
    EXPECT_FALSE(helper->checkObjectExist_json(list, 2));
    EXPECT_FALSE(helper->checkObjectExist_json(list, -1));
    EXPECT_FALSE(helper->checkObjectExist_json(doc["obj"], 0));
}

// Members found in one pass read as the single lookups do: the first of a
// repeated name, the default for absent, null and wrong-kind members.
TEST_F(DictionaryHelperTest, MembersFoundTogetherReadAsSingleLookups) {
    // RapidJSON keeps both members named "x", and the first, 3, must win over 9. The escape in the
    // long name decodes to a zero character, so that name has three characters and must match
    // neither "x" nor "xy".
    auto doc = parse(R"({"x": 3, "n": null, "x": 9, "s": "text", "t": true, "f": 2.5, "big": 1e20,
                         "x\u0000y": 5, "xy": "no"})");
    // The position of a key in this array is the index used with member below: 0 is "x", 6 is
    // "missing", 7 is "xy".
    static constexpr std::array<std::string_view, 8> kKeys = {"x", "n", "s", "t", "f", "big", "missing", "xy"};
    const DictionaryHelper::Members<kKeys.size()> member(doc, kKeys);
    for (size_t i = 0; i < kKeys.size(); ++i) {
        // A string_view promises no terminating zero, which the single lookups need, hence the
        // copy.
        const std::string key(kKeys[i]);
        SCOPED_TRACE(key);
        EXPECT_EQ(member.has(i), helper->checkObjectExist_json(doc, key.c_str()));
        EXPECT_EQ(DictionaryHelper::intOf(member[i], -1), helper->getIntValue_json(doc, key.c_str(), -1));
        EXPECT_EQ(DictionaryHelper::floatOf(member[i], -1), helper->getFloatValue_json(doc, key.c_str(), -1));
        EXPECT_EQ(DictionaryHelper::booleanOf(member[i], true), helper->getBooleanValue_json(doc, key.c_str(), true));
        EXPECT_STREQ(DictionaryHelper::stringOf(member[i], "d"), helper->getStringValue_json(doc, key.c_str(), "d"));
    }
    // The loop only shows that both ways agree; these fixed values show that they agree on the
    // right answer.
    EXPECT_EQ(DictionaryHelper::intOf(member[0]), 3);
    EXPECT_TRUE(member.has(1));
    EXPECT_FALSE(member.has(6));
    // The text comes from the real "xy"; a match that skipped the zero character would have found
    // 5.
    EXPECT_STREQ(DictionaryHelper::stringOf(member[7]), "no");

    // Names and keys of 32 letters and more (found without the index of
    // lengths) read the same.
    auto longDoc = parse(R"({"aMemberNameOfMoreThanThirtyTwoLetters": 4, "x": 1, "shortName": 2})");
    // The long name has 37 letters. The keys are in another order than the members, so results
    // must follow the order of the keys.
    static constexpr std::array<std::string_view, 3> kLongKeys = {"x", "aMemberNameOfMoreThanThirtyTwoLetters",
                                                                 "shortName"};
    const DictionaryHelper::Members<kLongKeys.size()> longMember(longDoc, kLongKeys);
    EXPECT_EQ(DictionaryHelper::intOf(longMember[0]), 1);
    EXPECT_EQ(DictionaryHelper::intOf(longMember[1]), 4);
    EXPECT_EQ(DictionaryHelper::intOf(longMember[2]), 2);
    // Here the keys are all short while the document still holds a long name, which has to be
    // passed over.
    static constexpr std::array<std::string_view, 1> kShortKeys = {"shortName"};
    EXPECT_EQ(DictionaryHelper::intOf(DictionaryHelper::Members<1>(longDoc, kShortKeys)[0]), 2);

    // A root that is not an object has none.
    const rapidjson::Value& text = doc["s"];
    // Pointers are used because an initializer list cannot hold references.
    for (const rapidjson::Value* root : {&DictionaryHelper::nullValue(), &text}) {
        const DictionaryHelper::Members<kKeys.size()> none(*root, kKeys);
        for (size_t i = 0; i < kKeys.size(); ++i) EXPECT_FALSE(none.has(i));
        EXPECT_TRUE(none[0].IsNull());
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/Value.h"

namespace {

using ge::Value;
using ge::ValueMap;
using ge::ValueMapIntKey;
using ge::ValueVector;
using Type = ge::Value::Type;

TEST(ValueTest, ConstructorsSetTheType) {
    EXPECT_EQ(Value().getType(), Type::NONE);
    EXPECT_EQ(Value(static_cast<unsigned char>(1)).getType(), Type::BYTE);
    EXPECT_EQ(Value(1).getType(), Type::INTEGER);
    EXPECT_EQ(Value(1.0f).getType(), Type::FLOAT);
    EXPECT_EQ(Value(1.0).getType(), Type::DOUBLE);
    EXPECT_EQ(Value(true).getType(), Type::BOOLEAN);
    EXPECT_EQ(Value("x").getType(), Type::STRING);
    EXPECT_EQ(Value(std::string("x")).getType(), Type::STRING);
    EXPECT_EQ(Value(ValueVector{}).getType(), Type::VECTOR);
    EXPECT_EQ(Value(ValueMap{}).getType(), Type::MAP);
    EXPECT_EQ(Value(ValueMapIntKey{}).getType(), Type::INT_KEY_MAP);

    Value fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.getType(), Type::STRING);
    EXPECT_EQ(fromNull.asString(), "");
    EXPECT_EQ(sizeof(Value), 2 * sizeof(void*));
}

struct StringCase {
    const char* text;
    unsigned char asByte;
    int asInt;
    double asDouble;
    bool asBool;
};

TEST(ValueTest, StringsAreParsedLeniently) {
    const StringCase cases[] = {
        {"12abc", 12, 12, 12.0, true},
        {"300", 44, 300, 300.0, true},
        {"-1", 255, -1, -1.0, true},
        {"0", 0, 0, 0.0, false},
        {"false", 0, 0, 0.0, false},
        {"False", 0, 0, 0.0, true},
        {"no", 0, 0, 0.0, true},
        {"", 0, 0, 0.0, true},
        {"true", 0, 0, 0.0, true},
        {"  7", 7, 7, 7.0, true},
        {"0.123456789", 0, 0, 0.1234567, true},
        {"99999999999", 255, std::numeric_limits<int>::max(), 99999999999.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Value value(c.text);
        EXPECT_EQ(value.asByte(), c.asByte);
        EXPECT_EQ(value.asInt(), c.asInt);
        EXPECT_DOUBLE_EQ(value.asDouble(), c.asDouble);
        EXPECT_FLOAT_EQ(value.asFloat(), static_cast<float>(c.asDouble));
        EXPECT_EQ(value.asBool(), c.asBool);
        EXPECT_EQ(value.asString(), c.text);
    }
}

TEST(ValueTest, ScalarsConvertByTheTable) {
    Value floatValue(2.75f);
    EXPECT_EQ(floatValue.asInt(), 2);
    EXPECT_EQ(floatValue.asByte(), 2);
    EXPECT_EQ(floatValue.asString(), "2.7500000");
    EXPECT_TRUE(floatValue.asBool());
    EXPECT_EQ(Value(-2.75f).asInt(), -2);
    EXPECT_EQ(Value(1.5f).asString(), "1.5000000");
    EXPECT_EQ(Value(0.0f).asBool(), false);

    EXPECT_EQ(Value(0.1).asString(), "0.1000000000000000");
    EXPECT_EQ(Value(-3.9).asInt(), -3);
    EXPECT_EQ(Value(258.7).asByte(), 2);

    Value byteValue(static_cast<unsigned char>(65));
    EXPECT_EQ(byteValue.asString(), "A");
    EXPECT_EQ(byteValue.asInt(), 65);
    EXPECT_DOUBLE_EQ(byteValue.asDouble(), 65.0);
    EXPECT_TRUE(byteValue.asBool());

    EXPECT_EQ(Value(300).asByte(), 44);
    EXPECT_EQ(Value(-7).asString(), "-7");
    EXPECT_FLOAT_EQ(Value(3).asFloat(), 3.0f);

    EXPECT_EQ(Value(true).asString(), "true");
    EXPECT_EQ(Value(false).asString(), "false");
    EXPECT_EQ(Value(true).asInt(), 1);
    EXPECT_EQ(Value(true).asByte(), 1);
    EXPECT_DOUBLE_EQ(Value(true).asDouble(), 1.0);

    for (const Value& empty : {Value(), Value(ValueVector{Value(1)}), Value(ValueMap{{"a", Value(1)}})}) {
        EXPECT_EQ(empty.asInt(), 0);
        EXPECT_EQ(empty.asByte(), 0);
        EXPECT_EQ(empty.asDouble(), 0.0);
        EXPECT_FALSE(empty.asBool());
        EXPECT_EQ(empty.asString(), "");
    }
}

TEST(ValueTest, OutOfRangeFloatsSaturate) {
    EXPECT_EQ(Value(1e20).asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(-1e20f).asInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(Value(std::nan("")).asInt(), 0);
    EXPECT_EQ(Value(1e20).asByte(), 255);
}

TEST(ValueTest, IntegersHoldSixtyFourBits) {
    const int64_t big = 9007199254740993;  // 2^53 + 1: no double holds it
    Value value(big);
    EXPECT_EQ(value.getType(), Type::INTEGER);
    EXPECT_EQ(value.asInt64(), big);
    EXPECT_EQ(value.asString(), "9007199254740993");
    EXPECT_EQ(value.asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(-big).asInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(value.asDouble(), 9007199254740992.0);
    EXPECT_EQ(value.asByte(), 1);
    EXPECT_TRUE(value.asBool());
    EXPECT_NE(value, Value(big - 1));
    EXPECT_EQ(Value(7), Value(int64_t{7}));
    Value copy(value);
    EXPECT_EQ(copy.asInt64(), big);
    EXPECT_EQ(Value(std::move(copy)).asInt64(), big);

    // asInt64 of the other kinds.
    EXPECT_EQ(Value(-2.75).asInt64(), -2);
    EXPECT_EQ(Value(1e300).asInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Value(std::nan("")).asInt64(), 0);
    EXPECT_EQ(Value("-9223372036854775808").asInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Value("99999999999999999999").asInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Value(true).asInt64(), 1);
    EXPECT_EQ(Value(ValueMap{}).asInt64(), 0);
}

TEST(ValueTest, AssignmentRetypesAndFreesContainers) {
    Value value(ValueMap{{"k", Value("v")}});
    value = 5;  // the map goes (ASan would report it leaked otherwise)
    EXPECT_EQ(value.getType(), Type::INTEGER);
    EXPECT_EQ(value.asInt(), 5);

    value = std::string("text");
    EXPECT_EQ(value.getType(), Type::STRING);
    value = ValueVector{Value(1), Value(2)};
    EXPECT_EQ(value.getType(), Type::VECTOR);
    EXPECT_EQ(value.asValueVector().size(), 2u);
    value = true;
    EXPECT_EQ(value.getType(), Type::BOOLEAN);
    value.clear();
    EXPECT_EQ(value.getType(), Type::NONE);

    value.reset(Type::MAP);
    EXPECT_EQ(value.getType(), Type::MAP);
    value.asValueMap()["a"] = Value(1);
    value.reset(Type::MAP);  // same type: contents stay
    EXPECT_EQ(value.asValueMap().size(), 1u);
}

TEST(ValueTest, CopiesAreDeepAndMovesEmptyTheSource) {
    ValueMap inner{{"n", Value(1)}};
    Value original(ValueVector{Value(inner), Value("s")});
    Value copy(original);
    EXPECT_EQ(copy, original);
    copy.asValueVector()[0].asValueMap()["n"] = Value(2);
    EXPECT_EQ(original.asValueVector()[0].asValueMap().at("n").asInt(), 1);
    EXPECT_NE(copy, original);

    // Copying onto a Value of the same container type reuses its container.
    Value target(ValueVector{Value(9)});
    const ValueVector* held = &target.asValueVector();
    target = original;
    EXPECT_EQ(&target.asValueVector(), held);
    EXPECT_EQ(target, original);

    Value self(ValueMap{{"a", Value(1)}});
    const Value& alias = self;
    self = alias;
    EXPECT_EQ(self.asValueMap().size(), 1u);

    Value moved(std::move(original));
    EXPECT_EQ(moved.asValueVector().size(), 2u);
    EXPECT_EQ(original.getType(), Type::NONE);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(original.asString(), "");

    Value moveTarget("old");
    moveTarget = std::move(moved);
    EXPECT_EQ(moveTarget.getType(), Type::VECTOR);
    EXPECT_EQ(moved.getType(), Type::NONE);  // NOLINT(bugprone-use-after-move)

    // Moving a container in takes its elements.
    ValueVector elements{Value(1), Value(2), Value(3)};
    Value taken(std::move(elements));
    EXPECT_EQ(taken.asValueVector().size(), 3u);
}

TEST(ValueTest, ContainerReadsOfTheWrongTypeGiveEmptyContainers) {
    const Value number(7);
    EXPECT_EQ(&number.asValueVector(), &ge::ValueVectorNull);
    EXPECT_EQ(&number.asValueMap(), &ge::ValueMapNull);
    EXPECT_EQ(&number.asIntKeyMap(), &ge::ValueMapIntKeyNull);
    EXPECT_TRUE(Value("text").asValueMap().empty());

    // Writing through the mutable form of a mismatched read reaches neither
    // the constants nor the next caller.
    Value text("abc");
    text.asValueMap()["stray"] = Value(1);
    text.asValueVector().push_back(Value(1));
    text.asIntKeyMap()[3] = Value(1);
    EXPECT_TRUE(ge::ValueMapNull.empty());
    EXPECT_TRUE(ge::ValueVectorNull.empty());
    EXPECT_TRUE(ge::ValueMapIntKeyNull.empty());
    EXPECT_TRUE(Value(1).asValueMap().empty());
    EXPECT_TRUE(Value(1).asValueVector().empty());
    EXPECT_TRUE(Value(1).asIntKeyMap().empty());
    EXPECT_EQ(text.getType(), Type::STRING);
    EXPECT_EQ(text.asString(), "abc");
    EXPECT_TRUE(Value::Null.isNull());
}

TEST(ValueTest, DescriptionNestsByDepth) {
    Value list(ValueVector{Value(1), Value(2)});
    EXPECT_EQ(list.getDescription(), "\n[\n\t0: 1\n\t1: 2\n]\n");

    EXPECT_EQ(Value("hi").getDescription(), "\nhi\n");
    EXPECT_EQ(Value().getDescription(), "\n\n");

    Value nested(ValueMap{{"k", Value(ValueVector{Value(true)})}});
    EXPECT_EQ(nested.getDescription(), "\n{\n\tk: \n\t[\n\t\t0: true\n\t]\n}\n");

    Value intKeys(ValueMapIntKey{{4, Value("x")}});
    EXPECT_EQ(intKeys.getDescription(), "\n{\n\t4: x\n}\n");
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/Data.h"

namespace {

unsigned char* mallocBytes(const char* text) {
    size_t length = std::strlen(text);
    auto* bytes = static_cast<unsigned char*>(std::malloc(length));
    std::memcpy(bytes, text, length);
    return bytes;
}

std::string contents(const ge::Data& data) {
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

TEST(DataTest, EmptyStatesAreNull) {
    ge::Data empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(empty.getBytes(), nullptr);
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_TRUE(ge::Data::Null.isNull());

    // A buffer with no bytes in it still counts as null.
    ge::Data zeroSized;
    zeroSized.fastSet(static_cast<unsigned char*>(std::malloc(4)), 0);
    EXPECT_TRUE(zeroSized.isNull());
}

TEST(DataTest, CopyDuplicatesAndCopyOfNothingStaysEmpty) {
    const unsigned char bytes[] = {1, 2, 3};
    ge::Data data;
    data.copy(bytes, 3);
    ASSERT_EQ(data.getSize(), 3);
    EXPECT_NE(data.getBytes(), bytes);
    EXPECT_EQ(std::memcmp(data.getBytes(), bytes, 3), 0);

    ge::Data copied(data);
    EXPECT_NE(copied.getBytes(), data.getBytes());
    EXPECT_EQ(contents(copied), contents(data));

    // Size 0 with a real pointer releases what was there and stays empty.
    data.copy(bytes, 0);
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(data.getBytes(), nullptr);
    data.copy(bytes, -5);
    EXPECT_EQ(data.getBytes(), nullptr);
}

TEST(DataTest, MovesTransferTheBufferAndReleaseTheTargets) {
    ge::Data source;
    unsigned char* buffer = mallocBytes("abc");
    source.fastSet(buffer, 3);

    ge::Data moved(std::move(source));
    EXPECT_EQ(moved.getBytes(), buffer);
    EXPECT_EQ(moved.getSize(), 3);
    EXPECT_EQ(source.getBytes(), nullptr);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.getSize(), 0);

    // The target's own bytes are released (ASan reports the leak otherwise).
    ge::Data target;
    target.fastSet(mallocBytes("old bytes"), 9);
    target = std::move(moved);
    EXPECT_EQ(target.getBytes(), buffer);
    EXPECT_EQ(contents(target), "abc");
    EXPECT_TRUE(moved.isNull());  // NOLINT(bugprone-use-after-move)

    target.clear();
    EXPECT_TRUE(target.isNull());
}

TEST(DataTest, FastSetTakesOwnershipAndFreesTheOldBuffer) {
    ge::Data data;
    data.fastSet(mallocBytes("first"), 5);
    unsigned char* second = mallocBytes("second");
    data.fastSet(second, 6);  // "first" must be freed, not leaked
    EXPECT_EQ(data.getBytes(), second);
    EXPECT_EQ(contents(data), "second");

    // Handing the same buffer again keeps it alive.
    data.fastSet(second, 3);
    EXPECT_EQ(contents(data), "sec");
}

}  // namespace

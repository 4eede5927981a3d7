// The studio binary document: a hand-written dump against the fixture
// writer, kinds, names and texts, plain and compressed bodies, and damaged
// documents (truncated, mutated, hostile offsets and cycles).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "studio-base/StudioLoader.h"

namespace {

using studio::stExpStudioNode;
using studio::StudioLoader;

std::vector<unsigned char> readFixture(const std::string& name) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/studio/documents/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putU32(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// {"a": "x", "b": 1}, written out by hand from the layout: header, one
// object description, two attribute records, three node records, the pool.
std::vector<unsigned char> threeNodeDump() {
    std::vector<unsigned char> bytes;
    bytes.reserve(88 + 85);
    bytes.resize(88, 0);
    const char* title = "studio binary document";
    std::memcpy(bytes.data(), title, std::strlen(title));
    putU32(bytes, 64, 85);  // plain size
    putU32(bytes, 76, 12);  // attribute tables
    putU32(bytes, 80, 28);  // node table
    putU32(bytes, 84, 76);  // string pool
    const unsigned char data[] = {
        // object 0: (0, name "" at 0, first attribute at 0)
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // attributes: 'S' "a"@1, 'T' "b"@3
        'S', 0, 0, 0, 1, 0, 0, 0, 'T', 0, 0, 0, 3, 0, 0, 0,
        // root: object 0, attribute -1, 2 children, value ""@0, children at 16
        0, 0, 0xff, 0xff, 2, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0,
        // "a": object 0, attribute 0, value "x"@5
        0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,
        // "b": object 0, attribute 1, value "1"@7
        0, 0, 1, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0,
        // pool
        0, 'a', 0, 'b', 0, 'x', 0, '1', 0};
    bytes.insert(bytes.end(), std::begin(data), std::end(data));
    return bytes;
}

// Visits every node with every accessor (what a reader may do), returning
// the number of nodes seen.
size_t walk(const StudioLoader& loader, const stExpStudioNode* node, int depth = 0) {
    size_t seen = 1;
    node->GetType(&loader);
    EXPECT_NE(node->GetName(&loader), nullptr);
    EXPECT_NE(node->GetValue(&loader), nullptr);
    std::strlen(node->GetName(&loader));
    std::strlen(node->GetValue(&loader));
    const stExpStudioNode* children = node->GetChildArray(&loader);
    for (int i = 0; i < node->GetChildNum(); ++i) seen += walk(loader, children + i, depth + 1);
    return seen;
}

const stExpStudioNode* child(const StudioLoader& loader, const stExpStudioNode* node, const char* name) {
    const stExpStudioNode* children = node->GetChildArray(&loader);
    for (int i = 0; i < node->GetChildNum(); ++i) {
        if (std::strcmp(children[i].GetName(&loader), name) == 0) return children + i;
    }
    return nullptr;
}

TEST(StudioLoader, FixtureWriterMatchesTheHandWrittenDump) {
    EXPECT_EQ(readFixture("three-nodes.bin"), threeNodeDump());
}

TEST(StudioLoader, ReadsTheHandWrittenDump) {
    const auto bytes = threeNodeDump();
    StudioLoader loader;
    ASSERT_TRUE(loader.ReadStudioBinBuff(bytes.data(), bytes.size()));
    const stExpStudioNode* root = loader.GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetType(&loader), 3);
    ASSERT_EQ(root->GetChildNum(), 2);
    const stExpStudioNode* children = root->GetChildArray(&loader);
    EXPECT_STREQ(children[0].GetName(&loader), "a");
    EXPECT_STREQ(children[0].GetValue(&loader), "x");
    EXPECT_EQ(children[0].GetType(&loader), 5);
    EXPECT_STREQ(children[1].GetName(&loader), "b");
    EXPECT_STREQ(children[1].GetValue(&loader), "1");
    EXPECT_EQ(children[1].GetType(&loader), 6);
    EXPECT_EQ(children[1].GetChildArray(&loader), nullptr);
}

// The same document, plain and compressed: kinds, names and texts.
class StudioLoaderKinds : public ::testing::TestWithParam<const char*> {};

TEST_P(StudioLoaderKinds, ReadsEveryKind) {
    const auto bytes = readFixture(GetParam());
    const auto original = bytes;
    {
        StudioLoader loader;
        ASSERT_TRUE(loader.ReadStudioBinBuff(bytes.data(), bytes.size()));
        const stExpStudioNode* root = loader.GetRootNode();
        struct Row {
            const char* name;
            int type;
            const char* value;
        };
        const Row rows[] = {
            {"text", 5, "hello"},      {"nullText", 5, ""},   {"nullNumber", 6, "null"}, {"falseFlag", 1, "0"},
            {"trueFlag", 2, "1"},      {"trueText", 2, "true"}, {"zeroText", 1, "0"},    {"number", 6, "12.5"},
            {"nothing", 0, ""},        {"object", 3, ""},       {"list", 4, ""},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const stExpStudioNode* node = child(loader, root, row.name);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->GetType(&loader), row.type);
            EXPECT_STREQ(node->GetValue(&loader), row.value);
        }
        // A "null" string reads empty every time, and the text stays stored.
        EXPECT_STREQ(child(loader, root, "nullText")->GetValue(&loader), "");

        const stExpStudioNode* object = child(loader, root, "object");
        ASSERT_EQ(object->GetChildNum(), 2);
        EXPECT_STREQ(child(loader, object, "inner")->GetValue(&loader), "value");
        EXPECT_STREQ(child(loader, object, "count")->GetValue(&loader), "3");

        // Elements: scalars carry their kind, objects are named after their
        // description (unnamed here), arrays are arrays.
        const stExpStudioNode* list = child(loader, root, "list");
        ASSERT_EQ(list->GetChildNum(), 7);
        const stExpStudioNode* items = list->GetChildArray(&loader);
        const int kinds[] = {5, 6, 2, 1, 0, 3, 4};
        const char* values[] = {"s", "7", "1", "0", "", "", ""};
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(items[i].GetType(&loader), kinds[i]);
            EXPECT_STREQ(items[i].GetValue(&loader), values[i]);
        }
        EXPECT_EQ(items[0].GetChildNum(), 0);  // its count byte holds the kind
        EXPECT_EQ(items[0].GetChildArray(&loader), nullptr);
        EXPECT_STREQ(child(loader, items + 5, "k")->GetValue(&loader), "v");
        ASSERT_EQ(items[6].GetChildNum(), 2);
        EXPECT_STREQ(items[6].GetChildArray(&loader)[1].GetValue(&loader), "2");
        EXPECT_EQ(walk(loader, root), 24u);
    }
    EXPECT_EQ(bytes, original);  // the image is never written
}

INSTANTIATE_TEST_SUITE_P(Forms, StudioLoaderKinds, ::testing::Values("kinds.bin", "kinds-z.bin"));

TEST(StudioLoader, ObjectNodeIsNamedAfterItsDescriptionWhenItsValueIsEmpty) {
    // Hand-made: a root object (value "") whose description is named "Root".
    auto bytes = threeNodeDump();
    // Point the object description's name at "a" (offset 1).
    putU32(bytes, 88 + 4, 1);
    StudioLoader loader;
    ASSERT_TRUE(loader.ReadStudioBinBuff(bytes.data(), bytes.size()));
    EXPECT_STREQ(loader.GetRootNode()->GetName(&loader), "a");
}

TEST(StudioLoader, NegativeIndicesMakeAnArrayAndASecondBindKeepsTheFirst) {
    auto bytes = threeNodeDump();
    bytes[88 + 28] = 0xff;  // root object index -1
    bytes[88 + 29] = 0xff;
    StudioLoader loader;
    ASSERT_TRUE(loader.ReadStudioBinBuff(bytes.data(), bytes.size()));
    EXPECT_EQ(loader.GetRootNode()->GetType(&loader), 4);
    const auto other = readFixture("kinds.bin");
    EXPECT_TRUE(loader.ReadStudioBinBuff(other.data(), other.size()));
    EXPECT_EQ(loader.GetRootNode()->GetChildNum(), 2);
}

TEST(StudioLoader, AnUnalignedImageIsReadFromACopy) {
    const auto bytes = readFixture("kinds.bin");
    std::vector<unsigned char> shifted(bytes.size() + 1);
    std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
    StudioLoader loader;
    ASSERT_TRUE(loader.ReadStudioBinBuff(shifted.data() + 1, bytes.size()));
    EXPECT_EQ(walk(loader, loader.GetRootNode()), 24u);
}

TEST(StudioLoader, RefusesDamagedDocuments) {
    ge::test::LogCapture log;
    const auto good = threeNodeDump();
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"plain size past the image", 64, 86},
        {"plain size zero", 64, 0},
        {"huge plain size", 64, 0xffffffffu},
        {"compressed size past the image", 68, 1000},
        {"compressed body that is not zlib", 68, 20},
        {"attribute tables outside", 76, 85},
        {"node table outside", 80, 200},
        {"unaligned node table", 80, 27},
        {"string pool outside", 84, 1000},
        {"value text outside the pool", 88 + 28 + 8, 9},
        {"children outside", 88 + 28 + 12, 64},
        {"children pointing back at the root", 88 + 28 + 12, 0},
        {"object index past the table", 88 + 28 + 16, 50},
        {"attribute index past the records", 88 + 28 + 16 + 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        if (c.at == 88 + 28 + 16 || c.at == 88 + 28 + 18) {
            bytes[c.at] = static_cast<unsigned char>(c.value);
            bytes[c.at + 1] = 0;
        } else {
            putU32(bytes, c.at, c.value);
        }
        StudioLoader loader;
        EXPECT_FALSE(loader.ReadStudioBinBuff(bytes.data(), bytes.size()));
        EXPECT_EQ(loader.GetRootNode(), nullptr);
    }
    StudioLoader shortImage;
    EXPECT_FALSE(shortImage.ReadStudioBinBuff(good.data(), 87));
    EXPECT_FALSE(shortImage.ReadStudioBinBuff(nullptr, 0));
    EXPECT_TRUE(log.contains("studio: binary document"));
}

TEST(StudioLoader, RefusesAChildListThatLeadsBackToItsParent) {
    // The "a" member claims one child: the root's own child list.
    auto bytes = threeNodeDump();
    bytes[88 + 44 + 4] = 1;
    putU32(bytes, 88 + 44 + 12, 16);
    StudioLoader loader;
    EXPECT_FALSE(loader.ReadStudioBinBuff(bytes.data(), bytes.size()));
}

TEST(StudioLoader, RefusesAnInflatedBodyOfAnotherLength) {
    auto bytes = readFixture("kinds-z.bin");
    const uint32_t plain = bytes[64] | bytes[65] << 8;
    putU32(bytes, 64, plain + 1);
    StudioLoader loader;
    EXPECT_FALSE(loader.ReadStudioBinBuff(bytes.data(), bytes.size()));
}

// A compressed body claiming far more than deflate can make of it is refused
// before the claimed size is allocated: a two-kilobyte file once had 200 MB
// allocated and cleared first (the process's peak memory shows it).
TEST(StudioLoader, RefusesAClaimedSizeItsCompressedBodyCannotHold) {
    auto bytes = readFixture("kinds-z.bin");
    putU32(bytes, 64, 200u << 20);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    StudioLoader loader;
    EXPECT_FALSE(loader.ReadStudioBinBuff(bytes.data(), bytes.size()));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kilobytes of peak memory";
}

// Every truncation and single-byte mutation of the fixtures binds or is
// refused, and a bound document can be walked whole (ASan checks the reads).
TEST(StudioLoader, TruncationAndMutationSweep) {
    ge::test::LogCapture quiet;
    for (const char* name : {"kinds.bin", "kinds-z.bin", "version-late.bin"}) {
        SCOPED_TRACE(name);
        const auto good = readFixture(name);
        ASSERT_FALSE(good.empty());
        for (size_t length = 0; length < good.size(); ++length) {
            std::vector<unsigned char> cut(good.begin(), good.begin() + length);
            StudioLoader loader;
            if (loader.ReadStudioBinBuff(cut.data(), cut.size())) walk(loader, loader.GetRootNode());
        }
        for (size_t at = 64; at < good.size(); ++at) {
            for (unsigned char flip : {0x01, 0x80, 0xff}) {
                auto bytes = good;
                bytes[at] ^= flip;
                StudioLoader loader;
                if (loader.ReadStudioBinBuff(bytes.data(), bytes.size())) walk(loader, loader.GetRootNode());
            }
        }
    }
}

}  // namespace

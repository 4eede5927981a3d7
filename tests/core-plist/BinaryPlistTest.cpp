// Binary property lists ("bplist00") read as their XML form reads. The
// fixtures come from tools/fixtures/make_plist_fixtures.py.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/BinaryPlistReader.h"
#include "core/FileUtils.h"
#include "core/Log.h"

namespace ge {
namespace {

using Bytes = std::vector<unsigned char>;

std::string fixture(const std::string& name) { return std::string(GE_TEST_FIXTURES) + "/plist/" + name; }

// A file that cannot be opened gives an empty vector, not an error, so callers have to check the
// size or compare with something known not to be empty.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ValueMap mapFromBytes(const Bytes& bytes) {
    return FileUtils::getInstance()->getValueMapFromData(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<int>(bytes.size()));
}

TEST(BinaryPlist, ReadsAsItsXmlFormReads) {
    struct Case {
        const char* binary;
        std::string xml;
    };
    const Case cases[] = {
        {"values.bplist", fixture("values.xml")},
        {"hand.bplist", fixture("hand.xml")},
        {"sheet-v3.bplist", std::string(GE_TEST_FIXTURES) + "/sheets/sheet-v3.plist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binary);
        const ValueMap xml = FileUtils::getInstance()->getValueMapFromFile(c.xml);
        // Without this check a missing or unreadable XML file would give an empty map, and an
        // equally empty binary result would pass as equal.
        ASSERT_FALSE(xml.empty());
        EXPECT_TRUE(FileUtils::getInstance()->getValueMapFromFile(fixture(c.binary)) == xml);
        // The same list goes in a second time as bytes in memory, so that both entry points, by
        // path and by data, are covered.
        EXPECT_TRUE(mapFromBytes(readBytes(fixture(c.binary))) == xml);
    }
    const ValueVector xmlArray = FileUtils::getInstance()->getValueVectorFromFile(fixture("array-root.xml"));
    ASSERT_EQ(xmlArray.size(), 3u);
    EXPECT_TRUE(FileUtils::getInstance()->getValueVectorFromFile(fixture("array-root.bplist")) == xmlArray);
}

// The values themselves, so that a fault shared by both readers shows.
TEST(BinaryPlist, ValuesOfEveryKind) {
    ValueMap map = FileUtils::getInstance()->getValueMapFromFile(fixture("values.bplist"));
    EXPECT_EQ(map["int"], Value(7));
    EXPECT_EQ(map["byte"], Value(200));
    EXPECT_EQ(map["short"], Value(40000));
    // Too large for a signed 32-bit integer, whose maximum is 2147483647, so the value is checked
    // through its text.
    EXPECT_EQ(map["word"].asString(), "3000000000");
    EXPECT_EQ(map["negative"], Value(-3));
    // This is 2^53 + 1, which a double cannot hold; a reader that went through a double would give
    // 9007199254740992.
    EXPECT_EQ(map["above53"].asInt64(), 9007199254740993);
    EXPECT_EQ(map["min64"].asInt64(), INT64_MIN);
    EXPECT_EQ(map["max64"].asInt64(), INT64_MAX);
    EXPECT_EQ(map["above63"], Value(9223372036854775808.0));  // past 64 bits: a real
    EXPECT_EQ(map["real"], Value(1.5));
    EXPECT_EQ(map["negative_real"], Value(-0.25));
    EXPECT_EQ(map["yes"], Value(true));
    EXPECT_EQ(map["no"], Value(false));
    EXPECT_EQ(map["text"], Value("fish & chips"));
    // The last character lies beyond U+FFFF, so UTF-16 needs a surrogate pair for it, which has to
    // be joined into one four-byte UTF-8 sequence.
    EXPECT_EQ(map["unicode"], Value("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    // The format keeps counts below 15 in the object's marker byte and writes larger ones as a
    // separate integer. The 40 characters here and the 20 elements and entries below need that
    // longer form.
    EXPECT_EQ(map["long_text"], Value(std::string(40, 'x')));
    EXPECT_EQ(map["list"], Value(ValueVector{Value("a"), Value("b")}));
    ASSERT_EQ(map["long_list"].asValueVector().size(), 20u);
    EXPECT_EQ(map["long_list"].asValueVector()[19], Value(19));
    EXPECT_EQ(map["nested"].asValueMap().at("inner").asValueMap().at("deep"), Value(-3));
    EXPECT_EQ(map["shared"], Value(ValueVector{Value("same"), Value("same"), Value("same")}));
    EXPECT_EQ(map["empty_dict"], Value(ValueMap{}));
    EXPECT_EQ(map["empty_list"], Value(ValueVector{}));
    EXPECT_EQ(map["many"].asValueMap().size(), 20u);
    EXPECT_EQ(map["uid"], Value(ValueMap{{"CF$UID", Value(5)}}));
    // Data and dates have no Value: their entries and elements are left out.
    EXPECT_EQ(map.count("blob"), 0u);
    EXPECT_EQ(map.count("when"), 0u);
    // The elements that follow a dropped one move up; no empty Value marks the gap.
    EXPECT_EQ(map["mixed"], Value(ValueVector{Value("keep"), Value("keep too")}));

    map = FileUtils::getInstance()->getValueMapFromFile(fixture("hand.bplist"));
    EXPECT_EQ(map["f32"], Value(1.25));
    EXPECT_EQ(map["pair"], Value("A\xF0\x9F\x98\x80"));
    // 258 is 0x0102, so reading its two bytes in the wrong order would give 513.
    EXPECT_EQ(map["uid2"], Value(ValueMap{{"CF$UID", Value(258)}}));
    // 2^64 does not fit a 64-bit integer and comes back as a real. Being a power of two it is
    // exact, as is 2^100 for i16big below.
    EXPECT_EQ(map["uid16"], Value(ValueMap{{"CF$UID", Value(18446744073709551616.0)}}));
    EXPECT_EQ(map["i16neg"], Value(-1));
    EXPECT_EQ(map["i16big"], Value(1267650600228229401496703205376.0));
    EXPECT_EQ(map["arr"], Value(ValueVector{Value("x")}));
    EXPECT_EQ(map.count("null") + map.count("fill") + map.count("set"), 0u);
    // Seven is the number of entries checked above, so the dropped ones leave nothing behind under
    // any other key.
    EXPECT_EQ(map.size(), 7u);
}

TEST(BinaryPlist, RootOfTheOtherKindGivesAnEmptyResult) {
    test::LogCapture log;
    EXPECT_TRUE(mapFromBytes(readBytes(fixture("array-root.bplist"))).empty());
    EXPECT_TRUE(log.contains("the root is an array, a dictionary was expected"));
    EXPECT_TRUE(FileUtils::getInstance()->getValueVectorFromFile(fixture("values.bplist")).empty());
}

TEST(BinaryPlist, NestingIsBounded) {
    test::LogCapture log;
    ValueMap map = FileUtils::getInstance()->getValueMapFromFile(fixture("deep-ok.bplist"));
    // Points into map and then into the vectors nested in it, so map must stay alive and unchanged
    // while the loop walks down.
    const Value* level = &map["chain"];
    int depth = 0;
    while (level->getType() == Value::Type::VECTOR && level->asValueVector().size() == 1) {
        level = &level->asValueVector()[0];
        ++depth;
    }
    // The root dictionary and 511 arrays make 512 nested containers, exactly the depth that is
    // still accepted.
    EXPECT_EQ(depth, 511);
    EXPECT_EQ(*level, Value("leaf"));
    EXPECT_TRUE(FileUtils::getInstance()->getValueMapFromFile(fixture("bad-deep.bplist")).empty());
    EXPECT_TRUE(log.contains("ge: binary property list: nesting deeper than 512 levels"));
}

TEST(BinaryPlist, SharedObjectsExpandWithinABound) {
    ValueMap map = FileUtils::getInstance()->getValueMapFromFile(fixture("shared-ok.bplist"));
    // Many references to shared objects are legitimate: 10000 rows of 64 characters must still be
    // read in full, while the list below has to be stopped by the bound.
    ASSERT_EQ(map["rows"].asValueVector().size(), 10000u);
    EXPECT_EQ(map["rows"].asValueVector()[9999], Value(std::string(64, 's')));
    test::LogCapture log;
    EXPECT_TRUE(FileUtils::getInstance()->getValueMapFromFile(fixture("bad-laughs.bplist")).empty());
    EXPECT_TRUE(log.contains("ge: binary property list: the shared objects expand too far"));
}

TEST(BinaryPlist, DamagedListsAreRefusedWithALogLine) {
    struct Case {
        const char* file;
        const char* fault;
    };
    const Case cases[] = {
        {"bad-cycle.bplist", "an object contains itself"},
        {"bad-self.bplist", "an object contains itself"},
        {"bad-key.bplist", "a dictionary key is not text"},
        {"bad-surrogate.bplist", "UTF-16 text with an unpaired surrogate"},
        {"bad-low-surrogate.bplist", "UTF-16 text with an unpaired surrogate"},
        {"bad-ascii.bplist", "ASCII text with a byte above 0x7F"},
        {"bad-kind.bplist", "unknown object kind"},
        {"bad-count.bplist", "object past the end"},
        {"bad-reference.bplist", "object reference out of range"},
    };
    for (const Case& c : cases) {
        // A new capture for each file, so that a line logged for an earlier one cannot satisfy the
        // check.
        test::LogCapture log;
        EXPECT_TRUE(FileUtils::getInstance()->getValueMapFromFile(fixture(c.file)).empty()) << c.file;
        EXPECT_TRUE(log.contains(std::string("ge: binary property list: ") + c.fault)) << c.file;
    }
    // Broken trailers.
    Bytes bytes = readBytes(fixture("values.bplist"));
    // The positions below count back from the end into the fixed 32-byte trailer, so the file has
    // to be longer than that for the subtraction to stay in range.
    ASSERT_GT(bytes.size(), 40u);
    struct Patch {
        // 1 would be the last byte. The trailer's numbers are big-endian: 17 and 9 hit the lowest
        // byte of the object count and of the top object, while 8 hits the highest byte of the
        // offset table's position and makes it enormous.
        size_t fromEnd;  // position counted from the end of the file
        unsigned char value;
        const char* fault;
    };
    const Patch patches[] = {
        {26, 0, "offset or reference size out of range"},   // offset size
        {25, 9, "offset or reference size out of range"},   // reference size
        {17, 0xFF, "object count does not fit the offset table"},
        {9, 0xFF, "top object out of range"},
        {8, 0xFF, "offset table out of range"},
    };
    for (const Patch& p : patches) {
        Bytes patched = bytes;
        patched[patched.size() - p.fromEnd] = p.value;
        test::LogCapture log;
        EXPECT_TRUE(mapFromBytes(patched).empty()) << p.fault;
        EXPECT_TRUE(log.contains(std::string("ge: binary property list: ") + p.fault)) << p.fault;
    }
    test::LogCapture log;
    // The signature alone, with no room for a trailer.
    EXPECT_TRUE(mapFromBytes(Bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'}).empty());
    EXPECT_TRUE(log.contains("ge: binary property list: too short"));
}

// Every cut of every fixture and single-byte changes at every position, then
// random changes of a few bytes: refused or read, never a read outside the
// data (run under ASan in the sanitizer build), and no cut reads as the
// whole list.
TEST(BinaryPlist, TruncatedAndMutatedListsAreSafe) {
    // Thousands of damaged inputs follow and each refused one may log a line, so output to stdout
    // is off until the end of the test.
    setLogToStdout(false);
    const char* files[] = {"values.bplist", "hand.bplist", "sheet-v3.bplist", "array-root.bplist", "deep-ok.bplist",
                           "bad-cycle.bplist", "bad-laughs.bplist", "bad-key.bplist", "bad-surrogate.bplist"};
    const unsigned char replacements[] = {0x00, 0x01, 0x0F, 0x10, 0x13, 0x14, 0x23, 0x4F, 0x5F, 0x6F,
                                          0x8F, 0xAF, 0xCF, 0xDF, 0x7F, 0xFF};
    // The fixed seed gives the same changes in each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const Bytes whole = readBytes(fixture(file));
        ASSERT_GT(whole.size(), 40u);
        // Empty for the damaged files and for array-root, whose root is not a dictionary. The
        // comparison with the cuts is skipped for those, since two empty maps would count as
        // equal.
        const ValueMap wholeMap = mapFromBytes(whole);
        for (size_t n = 0; n < whole.size(); ++n) {
            // A copy of its own, not a shorter length over the whole data: a read past the cut
            // then leaves the buffer, where ASan can see it. The first cut, n = 0, is empty.
            Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
            Value root;
            // The result is ignored on purpose, since either outcome is allowed; what matters is
            // that the call stays inside the data.
            readBinaryPlist(cut.data(), cut.size(), &root);
            if (!wholeMap.empty()) {
                EXPECT_FALSE(mapFromBytes(cut) == wholeMap) << "cut at " << n;
            }
        }
        // A change of the shared-objects list may walk its whole expansion
        // budget (milliseconds each): it gets the cuts and a few changes.
        const bool laughs = std::string(file) == "bad-laughs.bplist";
        if (!laughs) {
            for (size_t at = 0; at < whole.size(); ++at) {
                // The long chain of deep-ok repeats one object: a stride
                // through its middle is enough.
                if (at > 256 && whole.size() - at > 256 && at % 13 != 0) continue;
                for (unsigned char value : replacements) {
                    Bytes changed = whole;
                    changed[at] = value;
                    Value root;
                    readBinaryPlist(changed.data(), changed.size(), &root);
                }
            }
        }
        for (int round = 0; round < (laughs ? 20 : 300); ++round) {
            Bytes changed = whole;
            // One to four changes. The same position may come up twice and a new byte may equal
            // the old one, so some rounds change fewer bytes.
            const int count = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < count; ++i) changed[random() % changed.size()] = static_cast<unsigned char>(random());
            Value root;
            readBinaryPlist(changed.data(), changed.size(), &root);
        }
    }
    setLogToStdout(true);
}

}  // namespace
}  // namespace ge

// Property-list reading and writing, checked against python3's plistlib.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "StoredStrings.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "core/PlistReader.h"
#include "core/PlistWriter.h"

namespace ge {
namespace {

std::string fixture(const std::string& name) { return std::string(GE_TEST_FIXTURES) + "/sheets/" + name; }

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives empty text.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a python3 snippet and returns what it printed.
std::string python(const std::string& script) {
    // The script sits between single quotes for the shell, so a snippet must not contain one
    // itself. The callers write their Python strings with double quotes.
    std::string command = "python3 -c '" + script + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    // fread returning 0 ends the loop, and appending by length keeps zero bytes in the output.
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(PlistReader, ReadsScalarsEntitiesAndNestedContainers) {
    ValueMap map = FileUtils::getInstance()->getValueMapFromFile(fixture("values.plist"));
    // The type is asserted before the value because a conversion could hide a wrong type: the text
    // "7" may also read as the integer 7.
    ASSERT_EQ(map["int"].getType(), Value::Type::INTEGER);
    EXPECT_EQ(map["int"].asInt(), 7);
    ASSERT_EQ(map["real"].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(map["real"].asDouble(), 1.5);
    ASSERT_EQ(map["yes"].getType(), Value::Type::BOOLEAN);
    EXPECT_TRUE(map["yes"].asBool());
    EXPECT_FALSE(map["no"].asBool());
    EXPECT_EQ(map["text"].asString(), "fish & chips");
    ASSERT_EQ(map["list"].getType(), Value::Type::VECTOR);
    ASSERT_EQ(map["list"].asValueVector().size(), 2u);
    EXPECT_EQ(map["list"].asValueVector()[1].asString(), "b");
    // at() throws on a missing key, so a lost level of nesting fails the test here instead of
    // inserting an empty value as operator[] would.
    EXPECT_EQ(map["nested"].asValueMap().at("inner").asValueMap().at("deep").asInt(), -3);
    // data and date elements are skipped together with their keys.
    EXPECT_EQ(map.count("blob"), 0u);
    EXPECT_EQ(map.count("when"), 0u);
}

TEST(PlistReader, IntegersBeyond32BitsAreNotCut) {
    ValueMap map = FileUtils::getInstance()->getValueMapFromFile(fixture("values.plist"));
    // 5000000000 is above 2^32. Cut to 32 bits it would come out as 705032704.
    EXPECT_EQ(map["big"].asDouble(), 5000000000.0);
    EXPECT_EQ(map["negative_big"].asDouble(), -5000000000.0);
    EXPECT_EQ(plistIntegerValue("2147483647").getType(), Value::Type::INTEGER);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating that
    // literal would give a wider type.
    EXPECT_EQ(plistIntegerValue("-2147483648").asInt(), -2147483647 - 1);
    EXPECT_EQ(plistIntegerValue(" 12abc").asInt(), 12);  // read like atoi
    EXPECT_EQ(plistIntegerValue("").asInt(), 0);
}

// 64-bit integers stay integers through a read and a write, exactly; only
// what does not fit 64 bits becomes a real.
TEST(PlistReader, SixtyFourBitIntegersRoundTripExactly) {
    // The numbers sit on the limits. 9007199254740993 is 2^53 + 1, which a double cannot hold and
    // would round to 9007199254740992. The "beyond" value is one more than the largest signed
    // 64-bit integer, so it has to become a real.
    const std::string text =
        "<plist><dict><key>above53</key><integer>9007199254740993</integer>"
        "<key>max</key><integer>9223372036854775807</integer>"
        "<key>min</key><integer>-9223372036854775808</integer>"
        "<key>above32</key><integer>2147483648</integer>"
        "<key>beyond</key><integer>9223372036854775808</integer></dict></plist>";
    ValueMap map = FileUtils::getInstance()->getValueMapFromData(text.data(), static_cast<int>(text.size()));
    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {{"above53", "9007199254740993"},
                          {"max", "9223372036854775807"},
                          {"min", "-9223372036854775808"},
                          {"above32", "2147483648"}};
    for (const Case& c : cases) {
        ASSERT_EQ(map[c.key].getType(), Value::Type::INTEGER) << c.key;
        // Comparing the decimal text makes a change in the last digit visible.
        EXPECT_EQ(map[c.key].asString(), c.text);
    }
    EXPECT_EQ(map["above53"].asInt64(), 9007199254740993);
    EXPECT_EQ(map["above32"].asInt(), 2147483647);  // saturated to 32 bits
    EXPECT_EQ(map["beyond"].getType(), Value::Type::DOUBLE);

    test::TempDir dir;
    const std::string path = dir.str() + "/big.plist";
    // The map still holds "beyond" as a real, so it is written as well, but the checks below cover
    // the four integers.
    ASSERT_TRUE(FileUtils::getInstance()->writeToFile(map, path));
    const std::string written = readText(path);
    for (const Case& c : cases) {
        EXPECT_NE(written.find(std::string("<integer>") + c.text + "</integer>"), std::string::npos) << c.text;
    }
    // Python integers have no size limit, so the printed digits show exactly what the file holds,
    // independently of our own reader.
    EXPECT_EQ(python("import plistlib; d = plistlib.load(open(\"" + path + "\", \"rb\")); "
                     "print(d[\"above53\"], d[\"max\"], d[\"min\"], d[\"above32\"])"),
              "9007199254740993 9223372036854775807 -9223372036854775808 2147483648\n");
    ValueMap back = FileUtils::getInstance()->getValueMapFromFile(path);
    for (const Case& c : cases) EXPECT_EQ(back[c.key], map[c.key]) << c.key;
}

TEST(PlistReader, RootOfTheOtherKindGivesAnEmptyResult) {
    test::LogCapture log;
    // The file is well formed; just its root kind differs from what was asked for. The getter logs
    // this and returns an empty map instead of wrapping the array.
    EXPECT_TRUE(FileUtils::getInstance()->getValueMapFromFile(fixture("array-root.plist")).empty());
    EXPECT_TRUE(log.contains("the root is an array"));
    EXPECT_TRUE(FileUtils::getInstance()->getValueVectorFromFile(fixture("values.plist")).empty());

    ValueVector array = FileUtils::getInstance()->getValueVectorFromFile(fixture("array-root.plist"));
    // Asserted, not expected, because the lines below index into the vector.
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[0].asInt(), 1);
    EXPECT_EQ(array[1].asString(), "two");
    EXPECT_EQ(array[2].asValueMap().at("three").asDouble(), 3.0);
}

TEST(PlistReader, MalformedDocumentsGiveEmptyResults) {
    const char* cases[] = {
        "",
        "<plist><dict><key>a</key><integer>1</integer>",       // truncated
        "<plist><string>loose</string><integer>3</integer></plist>",  // values outside any container
        "<plist><dict><key>a</key><integer>1</integer></dict><dict><key>b</key><true/></dict></plist>",
        "not xml at all",
        "<plist><dict><dict><array><dict></dict></array></dict></dict></plist>",
    };
    for (const char* text : cases) {
        ValueMap map = FileUtils::getInstance()->getValueMapFromData(text, static_cast<int>(strlen(text)));
        SCOPED_TRACE(text);
        // The expected result is picked by searching the input for a marker. A new case that
        // contains "<key>b</key>" or "<dict><dict>" lands in that branch, and other cases must
        // give an empty map.
        if (std::string(text).find("<key>b</key>") != std::string::npos) {
            // Only the first root container counts.
            EXPECT_EQ(map.size(), 1u);
            EXPECT_EQ(map["a"].asInt(), 1);
        } else if (std::string(text).find("<dict><dict>") != std::string::npos) {
            // A dict value without a key goes under the empty key.
            EXPECT_EQ(map.size(), 1u);
        } else {
            // This covers the truncated text too: its pair a = 1 was complete, yet a document that
            // breaks off gives nothing instead of what was read so far.
            EXPECT_TRUE(map.empty());
        }
    }
    // A null pointer must be caught even though the length claims 10 bytes.
    EXPECT_TRUE(FileUtils::getInstance()->getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(FileUtils::getInstance()->getValueMapFromFile("/no/such/file.plist").empty());
}

TEST(PlistReader, EveryTruncationOfTheFixturesIsSafe) {
    for (const char* name : {"values.plist", "array-root.plist", "sheet-v3.plist", "sheet-v0.plist"}) {
        const std::string text = readText(fixture(name));
        ASSERT_FALSE(text.empty()) << name;
        // Starts with no bytes and includes the full text, so a fixture of 100 bytes is parsed 101
        // times. Nothing is compared: the test passes when each call returns.
        for (size_t length = 0; length <= text.size(); ++length) {
            FileUtils::getInstance()->getValueMapFromData(text.data(), static_cast<int>(length));
        }
    }
}

TEST(PlistReader, DeepNestingIsRefused) {
    std::string text = "<plist>";
    // A reader that recursed once per level without a limit could exhaust the stack on 5000
    // arrays. The call has to return, with an empty map.
    for (int i = 0; i < 5000; ++i) text += "<array>";
    EXPECT_TRUE(FileUtils::getInstance()->getValueMapFromData(text.data(), static_cast<int>(text.size())).empty());
}

TEST(PlistWriter, WritesRealsBooleansAndSkipsUnsupportedValues) {
    ValueMap map;
    // The same number is stored as a float and as a double because the writer treats them
    // differently: 7 decimals for the float, 16 for the double.
    map["f"] = Value(1.5f);
    map["d"] = Value(1.5);
    map["t"] = Value(true);
    // A byte value has no form in a property list. The writer logs that, but the key is still
    // written.
    map["byte"] = Value(static_cast<unsigned char>(3));
    test::LogCapture log;
    const std::string text = valueMapToPlistText(map);
    EXPECT_NE(text.find("<real>1.5000000</real>"), std::string::npos) << text;
    EXPECT_NE(text.find("<real>1.5000000000000000</real>"), std::string::npos) << text;
    EXPECT_NE(text.find("<true/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<key>byte</key>"), std::string::npos);
    EXPECT_TRUE(log.contains("This type cannot appear in property list"));
    EXPECT_NE(text.find("-//Apple//DTD PLIST 1.0//EN"), std::string::npos);
}

TEST(PlistWriter, Python3ReadsWhatWeWrite) {
    test::TempDir dir;
    ValueMap inner;
    inner["deep"] = Value(-3);
    ValueMap map;
    map["int"] = Value(7);
    map["real"] = Value(2.25);
    map["yes"] = Value(true);
    // The characters < and & must be escaped in the file, or an XML parser would reject it.
    map["text"] = Value("a < b & c");
    map["list"] = Value(ValueVector{Value("x"), Value(4)});
    map["nested"] = Value(inner);
    const std::string path = dir.str() + "/out.plist";
    ASSERT_TRUE(FileUtils::getInstance()->writeToFile(map, path));

    const std::string out = python(
        "import plistlib; d = plistlib.load(open(\"" + path + "\", \"rb\")); "
        "print(d[\"int\"], d[\"real\"], d[\"yes\"], repr(d[\"text\"]), d[\"list\"], d[\"nested\"][\"deep\"])");
    // The output also shows types: True is a boolean where an integer would print 1, and the
    // quotes from repr mark text.
    EXPECT_EQ(out, "7 2.25 True 'a < b & c' ['x', 4] -3\n");

    ValueMap back = FileUtils::getInstance()->getValueMapFromFile(path);
    EXPECT_EQ(back["text"].asString(), "a < b & c");
    EXPECT_EQ(back["list"].asValueVector()[1].asInt(), 4);
    // The parent folders do not exist, so the write must report failure.
    EXPECT_FALSE(FileUtils::getInstance()->writeToFile(map, dir.str() + "/missing/folder/x.plist"));
}

TEST(PlistReader, ReadsWhatPython3Writes) {
    test::TempDir dir;
    const std::string path = dir.str() + "/py.plist";
    // Called for the file it writes, so the returned text is not used. If python3 fails, the
    // checks below find no values.
    python("import plistlib; plistlib.dump({\"n\": 42, \"r\": 0.125, \"s\": \"x&y\", \"a\": [True, {\"k\": \"v\"}]}, "
           "open(\"" + path + "\", \"wb\"))");
    ValueMap map = FileUtils::getInstance()->getValueMapFromFile(path);
    EXPECT_EQ(map["n"].asInt(), 42);
    EXPECT_EQ(map["r"].asDouble(), 0.125);
    EXPECT_EQ(map["s"].asString(), "x&y");
    // Guards the two index accesses that follow.
    ASSERT_EQ(map["a"].asValueVector().size(), 2u);
    EXPECT_TRUE(map["a"].asValueVector()[0].asBool());
    EXPECT_EQ(map["a"].asValueVector()[1].asValueMap().at("k").asString(), "v");
}

}  // namespace
}  // namespace ge

// A property list written and read again gives every string back byte for
// byte, as a value, as a key and inside an array.
TEST(PlistWriter, StringsReadBackAsStored) {
    ge::test::TempDir dir;
    const auto& strings = ge::test::stringsToKeepAsStored();
    ge::ValueMap map;
    ge::ValueVector list;
    // The index ties three uses of one string together: as the value under "value i", as part of a
    // key whose value is i, and as element i of the list.
    for (size_t i = 0; i < strings.size(); ++i) {
        map["value " + std::to_string(i)] = ge::Value(strings[i]);
        // The strings must differ from one another: a repeated one would overwrite this entry with
        // its later index, and the check for the earlier index would fail.
        map["key" + strings[i]] = ge::Value(static_cast<int>(i));
        list.push_back(ge::Value(strings[i]));
    }
    map["list"] = ge::Value(list);
    const std::string path = dir.str() + "/strings.plist";
    ASSERT_TRUE(ge::writeValueMapToPlist(map, path));
    const ge::ValueMap back = ge::FileUtils::getInstance()->getValueMapFromFile(path);
    for (size_t i = 0; i < strings.size(); ++i) {
        // Prints the string with unprintable bytes escaped, so a failure still names the string
        // readably.
        SCOPED_TRACE(::testing::PrintToString(strings[i]));
        // back is const and operator[] would insert missing keys, so the lookups go through find,
        // with the result asserted before it is used.
        auto value = back.find("value " + std::to_string(i));
        ASSERT_NE(value, back.end());
        EXPECT_EQ(value->second.asString(), strings[i]);
        auto key = back.find("key" + strings[i]);
        ASSERT_NE(key, back.end());
        EXPECT_EQ(key->second.asInt(), static_cast<int>(i));
        // The size has to match before element i is read on the next line.
        ASSERT_EQ(back.at("list").asValueVector().size(), strings.size());
        EXPECT_EQ(back.at("list").asValueVector()[i].asString(), strings[i]);
    }
}

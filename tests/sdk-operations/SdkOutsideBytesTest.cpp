// Every reader of bytes from outside (server replies, stored archives and
// keychain items, role texts, base64 and escaped texts) on every truncation
// and on mutated copies of a valid sample: they may refuse, never crash
// (the sanitizer build runs this).
#include <cstdlib>
#include <string>
#include <vector>

#include "SdkTestFixture.h"
#include "StoredStrings.h"
#include "foundation/Keychain.h"
#include "foundation/Json.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/URLSession.h"
#include "foundation/UserDefaults.h"
#include "core/FileUtils.h"
#include "core/UserDefault.h"
#include "operations/core/SPJson.h"
#include "operations/core/ZSUserData.h"

namespace sdktest {
namespace {

using SdkOutsideBytes = SdkFixture;

// Every prefix, and copies with one byte set to values that matter to the
// readers (quotes, braces, backslashes, escapes, zero, high bytes).
std::vector<std::string> damagedCopies(const std::string& sample) {
    std::vector<std::string> copies;
    for (size_t n = 0; n <= sample.size(); ++n) copies.push_back(sample.substr(0, n));
    const char kBytes[] = {'"', '{', '}', '[', '\\', 'u', ':', ',', '\0', '\xff', '\xc3', '9'};
    for (size_t at = 0; at < sample.size(); ++at) {
        for (char byte : kBytes) {
            std::string copy = sample;
            copy[at] = byte;
            copies.push_back(copy);
        }
    }
    return copies;
}

TEST_F(SdkOutsideBytes, ReadersRefuseDamagedInputWithoutHarm) {
    const std::string reply = R"({"status":1,"time":"1700000005","data":{"uid":"u\u4e2d","list":[1,2.5e3,true,null]}})";
    size_t accepted = 0;
    for (const std::string& bytes : damagedCopies(reply)) {
        platform::JSONReply read = platform::readJSONReply(bytes, {200, "application/json"}, "");
        accepted += read.accepted;
        ZSUserData::initWithJson(bytes);
        SPJson json;
        json.endoreString(bytes);
        TKNetWorkManager::shareManager()->replaceUnicode(bytes);
        TKNetWorkManager::shareManager()->dencode(bytes);
    }
    EXPECT_GT(accepted, 0u);

    const std::string archive = platform::archiver::archive({{"chl_uid", ge::Value("u-1")}, {"isreal", ge::Value("1")}});
    for (const std::string& bytes : damagedCopies(archive)) {
        std::string reason;
        auto record = platform::archiver::unarchive(bytes, &reason);
        EXPECT_TRUE(record || !reason.empty());
    }
}

// The SDKs' stored records give every string back byte for byte: an
// archive written to its file and read again, and a keychain item.
TEST_F(SdkOutsideBytes, StoredStringsReadBackAsStored) {
    const auto& strings = ge::test::stringsToKeepAsStored();
    ge::ValueMap record;
    for (size_t i = 0; i < strings.size(); ++i) {
        record["value " + std::to_string(i)] = ge::Value(strings[i]);
        record["key" + strings[i]] = ge::Value(strings[i]);
    }
    const std::string path = platform::keychain::folder() + "/../strings.archive";
    ASSERT_TRUE(platform::archiver::archiveRootObjectToFile(record, path));
    const auto back = platform::archiver::unarchiveObjectWithFile(path);
    ASSERT_TRUE(back.has_value());
    for (size_t i = 0; i < strings.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(strings[i]));
        ASSERT_TRUE(back->count("value " + std::to_string(i)));
        EXPECT_EQ(back->at("value " + std::to_string(i)).asString(), strings[i]);
        ASSERT_TRUE(back->count("key" + strings[i]));
        EXPECT_EQ(back->at("key" + strings[i]).asString(), strings[i]);
        platform::keychain::Query query;
        query.service = "strings";
        query.account = "item " + std::to_string(i);
        ASSERT_EQ(platform::keychain::add(query, strings[i]), platform::keychain::Success);
        std::string data;
        ASSERT_EQ(platform::keychain::copyMatching(query, &data), platform::keychain::Success);
        EXPECT_EQ(data, strings[i]);
    }
}

// Every store gives integers back whole: the engine's settings store and
// the SDK's settings over it (across a restart), a property list, an
// archive file and a keychain item holding an archived record.
TEST_F(SdkOutsideBytes, IntegersReadBackWholeFromEveryStore) {
    const auto& integers = ge::test::integersToKeepWhole();
    ge::ValueMap record;
    for (size_t i = 0; i < integers.size(); ++i) {
        const std::string key = "n" + std::to_string(i);
        record[key] = ge::Value(integers[i]);
        ge::UserDefault::getInstance()->setInteger64ForKey(("engine " + key).c_str(), integers[i]);
        platform::UserDefaults::standard().setObject(ge::Value(integers[i]), "sdk " + key);
    }
    ASSERT_TRUE(ge::UserDefault::getInstance()->flush());
    ge::UserDefault::destroyInstance();  // read again from the file

    const std::string folder = ge::FileUtils::getInstance()->getWritablePath();
    ASSERT_TRUE(ge::FileUtils::getInstance()->writeToFile(record, folder + "integers.plist"));
    const ge::ValueMap plist = ge::FileUtils::getInstance()->getValueMapFromFile(folder + "integers.plist");
    ASSERT_TRUE(platform::archiver::archiveRootObjectToFile(record, folder + "integers.archive"));
    const auto archived = platform::archiver::unarchiveObjectWithFile(folder + "integers.archive");
    ASSERT_TRUE(archived.has_value());
    platform::keychain::Query query;
    query.service = "integers";
    ASSERT_EQ(platform::keychain::add(query, platform::archiver::archive(record)), platform::keychain::Success);
    std::string item;
    ASSERT_EQ(platform::keychain::copyMatching(query, &item), platform::keychain::Success);
    const auto fromKeychain = platform::archiver::unarchive(item);
    ASSERT_TRUE(fromKeychain.has_value());

    for (size_t i = 0; i < integers.size(); ++i) {
        SCOPED_TRACE(integers[i]);
        const std::string key = "n" + std::to_string(i);
        const ge::Value engine = ge::UserDefault::getInstance()->getValueForKey(("engine " + key).c_str());
        const ge::Value sdk = platform::UserDefaults::standard().objectForKey("sdk " + key);
        for (const ge::Value* value : {&engine, &sdk, &plist.at(key), &archived->at(key), &fromKeychain->at(key)}) {
            EXPECT_EQ(value->getType(), ge::Value::Type::INTEGER);
            EXPECT_EQ(value->asInt64(), integers[i]);
        }
    }
}

}  // namespace
}  // namespace sdktest

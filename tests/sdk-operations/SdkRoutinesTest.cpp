// The SDK's digests, signatures, ciphers, parameters, conversions and
// stored state: vectors checked against the system's own tools, and the
// tables of cases.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "ForkedChildren.h"
#include "SdkTestFixture.h"
#include "StoreHolder.h"
#include "app/DeviceInfo.h"
#include "app/SystemApplication.h"
#include "core/SharedStore.h"
#include "foundation/Crypto.h"
#include "foundation/Keychain.h"
#include "foundation/Json.h"
#include "foundation/PrivateFiles.h"
#include "operations/account/SdkAccountScreen.h"
#include "operations/core/PreservationData.h"
#include "operations/core/SDKCategory.h"
#include "operations/core/SH_FKEngineUtils.h"
#include "operations/core/SH_MD5Tool.h"
#include "operations/core/SPJson.h"
#include "operations/core/TKAppInfoHelper.h"
#include "operations/core/TKBrinSDKPDKeyChain.h"
#include "operations/core/URLEncodeing.h"
#include "operations/core/UserInfoModel.h"
#include "operations/core/ZSUserData.h"

namespace sdktest {
namespace {

using SdkRoutines = SdkFixture;
using SdkStoredState = SdkFixture;

std::string md5sumOf(const std::string& text) {
    return runCommand("printf '%s' '" + text + "' | md5sum | cut -d' ' -f1");
}

TEST_F(SdkRoutines, DigestsSignaturesAndCiphersMatchTheSystemTools) {
    EXPECT_EQ(SH_MD5Tool::MD5ForLower32Bate("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(SH_MD5Tool::MD5ForLower32Bate("abc"), md5sumOf("abc"));
    EXPECT_EQ(SH_MD5Tool::SH_MD5ForUpper32Bate("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(SH_MD5Tool::SH_MD5ForUpper16Bate("abc"), "3CD24FB0D6963F7D");
    EXPECT_EQ(MD5::MD5Encrypt(std::string("ab\0cd", 5)), md5sumOf("ab"));  // up to the first zero byte
    ge::Data noZero;
    noZero.copy(reinterpret_cast<const unsigned char*>("abc"), 3);
    EXPECT_EQ(MD5::MD5withData(noZero), md5sumOf("abc"));  // a block without a zero byte is read whole
    // The envelope digest: the salt and the current second.
    SdkClock::setNowForTesting(1700000000);
    EXPECT_EQ(SH_MD5Tool::SH_MD5ForLower32Bate("salt"), md5sumOf("salt1700000000"));
    SdkClock::setNowForTesting(1700000001);
    EXPECT_EQ(SH_MD5Tool::SH_MD5ForLower32Bate("salt"), md5sumOf("salt1700000001"));
    // The public parameters' signature.
    SDKCategory::shareSingle()->pf = "x";
    ge::ValueMap pairs{{"b", ge::Value("2")}, {"a", ge::Value("1")}, {"sign", ge::Value("old")}};
    EXPECT_EQ(SDKCategory::MD5SignParmWithDic(pairs), md5sumOf("a=1&b=2&appkey=x"));
    EXPECT_EQ(pairs.count("sign"), 0u);
    SDKCategory::shareSingle()->pf.reset();
    ge::ValueMap unset{{"a", ge::Value("1")}};
    EXPECT_EQ(SDKCategory::MD5SignParmWithDic(unset), md5sumOf("a=1&appkey=(null)"));
    // The second signature drops empty values and values "key", not the key "key".
    ge::ValueMap second{{"b", ge::Value("2")}, {"a", ge::Value("1")}, {"c", ge::Value("")},
                        {"d", ge::Value("key")}, {"key", ge::Value("v")}};
    ge::ValueMap kept = SDKCategory::sortedDictionary(second);
    std::string expected = runCommand(std::string("printf '%s' 'a=1&b=2&key=v") + kSigningKey +
                                      "' | md5sum | cut -d' ' -f1 | tr a-f A-F");
    EXPECT_EQ(second.at("sign").asString(), expected);
    EXPECT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept.count("c") + kept.count("d"), 0u);
    EXPECT_EQ(kept.at("sign").asString(), expected);
    ge::ValueMap nothingKept{{"c", ge::Value("")}};
    SDKCategory::sortedDictionary(nothingKept);  // nothing to join: no character to drop
    EXPECT_EQ(nothingKept.at("sign").asString(),
              runCommand(std::string("printf '%s' '") + kSigningKey + "' | md5sum | cut -d' ' -f1 | tr a-f A-F"));
    // Base64 and AES-128-CBC against openssl.
    TKNetWorkManager* manager = TKNetWorkManager::shareManager();
    EXPECT_EQ(manager->base64EncodeString("any carnal pleas"), runCommand("printf 'any carnal pleas' | openssl base64 -A"));
    auto encrypted = manager->AES128operation(0, "attack at dawn, twice!", "k3y", "iv");
    ASSERT_TRUE(encrypted);
    std::string keyHex = platform::crypto::hexLower(std::string("k3y") + std::string(13, '\0'));
    std::string ivHex = platform::crypto::hexLower(std::string("iv") + std::string(14, '\0'));
    EXPECT_EQ(manager->convertDataToHexStr(*encrypted),
              runCommand("printf 'attack at dawn, twice!' | openssl enc -aes-128-cbc -K " + keyHex + " -iv " + ivHex +
                         " | od -An -tx1 -v | tr -d ' \\n'"));
    EXPECT_EQ(manager->AES128operation(1, *encrypted, "k3y", "iv").value_or(""), "attack at dawn, twice!");
    EXPECT_FALSE(manager->AES128operation(1, *encrypted, "wrong", "iv"));  // bad padding
    EXPECT_FALSE(manager->AES128operation(0, "x", "seventeen bytes!!", "iv"));
    EXPECT_EQ(manager->convertDataToHexStr(""), "");
}

TEST_F(SdkRoutines, SizesDeviceNamesAndTheTwoParameterSets) {
    const std::pair<uint64_t, const char*> sizes[] = {
        {0, "<1KB"}, {1023, "<1KB"}, {1024, "1.0KB"}, {1048575, "1024.0KB"}, {1048576, "1.0MB"},
        {3221225472ull, "3.0GB"}};
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(SDKCategory::fileSizeToString(bytes), text) << bytes;
    const std::pair<uint64_t, const char*> readable[] = {
        {0, "0.0bytes"}, {1024, "1024.0bytes"}, {1536, "1.5KB"}, {64000000000ull, "59.6GB"}};
    for (const auto& [bytes, text] : readable) {
        EXPECT_EQ(SDKCategory::humanReadableStringFromBytes(bytes), text) << bytes;
    }
    const std::pair<const char*, const char*> machines[] = {
        {"iPhone10,4", "iPhone 8"}, {"iPhone10,1", "iPhone8"}, {"iPad5,1", "iPaMini4"}, {"iPad5,2", "iPadMini4"},
        {"x86_64", "iPhoneSimulator"}, {"iPhone15,2", "iPhone15,2"}, {"", ""}};
    for (const auto& [machine, name] : machines) EXPECT_EQ(SDKCategory::iphoneTypeFor(machine), name) << machine;

    ge::ValueMap first = SDKCategory::nqsdkParameters();
    ge::ValueMap second = SDKCategory::nqsdkParameters();
    EXPECT_NE(first.at("device_id").asString(), second.at("device_id").asString());
    EXPECT_EQ(first.at("device_id").asString().size(), 32u);
    EXPECT_EQ(first.at("idfa").asString(), second.at("idfa").asString());
    EXPECT_EQ(first.at("os").asString(), "IOS" + platform::DeviceInfo::current().systemVersion);
    platform::ChannelAggregator::shared().setChannelType(9999);
    EXPECT_EQ(SDKCategory::nqsdkParameters().at("pid").asString(), "1000000");

    SdkClock::setNowForTesting(1000);
    ge::ValueMap publicParameters = SDKCategory::getPublicParameters();
    EXPECT_EQ(publicParameters.at("time").asString(), "1000");
    EXPECT_EQ(publicParameters.at("token").asString(), "");
    EXPECT_EQ(publicParameters.count("net"), 0u);
    EXPECT_EQ(publicParameters.at("app_key").asString(), kAppKey);
    EXPECT_EQ(publicParameters.at("device_id").asString().size(), 36u);
    EXPECT_EQ(PreservationData::loadNSStringValueWithKey("uuid").asString(), publicParameters.at("device_id").asString());
    ge::ValueMap unsigned_ = publicParameters;
    EXPECT_EQ(SDKCategory::MD5SignParmWithDic(unsigned_), publicParameters.at("sign").asString());
    PreservationData::saveNSStringValueWith("5", "time");
    PreservationData::saveNSStringValueWith("WIFI", "osNetMode");
    publicParameters = SDKCategory::getPublicParameters();
    EXPECT_EQ(publicParameters.at("time").asString(), "1005");
    EXPECT_EQ(publicParameters.at("net").asString(), "WIFI");

    platform::SystemApplication::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_TRUE(SDKCategory::isNotchHY());
    platform::SystemApplication::shared().setStatusBarOrientation(platform::InterfaceOrientation::PortraitUpsideDown);
    EXPECT_FALSE(SDKCategory::isNotchHY());
    platform::SystemApplication::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
}

TEST_F(SdkRoutines, ConversionsReadersAndEncodings) {
    TKNetWorkManager* manager = TKNetWorkManager::shareManager();
    // Spaces and line feeds between tokens go, those inside values stay.
    EXPECT_EQ(manager->convertToJsonData({{"name", ge::Value("a b")}, {"n", ge::Value(1)}}),
              R"({"n":1,"name":"a b"})");
    EXPECT_EQ(manager->replaceUnicode(R"(\u4e2d\u6587 \ud83d\ude00 x\r\ny)"), "中文 😀 x\ny");
    EXPECT_EQ(manager->dencode(" YWJj\nZA== ").value_or("?"), "abcd");
    EXPECT_FALSE(manager->dencode(manager->encodeBase64Data("\xff\xfe")));
    EXPECT_EQ(manager->MeidkerbuildParams({{"b", ge::Value("2")}, {"a", ge::Value(1)}}), "/a=1&b=2");
    for (const std::string& random : {manager->return10LetterAndNumber(), manager->return5LetterAndNumber()}) {
        EXPECT_TRUE(random.size() == 10 || random.size() == 5);
        EXPECT_EQ(random.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXY"),
                  std::string::npos);
    }
    // SPJson keeps what a flat text gives, cut at ":" and ",".
    SPJson json;
    json.endoreString(R"({"a":"1","url":"http://x","b":"x,y","flag":"TRUE"})");
    EXPECT_EQ(json.getIntByKey("a", 9), 1);
    EXPECT_EQ(json.getStringByKey("url", nullptr), "http");
    EXPECT_EQ(json.getStringByKey("b", nullptr), "x");
    EXPECT_FALSE(json.getBooleanByKey("flag", true));
    EXPECT_EQ(json.getStringByKey("missing", nullptr), "");
    json.endoreString("no colon here");
    EXPECT_TRUE(json.dataMap.empty());
    // The role text with its crossed keys, defaults and a non-object text.
    ZSUserData role = ZSUserData::initWithJson(
        R"({"role_name":"Ann","server_id":"12","party_id":3,"role_id":"77x","role_level":2.9,"chl_uid":"u1"})");
    EXPECT_EQ(role.roleName.value_or("-"), "Ann");
    EXPECT_EQ(role.accountName.value_or("-"), "12");
    EXPECT_EQ(role.zoneId, 3);
    EXPECT_EQ(role.roleId, 77);
    EXPECT_EQ(role.roleLv, 2);
    EXPECT_EQ(role.gold, 0);
    EXPECT_FALSE(role.zoneName);
    EXPECT_EQ(ZSUserData::initWithJson(R"({"friendlist":"9000000000"})").gold, 9000000000ll);
    ZSUserData fromArray = ZSUserData::initWithJson("[1,2]");
    EXPECT_FALSE(fromArray.roleName);
    EXPECT_EQ(fromArray.roleId, 0);
    auto roleJson = platform::json::read(role.toJason());
    ASSERT_TRUE(roleJson && roleJson->getType() == ge::Value::Type::MAP);
    EXPECT_EQ(roleJson->asValueMap().size(), 10u);
    EXPECT_EQ(roleJson->asValueMap().at("zoneName").asString(), "");
    EXPECT_EQ(roleJson->asValueMap().at("roleId").asString(), "77");
    EXPECT_EQ(role.zoneName.value_or("-"), "");
    // URL encodings.
    EXPECT_EQ(urlEncodeString("a'b c/d’"), "a'b%20c%2Fd%E2%80%99");
    EXPECT_EQ(SH_FKEngineUtils::SH_URLEncode("a'b+c"), "a%27b%2Bc");
    EXPECT_EQ(decodeFromPercentEscapeString("a+b%2Bc%E4%B8%AD%zz"), "a b+c中%zz");
    // Bundle information.
    EXPECT_EQ(TKAppInfoHelper::getAppBundleID(), kBundleId);
    EXPECT_TRUE(TKAppInfoHelper::isRegisteredURLScheme("gamescheme"));
    EXPECT_TRUE(TKAppInfoHelper::isRegisteredURLIdentifier("game.url"));
    EXPECT_FALSE(TKAppInfoHelper::isRegisteredURLScheme("other"));
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

TEST_F(SdkStoredState, KeychainItemSurvivesARelaunchInAnOwnerOnlyFile) {
    EXPECT_FALSE(TKBrinSDKPDKeyChain::keyChainLoad());
    TKBrinSDKPDKeyChain::keyChainSave("11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(TKBrinSDKPDKeyChain::keyChainLoad().value_or(""), "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(TKBrinSDKPDKeyChain::service(), std::string(kBundleId) + "01");
    // A relaunch: the engine's stores are made anew from the writable folder.
    settings.reset();
    settings = std::make_unique<ge::test::SettingsFolder>(temp.str());
    EXPECT_EQ(TKBrinSDKPDKeyChain::keyChainLoad().value_or(""), "11111111-2222-3333-4444-555555555555");
    std::string folder = platform::keychain::folder();
    EXPECT_EQ(modeOf(folder), 0700u);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(modeOf(entry.path().string()), 0600u) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 1u);
    // An item whose archive cannot be read, or a damaged item file, reads
    // as none; the first with the reason logged.
    auto query = TKBrinSDKPDKeyChain::getKeychainQuery(TKBrinSDKPDKeyChain::service());
    platform::keychain::remove(query);
    ASSERT_EQ(platform::keychain::add(query, "garbage"), platform::keychain::Success);
    EXPECT_EQ(platform::keychain::add(query, "again"), platform::keychain::DuplicateItem);
    {
        ge::test::LogCapture log;
        EXPECT_FALSE(TKBrinSDKPDKeyChain::keyChainLoad());
        EXPECT_TRUE(log.contains("Unarchive of " + TKBrinSDKPDKeyChain::service() + " failed: not an archive"));
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        platform::files::writePrivateFile(entry.path().string(), "garbage");
    }
    EXPECT_FALSE(TKBrinSDKPDKeyChain::keyChainLoad());
    TKBrinSDKPDKeyChain::keyChainSave("AAAA");
    TKBrinSDKPDKeyChain::keyChainDelete();
    EXPECT_FALSE(TKBrinSDKPDKeyChain::keyChainLoad());
    // The parameters make one when none is there, and keep it.
    std::string made = SDKCategory::nqsdkParameters().at("idfa").asString();
    EXPECT_EQ(made.size(), 36u);
    EXPECT_EQ(TKBrinSDKPDKeyChain::keyChainLoad().value_or(""), made);
}

// Two processes adding one keychain item: the item is looked for and written
// under the store's lock, so the one that comes second while the first is
// adding finds the item there (DuplicateItem) instead of writing over it.
// The first is played by this process: it holds the lock, writes the item as
// an add does, and lets go.
TEST_F(SdkStoredState, TwoProcessesAddingOneKeychainItemAddItOnce) {
    platform::keychain::Query query;
    query.service = "shared";
    query.account = "one";
    ASSERT_EQ(platform::keychain::add(query, "first"), platform::keychain::Success);
    std::string itemFile;
    for (const auto& entry : std::filesystem::directory_iterator(platform::keychain::folder())) {
        if (platform::files::readFile(entry.path().string()).value_or("").find("shared") != std::string::npos) {
            itemFile = entry.path().string();
        }
    }
    ASSERT_FALSE(itemFile.empty());
    const std::string firstsItem = platform::files::readFile(itemFile).value_or("");
    ASSERT_EQ(platform::keychain::remove(query), platform::keychain::Success);

    auto lock = std::make_unique<ge::StoreLock>(itemFile);
    ASSERT_TRUE(lock->held());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        lock.reset();  // the inherited descriptor: the parent's still holds the lock
        _exit(platform::keychain::add(query, "second") == platform::keychain::DuplicateItem ? 0 : 1);
    }
    usleep(300 * 1000);
    ASSERT_TRUE(platform::files::writePrivateFile(itemFile, firstsItem));
    lock.reset();
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited > 1000) {  // 10 s
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the second add did not end";
        }
        usleep(10 * 1000);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second add wrote over the first's item";
    std::string data;
    ASSERT_EQ(platform::keychain::copyMatching(query, &data), platform::keychain::Success);
    EXPECT_EQ(data, "first");
}

// Every SDK path that saves a keychain item replaces it in one step: while
// another process holds the keychain, a save keeps the stored item (never
// leaves it removed), says so in the log, reports the failure where its
// call has a result, and returns at once; once the keychain is free the
// same save replaces the item.
TEST_F(SdkStoredState, ASaveWhileAnotherProcessHoldsTheKeychainKeepsTheStoredItem) {
    struct Path {
        const char* name;
        std::function<bool(const std::string&)> save;  // false when the call reports a failure
        std::function<std::optional<std::string>()> load;
        bool reportsFailures;  // the call has a result
    };
    const Path paths[] = {
        {"device identifier",
         [](const std::string& value) {
             TKBrinSDKPDKeyChain::keyChainSave(value);
             return true;
         },
         [] { return TKBrinSDKPDKeyChain::keyChainLoad(); }, false},
        {"account password", [](const std::string& value) { return account_password::save("player", value); },
         [] { return account_password::load("player"); }, true},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        ASSERT_TRUE(path.save("old"));
        ge::test::ForkedChildren children;
        const pid_t holder = ge::test::startHoldingStoreLock(children, platform::keychain::folder() + "held");
        ASSERT_GT(holder, 0);
        {
            ge::test::LogCapture log;
            const auto before = std::chrono::steady_clock::now();
            const bool saved = path.save("new");
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
            EXPECT_LT(took, 1.0);
            EXPECT_EQ(path.load().value_or("(none)"), "old");
            EXPECT_TRUE(log.contains("is busy")) << ::testing::PrintToString(log.lines());
            EXPECT_TRUE(!path.reportsFailures || !saved);
        }
        children.wait(holder, 0);  // it holds on until killed, which this does at once
        EXPECT_TRUE(path.save("new"));
        EXPECT_EQ(path.load().value_or("(none)"), "new");
    }
}

// One process saving an item over and over while another reads it: the
// reader always finds an item, the one before the save or the one after.
// The saver is a fresh process (the write probe): a child forked from this
// one, whose other threads may hold the allocator's locks, could hang.
TEST_F(SdkStoredState, AnItemBeingReplacedIsNeverMissingForAnotherProcess) {
    platform::keychain::Query query;
    query.service = "shared";
    query.account = "one";
    ASSERT_EQ(platform::keychain::replace(query, "0"), platform::keychain::Success);
    const std::string probe =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/ge_write_probe";
    const std::string folder = platform::keychain::folder();
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        ::execl(probe.c_str(), probe.c_str(), "keychain", folder.c_str(), "300", static_cast<char*>(nullptr));
        _exit(127);
    }
    int missing = 0;
    int reads = 0;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string data;
    pid_t ended = 0;
    while ((ended = waitpid(saver, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        if (platform::keychain::copyMatching(query, &data) != platform::keychain::Success) ++missing;
        ++reads;
    }
    if (ended == 0) {
        kill(saver, SIGKILL);
        waitpid(saver, &status, 0);
        FAIL() << "the saver did not end";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed: " << status;
    EXPECT_GT(reads, 0);
    EXPECT_EQ(missing, 0) << "of " << reads << " reads";
    ASSERT_EQ(platform::keychain::copyMatching(query, &data), platform::keychain::Success);
    EXPECT_EQ(data, "300") << "not every save succeeded";
}

// The channel login stores the server's account id as it came; a server
// that sends it as a number past 32 bits gets it back whole in the
// account's later requests, also after a relaunch.
TEST_F(SdkStoredState, AnAccountIdPastThirtyTwoBitsGoesBackWhole) {
    PreservationData::saveNSStringValueWith(ge::Value(int64_t{10000000001}), "uid");
    settings.reset();
    settings = std::make_unique<ge::test::SettingsFolder>(temp.str());
    EXPECT_EQ(SDKCategory::getPublicParameters().at("uid").asString(), "10000000001");
}

TEST_F(SdkStoredState, ValuesAndTheAccountArchive) {
    PreservationData::saveNSStringValueWith("1", "time");
    PreservationData::saveNSStringValueWith("2", "time");
    EXPECT_EQ(PreservationData::loadNSStringValueWithKey("time").asString(), "2");
    EXPECT_TRUE(PreservationData::loadNSStringValueWithKey("never").isNull());
    PreservationData::saveNSStringValueWith(ge::Value(), "time");
    EXPECT_TRUE(PreservationData::loadNSStringValueWithKey("time").isNull());
    PreservationData::saveNSStringValueWith("tk", "token");
    settings.reset();
    settings = std::make_unique<ge::test::SettingsFolder>(temp.str());
    EXPECT_EQ(PreservationData::loadNSStringValueWithKey("token").asString(), "tk");
    EXPECT_EQ(modeOf(ge::UserDefault::getInstance()->getStorePath()), 0600u);

    EXPECT_FALSE(UserInfoModel::unarchive());
    UserInfoModel account;
    account.chl_uid = "u-1";
    account.chl_token = "t-1";
    account.nickname = "Ann";
    ASSERT_TRUE(account.archive());
    EXPECT_EQ(modeOf(UserInfoModel::archivePath()), 0600u);
    auto read = UserInfoModel::unarchive();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->chl_uid.value_or(""), "u-1");
    EXPECT_EQ(read->chl_token.value_or(""), "t-1");
    EXPECT_EQ(read->nickname.value_or(""), "Ann");
    EXPECT_FALSE(read->isreal);
    platform::files::writePrivateFile(UserInfoModel::archivePath(), "{\"$archiver\":1");
    EXPECT_FALSE(UserInfoModel::unarchive());
}

}  // namespace
}  // namespace sdktest

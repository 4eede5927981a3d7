// The channel SDK's session object: configuration from KS.plist, the
// information dictionary and the marker folder; values kept in the user
// defaults and the keychain; the device identifier across processes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "ChannelTestSupport.h"
#include "StoreHolder.h"
#include "TestSupport.h"
#include "channel/core/KSKeyChain.h"
#include "channel/core/URLEncode.h"
#include "foundation/UserDefaults.h"

using namespace channeltest;

namespace {

using Text = ShareVale::Text;

class SessionTest : public ChannelFixture {
protected:
    ShareVale* session() { return ShareVale::sharedInstance(); }
};

TEST_F(SessionTest, WithoutKSPlistTheConfigurationStaysNilAndIsReadAgain) {
    EXPECT_FALSE(ShareVale::getKSPlist());
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(session()->appKey(), std::nullopt);
        EXPECT_EQ(session()->gameID(), std::nullopt);
        EXPECT_EQ(session()->appID(), std::nullopt);
        EXPECT_EQ(session()->chanelid(), std::nullopt);
    }
    // Read again once the file is there.
    writeBundle("KS.plist", plist({{"KESTRO_APPKEY", "k"}, {"KESTRO_GAMEID", "77"}, {"KESTRO_APPID", "5"},
                                   {"KESTRO_AGENT", " 1 2\n3 "}}));
    EXPECT_EQ(session()->appKey(), Text("k"));
    EXPECT_EQ(session()->gameID(), Text("77"));
    EXPECT_EQ(session()->appID(), Text("5"));
    EXPECT_EQ(session()->chanelid(), Text("123"));
    // Kept once read: a changed file is not read again.
    writeBundle("KS.plist", plist({{"KESTRO_GAMEID", "88"}}));
    EXPECT_EQ(session()->gameID(), Text("77"));
}

// The channel code: the marker folder's first entry (in name order) wins
// over the information dictionary's "channel", which wins over the agent.
TEST_F(SessionTest, ChannelCodeSources) {
    writeBundle("KS.plist", plist({{"KESTRO_AGENT", "agent"}}));
    writeBundle("Info.plist", plist({{"channel", "from-info"}}));
    EXPECT_EQ(session()->chanelid(), Text("from-info"));

    ShareVale::distroyInstance();
    writeBundle("Info.plist", plist({{"channel", ""}}));
    EXPECT_EQ(session()->chanelid(), Text("agent"));

    ShareVale::distroyInstance();
    writeBundle("Info.plist", plist({{"channel", "from-info"}}));
    writeBundle("KSAppInfo/Channel/9001", "");
    EXPECT_EQ(session()->chanelid(), Text("9001"));

    ShareVale::distroyInstance();
    writeBundle("KSAppInfo/Channel/8000", "");
    writeBundle("KSAppInfo/Channel/8500", "");
    EXPECT_EQ(session()->chanelid(), Text("8000"));
}

TEST_F(SessionTest, OrientationFromTheSupportedList) {
    struct Case {
        std::vector<std::string> orientations;
        Text expected;
    } cases[] = {
        {{"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationPortrait"}, "1"},
        {{"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"}, "0"},
        {{"UIInterfaceOrientationLandscapeLeft"}, "1"},
        {{"UIInterfaceOrientationUnknown"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        ShareVale::distroyInstance();
        writeBundle("Info.plist", plist({}, {{"UISupportedInterfaceOrientations", c.orientations}}));
        EXPECT_EQ(session()->islandscape(), c.expected) << (c.orientations.empty() ? "" : c.orientations[0]);
    }
    // Nothing matched: looked up again on the next read.
    writeBundle("Info.plist", plist({}, {{"UISupportedInterfaceOrientations", {"UIInterfaceOrientationPortrait"}}}));
    EXPECT_EQ(session()->islandscape(), Text("0"));
}

TEST_F(SessionTest, AdvertisingIdentifierOrDeviceIdentifier) {
    platform::DeviceInfo::current().advertisingTrackingEnabled = true;
    platform::DeviceInfo::current().advertisingIdentifier = "AD-ID";
    EXPECT_EQ(session()->idfaStr(), Text("AD-ID"));

    ShareVale::distroyInstance();
    platform::DeviceInfo::current().advertisingTrackingEnabled = false;
    std::string device = URLEncode::createUUID();
    EXPECT_EQ(device.size(), 36u);
    EXPECT_EQ(session()->idfaStr(), Text(device));
    EXPECT_EQ(URLEncode::createUUID(), device);

    // Another process reads the same identifier from the keychain.
    std::string command = "GE_CHANNEL_PROBE_FOLDER='" + temp.str() +
                          "' /proc/" + std::to_string(getpid()) +
                          "/exe --gtest_filter=SessionProbe.PrintsTheDeviceIdentifier 2>/dev/null";
    CommandResult child = runCommand(command);
    EXPECT_NE(child.output.find("device=" + device), std::string::npos) << child.output;
}

// Run by the test above in a process of its own.
TEST(SessionProbe, PrintsTheDeviceIdentifier) {
    const char* folder = std::getenv("GE_CHANNEL_PROBE_FOLDER");
    if (!folder) GTEST_SKIP() << "run by SessionTest.AdvertisingIdentifierOrDeviceIdentifier";
    ge::setLogToStdout(false);
    ge::test::SettingsFolder settings(folder);
    std::printf("device=%s\n", URLEncode::createUUID().c_str());
}

TEST_F(SessionTest, StoredValuesOutliveTheInstanceAndMemoryValuesDoNot) {
    // A fresh install.
    EXPECT_EQ(session()->loginStyle(), 0u);
    EXPECT_FALSE(session()->isNotAutoLogin());
    EXPECT_EQ(session()->suHomeCount(), 0);
    EXPECT_EQ(session()->suGiftCount(), 0);
    EXPECT_EQ(session()->suCouponCount(), 0);
    EXPECT_EQ(session()->phoneType(), Text("3"));

    session()->setLoginStyle(1);
    session()->setUserName(std::string("player"));
    session()->setPassWord(std::string("secret-pw"));
    session()->setSid(std::string("s1"));
    session()->setIsRz(std::string("1"));
    session()->setIsNotAutoLogin(true);
    session()->setSuGiftCount(4);
    session()->loginToken = "tk";
    session()->xiaohao_id = ge::Value(12);
    session()->productName = "gems";

    ShareVale::distroyInstance();
    EXPECT_EQ(session()->loginStyle(), 1u);
    EXPECT_EQ(session()->userName(), Text("player"));
    EXPECT_EQ(session()->passWord(), Text("secret-pw"));
    EXPECT_EQ(session()->sid(), Text("s1"));
    EXPECT_EQ(session()->isRz(), Text("1"));
    EXPECT_TRUE(session()->isNotAutoLogin());
    EXPECT_EQ(session()->suGiftCount(), 4);
    EXPECT_EQ(session()->loginToken, std::nullopt);
    EXPECT_FALSE(session()->xiaohao_id);
    EXPECT_EQ(session()->productName, std::nullopt);

    // The password is in the keychain, never among the user defaults.
    EXPECT_TRUE(platform::UserDefaults::standard().objectForKey("KS_pwd").isNull());
    EXPECT_EQ(KSKeyChain::load("KS_pwd").value_or(ge::Value()).asString(), "secret-pw");

    // A nil value removes the key.
    session()->setUserName(std::nullopt);
    session()->setPassWord(std::nullopt);
    EXPECT_TRUE(platform::UserDefaults::standard().objectForKey("KS_username").isNull());
    EXPECT_EQ(session()->passWord(), std::nullopt);
}

TEST_F(SessionTest, KeychainItems) {
    EXPECT_FALSE(KSKeyChain::load("svc"));
    KSKeyChain::save("svc", ge::Value(ge::ValueVector{ge::Value("a"), ge::Value(2)}));
    KSKeyChain::save("svc", ge::Value("replaced"));
    EXPECT_EQ(KSKeyChain::load("svc").value_or(ge::Value()).asString(), "replaced");
    platform::keychain::Query query = KSKeyChain::getKeychainQuery("svc");
    EXPECT_EQ(query.service, "svc");
    EXPECT_EQ(query.account, "svc");
    KSKeyChain::deleteKeyData("svc");
    EXPECT_FALSE(KSKeyChain::load("svc"));
}

// A login's password save while another process holds the keychain keeps
// the saved password (the save replaces the item in one step), says so in
// the log and returns at once; once the keychain is free it replaces it.
TEST_F(SessionTest, APasswordSavedWhileTheKeychainIsHeldKeepsTheSavedOne) {
    session()->setPassWord(Text("old-pw"));
    ge::test::ForkedChildren children;
    const pid_t holder = ge::test::startHoldingStoreLock(children, platform::keychain::folder() + "held");
    ASSERT_GT(holder, 0);
    {
        ge::test::LogCapture log;
        const auto before = std::chrono::steady_clock::now();
        session()->setPassWord(Text("new-pw"));
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), 1.0);
        EXPECT_EQ(session()->passWord(), Text("old-pw"));
        EXPECT_TRUE(log.contains("is busy")) << ::testing::PrintToString(log.lines());
    }
    children.wait(holder, 0);  // it holds on until killed, which this does at once
    session()->setPassWord(Text("new-pw"));
    EXPECT_EQ(session()->passWord(), Text("new-pw"));
}

TEST(DevicePlatform, ModelNames) {
    std::pair<const char*, const char*> cases[] = {
        {"iPhone3,1", "iPhone 4"},   {"iPhone4,1", "iPhone 4S"},     {"iPhone5,2", "iPhone 5"},
        {"iPhone5,4", "iPhone 5C"},  {"iPhone6,2", "iPhone 5S"},     {"iPhone7,1", "iPhone 6 Plus"},
        {"iPhone7,2", "iPhone 6"},   {"x86_64", "Simulator"},        {"i386", "Simulator"},
        {"iPhone9,3", "iPhone9,3"},  {"", ""},
    };
    for (const auto& [machine, name] : cases) EXPECT_EQ(DeveicePlatform::platformFor(machine), name) << machine;
    EXPECT_FALSE(DeveicePlatform::platform().empty());
}

}  // namespace

// Logins through the channel verified by the SDK server, logouts, and the
// replies and announcements that come late, twice or incomplete.
#include "FacadeTestSupport.h"

namespace facadetest {
namespace {

using Entries = std::vector<std::string>;

TEST_F(FacadeTest, AChannelLoginIsVerifiedStoredAndReachesTheScript) {
    ge::test::LogCapture log;
    startSdks();
    Recorder logins(sdk_notifications::kLoginCallBack);
    logIn();

    const auto sent = requests("/account/channelLogin?");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].problem, "");
    EXPECT_EQ(param(sent[0], "cuid"), "cu-5");
    EXPECT_EQ(param(sent[0], "token"), "ut-secret");
    EXPECT_EQ(param(sent[0], "customchl"), "chl-7");
    EXPECT_EQ(param(sent[0], "chl_appid"), "5");  // the channel's type
    EXPECT_EQ(param(sent[0], "gid"), kGameId);
    EXPECT_EQ(stored("TKToken"), "tk-9");
    EXPECT_EQ(stored("uid"), "42");
    EXPECT_EQ(stored("chl_uid"), "cu-5");
    EXPECT_EQ(StatisticsSDKAPI::sharedInstance()->TKUid, "cu-5");
    ASSERT_EQ(logins.posted.size(), 1u);
    EXPECT_EQ(logins.posted[0].at("uid").asString(), "42");
    EXPECT_EQ(logins.posted[0].at("token").asString(), "tk-9");
    EXPECT_EQ(logins.posted[0].at("uname").asString(), "n");

    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("tk-9"), std::string::npos) << line;
        EXPECT_EQ(line.find("ut-secret"), std::string::npos) << line;
        EXPECT_EQ(line.find(kGameKey), std::string::npos) << line;
    }
}

TEST_F(FacadeTest, VerificationRepliesDecideWhatIsStoredAndWhatTheScriptHears) {
    struct Case {
        const char* reply;
        bool posted;         // "loginCallBack"
        const char* event;   // what the script hears, or "" for nothing
        const char* token;   // stored afterwards
    };
    const Case cases[] = {
        {R"({"status":1,"info":"ok","data":{"uid":7,"token":"t-7","uname":"x"}})", true,
         R"(loginDone|0|{"uin":"7","token":"t-7","channelId":"1001"})", "t-7"},
        // Refused, or not an answer: the script hears the failure.
        {R"({"status":"0","info":"refused","data":{"uid":"8","token":"t-8"}})", true, "loginFail|1|{}", "(absent)"},
        {R"({"status":[1],"data":{"uid":"8","token":"t-8"}})", true, "loginFail|1|{}", "(absent)"},
        {R"({"status":"1","data":{"uid":"8","tok)", true, "loginFail|1|{}", "(absent)"},
        // Verified but without the account: the aggregator's check refuses it.
        {R"({"status":"1","info":"ok","data":{"uname":"x"}})", true, "loginFail|1|{}", "(absent)"},
        {R"({"status":"1","info":"ok"})", true, "loginFail|1|{}", "(absent)"},
    };
    startSdks();
    platform::ChannelAggregator::shared().scriptLoginResult(0, "ut");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        PreservationData::removeNSStringValueWithKey("TKToken");
        server.reply("/account/channelLogin?", {200, "application/json", c.reply});
        Recorder logins(sdk_notifications::kLoginCallBack);
        const size_t before = requests("/account/channelLogin?").size();
        lua("sdkEvents = {}; pmx.Sdk.openLogin()");
        ASSERT_TRUE(until([&] { return requests("/account/channelLogin?").size() == before + 1; }));
        settle();
        EXPECT_EQ(logins.posted.size(), c.posted ? 1u : 0u);
        EXPECT_EQ(sdkEvents(), std::string(c.event).empty() ? Entries{} : Entries{c.event});
        EXPECT_EQ(stored("TKToken"), c.token);
    }
}

TEST_F(FacadeTest, ChannelAnnouncementsThatFailOrLackTheTokenAreHandledAsThePartsSay) {
    startSdks();
    server.reply("/account/channelLogin?", {200, "application/json", kLoginReply});
    platform::ChannelAggregator& channel = platform::ChannelAggregator::shared();
    channel.announceLogin(3, "ut");
    settle();
    EXPECT_TRUE(requests("/account/channelLogin?").empty());

    platform::NotificationCenter::defaultCenter().post(platform::kChannelLoginNotification, nullptr,
                                                       {{"error", ge::Value(0)}});
    ASSERT_TRUE(until([&] { return requests("/account/channelLogin?").size() == 1; }));
    EXPECT_EQ(param(requests("/account/channelLogin?")[0], "token"), "(absent)");

    // The channel refusing the login request at once is only logged.
    ge::test::LogCapture log;
    channel.setLoginAnswer(2);
    StatisticsSDKAPI::sharedInstance()->sdkLogin();
    EXPECT_TRUE(log.contains("登陆失败！"));
}

TEST_F(FacadeTest, ALogoutEndsTheSessionEveryTimeTheChannelAnnouncesIt) {
    startSdks();
    logIn();
    Recorder logouts(sdk_notifications::kLogoutCallBack);
    platform::PluginAggregator::shared().logout();
    ASSERT_TRUE(until([&] { return !sdkEvents().empty(); }));
    EXPECT_EQ(sdkEvents(), Entries{R"(extendFunc|0|{"f":"toLoading"})"});
    ASSERT_EQ(logouts.posted.size(), 1u);
    EXPECT_EQ(logouts.posted[0].at("code").asString(), "1");
    EXPECT_EQ(logouts.posted[0].at("msg").asString(), "Success");
    // The ended session's credentials are not sent with later requests.
    EXPECT_EQ(stored("TKToken"), "(absent)");
    EXPECT_EQ(stored("uid"), "(absent)");
    EXPECT_EQ(stored("chl_uid"), "(absent)");
    EXPECT_EQ(StatisticsSDKAPI::sharedInstance()->TKUid, "");

    // The player leaves from the channel's own centre: announced again.
    platform::ChannelAggregator::shared().announceLogout(0);
    settle();
    EXPECT_EQ(logouts.posted.size(), 2u);
    EXPECT_EQ(sdkEvents().size(), 2u);

    // Switching accounts logs out the same way.
    platform::PluginAggregator::shared().switchAccount();
    ASSERT_TRUE(until([&] { return logouts.posted.size() == 3; }));
}

TEST_F(FacadeTest, AVerificationReplyThatArrivesAfterALogoutIsDropped) {
    startSdks();
    sdktest::CannedReply slow{200, "application/json", kLoginReply};
    slow.delay = std::chrono::milliseconds(300);
    server.reply("/account/channelLogin?", slow);
    Recorder logins(sdk_notifications::kLoginCallBack);
    platform::ChannelAggregator::shared().announceLogin(0, "ut");
    ASSERT_TRUE(server.waitForRequests(2));  // "/init?" and the login
    platform::ChannelAggregator::shared().announceLogout(0);
    settle();
    EXPECT_TRUE(logins.posted.empty());
    EXPECT_EQ(stored("TKToken"), "(absent)");
    EXPECT_EQ(sdkEvents(), Entries{R"(extendFunc|0|{"f":"toLoading"})"});

    // A new login after that works as usual.
    lua("sdkEvents = {}");
    logIn();
    EXPECT_EQ(stored("TKToken"), "tk-9");
}

TEST_F(FacadeTest, TheDirectLoginPostsWhatTheServerSaidAndStoresOnlyASuccess) {
    Recorder logins(sdk_notifications::kLoginCallBack);
    server.reply("/v1/user/channelLogin?",
                 {200, "application/json", R"({"code":0,"msg":"no","data":{"uid":5,"token":"tt"}})"});
    StatisticsSDKAPI::sharedInstance()->doLoginWithData({{"name", ge::Value("a b")}});
    ASSERT_TRUE(until([&] { return logins.posted.size() == 1; }));
    EXPECT_EQ(logins.posted[0].at("code").asInt(), 0);
    EXPECT_EQ(stored("TKToken"), "(absent)");
    const auto sent = requests("/v1/user/channelLogin?");
    ASSERT_EQ(sent.size(), 1u);
    // The channel data travels as JSON text inside JSON text, spaces kept.
    EXPECT_EQ(param(sent[0], "info"), R"({"channelInfo":"{\"name\":\"a b\"}"})");

    server.reply("/v1/user/channelLogin?",
                 {200, "application/json", R"({"code":"1","msg":"ok","data":{"uid":5,"token":"tt"}})"});
    StatisticsSDKAPI::sharedInstance()->doLoginWithData({});
    ASSERT_TRUE(until([&] { return logins.posted.size() == 2; }));
    EXPECT_EQ(stored("TKToken"), "tt");
    EXPECT_EQ(stored("uid"), "5");
}

// The channel's data reaches the server as JSON text inside JSON text; the
// request's debug line names the parameter and shows none of it, since its
// builder marks it as no safe value (the fixture's check then looks for every
// secret the server received, at every depth, in every line).
TEST_F(FacadeTest, TheDirectLoginsNestedChannelDataIsRedactedInItsRequestLine) {
    Recorder logins(sdk_notifications::kLoginCallBack);
    server.reply("/v1/user/channelLogin?",
                 {200, "application/json", R"({"code":"1","msg":"ok","data":{"uid":5,"token":"tt-server"}})"});
    StatisticsSDKAPI::sharedInstance()->doLoginWithData({{"token", ge::Value("ch-token-777")},
                                                         {"openid", ge::Value("oid-123456")},
                                                         {"sid", ge::Value("sid-98765")},
                                                         {"email", ge::Value("ann@example.com")},
                                                         {"channel", ge::Value("1001")}});
    ASSERT_TRUE(until([&] { return logins.posted.size() == 1; }));
    const auto sent = requests("/v1/user/channelLogin?");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(param(sent[0], "info").find("ch-token-777"), std::string::npos);
    std::string requestLine;
    for (const std::string& line : sdkLog.lines()) {
        if (line.rfind("sdk: canshu---", 0) == 0) requestLine = line;
    }
    EXPECT_NE(requestLine.find("info = <redacted>"), std::string::npos) << requestLine;
    EXPECT_NE(requestLine.find("source = ios"), std::string::npos) << requestLine;
    for (const char* secret : {"ch-token-777", "oid-123456", "sid-98765", "ann@example.com"}) {
        EXPECT_EQ(requestLine.find(secret), std::string::npos) << requestLine;
    }
}

}  // namespace
}  // namespace facadetest

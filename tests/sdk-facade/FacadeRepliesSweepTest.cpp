// Server replies cut short or with a byte changed, at every position: the
// facade neither fails nor reports a success the reply does not hold.
#include "FacadeTestSupport.h"

namespace facadetest {
namespace {

// Returns the damaged copies of one reply. Cuts keep the first 0, 3, 6... bytes, changes hit bytes
// 0, 5, 10...; a 10-byte reply gives four cuts and two changed copies, six bodies in all.
std::vector<std::string> mutations(const std::string& reply) {
    std::vector<std::string> bodies;
    for (size_t cut = 0; cut < reply.size(); cut += 3) bodies.push_back(reply.substr(0, cut));
    for (size_t at = 0; at < reply.size(); at += 5) {
        std::string changed = reply;
        // XOR with a nonzero mask cannot give the same byte back, so each copy really differs: '{'
        // becomes 'Z'.
        changed[at] = static_cast<char>(changed[at] ^ 0x21);
        bodies.push_back(changed);
    }
    return bodies;
}

TEST_F(FacadeTest, MutatedLoginRepliesNeverLeaveAnAccountWithoutItsToken) {
    startSdks();
    platform::ChannelAggregator::shared().scriptLoginResult(0, "ut");
    size_t sent = 0;
    for (const std::string& body : mutations(kLoginReply)) {
        SCOPED_TRACE(body);
        // Without this, a token stored for an earlier body would still be there and upset the
        // checks below.
        PreservationData::removeNSStringValueWithKey("TKToken");
        PreservationData::removeNSStringValueWithKey("uid");
        server.reply("/account/channelLogin?", {200, "application/json", body});
        Recorder logins(sdk_notifications::kLoginCallBack);
        lua("sdkEvents = {}; pmx.Sdk.openLogin()");
        // The server's list of requests grows over the whole loop, so the total is compared, not a
        // count per body.
        ASSERT_TRUE(until([&] { return requests("/account/channelLogin?").size() == sent + 1; }));
        ++sent;
        // A recorded request is not yet a handled reply, so the events are read after this.
        settle();
        // What the script hears is a login with its account, a failure, or nothing.
        for (const std::string& event : sdkEvents()) {
            // rfind with start 0 matches at the front alone: a test for the prefix.
            if (event.rfind("loginDone|", 0) == 0) {
                EXPECT_EQ(event.find(R"("uin":"")"), std::string::npos) << event;
                EXPECT_EQ(event.find(R"("token":"")"), std::string::npos) << event;
                EXPECT_NE(stored("TKToken"), "(absent)");
            } else {
                EXPECT_EQ(event, "loginFail|1|{}");
            }
        }
        // No login posted means no token stored.
        if (logins.posted.empty()) {
            EXPECT_EQ(stored("TKToken"), "(absent)");
        }
    }
}

TEST_F(FacadeTest, MutatedInitAndCheckRepliesAreHandledWithoutHarm) {
    StatisticsSDKAPI* facade = StatisticsSDKAPI::sharedInstance();
    facade->didFinishLaunchingWithOptions({}, kGameId, kGameKey, "pk-1", "pc-1");
    platform::ChannelAggregator::shared().announceInit(0);
    ASSERT_TRUE(until([&] { return requests("/init?").size() == 1; }));
    settle();
    // The start above has already sent one request.
    size_t sent = 1;
    for (const std::string& body : mutations(kInitReply)) {
        server.reply("/init?", {200, "application/json", body});
        facade->addTKAppId(kGameId, "", "WIFI", kGameKey);
        ++sent;
        ASSERT_TRUE(until([&] { return requests("/init?").size() == sent; }));
        settle();
    }
    const std::string check = R"({"code":1,"msg":"ok","data":{"status":3,"orderid":"G-1"}})";
    // Declared outside the loop, so it gathers what all the damaged bodies caused.
    Recorder results(sdk_notifications::kCheckOrderIdCallBack);
    size_t checks = 0;
    for (const std::string& body : mutations(check)) {
        server.reply("/v1/order/checkOrder?", {200, "application/json", body});
        facade->doCheckOrderinWith("G-1");
        ++checks;
        ASSERT_TRUE(until([&] { return requests("/v1/order/checkOrder?").size() == checks; }));
        settle();
    }
    // A final status is reported only from a reply whose code is 1.
    for (const ge::ValueMap& posted : results.posted) {
        // Posts without a status make no claim about the order and are skipped.
        if (posted.count("status") == 0) continue;
        ASSERT_EQ(posted.count("code"), 1u);
        EXPECT_EQ(posted.at("code").asInt(), 1);
    }
}

}  // namespace
}  // namespace facadetest

// What the local SDK server reads from outside: request targets (decoded
// the way the SDK server does) and its JSON configuration; every cut and
// every changed byte is refused or read, never a crash. And the channel's
// stand-in scripted from the information dictionary, as the demo uses it.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ServerConfiguration.h"
#include "SdkTestFixture.h"
#include "app/NotificationCenter.h"
#include "foundation/Json.h"
#include "core/Director.h"
#include "core/Scheduler.h"

namespace sdktest {
namespace {

using SdkServerInput = SdkFixture;

std::string readSource(const std::string& relative) {
    std::ifstream in(std::string(GE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(SdkServerInput, EveryCutAndChangedByteOfARequestIsRefusedOrRead) {
    SdkClock::setNowForTesting(1700000000);
    const std::string url = TKNetWorkManager::requestURL("/init?", {{"cuid", ge::Value("a b+c/d=é")}});
    const std::string target = url.substr(server.baseURL().size());
    ASSERT_EQ(LocalSdkServer::decode(target, kSalt).problem, "");

    for (size_t cut = 0; cut < target.size(); ++cut) {
        const ReceivedRequest request = LocalSdkServer::decode(target.substr(0, cut), kSalt);
        // Nothing short of the whole target carries a matching digest.
        EXPECT_NE(request.problem, "") << cut;
    }
    const char replacements[] = {'%', '&', '=', '?', '+', 'z', '0', '\0', '\xff'};
    for (size_t at = 0; at < target.size(); ++at) {
        for (char c : replacements) {
            std::string changed = target;
            changed[at] = c;
            const ReceivedRequest request = LocalSdkServer::decode(changed, kSalt);
            // The digest covers the time only: a changed byte of the
            // parameters may still read, but then as a JSON object.
            if (request.problem.empty()) {
                EXPECT_FALSE(request.json.empty()) << changed;
            }
        }
    }
    // Broken escapes and timestamps in place of an exception.
    for (const std::string& broken : {std::string("/init?param=%&timestamp=1"), std::string("/init?param=%4&timestamp=1"),
                                      std::string("/init?param=%zz&timestamp=1"), std::string("/init?param=a&timestamp="),
                                      std::string("/init?param=a&timestamp=-5"),
                                      std::string("/init?param=a&timestamp=99999999999999999999999")}) {
        EXPECT_EQ(LocalSdkServer::decode(broken, kSalt).problem, "a broken param or timestamp") << broken;
    }
}

TEST_F(SdkServerInput, TheDemoConfigurationReadsAndEveryCutOrChangedByteIsRefusedOrRead) {
    const std::string text = readSource("demo/sdk-server.json");
    ServerConfiguration configuration;
    std::string error;
    ASSERT_TRUE(readServerConfiguration(text, &configuration, &error)) << error;
    EXPECT_EQ(configuration.saltWord, "gemfalls");
    ASSERT_EQ(configuration.replies.count("/account/channelLogin?"), 1u);
    const CannedReply& login = configuration.replies["/account/channelLogin?"];
    EXPECT_EQ(login.status, 200);
    const std::optional<ge::Value> body = platform::json::read(login.body);
    ASSERT_TRUE(body && body->getType() == ge::Value::Type::MAP) << login.body;
    EXPECT_EQ(body->asValueMap().at("data").asValueMap().at("uid").asString(), "1024");

    for (size_t cut = 0; cut < text.size(); ++cut) {
        ServerConfiguration read;
        error.clear();
        if (!readServerConfiguration(text.substr(0, cut), &read, &error)) {
            EXPECT_NE(error, "") << cut;
        }
    }
    for (size_t at = 0; at < text.size(); ++at) {
        for (char c : {'"', '{', ']', '1', '\0', '\xff'}) {
            std::string changed = text;
            changed[at] = c;
            ServerConfiguration read;
            error.clear();
            if (!readServerConfiguration(changed, &read, &error)) {
                EXPECT_NE(error, "") << at;
            }
        }
    }
    // A body given as text is sent as it stands; a status defaults to 200.
    ASSERT_TRUE(readServerConfiguration(R"({"saltWord": "s", "replies": {"/a?": {"body": "{\"x\":1"}}})",
                                        &configuration, &error))
        << error;
    EXPECT_EQ(configuration.replies["/a?"].body, "{\"x\":1");
    EXPECT_EQ(configuration.replies["/a?"].status, 200);
}

// A held path's requests are recorded at once and answered only on
// release: the screens' tests look at a screen before its reply that way.
TEST_F(SdkServerInput, AHeldPathIsRecordedAtOnceAndAnsweredOnRelease) {
    server.reply("/icons/held.png", {200, "image/png", "png"});
    server.hold("/icons/held.png");
    std::string body;
    bool answered = false;
    platform::URLRequest request;
    request.url = server.baseURL() + "/icons/held.png";
    platform::URLSession::dataTask(request, [&](const std::string& data, const platform::HTTPURLResponse&,
                                                const std::string&) {
        body = data;
        answered = true;
    });
    ASSERT_TRUE(server.waitForRequests(1));
    // Half a second of passes in which a reply that was not held would come.
    for (int i = 0; i < 100 && !answered; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        platform::MainQueue::shared().drain();
    }
    EXPECT_FALSE(answered);
    EXPECT_EQ(platform::URLSession::running(), 1u);
    server.release("/icons/held.png");
    ASSERT_TRUE(drainUntil([&] { return answered; }));
    EXPECT_EQ(body, "png");
}

// The stand-in answers the start and the log-in as the dictionary says;
// values of the wrong type are passed over; a token is made per process.
TEST_F(SdkServerInput, TheChannelStandInAnswersAsTheInformationDictionarySays) {
    struct Heard {
        std::vector<ge::ValueMap> init, login;
    } heard;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(&heard, platform::kChannelInitNotification,
                       [&heard](const platform::Notification& n) { heard.init.push_back(n.userInfo); });
    center.addObserver(&heard, platform::kChannelLoginNotification,
                       [&heard](const platform::Notification& n) { heard.login.push_back(n.userInfo); });
    auto pass = [] { ge::Director::getInstance()->getScheduler()->update(0); };
    platform::ChannelAggregator& channel = platform::ChannelAggregator::shared();

    // No dictionary: the channel stays silent, as the SDK's tests expect.
    channel.reset();
    channel.scriptFromInfoDictionary();
    channel.start("k", "c", {});
    channel.login();
    pass();
    EXPECT_TRUE(heard.init.empty());
    EXPECT_TRUE(heard.login.empty());

    temp.write("bundle/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>ChannelStandIn</key><dict>
  <key>ChannelType</key><string>not a number</string>
  <key>UserId</key><string>p-7</string>
  <key>InitResult</key><integer>0</integer>
  <key>LoginResult</key><integer>3</integer>
</dict></dict></plist>)");
    channel.reset();
    channel.scriptFromInfoDictionary();
    EXPECT_EQ(channel.channelType(), 0);
    EXPECT_EQ(channel.currentUserId(), "p-7");
    channel.start("k", "c", {});
    pass();
    ASSERT_EQ(heard.init.size(), 1u);
    EXPECT_EQ(heard.init[0].at("error").asInt(), 0);
    EXPECT_EQ(channel.login(), 0);
    pass();
    ASSERT_EQ(heard.login.size(), 1u);
    EXPECT_EQ(heard.login[0].at("error").asInt(), 3);
    const std::string token = heard.login[0].at("user_token").asString();
    EXPECT_EQ(token.size(), 3u + 32u) << token;
    EXPECT_EQ(token.rfind("ut-", 0), 0u) << token;
    center.removeObserver(&heard);
}

}  // namespace
}  // namespace sdktest

// Starting the SDK from a script: the plug-in from the information
// dictionary, the advert report and its repeats, the channel's
// initialisation, the network monitor and the "/init?" request.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "FacadeTestSupport.h"

// POSIX leaves this declaration to the program. Handing it to the spawn gives the child the same
// environment, PATH included.
extern char** environ;

namespace facadetest {
namespace {

using Entries = std::vector<std::string>;
using platform::NetworkReachabilityStatus;

// An HTTPS server on 127.0.0.1 whose certificate no authority signed
// (tests/sdk-operations/tls_server.py), ended with the test.
class UntrustedTlsServer {
public:
    // Makes a key and a self-signed certificate in the folder, starts the Python server with them
    // and waits for it to write its port to a file. If a step fails, url stays empty, which the
    // test has to check before using it.
    explicit UntrustedTlsServer(const std::string& folder) {
        const std::string cert = folder + "/cert.pem", key = folder + "/key.pem", portFile = folder + "/port";
        const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                                 key + "' -out '" + cert + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        const std::string script = std::string(GE_SOURCE_DIR) + "/tests/sdk-operations/tls_server.py";
        std::vector<std::string> words{"python3", script, cert, key, portFile};
        // These pointers lead into the strings of words, so words must stay unchanged until the
        // spawn has returned. The list has to end in a null pointer.
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&_pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) _pid = -1;
        for (int i = 0; _pid > 0 && i < 500 && url.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(portFile);
            std::string port;
            if (in >> port && !port.empty()) url = "https://127.0.0.1:" + port;
        }
    }
    // waitpid both waits for the child to end and reaps it, so no zombie process remains.
    ~UntrustedTlsServer() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
    }
    // A copy would hold the same process id, and both destructors would signal and wait for it.
    UntrustedTlsServer(const UntrustedTlsServer&) = delete;
    UntrustedTlsServer& operator=(const UntrustedTlsServer&) = delete;

    std::string url;  // "" when it could not start

private:
    // -1 stands for no child. The checks ask for a value above 0, because kill() takes 0 and
    // negative ids as process groups or as every process it may signal.
    pid_t _pid = -1;
};

// Looks in the call journal for the channel's start with the product code "pc-1", so it holds only
// for tests that start with that code.
bool started() {
    const auto& entries = platform::CallJournal::shared().entries();
    return std::find(entries.begin(), entries.end(), "CA:start pc-1 (key)") != entries.end();
}

TEST_F(FacadeTest, AScriptStartsThePluginTheFacadeAndTheInitRequest) {
    ge::test::LogCapture log;
    server.reply("/init?", {200, "application/json", kInitReply});
    platform::ChannelAggregator::shared().scriptInitResult(0);
    platform::PluginAggregator& aggregator = platform::PluginAggregator::shared();
    // Two errors for three reports: the first and second fail, the third goes through, and the
    // channel starts after it.
    aggregator.scriptAdvertErrors({"timed out", "timed out"});
    Recorder inits(sdk_notifications::kInitCallBack);

    lua("pmx.Sdk.init()");
    ASSERT_EQ(aggregator.plugins().size(), 1u);
    auto* plugin = dynamic_cast<NQSDKPlugin*>(aggregator.plugins().front().get());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->appid, kGameId);
    EXPECT_EQ(plugin->appkey, kGameKey);
    EXPECT_EQ(plugin->pkey, "pk-1");
    EXPECT_EQ(plugin->pcode, "pc-1");
    EXPECT_EQ(aggregator.defaultUserPlugin(), plugin);
    EXPECT_EQ(aggregator.defaultPayPlugin(), plugin);
    EXPECT_FALSE(plugin->hasAccountCenter());
    EXPECT_TRUE(platform::SystemApplication::shared().isStatusBarHidden());

    // Device report, first advert report and its error; the repeat waits a second.
    pass();
    pass();
    EXPECT_EQ(aggregator.advertReports(), 1);
    // Two steps of 0.5 s make up the one-second wait: after the first the count is still 1, after
    // the second the repeat goes out on the next pass.
    director->getScheduler()->update(0.5f);
    pass();
    EXPECT_EQ(aggregator.advertReports(), 1);
    director->getScheduler()->update(0.5f);
    pass();
    EXPECT_EQ(aggregator.advertReports(), 2);
    EXPECT_FALSE(started());
    advance(1);
    pass();
    EXPECT_EQ(aggregator.advertReports(), 3);
    EXPECT_TRUE(started());

    ASSERT_TRUE(until([&] { return !sdkEvents().empty(); }));
    // Comparing the whole list also rules out a second event.
    EXPECT_EQ(sdkEvents(), Entries{"initDone|nil|nil"});
    const auto sent = requests("/init?");
    // An ASSERT, since sent[0] below would be out of range on an empty list.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].problem, "");
    EXPECT_EQ(param(sent[0], "app_key"), kGameKey);
    EXPECT_EQ(param(sent[0], "gid"), kGameId);
    EXPECT_EQ(stored("game_id"), kGameId);
    EXPECT_EQ(stored("appkey"), kGameKey);
    EXPECT_EQ(stored("buoy_switch"), "1");
    EXPECT_EQ(stored("kf_url"), "https://kf.example/");
    EXPECT_EQ(stored("osNetMode"), "WIFI");
    // The init succeeded on a first start, so the monitor has nothing left to wait for.
    EXPECT_FALSE(platform::NetworkMonitor::shared().isMonitoring());
    ASSERT_EQ(inits.posted.size(), 1u);
    EXPECT_EQ(inits.posted[0].at("code").asInt(), 1);
    EXPECT_EQ(inits.posted[0].at("gameid").asString(), "g-77");
    EXPECT_EQ(aggregator.pluginEvents(), Entries{"init"});

    // Nothing more follows, however long the loop runs; no credential was logged.
    advance(3);
    settle();
    EXPECT_EQ(aggregator.advertReports(), 3);
    EXPECT_EQ(requests("/init?").size(), 1u);
    EXPECT_EQ(sdkEvents(), Entries{"initDone|nil|nil"});
    // Checks each captured line for the game key; the expectation after it shows that the success
    // line is logged with its secret part replaced.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find(kGameKey), std::string::npos) << line;
    EXPECT_TRUE(log.contains("初始化成功----<redacted>"));
}

TEST_F(FacadeTest, TheFacadeStartsAfterTheThirdFailedAdvertReportAndOnlyOnce) {
    platform::PluginAggregator& aggregator = platform::PluginAggregator::shared();
    // Four errors are on hand but the count must stop at 3, which shows that the limit ends the
    // repeats and not a lack of errors.
    aggregator.scriptAdvertErrors({"e1", "e2", "e3", "e4"});
    lua("pmx.Sdk.init()");
    pass();
    pass();
    advance(1);
    pass();
    EXPECT_FALSE(started());
    advance(1);
    // The third report fails too, and the channel starts all the same: a failing advert service
    // delays the start but does not block it.
    pass();
    EXPECT_TRUE(started());
    advance(3);
    EXPECT_EQ(aggregator.advertReports(), 3);

    // A second device report changes nothing.
    auto* plugin = dynamic_cast<NQSDKPlugin*>(aggregator.plugins().front().get());
    ASSERT_NE(plugin, nullptr);
    // Calls the completion directly, as a repeated device report would. Neither the advert count
    // nor the single channel start may change.
    plugin->submitDeviceCompleted();
    advance(2);
    EXPECT_EQ(aggregator.advertReports(), 3);
    EXPECT_EQ(std::count(platform::CallJournal::shared().entries().begin(),
                         platform::CallJournal::shared().entries().end(), "CA:start pc-1 (key)"),
              1);
}

TEST_F(FacadeTest, WithoutServiceTheInitFailsSilentlyAndIsSentOnceMoreWhenTheNetworkReturns) {
    server.reply("/init?", {503, "text/plain", "down"});
    lua("pmx.Sdk.init()");
    // Runs the loop until the channel's start is in the journal, so that its result is announced
    // after the start and not before it.
    ASSERT_TRUE(until(started));
    // Set before the channel's result is announced, so the first request goes out with the status
    // "no service", which is the text stored below.
    platform::NetworkMonitor::shared().changeStatus(NetworkReachabilityStatus::NotReachable);
    Recorder inits(sdk_notifications::kInitCallBack);
    platform::ChannelAggregator::shared().announceInit(0);
    ASSERT_TRUE(until([&] { return requests("/init?").size() == 1; }));
    settle();
    EXPECT_EQ(stored("osNetMode"), "无服务");
    EXPECT_TRUE(inits.posted.empty());
    EXPECT_TRUE(sdkEvents().empty());
    // After the failed request the monitor must still run, as the change of status further down is
    // what triggers the second attempt.
    EXPECT_TRUE(platform::NetworkMonitor::shared().isMonitoring());

    server.reply("/init?", {200, "application/json", kInitReply});
    platform::NetworkMonitor::shared().changeStatus(NetworkReachabilityStatus::ReachableViaWWAN);
    ASSERT_TRUE(until([&] { return !sdkEvents().empty(); }));
    EXPECT_EQ(sdkEvents(), Entries{"initDone|nil|nil"});
    EXPECT_EQ(stored("osNetMode"), "4G");
    EXPECT_FALSE(platform::NetworkMonitor::shared().isMonitoring());

    // The monitor stopped: later changes send nothing.
    platform::NetworkMonitor::shared().changeStatus(NetworkReachabilityStatus::NotReachable);
    platform::NetworkMonitor::shared().changeStatus(NetworkReachabilityStatus::ReachableViaWiFi);
    settle();
    // Two requests: the one answered with 503 and the one sent when the network returned.
    EXPECT_EQ(requests("/init?").size(), 2u);
    EXPECT_EQ(inits.posted.size(), 1u);
}

TEST_F(FacadeTest, AnEarlierInstallSendsTheInitAtOnceWithItsStoredNetMode) {
    server.reply("/init?", {200, "application/json", kInitReply});
    // This flag marks an earlier install. With it the init does not wait for a network status, and
    // the mode stored on the next line stands in for one.
    platform::UserDefaults::standard().setObject(ge::Value(true), "notFirst");
    PreservationData::saveNSStringValueWith(std::string("4G"), "osNetMode");
    StatisticsSDKAPI* facade = StatisticsSDKAPI::sharedInstance();
    facade->didFinishLaunchingWithOptions({}, kGameId, kGameKey, "pk-1", "pc-1");
    platform::ChannelAggregator::shared().announceInit(0);
    // Sent at once, before any pass of the main loop: running, or already
    // answered (the server records a request before it replies).
    EXPECT_TRUE(platform::URLSession::running() == 1 || requests("/init?").size() == 1);
    ASSERT_TRUE(until([&] { return requests("/init?").size() == 1; }));
    settle();
    // The monitor only keeps the mode up to date.
    EXPECT_TRUE(platform::NetworkMonitor::shared().isMonitoring());
    // The monitor has replaced the stored "4G" by the current "WIFI", yet the request count below
    // stays at 1: a change of mode sends no second init here.
    EXPECT_EQ(stored("osNetMode"), "WIFI");
    platform::NetworkMonitor::shared().changeStatus(NetworkReachabilityStatus::ReachableViaWWAN);
    settle();
    EXPECT_EQ(stored("osNetMode"), "4G");
    EXPECT_EQ(requests("/init?").size(), 1u);
}

TEST_F(FacadeTest, AFailedChannelInitialisationEndsTheChain) {
    ge::test::LogCapture log;
    Recorder inits(sdk_notifications::kInitCallBack);
    StatisticsSDKAPI::sharedInstance()->didFinishLaunchingWithOptions({}, kGameId, kGameKey, "pk-1", "pc-1");
    // Any result but 0 would be a failure; -21 serves as the example. It must stop the chain
    // before the monitor and the request, hence no traffic at all.
    platform::ChannelAggregator::shared().announceInit(-21);
    settle();
    EXPECT_TRUE(log.contains("渠道初始化失败"));
    EXPECT_FALSE(platform::NetworkMonitor::shared().isMonitoring());
    EXPECT_TRUE(server.received().empty());
    EXPECT_TRUE(inits.posted.empty());
}

TEST_F(FacadeTest, ARefusedInitIsPostedWithTheServersWordsAndStoresNothing) {
    // A status of 0 is the refusal. The post carries "code", "msg" and "data" from the reply,
    // while "info" goes to the log.
    server.reply("/init?", {200, "application/json",
                            R"({"status":0,"info":"no such game","code":"7","msg":"refused","data":{"k":"v"}})"});
    Recorder inits(sdk_notifications::kInitCallBack);
    ge::test::LogCapture log;
    StatisticsSDKAPI::sharedInstance()->didFinishLaunchingWithOptions({}, kGameId, kGameKey, "pk-1", "pc-1");
    platform::ChannelAggregator::shared().announceInit(0);
    ASSERT_TRUE(until([&] { return inits.posted.size() == 1; }));
    const ge::ValueMap& userInfo = inits.posted[0];
    EXPECT_EQ(userInfo.at("code").asString(), "7");
    EXPECT_EQ(userInfo.at("msg").asString(), "refused");
    EXPECT_EQ(userInfo.at("data").asValueMap().at("k").asString(), "v");
    EXPECT_EQ(userInfo.count("gameid"), 0u);
    // The ids are stored only on success, so after a refusal both keys must still be missing.
    EXPECT_EQ(stored("game_id"), "(absent)");
    EXPECT_EQ(stored("appkey"), "(absent)");
    EXPECT_TRUE(log.contains("init fail-----no such game"));
}

// The start ends as the docs promise, in 'initFail' with the reason, when
// the SDK server cannot be reached (nothing listens, it never answers, its
// certificate is refused) or refuses the start: a game waiting on its start
// screen hears it, and no charge is taken.
TEST_F(FacadeTest, AStartTheServerRefusesOrNeverAnswersEndsInInitFailWithTheReason) {
    std::string nothingListens;
    {
        // The server lives just for this block. Its address outlasts it and then leads to a port
        // on which nothing listens.
        sdktest::LocalSdkServer gone(kSalt);
        nothingListens = gone.baseURL();
    }
    sdktest::LocalSdkServer stalling(kSalt);
    stalling.reply("/init?", {200, "application/json", kInitReply});
    // Holds back the reply until release(), so the request arrives but stays unanswered and has to
    // run into the timeout.
    stalling.hold("/init?");
    UntrustedTlsServer untrusted(temp.str());
    // Stops here if the server did not come up; an empty address would make the certificate case
    // fail for another reason.
    ASSERT_FALSE(untrusted.url.empty()) << "openssl or python3 is missing";
    sdktest::LocalSdkServer maintenance(kSalt);
    maintenance.reply("/init?", {200, "application/json",
                                 R"({"status":0,"info":"closed for maintenance","code":"9","msg":"back at 6"})"});
    sdktest::LocalSdkServer terse(kSalt);
    // Two variations in one reply: the status is the text "0" instead of a number, and there is no
    // "msg", so the event takes its reason from "info".
    terse.reply("/init?", {200, "application/json", R"({"status":"0","info":"closed for maintenance"})"});
    const std::string noAnswer = R"(initFail|1|{"msg":"no answer from the SDK server"})";
    struct Case {
        const char* what;
        std::string url;
        std::string event;
    } cases[] = {
        {"nothing listens", nothingListens, noAnswer},
        {"the server never answers", stalling.baseURL(), noAnswer},
        {"its certificate is refused", untrusted.url, noAnswer},
        {"it refuses the start", maintenance.baseURL(), R"(initFail|1|{"code":"9","msg":"back at 6"})"},
        {"it refuses the start in few words", terse.baseURL(), R"(initFail|1|{"msg":"closed for maintenance"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has to begin as a fresh start, since one SDK state is shared by the whole
        // process.
        resetAll();
        lua("sdkEvents = {}");
        SdkSettings::set({c.url, kSalt, kAppKey, kSigningKey});
        // One second keeps the case of the silent server short.
        TKNetWorkManager::setTimeoutInterval(1.0);
        platform::ChannelAggregator::shared().scriptInitResult(0);
        lua("pmx.Sdk.init()");
        EXPECT_TRUE(until([&] { return !sdkEvents().empty(); }));
        settle();
        // Exact comparison after settle(): one event, with no second failure following from the
        // timeout.
        EXPECT_EQ(sdkEvents(), Entries{c.event});
        EXPECT_FALSE(AppControllerSdk::platformInitialised());
        // The refused charge must come back as false to the script, which the next line asserts
        // inside Lua.
        lua(R"(charged = pmx.Sdk.openCharge('{"productId":"p1","price":600}'))");
        lua("assert(charged == false)");
    }
    // Lets the held reply go once all cases are through, before the server is destroyed at the end
    // of the test.
    stalling.release("/init?");
}

// A player who launched the game without network, or while the SDK server
// was down, can start the SDK again from the game once it is back: a start
// that failed is no start. Only the SDK server is asked again (the channel
// started once), never while a start runs, never after one succeeded.
TEST_F(FacadeTest, AStartThatFailedStartsAgainWhenTheGameAsksOnlyThen) {
    std::string url;
    {
        sdktest::LocalSdkServer gone(kSalt);
        url = gone.baseURL();
    }
    const int freePort = std::stoi(url.substr(url.rfind(':') + 1));
    struct Case {
        const char* what;
        std::optional<sdktest::CannedReply> firstReply;  // none: nothing listens at first
    } cases[] = {
        {"nothing listens, then the server answers", std::nullopt},
        {"the server refuses, then accepts",
         sdktest::CannedReply{200, "application/json", R"({"status":0,"info":"down","msg":"back soon"})"}},
        {"the server fails, then answers", sdktest::CannedReply{503, "text/plain", "down"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetAll();
        // The journal is counted at the end of each case, so entries of the case before must not
        // be in it.
        platform::CallJournal::shared().clear();
        lua("sdkEvents = {}");
        // Empty as long as nothing is to listen. It is filled either now, with a failing first
        // reply, or later, when the server "comes back".
        std::optional<sdktest::LocalSdkServer> peer;
        if (c.firstReply) {
            peer.emplace(kSalt, freePort);
            peer->reply("/init?", *c.firstReply);
        }
        SdkSettings::set({url, kSalt, kAppKey, kSigningKey});
        TKNetWorkManager::setTimeoutInterval(1.0);
        platform::ChannelAggregator::shared().scriptInitResult(0);
        lua("pmx.Sdk.init()");
        ASSERT_TRUE(until([&] { return !sdkEvents().empty(); }));
        settle();
        ASSERT_EQ(sdkEvents().size(), 1u);
        // Only the prefix is compared, because the reason after it differs between the cases.
        EXPECT_EQ(sdkEvents()[0].rfind("initFail|1|", 0), 0u) << sdkEvents()[0];
        EXPECT_FALSE(AppControllerSdk::platformInitialised());

        // The server is back; the game asks twice while the answer is held:
        // one request.
        if (!peer) peer.emplace(kSalt, freePort);
        // The new server must be at the address the SDK was given, or the second start would fail
        // for the wrong reason.
        ASSERT_EQ(peer->baseURL(), url);
        peer->reply("/init?", {200, "application/json", kInitReply});
        peer->hold("/init?");
        // 0 for a server just opened, 1 for one that already answered the failed start.
        const size_t before = peer->received().size();
        // The first call starts again after the failure, the second falls into the running start
        // and must send nothing.
        lua("sdkEvents = {}; pmx.Sdk.init(); pmx.Sdk.init()");
        ASSERT_TRUE(until([&] { return peer->received().size() == before + 1; }));
        // Two more passes give an unwanted second request time to go out while the reply is held;
        // the count at the end of the case would show it.
        pass();
        pass();
        peer->release("/init?");
        ASSERT_TRUE(until([&] { return !sdkEvents().empty(); }));
        settle();
        EXPECT_EQ(sdkEvents(), Entries{"initDone|nil|nil"});
        EXPECT_TRUE(AppControllerSdk::platformInitialised());
        lua(R"(assert(pmx.Sdk.openCharge('{"productId":"p1","price":600}') == true))");

        // After a start that succeeded, init() does nothing.
        lua("sdkEvents = {}; pmx.Sdk.init()");
        settle();
        EXPECT_TRUE(sdkEvents().empty());
        size_t initRequests = 0;
        // Adds 1 for each matching path, as true converts to 1.
        for (const auto& request : peer->received()) initRequests += request.path == "/init?";
        // Two where the server itself gave the failing first reply, one where nothing listened
        // then and the first attempt reached no server.
        EXPECT_EQ(initRequests, c.firstReply ? 2u : 1u);
        const auto& entries = platform::CallJournal::shared().entries();
        // Both starts together may start the channel just once.
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "CA:start pc-1 (key)"), 1);
        // Ends open requests before peer is destroyed with this pass of the loop, and before the
        // next case takes the same port.
        platform::URLSession::cancelAllAndWait();
    }
}

TEST_F(FacadeTest, ReplyAndCompactJsonForms) {
    StatisticsSDKAPI* facade = StatisticsSDKAPI::sharedInstance();
    // Spaces inside texts are data and stay; none are added between tokens.
    EXPECT_EQ(facade->convertToJsonData({{"role_name", ge::Value("a b")}, {"n", ge::Value(2)}}),
              R"({"n":2,"role_name":"a b"})");
    EXPECT_EQ(facade->getANullableString(ge::Value(), ge::Value()), "");
    // A null first value falls through to the second, and the number 12 comes back as text. With
    // two nulls the result is an empty string, not a null.
    EXPECT_EQ(facade->getANullableString(ge::Value(), ge::Value(12)), "12");
    // Eight characters decode to six bytes, the UTF-8 form of two Chinese characters, so the
    // result is read as UTF-8.
    EXPECT_EQ(facade->base64DecodeString("5Lit5paH"), "中文");
    platform::SystemApplication::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_TRUE(facade->isLandse());
    platform::SystemApplication::shared().setStatusBarOrientation(platform::InterfaceOrientation::PortraitUpsideDown);
    EXPECT_FALSE(facade->isLandse());
}

TEST_F(FacadeTest, TheAttributionTokenIsPostedAsTextAndItsAnswerHandedBack) {
    StatisticsSDKAPI* facade = StatisticsSDKAPI::sharedInstance();
    ge::test::LogCapture log;
    // The optional tells "no answer yet" from "an empty answer", which is what a failed request
    // hands back.
    std::optional<ge::ValueMap> answer;
    // Nobody listens on the default address: an empty answer.
    facade->sendToken("tok-1", [&](const ge::ValueMap& reply) { answer = reply; });
    ASSERT_TRUE(until([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->empty());
    EXPECT_TRUE(log.contains("请求失败LogAds：sendToken ERR"));

    // The local server answers JSON (it refuses what is not an envelope).
    bundle.write("Info.plist", infoPlist(server.baseURL()));
    // Cleared so that the wait below cannot end on the answer to the first token.
    answer.reset();
    facade->sendToken("tok-2", [&](const ge::ValueMap& reply) { answer = reply; });
    ASSERT_TRUE(until([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->count("problem"), 1u);
    EXPECT_TRUE(log.contains("请求成功"));
    // The callback may be null. There is nothing to compare; the answer just has to be handled
    // without a crash before the test ends.
    facade->sendToken("tok-3", nullptr);
    settle();
}

}  // namespace
}  // namespace facadetest

// The channel server's transports against the local channel server on
// 127.0.0.1: the scrambled post, the form post, the gzip-only post, their
// faults (reset, 500, slow), HTTPS with a test authority, and the helpers
// that put absent values into a parameter dictionary.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ChannelServerFixture.h"
#include "channel/net/DecodeGzipBase64.h"
#include "channel/net/NetWorkManager.h"
#include "foundation/MainQueue.h"
#include "foundation/URLSession.h"

using namespace channeltest;
using namespace std::chrono_literals;

namespace {

using TransportTest = ServerFixture;

TEST_F(TransportTest, ScrambledPostGoesToTheBaseAddressAndItsReplyIsDecoded) {
    server.reply("Service/getkefu", ChannelReply::scrambled(parse(R"({"code":1,"data":{"url":"https://kf.example/a"}})")));
    Outcome outcome;
    NetWorkManager::sharedInstance()->PostCouponURL("Service/getkefu", {{"z", ge::Value("5")}, {"g", ge::Value(77)}},
                                                    outcome.success(), outcome.failure());
    ASSERT_TRUE(drainUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(jsonOf(outcome.reply), R"({"code":1,"data":{"url":"https://kf.example/a"}})");

    std::vector<ChannelRequest> requests = server.received("Service/getkefu");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].contentType, "text/html");
    EXPECT_TRUE(requests[0].scrambled);
    ASSERT_GE(requests[0].body.size(), 2u);
    EXPECT_EQ(requests[0].body.substr(0, 2), "\x1f\x8b");  // one gzip member
    EXPECT_EQ(jsonOf(ge::Value(requests[0].parameters.value_or(ge::ValueMap{}))), R"({"g":77,"z":"5"})");
}

// What reaches each block: any reply that arrives goes to the success block
// (decoded or not); only a transport error to the failure block.
TEST_F(TransportTest, ScrambledPostOutcomes) {
    struct Case {
        const char* name;
        ChannelReply reply;
        int successes, failures;
        const char* expected;
    } cases[] = {
        {"500 with a body that decodes", ChannelReply::scrambled(parse(R"({"z":0})"), 500), 1, 0, R"({"z":0})"},
        {"a body that does not decode", ChannelReply::bytes("<html>busy</html>"), 1, 0, "nil"},
        {"an empty body", ChannelReply::bytes(""), 1, 0, "nil"},
        {"a truncated gzip body", ChannelReply::bytes(DecodeGzipBase64::encodeReply(parse(R"({"z":1})"))->substr(0, 12)), 1, 0, "nil"},
        {"connection reset", ChannelReply::reset(), 0, 1, "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("login/dologin", c.reply);
        Outcome outcome;
        NetWorkManager::sharedInstance()->PostCouponURL("login/dologin", {}, outcome.success(), outcome.failure());
        ASSERT_TRUE(drainUntil([&] { return outcome.done(); }));
        settle();
        EXPECT_EQ(outcome.successes, c.successes);
        EXPECT_EQ(outcome.failures, c.failures);
        EXPECT_EQ(jsonOf(outcome.reply), c.expected);
    }
}

TEST_F(TransportTest, SlowServerFailsWithinTheTimeLimit) {
    NetWorkManager::setTimeoutInterval(0.3);
    server.reply("login/setTime", ChannelReply::scrambled(parse(R"({"z":1})")).after(1500ms));
    Outcome outcome;
    auto start = std::chrono::steady_clock::now();
    NetWorkManager::sharedInstance()->PostCouponURL("login/setTime", {}, outcome.success(), outcome.failure());
    ASSERT_TRUE(drainUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1400ms);
}

TEST_F(TransportTest, PlainAddressesAreRefusedExceptOnTheLoopbackHost) {
    Outcome outcome;
    NetWorkManager::sharedInstance()->POST("http://example.com/sdkapiv3/login/dologin", {}, outcome.success(),
                                           outcome.failure());
    ASSERT_TRUE(drainUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_NE(outcome.error.find("https"), std::string::npos);

    // The host is the one the transfer connects to: user information that
    // names the loopback host, or any at all, sends nothing.
    const std::string port = std::to_string(server.port());
    for (const std::string& url : {std::string("http://127.0.0.1:1@example.invalid/login/setTime"),
                                   "http://127.0.0.1:" + port + "@example.invalid/login/setTime",
                                   "http://player:secret@127.0.0.1:" + port + "/login/setTime"}) {
        SCOPED_TRACE(url);
        Outcome hidden;
        NetWorkManager::sharedInstance()->POST(url, {}, hidden.success(), hidden.failure());
        ASSERT_TRUE(drainUntil([&] { return hidden.done(); }));
        EXPECT_EQ(hidden.failures, 1);
        EXPECT_NE(hidden.error.find("refused"), std::string::npos) << hidden.error;
    }
    EXPECT_TRUE(server.received().empty());

    ChannelSettings settings = ChannelSettings::current();
    settings.serverURL = "";
    ChannelSettings::set(settings);
    Outcome unset;
    ZOQSdpNetTool::sharedTool()->PostWithURLString("Sdkhome/yzm", {}, unset.success(), unset.failure());
    ASSERT_TRUE(drainUntil([&] { return unset.done(); }));
    EXPECT_EQ(unset.failures, 1);
    EXPECT_TRUE(server.received().empty());
}

TEST_F(TransportTest, FormPost) {
    server.reply("Sdkhome/yzm", ChannelReply::json(parse(R"({"a":1,"b":"已发送"})")));
    Outcome outcome;
    ZOQSdpNetTool::sharedTool()->PostWithURLString(
        "Sdkhome/yzm", {{"sj", ge::Value("138 0000&1")}, {"type", ge::Value(8)}, {"username", ge::Value("玩家")}},
        outcome.success(), outcome.failure());
    ASSERT_TRUE(drainUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(jsonOf(outcome.reply), R"({"a":1,"b":"已发送"})");
    std::vector<ChannelRequest> requests = server.received("Sdkhome/yzm");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(jsonOf(ge::Value(requests[0].parameters.value_or(ge::ValueMap{}))),
              R"({"sj":"138 0000&1","type":"8","username":"玩家"})");

    // A GET carries them in the query; "text/html" JSON is accepted.
    ChannelReply html = ChannelReply::json(parse(R"([1,2])"));
    html.contentType = "text/html";
    server.reply("Server/lists2", html);
    Outcome get;
    ZOQSdpNetTool::sharedTool()->requestWithURLString(server.baseURL() + "Server/lists2", {{"gid", ge::Value("77")}},
                                                      ZOQSdpNetTool::Get, get.success(), get.failure());
    ASSERT_TRUE(drainUntil([&] { return get.done(); }));
    EXPECT_EQ(jsonOf(get.reply), "[1,2]");
    ASSERT_EQ(server.received("Server/lists2").size(), 1u);
    EXPECT_EQ(server.received("Server/lists2")[0].method, "GET");
    EXPECT_EQ(jsonOf(ge::Value(*server.received("Server/lists2")[0].parameters)), R"({"gid":"77"})");
}

TEST_F(TransportTest, FormPostFailuresAreLoggedOnceAndReportedOnce) {
    struct Case {
        const char* name;
        ChannelReply reply;
    } cases[] = {
        {"status 500", ChannelReply::json(parse(R"({"a":1})"), 500)},
        {"not JSON", ChannelReply::bytes("<html>")},
        {"connection reset", ChannelReply::reset()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("Mynews/listnews", c.reply);
        ge::test::LogCapture log;
        Outcome outcome;
        ZOQSdpNetTool::sharedTool()->PostWithURLString("Mynews/listnews", {}, outcome.success(), outcome.failure());
        ASSERT_TRUE(drainUntil([&] { return outcome.done(); }));
        settle();
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.successes, 0);
        int lines = 0;
        for (const std::string& line : log.lines()) lines += line.rfind("sdk: error = ", 0) == 0;
        EXPECT_EQ(lines, 1);
    }
}

TEST_F(TransportTest, UnknownMethodSendsNothing) {
    Outcome outcome;
    ZOQSdpNetTool::sharedTool()->requestWithURLString(server.baseURL() + "Mynews/news", {}, 2, outcome.success(),
                                                      outcome.failure());
    std::this_thread::sleep_for(100ms);
    settle();
    EXPECT_FALSE(outcome.done());
    EXPECT_TRUE(server.received().empty());
}

TEST_F(TransportTest, GzipOnlyPost) {
    server.reply("Index/plain", ChannelReply::bytes(*zoqLFCGzipUtillity::gzipData(std::string(R"({"ok":true})"))));
    Outcome outcome;
    ge::test::LogCapture log;
    ZOQNetTool::sharedInstance()->POST(server.baseURL() + "Index/plain", {{"z", ge::Value("1")}}, outcome.success(),
                                       outcome.failure());
    ASSERT_TRUE(drainUntil([&] { return outcome.done(); }));
    EXPECT_EQ(jsonOf(outcome.reply), R"({"ok":true})");
    EXPECT_TRUE(log.contains("*********************请求开始*********************"));
    EXPECT_TRUE(server.received("Index/plain").at(0).scrambled);

    server.reply("Index/plain", ChannelReply::reset());
    Outcome failed;
    ZOQNetTool::sharedInstance()->POST(server.baseURL() + "Index/plain", {}, failed.success(), failed.failure());
    ASSERT_TRUE(drainUntil([&] { return failed.done(); }));
    EXPECT_EQ(failed.failures, 1);
    EXPECT_TRUE(log.contains("***********************请求失败**************"));
}

// A certificate authority of the test's own: its server is trusted when the
// settings name it, and refused otherwise.
TEST_F(TransportTest, HttpsWithTheTestsAuthority) {
    std::string dir = temp.str();
    std::string script =
        "cd '" + dir + "' && "
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=channel-test-ca -keyout ca.key -out ca.pem && "
        "openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr && "
        "printf 'subjectAltName=IP:127.0.0.1\\n' > san.txt && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.txt "
        "-out server.pem";
    ASSERT_EQ(runCommand("(" + script + ") >/dev/null 2>&1").status, 0);
    LocalChannelServer tls(dir + "/server.pem", dir + "/server.key");
    ASSERT_TRUE(tls.listening());
    tls.reply("login/dologin", ChannelReply::scrambled(parse(R"({"z":1})")));

    ChannelSettings settings = ChannelSettings::current();
    settings.serverURL = tls.baseURL();
    ChannelSettings::set(settings);
    Outcome untrusted;
    NetWorkManager::sharedInstance()->PostCouponURL("login/dologin", {}, untrusted.success(), untrusted.failure());
    ASSERT_TRUE(drainUntil([&] { return untrusted.done(); }));
    EXPECT_EQ(untrusted.failures, 1);

    settings.certificateAuthorities = dir + "/ca.pem";
    ChannelSettings::set(settings);
    Outcome trusted;
    NetWorkManager::sharedInstance()->PostCouponURL("login/dologin", {}, trusted.success(), trusted.failure());
    ASSERT_TRUE(drainUntil([&] { return trusted.done(); }));
    EXPECT_EQ(trusted.successes, 1) << trusted.error;
    EXPECT_EQ(jsonOf(trusted.reply), R"({"z":1})");
    settle();
}

TEST(HTTPFields, AbsentValues) {
    ge::ValueMap parameters;
    HTTPFields::setObjectForField(parameters, std::nullopt, "field");
    HTTPFields::setObjectForFKField(parameters, std::nullopt, "fk");
    HTTPFields::setObjectForTMField(parameters, std::nullopt, "tm");
    HTTPFields::setObjectForOPField(parameters, std::nullopt, "op");
    EXPECT_EQ(jsonOf(ge::Value(parameters)), R"({"field":"","fk":null,"tm":0})");
    for (auto* set : {HTTPFields::setObjectForField, HTTPFields::setObjectForFKField, HTTPFields::setObjectForTMField,
                      HTTPFields::setObjectForOPField}) {
        ge::ValueMap filled;
        set(filled, ge::Value("v"), "k");
        EXPECT_EQ(jsonOf(ge::Value(filled)), R"({"k":"v"})");
    }
    EXPECT_EQ(ZOQSdpNetTool::formEncoded({{"b", ge::Value("x y&z")}, {"a", ge::Value()}, {"c", ge::Value(1.5)}}),
              "a=&b=x%20y%26z&c=1.5");
}

}  // namespace

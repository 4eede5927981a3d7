// The request envelope against a local SDK server: what travels, what the
// server decodes, how replies and failures come back, and what is stored.
#include <cstdio>
#include <set>

#include "SdkTestFixture.h"
#include "foundation/Crypto.h"
#include "foundation/Json.h"
#include "operations/core/PreservationData.h"
#include "operations/core/SDKCategory.h"

namespace sdktest {

std::string runCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

namespace {

using SdkEnvelope = SdkFixture;
using SdkReplies = SdkFixture;

const std::set<std::string> kCommonKeys = {"pid",  "customchl", "device_id",      "schl",        "type",     "os",
                                           "idfa", "source",    "system_version", "phone_model", "timestamp"};

struct Outcome {
    bool succeeded = false;
    bool failed = false;
    ge::Value reply;
};

// Posts and waits for one of the handlers.
Outcome postAndWait(const std::string& path, const ge::ValueMap& parameters) {
    auto outcome = std::make_shared<Outcome>();
    TKNetWorkManager::shareManager()->post(
        path, parameters, nullptr,
        [outcome](const ge::Value& reply) {
            outcome->succeeded = true;
            outcome->reply = reply;
        },
        [outcome](const ge::Value& reply) {
            outcome->failed = true;
            outcome->reply = reply;
        });
    SdkFixture::drainUntil([&] { return outcome->succeeded || outcome->failed; });
    return *outcome;
}

std::string text(const ge::ValueMap& map, const char* key) {
    auto found = map.find(key);
    return found == map.end() ? "(absent)" : found->second.asString();
}

TEST_F(SdkEnvelope, ARequestReachesTheServerAsAPostWhoseEnvelopeItDecodes) {
    PreservationData::saveNSStringValueWith("g-17", "game_id");
    PreservationData::saveNSStringValueWith("app-key-9", "appkey");
    server.reply("/v1/order/checkOrder?", {});
    Outcome outcome = postAndWait("/v1/order/checkOrder?", {{"orderid", ge::Value("A1")}});
    ASSERT_TRUE(outcome.succeeded);
    auto requests = server.received();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& request = requests[0];
    // The server's own checks: POST, empty body, the two headers, the digest.
    EXPECT_EQ(request.problem, "");
    EXPECT_EQ(request.path, "/v1/order/checkOrder?");
    // Every common key, the stored game id and app key, the order id.
    for (const std::string& key : kCommonKeys) EXPECT_EQ(request.parameters.count(key), 1u) << key;
    EXPECT_EQ(text(request.parameters, "gid"), "g-17");
    EXPECT_EQ(text(request.parameters, "app_key"), "app-key-9");
    EXPECT_EQ(text(request.parameters, "orderid"), "A1");
    EXPECT_EQ(text(request.parameters, "pid"), "5");
    EXPECT_EQ(text(request.parameters, "customchl"), "chl-7");
    EXPECT_EQ(text(request.parameters, "source"), "ios");
    EXPECT_EQ(text(request.parameters, "idfa").size(), 36u);
    EXPECT_EQ(request.parameters.size(), kCommonKeys.size() + 3);
    // J is pretty-printed: one member per line.
    EXPECT_NE(request.json.find("\n  \"orderid\": \"A1\""), std::string::npos) << request.json;
    // "+" of the envelope travels as %2B; "/" and "=" stay as they are.
    std::string rawParam = request.rawTarget.substr(request.rawTarget.find("param=") + 6);
    rawParam = rawParam.substr(0, rawParam.find("&timestamp="));
    size_t plus = 0;
    for (char c : request.envelope) plus += c == '+';
    size_t encodedPlus = 0;
    for (size_t at = rawParam.find("%2B"); at != std::string::npos; at = rawParam.find("%2B", at + 1)) ++encodedPlus;
    EXPECT_EQ(encodedPlus, plus);
    EXPECT_EQ(rawParam.find("%2F"), std::string::npos);
    EXPECT_EQ(rawParam.find("%3D"), std::string::npos);
}

TEST_F(SdkEnvelope, InitCarriesNoStoredGameIdAndPrivateParametersReplaceCommonOnes) {
    PreservationData::saveNSStringValueWith("g-17", "game_id");
    PreservationData::saveNSStringValueWith("app-key-9", "appkey");
    server.reply("/init?", {});
    server.reply("/character/report?", {});
    ASSERT_TRUE(postAndWait("/init?", {}).succeeded);
    ASSERT_TRUE(postAndWait("/init?", {{"gid", ge::Value("given")}}).succeeded);
    ASSERT_TRUE(postAndWait("/character/report?", {{"type", ge::Value("9")}}).succeeded);
    PreservationData::removeNSStringValueWithKey("appkey");
    ASSERT_TRUE(postAndWait("/character/report?", {}).succeeded);
    auto requests = server.received();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(text(requests[0].parameters, "gid"), "(absent)");
    EXPECT_EQ(text(requests[0].parameters, "app_key"), "(absent)");
    EXPECT_EQ(requests[0].parameters.size(), kCommonKeys.size());
    EXPECT_EQ(text(requests[1].parameters, "gid"), "given");
    EXPECT_EQ(text(requests[2].parameters, "type"), "9");
    EXPECT_EQ(text(requests[3].parameters, "gid"), "g-17");
    EXPECT_EQ(text(requests[3].parameters, "app_key"), "(absent)");
    // A fresh device id per request, the same keychain id.
    EXPECT_NE(text(requests[0].parameters, "device_id"), text(requests[1].parameters, "device_id"));
    EXPECT_EQ(text(requests[0].parameters, "idfa"), text(requests[3].parameters, "idfa"));
}

TEST_F(SdkEnvelope, ADecoderOfItsOwnReadsACapturedURLTheSameWay) {
    SdkClock::setNowForTesting(1700000000);
    std::string url = TKNetWorkManager::requestURL("/account/channelLogin?", {{"cuid", ge::Value("a b+c/d=é")}});
    ASSERT_EQ(url.rfind(server.baseURL() + "/account/channelLogin?param=", 0), 0u);
    std::string script = std::string(GE_SOURCE_DIR) + "/tests/sdk-operations/decode_envelope.py";
    std::string decoded = runCommand("python3 " + script + " " + kSalt + " '" + url + "'");
    auto parsed = platform::json::read(decoded);
    ASSERT_TRUE(parsed && parsed->getType() == ge::Value::Type::MAP) << decoded;
    const ge::ValueMap& out = parsed->asValueMap();
    EXPECT_EQ(text(out, "digest_ok"), "true");
    EXPECT_EQ(text(out, "timestamp"), "1700000000");
    ASSERT_EQ(out.at("parameters").getType(), ge::Value::Type::MAP);
    const ge::ValueMap& parameters = out.at("parameters").asValueMap();
    EXPECT_EQ(text(parameters, "cuid"), "a b+c/d=é");
    EXPECT_EQ(text(parameters, "timestamp"), "1700000000");
    // The same URL through the test server's decoder.
    ReceivedRequest request = LocalSdkServer::decode(url.substr(server.baseURL().size()), kSalt);
    EXPECT_EQ(request.problem, "");
    EXPECT_EQ(text(request.parameters, "cuid"), "a b+c/d=é");
    // A digest of another second, or salted otherwise, is refused.
    SdkClock::setNowForTesting(1700000002);
    std::string late = TKNetWorkManager::requestURL("/init?", {});
    std::string stale = late.substr(server.baseURL().size());
    stale.replace(stale.find("&timestamp=") + 11, std::string::npos, "1700000000");
    EXPECT_EQ(LocalSdkServer::decode(stale, kSalt).problem, "the digest does not match the time");
    EXPECT_EQ(LocalSdkServer::decode(late.substr(server.baseURL().size()), "otherslt").problem,
              "the digest does not match the time");
}

TEST_F(SdkReplies, SuccessRunsOnTheMainQueueAndStoresTheServerClockOffset) {
    SdkClock::setNowForTesting(1000);
    server.reply("/init?", {200, "application/json", R"({"status":1,"time":1005,"data":{"gameid":"3"}})"});
    bool called = false;
    TKNetWorkManager::shareManager()->post("/init?", {}, nullptr, [&](const ge::Value&) { called = true; },
                                           [](const ge::Value&) {});
    ASSERT_TRUE(server.waitForRequests(1));
    // The reply waits for the main queue.
    for (int i = 0; i < 100 && platform::URLSession::running() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(called);
    EXPECT_TRUE(drainUntil([&] { return called; }));
    EXPECT_EQ(PreservationData::loadNSStringValueWithKey("time").asString(), "5");
    // A time as decimal text, behind the local clock.
    server.reply("/init?", {200, "text/html", R"({"status":"1","time":"990"})"});
    ASSERT_TRUE(postAndWait("/init?", {}).succeeded);
    EXPECT_EQ(PreservationData::loadNSStringValueWithKey("time").asString(), "-10");
}

TEST_F(SdkReplies, AReplyWithoutANumericTimeLeavesTheStoredOffsetAlone) {
    PreservationData::saveNSStringValueWith("7", "time");
    for (const char* body : {R"({"status":1})", R"({"status":1,"time":{"s":1}})", R"({"status":1,"time":"soon"})",
                             R"([1,2,3])"}) {
        server.reply("/init?", {200, "application/json", body});
        Outcome outcome = postAndWait("/init?", {});
        EXPECT_TRUE(outcome.succeeded) << body;
        EXPECT_EQ(PreservationData::loadNSStringValueWithKey("time").asString(), "7") << body;
    }
}

TEST_F(SdkReplies, FailuresReachTheFailureHandlerWithTheParsedReplyOrNull) {
    TKNetWorkManager::setTimeoutInterval(0.5);
    struct Case {
        const char* what;
        CannedReply reply;
        bool expectBody;
    };
    const Case cases[] = {
        {"server error with JSON", {500, "application/json", R"({"status":0,"msg":"down"})"}, true},
        {"not found", {404, "application/json", R"({"status":0})"}, true},
        {"plain text", {200, "text/plain", R"({"status":1})"}, false},
        {"not JSON", {200, "application/json", "<html>oops"}, false},
        {"empty body", {200, "application/json", ""}, false},
        {"truncated", {200, "application/json", R"({"status":1,"pad":"xxxxxxxx"})", {}, true}, false},
        {"huge", {200, "application/json", "[" + std::string(9 << 20, ' ') + "]"}, false},
        {"slower than the time-out", {200, "application/json", R"({"status":1})", std::chrono::milliseconds(1500)},
         false},
    };
    for (const Case& c : cases) {
        server.reply("/pay/createOrder?", c.reply);
        auto started = std::chrono::steady_clock::now();
        Outcome outcome = postAndWait("/pay/createOrder?", {});
        EXPECT_TRUE(outcome.failed) << c.what;
        EXPECT_FALSE(outcome.succeeded) << c.what;
        EXPECT_EQ(!outcome.reply.isNull(), c.expectBody) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.what;
    }
    // Nobody listening.
    SdkSettings::set({"http://127.0.0.1:1", kSalt, kAppKey, kSigningKey});
    Outcome refused = postAndWait("/init?", {});
    EXPECT_TRUE(refused.failed);
    EXPECT_TRUE(refused.reply.isNull());
    // Missing handlers are skipped.
    SdkSettings::set({server.baseURL(), kSalt, kAppKey, kSigningKey});
    TKNetWorkManager::shareManager()->post("/pay/createOrder?", {}, nullptr, nullptr, nullptr);
    drainUntil([] { return platform::URLSession::running() == 0 && platform::MainQueue::shared().pending() == 0; });
}

// Plain http goes only to the loopback host, read as the transfer reads the
// address: user information that names the loopback host, or any at all,
// sends nothing.
TEST_F(SdkReplies, PlainHttpGoesOnlyToTheLoopbackHostTheTransferConnectsTo) {
    server.reply("/init?", {});
    const std::string port = server.baseURL().substr(server.baseURL().rfind(':') + 1);
    struct Case {
        std::string serverURL;
        bool sent;
    };
    const Case cases[] = {
        {server.baseURL(), true},
        {"http://localhost:" + port, true},
        {"http://127.0.0.1:1@example.invalid", false},
        {"http://127.0.0.1:" + port + "@example.invalid", false},
        {"http://player:secret@127.0.0.1:" + port, false},
        {"http://example.invalid", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverURL);
        const size_t before = server.received().size();
        SdkSettings::set({c.serverURL, kSalt, kAppKey, kSigningKey});
        Outcome outcome = postAndWait("/init?", {});
        EXPECT_EQ(outcome.succeeded, c.sent);
        EXPECT_EQ(outcome.failed, !c.sent);
        EXPECT_EQ(server.received().size(), before + (c.sent ? 1 : 0));
    }
}

// The session verifies TLS peers: a server whose certificate no authority
// signed is refused, whatever it answers.
TEST_F(SdkReplies, AServerCertificateNoAuthoritySignedIsRefused) {
    std::string dir = temp.str();
    runCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + dir +
               "/key.pem -out " + dir + "/cert.pem 2>/dev/null");
    std::string script = std::string(GE_SOURCE_DIR) + "/tests/sdk-operations/tls_server.py";
    std::string pid = runCommand("python3 " + script + " " + dir + "/cert.pem " + dir + "/key.pem " + dir +
                                 "/port >/dev/null 2>&1 & echo $!");
    std::string port;
    for (int i = 0; i < 500 && port.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        port = runCommand("cat " + dir + "/port 2>/dev/null");
    }
    ASSERT_FALSE(port.empty());
    std::string error = "(none)";
    bool done = false;
    platform::URLRequest request;
    request.method = "POST";
    request.url = "https://127.0.0.1:" + port + "/init?";
    platform::URLSession::dataTask(request, [&](const std::string&, const platform::HTTPURLResponse&,
                                                const std::string& message) {
        error = message;
        done = true;
    });
    EXPECT_TRUE(drainUntil([&] { return done; }));
    EXPECT_NE(error.find("certificate"), std::string::npos) << error;
    SdkSettings::set({"https://127.0.0.1:" + port, kSalt, kAppKey, kSigningKey});
    Outcome outcome = postAndWait("/init?", {});
    EXPECT_TRUE(outcome.failed);
    runCommand("kill " + pid);
}

TEST_F(SdkReplies, RequestsAndSignaturesLeaveNoCredentialInTheLog) {
    PreservationData::saveNSStringValueWith("app-key-SECRET", "appkey");
    PreservationData::saveNSStringValueWith("tk-SECRET", "TKToken");
    PreservationData::saveNSStringValueWith("uid-SECRET", "uid");
    server.reply("/character/report?", {});
    ge::test::LogCapture log;
    ASSERT_TRUE(postAndWait("/character/report?", {{"token", ge::Value("login-SECRET")}, {"role_id", ge::Value("r1")}})
                    .succeeded);
    SDKCategory::shareSingle()->pf = "pf-SECRET";
    SDKCategory::getPublicParameters();
    bool sawRequest = false;
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        EXPECT_EQ(line.find(kSalt), std::string::npos) << line;
        EXPECT_EQ(line.find(kAppKey), std::string::npos) << line;
        EXPECT_EQ(line.find("param="), std::string::npos) << line;
        sawRequest = sawRequest || line.find("sdk: canshu---") == 0;
    }
    EXPECT_TRUE(sawRequest);
    // The endpoint only, as every logged address: no query.
    EXPECT_TRUE(log.contains("sdk: url==" + server.baseURL() + "/character/report"));
    EXPECT_FALSE(log.contains("/character/report?"));
    SDKCategory::shareSingle()->pf.reset();
}

}  // namespace
}  // namespace sdktest

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "EngineTest.h"
#include "NetworkTestSupport.h"
#include "TestSupport.h"
#include "core/EngineSettings.h"
#include "core/Scheduler.h"
#include "core/RefPtr.h"
#include "network/CurlSupport.h"
#include "network/HttpClient.h"

using namespace ge;
using namespace ge::network;

namespace {

struct Outcome {
    bool called = false;
    bool onMainThread = false;
    bool succeed = false;
    int64_t code = 0;
    std::string body;
    std::string header;
    std::string error;
};

class HttpClientTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        files.write("hello.txt", "hello world");
    }
    void TearDown() override {
        EngineSettings::getInstance().resetToDefaults();
        test::EngineTest::TearDown();
    }

    // Sends one request and steps the main loop until its callback ran.
    Outcome send(HttpRequest::Type type, const std::string& url, const std::string& body = "",
                 std::vector<std::string> headers = {}) {
        Outcome outcome;
        auto* request = new HttpRequest();
        request->setRequestType(type);
        request->setUrl(url);
        request->setRequestData(body.data(), body.size());
        request->setHeaders(headers);
        std::thread::id mainThread = std::this_thread::get_id();
        request->setResponseCallback([&outcome, mainThread](HttpClient*, HttpResponse* response) {
            outcome.called = true;
            outcome.onMainThread = std::this_thread::get_id() == mainThread;
            outcome.succeed = response->isSucceed();
            outcome.code = response->getResponseCode();
            outcome.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
            outcome.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
            outcome.error = response->getErrorBuffer();
        });
        HttpClient::getInstance()->sendImmediate(request);
        request->release();
        EXPECT_TRUE(test::pumpUntil([&] { return outcome.called; }, 20)) << url;
        return outcome;
    }
    std::string requestLog() {
        return send(HttpRequest::Type::GET, peer.url("/stats")).body;
    }

    test::TempDir files;
    test::PeerProcess peer{{"http", files.str()}};
};

TEST_F(HttpClientTest, MethodsReachTheServerWithTheirBodies) {
    ASSERT_NE(peer.port(), 0);
    struct Case {
        HttpRequest::Type type;
        const char* path;
        std::string body;
        std::string expected;
    } cases[] = {
        {HttpRequest::Type::GET, "/hello.txt", "", "hello world"},
        {HttpRequest::Type::POST, "/echo", "a=1&b=2", "POST len=7 body=a=1&b=2"},
        {HttpRequest::Type::POST, "/echo", "", "POST len=0 body="},
        {HttpRequest::Type::PUT, "/echo", std::string("x\0y", 3), std::string("PUT len=3 body=x\0y", 18)},
        {HttpRequest::Type::PUT, "/echo", "", "PUT len=0 body="},
        {HttpRequest::Type::DELETE, "/echo", "ignored", "DELETE len=-1 body="},
    };
    for (const Case& c : cases) {
        Outcome outcome = send(c.type, peer.url(c.path), c.body);
        EXPECT_TRUE(outcome.succeed) << c.path;
        EXPECT_EQ(outcome.code, 200);
        EXPECT_EQ(outcome.body, c.expected);
        EXPECT_TRUE(outcome.error.empty());
        EXPECT_EQ(outcome.header.rfind("HTTP/1.", 0), 0u);
    }
}

TEST_F(HttpClientTest, StatusOutsideTwoHundredsFailsButKeepsTheBody) {
    for (int status : {404, 500, 301}) {
        Outcome outcome = send(HttpRequest::Type::GET, peer.url("/status/" + std::to_string(status)));
        EXPECT_FALSE(outcome.succeed);
        EXPECT_EQ(outcome.code, status);
        EXPECT_EQ(outcome.body, "status " + std::to_string(status));
        EXPECT_EQ(outcome.error, "");
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedForGetAndDeleteOnly) {
    Outcome get = send(HttpRequest::Type::GET, peer.url("/redirect/2/hello.txt"));
    EXPECT_TRUE(get.succeed);
    EXPECT_EQ(get.body, "hello world");
    // Every response of the chain left its header lines, in order.
    size_t first = get.header.find("HTTP/1.1 302");
    size_t second = get.header.find("HTTP/1.1 302", first + 1);
    size_t last = get.header.find("HTTP/1.1 200");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(second, last);
    EXPECT_NE(last, std::string::npos);

    Outcome post = send(HttpRequest::Type::POST, peer.url("/redirect/1/hello.txt"), "x");
    EXPECT_FALSE(post.succeed);
    EXPECT_EQ(post.code, 302);
    EXPECT_EQ(post.header.find("HTTP/1.1 200"), std::string::npos);
}

// The caller's header lines name it to the origin it asked: a redirect to
// another origin (another host, port or scheme) carries none of them, one
// from https to plain http is not followed, and the chain is cut at ten.
TEST_F(HttpClientTest, RedirectsKeepTheCallersHeadersWithItsOrigin) {
    test::PeerProcess far{{"http", files.str()}};
    const std::string farHeaders = "http://localhost:" + std::to_string(far.port()) + "/headers";
    const std::vector<std::string> secrets = {"X-Auth-Token: s1", "Authorization: Bearer s2", "Cookie: id=s3",
                                              "Proxy-Authorization: Basic s4", "X-Game: s5"};
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        Outcome sameOrigin = send(HttpRequest::Type::GET, peer.url("/goto/" + std::to_string(status) + "?" +
                                                                   peer.url("/headers")), "", secrets);
        EXPECT_TRUE(sameOrigin.succeed);
        for (const char* kept : {"s1", "s2", "s3", "s4", "s5"}) EXPECT_NE(sameOrigin.body.find(kept), std::string::npos) << kept;

        Outcome elsewhere = send(HttpRequest::Type::GET, peer.url("/goto/" + std::to_string(status) + "?" + farHeaders),
                                 "", secrets);
        EXPECT_TRUE(elsewhere.succeed) << elsewhere.error;
        EXPECT_NE(elsewhere.body.find("Host: localhost:"), std::string::npos) << elsewhere.body;
        for (const char* secret : {"s1", "s2", "s3", "s4", "s5"}) {
            EXPECT_EQ(elsewhere.body.find(secret), std::string::npos) << secret << " in " << elsewhere.body;
        }
    }
    // A DELETE keeps its method only to the same origin.
    Outcome deleted = send(HttpRequest::Type::DELETE, peer.url("/goto/307?" + farHeaders), "", secrets);
    EXPECT_FALSE(deleted.succeed);
    EXPECT_EQ(deleted.code, -1);
    EXPECT_NE(deleted.error.find("redirect not followed"), std::string::npos) << deleted.error;

    Outcome ten = send(HttpRequest::Type::GET, peer.url("/redirect/10/hello.txt"));
    EXPECT_TRUE(ten.succeed);
    EXPECT_EQ(ten.body, "hello world");
    Outcome eleven = send(HttpRequest::Type::GET, peer.url("/redirect/11/hello.txt"));
    EXPECT_FALSE(eleven.succeed);
    EXPECT_EQ(eleven.code, -1);
    EXPECT_EQ(eleven.body, "");
    EXPECT_EQ(send(HttpRequest::Type::GET, far.url("/stats")).body.find("DELETE"), std::string::npos);
}

TEST_F(HttpClientTest, AnHttpsRedirectToPlainHttpIsNotFollowed) {
    test::TempDir tls;
    ASSERT_TRUE(test::writeSelfSignedCertificate(tls.str()));
    test::PeerProcess secure{{"https", files.str(), tls.str() + "/cert.pem", tls.str() + "/key.pem"}};
    EngineSettings::getInstance().setString(kCaFileSetting, tls.str() + "/cert.pem");
    const std::string secureBase = "https://127.0.0.1:" + std::to_string(secure.port());
    // The secure peer itself answers.
    Outcome direct = send(HttpRequest::Type::GET, secureBase + "/hello.txt");
    ASSERT_TRUE(direct.succeed) << direct.error;
    Outcome downgraded = send(HttpRequest::Type::GET, secureBase + "/goto/302?" + peer.url("/headers"), "",
                              {"X-Auth-Token: s1"});
    EXPECT_FALSE(downgraded.succeed);
    EXPECT_EQ(downgraded.code, -1);
    EXPECT_NE(downgraded.error.find("https to plain http"), std::string::npos) << downgraded.error;
    EXPECT_EQ(requestLog().find("/headers"), std::string::npos);
}

TEST_F(HttpClientTest, HeaderLinesAreSent) {
    Outcome outcome = send(HttpRequest::Type::POST, peer.url("/echo"), "abc",
                           {"Content-Type: text/plain", "X-Game: 1"});
    EXPECT_TRUE(outcome.succeed);
    EXPECT_EQ(outcome.body, "POST len=3 body=abc x-game=1");
}

TEST_F(HttpClientTest, RequestWithoutMethodSendsNothingAndFails) {
    Outcome outcome = send(HttpRequest::Type::NONE, peer.url("/never"));
    EXPECT_TRUE(outcome.called);
    EXPECT_FALSE(outcome.succeed);
    EXPECT_EQ(outcome.code, -1);
    EXPECT_TRUE(outcome.body.empty());
    EXPECT_TRUE(outcome.header.empty());
    EXPECT_NE(requestLog().find("requests=GET /stats"), 0u);
    EXPECT_EQ(requestLog().find("/never"), std::string::npos);
}

TEST_F(HttpClientTest, CallbackRunsOnTheMainThreadInALaterUpdate) {
    bool called = false;
    bool onMain = false;
    std::thread::id mainThread = std::this_thread::get_id();
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(peer.url("/hello.txt"));
    request->setResponseCallback([&](HttpClient*, HttpResponse*) {
        called = true;
        onMain = std::this_thread::get_id() == mainThread;
    });
    HttpClient::getInstance()->sendImmediate(request);
    request->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(called);  // nothing runs without a scheduler update
    EXPECT_TRUE(test::pumpUntil([&] { return called; }));
    EXPECT_TRUE(onMain);
}

class Receiver : public Ref {
public:
    void onResponse(HttpClient* client, HttpResponse* response) {
        clientSeen = client;
        code = response->getResponseCode();
        tag = response->getHttpRequest()->getTag();
    }
    HttpClient* clientSeen = nullptr;
    int64_t code = 0;
    std::string tag;
};

TEST_F(HttpClientTest, TargetAndSelectorReceiveTheResponseAndAreReleased) {
    auto* receiver = new Receiver();
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(peer.url("/hello.txt"));
    request->setTag("t1");
    request->setResponseCallback(receiver, static_cast<SEL_HttpResponse>(&Receiver::onResponse));
    EXPECT_EQ(receiver->getReferenceCount(), 2u);
    HttpClient::getInstance()->sendImmediate(request);
    request->release();
    EXPECT_TRUE(test::pumpUntil([&] { return receiver->code != 0; }));
    EXPECT_EQ(receiver->clientSeen, HttpClient::getInstance());
    EXPECT_EQ(receiver->tag, "t1");
    EXPECT_EQ(receiver->getReferenceCount(), 1u);  // the request is gone
    receiver->release();
}

TEST_F(HttpClientTest, BrokenPeersGiveCleanFailures) {
    std::string refusedUrl = "http://127.0.0.1:1/x";
    struct Case {
        std::string url;
        int64_t code;
    } cases[] = {
        {peer.url("/garbage"), -1},
        {peer.url("/lie"), 200},  // the status came, the body fell short
        {refusedUrl, -1},
        {"file:///etc/passwd", -1},  // only http and https
    };
    for (const Case& c : cases) {
        Outcome outcome = send(HttpRequest::Type::GET, c.url);
        EXPECT_FALSE(outcome.succeed) << c.url;
        EXPECT_FALSE(outcome.error.empty()) << c.url << " code " << outcome.code;
        if (c.code == -1) {
            EXPECT_EQ(outcome.code, -1) << c.url;
        }
    }
}

TEST_F(HttpClientTest, UrlThatLibcurlRefusesFailsWithoutATransfer) {
    Outcome outcome = send(HttpRequest::Type::GET, "not a url");
    EXPECT_FALSE(outcome.succeed);
    EXPECT_EQ(outcome.code, -1);
}

TEST_F(HttpClientTest, ResponsesPastTheSizeBoundFail) {
    files.write("big.bin", std::string(4096, 'x'));
    EngineSettings::getInstance().setString(kMaxResponseBytesSetting, "1000");
    Outcome outcome = send(HttpRequest::Type::GET, peer.url("/big.bin"));
    EXPECT_FALSE(outcome.succeed);
    EXPECT_LE(outcome.body.size(), 1000u);
    EngineSettings::getInstance().setString(kMaxResponseBytesSetting, "4096");
    EXPECT_TRUE(send(HttpRequest::Type::GET, peer.url("/big.bin")).succeed);
}

TEST_F(HttpClientTest, TlsPeersAreVerified) {
    test::TempDir tls;
    test::TlsPeer server(tls.str());
    ASSERT_NE(server.port(), 0);
    std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
    Outcome refused = send(HttpRequest::Type::GET, url);
    EXPECT_FALSE(refused.succeed);
    EXPECT_EQ(refused.code, -1);
    EXPECT_FALSE(refused.error.empty());

    EngineSettings::getInstance().setString(kCaFileSetting, server.caFile());
    Outcome trusted = send(HttpRequest::Type::GET, url);
    EXPECT_TRUE(trusted.succeed) << trusted.error;
    EXPECT_EQ(trusted.code, 200);
}

// The engine ending while requests are under way: their threads are stopped
// and joined with it, no callback runs, and the requests, their targets and
// the scheduler are let go then and there, not left to a dead queue.
TEST_F(HttpClientTest, TheEngineEndingStopsTheRequestsUnderWay) {
    auto* receiver = new Receiver();
    bool called = false;
    auto* slow = new HttpRequest();
    slow->setRequestType(HttpRequest::Type::GET);
    slow->setUrl(peer.url("/delay/600/hello.txt"));
    slow->setResponseCallback(receiver, static_cast<SEL_HttpResponse>(&Receiver::onResponse));
    auto* posted = new HttpRequest();
    posted->setRequestType(HttpRequest::Type::POST);
    posted->setUrl(peer.url("/delay/600/hello.txt"));
    posted->setRequestData("body", 4);
    posted->setResponseCallback([&called](HttpClient*, HttpResponse*) { called = true; });
    HttpClient::getInstance()->sendImmediate(slow);
    HttpClient::getInstance()->sendImmediate(posted);
    slow->release();
    posted->release();
    Scheduler* scheduler = director->getScheduler();
    scheduler->retain();
    test::pumpFor(0.2);
    test::resetEngine();
    // Both answers come within 0.8 s of the start: a thread left running
    // would have posted its callback by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(receiver->getReferenceCount(), 1u);  // the request is gone
    EXPECT_EQ(scheduler->getReferenceCount(), 1u);  // no task of ours waits in it
    EXPECT_EQ(receiver->code, 0);
    EXPECT_FALSE(called);
    scheduler->release();
    receiver->release();
}

TEST_F(HttpClientTest, NullRequestIsIgnored) {
    HttpClient::getInstance()->sendImmediate(nullptr);
    test::pumpFor(0.05);
}

}  // namespace

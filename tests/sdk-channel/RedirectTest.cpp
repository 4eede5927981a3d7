// Redirects answered by the SDK's own server on 127.0.0.1, through every
// road a request takes (both SDKs' transports, the store's receipt check,
// the icons, the web view): a target the transport rule refuses, or one that
// would carry the request's body to another origin, receives nothing. A
// second local server stands for the far host and is judged by what it
// receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ChannelServerFixture.h"
#include "channel/net/NetWorkManager.h"
#include "foundation/MainQueue.h"
#include "foundation/URLSession.h"
#include "operations/core/SdkSettings.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/pay/YMApplePay.h"
#include "store/Store.h"
#include "views/Controls.h"
#include "views/ImageLoader.h"

using namespace channeltest;

namespace {

constexpr const char* kToken = "tok-redirect-7f3a";

// One road to the server: sends a request carrying kToken (in its body when
// it has one) to the server at `base` ("http://127.0.0.1:<port>/sdkapiv3/")
// and answers whether it has ended, whatever the outcome.
struct Road {
    const char* name;
    bool posts;  // a POST (the others GET)
    std::function<std::function<bool()>(const std::string& base)> send;
};

// A flag that a completion sets, and the question whether it is set.
struct Ended {
    std::shared_ptr<bool> flag = std::make_shared<bool>(false);
    std::function<void()> set() const {
        return [f = flag] { *f = true; };
    }
    std::function<bool()> asked() const {
        return [f = flag] { return *f; };
    }
};

std::pair<ks_net::Success, ks_net::Failure> channelOutcome(const Ended& ended) {
    return {[set = ended.set()](const std::optional<ge::Value>&) { set(); },
            [set = ended.set()](const std::string&) { set(); }};
}

void useChannelServer(const std::string& base) {
    ChannelSettings settings = ChannelSettings::current();
    settings.serverURL = base;
    ChannelSettings::set(settings);
}

// The roads; the web views they open stay in `views` until the test ends.
std::vector<Road> roads(std::vector<ge::RefPtr<platform::ui::WebView>>& views) {
    const ge::ValueMap parameters{{"page", ge::Value(1)}, {"token", ge::Value(kToken)}};
    return {
        {"channel: scrambled post", true,
         [=](const std::string& base) {
             useChannelServer(base);
             Ended ended;
             auto [success, failure] = channelOutcome(ended);
             NetWorkManager::sharedInstance()->PostCouponURL("login/dologin", parameters, success, failure);
             return ended.asked();
         }},
        {"channel: form post", true,
         [=](const std::string& base) {
             useChannelServer(base);
             Ended ended;
             auto [success, failure] = channelOutcome(ended);
             ZOQSdpNetTool::sharedTool()->PostWithURLString("Mynews/listnews", parameters, success, failure);
             return ended.asked();
         }},
        {"channel: gzip post", true,
         [=](const std::string& base) {
             Ended ended;
             auto [success, failure] = channelOutcome(ended);
             ZOQNetTool::sharedInstance()->POST(base + "Index/plain", parameters, success, failure);
             return ended.asked();
         }},
        {"operations: enveloped post", true,
         [=](const std::string& base) {
             SdkSettings settings = SdkSettings::current();
             settings.serverURL = base.substr(0, base.size() - 1);
             SdkSettings::set(settings);
             Ended ended;
             TKNetWorkManager::shareManager()->post(
                 "/v1/game/userinfo?", parameters, nullptr, [set = ended.set()](const ge::Value&) { set(); },
                 [set = ended.set()](const ge::Value&) { set(); });
             return ended.asked();
         }},
        {"store: receipt check", true,
         [=](const std::string& base) {
             SdkSettings settings = SdkSettings::current();
             settings.storeVerifyURL = base.substr(0, base.size() - 1);
             SdkSettings::set(settings);
             platform::store::Store::shared().setReceipt(std::string("receipt-") + kToken);
             auto transaction =
                 ge::RefPtr<platform::store::PaymentTransaction>::adopt(new platform::store::PaymentTransaction());
             YMApplePay::shareIAPManager()->resetForTesting();
             YMApplePay::shareIAPManager()->verifyPurchaseWithPaymentTransaction(transaction.get(), false);
             // It ends with code 3 (not verified) or 4 (verified).
             return std::function<bool()>([] { return YMApplePay::shareIAPManager()->PayisSuccess() >= 3; });
         }},
        {"icons", false,
         [=](const std::string& base) {
             static int icon = 0;
             Ended ended;
             platform::ui::ImageLoader::shared().load(base + "icons/" + std::to_string(++icon) + ".png",
                                                      [set = ended.set()](platform::ui::Image*) { set(); });
             return ended.asked();
         }},
        {"web view", true,
         [=, &views](const std::string& base) {
             auto view = platform::ui::WebView::create();
             views.push_back(view);
             Ended ended;
             view->setLoadObservers(nullptr, [set = ended.set()](bool, const std::string&) { set(); });
             platform::URLRequest request;
             request.method = "POST";
             request.url = base + "h5pay/order";
             request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
             request.body = std::string("page=1&token=") + kToken;
             view->loadRequest(request);
             return ended.asked();
         }},
    };
}

class RedirectTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        ASSERT_TRUE(far.listening());
        SdkSettings::set({server.baseURL(), "qwertyui", "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6",
                          "c2lnbmluZyBjb25zdGFudCBvZiB0aGUgdGVzdHMhIQ="});
        TKNetWorkManager::setTimeoutInterval(5.0);
        NetWorkManager::setTimeoutInterval(5.0);
        platform::store::Store::shared().reset();
        YMApplePay::shareIAPManager()->resetForTesting();
    }
    void TearDown() override {
        settle();
        YMApplePay::shareIAPManager()->resetForTesting();
        platform::store::Store::shared().reset();
        platform::ui::ImageLoader::shared().reset();
        TKNetWorkManager::setTimeoutInterval(60.0);
        SdkSettings::reset();
        views.clear();
        ServerFixture::TearDown();
    }

    // Sends through the road and waits until it has ended.
    bool sendThrough(const Road& road, const std::string& base) {
        const bool done = drainUntil(road.send(base));
        settle();
        return done;
    }

    // The far host: a second local server that the redirects aim at.
    LocalChannelServer far;
    std::vector<ge::RefPtr<platform::ui::WebView>> views;
};

TEST_F(RedirectTest, EveryRoadFollowsOnlyTheRedirectsTheTransportRuleAllows) {
    enum class Arrives { Never, AsGetWithoutTheBody, OnlyWhenThereIsNoBody };
    const std::string farPort = std::to_string(far.port());
    struct Case {
        const char* name;
        int status;
        std::string target;
        Arrives arrives;
    } cases[] = {
        {"plain http to a remote host", 307, "http://0.0.0.0:" + farPort + "/sdkapiv3/far", Arrives::Never},
        {"plain http to a remote host, as a GET", 302, "http://0.0.0.0:" + farPort + "/sdkapiv3/far", Arrives::Never},
        {"user information", 307, "http://player:secret@127.0.0.1:" + farPort + "/sdkapiv3/far", Arrives::Never},
        {"another scheme", 302, "ftp://127.0.0.1:" + farPort + "/sdkapiv3/far", Arrives::Never},
        {"the method and body to another origin", 307, "http://127.0.0.1:" + farPort + "/sdkapiv3/far",
         Arrives::OnlyWhenThereIsNoBody},
        {"see other, to another origin", 303, "http://127.0.0.1:" + farPort + "/sdkapiv3/far",
         Arrives::AsGetWithoutTheBody},
    };
    for (const Road& road : roads(views)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road.name) + " / " + c.name);
            server.answerPrefixWith("", [status = c.status, target = c.target](const ChannelRequest&) {
                return ChannelReply::redirect(status, target);
            });
            far.clear();
            ASSERT_TRUE(sendThrough(road, server.baseURL()));
            EXPECT_FALSE(server.received().empty()) << "the road reached the server";
            const bool arrives = c.arrives == Arrives::AsGetWithoutTheBody ||
                                 (c.arrives == Arrives::OnlyWhenThereIsNoBody && !road.posts);
            std::vector<ChannelRequest> reached = far.received();
            if (!arrives) {
                EXPECT_TRUE(reached.empty()) << reached.size() << " request(s) reached the far host: "
                                             << (reached.empty() ? "" : reached[0].method + " " + reached[0].body);
                continue;
            }
            ASSERT_EQ(reached.size(), 1u);
            EXPECT_EQ(reached[0].method, "GET");
            EXPECT_TRUE(reached[0].body.empty());
            EXPECT_EQ(reached[0].body.find(kToken), std::string::npos);
            server.clear();
        }
        server.clear();
    }
}

// A redirect is a navigation of the web view's own: its policy is asked
// about the target, which the page's address then names; one it refuses
// receives nothing.
TEST_F(RedirectTest, TheWebViewPutsEachRedirectToItsPolicy) {
    const std::string target = far.baseURL() + "far";
    server.reply("h5pay/order", ChannelReply::redirect(302, target));
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "refused");
        far.clear();
        far.reply("far", ChannelReply::bytes("<html>far</html>"));
        auto view = platform::ui::WebView::create();
        std::vector<std::string> asked;
        view->setNavigationPolicy([&](const std::string& url) {
            asked.push_back(url);
            return allowed || url != target;
        });
        bool ended = false;
        view->setLoadObservers(nullptr, [&](bool, const std::string&) { ended = true; });
        platform::URLRequest request;
        request.url = server.baseURL() + "h5pay/order";
        view->loadRequest(request);
        ASSERT_TRUE(drainUntil([&] { return ended; }));
        settle();
        EXPECT_EQ(asked, (std::vector<std::string>{request.url, target}));
        EXPECT_EQ(far.received().size(), allowed ? 1u : 0u);
        EXPECT_EQ(view->pageURL(), allowed ? target : "");
        view->setLoadObservers(nullptr, nullptr);
        view->setNavigationPolicy(nullptr);
    }

    // A payment page's redirect to an app's scheme reaches the policy,
    // which hands it to the app.
    server.reply("h5pay/order", ChannelReply::redirect(302, "alipays://platformapi/startapp?x=1"));
    auto view = platform::ui::WebView::create();
    std::vector<std::string> asked;
    view->setNavigationPolicy([&](const std::string& url) {
        asked.push_back(url);
        return url.rfind("alipays:", 0) != 0;
    });
    bool ended = false;
    view->setLoadObservers(nullptr, [&](bool, const std::string&) { ended = true; });
    platform::URLRequest request;
    request.url = server.baseURL() + "h5pay/order";
    view->loadRequest(request);
    ASSERT_TRUE(drainUntil([&] { return ended; }));
    EXPECT_EQ(asked.back(), "alipays://platformapi/startapp?x=1");
    view->setLoadObservers(nullptr, nullptr);
    view->setNavigationPolicy(nullptr);
}

// From an https server, a redirect to plain http on a remote host is not
// followed: nothing leaves in clear.
TEST_F(RedirectTest, AnHttpsServersRedirectDoesNotDowngradeToPlainHttp) {
    const std::string dir = temp.str();
    const std::string script =
        "cd '" + dir + "' && "
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=redirect-test-ca -keyout ca.key -out ca.pem && "
        "openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr && "
        "printf 'subjectAltName=IP:127.0.0.1\\n' > san.txt && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.txt "
        "-out server.pem";
    ASSERT_EQ(runCommand("(" + script + ") >/dev/null 2>&1").status, 0);
    LocalChannelServer tls(dir + "/server.pem", dir + "/server.key");
    ASSERT_TRUE(tls.listening());
    ChannelSettings settings = ChannelSettings::current();
    settings.certificateAuthorities = dir + "/ca.pem";
    ChannelSettings::set(settings);
    const std::string farPort = std::to_string(far.port());
    for (int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        tls.answerPrefixWith("", [status, farPort](const ChannelRequest&) {
            return ChannelReply::redirect(status, "http://0.0.0.0:" + farPort + "/sdkapiv3/far");
        });
        far.clear();
        for (const Road& road : roads(views)) {
            if (std::string(road.name).rfind("channel:", 0) != 0) continue;  // the roads that trust the test's authority
            SCOPED_TRACE(road.name);
            ASSERT_TRUE(sendThrough(road, tls.baseURL()));
        }
        EXPECT_FALSE(tls.received().empty());
        EXPECT_TRUE(far.received().empty());
        tls.clear();
    }
}

// The redirect rules of the session itself: the chain is cut at the limit,
// a redirect keeps the method and body only to the same origin, and the
// caller's header lines (whatever their names) go only to the same origin.
TEST(Redirects, WhatEachStatusMakesOfTheRequest) {
    platform::URLRequest post;
    post.method = "POST";
    post.url = "http://127.0.0.1:8000/pay";
    post.headers = {{"Content-Type", "text/plain"}, {"X-Game-Auth", "1"}, {"X-Api-Key", "2"}};
    post.body = "token=1";
    struct Case {
        long status;
        const char* target;
        const char* method;  // nullptr: refused
        bool keepsBody;
        bool keepsHeaders;
    } cases[] = {
        {301, "https://pay.example/a", "GET", false, false},
        {302, "https://pay.example/a", "GET", false, false},
        {303, "https://pay.example/a", "GET", false, false},
        {302, "http://127.0.0.1:8000/b", "GET", false, true},
        {307, "http://127.0.0.1:8000/again", "POST", true, true},
        {308, "http://127.0.0.1:8000/again", "POST", true, true},
        {307, "http://127.0.0.1:8001/again", nullptr, false, false},
        {308, "https://127.0.0.1:8000/again", nullptr, false, false},
        {307, "http://localhost:8000/again", nullptr, false, false},
        {300, "https://pay.example/a", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.target);
        std::string refusal;
        std::optional<platform::URLRequest> next = platform::redirectedRequest(post, c.status, c.target, &refusal);
        if (!c.method) {
            EXPECT_FALSE(next);
            EXPECT_FALSE(refusal.empty());
            continue;
        }
        ASSERT_TRUE(next) << refusal;
        EXPECT_EQ(next->url, c.target);
        EXPECT_EQ(next->method, c.method);
        EXPECT_EQ(next->body, c.keepsBody ? post.body : "");
        auto carries = [&](const char* name) {
            return std::any_of(next->headers.begin(), next->headers.end(),
                               [name](const auto& h) { return h.first == name; });
        };
        EXPECT_EQ(carries("Content-Type"), c.keepsBody);
        EXPECT_EQ(carries("X-Game-Auth"), c.keepsHeaders);
        EXPECT_EQ(carries("X-Api-Key"), c.keepsHeaders);
    }
}

// A redirect tells its target the referrer again under the same rule: the
// origin at most, nothing from https to plain http.
TEST(Redirects, TheReferrerIsToldAgainToEachTarget) {
    platform::URLRequest page;
    page.url = "https://pay.example/order?user=u1&sign=s1";
    page.headers = {{"Referer", "https://shop.example/cart?user=u1&sign=s1"}};
    struct Case {
        const char* target;
        const char* referrer;  // nullptr: none
    } cases[] = {
        {"https://other.example/a", "https://shop.example/"},
        {"https://pay.example/b", "https://shop.example/"},
        {"http://127.0.0.1:8000/plain", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string refusal;
        std::optional<platform::URLRequest> next = platform::redirectedRequest(page, 302, c.target, &refusal);
        ASSERT_TRUE(next) << refusal;
        std::optional<std::string> told;
        for (const auto& header : next->headers) {
            if (header.first == "Referer") told = header.second;
        }
        if (c.referrer) {
            EXPECT_EQ(told, std::optional<std::string>(c.referrer));
        } else {
            EXPECT_FALSE(told) << *told;
        }
    }
}

TEST_F(RedirectTest, AChainEndsAtTheLimit) {
    // Every request of the path is sent back to itself.
    server.answerPrefixWith("", [target = server.baseURL() + "loop"](const ChannelRequest&) {
        return ChannelReply::redirect(302, target);
    });
    platform::URLRequest request;
    request.url = server.baseURL() + "loop";
    std::string error;
    bool ended = false;
    platform::URLSession::dataTask(request, [&](const std::string&, const platform::HTTPURLResponse&,
                                                const std::string& e) {
        error = e;
        ended = true;
    });
    ASSERT_TRUE(drainUntil([&] { return ended; }));
    EXPECT_EQ(error, "too many redirects");
    EXPECT_EQ(server.received().size(), size_t(platform::URLSession::kMaxRedirects) + 1);
}

// Whatever the server writes as the target, the transfer ends: a target
// that is no address ends the chain with the redirect as the reply, and none
// reaches the far host.
TEST_F(RedirectTest, MangledTargetsEndTheTransfer) {
    const std::string farPort = std::to_string(far.port());
    const std::string good = "http://0.0.0.0:" + farPort + "/sdkapiv3/far";
    std::vector<std::string> targets = {"", " ", "/", "//", "http://", "http://[::1", "%zz", "?", "#",
                                        "javascript:alert(1)", "data:text/html,x", "\\0.0.0.0:" + farPort,
                                        "http://0.0.0.0:" + farPort + std::string(70000, 'a'),
                                        "http:0.0.0.0:" + farPort + "/sdkapiv3/far", "HTTP://0.0.0.0:" + farPort,
                                        "//0.0.0.0:" + farPort + "/sdkapiv3/far"};
    for (size_t cut = 1; cut < good.size(); cut += 3) targets.push_back(good.substr(0, cut));
    for (size_t at = 0; at < good.size(); at += 2) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
        targets.push_back(flipped);
    }
    for (const std::string& target : targets) {
        SCOPED_TRACE(target.substr(0, 80));
        server.answerPrefixWith("", [target](const ChannelRequest&) { return ChannelReply::redirect(307, target); });
        platform::URLRequest request;
        request.method = "POST";
        request.url = server.baseURL() + "mangled";
        request.body = std::string("token=") + kToken;
        request.timeoutInterval = 5;
        bool ended = false;
        platform::URLSession::dataTask(request, [&](const std::string&, const platform::HTTPURLResponse&,
                                                    const std::string&) { ended = true; });
        ASSERT_TRUE(drainUntil([&] { return ended; }));
    }
    settle();
    EXPECT_TRUE(far.received().empty());
}

}  // namespace

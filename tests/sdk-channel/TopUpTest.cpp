// The web payment page, its progress line, and the user centre's two
// top-up screens against the local channel server: amounts chosen and
// typed, Alipay paid in the payment app, WeChat Pay on a pushed web page
// requested with the platform's referrer.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "ChannelPayments.h"
#include "ChannelServerFixture.h"
#include "app/NotificationCenter.h"
#include "app/PaymentApp.h"
#include "app/SystemApplication.h"
#include "channel/account/KSBaseVC.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/core/KestroSDK.h"
#include "channel/pay/KSPayPlug.h"
#include "channel/pay/KSWebPayVC.h"
#include "channel/usercentre/KSSuPtbVC.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"

using namespace channeltest;
namespace ui = platform::ui;

namespace {

// Runs the payment screens in a simulated window against local servers, a simulated payment app
// and a clock the tests move by hand. A payment result travels from KestroSDK::handleOpenURL
// through the hook set in SetUp to KSPayPlug and on to the screen that ordered, which then asks
// the server about its order. Web payments end through the page's opener instead, woken by the
// notification that the app is active again. Much of this state lives in shared objects, so it is
// reset before and after each test. Waiting goes through until(), which moves the clock while it
// drains the main queue.
constexpr const char* kScheme = "KestroAliPayScheme77";

// Returns a readable marker in place of a missing value, so a failed comparison says whether the
// whole parameter set or just the key was absent.
std::string param(const ChannelRequest& request, const std::string& key) {
    if (!request.parameters) return "(no parameters)";
    auto found = request.parameters->find(key);
    return found == request.parameters->end() ? "(absent)" : found->second.asString();
}

ChannelReply page(const std::string& body) {
    ChannelReply reply = ChannelReply::bytes("<html><body>" + body + "</body></html>");
    // Marks the reply as HTML, so that the web view treats it as a page and runs a script inside
    // it.
    reply.contentType = "text/html";
    return reply;
}

class TopUpTest : public ServerFixture {
protected:
    void SetUp() override {
        // The base fixture comes first, because the lines below already use its server and write
        // into its bundle.
        ServerFixture::SetUp();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::PaymentApp::shared().reset();
        KSPayPlug::sharedInstance()->reset();
        KestroSDK::modules() = {};
        // Connects the SDK's entry point with the payment plug. Without this hook a result URL
        // given to handleOpenURL would not reach the screen that waits for it. It is set after the
        // modules are emptied, which would otherwise wipe it.
        KestroSDK::modules().processPaymentResult = [](const std::string& url) {
            KSPayPlug::sharedInstance()->processResultURL(url);
        };
        // These values return in later checks: the app id 5 in the balance request, and the game
        // id 77 at the end of the payment scheme.
        writeBundle("KS.plist", plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}, {"KESTRO_AGENT", "a3"}}));
        ShareVale::sharedInstance()->setUserName(std::string("player"));
        window = ui::Window::create({0, 0, 375, 667});
        window->setRootViewController(ui::ViewController::create().get());
        window->makeKeyAndVisible();
        // A default answer for the WeChat page; tests that clear the server register it again.
        server.answerPrefixWith("wxpage/", [](const ChannelRequest&) { return page("微信支付"); });
    }
    void TearDown() override {
        // Requests are stopped first and the main queue is drained afterwards, so a late
        // completion runs while the screens still exist. Only then are the navigation controller
        // and the window let go, and the server's fixture is taken down last.
        platform::URLSession::cancelAllAndWait();
        ui::Application::shared().reset();
        platform::MainQueue::shared().drain();
        ui::Clock::shared().reset();
        KSPayPlug::sharedInstance()->reset();
        KestroSDK::modules() = {};
        platform::PaymentApp::shared().reset();
        navigation = nullptr;
        window = nullptr;
        ServerFixture::TearDown();
    }
    bool until(const std::function<bool()>& done) {
        return drainUntil([&] {
            // Each poll moves the clock by 0.02 s, so timers, toasts and animations go on while a
            // reply is awaited. With drainUntil alone that clock would stand still.
            driver.advance(0.02);
            return done();
        });
    }
    // A screen at the root of a navigation controller in the game's window.
    template <class Screen>
    Screen* show(ge::RefPtr<Screen> screen) {
        // The navigation controller kept in the fixture holds the screen, so the returned pointer
        // is good until the next show() or the teardown, unless the caller keeps a reference of
        // its own.
        navigation = KSNavigationController::create(screen.get());
        driver.present(navigation.get());
        driver.pass();
        return screen.get();
    }
    KSWebPayVC* pushedPage() const {
        // Gives null both when nothing is shown and when the top screen is not a web payment page,
        // so it can be polled while a push is awaited.
        return navigation ? dynamic_cast<KSWebPayVC*>(navigation->topViewController()) : nullptr;
    }

    ui::ViewDriver driver;
    ge::RefPtr<ui::Window> window;
    ge::RefPtr<KSNavigationController> navigation;
};

TEST_F(TopUpTest, TheWebPaymentPageLoadsWithTheReferrerAndClosesOnlyThroughItsOpener) {
    for (bool wechat : {true, false}) {
        SCOPED_TRACE(wechat);
        server.clear();
        // The page is held back until the test has seen the load under way.
        auto release = std::make_shared<std::promise<void>>();
        // A shared future can be copied into the handler and waited on more than once, should the
        // page be requested again.
        std::shared_future<void> released = release->get_future().share();
        server.answerPrefixWith("wxpage/", [released](const ChannelRequest&) {
            // The wait ends after ten seconds at the latest, so the server is not held forever if
            // the release does not come.
            released.wait_for(std::chrono::seconds(10));
            return page("微信支付");
        });
        // From here on the name page means the screen and hides the helper function; the handler
        // above was written before it and still calls the function.
        ge::RefPtr<KSWebPayVC> page = ui::make<KSWebPayVC>();
        // The query holds Chinese characters, so the load also shows that the page copes with an
        // address that is not plain ASCII.
        page->url = server.baseURL() + "wxpage/1?name=支付";
        page->isGFWXH5 = wechat;
        int closes = 0;
        page->webViewCallBack = [&closes](KSWebPayVC*) { ++closes; };
        show(page);
        // The reply is still held back, so this check cannot lose a race against a fast load.
        EXPECT_TRUE(page->isAnimating());
        release->set_value();
        ASSERT_TRUE(until([&] { return !page->isAnimating(); }));
        const auto received = server.received();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].path, "wxpage/1");
        // With isGFWXH5 set the page sends a referrer made of the host followed by "://"; without
        // it the header is empty.
        EXPECT_EQ(received[0].referer, wechat ? "127.0.0.1://" : "");
        EXPECT_NE(page->webView()->pageBody().find("微信支付"), std::string::npos);
        // The back button and each return to the foreground ask the opener.
        ASSERT_TRUE(driver.tap(driver.find("KS_nav_back")));
        platform::NotificationCenter::defaultCenter().post("UIApplicationDidBecomeActiveNotification");
        // One tap and one notification make two calls. The page must still be on top afterwards,
        // because closing it is left to the callback, which here merely counts.
        EXPECT_EQ(closes, 2);
        EXPECT_EQ(pushedPage(), page.get());
        navigation->dismissViewController(false);
        driver.pass();
    }

    // A page that does not load leaves the indicator turning.
    ge::RefPtr<KSWebPayVC> broken = ui::make<KSWebPayVC>();
    broken->url = server.baseURL() + "nothing-here";
    // The capture has to exist before the page is shown, or the failure could be logged unseen.
    // The log line is what the test waits for, since the indicator gives no sign of a failed load.
    ge::test::LogCapture log;
    show(broken);
    ASSERT_TRUE(until([&] { return log.contains("加载失败"); }));
    EXPECT_TRUE(broken->isAnimating());
}

// A payment page whose address carries the player's name, the order and
// its signature, and whose script sends the view on: the next page learns
// the leaving page's origin at most, on another host or on the same (a
// redirect could take the request on to any host), and from https to plain
// http nothing. Judged by the header each local listener received.
TEST_F(TopUpTest, APageLeftByScriptTellsTheNextPageItsOriginAtMost) {
    const std::string dir = temp.str();
    // Makes a throwaway authority and a server certificate signed by it. The certificate names
    // both the loopback address and localhost, because the secure listener is reached under both
    // and the host check needs a match each time.
    const std::string script =
        "cd '" + dir + "' && "
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=referrer-test-ca -keyout ca.key -out ca.pem && "
        "openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr && "
        "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > san.txt && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.txt "
        "-out server.pem";
    // The parentheses put the whole chain under one redirection, and the && links let the first
    // failing command decide the status.
    ASSERT_EQ(runCommand("(" + script + ") >/dev/null 2>&1").status, 0);
    LocalChannelServer secure(dir + "/server.pem", dir + "/server.key");
    LocalChannelServer other;  // another host: reached as "localhost"
    ASSERT_TRUE(secure.listening());
    ASSERT_TRUE(other.listening());
    // Copies the current settings and changes the authority file alone, before the first https
    // load, which would otherwise reject the new certificate.
    ChannelSettings settings = ChannelSettings::current();
    settings.certificateAuthorities = dir + "/ca.pem";
    ChannelSettings::set(settings);

    // An origin is scheme, host and port with a closing slash. Ports are taken from the running
    // listeners, so the expected headers are built here and not written as constants.
    const std::string plainOrigin = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    const std::string secureOrigin = "https://127.0.0.1:" + std::to_string(secure.port()) + "/";
    const std::string otherPlain = "http://localhost:" + std::to_string(other.port()) + "/sdkapiv3/";
    // This is the secure listener under its other name. To a browser the two names are different
    // hosts, though one server answers both. The path is spelled out up to the part the listener
    // strips, so it records plain "next".
    const std::string secureByName = "https://localhost:" + std::to_string(secure.port()) + "/sdkapiv3/";
    // payPage serves the page being left and receiver is the listener whose header is judged; they
    // can be the same server, as in the second and third cases.
    struct Case {
        const char* name;
        LocalChannelServer* payPage;
        std::string target;
        LocalChannelServer* receiver;
        std::string referer;
    };
    // Taking the first case as an example, the full address with h5/7 and its query must shrink to
    // scheme, host and port. In the last case even that must go, since the step leads from https
    // down to http.
    const Case cases[] = {
        {"http to another host", &server, otherPlain + "next", &other, plainOrigin},
        {"http to the same page's host", &server, server.baseURL() + "next", &server, plainOrigin},
        {"https to another https host", &secure, secureByName + "next", &secure, secureOrigin},
        {"https to plain http", &secure, otherPlain + "next", &other, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three listeners start empty, because receivers come up again: a "next" left from the
        // first case would end the wait of the fourth at once.
        for (LocalChannelServer* listener : {&server, &secure, &other}) {
            listener->clear();
            listener->answerPrefixWith("next", [](const ChannelRequest&) { return page("next"); });
        }
        // The handler keeps its own copy of the target, so it does not depend on the loop's case.
        const std::string target = c.target;
        c.payPage->answerPrefixWith("h5/", [target](const ChannelRequest&) {
            return page("<script>window.location.href = '" + target + "';</script>");
        });
        ge::RefPtr<KSWebPayVC> payPage = ui::make<KSWebPayVC>();
        payPage->url = c.payPage->baseURL() + "h5/7?uname=ann&orderid=7001&sign=5f2b9c";
        show(payPage);
        ASSERT_TRUE(until([&] { return !c.receiver->received("next").empty(); }));
        const ChannelRequest next = c.receiver->received("next").front();
        EXPECT_EQ(next.referer, c.referer);
        // The comparison above covers the whole header; looking for the parts one by one makes a
        // failure name the piece that leaked.
        for (const char* part : {"uname", "7001", "5f2b9c", "h5/"}) EXPECT_EQ(next.referer.find(part), std::string::npos);
        // The receiver can have the request before the view has finished the page. Waiting here
        // keeps a running load from reaching into the next case.
        ASSERT_TRUE(until([&] { return !payPage->webView()->isLoading(); }));
        navigation->dismissViewController(false);
        driver.pass();
    }
}

TEST_F(TopUpTest, TheProgressLineRunsFastThenCrawlsAndStopsShortUntilTheLoadEnds) {
    ge::RefPtr<KSWebProgressLayer> line = KSWebProgressLayer::layerWithFrame({0, 64, 375, 2});
    // The line is added to the window so that its removal at the end of a load can be seen in its
    // superview.
    window->addSubview(line.get());
    EXPECT_EQ(line->strokeEnd(), 0);
    driver.advance(1);
    EXPECT_EQ(line->strokeEnd(), 0);  // paused until a load starts
    line->startLoad();
    // The clock moves 0.03 s at a time, one timer tick per step. A tick adds 1 % at first, so ten
    // ticks give 0.10 and the seventy after them 0.80.
    for (int tick = 0; tick < 10; ++tick) ui::Clock::shared().advance(0.03);
    EXPECT_NEAR(line->strokeEnd(), 0.10, 1e-9);
    // The eightieth tick passes 80 % (the steps add up to a hair above it);
    // from there each tick adds 0.1 %.
    for (int tick = 0; tick < 70; ++tick) ui::Clock::shared().advance(0.03);
    // Sums of 0.01 are not exact in floating point, hence the tiny tolerance. The step has already
    // dropped to 0.001 at this tick, so the next one gives 0.801 and not 0.81.
    EXPECT_NEAR(line->strokeEnd(), 0.80, 1e-9);
    EXPECT_EQ(line->plusWidth(), 0.001);
    ui::Clock::shared().advance(0.03);
    EXPECT_NEAR(line->strokeEnd(), 0.801, 1e-9);
    // From 0.801 it takes about 169 small steps to reach 0.97. Four hundred would pass 1 if
    // nothing stopped the line, so this shows that it waits there; the upper bound leaves room for
    // one more step from rounding.
    for (int tick = 0; tick < 400; ++tick) ui::Clock::shared().advance(0.03);
    EXPECT_GE(line->strokeEnd(), 0.97);
    EXPECT_LT(line->strokeEnd(), 0.972);
    // The end of the load fills the line at once, but the view stays in the window until a short
    // time has passed on the clock.
    line->finishedLoad();
    EXPECT_EQ(line->strokeEnd(), 1);
    EXPECT_EQ(line->superview(), window.get());
    ui::Clock::shared().advance(0.3);
    EXPECT_TRUE(line->isHidden());
    EXPECT_EQ(line->superview(), nullptr);
}

TEST_F(TopUpTest, AmountsAreChosenOrTypedAndChargedAsTyped) {
    server.reply("Ttbpay/getTTB", ChannelReply::scrambled(parse(R"({"z":1,"b":"20"})")));
    server.reply("Alipay/alipay", ChannelReply::scrambled(parse(R"({"z":1,"c":"alipay_sdk=x&out_trade_no=T1"})")));
    ge::RefPtr<KSSuPtbVC> screen = ui::make<KSSuPtbVC>();
    // The balance handed over is 12 and the server's is 20, so the label reading 20.0 below proves
    // that the reply was used.
    screen->dataDic = {{"avatar", ge::Value("")}, {"money", ge::Value("12")}};
    show(screen);
    EXPECT_EQ(screen->navigationItem().title, "平台币充值");
    EXPECT_EQ(screen->money(), "10");
    // The argument of amountButton is a button's number, not its amount. Number 10 happens to
    // stand for 10 coins, while number 14 stands for 500.
    EXPECT_EQ(screen->priceBtn(), screen->amountButton(10));
    EXPECT_EQ(screen->amountButton(10)->layer().borderColor, ks_color::colorWithHexString("#6137E7"));
    EXPECT_EQ(screen->nameL()->text(), "player");
    EXPECT_EQ(screen->nowBtn(), screen->alipayBtn());
    ASSERT_TRUE(until([&] { return screen->ptbL()->text() == "20.0"; }));

    // A button clears a typed amount.
    ASSERT_TRUE(driver.type(screen->priceF(), "77"));
    // Typing drops the chosen button, so a single source for the amount remains; tapping a button
    // later does the reverse and empties the field.
    EXPECT_EQ(screen->priceBtn(), nullptr);
    ASSERT_TRUE(driver.tap(screen->amountButton(14)));
    EXPECT_EQ(screen->money(), "500");
    EXPECT_EQ(screen->priceF()->text(), "");
    EXPECT_EQ(screen->amountButton(14)->layer().borderColor, ks_color::colorWithHexString("#6137E7"));
    EXPECT_NE(screen->amountButton(10)->layer().borderColor, ks_color::colorWithHexString("#6137E7"));

    // The same pay type again changes nothing; the other one swaps marks.
    ui::Image* selectedMark = screen->alipayIcon()->image();
    ASSERT_TRUE(driver.tap(screen->alipayBtn()));
    EXPECT_EQ(screen->alipayIcon()->image(), selectedMark);
    EXPECT_TRUE(screen->alipayBtn()->isSelected());
    ASSERT_TRUE(driver.tap(screen->wxBtn()));
    EXPECT_EQ(screen->nowBtn(), screen->wxBtn());
    EXPECT_EQ(screen->wxIcon()->image(), selectedMark);
    EXPECT_FALSE(screen->alipayBtn()->isSelected());
    ASSERT_TRUE(driver.tap(screen->alipayBtn()));

    struct Case {
        const char* typed;
        const char* sent;  // null: refused before the server
    };
    // Accepted amounts must arrive character for character, with no rounding or reformatting. The
    // refused ones are zero in several spellings, text that is no number, a second decimal point,
    // a lone point and nothing at all.
    for (Case c : {Case{"12.34", "12.34"}, Case{"99.99", "99.99"}, Case{"0.01", "0.01"}, Case{"0", nullptr},
                   Case{"0.00", nullptr}, Case{"000", nullptr}, Case{"12a", nullptr}, Case{"1.2.3", nullptr},
                   Case{".", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.typed);
        server.clear();
        server.reply("Alipay/alipay", ChannelReply::scrambled(parse(R"({"z":1,"c":"alipay_sdk=x"})")));
        screen->priceF()->setText("");
        // The tap gives up any chosen button, so the empty case has no earlier amount to fall back
        // on. The text is then set directly, past whatever the field checks during typing, which
        // leaves the judgement to the pay button.
        ASSERT_TRUE(driver.tap(screen->priceF()));
        screen->priceF()->setText(c.typed);
        ASSERT_TRUE(driver.tap(driver.find("KSSuTopUpVC.payBtn")));
        if (c.sent) {
            ASSERT_TRUE(until([&] { return !server.received("Alipay/alipay").empty(); }));
            EXPECT_EQ(param(server.received("Alipay/alipay")[0], "b"), c.sent);
            EXPECT_EQ(param(server.received("Alipay/alipay")[0], "z"), "zfb");
        } else {
            EXPECT_TRUE(driver.findByText("请输入有效金额"));
            // Settling first gives a wrongly sent order time to arrive before its absence is
            // checked.
            settle();
            EXPECT_TRUE(server.received("Alipay/alipay").empty());
        }
        settle();
        // Refused cases follow one another with the same toast, so the old one has to be gone
        // before the next is looked for.
        driver.advance(3);
    }
}

// The payment app's word is not enough: "充值成功" shows, and the balance is
// refreshed, only once the server confirms the top-up's own order; a
// replayed result URL changes nothing.
TEST_F(TopUpTest, ACoinTopUpSucceedsOnlyOnceTheServerConfirmsItsOrder) {
    // Keeps the orders that reach the server and lets the test mark one as paid, so the
    // confirmation depends on a real order number.
    ChannelPayments payments(server);
    server.reply("Ttbpay/getTTB", ChannelReply::scrambled(parse(R"({"z":1,"b":"12"})")));
    ge::RefPtr<KSSuPtbVC> screen = ui::make<KSSuPtbVC>();
    std::vector<std::string> refreshed;
    screen->doRefreshBlock = [&refreshed](const std::string& balance) { refreshed.push_back(balance); };
    show(screen);
    // Opening the screen already refreshes the balance once. Waiting for that keeps it out of the
    // counts taken in the loop.
    ASSERT_TRUE(until([&] { return refreshed.size() == 1; }));

    struct Case {
        const char* status;
        bool serverPaid;
        const char* shown;
        bool refresh;
    };
    // In Alipay's codes 6001 is a cancelled payment, 4000 a failed one and 9000 a success. The two
    // cases with 9000 differ in the server's record alone, so that record must decide between the
    // two messages.
    for (Case c : {Case{"6001", false, "取消充值", false}, Case{"4000", false, "充值失败", false},
                   Case{"9000", false, "未查询到充值结果,请稍后查看", false}, Case{"9000", true, "充值成功", true}}) {
        SCOPED_TRACE(std::string(c.status) + (c.serverPaid ? " paid" : ""));
        // Emptying the payment app's list makes orders()[0] the order of the current case.
        platform::PaymentApp::shared().reset();
        // The balance is now a number where it was a string before; both forms have to be
        // accepted, and 35 is shown as 35.0.
        server.reply("Ttbpay/getTTB", ChannelReply::scrambled(parse(R"({"z":1,"b":35})")));
        const size_t before = refreshed.size();
        ASSERT_TRUE(driver.tap(driver.find("KSSuTopUpVC.payBtn")));
        ASSERT_TRUE(until([] { return !platform::PaymentApp::shared().orders().empty(); }));
        // The number is read out of what the payment app received and compared with the screen's,
        // so app, screen and server are shown to speak of the same order.
        const std::string number = ChannelPayments::orderOfAppOrder(platform::PaymentApp::shared().orders()[0].orderString);
        EXPECT_EQ(number, screen->orderNumber());
        ASSERT_TRUE(payments.order(number));
        EXPECT_EQ(payments.order(number)->money, "10");
        EXPECT_EQ(platform::PaymentApp::shared().orders()[0].fromScheme, kScheme);
        // The order has to be marked before the result URL is delivered, because that delivery
        // starts the query to the server.
        if (c.serverPaid) payments.markPaid(number);
        const size_t checks = server.received("Pay/getUserSuccess").size();
        KestroSDK::handleOpenURL(platform::PaymentApp::resultURL(kScheme, c.status, ""));
        if (std::string(c.status) == "9000") {
            // Until the server answers, a neutral state.
            EXPECT_TRUE(driver.findByText("正在确认充值结果"));
            EXPECT_FALSE(driver.findByText("充值成功"));
            // The HUD goes once the answer is in. By then exactly one query may have been sent,
            // for this order and this player.
            ASSERT_TRUE(until([&] { return !driver.find("KSSuTopUpVC.hud"); }));
            ASSERT_EQ(server.received("Pay/getUserSuccess").size(), checks + 1);
            EXPECT_EQ(param(server.received("Pay/getUserSuccess").back(), "xx"), number);
            EXPECT_EQ(param(server.received("Pay/getUserSuccess").back(), "z"), "player");
        }
        EXPECT_TRUE(driver.findByText(c.shown));
        settle();
        driver.pass();
        settle();
        // A refresh is counted for the confirmed payment and for none of the other outcomes.
        EXPECT_EQ(refreshed.size(), before + (c.refresh ? 1 : 0));
        // The same result again reaches nobody.
        KestroSDK::handleOpenURL(platform::PaymentApp::resultURL(kScheme, c.status, ""));
        settle();
        EXPECT_EQ(server.received("Pay/getUserSuccess").size(), checks + (std::string(c.status) == "9000" ? 1u : 0u));
        driver.advance(3);
    }
    EXPECT_EQ(screen->ptbL()->text(), "35.0");
    EXPECT_EQ(refreshed.back(), "35");
    // The balance request carries the app id from the bundle and the player's name, not the order.
    EXPECT_EQ(param(server.received("Ttbpay/getTTB").back(), "z"), "5");
    EXPECT_EQ(param(server.received("Ttbpay/getTTB").back(), "b"), "player");
}

TEST_F(TopUpTest, WeChatPayOpensThePageFromTheReplyAndComingBackClosesIt) {
    struct Case {
        bool wallet;
        const char* path;
        const char* reply;
    };
    // Coins and wallet use different paths and reply shapes, but the page's address is in "c" for
    // both. The replies are printf formats, so a new one needs exactly one %s, which takes the
    // server's base address.
    for (Case c : {Case{false, "Wxh5ptb/wxpay", R"({"z":1,"b":"ok","c":"%swxpage/7"})"},
                   Case{true, "Wallet/pay", R"({"z":1,"c":"%swxpage/7"})"}}) {
        SCOPED_TRACE(c.path);
        server.clear();
        server.answerPrefixWith("wxpage/", [](const ChannelRequest&) { return page("微信支付"); });
        char reply[256];
        std::snprintf(reply, sizeof reply, c.reply, server.baseURL().c_str());
        server.reply(c.path, ChannelReply::scrambled(parse(reply)));
        server.reply("Ttbpay/getTTB", ChannelReply::scrambled(parse(R"({"z":1,"b":"1"})")));
        server.reply("Pay/getUserSuccess", ChannelReply::scrambled(parse(R"({"z":1})")));
        // Both branches are cast to the common base so that the conditional has one type. The
        // temporary from make() lives until the end of the whole expression, by which time screen
        // holds its own reference.
        ge::RefPtr<KSSuTopUpVC> screen(c.wallet ? static_cast<KSSuTopUpVC*>(ui::make<KSSuWalletVC>().get())
                                                : static_cast<KSSuTopUpVC*>(ui::make<KSSuPtbVC>().get()));
        show(screen);
        settle();
        driver.pass();
        // The coin screen loads its balance on opening and the wallet does not, so the count
        // starts at 1 or 0 and later checks are made relative to it.
        const size_t balanceChecks = server.received("Ttbpay/getTTB").size();
        EXPECT_EQ(balanceChecks, c.wallet ? 0u : 1u);
        EXPECT_EQ(screen->navigationItem().title, c.wallet ? "钱包充值" : "平台币充值");
        ASSERT_TRUE(driver.tap(screen->wxBtn()));
        ASSERT_TRUE(driver.tap(driver.find("KSSuTopUpVC.payBtn")));
        // The page has to be both pushed and loaded, since its own request is examined a few lines
        // below.
        ASSERT_TRUE(until([&] { return pushedPage() && !pushedPage()->isAnimating(); }));
        const ChannelRequest topUp = server.received(c.path).at(0);
        EXPECT_EQ(param(topUp, "z"), c.wallet ? "wx" : "wx");
        EXPECT_EQ(param(topUp, "b"), "10");
        EXPECT_EQ(pushedPage()->navigationItem().title, "微信支付");
        EXPECT_EQ(server.received("wxpage/7").at(0).referer, "127.0.0.1://");
        // Back from the WeChat app: the page goes; once the server confirms
        // the top-up's order the screen says so and the coins refresh.
        platform::NotificationCenter::defaultCenter().post("UIApplicationDidBecomeActiveNotification");
        ASSERT_TRUE(until([&] { return navigation->topViewController() == screen.get(); }));
        ASSERT_TRUE(until([&] { return driver.findByText("充值成功") != nullptr; }));
        // The order number in the query must be the one sent with the top-up, otherwise another
        // order could confirm this one.
        EXPECT_EQ(param(server.received("Pay/getUserSuccess").at(0), "xx"), param(topUp, "xx"));
        settle();
        driver.pass();
        settle();
        // After the confirmation the coin screen asks for its balance once more, going from 1 to
        // 2, while the wallet stays at 0.
        EXPECT_EQ(server.received("Ttbpay/getTTB").size(), balanceChecks + (c.wallet ? 0u : 1u));
        navigation->dismissViewController(false);
        driver.advance(1);
    }
}

TEST_F(TopUpTest, ARefusedTopUpShowsTheServersTextAndKeepsTheChoice) {
    // A refusal in the reply and a dropped connection take the same path through the screen and
    // differ in the text alone: the server's own words or the general error.
    for (ChannelReply reply : {ChannelReply::scrambled(parse(R"({"z":0,"b":"充值关闭"})")), ChannelReply::reset()}) {
        server.clear();
        server.reply("Wallet/pay", reply);
        ge::RefPtr<KSSuWalletVC> screen = ui::make<KSSuWalletVC>();
        show(screen);
        ASSERT_TRUE(driver.tap(screen->amountButton(13)));
        ASSERT_TRUE(driver.tap(driver.find("KSSuTopUpVC.payBtn")));
        ASSERT_TRUE(until([&] { return !driver.find("KSSuTopUpVC.hud"); }));
        EXPECT_TRUE(driver.findByText(reply.kind == ChannelReply::Kind::Reset ? "服务器错误" : "充值关闭"));
        // Button 13 stands for 100, and the choice must outlast the failure so that the player can
        // simply press again.
        EXPECT_EQ(screen->money(), "100");
        EXPECT_EQ(param(server.received("Wallet/pay").at(0), "z"), "zfb");
        // Without an order from the server nothing may be handed to the payment app.
        EXPECT_TRUE(platform::PaymentApp::shared().orders().empty());
        navigation->dismissViewController(false);
        driver.advance(1);
    }
}

// One order per intent: while the server is slow to answer the order, a
// second tap and a second press of the pay button send nothing; the
// refusal makes the button ready again.
TEST_F(TopUpTest, AnOrderInFlightTakesNoSecondPress) {
    // The reply is held for 200 ms, so the second tap and the direct call both fall into the time
    // of the open order.
    server.reply("Wallet/pay", ChannelReply::scrambled(parse(R"({"z":0,"b":"充值关闭"})")).after(200ms));
    ge::RefPtr<KSSuWalletVC> screen = ui::make<KSSuWalletVC>();
    show(screen);
    ASSERT_TRUE(driver.tap(screen->amountButton(13)));
    ui::View* pay = driver.find("KSSuTopUpVC.payBtn");
    ASSERT_TRUE(driver.tap(pay));
    // Waits for the order to reach the server without moving the clock, so the screen is still
    // waiting when the next lines press again.
    ASSERT_TRUE(drainUntil([&] { return server.received("Wallet/pay").size() == 1; }));
    // The tap's result is not checked, since a disabled button may well refuse it. The direct call
    // to doPay below goes past the button, so the screen's own guard is tested too.
    driver.tap(pay);
    screen->doPay();
    ASSERT_TRUE(until([&] { return driver.findByText("充值关闭") != nullptr; }));
    // Gives a second order time to show up before the count is taken.
    settle();
    EXPECT_EQ(server.received("Wallet/pay").size(), 1u) << "one order for the presses";
    EXPECT_TRUE(static_cast<ui::Control*>(pay)->isEnabled());
    navigation->dismissViewController(false);
    driver.advance(1);
}

}  // namespace

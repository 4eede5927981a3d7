// The channel SDK's entry point, launch step and toasts: the update gate,
// the blocks' code conversions, role reports, URL callbacks, orientation,
// logout, and where toasts and notices go.
#include <gtest/gtest.h>

#include "ChannelServerFixture.h"
#include "app/NotificationCenter.h"
#include "app/SystemApplication.h"
#include "channel/core/KestroSDK.h"
#include "channel/core/REVidInitUtil.h"
#include "channel/core/ZOQWindowManager.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"

using namespace channeltest;
namespace ui = platform::ui;
using Text = KestroSDK::Text;

namespace {

// Drives the static KestroSDK calls a game would make and watches what comes back through
// callbacks, server requests, opened addresses and views. Much of the state involved is
// process-wide: the application's windows, the clock, the saved update address and the module
// hooks. The fixture therefore resets it both before and after each test. Tests replace the module
// hooks with small lambdas that record calls or play the part of a login or pay screen.
class EntryTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::SystemApplication::shared().reset();
        ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
        // Game id 77 also matters to the URL test, where just the scheme ending in 77 is accepted.
        writeBundle("KS.plist", plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}}));
        // The address lives on a shared instance; one left over from an earlier test would block
        // logins in the next.
        REVidInitUtil::sharedInstance()->updateUrl.reset();
        KestroSDK::modules() = {};
    }
    void TearDown() override {
        // The hooks capture locals of the test body by reference, and those are gone by now, so
        // the hooks must not stay callable.
        KestroSDK::modules() = {};
        REVidInitUtil::sharedInstance()->updateUrl.reset();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::SystemApplication::shared().reset();
        ServerFixture::TearDown();
    }
    // Walks all views and adds the result of the comparison, which is 1 for a match and 0
    // otherwise.
    static size_t notices() {
        ui::ViewDriver driver;
        size_t count = 0;
        for (ui::View* view : driver.allViews()) count += view->accessibilityId() == "KSUpdateView";
        return count;
    }
    // Runs one launch with the given reply. The count taken beforehand makes the helper usable
    // several times in one test: it waits for one request more than there already were.
    void launchWith(const char* reply) {
        server.reply("Service/getkefu", ChannelReply::scrambled(parse(reply)));
        size_t before = server.received("Service/getkefu").size();
        KestroSDK::didFinishLaunching();
        ASSERT_TRUE(server.waitForRequests(before + 1));
        // The request reaching the server does not mean its answer has been handled, so the helper
        // also waits for that.
        settle();
    }
};

TEST_F(EntryTest, AnUpdateAddressGatesEveryLogin) {
    ui::Application::shared().ensureKeyWindow();
    int logins = 0;
    // Stands in for the login screen; the counter must stay at 0 while an update address is set.
    KestroSDK::modules().openLogin = [&](auto, auto) { ++logins; };

    launchWith(R"({"code":1,"data":{"url":"https://store.example/update"}})");
    EXPECT_EQ(notices(), 1u);
    ASSERT_EQ(REVidInitUtil::sharedInstance()->updateUrl, Text("https://store.example/update"));
    ui::View* notice = ui::ViewDriver().find("KSUpdateView");
    ASSERT_TRUE(notice);
    // The notice is centred on the 375 by 667 screen, at 187.5 and 333.5.
    EXPECT_EQ(notice->center().x, 375 / 2.0);
    EXPECT_EQ(notice->center().y, 667 / 2.0);

    std::vector<std::pair<long long, Text>> failures;
    // The success block is null because a gated login has to end in the failure block, with code
    // -10.
    KestroSDK::loadLoginViewResultSuccess(nullptr, [&](long long code, const Text& m) { failures.emplace_back(code, m); });
    EXPECT_EQ(failures, (std::vector<std::pair<long long, Text>>{{-10, "SDK需要更新"}}));
    EXPECT_EQ(logins, 0);
    // The blocked login puts up a notice of its own beside the one from launch, so there are two.
    EXPECT_EQ(notices(), 2u);

    // The notice's button leaves for the update address; the notice stays.
    ui::ViewDriver driver;
    // Two notices mean two buttons with this id. The loop does not stop at the first match, so it
    // keeps the last one found.
    ui::Button* top = nullptr;
    for (ui::Button* button : driver.all<ui::Button>()) {
        if (button->accessibilityId() == "goToUrl") top = button;
    }
    ASSERT_TRUE(driver.tap(top));
    EXPECT_EQ(platform::SystemApplication::shared().openedURLs(), std::vector<std::string>{"https://store.example/update"});
    EXPECT_EQ(notices(), 2u);
}

TEST_F(EntryTest, WithoutAnUpdateAddressLoginOpens) {
    ui::Application::shared().ensureKeyWindow();
    // Three ways to have no update: an empty address, text that is no address, and a valid address
    // under code 0. None of them may leave a notice.
    for (const char* reply : {R"({"code":1,"data":{"url":""}})", R"({"code":1,"data":{"url":"not a url"}})",
                              R"({"code":0,"data":{"url":"https://x.example"}})"}) {
        SCOPED_TRACE(reply);
        launchWith(reply);
        EXPECT_EQ(notices(), 0u);
    }
    // A failed launch query only logs.
    ge::test::LogCapture log;
    server.reply("Service/getkefu", ChannelReply::reset());
    KestroSDK::didFinishLaunching();
    // A lost query shows nothing on screen, so the log line is what the test can wait for.
    ASSERT_TRUE(drainUntil([&] { return log.contains("errorStr = 服务器错误"); }));
    // 4 MiB in memory (4 x 1024 x 1024) and, on the next line, 32 MiB on disk.
    EXPECT_EQ(REVidInitUtil::sharedInstance()->sharedURLCache().memoryCapacity, 4194304u);
    EXPECT_EQ(REVidInitUtil::sharedInstance()->sharedURLCache().diskCapacity, 33554432u);

    // The login screen's failure (message, code) reaches the caller as
    // (integer code, message); its success passes through.
    KestroSDK::modules().openLogin = [](KestroSDK::LoginSuccess success, auto failed) {
        // The code arrives as the string "3" and has to come out as the integer 3, with the two
        // arguments in the opposite order.
        failed(std::string("密码错误"), ge::Value("3"));
        success(std::string("t"), std::string("u"), std::string("s"), std::string("1"));
    };
    std::vector<std::pair<long long, Text>> failures;
    Text user;
    // Of the four success values the test keeps the second, the user name.
    KestroSDK::loadLoginViewResultSuccess([&](const Text&, const Text& name, const Text&, const Text&) { user = name; },
                                          [&](long long code, const Text& m) { failures.emplace_back(code, m); });
    EXPECT_EQ(failures, (std::vector<std::pair<long long, Text>>{{3, "密码错误"}}));
    EXPECT_EQ(user, Text("u"));
}

TEST_F(EntryTest, PayFailureCodesBecomeIntegers) {
    KestroSDK::PayRequest seen;
    KestroSDK::modules().openPaySheet = [&](const KestroSDK::PayRequest& request, auto success, auto failed) {
        seen = request;
        failed(std::string("取消"), std::string("2"), std::string("6.00"));
        success(std::string("ok"), std::string("6.00"));
    };
    long long code = 0;
    Text message, amount, paid;
    // Unlike the login failure, the pay failure keeps the message first; just the code changes,
    // from the string "2" to the integer 2. The last request field has to reach the sheet as
    // attach.
    KestroSDK::loadToPayVC({"r1", "6.00", "s1", "gems", "60 gems", "order-7"},
                           [&](const Text&, const Text& a) { paid = a; },
                           [&](const Text& m, long long c, const Text& a) {
                               message = m;
                               code = c;
                               amount = a;
                           });
    EXPECT_EQ(code, 2);
    EXPECT_EQ(message, Text("取消"));
    EXPECT_EQ(amount, Text("6.00"));
    EXPECT_EQ(paid, Text("6.00"));
    EXPECT_EQ(seen.attach, "order-7");
}

TEST_F(EntryTest, RoleReports) {
    server.reply("User/setRole", ChannelReply::scrambled(parse(R"({"code":1})")));
    // Collects the result codes: 2 when the report is not sent, 1 when the server accepts it and 0
    // when the request is lost.
    std::vector<int> results;
    // The fifth argument is empty here. The result is checked on the next line without waiting, so
    // this refusal has to come before the call returns.
    KestroSDK::SetUserInfoDataWithRoleId("r1", "name", "3", "1", "", "", [&](int r) { results.push_back(r); });
    EXPECT_EQ(results, std::vector<int>{2});
    KestroSDK::SetUserInfoDataWithRoleId("r1", "name", "3", "1", "一区", "", [&](int r) { results.push_back(r); });
    ASSERT_TRUE(drainUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results.back(), 1);
    // Two calls but one request, which confirms that the first was stopped locally.
    ASSERT_EQ(server.received("User/setRole").size(), 1u);
    // The empty sixth argument does not stop the report; it is still sent, as an empty string.
    EXPECT_EQ(server.received("User/setRole")[0].parameters->at("h").asString(), "");

    server.reply("User/setRole", ChannelReply::reset());
    KestroSDK::SetUserInfoDataWithRoleId("r1", "name", "3", "1", "一区", "x", [&](int r) { results.push_back(r); });
    ASSERT_TRUE(drainUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results.back(), 0);
}

TEST_F(EntryTest, UrlCallbacks) {
    std::vector<std::string> processed;
    KestroSDK::modules().processPaymentResult = [&](const std::string& url) { processed.push_back(url); };
    int quickLogins = 0;
    int observer = 0;
    // The observer is registered under the address of a local, and its block captures another
    // local, so it has to be removed before the test ends.
    platform::NotificationCenter::defaultCenter().addObserver(&observer, "SendQuickLogin",
                                                              [&](const platform::Notification&) { ++quickLogins; });
    // Stored first, so that the check at the end can tell whether any of the URLs replaced it.
    ShareVale::sharedInstance()->setPassWord(std::string("stored"));

    // The scheme carries the game id. Of the three URLs, the one ending in 77 reaches the payment
    // hook; 78 and the foreign scheme are dropped.
    KestroSDK::handleOpenURL("KestroAliPayScheme77://safepay/?resultStatus=9000");
    KestroSDK::openURL("KestroAliPayScheme78://safepay/?resultStatus=9000", "app", ge::Value());
    KestroSDK::openURLWithOptions("other://safepay", {});
    EXPECT_EQ(processed, std::vector<std::string>{"KestroAliPayScheme77://safepay/?resultStatus=9000"});

    // The part after KES_QUICK is the user name, and the post counts add up over the cases. Extra
    // parts do not disturb the name "bob", a link without a name changes nothing, and one for game
    // 78 is ignored, so the last two cases still expect "bob" and 2.
    struct Case {
        const char* url;
        Text user;
        int posts;
    } cases[] = {
        {"KestroAliPayScheme77://KES_QUICK&alice&pw1", "alice", 1},
        {"KestroAliPayScheme77://KES_QUICK&bob&x&pw2", "bob", 2},
        {"KestroAliPayScheme77://KES_QUICK", "bob", 2},
        {"KestroAliPayScheme78://KES_QUICK&eve&pw", "bob", 2},
    };
    for (const Case& c : cases) {
        KestroSDK::handleOpenURL(c.url);
        EXPECT_EQ(ShareVale::sharedInstance()->userName(), c.user) << c.url;
        EXPECT_EQ(quickLogins, c.posts) << c.url;
    }
    // A password never comes from a URL.
    EXPECT_EQ(ShareVale::sharedInstance()->passWord(), Text("stored"));
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(EntryTest, OrientationAndLogout) {
    writeBundle("Info.plist", plist({}, {{"UISupportedInterfaceOrientations", {"UIInterfaceOrientationLandscapeRight"}}}));
    // In the platform's orientation mask, landscape right is 8 and landscape left is 16. Declaring
    // one side is enough to allow both, which gives 24.
    EXPECT_EQ(KestroSDK::supportedInterfaceOrientationsForWindow(), 24u);
    // Drops the shared instance so that the next question is answered from the new Info.plist and
    // not from anything the old instance held.
    ShareVale::distroyInstance();
    writeBundle("Info.plist", plist({}, {{"UISupportedInterfaceOrientations", {"UIInterfaceOrientationPortrait"}}}));
    EXPECT_EQ(KestroSDK::supportedInterfaceOrientationsForWindow(), 2u);
    ShareVale::distroyInstance();
    writeBundle("Info.plist", plist({}));
    // Without the orientation key the answer falls back to portrait, which is 2.
    EXPECT_EQ(KestroSDK::supportedInterfaceOrientationsForWindow(), 2u);

    // Set after the last destroyed instance, since a name stored earlier would have been lost with
    // it.
    ShareVale::sharedInstance()->setUserName(std::string("player"));
    server.reply("login/logout", ChannelReply::scrambled(parse(R"({"z":1})")));
    int hidden = 0;
    KestroSDK::modules().hideFloatingButton = [&] { ++hidden; };
    KestroSDK::LoginOut();
    // Hiding the button and changing the login style are checked before any wait for the server,
    // so logout must do both at once.
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(ShareVale::sharedInstance()->loginStyle(), 2u);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.received("login/logout").size(), 1u);
    // Lets the logout answer arrive while the fixture is still up.
    settle();
}

TEST_F(EntryTest, WindowsAndToasts) {
    // No window at all: nothing is shown.
    EXPECT_FALSE(ZOQWindowManager::topVisibleWindow());
    // Must simply do nothing when there is no window to hold the toast.
    ZOQMessage::showMessage(std::string("nowhere"));

    ge::RefPtr<ui::Window> game = ui::Window::create({0, 0, 375, 667});
    ui::Application::shared().addWindow(game.get());
    // Has the right level but the wrong tag, so it must neither count as the SDK's window nor be
    // picked as the top one.
    ge::RefPtr<ui::Window> wrongTag = ui::Window::create({0, 0, 375, 667});
    wrongTag->setWindowLevel(ZOQWindowManager::interfaceWindowLevel());
    wrongTag->setTag(31);
    ui::Application::shared().addWindow(wrongTag.get());
    EXPECT_EQ(ZOQWindowManager::interfaceWindow(), nullptr);
    EXPECT_EQ(ZOQWindowManager::topVisibleWindow(), game.get());
    ge::RefPtr<ui::Window> sdk = ui::Window::create({0, 0, 375, 667});
    sdk->setWindowLevel(ZOQWindowManager::interfaceWindowLevel());
    sdk->setTag(ZOQWindowManager::interfaceWindowTag());
    ui::Application::shared().addWindow(sdk.get());
    EXPECT_EQ(ZOQWindowManager::topVisibleWindow(), sdk.get());
    // A hidden SDK window is passed over, and toasts go back to the game's window.
    sdk->setHidden(true);
    EXPECT_EQ(ZOQWindowManager::topVisibleWindow(), game.get());

    ge::RefPtr<ui::View> shortToast = ZOQMessage::showMessage(std::string("已发送"), game.get());
    ASSERT_TRUE(shortToast);
    ASSERT_EQ(shortToast->subviews().size(), 1u);
    ui::Rect label = shortToast->subviews()[0]->frame();
    // The toast is its label plus 20 in each direction. It is centred across the window and placed
    // at two thirds of the free height.
    EXPECT_EQ(shortToast->frame().width, label.width + 20);
    EXPECT_EQ(shortToast->frame().height, label.height + 20);
    EXPECT_DOUBLE_EQ(shortToast->frame().x, (375 - label.width - 20) * 0.5);
    EXPECT_DOUBLE_EQ(shortToast->frame().y, (667 - label.height - 20) / 3 * 2);

    // 200 wide letters cannot fit on one line, so the label is capped at 375 - 40 = 335 and has to
    // grow downwards instead.
    ge::RefPtr<ui::View> longToast = ZOQMessage::showMessage(std::string(200, 'w'), game.get());
    ui::Label* longLabel = static_cast<ui::Label*>(longToast->subviews()[0].get());
    EXPECT_LE(longLabel->frame().width, 375 - 40);
    EXPECT_EQ(longToast->frame().width, longLabel->frame().width + 20);
    // Zero means no limit on the number of lines.
    EXPECT_EQ(longLabel->numberOfLines(), 0);
    EXPECT_GT(longLabel->frame().height, label.height);

    // The clock has not moved between the two toasts, so both run out together. They are still up
    // at 2.29 seconds and gone at 2.31.
    ui::Clock::shared().advance(2.29);
    EXPECT_EQ(shortToast->superview(), game.get());
    ui::Clock::shared().advance(0.02);
    EXPECT_EQ(shortToast->superview(), nullptr);
    EXPECT_EQ(longToast->superview(), nullptr);
    ui::Application::shared().reset();
}

}  // namespace

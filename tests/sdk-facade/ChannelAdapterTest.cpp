// The channel SDK behind the channel aggregator: the game's start, login,
// charge, role report and logout go from the script through the plug-in and
// the facade to KestroSDK and the local channel server, and the channel's
// results come back to the facade; the user centre's logout reaches the
// script. The login screen and the pay sheet are
// stood in for by modules that send what a player's typed account and a
// chosen pay way would send.
#include <fstream>
#include <sstream>

#include "ChannelAccounts.h"
#include "ChannelPayments.h"
#include "FacadeTestSupport.h"
#include "LocalChannelServer.h"
#include "channel/account/KSLoginVC.h"
#include "channel/adapter/KestroChannelAdapter.h"
#include "channel/core/ChannelSettings.h"
#include "channel/core/KestroSDK.h"
#include "channel/core/REVidInitUtil.h"
#include "channel/core/ShareVale.h"
#include "channel/net/KSLoginAPI.h"
#include "channel/net/KSPayAPI.h"
#include "channel/net/NetWorkManager.h"
#include "foundation/URLSession.h"
#include "operations/core/TKNetWorkManager.h"
#include "channel/pay/KSPayVC.h"
#include "channel/usercentre/KSSuTabBarVC.h"
#include "channel/usercentre/KSSuUserVC.h"
#include "channel/usercentre/ZOQHelperBtn.h"
#include "foundation/Json.h"
#include "views/Clock.h"
#include "views/NavigationController.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

namespace facadetest {
namespace {

using channeltest::ChannelReply;
using Text = KestroSDK::Text;

std::string codecKeys() {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/codec/keys.txt", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ge::Value json(const std::string& text) { return platform::json::read(text).value_or(ge::Value()); }

std::string parameter(const channeltest::ChannelRequest& request, const std::string& key) {
    if (!request.parameters) return "(no parameters)";
    auto found = request.parameters->find(key);
    return found == request.parameters->end() ? "(absent)" : found->second.asString();
}

class ChannelAdapterTest : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        ASSERT_TRUE(channelServer.listening());
        bundle.write("KS.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>KESTRO_APPID</key><string>5</string><key>KESTRO_GAMEID</key><string>77</string>
<key>KESTRO_AGENT</key><string>agent-3</string></dict></plist>
)");
        ge::FileUtils::getInstance()->purgeCachedEntries();
        ChannelSettings settings;
        settings.codecKeys = codecKeys();
        settings.serverURL = channelServer.baseURL();
        settings.channelType = 4242;
        ChannelSettings::set(settings);
        ShareVale::distroyInstance();
        KestroSDK::modules() = {};
        REVidInitUtil::sharedInstance()->updateUrl.reset();
        platform::ui::Application::shared().reset();
        platform::ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
        channelServer.reply("Service/getkefu", ChannelReply::scrambled(json(R"({"code":1,"data":{"url":""}})")));
        KestroChannelAdapter::install();
    }

    void TearDown() override {
        platform::URLSession::cancelAllAndWait();
        platform::MainQueue::shared().drain();
        // A login window left open holds itself until it closes.
        if (KSLoginVC* open = KSLoginVC::current()) {
            open->goBackToPreviousWindow();
            platform::ui::ViewDriver().advance(1);
        }
        platform::ui::Clock::shared().reset();
        KestroSDK::modules() = {};
        ZOQHelperBtn::destroyShared();
        REVidInitUtil::sharedInstance()->updateUrl.reset();
        platform::ui::Application::shared().reset();
        ShareVale::distroyInstance();
        ChannelSettings::reset();
        FacadeTest::TearDown();
    }

    // The login screen: the player types an account and it is sent.
    void typedAccountLogsIn(const std::string& name, const std::string& password) {
        KestroSDK::modules().openLogin = [name, password](KestroSDK::LoginSuccess success, auto failed) {
            KSLoginAPI::LonginWithUsername(
                name, password,
                [success](const std::shared_ptr<LoginResult>& result) {
                    // The screen keeps the account it logged in with.
                    ShareVale::sharedInstance()->setUserName(ks_reply::text(result->userName));
                    success(ks_reply::text(result->sinceTime), ks_reply::text(result->userName),
                            ks_reply::text(result->sign), ks_reply::text(result->rz));
                },
                [failed](const KSLoginAPI::Text& message, const KSLoginAPI::Text& code) {
                    failed(message, ge::Value(code.value_or("0")));
                });
        };
    }

    // The pay sheet: the first pay way, sent as the unified payment.
    void payWayPays() {
        KestroSDK::modules().openPaySheet = [](const KestroSDK::PayRequest& request, KestroSDK::PaySuccess success,
                                               auto failed) {
            KSPayAPI::KSOrder order;
            order.money = request.money;
            order.realMoney = request.money;
            order.roleId = request.roleId;
            order.serverId = request.serverId;
            order.productName = request.productName;
            order.productDesc = request.productDesc;
            order.cpExtend = request.attach;
            KSPayAPI::doCommonPay(
                order, std::string("1"),
                [success, money = request.money](const std::shared_ptr<CommonPayRes>&) { success(Text("ok"), money); },
                [failed, money = request.money](const KSPayAPI::Text& message) { failed(message, Text("0"), money); });
        };
    }

    // A script asks for the login; the player logs in on the login window
    // with a password and picks the small account; the script hears of it
    // and the floating button takes the window's place.
    void scriptLogsInThroughTheWindow() {
        namespace ui = platform::ui;
        KSLoginVC::install();
        std::shared_ptr<channeltest::ChannelAccounts> accounts = channeltest::ChannelAccounts::serveOn(channelServer);
        accounts->addAccount("player01", "secret1");
        channelServer.reply("login/setTime", ChannelReply::scrambled(json(R"({"z":1})")));
        game = ui::Window::create({0, 0, 375, 667});
        game->setRootViewController(ui::ViewController::create().get());
        game->makeKeyAndVisible();
        ui::ViewDriver driver;
        // The toolkit's clock moves a frame at a time while the servers answer.
        auto play = [&](const std::function<bool()>& done) {
            return until([&] {
                driver.advance(1.0 / 60);
                return done();
            });
        };

        startSdks();
        server.reply("/account/channelLogin?", {200, "application/json", kLoginReply});
        lua("pmx.Sdk.openLogin()");
        ASSERT_TRUE(play([] { return KSLoginVC::current() != nullptr; }));
        KSLoginVC* screen = KSLoginVC::current();
        ASSERT_TRUE(play([&] { return screen->loginViewOffset() == 0; }));

        // The player picks the password form, types the account and logs in.
        ASSERT_TRUE(driver.tap(screen->btnsView()->viewWithTag(11)));
        ASSERT_TRUE(driver.type(screen->pwdView()->nameF(), "player01"));
        ASSERT_TRUE(driver.type(screen->pwdView()->pwdF(), "secret1"));
        ui::Button* login = nullptr;
        for (ui::Button* button : driver.all<ui::Button>()) {
            if (button->accessibilityId() == "loginBtn" && button->isDescendantOf(screen->pwdView())) login = button;
        }
        ASSERT_TRUE(driver.tap(login));
        ASSERT_TRUE(play([&] { return screen->subNameView()->dataSource().size() == 1; }));
        EXPECT_TRUE(sdkEvents().empty());
        ASSERT_TRUE(driver.tap(screen->subNameView()->tableView()->cellForRow(0)));
        ASSERT_TRUE(play([&] { return !sdkEvents().empty(); }));
        EXPECT_EQ(sdkEvents().front(), R"(loginDone|0|{"uin":"42","token":"tk-9","channelId":"1001"})");

        const auto verified = requests("/account/channelLogin?");
        ASSERT_EQ(verified.size(), 1u);
        EXPECT_EQ(param(verified[0], "cuid"), "player01_x1");
        EXPECT_EQ(param(verified[0], "token"), channeltest::ChannelAccounts::signFor("player01_x1"));
        EXPECT_EQ(channelServer.received("Index/adddllog").size(), 1u);
        // The window closes and the floating button takes its place.
        ASSERT_TRUE(play([] { return KSLoginVC::current() == nullptr; }));
        EXPECT_NE(ZOQHelperBtn::shared()->superview(), nullptr);
    }

    channeltest::LocalChannelServer channelServer;
    ge::RefPtr<platform::ui::Window> game;
};

TEST_F(ChannelAdapterTest, TheGamesLoginChargeRoleAndLogoutReachTheChannelServerAndComeBack) {
    typedAccountLogsIn("player", "pw");
    payWayPays();
    channelServer.reply("login/dologin",
                        ChannelReply::scrambled(json(R"({"z":"1","b":"player","c":"pw","d":"SIGN-1","e":"1700","rz":"1"})")));

    // The start: the channel's launch query goes out and the channel's
    // initialisation is finished at once.
    startSdks();
    EXPECT_TRUE(channelServer.waitForRequests(1));
    EXPECT_EQ(channelServer.received("Service/getkefu").size(), 1u);

    // The login: the typed account reaches the channel server; its sign is
    // the token the SDK server verifies, its user name the channel user.
    logIn();
    ASSERT_EQ(channelServer.received("login/dologin").size(), 1u);
    EXPECT_EQ(parameter(channelServer.received("login/dologin")[0], "z"), "player");
    const auto verified = requests("/account/channelLogin?");
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(param(verified[0], "cuid"), "player");
    EXPECT_EQ(param(verified[0], "token"), "SIGN-1");
    EXPECT_EQ(param(verified[0], "chl_appid"), "4242");
    EXPECT_EQ(param(verified[0], "customchl"), "agent-3");

    // The charge: created with the SDK server, paid on the channel server,
    // settled with the facade.
    server.reply("/pay/createOrder?", {200, "application/json", kOrderReply});
    channelServer.reply("Unipay/pay", ChannelReply::scrambled(json(R"({"code":1,"data":null})")));
    Recorder results(sdk_notifications::kCreatOrderCallBack);
    lua("ok = pmx.Sdk.openCharge(json.encode({productId = 'gem.60', productName = '60 gems', price = 600, "
        "orderId = 'G-1', serverId = 3, serverName = 'S3', roleId = 'r9', roleName = 'Ann', roleLevel = 12}))");
    ASSERT_TRUE(until([&] { return !results.posted.empty(); }));
    const auto paid = channelServer.received("Unipay/pay");
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(parameter(paid[0], "p"), "6.00");
    EXPECT_EQ(parameter(paid[0], "x"), "r9");
    EXPECT_EQ(parameter(paid[0], "h"), "3");
    EXPECT_EQ(parameter(paid[0], "k"), "60 gems");
    EXPECT_EQ(parameter(paid[0], "f"), "player");
    const std::string ourOrder = parameter(paid[0], "y");
    EXPECT_FALSE(ourOrder.empty());
    EXPECT_NE(ourOrder, "G-1");
    const ge::ValueMap& result = results.posted[0];
    EXPECT_EQ(result.at("code").asInt(), 1);
    EXPECT_EQ(result.at("cpOrderID").asString(), "G-1");
    EXPECT_EQ(result.at("orderID").asString(), ourOrder);
    EXPECT_EQ(result.at("amount").asString(), "6.00");

    // The role report: the SDK server first, then the channel server.
    server.reply("/character/report?", {200, "application/json", kRoleReply});
    channelServer.reply("User/setRole", ChannelReply::scrambled(json(R"({"code":1})")));
    ge::test::LogCapture log;
    lua("pmx.Sdk.setRoleInfor(json.encode({dataType = 2, serverId = 3, serverName = 'S3', roleId = 'r9', "
        "roleName = 'Ann', roleLevel = 12}))");
    ASSERT_TRUE(until([&] { return log.contains("sdk: channel role report: 1"); }));
    const auto roles = channelServer.received("User/setRole");
    ASSERT_EQ(roles.size(), 1u);
    EXPECT_EQ(parameter(roles[0], "c"), "r9");
    EXPECT_EQ(parameter(roles[0], "f"), "3");
    EXPECT_EQ(parameter(roles[0], "x"), "S3");

    // The logout: the channel server hears it and the facade ends the session.
    lua("sdkEvents = {}");
    Recorder logouts(sdk_notifications::kLogoutCallBack);
    platform::PluginAggregator::shared().logout();
    ASSERT_TRUE(until([&] { return !logouts.posted.empty() && !channelServer.received("login/logout").empty(); }));
    EXPECT_EQ(platform::ChannelAggregator::shared().currentUserId(), "");
    EXPECT_EQ(ShareVale::sharedInstance()->loginStyle(), 2u);
    EXPECT_TRUE(ZOQHelperBtn::shared()->isHidden());
}

// The game's login through the channel's own login window: the script asks,
// the player types an account and picks a small account, the SDK server
// verifies the small account's sign, and the script hears 'loginDone'.
TEST_F(ChannelAdapterTest, AScriptLogsInThroughTheChannelLoginWindow) {
    scriptLogsInThroughTheWindow();
}

// After a login from the script, the floating button opens the user
// centre; its logout closes it and reaches the script as a return to the
// loading scene.
TEST_F(ChannelAdapterTest, TheUserCentresLogoutReachesTheScript) {
    namespace ui = platform::ui;
    scriptLogsInThroughTheWindow();
    lua("sdkEvents = {}");
    channelServer.reply(KSSuUserVC::kSummaryPath,
                        ChannelReply::scrambled(json(R"({"a":1,"b":"","c":{"uinfo":{"nicename":"Ann"}}})")));
    ui::ViewDriver driver;
    auto play = [&](const std::function<bool()>& done) {
        return until([&] {
            driver.advance(1.0 / 60);
            return done();
        });
    };
    // The button rests half off the screen's edge: the player taps its
    // visible half.
    ZOQHelperBtn* button = ZOQHelperBtn::shared();
    ASSERT_TRUE(button->window());
    const ui::Point visible = button->convertPoint({button->bounds().width / 4, button->bounds().height / 2}, nullptr);
    ui::View* hit = button->window()->touchTarget(visible);
    ASSERT_TRUE(hit && hit->isDescendantOf(button));
    driver.tapAt({visible.x + button->window()->frame().x, visible.y + button->window()->frame().y});
    KSSuTabBarVC* tabs = nullptr;
    ASSERT_TRUE(play([&] {
        ui::Window* window = button->keyWindow();
        tabs = window ? dynamic_cast<KSSuTabBarVC*>(window->rootViewController()->presentedViewController()) : nullptr;
        return tabs != nullptr;
    }));
    auto* navigation = dynamic_cast<ui::NavigationController*>(tabs->childControllers()[0].get());
    auto* home = dynamic_cast<KSSuUserVC*>(navigation->viewControllers()[0].get());
    ASSERT_TRUE(home);
    ASSERT_TRUE(play([&] { return !home->dic().empty(); }));
    EXPECT_TRUE(button->isHidden());

    ge::RefPtr<ui::Window> centre = button->keyWindow();
    ASSERT_TRUE(driver.tap(home->logoutBtn));
    ASSERT_TRUE(play([&] { return !sdkEvents().empty(); }));
    EXPECT_EQ(sdkEvents(), (std::vector<std::string>{R"(extendFunc|0|{"f":"toLoading"})"}));
    // The user centre went with its window; the button stays away.
    ASSERT_TRUE(play([&] { return button->keyWindow() == nullptr; }));
    const auto& windows = ui::Application::shared().windows();
    EXPECT_EQ(std::find(windows.begin(), windows.end(), centre), windows.end());
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(button->hasTimer());
}

// The charge opens the real pay sheet: the player taps pay, the channel
// server settles the order, and the script hears of it.
TEST_F(ChannelAdapterTest, TheGamesChargeIsPaidOnThePaySheetAndTheScriptHearsTheSettledOrder) {
    typedAccountLogsIn("player", "pw");
    channelServer.reply("login/dologin",
                        ChannelReply::scrambled(json(R"({"z":"1","b":"player","c":"pw","d":"SIGN-1","e":"1700","rz":"1"})")));
    channeltest::ChannelPayments payments(channelServer);
    payments.setPayWays({{"ptb", "平台币"}, {"zfb", "支付宝", channeltest::PayCompletion::AppOrder}});
    startSdks();
    logIn();
    ASSERT_EQ(requests("/account/channelLogin?").size(), 1u);

    server.reply("/pay/createOrder?", {200, "application/json", kOrderReply});
    Recorder results(sdk_notifications::kCreatOrderCallBack);
    platform::ui::ViewDriver driver;
    auto screens = [&](const std::function<bool()>& done) {
        return until([&] {
            driver.advance(0.02);
            return done();
        });
    };
    lua("ok = pmx.Sdk.openCharge(json.encode({productId = 'gem.60', productName = '60 gems', price = 600, "
        "orderId = 'G-1', serverId = 3, serverName = 'S3', roleId = 'r9', roleName = 'Ann', roleLevel = 12}))");
    ASSERT_TRUE(screens([] { return KSPayVC::current() && KSPayVC::current()->realMoney().has_value(); }));
    KSPayVC* sheet = KSPayVC::current();
    EXPECT_EQ(sheet->money(), "6.00");
    EXPECT_EQ(sheet->productNameL()->text(), "60 gems");
    EXPECT_EQ(sheet->tableViewH(), 100);
    ASSERT_TRUE(driver.tap(driver.find("KSPayVC.payBtn")));
    ASSERT_TRUE(screens([&] { return !results.posted.empty(); }));

    ASSERT_EQ(payments.orders().size(), 1u);
    const channeltest::ServerOrder order = payments.orders()[0];
    EXPECT_TRUE(order.paid);
    EXPECT_EQ(order.user, "player");
    EXPECT_EQ(order.money, "6.00");
    EXPECT_EQ(order.charged, "6.00");
    const ge::ValueMap& result = results.posted[0];
    EXPECT_EQ(result.at("code").asInt(), 1);
    EXPECT_EQ(result.at("cpOrderID").asString(), "G-1");
    EXPECT_EQ(result.at("orderID").asString(), order.cpExtend);
    EXPECT_TRUE(screens([] { return KSPayVC::current() == nullptr; }));
}

// The largest price goes from the script's charge to the pay sheet and the
// channel server digit for digit; a second charge while the sheet is open
// is refused before either server hears of it, and the script's call
// answers false.
TEST_F(ChannelAdapterTest, TheLargestPriceReachesThePaySheetExactlyAndASecondChargeDoesNotStack) {
    typedAccountLogsIn("player", "pw");
    channelServer.reply("login/dologin",
                        ChannelReply::scrambled(json(R"({"z":"1","b":"player","c":"pw","d":"SIGN-1","e":"1700","rz":"1"})")));
    channeltest::ChannelPayments payments(channelServer);
    payments.setPayWays({{"ptb", "平台币"}});
    startSdks();
    logIn();
    server.reply("/pay/createOrder?", {200, "application/json", kOrderReply});
    server.reply("/pay/createOrder?", {200, "application/json", kOrderReply});
    Recorder results(sdk_notifications::kCreatOrderCallBack);
    platform::ui::ViewDriver driver;
    auto screens = [&](const std::function<bool()>& done) {
        return until([&] {
            driver.advance(0.02);
            return done();
        });
    };
    lua("ok = pmx.Sdk.openCharge(json.encode({productId = 'gem', productName = 'gems', price = '8999999999999999', "
        "orderId = 'G-1', serverId = 3, roleId = 'r9'}))");
    ASSERT_TRUE(screens([] { return KSPayVC::current() && KSPayVC::current()->realMoney().has_value(); }));
    ge::RefPtr<KSPayVC> sheet(KSPayVC::current());
    EXPECT_EQ(sheet->money(), "89999999999999.99");
    EXPECT_EQ(param(requests("/pay/createOrder?").at(0), "money"), "89999999999999.99");

    lua("ok = pmx.Sdk.openCharge(json.encode({productId = 'gem', productName = 'gems', price = 100, "
        "orderId = 'G-2', serverId = 3, roleId = 'r9'}))");
    lua("if ok ~= false then error('the second charge was taken') end");
    for (int i = 0; i < 20; ++i) driver.advance(0.02);
    settle();
    EXPECT_EQ(requests("/pay/createOrder?").size(), 1u);
    EXPECT_EQ(channelServer.received("Pay/getPayWay").size(), 1u);
    EXPECT_TRUE(results.posted.empty());
    EXPECT_EQ(KSPayVC::current(), sheet.get());
    EXPECT_EQ(sheet->money(), "89999999999999.99");
    size_t sheets = 0;
    for (const auto& window : platform::ui::Application::shared().windows()) {
        if (window->rootViewController() && window->rootViewController()->presentedViewController()) ++sheets;
    }
    EXPECT_EQ(sheets, 1u);

    ASSERT_TRUE(driver.tap(driver.find("KSPayVC.payBtn")));
    ASSERT_TRUE(screens([&] { return results.posted.size() == 1; }));
    ASSERT_EQ(payments.orders().size(), 1u);
    EXPECT_EQ(payments.orders()[0].money, "89999999999999.99");
    EXPECT_EQ(payments.orders()[0].charged, "89999999999999.99");
    EXPECT_EQ(results.posted[0].at("cpOrderID").asString(), "G-1");
    EXPECT_EQ(results.posted[0].at("code").asInt(), 1);

    // Once the sheet has gone, the next charge is taken again.
    ASSERT_TRUE(screens([] { return KSPayVC::current() == nullptr; }));
    lua("ok = pmx.Sdk.openCharge(json.encode({productId = 'gem', productName = 'gems', price = 100, "
        "orderId = 'G-3', serverId = 3, roleId = 'r9'}))");
    lua("if ok ~= true then error('the charge was refused') end");
    ASSERT_TRUE(screens([] { return KSPayVC::current() != nullptr; }));
    EXPECT_EQ(param(requests("/pay/createOrder?").at(1), "cp_order_no"), "G-3");
    KSPayVC::current()->popAction();
    ASSERT_TRUE(screens([] { return KSPayVC::current() == nullptr; }));
}

// A price of zero, however written, reaches neither the SDK server nor the
// channel server, and the script's call answers false; the smallest price
// reaches both.
TEST_F(ChannelAdapterTest, AZeroPriceReachesNeitherServer) {
    typedAccountLogsIn("player", "pw");
    channelServer.reply("login/dologin",
                        ChannelReply::scrambled(json(R"({"z":"1","b":"player","c":"pw","d":"SIGN-1","e":"1700","rz":"1"})")));
    channeltest::ChannelPayments payments(channelServer);
    payments.setPayWays({{"ptb", "平台币"}});
    startSdks();
    logIn();
    server.reply("/pay/createOrder?", {200, "application/json", kOrderReply});
    platform::ui::ViewDriver driver;
    auto screens = [&](const std::function<bool()>& done) {
        return until([&] {
            driver.advance(0.02);
            return done();
        });
    };
    // Each price as it stands in the JSON text.
    for (const char* price : {"0", "-0", "0e9", "0.00e3", R"("0")", R"("0.00")", R"("000")", R"("-0.0e-5")"}) {
        SCOPED_TRACE(price);
        lua(std::string(R"(ok = pmx.Sdk.openCharge([[{"productId": "gem", "productName": "gems", "orderId": "G-0", )"
                        R"("serverId": 3, "roleId": "r9", "price": )") +
            price + "}]])");
        lua("if ok ~= false then error('the charge was taken') end");
        for (int i = 0; i < 5; ++i) driver.advance(0.02);
        settle();
        EXPECT_TRUE(requests("/pay/createOrder?").empty());
        EXPECT_TRUE(channelServer.received("Pay/getPayWay").empty());
        EXPECT_EQ(KSPayVC::current(), nullptr);
    }
    lua("ok = pmx.Sdk.openCharge(json.encode({productId = 'gem', productName = 'gems', price = 1, "
        "orderId = 'G-1', serverId = 3, roleId = 'r9'}))");
    lua("if ok ~= true then error('the charge was refused') end");
    ASSERT_TRUE(screens([] { return KSPayVC::current() && KSPayVC::current()->realMoney().has_value(); }));
    ASSERT_EQ(requests("/pay/createOrder?").size(), 1u);
    EXPECT_EQ(param(requests("/pay/createOrder?")[0], "money"), "0.01");
    ASSERT_EQ(channelServer.received("Pay/getPayWay").size(), 1u);
    EXPECT_EQ(parameter(channelServer.received("Pay/getPayWay")[0], "money"), "0.01");
    KSPayVC::current()->popAction();
    ASSERT_TRUE(screens([] { return KSPayVC::current() == nullptr; }));
}

// The script's start, logins and charges against both local servers whose
// replies turn hostile: huge, deeply nested, cut, slower than the time-out,
// of the wrong kinds. The client never ends, and each failure reaches the
// script ('loginFail') or the screen (a toast, the pay sheet's message).
TEST_F(ChannelAdapterTest, HostileRepliesFromBothServersEndInClearStates) {
    namespace ui = platform::ui;
    TKNetWorkManager::setTimeoutInterval(0.4);
    NetWorkManager::setTimeoutInterval(0.4);
    game = ui::Window::create({0, 0, 375, 667});
    game->setRootViewController(ui::ViewController::create().get());
    game->makeKeyAndVisible();
    ui::ViewDriver driver;
    auto play = [&](const std::function<bool()>& done) {
        return until([&] {
            driver.advance(0.05);
            return done();
        });
    };
    typedAccountLogsIn("player", "pw");
    const ge::Value goodLogin = json(R"({"z":"1","b":"player","c":"pw","d":"SIGN-1","e":"1700","rz":"1"})");
    startSdks();

    const std::string huge = R"({"status":"1","pad":")" + std::string(8 << 20, 'x') + R"("})";
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    struct Hostile {
        const char* what;
        sdktest::CannedReply reply;
    };
    sdktest::CannedReply cut{200, "application/json", kLoginReply};
    cut.truncate = true;
    sdktest::CannedReply slow{200, "application/json", kLoginReply};
    slow.delay = std::chrono::milliseconds(900);
    const Hostile sdkReplies[] = {
        {"huge", {200, "application/json", huge}},
        {"deep", {200, "application/json", deep}},
        {"cut", cut},
        {"slow", slow},
        {"wrong kinds", {200, "application/json", R"({"status":{"a":1},"data":[1,2]})"}},
        {"server error", {500, "text/html", "<html>oops</html>"}},
    };
    // Logins the SDK server does not verify: the script hears 'loginFail'.
    for (const Hostile& h : sdkReplies) {
        SCOPED_TRACE(h.what);
        channelServer.reply("login/dologin", ChannelReply::scrambled(goodLogin));
        server.reply("/account/channelLogin?", h.reply);
        lua("sdkEvents = {}; pmx.Sdk.openLogin()");
        ASSERT_TRUE(play([&] { return !sdkEvents().empty(); }));
        EXPECT_EQ(sdkEvents(), (std::vector<std::string>{"loginFail|1|{}"}));
    }
    // Channel logins that fail leave the script where it was and the SDK
    // server unasked.
    const ChannelReply channelReplies[] = {
        ChannelReply::bytes(std::string(8 << 20, 'z')),
        ChannelReply::scrambled(ge::Value(ge::ValueMap{{"z", ge::Value(ge::ValueVector{ge::Value(1)})}})),
        ChannelReply::reset(),
        ChannelReply::scrambled(goodLogin).after(std::chrono::milliseconds(900)),
        ChannelReply::bytes("", 502),
    };
    for (const ChannelReply& reply : channelReplies) {
        const size_t asked = requests("/account/channelLogin?").size();
        channelServer.reply("login/dologin", reply);
        ge::test::LogCapture log;
        lua("sdkEvents = {}; pmx.Sdk.openLogin()");
        ASSERT_TRUE(play([&] { return log.contains("sdk: channel login failed"); }));
        EXPECT_TRUE(sdkEvents().empty());
        EXPECT_EQ(requests("/account/channelLogin?").size(), asked);
    }
    channelServer.reply("login/dologin", ChannelReply::scrambled(goodLogin));
    logIn();

    // Orders the SDK server does not make: no pay sheet, a message on the screen.
    const char* charge =
        "ok = pmx.Sdk.openCharge(json.encode({productId = 'gem', productName = 'gems', price = 600, "
        "orderId = 'G-1', serverId = 3, roleId = 'r9'}))";
    for (const Hostile& h : sdkReplies) {
        SCOPED_TRACE(h.what);
        server.reply("/pay/createOrder?", h.reply);
        ge::test::LogCapture log;
        lua(charge);
        lua("if ok ~= true then error('the charge was refused') end");
        ASSERT_TRUE(play([&] { return log.contains("sdk: the order was not made"); }));
        EXPECT_NE(driver.findByText("下单失败,请稍后再试"), nullptr);
        EXPECT_EQ(KSPayVC::current(), nullptr);
        driver.advance(2);
    }
    // Pay sheets whose pay ways do not come: a message on the sheet; leaving
    // it settles the order as failed.
    Recorder results(sdk_notifications::kCreatOrderCallBack);
    const ChannelReply payWayReplies[] = {
        ChannelReply::scrambled(ge::Value(ge::ValueMap{{"code", ge::Value(1)}, {"data", ge::Value(std::string(8 << 20, 'p'))}})),
        ChannelReply::scrambled(ge::Value(ge::ValueMap{{"code", ge::Value(ge::ValueMap{})}, {"msg", ge::Value(7)}})),
        ChannelReply::reset(),
        ChannelReply::bytes("{\"code\":1,\"data\":[", 200),
        ChannelReply::scrambled(json(R"({"code":1,"data":[]})")).after(std::chrono::milliseconds(900)),
    };
    int n = 0;
    for (const ChannelReply& reply : payWayReplies) {
        SCOPED_TRACE(n);
        server.reply("/pay/createOrder?", {200, "application/json", kOrderReply});
        channelServer.reply("Pay/getPayWay", reply);
        const std::string order = "P-" + std::to_string(++n);
        lua("ok = pmx.Sdk.openCharge(json.encode({productId = 'gem', productName = 'gems', price = 600, orderId = '" +
            order + "', serverId = 3, roleId = 'r9'}))");
        ASSERT_TRUE(play([&] { return KSPayVC::current() && channelServer.received("Pay/getPayWay").size() == size_t(n); }));
        ASSERT_TRUE(play([] { return platform::URLSession::running() == 0; }));
        driver.advance(0.1);
        ge::RefPtr<KSPayVC> sheet(KSPayVC::current());
        // Either the sheet said why, or it has no pay way and says so at the tap.
        if (!driver.findByText("服务器错误")) {
            EXPECT_TRUE(sheet->dataSource().empty());
            ASSERT_TRUE(driver.tap(driver.find("KSPayVC.payBtn")));
            EXPECT_NE(driver.findByText("暂无可用的支付方式"), nullptr);
        }
        sheet->popAction();
        ASSERT_TRUE(play([&] { return KSPayVC::current() == nullptr && results.posted.size() == size_t(n); }));
        EXPECT_EQ(results.posted.back().at("cpOrderID").asString(), order);
        EXPECT_EQ(results.posted.back().at("code").asInt(), 0);
        driver.advance(2);
    }
    TKNetWorkManager::setTimeoutInterval(10);
    NetWorkManager::setTimeoutInterval(10);
}

// What each of the channel SDK's results becomes, without the servers.
TEST_F(ChannelAdapterTest, TheChannelsResultsBecomeTheAggregatorsAnnouncements) {
    platform::ChannelAggregator& channel = platform::ChannelAggregator::shared();
    Recorder logins(platform::kChannelLoginNotification);
    Recorder logouts(platform::kChannelLogoutNotification);
    Recorder payments(platform::kChannelPayNotification);

    struct LoginCase {
        const char* name;
        std::function<void(KestroSDK::LoginSuccess, std::function<void(const Text&, const ge::Value&)>)> screen;
        size_t logins, logouts;
        std::string userId;
    };
    const LoginCase cases[] = {
        {"success: the sign is the token, the user name the user",
         [](auto success, auto) { success(Text("1700"), Text("u-7"), Text("S-7"), Text("0")); }, 1, 0, "u-7"},
        {"a refused login stays on the screen", [](auto, auto failed) { failed(Text("密码错误"), ge::Value("3")); }, 0,
         0, "u-7"},
        {"a refused registration stays on the screen", [](auto, auto failed) { failed(Text("x"), ge::Value(-8)); },
         0, 0, "u-7"},
        {"logged out from the floating button",
         [](auto, auto failed) { failed(Text("注销"), ge::Value("-9")); }, 0, 1, ""},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        logins.posted.clear();
        logouts.posted.clear();
        KestroSDK::modules().openLogin = c.screen;
        EXPECT_EQ(channel.login(), 0);
        settle();
        ASSERT_EQ(logins.posted.size(), c.logins);
        EXPECT_EQ(logouts.posted.size(), c.logouts);
        if (c.logins) {
            EXPECT_EQ(logins.posted[0].at("error").asInt(), 0);
            EXPECT_EQ(logins.posted[0].at("user_token").asString(), "S-7");
        }
        EXPECT_EQ(channel.currentUserId(), c.userId);
    }

    // An update due: no screen, no announcement.
    logins.posted.clear();
    int screens = 0;
    KestroSDK::modules().openLogin = [&](auto, auto) { ++screens; };
    REVidInitUtil::sharedInstance()->updateUrl = std::string("https://store.example/update");
    EXPECT_EQ(channel.login(), 0);
    settle();
    EXPECT_EQ(screens, 0);
    EXPECT_TRUE(logins.posted.empty());
    REVidInitUtil::sharedInstance()->updateUrl.reset();

    // A pay sheet's failure is a failed recharge; both results carry the
    // adapter's order number and the game's. A sheet left before the server
    // said whether the order was paid announces nothing: the order stays
    // open.
    struct PayCase {
        const char* failure;  // the sheet's failure code; null: success
        int error;            // announced; 1: nothing
    };
    for (const PayCase& c : {PayCase{nullptr, 0}, PayCase{"2", -400}, PayCase{"1", -400}, PayCase{"3", -400},
                             PayCase{KSPayVC::kUnconfirmed, 1}}) {
        SCOPED_TRACE(c.failure ? c.failure : "success");
        payments.posted.clear();
        KestroSDK::PayRequest seen;
        KestroSDK::modules().openPaySheet = [&](const KestroSDK::PayRequest& request, auto success, auto failed) {
            seen = request;
            if (!c.failure) success(Text(), Text());
            else failed(Text("x"), Text(c.failure), request.money);
        };
        platform::ChannelOrder order;
        order.gameOrderId = "G-5";
        order.productName = "gems";
        order.amount = *ge::Money::fromHundredths(10);
        platform::ChannelRole role;
        role.roleId = "r1";
        role.serverId = "s1";
        channel.pay(order, role);
        settle();
        EXPECT_EQ(seen.money, "0.10");
        EXPECT_EQ(seen.roleId, "r1");
        EXPECT_EQ(seen.serverId, "s1");
        if (c.error == 1) {
            EXPECT_TRUE(payments.posted.empty());
            continue;
        }
        ASSERT_EQ(payments.posted.size(), 1u);
        EXPECT_EQ(payments.posted[0].at("error").asInt(), c.error);
        EXPECT_EQ(payments.posted[0].at("cpOrderId").asString(), "G-5");
        EXPECT_EQ(payments.posted[0].at("orderId").asString(), seen.attach);
    }

    // A role with an empty field is refused before the server.
    ge::test::LogCapture log;
    platform::ChannelRole incomplete;
    incomplete.roleId = "r1";
    channel.updateRole(incomplete, false);
    EXPECT_TRUE(log.contains("sdk: channel role report: 2"));

    // The URL calls answer for the channel's own scheme; the payment app's
    // result goes to its processing.
    std::vector<std::string> processed;
    KestroSDK::modules().processPaymentResult = [&](const std::string& url) { processed.push_back(url); };
    EXPECT_TRUE(channel.openURLWithOptions("KestroAliPayScheme77://safepay?result=1", {}));
    EXPECT_TRUE(channel.handleOpenURL("KestroAliPayScheme77://safepay"));
    EXPECT_FALSE(channel.openURL("KestroAliPayScheme78://safepay", "", ge::Value()));
    EXPECT_FALSE(channel.handleOpenURL("https://example.com/safepay"));
    EXPECT_EQ(processed, (std::vector<std::string>{"KestroAliPayScheme77://safepay?result=1",
                                                   "KestroAliPayScheme77://safepay"}));

    // Orientation, channel type and the channel marker are the SDK's.
    EXPECT_EQ(channel.supportedInterfaceOrientations(), 2u);
    ShareVale::sharedInstance()->setIslandscape(std::string("1"));
    EXPECT_EQ(channel.supportedInterfaceOrientations(), 24u);
    EXPECT_EQ(channel.channelType(), 4242);
    EXPECT_EQ(channel.configValue("customchl"), std::optional<std::string>("agent-3"));
    EXPECT_EQ(channel.configValue("other"), std::nullopt);
}

}  // namespace
}  // namespace facadetest

// One session token, whichever way the player logged in: every login path
// in turn (the account view, the channel login, the direct login, the test
// login), each followed by the account's requests from the screens and the
// facade, which must carry that login's token and no other; a logout ends it.
#include <map>
#include <memory>

#include "FacadeTestSupport.h"
#include "app/AlertController.h"
#include "operations/account/SDKAccountForms.h"
#include "operations/account/SDKLoginView.h"
#include "operations/account/TestLoginViews.h"
#include "operations/floating/WQSuspendView.h"
#include "operations/pay/Biz.h"
#include "operations/pay/SDKPayView.h"
#include "operations/usercentre/SDKManagementView.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

namespace facadetest {
namespace {

namespace ui = platform::ui;

// Drives the real screens, the Lua script and the facade against the local server, then reads the
// token parameter out of the requests the server recorded. A login helper sets the server's reply
// with the wanted token, logs in and waits until the login notification has been posted.
// tokensSent() then sends one request for each account path and maps the path to the token it
// carried, and everyRequestWith() builds the map to compare it with. startSdks() has to come first
// in a test, and the two recorders must be listening before any login or logout, because the waits
// go by their counts.
class SessionToken : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        resetToolkit();
        ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
        platform::SystemApplication::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
        ui::Application::shared().ensureKeyWindow();
        _logins = std::make_unique<Recorder>(sdk_notifications::kLoginCallBack);
        _logouts = std::make_unique<Recorder>(sdk_notifications::kLogoutCallBack);
    }
    void TearDown() override {
        // A recorder takes its observer out of the notification center when it is destroyed, so
        // both go before the toolkit and the base class are torn down.
        _logins.reset();
        _logouts.reset();
        resetToolkit();
        FacadeTest::TearDown();
    }
    static void resetToolkit() {
        WQSuspendView::destroyShared();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::AlertPresenter::shared().reset();
    }
    // Lets the screens' replies, toasts and animations finish.
    void settleScreens() {
        settle();
        driver.advance(1.0);
        // The second round takes in the requests and queued work that the step of the view clock
        // may have set off.
        settle();
    }
    // Presents `screen` over the root controller.
    void show(ui::ViewController* screen) {
        ASSERT_TRUE(sdk_screens::presentOverContext(sdk_screens::rootController(), screen));
        // The view clock moves only by hand, so the presentation gets its time here, before the
        // caller types or taps.
        driver.advance(0.3);
    }
    // Waits for one more login announcement than `before`.
    void awaitLogin(size_t before) {
        ASSERT_TRUE(until([&] { return _logins->posted.size() > before; }));
        settleScreens();
    }

    // --- the login paths -------------------------------------------------------
    void logInOnTheAccountView(const std::string& token) {
        // The token is put into the JSON text as it is, so it must hold no quotes or backslashes.
        server.reply("/account/login?", {200, "application/json",
                                         R"({"status":1,"info":"ok","data":{"uid":"77","token":")" + token +
                                             R"(","uname":"ann","has_id_card":1}})"});
        // Read before the login is set off: a count taken later could already include the new
        // notification, and awaitLogin() would wait for one that never comes.
        const size_t before = _logins->posted.size();
        auto login = ui::make<SDKLoginView>();
        show(login.get());
        // Both fields are emptied so that what is typed below is all they hold, also when this
        // path runs a second time after other logins.
        login->UsernameField->setText("");  // filled from the last login
        login->PasswrodField->setText("");
        ASSERT_TRUE(driver.type(login->UsernameField.get(), "ann"));
        ASSERT_TRUE(driver.type(login->PasswrodField.get(), "secret-1"));
        ASSERT_TRUE(driver.tap(driver.findButton("登陆")));
        awaitLogin(before);
    }
    void logInThroughTheChannel(const std::string& token) {
        server.reply("/account/channelLogin?", {200, "application/json",
                                                R"({"status":"1","info":"ok","data":{"uid":"42","token":")" +
                                                    token + R"(","uname":"n"}})"});
        const size_t before = _logins->posted.size();
        // "ut-secret" is the channel's token, sent to the server for checking; the session's token
        // is the one in the reply above. The result has to be in place before the script opens the
        // login.
        platform::ChannelAggregator::shared().scriptLoginResult(0, "ut-secret");
        lua("pmx.Sdk.openLogin()");
        awaitLogin(before);
    }
    void logInDirectly(const std::string& token) {
        server.reply("/v1/user/channelLogin?", {200, "application/json",
                                                R"({"code":"1","msg":"ok","data":{"uid":5,"token":")" + token +
                                                    R"("}})"});
        const size_t before = _logins->posted.size();
        // No screen takes part here: the facade is called directly, and the login still ends in
        // the same notification.
        StatisticsSDKAPI::sharedInstance()->doLoginWithData({{"name", ge::Value("a")}});
        awaitLogin(before);
    }
    void logInOnTheTestForm(const std::string& token) {
        // The account view uses this path too, but with "status" where this form's reply has
        // "code", so each helper sets its own reply just before it logs in.
        server.reply("/account/login?", {200, "application/json",
                                         R"({"code":1,"msg":"ok","data":{"uid":4,"token":")" + token +
                                             R"(","username":"ann"}})"});
        const size_t before = _logins->posted.size();
        auto form = ui::make<Login>();
        show(form.get());
        ASSERT_TRUE(driver.type(form->UsernameField.get(), "ann"));
        ASSERT_TRUE(driver.type(form->PasswrodField.get(), "pw"));
        ASSERT_TRUE(driver.tap(form->BtnLogin.get()));
        awaitLogin(before);
    }

    // --- the account's requests ------------------------------------------------
    struct Caller {
        // Ends in a question mark, as requests() compares it for equality with the path the server
        // recorded.
        const char* path;
        std::function<void()> send;
    };
    std::vector<Caller> accountRequests() {
        // Only what was sent matters to these tests, so one short reply serves all seven paths.
        for (const char* path : {"/v1/game/orderGift?", "/pay/createOrder?", "/v1/order/checkOrder?",
                                 "/character/report?", "/account/bindIdCard?", "/api/Apply/membersInfo?",
                                 "/pay/gamePay?"})
            server.reply(path, {200, "application/json", R"({"status":0,"code":0})"});
        StatisticsSDKAPI* facade = StatisticsSDKAPI::sharedInstance();
        // The test hands none of these calls a token, so the one the server sees was added on the
        // way.
        return {
            {"/v1/game/orderGift?",
             [] {
                 Biz::sharedInstance()->doGiftorider(ge::Value("act-1"), ge::Value("goods-2"), ge::Value("6"),
                                                     ge::Value(""), nullptr, nullptr, nullptr);
             }},
            {"/pay/createOrder?",
             [facade] {
                 ge::ValueMap order{{"money", ge::Value("6.00")}, {"cp_order_no", ge::Value("G-1")}};
                 facade->doCreateOrderNo(order);
             }},
            {"/v1/order/checkOrder?", [facade] { facade->doCheckOrderinWith("G-1"); }},
            {"/character/report?",
             [facade] {
                 ge::ValueMap role{{"type", ge::Value(1)}, {"role_id", ge::Value("r9")}};
                 facade->doRoleReport(role);
             }},
            {"/account/bindIdCard?",
             [this] {
                 auto form = ui::make<SDKRralView>();
                 show(form.get());
                 form->UsernameField->setText("张三");
                 form->RealOnberField->setText("11010519491231002x");
                 // The result of the tap is not checked here: a missed button shows up in
                 // tokensSent(), where the request does not arrive.
                 driver.tap(form->BtnReal.get());
             }},
            {"/api/Apply/membersInfo?",
             [this] {
                 auto panel = ui::make<SDKManagementView>();
                 // Presenting the panel is enough to send its request; nothing is tapped.
                 show(panel.get());
             }},
            {"/pay/gamePay?",
             [this] {
                 auto chooser = ui::make<SDKPayView>();
                 // The payment data goes in before the screen is shown and the payment is started.
                 chooser->setPayData({{"money", ge::Value(6)}, {"order_no", ge::Value("A-1")}});
                 show(chooser.get());
                 chooser->PayOnclick();
             }},
        };
    }
    // Sends every account request once; the token each carried ("(absent)"
    // for none), by path.
    std::map<std::string, std::string> tokensSent() {
        std::map<std::string, std::string> sent;
        for (const Caller& caller : accountRequests()) {
            // The server keeps the requests of earlier rounds, so a new one is told by a growing
            // count, not by the path being there.
            const size_t before = requests(caller.path).size();
            caller.send();
            // An EXPECT, since an ASSERT cannot be used in a function that returns a value. A
            // request that never comes also leaves its path out of the map, so the caller's
            // comparison fails as well.
            EXPECT_TRUE(until([&] { return requests(caller.path).size() > before; })) << caller.path;
            settleScreens();
            // Each request starts without the screens of the one before. The replies have settled
            // by now, and the key window is made again for the next screen to be shown.
            resetToolkit();
            ui::Application::shared().ensureKeyWindow();
            // The last request is the one just sent; the check keeps back() from being called on
            // an empty list.
            if (requests(caller.path).size() > before) sent[caller.path] = param(requests(caller.path).back(), "token");
        }
        return sent;
    }
    static std::map<std::string, std::string> everyRequestWith(const std::string& token) {
        std::map<std::string, std::string> expected;
        // The same seven paths as in accountRequests(). The maps are compared whole, so a path
        // added to one list only fails the test.
        for (const char* path : {"/v1/game/orderGift?", "/pay/createOrder?", "/v1/order/checkOrder?",
                                 "/character/report?", "/account/bindIdCard?", "/api/Apply/membersInfo?",
                                 "/pay/gamePay?"})
            expected[path] = token;
        return expected;
    }

    // The logout, through the plug-in as the game asks for it.
    void logOut() {
        const size_t before = _logouts->posted.size();
        platform::PluginAggregator::shared().logout();
        ASSERT_TRUE(until([&] { return _logouts->posted.size() > before; }));
        settle();
    }

    // Held by pointer so that SetUp can start them after its resets and TearDown can end them
    // before its own.
    std::unique_ptr<Recorder> _logins, _logouts;
    ui::ViewDriver driver;
};

TEST_F(SessionToken, EveryLoginPathsTokenGoesWithTheAccountsRequestsUntilTheLogout) {
    startSdks();
    // Every token differs, so one left over from an earlier login is noticed: "tk-channel" on a
    // request after the direct login would fail. The last entry repeats the first path to show
    // that it replaces a later session's token too.
    struct Path {
        const char* name;
        std::function<void(const std::string& token)> logIn;
        const char* token;
    } paths[] = {
        {"the account view", [this](const std::string& t) { logInOnTheAccountView(t); }, "tk-view"},
        {"the channel login", [this](const std::string& t) { logInThroughTheChannel(t); }, "tk-channel"},
        {"the direct login", [this](const std::string& t) { logInDirectly(t); }, "tk-direct"},
        {"the test login", [this](const std::string& t) { logInOnTheTestForm(t); }, "tk-test"},
        {"the account view again", [this](const std::string& t) { logInOnTheAccountView(t); }, "tk-view-2"},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        path.logIn(path.token);
        // A failed ASSERT in a helper ends only that helper, so the test has to stop itself here.
        if (HasFatalFailure()) return;
        EXPECT_EQ(tokensSent(), everyRequestWith(path.token));
    }

    // The logout ends the session: the next requests carry no token, and
    // the next account's login starts a session of its own.
    logOut();
    // "(absent)" is what param() gives when the parameter is missing; a token sent as empty text
    // would read "" and fail.
    EXPECT_EQ(tokensSent(), everyRequestWith("(absent)"));
    logInDirectly("tk-next");
    logOut();
    EXPECT_EQ(tokensSent(), everyRequestWith("(absent)")) << "the direct login's token ends with the logout too";
}

// The requests that start a session or need none go as their callers wrote
// them: the channel login sends the channel's own token, and no login sends
// the session's to another account.
TEST_F(SessionToken, CredentialExchangesCarryNoSessionToken) {
    startSdks();
    logInOnTheAccountView("tk-view");
    logInThroughTheChannel("tk-channel");
    // The session's token was "tk-view" when this request went out, yet the channel's own token is
    // the one that arrived.
    EXPECT_EQ(param(requests("/account/channelLogin?").back(), "token"), "ut-secret");
    EXPECT_EQ(param(requests("/account/login?").back(), "token"), "(absent)");
    for (const char* path : {"/init?", "/account/login?", "/account/register?", "/account/verifyMobile?",
                             "/v1/user/channelLogin?", "/api/Apply/sendSmsCode?", "/api/Apply/forgotPwdSub?",
                             "/api/Apply/regMemberInfo?"}) {
        EXPECT_FALSE(TKNetWorkManager::isAccountScoped(path)) << path;
        // The session of "tk-channel" is still open and the parameters are empty, so a count of 0
        // shows that nothing was added. No request is sent for this check.
        EXPECT_EQ(TKNetWorkManager::mergedParameters(path, {}).count("token"), 0u) << path;
    }
    // A screen cannot send another token on the account's requests.
    EXPECT_EQ(TKNetWorkManager::mergedParameters("/pay/gamePay?", {{"token", ge::Value("old")}}).at("token").asString(),
              "tk-channel");
}

}  // namespace
}  // namespace facadetest

// The account login view, the automatic login splash and the login
// completion they share, against the local SDK server.
#include <sys/stat.h>

#include "GifFixture.h"
#include "ScreensFixture.h"
#include "app/NotificationCenter.h"
#include "operations/account/SDKAccountForms.h"
#include "operations/account/SDKLoginView.h"
#include "operations/core/PreservationData.h"
#include "operations/widgets/SdkPresentation.h"

namespace screentest {
namespace {

// Drives the login view and the automatic login splash through simulated typing, taps and clock
// steps, with the replies scripted on a local server. A test sets the stored values and the reply
// first, then presents a view, lets the exchange finish, and checks what is left: alerts,
// loginCallBack notifications, the archived record, the keychained password and the view on top.
// Stored values and the server's request log outlive a single view, so loops reset or clear what
// they depend on, or compare counts taken before and after.
constexpr const char* kLogin = "/account/login?";

class AccountLogin : public ScreensFixture {
protected:
    // The observer is registered under this, the same key TearDown removes it by. It has to go
    // before the fixture does, because the lambda writes into logins through the captured pointer.
    void SetUp() override {
        ScreensFixture::SetUp();
        platform::NotificationCenter::defaultCenter().addObserver(
            this, "loginCallBack", [this](const platform::Notification& n) { logins.push_back(n.userInfo); });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        ScreensFixture::TearDown();
    }
    // Uses EXPECT rather than ASSERT because a fatal assertion needs a function returning void.
    // The returned reference keeps the view alive, so a test can still ask isOnScreen() after it
    // was dismissed.
    ge::RefPtr<SDKLoginView> presentLogin() {
        auto login = ui::make<SDKLoginView>();
        EXPECT_TRUE(sdk_screens::presentOverContext(sdk_screens::rootController(), login.get()));
        driver.advance(0.3);
        return login;
    }
    // Types the account and password and taps "登陆", then waits for the
    // reply to be handled.
    void logIn(SDKLoginView* login, const std::string& user, const std::string& password) {
        // The view can open filled in from an earlier login, so both fields are emptied first; an
        // empty argument then really submits an empty field.
        login->UsernameField->setText("");
        login->PasswrodField->setText("");
        if (!user.empty()) {
            // A failed ASSERT leaves only this helper; the calling test carries on with its next
            // line.
            ASSERT_TRUE(driver.type(login->UsernameField.get(), user));
        }
        if (!password.empty()) {
            ASSERT_TRUE(driver.type(login->PasswrodField.get(), password));
        }
        ASSERT_TRUE(driver.tap(driver.findButton("登陆")));
        ASSERT_TRUE(settle());
        driver.advance(0.7);
    }
    // A record that can't be read gives "", in which a search for a password finds nothing.
    std::string archiveBytes() const {
        return platform::files::readFile(UserInfoModel::archivePath()).value_or("");
    }

    // The userInfo of each loginCallBack, in order of arrival.
    std::vector<ge::ValueMap> logins;
};

// Each row pairs a stored buoy_switch and a reply with the expected outcome. Success takes a
// status of 1, as number or string, and a token: status 1 without a token still ends in an alert
// showing its msg. A reply without msg alerts "(null)". The real-name form is expected only when
// the switch is "1" and has_id_card is 0 or absent.
TEST_F(AccountLogin, CompletionTable) {
    struct Case {
        const char* what;
        const char* reply;
        const char* buoy;  // null: not stored
        std::string alert; // empty: none
        bool loggedIn;
        bool realNameForm;
        // Whether the floating button is attached to a superview; it follows the switch and not
        // has_id_card.
        bool floating;
    } cases[] = {
        {"refused", R"({"status":0,"msg":"密码错误"})", "1", "密码错误", false, false, false},
        {"no status", R"({"msg":"?"})", "1", "?", false, false, false},
        {"no message", R"({"status":"0"})", nullptr, "(null)", false, false, false},
        {"success without token", R"({"status":1,"msg":"ok","data":{"uid":7,"uname":"ann","has_id_card":1}})", "1", "ok", false, false, false},
        {"odd status", R"({"status":[1],"data":{"uid":7,"token":"T","uname":"ann"}})", "1", "(null)", false, false, false},
        {"switch off, unverified", R"({"status":1,"data":{"uid":7,"token":"T","uname":"ann","has_id_card":0}})", nullptr, "", true, false, false},
        {"switch 0, unverified", R"({"status":"1","data":{"uid":7,"token":"T","uname":"ann","has_id_card":"0"}})", "0", "", true, false, false},
        {"switch on, verified", R"({"status":"1","data":{"uid":"7","token":"T","uname":"ann","has_id_card":"1"}})", "1", "", true, false, true},
        {"switch on, unverified", R"({"status":1,"data":{"uid":7,"token":"T","uname":"ann","has_id_card":0}})", "1", "", true, true, true},
        {"switch on, no real-name field", R"({"status":1,"data":{"uid":7,"token":"T","uname":"ann"}})", "1", "", true, true, true},
    };
    for (const Case& c : cases) {
        resetToolkit();
        ui::Application::shared().ensureKeyWindow();
        logins.clear();
        platform::files::removeFile(UserInfoModel::archivePath());
        // Cleared so that the row whose reply has no has_id_card can't pick up a value stored
        // earlier.
        PreservationData::removeNSStringValueWithKey("has_id_card");
        // The null test must come first, since building a std::string from a null pointer is
        // undefined.
        if (c.buoy) PreservationData::saveNSStringValueWith(std::string(c.buoy), "buoy_switch");
        else PreservationData::removeNSStringValueWithKey("buoy_switch");
        server.reply(kLogin, {200, "application/json", c.reply});
        auto login = presentLogin();
        logIn(login.get(), "ann", "secret-1");
        SCOPED_TRACE(c.what);
        EXPECT_EQ(driver.alertMessage(), c.alert);
        EXPECT_EQ(logins.size(), c.loggedIn ? 1u : 0u) << "loginCallBack once, on success only";
        EXPECT_EQ(login->isOnScreen(), !c.loggedIn);
        auto record = UserInfoModel::unarchive();
        EXPECT_EQ(record.has_value(), c.loggedIn);
        if (c.loggedIn) {
            // Rows send uid both as 7 and as "7"; either way the notification reads as 7 and the
            // record holds the string "7".
            EXPECT_EQ(logins[0].at("uid").asInt(), 7);
            EXPECT_EQ(logins[0].at("token").asString(), "T");
            EXPECT_EQ(record->chl_uid, std::optional<std::string>("7"));
            EXPECT_EQ(record->chl_token, std::optional<std::string>("T"));
            EXPECT_EQ(record->chl_username, std::optional<std::string>("ann"));
            EXPECT_FALSE(record->nickname.has_value());
            EXPECT_EQ(archiveBytes().find("secret-1"), std::string::npos) << "no password in the record";
        }
        ui::ViewController* top = ui::Application::shared().topViewController();
        EXPECT_EQ(dynamic_cast<SDKRralView*>(top) != nullptr, c.realNameForm);
        if (c.loggedIn && !c.realNameForm) {
            EXPECT_EQ(top, sdk_screens::rootController());
        }
        WQSuspendView* button = WQSuspendView::shared();
        // The shared button may be null, or exist without being attached; both count as not
        // floating.
        EXPECT_EQ(button && button->superview(), c.floating);
        if (c.floating) {
            EXPECT_EQ(button->frame(), (ui::Rect{0, 200, 70, 70}));
        }
        if (!c.alert.empty()) driver.tapAlertButton("取消");
    }
}

TEST_F(AccountLogin, FormChecksPrefillAndTheKeychainedPassword) {
    auto login = presentLogin();
    // With both fields empty the username message appears, which pins the order of the two checks.
    logIn(login.get(), "", "");
    EXPECT_EQ(driver.alertMessage(), "用户名不能为空");
    driver.tapAlertButton("取消");
    logIn(login.get(), "ann", "");
    EXPECT_EQ(driver.alertMessage(), "密码不能为空");
    driver.tapAlertButton("取消");
    EXPECT_TRUE(requestsTo(kLogin).empty());

    // The button is off while a request runs: a second tap sends nothing.
    server.reply(kLogin, {200, "application/json", R"({"status":1,"data":{"uid":3,"token":"T3","uname":"  "}})"});
    // "ann" is still in the field from the last attempt. logIn() is not used here because it would
    // wait for a reply that is about to be held.
    login->UsernameField->setText("");
    login->PasswrodField->setText("");
    // Two spaces count as a username: the name is neither trimmed nor refused.
    ASSERT_TRUE(driver.type(login->UsernameField.get(), "  "));
    ASSERT_TRUE(driver.type(login->PasswrodField.get(), "p w"));
    // Held before the tap, so the request is still pending when the button state is read and the
    // second tap is made.
    server.hold(kLogin);
    ASSERT_TRUE(driver.tap(login->BtnLogin.get()));
    EXPECT_FALSE(login->BtnLogin->isEnabled());
    driver.tap(login->BtnLogin.get());
    server.release(kLogin);
    ASSERT_TRUE(settle());
    auto requests = requestsTo(kLogin);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameters.at("uname").asString(), "  ") << "sent as typed";
    EXPECT_EQ(requests[0].parameters.at("password").asString(), "p w");
    driver.advance(0.5);
    EXPECT_FALSE(login->isOnScreen());

    // A fresh login view opens filled in; the password came from the
    // keychain, an owner-only file.
    auto next = presentLogin();
    EXPECT_EQ(next->UsernameField->text(), "  ");
    EXPECT_EQ(next->PasswrodField->text(), "p w");
    EXPECT_TRUE(next->PasswrodField->input().isSecureTextEntry());
    // Without this flag an empty keychain folder would pass, as the loop would check nothing.
    bool found = false;
    for (auto& entry : std::filesystem::recursive_directory_iterator(platform::keychain::folder())) {
        if (!entry.is_regular_file()) continue;
        struct stat info{};
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        // The mask drops the file type bits and keeps the permissions; 0600 is read and write for
        // the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
        found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(account_password::load("  "), std::optional<std::string>("p w"));
    EXPECT_EQ(archiveBytes().find("p w"), std::string::npos);
}

TEST_F(AccountLogin, CardLayoutPerOrientation) {
    struct Case {
        double width, height;
        platform::InterfaceOrientation orientation;
        double cardWidth;
    } cases[] = {
        {667, 375, platform::InterfaceOrientation::LandscapeRight, 333.5},
        {375, 667, platform::InterfaceOrientation::Portrait, 337.5},
    };
    for (const Case& c : cases) {
        resetToolkit();
        setScreen(c.width, c.height, c.orientation);
        ui::Application::shared().ensureKeyWindow();
        auto login = presentLogin();
        ui::Rect card = login->card()->frame();
        EXPECT_EQ(card, (ui::Rect{(c.width - c.cardWidth) / 2, (c.height - 300) / 2, c.cardWidth, 300}));
        // These offsets are the same in both orientations although the card's own y differs.
        EXPECT_EQ(login->login_input_bg->frame().y, 81);
        EXPECT_EQ(login->login_input_passw_bg->frame().y, 136);
        EXPECT_EQ(login->BtnLogin->frame().y, 196);
        EXPECT_EQ(login->sdk_test_iphone_link->frame().maxY(), 266);
        EXPECT_EQ(login->login_input_bg->frame().width, c.cardWidth - 40);
        EXPECT_EQ(driver.findByText("忘记密码？"), nullptr) << "hidden";
    }
}

TEST_F(AccountLogin, AutomaticLoginRunsOnTheClockAndSwitchingCancelsIt) {
    UserInfoModel record;
    record.chl_username = "ann";
    record.chl_uid = "7";
    record.chl_token = "T";
    ASSERT_TRUE(record.archive());
    ASSERT_TRUE(account_password::save("ann", "secret-1"));
    // The reply names "ann2" while the stored account is "ann", so the checks below can tell the
    // name that was sent from the name that was saved.
    server.reply(kLogin, {200, "application/json", R"({"status":1,"data":{"uid":7,"token":"T2","uname":"ann2"}})"});

    // Written before the splash is made, so the picture is there to load; its two frames are the
    // frameCount expected below.
    temp.write("bundle/sdk_loading01.gif", ge::test::twoFrameGif());
    auto splash = ui::make<SDKAutomaticLogin>();
    ASSERT_TRUE(driver.present(splash.get()));
    EXPECT_EQ(splash->sdk_auto_username->text(), "ann");
    EXPECT_EQ(splash->sdk_auto_loading_img->frameCount(), 2u) << "the loading picture plays";
    // Subtracting the current time lands on 2.9 s whatever presenting used up: from 0.3 the step
    // would be 2.6. The next 0.1 reaches 3 s.
    driver.advance(2.9 - ui::Clock::shared().now());
    settle();
    EXPECT_TRUE(requestsTo(kLogin).empty()) << "nothing before 3 s";
    driver.advance(0.1);
    ASSERT_TRUE(runUntil([&] { return !logins.empty(); }));
    auto requests = requestsTo(kLogin);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameters.at("uname").asString(), "ann");
    EXPECT_EQ(requests[0].parameters.at("password").asString(), "secret-1");
    driver.advance(0.5);
    EXPECT_FALSE(splash->isOnScreen());
    EXPECT_EQ(UserInfoModel::unarchive()->chl_username, std::optional<std::string>("ann2"));
    // The password sent for "ann" is now also found under the name from the reply.
    EXPECT_EQ(account_password::load("ann2"), std::optional<std::string>("secret-1"));

    // "切换账号 >" at 1.0 s: no request, the login view opens.
    struct Switch {
        const char* what;
        // A function rather than a view, because each pass makes its own splash to look the target
        // up in.
        std::function<ui::View*(SDKAutomaticLogin*)> target;
    } switches[] = {
        {"the link", [](SDKAutomaticLogin* s) { return s->sek_auto_swit_user.get(); }},
        {"the title under the link", [](SDKAutomaticLogin* s) { return s->sdl_auto_title.get(); }},
    };
    for (const Switch& s : switches) {
        resetToolkit();
        ui::Application::shared().ensureKeyWindow();
        // The log already holds the request from the first part, so the passes compare with this
        // count instead of expecting none.
        size_t before = requestsTo(kLogin).size();
        auto next = ui::make<SDKAutomaticLogin>();
        ASSERT_TRUE(driver.present(next.get()));
        driver.advance(1.0);
        ui::View* target = s.target(next.get());
        ui::Rect frame = target->frameInWindow();
        // Taps a point on the screen, not a view, so the touch goes to whatever lies there, as a
        // finger's would.
        driver.tapAt({frame.midX(), frame.midY()});
        // Goes to 6 s after the splash appeared, well past the 3 s at which it would have logged
        // in.
        driver.advance(5.0);
        settle();
        EXPECT_EQ(requestsTo(kLogin).size(), before) << s.what;
        EXPECT_NE(dynamic_cast<SDKLoginView*>(ui::Application::shared().topViewController()), nullptr) << s.what;
    }

    // A reply that comes after switching is ignored.
    resetToolkit();
    ui::Application::shared().ensureKeyWindow();
    // The first part left one entry here, which would spoil the emptiness check at the end.
    logins.clear();
    server.reply(kLogin, {200, "application/json", R"({"status":1,"data":{"uid":7,"token":"T","uname":"ann"}})"});
    server.hold(kLogin);
    size_t before = requestsTo(kLogin).size();
    auto late = ui::make<SDKAutomaticLogin>();
    ASSERT_TRUE(driver.present(late.get()));
    driver.advance(3.0);
    // Waits until the server has the request, so the switch happens with the reply outstanding.
    // Only after the tap is the reply released.
    ASSERT_TRUE(runUntil([&] { return requestsTo(kLogin).size() > before; }));
    EXPECT_TRUE(driver.tap(late->sek_auto_swit_user.get()));
    server.release(kLogin);
    settle();
    driver.advance(0.5);
    EXPECT_TRUE(logins.empty());
    EXPECT_NE(dynamic_cast<SDKLoginView*>(ui::Application::shared().topViewController()), nullptr);
}

}  // namespace
}  // namespace screentest

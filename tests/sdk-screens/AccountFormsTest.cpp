// The phone and account registration screens, the password reset, the
// real-name form and the plain login form, against the local SDK server;
// and the checks and countdown they share.
#include <set>

#include "ScreensFixture.h"
#include "app/NotificationCenter.h"
#include "foundation/Keychain.h"
#include "operations/account/AccountInputChecks.h"
#include "operations/account/SDKAccountForms.h"
#include "operations/account/SDKIphoneRegisterView.h"
#include "operations/account/SDKLoginView.h"
#include "operations/account/SDKOnRigsterView.h"
#include "operations/account/TestLoginViews.h"
#include "operations/core/PreservationData.h"
#include "operations/facade/FacadeValues.h"
#include "operations/usercentre/SDKManagementView.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Toast.h"

namespace screentest {
namespace {

using account_input::cly_verifyIDCardString;
using account_input::valiMobile;

// The cases pin what valiMobile accepts: blanks are dropped wherever they stand, then eleven
// digits with a known prefix must remain. "138 0013 8000" passes as 13800138000, but a tab, a
// hyphen, a letter or full-width digits are refused. For 170 numbers the fourth digit matters too:
// 17050000000 and 17090000000 pass, 17000000000 does not.
TEST(AccountInput, MobileNumbers) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"13800138000", true},    {"138 0013 8000", true}, {" 1 3 8 0 0 1 3 8 0 0 0 ", true},
        {"17050000000", true},    {"17090000000", true},   {"17000000000", false},
        {"13300000000", true},    {"14500000000", true},   {"14700000000", true},
        {"15300000000", true},    {"15400000000", false},  {"14600000000", false},
        {"19000000000", false},   {"12000000000", false},  {"1380013800", false},
        {"138001380001", false},  {"1380013800a", false},  {"138-0013-800", false},
        {"1380013800\t", false},  {"", false},             {"１３８００１３８０００", false},
    };
    // The failure text is put in quotes so that leading blanks, tabs and the empty case can be
    // told apart in the output.
    for (const Case& c : cases) EXPECT_EQ(valiMobile(c.text), c.valid) << '"' << c.text << '"';
}

// The last character is the ISO 7064 check over the first 17 digits, weighted 7 9 10 5 8 4 2 1 6 3
// 7 9 10 5 8 4 2. For 11010519491231002X the sum is 167, and 167 mod 11 = 2 stands for X. With 003
// as the sequence number the sum is 169, the remainder 4 and the check digit 8, so the same number
// ending in 9 is refused.
TEST(AccountInput, IdentityNumbers) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"11010519491231002X", true},
        {"11010519491231002x", true},   // a lower-case check character
        {"110105194912310038", true},
        {"440304199001011233", true},
        {"110105200002310010", true},   // 31 February passes the form test
        {"110105194912310039", false},  // wrong check character
        {"440304199001011234", false},
        {"110105 19491231002X", false}, // a space
        {" 11010519491231002X", false},
        {"110105491231003", false},     // 15 digits
        {"01010519491231002X", false},  // area code starting with 0
        {"110105194913310038", false},  // month 13
        {"110105194912320038", false},  // day 32
        {"11010517491231002X", false},  // year 1749
        {"11010519491231002Y", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(cly_verifyIDCardString(c.text), c.valid) << '"' << c.text << '"';
}

// A length of zero or below gives an empty text instead of failing, so callers need no test of
// their own.
TEST(AccountInput, RandomTexts) {
    EXPECT_EQ(account_input::getRandStringWithLength(0), "");
    EXPECT_EQ(account_input::getRandStringWithLength(-3), "");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string text = account_input::getRandStringWithLength(8);
        ASSERT_EQ(text.size(), 8u);
        // npos means that no character lies outside the 36 digits and lower-case letters.
        EXPECT_EQ(text.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos) << text;
        seen.insert(text);
    }
    // The set keeps equal texts once, so its size counts the different ones. Eight characters out
    // of 36 give about 2.8 million million texts, so even one repeat in 50 draws is unlikely; the
    // margin down to 46 keeps the test from failing by chance.
    EXPECT_GT(seen.size(), 45u) << "drawn afresh each time";
}

// Adds to the screens' fixture a record of the log-in announcements and helpers that open a form,
// fill it, press a control and take down the alert. The ASSERT lines inside the void helpers end
// only the helper: the test that called it runs on, with the failure recorded.
class AccountForms : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // The fixture itself is the observer's key, so the one removeObserver call in TearDown
        // takes this block away again.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, "loginCallBack", [this](const platform::Notification& n) { logins.push_back(n.userInfo); });
    }
    void TearDown() override {
        // The block writes into a member of this fixture, so it must be gone before the fixture is
        // destroyed; otherwise a later "loginCallBack" would write into freed memory.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        ScreensFixture::TearDown();
    }
    // Builds a screen, presents it over the root controller and lets 0.3 seconds pass before the
    // test touches it. The caller's reference keeps the screen alive after it closes, which is why
    // tests may still ask a dismissed screen whether it is on screen.
    template <class Screen>
    ge::RefPtr<Screen> open() {
        auto screen = ui::make<Screen>();
        // EXPECT and not ASSERT, because a fatal googletest assertion returns without a value and
        // cannot stand in a function that returns one.
        EXPECT_TRUE(sdk_screens::presentOverContext(sdk_screens::rootController(), screen.get()));
        driver.advance(0.3);
        return screen;
    }
    // The reset form's fields are as wide as the screen and clipped by their
    // rows: their text is set as the keyboard would leave it.
    static void setTexts(std::initializer_list<std::pair<ui::TextField*, const char*>> texts) {
        for (auto [field, text] : texts) field->setText(text);
    }
    // Clears the field first, so that what is typed replaces the old text instead of being added
    // to it. An empty text stops there: the field is left empty and nothing is typed.
    void fill(ui::TextField* field, const std::string& text) {
        field->setText("");
        if (!text.empty()) {
            ASSERT_TRUE(driver.type(field, text));
        }
    }
    // Taps, waits for the reply and lets the screens move.
    void tapAndSettle(ui::View* control) {
        ASSERT_TRUE(driver.tap(control));
        ASSERT_TRUE(settle());
        // The extra 0.7 seconds let alerts and closing screens finish moving before the test
        // looks. Tests that need to see the moment right after the reply call tap and settle
        // themselves.
        driver.advance(0.7);
    }
    // The message is read before the button is pressed, since pressing it takes the alert down. An
    // empty title counts as no alert, and then nothing is pressed. "取消" is the cancel button.
    std::string takeAlert() {
        std::string message = driver.alertMessage();
        if (!driver.alertTitle().empty()) driver.tapAlertButton("取消");
        return message;
    }
    ui::ViewController* top() const { return ui::Application::shared().topViewController(); }

    // One entry per "loginCallBack" notification, in the order posted; a size of 1 therefore
    // proves that a log-in was announced once and not twice.
    std::vector<ge::ValueMap> logins;
};

// The title shows 59 at the start and drops by one a second: after 58 seconds it reads 59 - 58 =
// 1, and the 59th second puts the idle title back and takes touches again.
TEST_F(AccountForms, CountdownTitlesAndOneTimerPerScreen) {
    // Other timers may already be alive, so the counts below are compared with this number and not
    // with zero.
    size_t timers = ui::Timer::liveCount();
    auto button = ui::Button::create();
    button->setTitle("获取验证码");
    {
        // The idle title given here differs from the title the button already has, so the checks
        // show that the countdown puts back its own text and not the earlier one.
        account_input::SmsCountdown countdown("发送验证码");
        countdown.start(button.get());
        EXPECT_EQ(button->currentTitle(), "59S后发送");
        EXPECT_FALSE(button->isUserInteractionEnabled());
        driver.advance(58.0);
        EXPECT_EQ(button->currentTitle(), "1S后发送");
        driver.advance(1.0);
        EXPECT_EQ(button->currentTitle(), "发送验证码");
        EXPECT_TRUE(button->isUserInteractionEnabled());
        EXPECT_FALSE(countdown.running());

        // Starting again restarts the one countdown.
        countdown.start(button.get());
        driver.advance(30.0);
        countdown.start(button.get());
        EXPECT_EQ(button->currentTitle(), "59S后发送");
        // 58.5 seconds hold 58 whole ticks, which leaves 1, and stop short of the 59th. Had the
        // timer of the earlier start gone on, the title would have run down sooner and the timer
        // count below would be one higher.
        driver.advance(58.5);
        EXPECT_EQ(button->currentTitle(), "1S后发送");
        EXPECT_EQ(ui::Timer::liveCount(), timers + 1);
        // Started once more so that the countdown is destroyed in the middle of its run, not after
        // it has ended.
        countdown.start(button.get());
    }
    EXPECT_EQ(button->currentTitle(), "发送验证码") << "destroyed: idle again";
    EXPECT_EQ(ui::Timer::liveCount(), timers);
    // Longer than a whole countdown, so a timer that outlived its owner would have fired by now.
    driver.advance(60.0);
    EXPECT_EQ(ui::Clock::shared().pending(), 0u);
}

// The number is tested on the device before anything is sent, and only an accepted reply starts
// the countdown. The test follows one button through bad input, a refusal, a sent code and a
// screen closed in the middle of a count.
TEST_F(AccountForms, PhoneCodeRequestAndCountdown) {
    constexpr const char* kSms = "/account/verifyMobile?";
    auto screen = open<SDKIphoneRegisterView>();
    ui::Button* send = screen->ip_reg_sdk_change_get_code.get();
    // Empty, ten digits, twelve digits and an unknown prefix: each gets the same alert, "please
    // enter a correct mobile number", and the check after the loop shows that none of them reached
    // the server.
    for (const char* bad : {"", "1380013800", "138001380001", "15400000000"}) {
        fill(screen->ip_reg_UsernameField.get(), bad);
        tapAndSettle(send);
        EXPECT_EQ(takeAlert(), "请输入正确的手机号") << bad;
    }
    EXPECT_TRUE(requestsTo(kSms).empty());

    // A refused code: nothing shown, the button stays idle.
    server.reply(kSms, {200, "application/json", R"({"status":0,"info":"too many"})"});
    // The blanks are dropped for the test of the number only; the request carries the text with
    // its blanks.
    fill(screen->ip_reg_UsernameField.get(), "138 0013 8000");
    tapAndSettle(send);
    // An empty title means no alert is up: the refusal's "too many" is not shown to the player.
    EXPECT_EQ(driver.alertTitle(), "");
    EXPECT_EQ(send->currentTitle(), "发送验证码");
    ASSERT_EQ(requestsTo(kSms).size(), 1u);
    EXPECT_EQ(requestsTo(kSms)[0].parameters.at("mobile").asString(), "138 0013 8000") << "sent as typed";

    // A sent code starts the countdown and shows "info"; a status that is the number 1 counts.
    server.reply(kSms, {200, "application/json", R"({"status":1,"info":"已发送"})"});
    // Tap and settle alone, without the 0.7 seconds that tapAndSettle adds, so the 58 seconds
    // below are counted from close to the start.
    ASSERT_TRUE(driver.tap(send));
    ASSERT_TRUE(settle());
    EXPECT_EQ(send->currentTitle(), "59S后发送");
    EXPECT_EQ(takeAlert(), "已发送");
    driver.advance(58.0);
    EXPECT_EQ(send->currentTitle(), "1S后发送");
    driver.advance(1.0);
    EXPECT_EQ(send->currentTitle(), "发送验证码");
    EXPECT_TRUE(send->isUserInteractionEnabled());

    // Closing the screen stops its countdown.
    size_t timers = ui::Timer::liveCount();
    ASSERT_TRUE(driver.tap(send));
    ASSERT_TRUE(settle());
    takeAlert();
    EXPECT_EQ(ui::Timer::liveCount(), timers + 1);
    // The test still holds the screen, so the timer count that falls back below shows that closing
    // the screen ends the countdown, without waiting for the screen to be destroyed.
    screen->dismissViewController(true);
    driver.advance(0.5);
    EXPECT_EQ(ui::Timer::liveCount(), timers);
}

// Logging in by phone needs only a number and a code that are not empty; the stricter number test
// belongs to the code request. One form goes through the checks, a refusal and a success, so later
// steps rely on the text left in the fields by earlier ones.
TEST_F(AccountForms, PhoneLogin) {
    constexpr const char* kLogin = "/account/login?";
    auto screen = open<SDKIphoneRegisterView>();
    EXPECT_EQ(screen->card()->frame().height, 270);
    // The screen has a password field, but its row is hidden, so the prompt "请输入密码" must not be
    // found.
    EXPECT_EQ(driver.findByText("请输入密码"), nullptr);
    EXPECT_TRUE(screen->ip_reg_login_input_passw_bg->isHidden());
    struct Check {
        const char* phone;
        const char* code;
        const char* alert;
    } checks[] = {{"", "", "手机号不能为空"}, {"", "1234", "手机号不能为空"}, {"123", "", "验证码不能为空"}};
    // The number is looked at first: with both fields empty the alert is about the number, and
    // only "123" with no code gets the one about the code.
    for (const Check& c : checks) {
        fill(screen->ip_reg_UsernameField.get(), c.phone);
        fill(screen->ip_reg_sdk_change_code_field.get(), c.code);
        tapAndSettle(screen->ip_reg_BtnLogin.get());
        EXPECT_EQ(takeAlert(), c.alert);
    }
    EXPECT_TRUE(requestsTo(kLogin).empty());

    // A refusal shows "info" ("(null)" without) and keeps the form.
    server.reply(kLogin, {200, "application/json", R"({"status":0})"});
    fill(screen->ip_reg_UsernameField.get(), "12 3");
    fill(screen->ip_reg_sdk_change_code_field.get(), "9876");
    tapAndSettle(screen->ip_reg_BtnLogin.get());
    EXPECT_EQ(takeAlert(), "(null)");
    EXPECT_TRUE(screen->isOnScreen());
    auto sent = requestsTo(kLogin);
    // A fatal check, because the lines below index the first request.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].parameters.at("mobile").asString(), "12 3") << "no number test on login";
    EXPECT_EQ(sent[0].parameters.at("code").asString(), "9876");
    // With no "verify" set on the screen the parameter is left out, not sent empty; once it is set
    // below, the next request carries it.
    EXPECT_EQ(sent[0].parameters.count("verify"), 0u);

    // Success with "buoy_switch" unset: closed, recorded, floating button up.
    PreservationData::removeNSStringValueWithKey("buoy_switch");
    server.reply(kLogin, {200, "application/json", R"({"status":1,"data":{"uid":5,"token":"T5","uname":"p138","has_id_card":1}})"});
    screen->verify = "v1";
    // The fields still hold "12 3" and "9876" from the refused attempt, so nothing has to be typed
    // again.
    tapAndSettle(screen->ip_reg_BtnLogin.get());
    EXPECT_EQ(requestsTo(kLogin).back().parameters.at("verify").asString(), "v1");
    EXPECT_EQ(logins.size(), 1u);
    EXPECT_FALSE(screen->isOnScreen());
    auto record = UserInfoModel::unarchive();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->chl_username, std::optional<std::string>("p138"));
    // The player typed no password here, so a fixed constant is stored under the name that came
    // with the reply.
    EXPECT_EQ(account_password::load("p138"), std::optional<std::string>(SDKIphoneRegisterView::kPhonePassword));
    WQSuspendView* button = WQSuspendView::shared();
    ASSERT_TRUE(button && button->superview());
    EXPECT_EQ(button->frame(), (ui::Rect{0, 200, 70, 70}));
    // Its tap opens the user centre although the screen has gone.
    ui::Rect frame = button->frameInWindow();
    // The tap is given in window coordinates, so it is worked out from frameInWindow and not from
    // the frame, which is relative to the parent view.
    driver.tapAt({frame.midX(), frame.midY()});
    driver.advance(0.7);
    // The cast gives null when another kind of screen, or none, is on top, so one check covers
    // both.
    EXPECT_NE(dynamic_cast<SDKManagementView*>(top()), nullptr);
}

// Walks the hand-overs in a circle and out: phone screen, account registration, back to the phone
// screen, then the login view. The 0.7 seconds after each tap let the old screen leave and the new
// one arrive before the top one is looked at.
TEST_F(AccountForms, PhoneScreenEyeAndHandOvers) {
    auto screen = open<SDKIphoneRegisterView>();
    // The toggle works without a sender. The first call shows the password and the second hides it
    // again, leaving iseYe at 2.
    screen->sdkPasswordeye(nullptr);
    EXPECT_FALSE(screen->ip_reg_PasswrodField->input().isSecureTextEntry());
    screen->sdkPasswordeye(nullptr);
    EXPECT_TRUE(screen->ip_reg_PasswrodField->input().isSecureTextEntry());
    EXPECT_EQ(screen->iseYe, 2);
    EXPECT_TRUE(driver.tap(driver.findByText("一键注册")));
    driver.advance(0.7);
    auto* registration = dynamic_cast<SDKOnRigsterView*>(top());
    ASSERT_NE(registration, nullptr);
    EXPECT_FALSE(screen->isOnScreen());
    EXPECT_TRUE(driver.tap(driver.findByText("手机注册/登录")));
    driver.advance(0.7);
    ASSERT_NE(dynamic_cast<SDKIphoneRegisterView*>(top()), nullptr);
    EXPECT_TRUE(driver.tap(driver.findByText("账号登陆")));
    driver.advance(0.7);
    EXPECT_NE(dynamic_cast<SDKLoginView*>(top()), nullptr);
}

// What leaves the device is the MD5 digest of the password, while the typed text is kept locally
// under the account name from the reply and stays out of the archived record.
TEST_F(AccountForms, AccountRegistrationSendsTheDigestOnly) {
    constexpr const char* kRegister = "/account/register?";
    auto screen = open<SDKOnRigsterView>();
    EXPECT_EQ(screen->card()->frame().height, 280);
    // The form opens already filled with a name of eight characters and a password of six, the
    // password readable.
    EXPECT_EQ(screen->reg_UsernameField->text().size(), 8u);
    EXPECT_EQ(screen->reg_PasswrodField->text().size(), 6u);
    EXPECT_FALSE(screen->reg_PasswrodField->input().isSecureTextEntry());

    fill(screen->reg_UsernameField.get(), "");
    tapAndSettle(screen->reg_BtnLogin.get());
    EXPECT_EQ(takeAlert(), "用户名不能为空");
    // Three blanks count as a name: only the empty text is refused. The alert therefore moves on
    // to the password, and the blanks are later sent as they stand.
    fill(screen->reg_UsernameField.get(), "   ");
    fill(screen->reg_PasswrodField.get(), "");
    tapAndSettle(screen->reg_BtnLogin.get());
    EXPECT_EQ(takeAlert(), "密码不能为空");
    EXPECT_TRUE(requestsTo(kRegister).empty());

    // Here the status is the text "0", in the success below the number 1.
    server.reply(kRegister, {200, "application/json", R"({"status":"0","info":"账号已存在"})"});
    fill(screen->reg_PasswrodField.get(), "abc123");
    tapAndSettle(screen->reg_BtnLogin.get());
    EXPECT_EQ(takeAlert(), "账号已存在");
    EXPECT_EQ(screen->reg_UsernameField->text(), "   ");
    auto sent = requestsTo(kRegister);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].parameters.at("uname").asString(), "   ");
    EXPECT_EQ(sent[0].parameters.at("pwd").asString(), "e99a18c428cb38d5f260853678922e03");  // md5("abc123")
    EXPECT_EQ(sent[0].json.find("abc123"), std::string::npos) << "the password itself never travels";
    // The raw target is searched as well as the decoded JSON, so the password would be found even
    // if it travelled outside the parameters.
    EXPECT_EQ(sent[0].rawTarget.find("abc123"), std::string::npos);

    PreservationData::removeNSStringValueWithKey("buoy_switch");
    server.reply(kRegister, {200, "application/json", R"({"status":1,"data":{"uid":8,"token":"T8","uname":"newbie","has_id_card":1}})"});
    tapAndSettle(screen->reg_BtnLogin.get());
    EXPECT_EQ(logins.size(), 1u);
    EXPECT_FALSE(screen->isOnScreen());
    // The record takes its name from the reply, "newbie", not from the three blanks in the field.
    EXPECT_EQ(UserInfoModel::unarchive()->chl_username, std::optional<std::string>("newbie"));
    EXPECT_EQ(account_password::load("newbie"), std::optional<std::string>("abc123"));
    EXPECT_EQ(platform::files::readFile(UserInfoModel::archivePath()).value_or("").find("abc123"), std::string::npos);
    WQSuspendView* button = WQSuspendView::shared();
    // Either no button exists or it hangs in no view. After a phone log-in the same unset switch
    // does bring the button up, so the two screens treat a missing "buoy_switch" differently.
    EXPECT_FALSE(button && button->superview()) << "no floating button without the switch";
}

// Only a reply with code 200 replaces the texts the form opened with.
TEST_F(AccountForms, PreparedAccountFillsTheFields) {
    constexpr const char* kPrepared = "/api/Apply/regMemberInfo?";
    auto screen = open<SDKOnRigsterView>();
    std::string drawn = screen->reg_UsernameField->text();
    // The first reply carries a complete account under code 500: it is the code that decides, not
    // the presence of the data. The second cannot be parsed at all. Both leave the name as it was.
    for (const char* reply : {R"({"code":500,"data":{"user_info":{"user_name":"x","password":"y"}}})", "not json"}) {
        server.reply(kPrepared, {200, "application/json", reply});
        screen->getReigterAccount();
        ASSERT_TRUE(settle());
        EXPECT_EQ(screen->reg_UsernameField->text(), drawn) << reply;
    }
    server.reply(kPrepared, {200, "application/json", R"({"code":200,"data":{"user_info":{"user_name":"ready1","password":"pw1"}}})"});
    screen->getReigterAccount();
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->reg_UsernameField->text(), "ready1");
    EXPECT_EQ(screen->reg_PasswrodField->text(), "pw1");
}

// The submit button tests number, code, password and repetition in that order and stops at the
// first that fails, so each row of the table is good up to the field it is about. "1700000000 0"
// becomes 17000000000 without its blank, which the number test refuses.
TEST_F(AccountForms, PasswordResetChecksAndCode) {
    constexpr const char* kSms = "/api/Apply/sendSmsCode?";
    constexpr const char* kReset = "/api/Apply/forgotPwdSub?";
    auto screen = open<SDKChangePasswordView>();
    EXPECT_EQ(screen->sdk_change_get_code->currentTitle(), "获取验证码");
    EXPECT_TRUE(screen->sdk_change_passw_field->input().isSecureTextEntry());
    struct Check {
        const char* phone;
        const char* code;
        const char* password;
        const char* again;
        const char* alert;
    } checks[] = {
        {"1700000000 0", "1", "p", "p", "请输入正确的手机号"},
        {"13800138000", "", "", "", "验证码不能为空"},
        {"13800138000", "1", "", "", "密码不能为空"},
        {"13800138000", "1", "new-pass", "new-pas", "两次输入的密码不一致"},
    };
    for (const Check& c : checks) {
        setTexts({{screen->sdk_change_iphone_field.get(), c.phone},
                  {screen->sdk_change_code_field.get(), c.code},
                  {screen->sdk_change_passw_field.get(), c.password},
                  {screen->sdk_change_passw_again_field.get(), c.again}});
        tapAndSettle(screen->sdk_change_btnSubit.get());
        EXPECT_EQ(takeAlert(), c.alert) << c.alert;
    }
    EXPECT_TRUE(requestsTo(kReset).empty());

    // A code request that fails shows "msg" and leaves the button ready.
    setTexts({{screen->sdk_change_iphone_field.get(), "139 0000 0000"}});
    server.reply(kSms, {200, "application/json", R"({"code":400,"msg":"稍后再试"})"});
    tapAndSettle(screen->sdk_change_get_code.get());
    EXPECT_EQ(takeAlert(), "稍后再试");
    // The title is still the one the form opened with, which shows that no countdown ran: a
    // finished one would have left "发送验证码", as it does further down.
    EXPECT_EQ(screen->sdk_change_get_code->currentTitle(), "获取验证码");
    auto sms = requestsTo(kSms);
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(sms[0].parameters.at("mobile").asString(), "139 0000 0000");
    // The type is tested as well as the value, since the text "3" in place of the number would be
    // a different request.
    EXPECT_EQ(sms[0].parameters.at("sms_code").getType(), ge::Value::Type::INTEGER);
    EXPECT_EQ(sms[0].parameters.at("sms_code").asInt(), 3);
    server.reply(kSms, {200, "application/json", R"({"code":200,"msg":"已发送"})"});
    ASSERT_TRUE(driver.tap(screen->sdk_change_get_code.get()));
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->sdk_change_get_code->currentTitle(), "59S后发送");
    EXPECT_EQ(takeAlert(), "已发送");
    driver.advance(59.0);
    EXPECT_EQ(screen->sdk_change_get_code->currentTitle(), "发送验证码");

    // A refused reset keeps the form; "code" absent reads "(null)".
    setTexts({{screen->sdk_change_code_field.get(), "4321"},
              {screen->sdk_change_passw_field.get(), "n3w"},
              {screen->sdk_change_passw_again_field.get(), "n3w"}});
    // An empty object has neither "code" nor "msg": the first makes it a refusal, the second makes
    // the alert read "(null)".
    server.reply(kReset, {200, "application/json", R"({})"});
    tapAndSettle(screen->sdk_change_btnSubit.get());
    EXPECT_EQ(takeAlert(), "(null)");
    EXPECT_TRUE(screen->isOnScreen());
    auto reset = requestsTo(kReset);
    ASSERT_EQ(reset.size(), 1u);
    // The number was typed for the code request and not set again; it is still in its field when
    // the reset is sent.
    EXPECT_EQ(reset[0].parameters.at("mobile").asString(), "139 0000 0000");
    EXPECT_EQ(reset[0].parameters.at("verification").asString(), "4321");
    EXPECT_EQ(reset[0].parameters.at("new_password").asString(), "n3w");
    EXPECT_EQ(reset[0].parameters.at("c_new_password").asString(), "n3w");
}

TEST_F(AccountForms, PasswordResetEndsOnTheLoginView) {
    constexpr const char* kReset = "/api/Apply/forgotPwdSub?";
    // Success (the number 200) ends on a new login view whoever opened the form.
    for (int isLogin : {0, 1}) {
        // Throws away the screens of the round before; a key window has to exist again before the
        // root controller is asked to present anything.
        resetToolkit();
        ui::Application::shared().ensureKeyWindow();
        auto screen = ui::make<SDKChangePasswordView>();
        // Set before the form is presented, which is why the form is built by hand here and not
        // with open().
        screen->setIsLogin(isLogin);
        ASSERT_TRUE(sdk_screens::presentOverContext(sdk_screens::rootController(), screen.get()));
        driver.advance(0.3);
        setTexts({{screen->sdk_change_iphone_field.get(), "18600000000"},
                  {screen->sdk_change_code_field.get(), "1"},
                  {screen->sdk_change_passw_field.get(), "n"},
                  {screen->sdk_change_passw_again_field.get(), "n"}});
        server.reply(kReset, {200, "application/json", R"({"code":200,"msg":"ok"})"});
        tapAndSettle(screen->sdk_change_btnSubit.get());
        EXPECT_EQ(takeAlert(), "密码修改成功！");
        EXPECT_FALSE(screen->isOnScreen());
        EXPECT_NE(dynamic_cast<SDKLoginView*>(top()), nullptr) << isLogin;
    }

    // A touch outside the controls closes the form; only from the login view does the login view follow.
    for (int isLogin : {0, 1}) {
        resetToolkit();
        ui::Application::shared().ensureKeyWindow();
        auto screen = ui::make<SDKChangePasswordView>();
        screen->setIsLogin(isLogin);
        ASSERT_TRUE(sdk_screens::presentOverContext(sdk_screens::rootController(), screen.get()));
        driver.advance(0.3);
        ui::Rect field = screen->sdk_change_iphone_field->frameInWindow();
        // The field is wider than the part of it that shows, so its middle may be clipped away;
        // ten points in from its left edge is a spot that can be touched.
        driver.tapAt({field.x + 10, field.midY()});  // its visible start
        driver.advance(0.7);
        EXPECT_TRUE(screen->sdk_change_iphone_field->input().isFirstResponder());
        EXPECT_TRUE(screen->isOnScreen()) << "a field takes its touch";
        // The title is a plain label and takes no touch, so a tap on it counts as outside the
        // controls.
        ui::Rect title = screen->sdl_change_pass_title->frameInWindow();
        driver.tapAt({title.midX(), title.midY()});
        driver.advance(0.7);
        EXPECT_FALSE(screen->isOnScreen());
        // With 0 the login view must be on top afterwards, with 1 it must not.
        EXPECT_EQ(dynamic_cast<SDKLoginView*>(top()) != nullptr, isLogin != 1) << isLogin;
    }
}

// One form goes through local checks, a refusal without an account record and a success with one.
// Only the success closes it and stores "has_id_card".
TEST_F(AccountForms, RealNameVerification) {
    constexpr const char* kBind = "/account/bindIdCard?";
    auto form = open<SDKRralView>();
    EXPECT_EQ(form->card()->frame().height, 310);
    for (platform::ui::TextField* field : {form->UsernameField.get(), form->RealOnberField.get()}) {
        ASSERT_NE(field->leftView(), nullptr);
        // The blank view of width 5 pushes the text 5 points in from the field's edge, which is
        // why the text area starts at x = 5.
        EXPECT_EQ(field->leftView()->frame().width, 5);
        EXPECT_TRUE(field->isLeftViewShown()) << "the blank left view is always there";
        EXPECT_EQ(field->textRect().x, 5);
        EXPECT_EQ(field->clearButtonMode(), platform::ui::FieldViewMode::WhileEditing);
    }
    struct Check {
        const char* name;
        const char* number;
        const char* alert;
    } checks[] = {
        {"", "bad", "请输入您的姓名"},
        {"张三", "", "请输入正确的身份证号码"},
        {"张三", "110105194912310039", "请输入正确的身份证号码"},
        {"张三", "110105 194912310038", "请输入正确的身份证号码"},
    };
    // The name is looked at before the number, so the first row gets the alert about the name
    // although its number is bad too. Unlike in mobile numbers, a blank inside an identity number
    // is not dropped, and the last row is refused.
    for (const Check& c : checks) {
        fill(form->UsernameField.get(), c.name);
        fill(form->RealOnberField.get(), c.number);
        tapAndSettle(form->BtnReal.get());
        EXPECT_EQ(takeAlert(), c.alert) << c.number;
    }
    EXPECT_TRUE(requestsTo(kBind).empty());

    // Without an account record the request goes without name and token.
    fill(form->UsernameField.get(), "  ");
    // A lower-case check character passes and is sent in lower case; two blanks are enough for a
    // name.
    fill(form->RealOnberField.get(), "11010519491231002x");
    server.reply(kBind, {200, "application/json", R"({"status":0,"info":"不匹配"})"});
    tapAndSettle(form->BtnReal.get());
    EXPECT_EQ(takeAlert(), "不匹配");
    EXPECT_TRUE(form->isOnScreen());
    EXPECT_EQ(form->RealOnberField->text(), "11010519491231002x");
    auto sent = requestsTo(kBind);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].parameters.count("uname"), 0u);
    EXPECT_EQ(sent[0].parameters.count("token"), 0u);
    EXPECT_EQ(sent[0].parameters.at("id_name").asString(), "  ");
    EXPECT_EQ(sent[0].parameters.at("id_card").asString(), "11010519491231002x");
    // NONE means nothing is stored under the key: a refusal must not mark the player as verified.
    EXPECT_EQ(PreservationData::loadNSStringValueWithKey("has_id_card").getType(), ge::Value::Type::NONE);

    // Stores an account record with the name "u" and the token "t", which the next request then
    // carries. The form is still up with its fields filled.
    logIn();
    server.reply(kBind, {200, "application/json", R"({"status":1,"info":"认证成功"})"});
    tapAndSettle(form->BtnReal.get());
    EXPECT_EQ(takeAlert(), "认证成功");
    EXPECT_FALSE(form->isOnScreen());
    EXPECT_EQ(requestsTo(kBind).back().parameters.at("uname").asString(), "u");
    EXPECT_EQ(requestsTo(kBind).back().parameters.at("token").asString(), "t");
    // Kept as the text "1", not as a number.
    EXPECT_EQ(PreservationData::loadNSStringValueWithKey("has_id_card").asString(), "1");
}

// A log-in counts when "code" is 1, as number or text, and the data holds a token. A "status" of 1
// is not enough, and neither is a reply without "token".
TEST_F(AccountForms, PlainLoginFormAnnouncesOnlyASuccess) {
    constexpr const char* kLogin = "/account/login?";
    struct Case {
        const char* reply;
        bool success;
    } cases[] = {
        {R"({"code":1,"msg":"ok","data":{"uid":4,"token":"T4","username":"ann","nickname":"A"}})", true},
        {R"({"code":"1","data":{"uid":"4","token":"T4"}})", true},
        {R"({"status":1,"data":{"uid":4,"token":"T4"}})", false},
        {R"({"code":1,"data":{"uid":4}})", false},
    };
    for (const Case& c : cases) {
        resetToolkit();
        ui::Application::shared().ensureKeyWindow();
        // Announcements and the stored token outlive a round, so both are cleared; otherwise a
        // success would show up in the refused cases that follow.
        logins.clear();
        PreservationData::removeNSStringValueWithKey("TKToken");
        auto under = open<PageViewController>();
        auto form = ui::make<Login>();
        // Presented over another page and not over the root, so that the end of the round can show
        // both of them closing.
        ASSERT_TRUE(sdk_screens::presentOverContext(under.get(), form.get()));
        driver.advance(0.3);
        EXPECT_EQ(form->UsernameField->text(), "") << "no account is built in";
        EXPECT_EQ(form->BtnLogin->superview()->frame().height, 667 / 2.0 - 180);
        // 667 / 2 - 180 = 153.5 for the box and a fifth of it, 30.7, for the field. The second has
        // no exact binary form, so it is compared with a tolerance.
        EXPECT_DOUBLE_EQ(form->UsernameField->frame().height, (667 / 2.0 - 180) / 5);
        fill(form->UsernameField.get(), "ann");
        tapAndSettle(form->BtnLogin.get());
        EXPECT_EQ(takeAlert(), "密码不能为空");
        fill(form->PasswrodField.get(), "pw");
        server.reply(kLogin, {200, "application/json", c.reply});
        // No extra time passes here, because the toast is gone a second later and has to be seen
        // first.
        ASSERT_TRUE(driver.tap(form->BtnLogin.get()));
        ASSERT_TRUE(settle());
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(requestsTo(kLogin).back().parameters.at("username").asString(), "ann");
        EXPECT_EQ(requestsTo(kLogin).back().parameters.at("passwd").asString(), "pw");
        EXPECT_EQ(logins.size(), c.success ? 1u : 0u);
        EXPECT_EQ(driver.findByText("登陆成功！") != nullptr, c.success);
        if (c.success) {
            // The uid comes as the number 4 in one reply and as the text "4" in the other; turned
            // into text they compare alike.
            EXPECT_EQ(facade_values::text(logins[0].at("uid")), "4");
            EXPECT_EQ(logins[0].count("time"), 0u);
            EXPECT_EQ(PreservationData::loadNSStringValueWithKey("TKToken").asString(), "T4");
        }
        driver.advance(1.0);
        EXPECT_EQ(driver.findByText("登陆成功！"), nullptr) << "the toast has gone";
        // This holds for the refused cases too: a readable reply closes the form and the page
        // below it whatever it says. Only the unreadable reply after the loop leaves the form up.
        EXPECT_FALSE(form->isOnScreen());
        EXPECT_FALSE(under->isOnScreen()) << "the whole chain closes";
    }

    // A reply that is not JSON fails like the transport: the form stays.
    resetToolkit();
    ui::Application::shared().ensureKeyWindow();
    logins.clear();
    auto form = open<Login>();
    fill(form->UsernameField.get(), "ann");
    fill(form->PasswrodField.get(), "pw");
    server.reply(kLogin, {200, "application/json", "not json"});
    tapAndSettle(form->BtnLogin.get());
    EXPECT_TRUE(form->isOnScreen());
    EXPECT_TRUE(form->BtnLogin->isEnabled());
    EXPECT_TRUE(logins.empty());
}

// setTitle adds a new label each time and does not change the one before, so two calls leave two
// labels lying on the same spot.
TEST_F(AccountForms, TitledPageKeepsEveryTitle) {
    auto page = ui::make<PageViewController>();
    EXPECT_EQ(page->view()->backgroundColor().a, 1);
    ASSERT_TRUE(driver.present(page.get()));
    page->setTitle("一");
    page->setTitle("二");
    auto labels = driver.all<ui::Label>();
    int found = 0;
    for (ui::Label* label : labels)
        if (label->text() == "一" || label->text() == "二") {
            EXPECT_EQ(label->frame(), (ui::Rect{150, 300, 100, 50}));
            ++found;
        }
    EXPECT_EQ(found, 2);
}

}  // namespace
// Every request button of the account forms sends one request per intent:
// while the server holds the first request, a second tap and a second
// press of the button's action (as the keyboard's return or a script
// would) send nothing; the reply makes the button ready again.
TEST_F(AccountForms, EachRequestButtonSendsOneRequestPerIntent) {
    // "open" brings up one form with fields that pass its local checks, and hands back through its
    // two pointers the button to tap and a call of that button's action. It returns the screen as
    // its base type, so that one loop can hold any of the forms.
    struct Case {
        const char* path;
        std::function<ge::RefPtr<ui::ViewController>(ui::Button** button, std::function<void()>* press)> open;
    };
    const Case cases[] = {
        {"/account/login?",
         [this](ui::Button** button, std::function<void()>* press) {
             // "press" captures the screen by reference count, so calling it stays valid even if
             // the screen has closed in the meantime.
             auto screen = open<SDKLoginView>();
             setTexts({{screen->UsernameField.get(), "player"}, {screen->PasswrodField.get(), "pw-1"}});
             *button = screen->BtnLogin.get();
             *press = [screen] { screen->LoginOnclick(); };
             return ge::RefPtr<ui::ViewController>(screen.get());
         }},
        {"/account/verifyMobile?",
         [this](ui::Button** button, std::function<void()>* press) {
             auto screen = open<SDKIphoneRegisterView>();
             setTexts({{screen->ip_reg_UsernameField.get(), "13800138000"}});
             *button = screen->ip_reg_sdk_change_get_code.get();
             *press = [screen] { screen->SendOnclick(); };
             return ge::RefPtr<ui::ViewController>(screen.get());
         }},
        {"/account/login?",
         [this](ui::Button** button, std::function<void()>* press) {
             auto screen = open<SDKIphoneRegisterView>();
             setTexts({{screen->ip_reg_UsernameField.get(), "13800138000"},
                       {screen->ip_reg_sdk_change_code_field.get(), "1234"}});
             *button = screen->ip_reg_BtnLogin.get();
             *press = [screen] { screen->IpRegOnclick(); };
             return ge::RefPtr<ui::ViewController>(screen.get());
         }},
        {"/account/register?",
         [this](ui::Button** button, std::function<void()>* press) {
             auto screen = open<SDKOnRigsterView>();
             setTexts({{screen->reg_UsernameField.get(), "player"}, {screen->reg_PasswrodField.get(), "pw-1"}});
             *button = screen->reg_BtnLogin.get();
             *press = [screen] { screen->RegisterOnclick(); };
             return ge::RefPtr<ui::ViewController>(screen.get());
         }},
        {"/api/Apply/sendSmsCode?",
         [this](ui::Button** button, std::function<void()>* press) {
             auto screen = open<SDKChangePasswordView>();
             setTexts({{screen->sdk_change_iphone_field.get(), "13800138000"}});
             *button = screen->sdk_change_get_code.get();
             *press = [screen] { screen->SendCodeOnclick(); };
             return ge::RefPtr<ui::ViewController>(screen.get());
         }},
        {"/api/Apply/forgotPwdSub?",
         [this](ui::Button** button, std::function<void()>* press) {
             auto screen = open<SDKChangePasswordView>();
             setTexts({{screen->sdk_change_iphone_field.get(), "13800138000"},
                       {screen->sdk_change_code_field.get(), "1234"},
                       {screen->sdk_change_passw_field.get(), "new-pass"},
                       {screen->sdk_change_passw_again_field.get(), "new-pass"}});
             *button = screen->sdk_change_btnSubit.get();
             *press = [screen] { screen->PasswdOnclick(); };
             return ge::RefPtr<ui::ViewController>(screen.get());
         }},
        {"/account/bindIdCard?",
         [this](ui::Button** button, std::function<void()>* press) {
             auto screen = open<SDKRralView>();
             // This number passes the check-digit test. With a bad one the form would answer with
             // an alert and the loop would wait in vain for a request.
             setTexts({{screen->UsernameField.get(), "张三"}, {screen->RealOnberField.get(), "110105194912310038"}});
             *button = screen->BtnReal.get();
             *press = [screen] { screen->RealOnclick(); };
             return ge::RefPtr<ui::ViewController>(screen.get());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // One refusal for both kinds of form: some read "status" and "info", others "code" and
        // "msg", and a missing "code" is refused as well. A refusal keeps the form up, so its
        // button can be examined after the reply.
        server.reply(c.path, {200, "application/json", R"({"status":0,"info":"refused","msg":"refused"})"});
        // Held before the form opens, so that the first request is sure to be unanswered while the
        // second tap and the press happen.
        server.hold(c.path);
        ui::Button* button = nullptr;
        std::function<void()> press;
        ge::RefPtr<ui::ViewController> screen = c.open(&button, &press);
        // Two of the cases use "/account/login?" and the server keeps what it received, so the
        // count is taken relative to this number.
        const size_t before = requestsTo(c.path).size();
        ASSERT_TRUE(driver.tap(button));
        // Waits until the first request has reached the server; only then do the following
        // attempts fall into the time it is pending.
        ASSERT_TRUE(runUntil([&] { return requestsTo(c.path).size() > before; }));
        // The result is not checked: whether the tap lands on the button is open, only a second
        // request would be wrong.
        driver.tap(button);
        // Calls the action without a touch, so a button that merely ignores taps would not be
        // enough: the action itself has to refuse while a request is pending.
        press();
        driver.advance(0.1);
        server.release(c.path);
        ASSERT_TRUE(settle());
        EXPECT_EQ(requestsTo(c.path).size(), before + 1) << "one request for the taps";
        EXPECT_TRUE(button->isEnabled()) << "ready again after the reply";
        // Gives the refusal's alert time to appear, so that takeAlert can remove it before the
        // next case.
        driver.advance(0.5);
        takeAlert();
        // A tap that a held button lets through may reach the screen below
        // (the reset screen then hands over to the login view): whatever is
        // up goes.
        if (ui::ViewController* shown = sdk_screens::rootController()->presentedViewController())
            shown->dismissViewController(false);
        // Lets the dismissal finish before the next case presents its form over the same root
        // controller.
        driver.advance(0.5);
    }
}

}  // namespace screentest

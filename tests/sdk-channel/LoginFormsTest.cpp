// The login screen's forms: their checks in order, the SMS code count-down,
// the proposed registration name, the protocol links, the return key and
// the box app hand-over.
#include <gtest/gtest.h>

#include "ChannelServerFixture.h"
#include "app/SystemApplication.h"
#include "channel/account/KSLoginForms.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

using namespace channeltest;
namespace ui = platform::ui;

namespace {

// Shows the login forms in a window against the local test server. Server replies come over a real
// connection and have to be waited for, while messages and the count-down run on the test clock,
// which the driver moves on.
class LoginFormsTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::SystemApplication::shared().reset();
        window = ui::Window::create({0, 0, 375, 667});
        ui::Application::shared().addWindow(window.get());
        // These values come back in the expectations: 5 goes out with the request for a name, and
        // 77 ends the link to the box app. The agent holds a slash and an ampersand on purpose, to
        // show that it is escaped in a link.
        writeBundle("KS.plist", plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}, {"KESTRO_AGENT", "a/b&c"}}));
    }
    void TearDown() override {
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::SystemApplication::shared().reset();
        ServerFixture::TearDown();
    }
    // The texts of the messages the form shows.
    static std::vector<std::string> messages(ui::View* form) {
        std::vector<std::string> found;
        // Any label inside the form counts as a message unless it is empty or sits directly in a
        // button, which leaves out button titles. A form that gained a fixed label of its own
        // would upset the tests that compare the whole list.
        for (ui::View* view : ui::ViewDriver().allViews()) {
            auto* label = dynamic_cast<ui::Label*>(view);
            if (label && label->isDescendantOf(form) && !label->text().empty() &&
                !dynamic_cast<ui::Button*>(label->superview())) {
                found.push_back(label->text());
            }
        }
        return found;
    }
    // Fills the fields, sets the check box, taps login: the message shown
    // ("" for none) and what reached the login block.
    std::pair<std::string, std::vector<std::string>> attempt(KSLoginForm* form, const std::string& first,
                                                             const std::string& second, bool agreed) {
        std::vector<std::string> handed;
        // The block refers to a local, so it is good only until attempt returns. Each call puts a
        // new one in place before it taps.
        form->loginBlock = [&](const std::string& a, const std::string& b, ui::InFlightGuard::HoldPtr) {
            handed = {a, b};
        };
        form->firstField()->setText(first);
        form->secondField()->setText(second);
        form->protocolBtn()->setSelected(agreed);
        driver.advance(5);  // earlier messages are gone
        driver.tap(driver.find("loginBtn"));
        std::vector<std::string> shown = messages(form);
        // When several messages are up the last one counts. An empty handed list means that a
        // check stopped the login.
        return {shown.empty() ? "" : shown.back(), handed};
    }
    ge::RefPtr<ui::Window> window;
    ui::ViewDriver driver;
};

// Most cases break more than one rule at a time, so the message shows which check comes first. The
// first phone case has a short number, no code and no agreement, and only the agreement is
// complained about. The password form asks for the agreement last instead.
TEST_F(LoginFormsTest, EachFormChecksItsFieldsInItsOrder) {
    struct Case {
        const char* first;
        const char* second;
        bool agreed;
        const char* message;  // "" when the values are handed on
    };
    auto phone = KSPhoneLoginView::create();
    window->addSubview(phone.get());
    const Case phoneCases[] = {
        {"1380013800", "", false, "请确认用户协议"}, {"1380013800", "1", true, "请检查手机号"},
        {"138001380001", "1", true, "请检查手机号"}, {"13800138000", "", true, "输入验证码"},
        {"abcdefghijk", "1", true, ""},  // the characters are not looked at
    };
    for (const Case& c : phoneCases) {
        SCOPED_TRACE(c.first);
        auto [message, handed] = attempt(phone.get(), c.first, c.second, c.agreed);
        EXPECT_EQ(message, c.message);
        // A message is expected exactly when nothing is handed on, so a form that warned and
        // logged in all the same would fail.
        EXPECT_EQ(handed.empty(), *c.message != 0);
    }
    // Each form leaves the window before the next one enters, since attempt finds the login button
    // by its id and the forms share it.
    phone->removeFromSuperview();

    auto password = KSPwdLoginView::create();
    window->addSubview(password.get());
    const Case passwordCases[] = {
        {"abcde", "", false, "用户名不少于6位"}, {"abcdef", "", false, "请输入密码"},
        {"abcdef", "p", false, "请确认用户协议"}, {"名字名字名字", "p", true, ""},
    };
    for (const Case& c : passwordCases) {
        SCOPED_TRACE(c.first);
        auto [message, handed] = attempt(password.get(), c.first, c.second, c.agreed);
        EXPECT_EQ(message, c.message);
        if (!*c.message) {
            EXPECT_EQ(handed, (std::vector<std::string>{c.first, c.second}));
        }
    }
    password->removeFromSuperview();

    // Set before the form is created, because creating it already asks the server for a name. A z
    // of 0 proposes none.
    server.reply("login/oneRegister", ChannelReply::scrambled(parse(R"({"z":0})")));
    auto registration = KSRandomLoginView::create();
    window->addSubview(registration.get());
    // Five characters are refused and six accepted, for the name as well as the password. The
    // agreement is checked before both.
    const Case registrationCases[] = {
        {"a", "b", false, "请确认用户协议"}, {"abcde", "abcdef", true, "用户名不少于6位"},
        {"abcdef", "abcde", true, "密码不能少于6位"}, {"abcdef", "abcdef", true, ""},
    };
    for (const Case& c : registrationCases) {
        SCOPED_TRACE(c.second);
        auto [message, handed] = attempt(registration.get(), c.first, c.second, c.agreed);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(handed.empty(), *c.message != 0);
    }
}

TEST_F(LoginFormsTest, TheCodeButtonCountsThirtySecondsDownAfterTheServerSentACode) {
    auto phone = KSPhoneLoginView::create();
    window->addSubview(phone.get());
    ui::Button* code = phone->codeButton();

    // Ten digits, one too few. The form refuses the number itself, so the server must not see a
    // request.
    phone->phoneF()->setText("1380013800");
    phone->getCode();
    EXPECT_EQ(messages(phone.get()), std::vector<std::string>{"请检查手机号"});
    EXPECT_TRUE(server.received("Sdkhome/yzm").empty());

    // Refused: the server's message, and the button ready again.
    server.reply("Sdkhome/yzm", ChannelReply::json(parse(R"({"a":0,"b":"太频繁"})")));
    phone->phoneF()->setText("13800138000");
    // Lets the first message disappear. Otherwise the wait below would end at once on the old
    // message, before the reply had come.
    driver.advance(5);
    phone->getCode();
    ASSERT_TRUE(drainUntil([&] { return !messages(phone.get()).empty(); }));
    EXPECT_EQ(messages(phone.get()), std::vector<std::string>{"太频繁"});
    EXPECT_TRUE(code->isEnabled());
    EXPECT_EQ(code->currentTitle(), "获取验证码");
    // Just one request in all, which confirms again that the short number was never sent.
    ASSERT_EQ(server.received("Sdkhome/yzm").size(), 1u);
    const ge::ValueMap sent = server.received("Sdkhome/yzm")[0].parameters.value_or(ge::ValueMap{});
    EXPECT_EQ(sent.at("sj").asString(), "13800138000");
    EXPECT_EQ(sent.at("type").asString(), "8");

    server.reply("Sdkhome/yzm", ChannelReply::json(parse(R"({"a":1,"b":"已发送"})")));
    driver.advance(5);
    phone->getCode();
    EXPECT_FALSE(code->isEnabled()) << "off from the tap, before the reply";
    // The count starts with the server's consent, not with the tap, so the title has to be waited
    // for. The clock is moved only after that, which keeps the seconds below exact.
    ASSERT_TRUE(drainUntil([&] { return code->currentTitle() == "剩余30秒"; }));
    driver.advance(1);
    EXPECT_EQ(code->currentTitle(), "剩余29秒");
    // 1 + 28 seconds have passed since the count began, which leaves 1 on the button and the
    // button still off. The next second completes the 30.
    driver.advance(28);
    EXPECT_EQ(code->currentTitle(), "剩余1秒");
    EXPECT_FALSE(code->isEnabled());
    driver.advance(1);
    EXPECT_EQ(code->currentTitle(), "重新获取");
    EXPECT_TRUE(code->isEnabled());
    // The count has to stop at its end; if it ran on, these five seconds would change the title
    // again.
    driver.advance(5);
    EXPECT_EQ(code->currentTitle(), "重新获取");
}

TEST_F(LoginFormsTest, RegistrationTakesTheProposedNameAndShowsThePasswordOnRequest) {
    // The consent may come as the number 1 or as the string "1". With 0 the text in b is not a
    // name and must not get into the field.
    for (const char* reply : {R"({"z":1,"b":"ks123456"})", R"({"z":"1","b":"ks654321"})", R"({"z":0,"b":"no"})"}) {
        SCOPED_TRACE(reply);
        server.reply("login/oneRegister", ChannelReply::scrambled(parse(reply)));
        // The server keeps the requests of earlier rounds, so the wait is for one more than
        // before. Creating the form is all it takes to send it.
        const size_t before = server.received("login/oneRegister").size();
        auto registration = KSRandomLoginView::create();
        ASSERT_TRUE(server.waitForRequests(before + 1));
        settle();
        const std::string expected = parse(reply).asValueMap().at("z").asString() == "1"
                                         ? parse(reply).asValueMap().at("b").asString()
                                         : std::string();
        EXPECT_EQ(registration->nameF()->text(), expected);
        // The z that is sent is the app id from KS.plist and has nothing to do with the z of the
        // reply.
        EXPECT_EQ(server.received("login/oneRegister").back().parameters.value_or(ge::ValueMap{}).at("z").asString(),
                  "5");
    }
    // A lost request is no obstacle: the name just stays empty for the player to fill in.
    server.reply("login/oneRegister", ChannelReply::reset());
    auto registration = KSRandomLoginView::create();
    settle();
    EXPECT_EQ(registration->nameF()->text(), "");

    EXPECT_TRUE(registration->pwdF()->input().isSecureTextEntry());
    registration->showOrHidePwd();
    EXPECT_FALSE(registration->pwdF()->input().isSecureTextEntry());
    registration->showOrHidePwd();
    EXPECT_TRUE(registration->pwdF()->input().isSecureTextEntry());
}

TEST_F(LoginFormsTest, LinksReturnKeyStoredNameAndTheBoxApp) {
    // Stored before the form is created, which is when the name is taken over. The password field
    // stays empty.
    ShareVale::sharedInstance()->setUserName(std::string("stored-player"));
    auto password = KSPwdLoginView::create();
    window->addSubview(password.get());
    EXPECT_EQ(password->nameF()->text(), "stored-player");
    EXPECT_EQ(password->pwdF()->text(), "");

    std::vector<std::pair<std::string, std::string>> opened;
    password->protocolBlock = [&](const std::string& url, const std::string& name) { opened.emplace_back(url, name); };
    driver.tap(driver.findButton("《用户协议》"));
    driver.tap(driver.findButton("《隐私协议》"));
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::string>>{
                          {server.baseURL() + "Agreement/xieyi", "用户协议"}, {server.baseURL() + "User/yinsi", "隐私协议"}}));

    // The return key moves from the name to the password, then ends editing.
    ASSERT_TRUE(password->nameF()->input().becomeFirstResponder());
    password->nameF()->input().pressReturn();
    EXPECT_TRUE(password->pwdF()->input().isFirstResponder());
    // From the last field the return key only ends editing. No text input anywhere is first
    // responder afterwards.
    password->pwdF()->input().pressReturn();
    EXPECT_EQ(platform::TextInputControl::firstResponder(), nullptr);
    // The box starts out ticked, so a single tap clears it.
    driver.tap(password->protocolBtn());
    EXPECT_FALSE(password->protocolBtn()->isSelected());

    // The box app when it is there, else its download page.
    auto quick = KSQuickLoginView::create();
    platform::SystemApplication& application = platform::SystemApplication::shared();
    // No scheme is installed at this point, so the tap opens the download page. The second tap,
    // after the scheme has been added, opens the app; the two links are compared in that order.
    quick->doBtnClick();
    application.setInstalledSchemes({"pellinbox"});
    quick->doBtnClick();
    // The download page lies at the root of the server, not under the API path, so the base
    // address is cut before that path. In the agent the slash becomes %2F and the ampersand %26;
    // unescaped, the ampersand would end the ag parameter after "a/b".
    const std::string origin = server.baseURL().substr(0, server.baseURL().find("/sdkapiv3/"));
    EXPECT_EQ(application.openedURLs(), (std::vector<std::string>{origin + "/zudadov/welcome/box?ag=a%2Fb%26c",
                                                                  "pellinBox://quickLogin&77"}));
}

}  // namespace

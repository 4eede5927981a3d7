// The user home's account security against the local server's accounts:
// binding a phone and unbinding it, the password reset and the real-name
// form over the home's cover, the panels' checks, what a bad or lost reply
// leaves on screen, and the stand-alone real-name panel; and the home's
// wallet, which opens its top-up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "ChannelAccounts.h"
#include "ChannelServerFixture.h"
#include "app/TextInputControl.h"
#include "channel/usercentre/KSPanelPost.h"
#include "channel/usercentre/KSSuPtbVC.h"
#include "channel/usercentre/KSSuRzView.h"
#include "channel/usercentre/KSSuUserVC.h"
#include "views/Clock.h"
#include "views/NavigationController.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

using namespace channeltest;
namespace ui = platform::ui;

namespace {

const char* kUnboundSummary = R"({"a":1,"b":"","c":{"uinfo":{"user_login":"ann01","ismobile":0,"mobile":"",
    "id_card":0,"weidu":0},"coupon":{"money":"0","count":0}}})";

class UserHomePanelsTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        ui::Application::shared().reset();
        ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
        ui::Clock::shared().reset();
        writeBundle("KS.plist", plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}}));
        accounts = ChannelAccounts::serveOn(server);
        accounts->addAccount("ann01", "secret1");
        ShareVale* session = ShareVale::sharedInstance();
        session->setUserName(std::string("ann01"));
        session->loginToken = ChannelAccounts::tokenFor("ann01");
        server.reply(KSSuUserVC::kSummaryPath, ChannelReply::scrambled(parse(kUnboundSummary)));

        window = ui::Window::create({0, 0, 375, 667});
        home = ui::make<KSSuUserVC>();
        window->setRootViewController(ui::NavigationController::create(home.get()).get());
        window->makeKeyAndVisible();
        ASSERT_TRUE(drainUntil([&] { return !home->dic().empty(); }));
        step(0);
    }
    void TearDown() override {
        settle();
        home = nullptr;
        window = nullptr;
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        ServerFixture::TearDown();
    }

    // Lets the server's replies in, then moves the toolkit's clock.
    void step(double seconds) {
        settle();
        driver.advance(seconds);
        settle();
        driver.pass();
    }

    // Waits for the n-th request of the path and its reply.
    void awaitRequests(const std::string& path, size_t count) {
        ASSERT_TRUE(drainUntil([&] { return server.received(path).size() >= count; })) << path;
        step(0);
    }

    // The texts of the messages shown now within the view.
    static std::vector<std::string> messages(ui::View* within) { return shownMessages(within); }

    // Lets the messages shown so far fade out.
    void clearMessages() { step(3); }

    std::string sent(const std::string& path, const char* key, size_t index = 0) {
        auto requests = server.received(path);
        if (index >= requests.size() || !requests[index].parameters) return "(not sent)";
        auto found = requests[index].parameters->find(key);
        return found == requests[index].parameters->end() ? "(missing)" : found->second.asString();
    }

    bool onCover(ui::View* panel) const {
        return panel->superview() == home->coverView() && home->coverView()->superview() == home->view();
    }

    // Opens the binding panel and has the server send a code for the phone.
    KSSuBangView* bindingPanelWithCode(const std::string& phone) {
        EXPECT_TRUE(driver.tap(home->mobileBtn));
        KSSuBangView* panel = home->bangView();
        panel->numF()->setText(phone);
        // Counted before the tap: the request may arrive at once.
        const size_t codesAsked = server.received("Sdkhome/yzm").size() + 1;
        EXPECT_TRUE(driver.tap(panel->codeButton()));
        awaitRequests("Sdkhome/yzm", codesAsked);
        clearMessages();
        return panel;
    }

    ui::ViewDriver driver;
    std::shared_ptr<ChannelAccounts> accounts;
    ge::RefPtr<ui::Window> window;
    ge::RefPtr<KSSuUserVC> home;
};

TEST_F(UserHomePanelsTest, BindsAPhoneThroughTheHomeThenUnbindsIt) {
    EXPECT_EQ(home->mobileTitleL->text(), "手机绑定");
    EXPECT_EQ(home->mobileL->text(), "去绑定");

    // The binding panel, centred on a cover over the whole home.
    ASSERT_TRUE(driver.tap(home->mobileBtn));
    KSSuBangView* bang = home->bangView();
    ASSERT_TRUE(onCover(bang));
    EXPECT_EQ(home->coverView()->frame(), home->view()->bounds());
    EXPECT_EQ(home->coverView()->backgroundColor(), ui::Color::rgba(0, 0, 0, 0.2));
    EXPECT_DOUBLE_EQ(bang->frame().x + bang->frame().width / 2, home->view()->bounds().width / 2);
    EXPECT_DOUBLE_EQ(bang->frame().y + bang->frame().height / 2, home->view()->bounds().height / 2);

    // The code (type "4") for the number typed, then the count-down.
    bang->numF()->setText("13812345678");
    ASSERT_TRUE(driver.tap(bang->codeButton()));
    awaitRequests("Sdkhome/yzm", 1);
    EXPECT_EQ(sent("Sdkhome/yzm", "type"), "4");
    EXPECT_EQ(sent("Sdkhome/yzm", "sj"), "13812345678");
    EXPECT_EQ(bang->codeButton()->currentTitle(), "剩余30秒");
    EXPECT_FALSE(bang->codeButton()->isEnabled());
    EXPECT_EQ(messages(bang), std::vector<std::string>{"验证码已发送"});
    clearMessages();

    // A wrong code: the server's message, the panel and its input stay, the
    // home still shows no phone.
    bang->codeF()->setText("000000");
    ASSERT_TRUE(driver.tap(driver.find("commitBtn")));
    awaitRequests("Sdkhome/bdtel", 1);
    EXPECT_EQ(messages(bang), std::vector<std::string>{"验证码错误"});
    EXPECT_TRUE(onCover(bang));
    EXPECT_EQ(bang->numF()->text(), "13812345678");
    EXPECT_FALSE(home->isBang());
    EXPECT_EQ(home->mobileL->text(), "去绑定");
    EXPECT_EQ(accounts->phoneOf("ann01"), "");
    clearMessages();

    // The right one: bound on the server, the masked number on the home,
    // the panel closed and emptied.
    bang->codeF()->setText("123456");
    ASSERT_TRUE(driver.tap(driver.find("commitBtn")));
    awaitRequests("Sdkhome/bdtel", 2);
    EXPECT_EQ(sent("Sdkhome/bdtel", "username", 1), "ann01");
    EXPECT_EQ(sent("Sdkhome/bdtel", "tel", 1), "13812345678");
    EXPECT_EQ(sent("Sdkhome/bdtel", "newcode", 1), "123456");
    EXPECT_EQ(sent("Sdkhome/bdtel", "appid", 1), "5");
    EXPECT_EQ(sent("Sdkhome/bdtel", "token", 1), ChannelAccounts::tokenFor("ann01"));
    EXPECT_EQ(accounts->phoneOf("ann01"), "13812345678");
    EXPECT_EQ(messages(home->view()), std::vector<std::string>{"绑定成功"});
    EXPECT_TRUE(home->isBang());
    EXPECT_EQ(home->mobileTitleL->text(), "更换手机号");
    EXPECT_EQ(home->mobileL->text(), "138****5678");
    EXPECT_EQ(bang->superview(), nullptr);
    EXPECT_EQ(home->coverView()->superview(), nullptr);
    EXPECT_EQ(bang->numF()->text(), "");
    EXPECT_EQ(bang->codeF()->text(), "");
    clearMessages();

    // Bound: the same row opens the unbinding panel. Its code goes to the
    // bound phone, asked by the account's name with an empty number.
    ASSERT_TRUE(driver.tap(home->mobileBtn));
    KSSuJieView* jie = home->jieView();
    ASSERT_TRUE(onCover(jie));
    ASSERT_TRUE(driver.tap(jie->codeButton()));
    awaitRequests("Sdkhome/yzm", 2);
    EXPECT_EQ(sent("Sdkhome/yzm", "type", 1), "7");
    EXPECT_EQ(sent("Sdkhome/yzm", "sj", 1), "");
    EXPECT_EQ(sent("Sdkhome/yzm", "username", 1), "ann01");
    EXPECT_EQ(jie->codeButton()->currentTitle(), "剩余30秒");
    clearMessages();

    // No code: refused on the panel, nothing sent.
    ASSERT_TRUE(driver.tap(driver.find("commitBtn")));
    step(0);
    EXPECT_EQ(messages(jie), std::vector<std::string>{"请输入验证码"});
    EXPECT_TRUE(server.received("Sdkhome/jiebang").empty());
    clearMessages();

    // The binding's code is spent and was of another kind; the unbinding's
    // code unbinds.
    jie->codeF()->setText("123456");
    ASSERT_TRUE(driver.tap(driver.find("commitBtn")));
    awaitRequests("Sdkhome/jiebang", 1);
    EXPECT_EQ(sent("Sdkhome/jiebang", "code"), "123456");
    EXPECT_EQ(sent("Sdkhome/jiebang", "username"), "ann01");
    EXPECT_EQ(accounts->phoneOf("ann01"), "");
    EXPECT_EQ(messages(home->view()), std::vector<std::string>{"解绑成功"});
    EXPECT_FALSE(home->isBang());
    EXPECT_EQ(home->mobileTitleL->text(), "手机绑定");
    EXPECT_EQ(home->mobileL->text(), "去绑定");
    EXPECT_EQ(jie->superview(), nullptr);
    EXPECT_EQ(home->coverView()->superview(), nullptr);
    EXPECT_EQ(jie->codeF()->text(), "");

    // Unbound again: the binding panel comes back, the same one, empty.
    ASSERT_TRUE(driver.tap(home->mobileBtn));
    EXPECT_EQ(home->bangView(), bang);
    EXPECT_TRUE(onCover(bang));
    EXPECT_EQ(home->coverView()->subviews().size(), 1u);
    EXPECT_EQ(bang->numF()->text(), "");
    bang->doClose();
    EXPECT_EQ(home->coverView()->superview(), nullptr);
}

TEST_F(UserHomePanelsTest, PanelsCheckTheirFieldsInOrderBeforeSending) {
    ASSERT_TRUE(driver.tap(home->mobileBtn));
    KSSuBangView* bang = home->bangView();
    struct Case {
        const char* phone;
        const char* code;
        const char* message;  // null: sent
    };
    const Case cases[] = {
        {"1380013800", "1", "请输入正确的手机号"},
        {"138001380001", "1", "请输入正确的手机号"},
        {"", "", "请输入正确的手机号"},
        {"13800138000", "", "请输入验证码"},
        // Lengths only: any eleven characters (UTF-16 units) pass.
        {"abcdefghijk", "1", nullptr},
        {"一二三四五六七八九十百", "1", nullptr},
    };
    size_t sentSoFar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone);
        bang->numF()->setText(c.phone);
        bang->codeF()->setText(c.code);
        bang->doCommit();
        if (c.message) {
            step(0);
            EXPECT_EQ(messages(bang), std::vector<std::string>{c.message});
        } else {
            awaitRequests("Sdkhome/bdtel", ++sentSoFar);
            EXPECT_EQ(sent("Sdkhome/bdtel", "tel", sentSoFar - 1), c.phone);
            EXPECT_EQ(messages(bang), std::vector<std::string>{"验证码错误"});
        }
        EXPECT_TRUE(onCover(bang));
        clearMessages();
    }
    EXPECT_EQ(server.received("Sdkhome/bdtel").size(), sentSoFar);
    EXPECT_FALSE(home->isBang());

    // Return moves from the number to the code; sending ends the editing.
    ASSERT_TRUE(bang->numF()->input().becomeFirstResponder());
    EXPECT_TRUE(bang->shouldReturn(&bang->numF()->input()));
    EXPECT_TRUE(bang->codeF()->input().isFirstResponder());
    bang->numF()->setText("13800138000");
    bang->doCommit();
    EXPECT_FALSE(bang->codeF()->input().isFirstResponder());
    awaitRequests("Sdkhome/bdtel", ++sentSoFar);
    clearMessages();

    // The code request does not check the fields: the server refuses a
    // short number, and the button is usable again at once.
    bang->numF()->setText("138");
    ASSERT_TRUE(driver.tap(bang->codeButton()));
    awaitRequests("Sdkhome/yzm", 1);
    EXPECT_EQ(messages(bang), std::vector<std::string>{"手机号错误"});
    EXPECT_TRUE(bang->codeButton()->isEnabled());
    EXPECT_EQ(bang->codeButton()->currentTitle(), "获取验证码");
    bang->doClose();

    // Unbinding an account without a phone: its code is refused.
    home->setIsBang(true);
    ASSERT_TRUE(driver.tap(home->mobileBtn));
    ASSERT_TRUE(driver.tap(home->jieView()->codeButton()));
    awaitRequests("Sdkhome/yzm", 2);
    EXPECT_EQ(messages(home->jieView()), std::vector<std::string>{"账号未绑定手机号"});
    EXPECT_EQ(home->jieView()->codeButton()->currentTitle(), "获取验证码");
}

TEST_F(UserHomePanelsTest, ABadOrLostReplyShowsAMessageAndKeepsThePanelOpen) {
    struct Case {
        const char* name;
        std::optional<ChannelReply> reply;  // none: the accounts answer
        const char* message;
    };
    const Case cases[] = {
        {"server gone", ChannelReply::reset(), "服务器错误"},
        {"not a scrambled body", ChannelReply::bytes("<html>busy</html>"), "服务器错误"},
        {"a list", ChannelReply::scrambled(parse("[1,2]")), "服务器错误"},
        {"refused without a message", ChannelReply::scrambled(parse(R"({"a":0})")), "服务器错误"},
        {"message of an odd type", ChannelReply::scrambled(parse(R"({"a":0,"b":{"x":1}})")), "服务器错误"},
        {"no status", ChannelReply::scrambled(parse(R"({"b":"稍后再试"})")), "稍后再试"},
        {"status as text", ChannelReply::scrambled(parse(R"({"a":"0","b":"手机号已被占用"})")), "手机号已被占用"},
        {"server error page", ChannelReply::bytes("oops", 500), "服务器错误"},
    };
    KSSuBangView* bang = bindingPanelWithCode("13812345678");
    server.answer(KSSuBangView::kPath, {});
    size_t sentSoFar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply(KSSuBangView::kPath, *c.reply);
        bang->numF()->setText("13812345678");
        bang->codeF()->setText("123456");
        bang->doCommit();
        awaitRequests(KSSuBangView::kPath, ++sentSoFar);
        EXPECT_EQ(messages(bang), std::vector<std::string>{c.message});
        EXPECT_TRUE(onCover(bang));
        EXPECT_EQ(bang->numF()->text(), "13812345678");
        EXPECT_FALSE(home->isBang());
        EXPECT_EQ(home->mobileL->text(), "去绑定");
        clearMessages();
    }

    // A status given as the text "1" is an acceptance.
    server.reply(KSSuBangView::kPath, ChannelReply::scrambled(parse(R"({"a":"1"})")));
    bang->doCommit();
    awaitRequests(KSSuBangView::kPath, ++sentSoFar);
    EXPECT_TRUE(home->isBang());
    EXPECT_EQ(home->mobileL->text(), "138****5678");
    EXPECT_EQ(bang->superview(), nullptr);
}

TEST_F(UserHomePanelsTest, OnlyTheLoggedInSessionBindsOrUnbinds) {
    // A stale token: the server refuses and nothing changes on either side.
    ShareVale::sharedInstance()->loginToken = std::string("tk-someone-else");
    KSSuBangView* bang = bindingPanelWithCode("13812345678");
    bang->codeF()->setText("123456");
    bang->doCommit();
    awaitRequests(KSSuBangView::kPath, 1);
    EXPECT_EQ(messages(bang), std::vector<std::string>{"登录已失效，请重新登录"});
    EXPECT_EQ(accounts->phoneOf("ann01"), "");
    EXPECT_FALSE(home->isBang());

    // A number bound to another account is refused too.
    accounts->addAccount("bob02", "secret2", false, false, "13812345678");
    ShareVale::sharedInstance()->loginToken = ChannelAccounts::tokenFor("ann01");
    clearMessages();
    bang->doCommit();
    awaitRequests(KSSuBangView::kPath, 2);
    EXPECT_EQ(messages(bang), std::vector<std::string>{"该手机号已绑定其他账号"});
    EXPECT_EQ(accounts->phoneOf("ann01"), "");
    EXPECT_EQ(accounts->phoneOf("bob02"), "13812345678");
}

TEST_F(UserHomePanelsTest, AReplyAfterTheHomeIsGoneOnlyClosesThePanel) {
    KSSuBangView* bang = bindingPanelWithCode("13812345678");
    ge::RefPtr<KSSuBangView> kept(bang);
    // The reply is held until the home has gone (the server logs a request
    // once its handler returned: the handler itself says it has one).
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto arrived = std::make_shared<std::atomic<bool>>(false);
    server.answer(KSSuBangView::kPath, [released, arrived](const ChannelRequest&) {
        *arrived = true;
        released.wait_for(std::chrono::seconds(10));
        return ChannelReply::scrambled(parse(R"({"a":1,"b":"ok"})"));
    });
    bang->codeF()->setText("123456");
    bang->doCommit();
    ASSERT_TRUE(drainUntil([&] { return arrived->load(); }));
    home = nullptr;
    window = nullptr;
    ui::Application::shared().reset();
    release->set_value();
    ASSERT_TRUE(drainUntil([&] { return kept->numF()->text().empty(); }));
    EXPECT_EQ(kept->superview(), nullptr);
}

TEST_F(UserHomePanelsTest, PasswordResetAndRealNameOpenOverTheHome) {
    // No phone bound: the reset is refused before any panel.
    ASSERT_TRUE(driver.tap(home->pwdBtn));
    EXPECT_EQ(messages(home->view()), std::vector<std::string>{"请先绑定手机号"});
    EXPECT_EQ(home->coverView()->superview(), nullptr);
    clearMessages();

    // With one: the reset panel on the cover; after the server's success it
    // closes with its cover half a second later.
    accounts->addAccount("ann01", "secret1", false, false, "13812345678");
    home->setIsBang(true);
    home->mobileL->setText("138****5678");
    ASSERT_TRUE(driver.tap(home->pwdBtn));
    KSSuForgetView* forget = home->forgetView();
    ASSERT_TRUE(onCover(forget));
    EXPECT_TRUE(forget->isShowCover);
    forget->numF()->setText("13812345678");
    ASSERT_TRUE(driver.tap(forget->codeButton()));
    awaitRequests("Sdkhome/yzm", 1);
    EXPECT_EQ(sent("Sdkhome/yzm", "type"), "5");
    clearMessages();
    forget->pwdF()->setText("secret9");
    forget->codeF()->setText("123456");
    forget->doCommit();
    awaitRequests("Sdkhome/forgetpassword", 1);
    EXPECT_EQ(messages(forget), std::vector<std::string>{"密码已重置"});
    EXPECT_TRUE(onCover(forget));
    step(0.5);
    EXPECT_EQ(forget->superview(), nullptr);
    EXPECT_EQ(home->coverView()->superview(), nullptr);
    clearMessages();

    // The real-name form with its close button; the details page over it.
    ASSERT_TRUE(driver.tap(home->rzBtn));
    KSLoginRzView* rz = home->rzView();
    ASSERT_TRUE(onCover(rz));
    EXPECT_FALSE(rz->closeBtn()->isHidden());
    ASSERT_TRUE(driver.tap(driver.find("detailBtn")));
    KSLoginWebView* page = home->webView();
    EXPECT_EQ(page->superview(), rz);
    EXPECT_EQ(page->titleL()->text(), "防沉迷系统详情");
    EXPECT_EQ(page->url(), server.baseURL() + "Agreement/Information2");
    EXPECT_TRUE(page->moreBtn()->isHidden());
    page->goBack();
    home->goToReceiveWebVcWithUrl("https://example.com/reward");
    EXPECT_EQ(page->superview(), rz);
    EXPECT_EQ(page->titleL()->text(), "实名奖励领取");
    EXPECT_FALSE(page->moreBtn()->isHidden());
    page->goBack();

    // Refused: the message, the form stays, the home unchanged.
    rz->nameF()->setText("张三");
    rz->codeF()->setText("1234");
    rz->doCommit();
    awaitRequests("login/idcheck", 1);
    EXPECT_EQ(messages(rz), std::vector<std::string>{"身份信息有误"});
    EXPECT_TRUE(onCover(rz));
    EXPECT_EQ(home->rzL->text(), "未认证");
    clearMessages();

    // Accepted: the home's message and state; the form leaves with its cover.
    rz->codeF()->setText("110101199003070011");
    rz->doCommit();
    awaitRequests("login/idcheck", 2);
    EXPECT_EQ(sent("login/idcheck", "i", 1), "ann01");
    EXPECT_EQ(messages(home->view()), std::vector<std::string>{"认证成功"});
    EXPECT_TRUE(home->isRz());
    EXPECT_EQ(home->rzL->text(), "已认证");
    EXPECT_EQ(rz->superview(), nullptr);
    EXPECT_EQ(home->coverView()->superview(), nullptr);

    // Verified: the row does nothing more.
    ASSERT_TRUE(driver.tap(home->rzBtn));
    EXPECT_EQ(rz->superview(), nullptr);
    EXPECT_EQ(home->coverView()->superview(), nullptr);
}

TEST_F(UserHomePanelsTest, TheStandAloneRealNamePanelReportsASuccessOnce) {
    // Its own checks, in order.
    auto checked = KSSuRzView::create();
    window->addSubview(checked.get());
    for (auto [name, code, message] : {std::tuple{"", "1", "请输入姓名"}, std::tuple{"张三", "", "请输入身份证号"}}) {
        checked->nameF()->setText(name);
        checked->codeF()->setText(code);
        checked->doCommit();
        step(0);
        EXPECT_EQ(messages(checked.get()), std::vector<std::string>{message});
        clearMessages();
    }
    checked->removeFromSuperview();
    EXPECT_TRUE(server.received("login/idcheck").empty());

    struct Case {
        bool onCover;
        bool succeed;  // else closed by its button
        int reports;
    };
    const Case cases[] = {{true, true, 1}, {false, true, 1}, {true, false, 0}, {false, false, 1}};
    size_t sentSoFar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.onCover ? "on a cover, " : "alone, ") + (c.succeed ? "success" : "closed"));
        auto panel = KSSuRzView::create();
        auto host = ui::View::create({0, 0, 375, 667});
        window->addSubview(host.get());
        host->addSubview(panel.get());
        panel->isShowCover = c.onCover;
        int reports = 0;
        panel->rzBlock = [&reports] { ++reports; };
        auto login = std::make_shared<LoginResult>();
        login->isMustRZ = true;
        panel->setLoginData(login);
        EXPECT_TRUE(panel->closeBtn()->isHidden());
        if (c.succeed) {
            panel->nameF()->setText("张三");
            panel->codeF()->setText("110101199003070011");
            panel->doCommit();
            awaitRequests("login/idcheck", ++sentSoFar);
            // The check's outcome reaches the login's reply and the session.
            EXPECT_FALSE(login->isMustRZ);
            EXPECT_EQ(ks_reply::text(login->rzStatus), "2");
            EXPECT_EQ(ShareVale::sharedInstance()->isRz(), std::optional<std::string>("2"));
        } else {
            panel->doClose();
        }
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(panel->superview(), nullptr);
        EXPECT_EQ(host->superview() == nullptr, c.onCover);
        EXPECT_EQ(panel->nameF()->text(), "");
        host->removeFromSuperview();
    }
}

TEST_F(UserHomePanelsTest, TheWalletOpensItsTopUpWithTheHomesRecord) {
    ASSERT_TRUE(driver.tap(driver.find("walletBtn")));
    step(0.5);
    auto* wallet = dynamic_cast<KSSuWalletVC*>(home->navigationController()->topViewController());
    ASSERT_TRUE(wallet);
    EXPECT_EQ(jsonOf(ge::Value(wallet->dataDic)), jsonOf(home->dic().at("uinfo")));
    EXPECT_EQ(wallet->money(), "10");
}

TEST(SecurityPanelMask, KeepsTheFirstThreeAndTheLastFourUnits) {
    struct Case {
        std::u16string phone;
        std::string masked;
    };
    const Case cases[] = {
        {u"13812345678", "138****5678"},
        {u"123456789\U0001F600", "123****89\U0001F600"},
        // A character cut in two by the mask becomes a replacement mark,
        // never half of a UTF-8 sequence.
        {u"12\U0001F6004567890", "12\uFFFD****7890"},
        {u"1234567\U0001F600", "123****\U0001F600"},
    };
    for (const Case& c : cases) EXPECT_EQ(ks_panel::maskedPhone(c.phone), c.masked);
}

}  // namespace

namespace {

// The first view within `root` (itself included) with the accessibility id.
ui::View* findWithin(ui::View* root, const std::string& id) {
    if (root->accessibilityId() == id) return root;
    for (auto& child : root->subviews())
        if (ui::View* found = findWithin(child.get(), id)) return found;
    return nullptr;
}

// Every button of the account panels that sends a request sends one per
// intent: the server answers slowly, a second tap comes while the first
// request is out, and only one request arrives; the refusal makes the
// button ready again at once, and a tap then asks again.
TEST_F(UserHomePanelsTest, EachPanelButtonSendsOneRequestPerIntent) {
    struct Case {
        const char* name;
        ui::View* panel;
        std::string buttonId;
        std::string path;
        ChannelReply refusal;
        std::vector<std::pair<const char*, const char*>> fields;
    };
    const ChannelReply codeRefused = ChannelReply::json(parse(R"({"a":0,"b":"太频繁"})"));
    const ChannelReply panelRefused = ChannelReply::scrambled(parse(R"({"a":0,"b":"验证码错误"})"));
    const ChannelReply idRefused = ChannelReply::scrambled(parse(R"({"z":0,"b":"身份信息有误"})"));
    const std::vector<std::pair<const char*, const char*>> phone{{"numF", "13812345678"}};
    const std::vector<std::pair<const char*, const char*>> bangFields{{"numF", "13812345678"}, {"codeF", "123456"}};
    const std::vector<std::pair<const char*, const char*>> forgetFields{
        {"numF", "13812345678"}, {"pwdF", "secret9"}, {"codeF", "123456"}};
    const std::vector<std::pair<const char*, const char*>> idFields{{"nameF", "张三"}, {"codeF", "110101199003070011"}};
    auto bang = KSSuBangView::create();
    auto jie = KSSuJieView::create();
    auto forget = KSSuForgetView::create();
    auto rz = KSSuRzView::create();
    auto loginRz = KSLoginRzView::create();
    const Case cases[] = {
        {"binding code", bang.get(), "codeBtn", "Sdkhome/yzm", codeRefused, phone},
        {"binding", bang.get(), "commitBtn", KSSuBangView::kPath, panelRefused, bangFields},
        {"unbinding code", jie.get(), "codeBtn", "Sdkhome/yzm", codeRefused, {}},
        {"unbinding", jie.get(), "commitBtn", KSSuJieView::kPath, panelRefused, {{"codeF", "123456"}}},
        {"reset code", forget.get(), "codeBtn", "Sdkhome/yzm", codeRefused, phone},
        {"password reset", forget.get(), "commitBtn", "Sdkhome/forgetpassword", panelRefused, forgetFields},
        {"real name", rz.get(), "commitBtn", "login/idcheck", idRefused, idFields},
        {"home's real name", loginRz.get(), "commitBtn", "login/idcheck", idRefused, idFields},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->addSubview(c.panel);
        for (const auto& [id, text] : c.fields) static_cast<ui::TextField*>(findWithin(c.panel, id))->setText(text);
        auto* button = dynamic_cast<ui::Control*>(findWithin(c.panel, c.buttonId));
        ASSERT_NE(button, nullptr);
        server.answer(c.path, {});
        server.replySequence(c.path, {c.refusal.after(200ms), c.refusal});
        const size_t before = server.received(c.path).size();

        EXPECT_TRUE(driver.tap(button));
        ASSERT_TRUE(drainUntil([&] { return server.received(c.path).size() > before; }));
        driver.tap(button);  // the reply is still on its way
        ASSERT_TRUE(drainUntil([&] { return !messages(c.panel).empty(); }));
        settle();
        EXPECT_EQ(server.received(c.path).size(), before + 1) << "one request for the taps";
        EXPECT_TRUE(button->isEnabled()) << "ready again after the refusal";

        // Asked again after the refusal: sent again.
        clearMessages();
        EXPECT_TRUE(driver.tap(button));
        ASSERT_TRUE(drainUntil([&] { return !messages(c.panel).empty(); }));
        settle();
        EXPECT_EQ(server.received(c.path).size(), before + 2);
        clearMessages();
        c.panel->removeFromSuperview();
    }
}

}  // namespace

// The login screen against the local channel server playing accounts and
// small accounts: its window, the automatic login, the pager, and the whole
// road after a login (real-name form, notice, small-account picker) to the
// success block, with the failures that keep the screen open.
#include <gtest/gtest.h>

#include "ChannelAccounts.h"
#include "ChannelServerFixture.h"
#include "app/AlertController.h"
#include "app/PhotoAlbum.h"
#include "app/SystemApplication.h"
#include "channel/account/KSLoginVC.h"
#include "channel/core/KestroSDK.h"
#include "channel/core/REVidInitUtil.h"
#include "channel/core/ZOQWindowManager.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "channel/usercentre/ZOQHelperBtn.h"
#include "views/Clock.h"
#include "views/ProgressHUD.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

using namespace channeltest;
namespace ui = platform::ui;

namespace {

// What the callbacks given in open() have recorded. It accumulates over a whole test, so a test
// either resets it, as the login table does for each row, or compares the failure count with one
// taken before.
struct Result {
    int successes = 0;
    // Holds the arguments of the latest success only, while successes counts them all, so a
    // doubled callback shows up in the count.
    std::vector<std::optional<std::string>> success;  // time, user, sign, rz
    // The message comes first here although the failure callback receives the code first; a
    // missing message is stored as an empty string.
    std::vector<std::pair<std::string, long long>> failures;  // (message, code)
};

class LoginScreenTest : public ServerFixture {
protected:
    // The base class goes first because the lines below use its server and temp directory. The
    // singletons are reset before the game window is created, so that the window registers with a
    // clean application.
    void SetUp() override {
        ServerFixture::SetUp();
        ui::Application::shared().reset();
        ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
        ui::Clock::shared().reset();
        platform::AlertPresenter::shared().reset();
        platform::PhotoAlbum::shared().reset();
        // Pictures land under the temp directory, so savedFiles() names real files that the
        // registration test can pass to an external program.
        platform::PhotoAlbum::shared().setFolder((temp.path() / "Pictures").string());
        // The game's own window is made key before the login screen opens, which lets a test check
        // that the login window does not take the key status from it.
        game = ui::Window::create({0, 0, 375, 667});
        game->setRootViewController(ui::ViewController::create().get());
        game->makeKeyAndVisible();
        writeBundle("KS.plist", plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}, {"KESTRO_AGENT", "agent-3"}}));
        // Static state that outlives a test, so it is emptied here and again in TearDown.
        KestroSDK::modules() = {};
        KSLoginVC::install();
        accounts = ChannelAccounts::serveOn(server);
        // Tests that call server.clear() and still go through to success must register this reply
        // again, as the login table does for each row.
        server.reply("login/setTime", ChannelReply::scrambled(parse(R"({"z":1})")));
    }
    void TearDown() override {
        // The screen holds its window until it closes.
        if (KSLoginVC* open = KSLoginVC::current()) open->goBackToPreviousWindow();
        // One second outlasts the 0.3 s fade of the login window, so the screen is gone before the
        // application and the clock are reset underneath it.
        step(1);
        // A finished login leaves this shared button on screen with a running timer; it has to go
        // while the toolkit's clock is still the one it was started on.
        ZOQHelperBtn::destroyShared();
        KestroSDK::modules() = {};
        // The singleton outlives the fixture, so no block that captured this test may stay in it.
        REVidInitUtil::sharedInstance()->failedBlock = nullptr;
        platform::AlertPresenter::shared().reset();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::PhotoAlbum::shared().reset();
        ServerFixture::TearDown();
    }

    // Lets the server's replies in, then moves the toolkit's clock.
    void step(double seconds) {
        // Replies are taken in before the clock moves, so a delay that a reply starts counts from
        // the present moment and can elapse within the same step. step(0) therefore handles
        // replies without letting time pass.
        settle();
        driver.advance(seconds);
        // Timers that fired during the advance may have sent requests of their own; this second
        // settle brings in their replies, so one step can carry the login chain over several
        // requests.
        settle();
        driver.pass();
    }

    // Opens the screen through the SDK's public entry point and records both callbacks in result.
    // The ASSERT inside ends this helper only, not the test that calls it.
    void open() {
        KestroSDK::loadLoginViewResultSuccess(
            [this](const KestroSDK::Text& time, const KestroSDK::Text& user, const KestroSDK::Text& sign,
                   const KestroSDK::Text& rz) {
                ++result.successes;
                result.success = {time, user, sign, rz};
            },
            [this](long long code, const KestroSDK::Text& message) {
                result.failures.emplace_back(message.value_or(""), code);
            });
        // A plain pointer that keeps nothing alive. current() turns null once the screen has
        // closed, so each test that closes the screen calls open() again before using it.
        screen = KSLoginVC::current();
        ASSERT_NE(screen, nullptr);
    }

    // The texts of the messages shown now on the view.
    static std::vector<std::string> messages(ui::View* within) { return shownMessages(within); }

    // Fills in the password form and presses its login through the handlers, without real taps. It
    // does not wait for anything: the caller must step or settle before looking at the outcome.
    void passwordLogin(const std::string& name, const std::string& password) {
        // Selecting the mode that is already selected does nothing, so repeated logins in one test
        // can go through here.
        screen->doTypeBtnClick(static_cast<ui::Button*>(screen->btnsView()->viewWithTag(11)));
        screen->pwdView()->nameF()->setText(name);
        screen->pwdView()->pwdF()->setText(password);
        screen->pwdView()->loginBtnClick();
    }

    // A reply of the test's own for a path the accounts answer.
    void override(const std::string& path, ChannelReply reply) {
        // The accounts' handler for the path is emptied first, so that the reply given next is the
        // one that answers.
        server.answer(path, {});
        server.reply(path, std::move(reply));
    }

    // Taps the picker's row.
    bool chooseRow(size_t row) {
        // A row without a cell gives false instead of a tap on null, so the caller's ASSERT_TRUE
        // reports it.
        ui::ReusableCell* cell = screen->subNameView()->tableView()->cellForRow(row);
        return cell && driver.tap(cell);
    }

    ui::ViewDriver driver;
    ge::RefPtr<ui::Window> game;
    // Replaced after each server.clear(), and accounts added to the earlier object have to be
    // added again.
    std::shared_ptr<ChannelAccounts> accounts;
    KSLoginVC* screen = nullptr;
    Result result;
};

TEST_F(LoginScreenTest, OpensDimmedAboveTheGameAndSwitchesModes) {
    open();
    ui::Window* window = screen->keyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowLevel(), ZOQWindowManager::interfaceWindowLevel());
    EXPECT_EQ(window->tag(), ZOQWindowManager::interfaceWindowTag());
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(ui::Application::shared().keyWindow(), game.get()) << "the login window is not made key";
    EXPECT_DOUBLE_EQ(window->backgroundColor().a, 0.5);
    // The panel starts raised by kPanelRaise and drops to offset 0 during the half second that
    // follows.
    EXPECT_EQ(screen->loginViewOffset(), -KSLoginVC::kPanelRaise);
    step(0.5);
    EXPECT_EQ(screen->loginViewOffset(), 0);
    EXPECT_TRUE(screen->navigationController()->isNavigationBarHidden());

    // A second call while it is open opens no second window.
    const size_t windows = ui::Application::shared().windows().size();
    // Besides trying for a second window, this reads the screen pointer again, and the checks
    // below use it.
    open();
    EXPECT_EQ(ui::Application::shared().windows().size(), windows);

    // Mode buttons: the selected one does nothing; tag 12 shows page 2 at once.
    ui::Button* first = screen->nowBtn();
    // The mode buttons carry the tags 10, 11 and 12 for the pages 0, 1 and 2, so a page's offset
    // is (tag - 10) times the form width: tag 12 gives 2 × kWidth.
    EXPECT_EQ(first->tag(), 10);
    screen->doTypeBtnClick(first);
    EXPECT_EQ(screen->scrollView()->contentOffset().x, 0);
    ASSERT_TRUE(driver.tap(screen->btnsView()->viewWithTag(12)));
    EXPECT_EQ(screen->scrollView()->contentOffset().x, 2 * KSLoginForm::kWidth);
    EXPECT_EQ(screen->nowBtn()->tag(), 12);
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(screen->indicator()->center().x, screen->nowBtn()->center().x);
    // Only the shown page's form is there at rest.
    EXPECT_TRUE(screen->phoneView()->isHidden());
    EXPECT_FALSE(screen->randomView()->isHidden());

    // A swipe to the right that ends on page 1 selects the button tagged 11.
    const ui::Rect pager = screen->scrollView()->frameInWindow();
    // The drag runs at one height and moves 190 points to the right, from x + 40 to x + 230. That
    // pulls the content back from page 2 to page 1, so the offset falls from two form widths to
    // one.
    const double y = pager.y + 250;
    driver.drag({{pager.x + 40, y}, {pager.x + 120, y}, {pager.x + 230, y}});
    EXPECT_EQ(screen->scrollView()->contentOffset().x, KSLoginForm::kWidth);
    EXPECT_EQ(screen->nowBtn()->tag(), 11);
    EXPECT_EQ(screen->indicator()->center().x, screen->nowBtn()->center().x);
    EXPECT_FALSE(screen->pwdView()->isHidden());
    EXPECT_TRUE(screen->randomView()->isHidden());

    // The protocol links push the web page, with the bar, over the screen.
    ASSERT_TRUE(driver.tap(driver.findButton("《隐私协议》")));
    // Gives the push its time; the pop below gets the same, because the navigation bar is checked
    // after each transition.
    step(0.3);
    auto* page = dynamic_cast<KSSuWebVC*>(screen->navigationController()->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->name, "隐私协议");
    EXPECT_EQ(page->url, server.baseURL() + "User/yinsi");
    EXPECT_FALSE(screen->navigationController()->isNavigationBarHidden());
    screen->navigationController()->popViewController(true);
    step(0.3);
    EXPECT_TRUE(screen->navigationController()->isNavigationBarHidden());

    // The real-name form's details page opens over the form, and goes back.
    screen->goToDetailWebVc();
    EXPECT_EQ(screen->webView()->superview(), screen->rzView());
    EXPECT_EQ(screen->webView()->titleL()->text(), "防沉迷系统详情");
    EXPECT_EQ(screen->webView()->webView()->currentURL(), server.baseURL() + "Agreement/Information2");
    // The button that leads out of the page is hidden for the details page and appears once a
    // reward address is loaded. Pressing it passes the shown address to the system.
    EXPECT_TRUE(screen->webView()->moreBtn()->isHidden());
    screen->goToReceiveWebVcWithUrl("https://example.com/reward");
    EXPECT_EQ(screen->webView()->webView()->currentURL(), "https://example.com/reward");
    EXPECT_FALSE(screen->webView()->moreBtn()->isHidden());
    screen->webView()->doMoreBtnClick();
    EXPECT_EQ(platform::SystemApplication::shared().openedURLs().back(), "https://example.com/reward");
    screen->webView()->goBack();
    EXPECT_EQ(screen->webView()->superview(), nullptr);
}

TEST_F(LoginScreenTest, LogsInByItselfOnlyAfterAnEarlierLoginThatWasNotTurnedOff) {
    // The screen logs in by itself when three things hold together: login style 1, the option not
    // turned off, and a stored password. Each refusing row below changes exactly one of them from
    // the first row.
    struct Case {
        unsigned long loginStyle;
        bool notAutoLogin;
        const char* storedPassword;
        bool logsIn;
    };
    const Case cases[] = {
        {1, false, "secret1", true}, {2, false, "secret1", false}, {1, true, "secret1", false}, {1, false, nullptr, false}};
    accounts->addAccount("player01", "secret1");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loginStyle << " " << c.notAutoLogin << " " << (c.storedPassword ? "pw" : "none"));
        ShareVale* values = ShareVale::sharedInstance();
        values->setUserName(std::string("player01"));
        values->setPassWord(c.storedPassword ? std::optional<std::string>(c.storedPassword) : std::nullopt);
        values->setLoginStyle(c.loginStyle);
        values->setIsNotAutoLogin(c.notAutoLogin);
        // Forgets the requests of the row before, so the count below belongs to this row alone.
        // The accounts' answers are set up again right after it.
        server.clear();
        accounts = ChannelAccounts::serveOn(server);
        accounts->addAccount("player01", "secret1");
        open();
        // The request starts while the view loads, before the panel drops in.
        if (c.logsIn) {
            // Waits for the request without moving the toolkit's clock, which proves that the
            // login does not depend on the panel's animation.
            ASSERT_TRUE(server.waitForRequests(1));
        }
        settle();
        EXPECT_EQ(server.received("login/dologin").size(), c.logsIn ? 1u : 0u);
        // The HUD is still up after the reply because the clock has not moved and the chain starts
        // a second after the login. Without an automatic login there is none.
        EXPECT_EQ(ui::ProgressHUD::HUDForView(screen->loginView()) != nullptr, c.logsIn);
        screen->goBackToPreviousWindow();
        step(1);
        ZOQHelperBtn::destroyShared();
        // The next row needs a new screen, since open() on a screen that is still there would not
        // load the view again and no automatic login would start.
        ASSERT_EQ(KSLoginVC::current(), nullptr);
    }
}

// The road from a login reply to the game, as one table: the real-name
// form (mandatory or not), the notice (status × stored id), the picker.
TEST_F(LoginScreenTest, EveryLoginRunsTheChainToTheChosenSmallAccount) {
    // Passed to addAccount as two flags, form needed and form mandatory: None is false and false,
    // Optional is true and false, Mandatory is true and true.
    enum class RealName { None, Optional, Mandatory };
    struct Case {
        const char* title;
        RealName realName;
        std::optional<ChannelAccounts::Notice> notice;
        const char* storedNoticeId;
        bool noticeShown;
        const char* noticeIdAfter;
    };
    // A notice with status 1 is shown even if its id is the stored one. With status 0 it is shown
    // only when the id differs: stored 7 skips notice 7 but shows notice 8, and 8 is stored. A
    // notice with null content is neither shown nor stored, so 9 leaves 7 in place.
    const Case cases[] = {
        {"plain", RealName::None, std::nullopt, "", false, ""},
        {"real-name optional, closed", RealName::Optional, std::nullopt, "", false, ""},
        {"real-name mandatory, submitted", RealName::Mandatory, std::nullopt, "", false, ""},
        {"notice 1 seen before: shown again", RealName::None, ChannelAccounts::Notice{"7", "1", "维护公告"}, "7", true, "7"},
        {"notice 0 seen before: skipped", RealName::None, ChannelAccounts::Notice{"7", "0", "维护公告"}, "7", false, "7"},
        {"notice 0 new: shown and kept", RealName::None, ChannelAccounts::Notice{"8", "0", "新公告"}, "7", true, "8"},
        {"notice with null content: skipped", RealName::None, ChannelAccounts::Notice{"9", "0", std::nullopt}, "7", false, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // SetUp runs once for the whole table, so each row clears what the row before it recorded.
        result = {};
        server.clear();
        accounts = ChannelAccounts::serveOn(server);
        server.reply("login/setTime", ChannelReply::scrambled(parse(R"({"z":1})")));
        accounts->addAccount("player01", "secret1", c.realName != RealName::None, c.realName == RealName::Mandatory);
        if (c.notice) accounts->setNotice(*c.notice);
        ShareVale::sharedInstance()->setNoticeId(std::string(c.storedNoticeId));
        // The row before ended with style 1 and a stored password, which would make the screen log
        // in by itself. Style 2 prevents this, so the one login request counted below is the typed
        // one.
        ShareVale::sharedInstance()->setLoginStyle(2);
        open();
        step(0.5);
        passwordLogin("player01", "secret1");
        settle();
        ASSERT_EQ(server.received("login/dologin").size(), 1u);
        EXPECT_TRUE(server.received("Sdkmsg/getmsg").empty());
        // One second of waiting before the chain, the HUD still on the panel.
        step(0.9);
        // 0.9 s have passed here and the step of 0.1 s below completes the second, so the two
        // checks bracket the delay: still waiting at 0.9, on to the form or the notice at 1.0.
        EXPECT_NE(ui::ProgressHUD::HUDForView(screen->loginView()), nullptr);
        EXPECT_EQ(screen->rzView()->superview(), nullptr);
        step(0.1);

        if (c.realName != RealName::None) {
            KSLoginRzView* form = screen->rzView();
            ASSERT_EQ(form->superview(), screen->loginView());
            EXPECT_EQ(form->closeBtn()->isHidden(), c.realName == RealName::Mandatory);
            // With the close button hidden the form's button starts at 15; with it shown the
            // button moves over to 157.5.
            EXPECT_EQ(form->rzBtnLeft(), c.realName == RealName::Mandatory ? 15 : 157.5);
            EXPECT_TRUE(server.received("Sdkmsg/getmsg").empty()) << "the chain waits for the form";
            if (c.realName == RealName::Mandatory) {
                form->nameF()->setText("张三");
                form->codeF()->setText("110101199003077777");
                form->doCommit();
            } else {
                // Closing the optional form continues the chain without submitting anything, and
                // the game is later told rz "0".
                form->doClose();
            }
            // Takes in the reply to a submission without moving the clock; the form must be gone
            // by then and its fields emptied for the next use.
            step(0);
            EXPECT_EQ(form->superview(), nullptr);
            EXPECT_EQ(form->nameF()->text(), "");
        }
        // Exactly one notice request goes out, whether the chain came here directly or through the
        // form.
        ASSERT_EQ(server.received("Sdkmsg/getmsg").size(), 1u);
        if (c.noticeShown) {
            ASSERT_NE(screen->notice(), nullptr);
            EXPECT_EQ(screen->notice()->textView()->text(), *c.notice->content);
            EXPECT_TRUE(server.received("loginxiao/xiaohao").empty()) << "the picker waits for the notice";
            // The tap on the close button is what lets the chain go on to the picker; letting time
            // pass would not.
            ASSERT_TRUE(driver.tap(driver.find("noticeCloseBtn")));
        }
        EXPECT_EQ(screen->notice(), nullptr);
        // For a skipped notice this is the old id: the row with null content keeps 7 although the
        // server sent 9.
        EXPECT_EQ(ShareVale::sharedInstance()->noticeId().value_or(""), c.noticeIdAfter);
        step(0);

        // The picker lists the account's small accounts; the choice goes out.
        ASSERT_EQ(screen->subNameView()->superview(), screen->loginView());
        EXPECT_FALSE(screen->loginView()->isHidden());
        // The test adds no small account itself; the one row is player01_x1, which comes with the
        // main account.
        ASSERT_EQ(screen->subNameView()->dataSource().size(), 1u);
        EXPECT_EQ(screen->subNameView()->nameL()->text(), "player01");
        ASSERT_TRUE(chooseRow(0));
        settle();
        ASSERT_EQ(server.received("Index/adddllog").size(), 1u);
        // The choice names both accounts: xh carries the small one and username the main one.
        EXPECT_EQ(server.received("Index/adddllog")[0].parameters->at("xh").asString(), "player01_x1");
        EXPECT_EQ(server.received("Index/adddllog")[0].parameters->at("username").asString(), "player01");
        // The server has already accepted the choice, but the game is not told until the panel has
        // slid away.
        EXPECT_EQ(result.successes, 0);
        // 0.3 s of the panel sliding down, then the game hears of it.
        step(0.3);
        ASSERT_EQ(result.successes, 1);
        // The game learns the real-name state as a string: "2" after the form was submitted, "0"
        // after it was closed, "1" when no form was needed.
        const std::string expectedRz = c.realName == RealName::Mandatory ? "2" : c.realName == RealName::Optional ? "0" : "1";
        // The user and the signature given to the game are those of the small account, while the
        // main account's name goes into userName below.
        EXPECT_EQ(result.success, (std::vector<std::optional<std::string>>{
                                      ChannelAccounts::kLoginTime, "player01_x1", ChannelAccounts::signFor("player01_x1"),
                                      expectedRz}));
        EXPECT_EQ(ShareVale::sharedInstance()->userName().value_or(""), "player01");
        EXPECT_EQ(ShareVale::sharedInstance()->subUserName().value_or(""), "player01_x1");
        // The row set style 2 before opening, so the 1 comes from this login; it is what lets the
        // next opening log in by itself.
        EXPECT_EQ(ShareVale::sharedInstance()->loginStyle(), 1u);
        EXPECT_TRUE(result.failures.empty());
        // The window fades for 0.3 s; then the floating button and its timer.
        EXPECT_NE(KSLoginVC::current(), nullptr);
        step(0.3);
        EXPECT_EQ(KSLoginVC::current(), nullptr);
        EXPECT_NE(ZOQHelperBtn::shared()->superview(), nullptr);
        EXPECT_TRUE(ZOQHelperBtn::shared()->hasTimer());
        // The button is shared, so it is removed for each row; otherwise the next row would find
        // the one left here.
        ZOQHelperBtn::destroyShared();
    }
}

TEST_F(LoginScreenTest, FailuresReachTheGameAndLeaveTheFormsUsable) {
    accounts->addAccount("player01", "secret1");
    open();
    step(0.5);

    // Wrong password: the server's message on the panel, its status as the code.
    passwordLogin("player01", "wrong!");
    step(0);
    ASSERT_EQ(result.failures.size(), 1u);
    // The code is the status in the server's reply, which is 0 for a refusal.
    EXPECT_EQ(result.failures[0], (std::pair<std::string, long long>{"账号或密码错误", 0}));
    EXPECT_EQ(messages(screen->loginView()), std::vector<std::string>{"账号或密码错误"});
    EXPECT_EQ(ui::ProgressHUD::HUDForView(screen->loginView()), nullptr);
    // A refused login must not set style 1, or the next opening would try to log in by itself.
    EXPECT_NE(ShareVale::sharedInstance()->loginStyle(), 1u);

    // The server gone: 501 as an integer.
    override("login/dologin", ChannelReply::reset());
    passwordLogin("player01", "secret1");
    step(0);
    ASSERT_EQ(result.failures.size(), 2u);
    // When the connection is dropped there is no server text or status, so a fixed message and the
    // code 501 take their place.
    EXPECT_EQ(result.failures[1], (std::pair<std::string, long long>{"服务器错误", 501}));

    // A registration the server refuses: -8.
    screen->randomView()->nameF()->setText("player01");
    screen->randomView()->pwdF()->setText("secret1");
    screen->randomView()->doProtocalBtnClick();
    // Two presses leave the form as able to register as none: the registration test below sends
    // its request without touching this button.
    screen->randomView()->doProtocalBtnClick();
    screen->randomView()->loginBtnClick();
    step(0);
    ASSERT_EQ(result.failures.size(), 3u);
    EXPECT_EQ(result.failures[2], (std::pair<std::string, long long>{"账号已存在", -8}));

    // A refused small account: "提示" with the server's text, then the
    // forms again with the main account kept.
    override("login/dologin", ChannelReply::scrambled(parse(
                                      R"({"z":1,"b":"player01","c":"x","d":"s","e":"1","rz":"0","nrz":"1","sid":"9"})")));
    // The login itself succeeds here and only the choice is refused, so the failure arises in the
    // picker after the main account has been stored.
    override("Index/adddllog", ChannelReply::json(parse(R"({"a":0,"b":"小号已冻结"})")));
    passwordLogin("player01", "secret1");
    // One step is enough to reach the picker: the second runs out during the advance, and the
    // replies for the notice and the list arrive in the settles that follow.
    step(1);
    ASSERT_TRUE(chooseRow(0));
    step(0);
    EXPECT_EQ(driver.alertTitle(), "提示");
    EXPECT_EQ(driver.alertMessage(), "小号已冻结");
    ASSERT_TRUE(driver.tapAlertButton("确定"));
    EXPECT_EQ(screen->subNameView()->superview(), nullptr);
    // The rows are emptied along with the picker's removal, so the next login does not begin with
    // an old list.
    EXPECT_TRUE(screen->subNameView()->dataSource().empty());
    EXPECT_EQ(result.successes, 0);
    EXPECT_NE(KSLoginVC::current(), nullptr);
    EXPECT_EQ(ShareVale::sharedInstance()->userName().value_or(""), "player01");
    // The password kept is the typed one, never the reply's.
    EXPECT_EQ(ShareVale::sharedInstance()->passWord().value_or(""), "secret1");

    // A choice that cannot reach the server: a message, the picker stays.
    passwordLogin("player01", "secret1");
    step(1);
    // Set only now, after the picker has loaded, so that the choice is the request that fails.
    override("Index/adddllog", ChannelReply::reset());
    ASSERT_TRUE(chooseRow(0));
    step(0);
    EXPECT_EQ(messages(screen->subNameView()), std::vector<std::string>{"服务器错误"});
    // Unlike a refusal by the server, a lost connection keeps the picker and its rows, so the
    // player can tap again.
    EXPECT_EQ(screen->subNameView()->superview(), screen->loginView());
}

TEST_F(LoginScreenTest, ARegistrationSavesItsPictureAndLogsIn) {
    open();
    step(0.5);
    KSRandomLoginView* form = screen->randomView();
    // The name is remembered before the login, so that the login request can be compared with what
    // the server proposed and the form registered.
    const std::string proposed = form->nameF()->text();
    ASSERT_EQ(proposed.rfind("ks", 0), 0u) << "the server's proposal fills the name";
    screen->doTypeBtnClick(static_cast<ui::Button*>(screen->btnsView()->viewWithTag(12)));
    form->pwdF()->setText("secret9");
    form->showOrHidePwd();  // the password shown in clear on the form
    form->loginBtnClick();
    // Takes in the registration's reply with the clock standing still: the picture is saved and
    // the message is up, but the login has yet to start.
    step(0);
    ASSERT_EQ(server.received("login/register").size(), 1u);
    ASSERT_EQ(platform::PhotoAlbum::shared().savedFiles().size(), 1u);
    EXPECT_EQ(messages(screen->view()), std::vector<std::string>{"注册成功，已截图"});
    EXPECT_TRUE(server.received("login/dologin").empty());
    // The login waits one second behind the message, then goes out with the registered pair: z
    // holds the name and b the password.
    step(1);
    ASSERT_EQ(server.received("login/dologin").size(), 1u);
    EXPECT_EQ(server.received("login/dologin")[0].parameters->at("z").asString(), proposed);
    EXPECT_EQ(server.received("login/dologin")[0].parameters->at("b").asString(), "secret9");
    EXPECT_FALSE(form->pwdF()->input().isSecureTextEntry()) << "the form shows what it showed";

    // The picture is a real PNG of the screen's size.
    const std::string picture = platform::PhotoAlbum::shared().savedFiles()[0];
    // Needs ImageMagick's identify on the machine. Error output is merged in, so a missing tool or
    // an unreadable file appears in the failed comparison below.
    const CommandResult identified = runCommand("identify -format '%m %w %h' '" + picture + "' 2>&1");
    // The picture measures 375 by 667, the main screen bounds set in SetUp.
    EXPECT_EQ(identified.output, "PNG 375 667");

    // With the album refused the login follows at once, without a message.
    step(2);
    // The first login is closed completely, so the second half starts from a new screen and a new
    // form.
    screen->goBackToPreviousWindow();
    step(1);
    ZOQHelperBtn::destroyShared();
    platform::PhotoAlbum::shared().setAuthorized(false);
    // Drops the first half's login request, so that the count of one below stands for the second
    // registration alone.
    server.clear();
    accounts = ChannelAccounts::serveOn(server);
    open();
    step(0.5);
    screen->randomView()->pwdF()->setText("secret8");
    screen->randomView()->loginBtnClick();
    step(0);
    // step(0) moves no time, so the login went out without the one-second wait that follows a
    // saved picture.
    EXPECT_EQ(server.received("login/dologin").size(), 1u);
    EXPECT_TRUE(messages(screen->view()).empty());
    // The album was not reset in between: the one file is still the picture from the first half.
    EXPECT_EQ(platform::PhotoAlbum::shared().savedFiles().size(), 1u);
}

TEST_F(LoginScreenTest, ThePickerListsAddsAndMarksTheLastSmallAccount) {
    accounts->addAccount("player01", "secret1");
    // No login runs in this test, so the account whose list the picker loads is stored by hand.
    ShareVale::sharedInstance()->setUserName(std::string("player01"));
    auto picker = KSSubView::create();
    game->addSubview(picker.get());
    // The picker stands alone in the game window, so it is given a view controller here; the name
    // prompt it opens is an alert.
    picker->myVC = game->rootViewController();

    // An empty list: the server's text.
    override("loginxiao/xiaohao", ChannelReply::scrambled(parse(R"({"data":[],"msg":"暂无小号"})")));
    picker->loadData();
    step(0);
    EXPECT_EQ(messages(picker.get()), std::vector<std::string>{"暂无小号"});
    EXPECT_TRUE(picker->dataSource().empty());

    // Records in order; "lasttime" true marks the row.
    override("loginxiao/xiaohao", ChannelReply::scrambled(parse(R"({"data":[
        {"id":1,"nickname":"甲","username":"u1","sign":"s1","login_time":"t1","lasttime":"1"},
        {"id":2,"nickname":"乙","username":"u2","sign":"s2","login_time":"t2","lasttime":"0"},
        {"id":3,"nickname":"丙","username":"u3","sign":"s3","login_time":"t3"},
        "not a record"],"headimage":"","msg":""})")));
    picker->loadData();
    // Three seconds also let the message about the empty list disappear. The same pause is used in
    // the loop below, where the shown messages are compared as a whole list.
    step(3);
    // Four elements came in and three became rows: the plain string is skipped and does not spoil
    // the rest of the list.
    ASSERT_EQ(picker->dataSource().size(), 3u);
    // Row by row the field is "1", "0" and absent, so a missing lasttime counts as not marked.
    const bool marks[] = {true, false, false};
    for (size_t row = 0; row < 3; ++row) {
        auto* cell = dynamic_cast<KSSubViewCell*>(picker->tableView()->cellForRow(row));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->nameL()->text(), *picker->dataSource()[row]->nickname);
        EXPECT_EQ(!cell->lastL()->isHidden(), marks[row]) << row;
    }

    // Adding: 1 to 8 UTF-16 units go out; others are refused on the spot.
    override("loginxiao/xiaohao", ChannelReply::scrambled(parse(R"({"data":[],"msg":""})")));
    struct Case {
        const char* nickname;
        bool sent;
    };
    // Both sides of the limit: 0 and 9 units are refused, 8 are sent. The last name is 8 UTF-16
    // units but 24 bytes in UTF-8, so a limit counted in bytes would wrongly refuse it.
    const Case cases[] = {{"", false}, {"abcdefghi", false}, {"abcdefgh", true}, {"八个汉字八个汉字", true}};
    // A running total over the rows, 0, 0, 1, 2, because the server keeps the requests of earlier
    // rows.
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nickname);
        step(3);
        picker->addSub();
        EXPECT_EQ(driver.alertTitle(), "添加新小号");
        platform::AlertController* alert = platform::AlertPresenter::shared().topAlert();
        ASSERT_EQ(alert->textFieldCount(), 1u);
        EXPECT_EQ(alert->textFieldPlaceholder(0), "名称不能超过8个字符");
        alert->setTextFieldText(0, c.nickname);
        ASSERT_TRUE(driver.tapAlertButton("确认"));
        step(0);
        sent += c.sent ? 1 : 0;
        ASSERT_EQ(server.received("loginxiao/addxiaohao").size(), sent);
        if (c.sent) {
            EXPECT_EQ(server.received("loginxiao/addxiaohao").back().parameters->at("x").asString(), c.nickname);
        } else {
            EXPECT_EQ(messages(picker.get()), std::vector<std::string>{"请输入有效字符"});
        }
    }
    // The add reply's list replaces the rows: the account's own one and the two added.
    EXPECT_EQ(picker->dataSource().size(), 3u);
    // The newest small account comes last in the list.
    EXPECT_EQ(*picker->dataSource().back()->nickname, "八个汉字八个汉字");
    EXPECT_EQ(ui::ProgressHUD::HUDForView(picker.get()), nullptr);
    picker->removeFromSuperview();
}

// The picker sends one add and one choice per intent: with the server slow
// to answer, a second confirm, a tap on the add button or a second row sends
// nothing until the reply; the add button is off meanwhile.
TEST_F(LoginScreenTest, ThePickerSendsOneAddAndOneChoicePerIntent) {
    accounts->addAccount("player01", "secret1");
    ShareVale::sharedInstance()->setUserName(std::string("player01"));
    auto picker = KSSubView::create();
    game->addSubview(picker.get());
    picker->myVC = game->rootViewController();
    override("loginxiao/xiaohao", ChannelReply::scrambled(parse(R"({"data":[
        {"id":1,"nickname":"甲","username":"u1"},{"id":2,"nickname":"乙","username":"u2"}],"msg":""})")));
    picker->loadData();
    step(0);
    // Two rows are needed: the first is the choice, the second is the rival tap that must have no
    // effect.
    ASSERT_EQ(picker->dataSource().size(), 2u);
    auto* add = dynamic_cast<ui::Control*>(driver.find("addSubBtn"));
    ASSERT_NE(add, nullptr);

    // Each row is one kind of request. Both replies are refusals, so the picker keeps its rows and
    // the second case can run on the same one, and both come 200 ms late to leave room for the
    // rival intents.
    struct Case {
        const char* name;
        const char* path;
        ChannelReply slowRefusal;
        std::function<void()> intent;  // the first goes through the real taps
    };
    const Case cases[] = {
        {"add", "loginxiao/addxiaohao",
         ChannelReply::scrambled(parse(R"({"code":0,"msg":"小号已存在"})")).after(200ms),
         [&] {
             picker->addSub();
             platform::AlertPresenter::shared().topAlert()->setTextFieldText(0, "丙");
             driver.tapAlertButton("确认");
         }},
        {"choice", "Index/adddllog", ChannelReply::json(parse(R"({"a":0,"b":"小号已冻结"})")).after(200ms),
         [&] { driver.tap(picker->tableView()->cellForRow(0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        override(c.path, c.slowRefusal);
        c.intent();
        // Waits until the first request has reached the server; the rivals below then surely fall
        // between the request and its reply.
        ASSERT_TRUE(drainUntil([&] { return server.received(c.path).size() == 1; }));
        EXPECT_FALSE(add->isEnabled()) << "off while the request is out";
        driver.tap(add);
        driver.tap(picker->tableView()->cellForRow(1));
        // The calls here and on the next line go past the button and the table, so a disabled
        // button alone would not stop them: the picker itself must refuse while a request is out.
        picker->addSubNameWithName("丁");
        picker->didSelectRow(1);
        step(0.5);
        EXPECT_EQ(server.received(c.path).size(), 1u) << "one request for the intents";
        EXPECT_TRUE(add->isEnabled()) << "ready again after the reply";
    }
    // Counted over both cases, so it also shows that the direct add made during the choice sent
    // nothing.
    EXPECT_EQ(server.received("loginxiao/addxiaohao").size(), 1u);
    EXPECT_EQ(*ShareVale::sharedInstance()->xiaohao_nickName, "甲") << "the second row changed nothing";
    picker->removeFromSuperview();
}

TEST_F(LoginScreenTest, TheForgottenPasswordPanelResetsThePasswordOverTheLoginPanel) {
    // The last argument ties the phone number to the account, which the reset by code below relies
    // on.
    accounts->addAccount("player01", "secret1", false, false, "13800138000");
    open();
    step(0.5);
    ASSERT_TRUE(driver.tap(screen->btnsView()->viewWithTag(11)));
    ASSERT_TRUE(driver.tap(driver.find("forgetBtn")));
    KSSuForgetView* panel = screen->pwdView()->forgetView();
    ASSERT_EQ(panel->superview(), screen->loginView());

    struct Case {
        const char* phone;
        const char* password;
        const char* code;
        const char* message;
    };
    // The checks run in the order phone, password, code, and the first failure decides the
    // message. Numbers of 10 and 12 digits are refused, a password of 5 characters is too short,
    // and 123456 with exactly 6 passes and so reaches the missing code.
    const Case cases[] = {
        {"1380013800", "secret2", "1", "请输入正确的手机号"}, {"138001380001", "secret2", "1", "请输入正确的手机号"},
        {"13800138000", "12345", "1", "密码不少于6位"},      {"13800138000", "123456", "", "请输入验证码"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        panel->numF()->setText(c.phone);
        panel->pwdF()->setText(c.password);
        panel->codeF()->setText(c.code);
        // Lets the message of the row before expire, so the list compared below holds just the new
        // one.
        step(3);
        panel->doCommit();
        EXPECT_EQ(messages(panel), std::vector<std::string>{c.message});
    }
    step(3);
    EXPECT_TRUE(server.received("Sdkhome/forgetpassword").empty());

    // The code (type "5"), a wrong one refused with the panel kept, then the reset.
    panel->numF()->setText("13800138000");
    ASSERT_TRUE(driver.tap(panel->codeButton()));
    step(0);
    ASSERT_EQ(server.received("Sdkhome/yzm").size(), 1u);
    EXPECT_EQ(server.received("Sdkhome/yzm")[0].parameters->at("type").asString(), "5");
    // The countdown starts from 30 as soon as the reply is in; no time has passed yet.
    EXPECT_EQ(panel->codeButton()->currentTitle(), "剩余30秒");
    panel->pwdF()->setText("secret2");
    panel->codeF()->setText("000000");
    step(3);
    panel->doCommit();
    // A full second is longer than the half second after which a successful reset closes the
    // panel, so its presence below shows that a refusal keeps it open.
    step(1);
    EXPECT_EQ(messages(panel), std::vector<std::string>{"验证码错误"});
    EXPECT_EQ(panel->superview(), screen->loginView());
    panel->codeF()->setText("123456");
    step(3);
    panel->doCommit();
    step(0);
    EXPECT_EQ(messages(panel), std::vector<std::string>{"密码已重置"});
    EXPECT_EQ(panel->superview(), screen->loginView());
    // The panel stays for half a second so the message can be read, then leaves with its fields
    // emptied.
    step(0.5);
    EXPECT_EQ(panel->superview(), nullptr);
    EXPECT_EQ(panel->numF()->text(), "");

    // The new password logs in.
    passwordLogin("player01", "secret2");
    // The clock stands still, so the password is stored as soon as the login reply arrives, before
    // the one-second wait of the chain.
    step(0);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(ShareVale::sharedInstance()->passWord().value_or(""), "secret2");
}

}  // namespace

namespace {

// On the reset panel over the login panel, the code button is off through
// its countdown: a tap on it lands on it and does nothing, so the field being
// edited keeps its keyboard, no second code goes and nothing under the
// button (the panel, the login panel) takes the tap.
TEST_F(LoginScreenTest, AHeldCodeButtonOnTheResetPanelTakesItsTap) {
    open();
    step(0.5);
    ASSERT_TRUE(driver.tap(screen->btnsView()->viewWithTag(11)));
    ASSERT_TRUE(driver.tap(driver.find("forgetBtn")));
    KSSuForgetView* panel = screen->pwdView()->forgetView();
    ASSERT_EQ(panel->superview(), screen->loginView());
    panel->numF()->setText("13800138000");
    ASSERT_TRUE(driver.tap(panel->codeButton()));
    step(0);
    ASSERT_EQ(server.received("Sdkhome/yzm").size(), 1u);
    // The test means something only if the button is off by now, so this is asserted before the
    // second tap.
    ASSERT_FALSE(panel->codeButton()->isEnabled());
    // Typing makes the code field the first responder, which is the state that the tap below must
    // leave alone.
    ASSERT_TRUE(driver.type(panel->codeF(), "12"));

    EXPECT_TRUE(driver.tap(panel->codeButton())) << "the tap lands on the button that is off";
    step(0);
    EXPECT_TRUE(panel->codeF()->input().isFirstResponder()) << "nothing under the button took the tap";
    EXPECT_EQ(server.received("Sdkhome/yzm").size(), 1u);
    EXPECT_EQ(panel->superview(), screen->loginView());
    // Only step(0) has run since the code was sent, so the title must still read 30 seconds.
    EXPECT_EQ(panel->codeButton()->currentTitle(), "剩余30秒");
}

// Each login form sends one request per intent: with the server slow to
// refuse, a second tap and a second press of the form's login (as the
// keyboard's or a script's) while the first request is out send nothing;
// the refusal makes the button ready again.
TEST_F(LoginScreenTest, EachLoginFormSendsOneRequestPerIntent) {
    open();
    step(0.5);
    // The rows work through the common base of the three forms: first and second are the texts for
    // its two fields, and page picks the mode button.
    struct Case {
        const char* name;
        int page;
        KSLoginForm* form;
        std::string path;
        ChannelReply refusal;
        const char* first;
        const char* second;
    };
    // The refusals differ in shape: a refused registration has its text under d, the other two
    // under x.
    const Case cases[] = {
        {"phone", 0, screen->phoneView(), "Login/telregister",
         ChannelReply::scrambled(parse(R"({"z":0,"x":"验证码错误"})")), "13800138000", "123456"},
        {"password", 1, screen->pwdView(), "login/dologin",
         ChannelReply::scrambled(parse(R"({"z":0,"x":"账号或密码错误"})")), "player01", "wrong!"},
        {"registration", 2, screen->randomView(), "login/register",
         ChannelReply::scrambled(parse(R"({"z":0,"d":"账号已存在"})")), "player01", "secret1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The button is looked up among the form's own children because the three forms use the
        // same accessibility id, and a search of the whole screen could return another form's
        // button.
        ui::Control* login = nullptr;
        for (auto& child : c.form->subviews())
            if (child->accessibilityId() == "loginBtn") login = dynamic_cast<ui::Control*>(child.get());
        ASSERT_NE(login, nullptr);
        screen->doTypeBtnClick(static_cast<ui::Button*>(screen->btnsView()->viewWithTag(KSLoginVC::kFirstModeTag + c.page)));
        c.form->firstField()->setText(c.first);
        c.form->secondField()->setText(c.second);
        override(c.path, c.refusal.after(200ms));
        // Failures pile up over the rows, so each row counts from here.
        const size_t failures = result.failures.size();

        EXPECT_TRUE(driver.tap(login));
        ASSERT_TRUE(drainUntil([&] { return server.received(c.path).size() == 1; }));
        driver.tap(login);
        // Calls the handler directly, which a disabled button cannot stop, so the form must hold
        // back the second request itself.
        c.form->loginBtnClick();
        // The late refusal is awaited through the game's failure callback. The settle after it
        // gives a wrongly sent second request the chance to show up before the counts are checked.
        ASSERT_TRUE(drainUntil([&] { return result.failures.size() > failures; }));
        settle();
        EXPECT_EQ(server.received(c.path).size(), 1u) << "one request for the taps";
        EXPECT_EQ(result.failures.size(), failures + 1);
        EXPECT_TRUE(login->isEnabled()) << "ready again after the refusal";
        // Lets the message of this refusal go away before the next form is used.
        step(3);
    }
}

}  // namespace

// The user centre opened from the floating button against the local
// server: its five tabs and signed task page, the ways it closes, the user
// home's summary, switches and copy, and the web page's back and link rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ChannelServerFixture.h"
#include "app/AlertController.h"
#include "app/NotificationCenter.h"
#include "app/Pasteboard.h"
#include "app/SystemApplication.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/usercentre/KSSuBillVC.h"
#include "channel/usercentre/KSSuOrderVC.h"
#include "channel/usercentre/KSSuTabBarVC.h"
#include "channel/usercentre/KSSuUserVC.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "channel/usercentre/KSUserMsgVC.h"
#include "channel/usercentre/ZOQHelperBtn.h"
#include "core/StringUtils.h"
#include "foundation/Crypto.h"
#include "foundation/WebAddress.h"
#include "views/Clock.h"
#include "views/NavigationController.h"
#include "views/Window.h"

namespace ui = platform::ui;
using channeltest::ChannelReply;
using channeltest::drainUntil;
using channeltest::showsText;

namespace {

// The query of an address as a map (values as they stand).
std::map<std::string, std::string> queryOf(const std::string& address) {
    std::map<std::string, std::string> query;
    size_t start = address.find('?');
    if (start == std::string::npos) return query;
    std::string rest = address.substr(start + 1);
    size_t at = 0;
    while (at <= rest.size()) {
        size_t end = rest.find('&', at);
        if (end == std::string::npos) end = rest.size();
        std::string pair = rest.substr(at, end - at);
        size_t eq = pair.find('=');
        if (eq != std::string::npos) query[pair.substr(0, eq)] = pair.substr(eq + 1);
        at = end + 1;
    }
    return query;
}

ge::Value summary(const std::string& json) { return channeltest::parse(json); }

const char* kFullSummary = R"({"a":1,"b":"ok","c":{
    "uinfo":{"avatar":"","vippic":"http://127.0.0.1:1/v.png","paypic":"","nicename":"Ann","user_login":"ann01",
             "money1":"12.25","djq":3,"starcoin":"40","wallet":7.5,"ismobile":"1","mobile":"138****0000",
             "id_card":0,"weidu":"2"},
    "coupon":{"money":"15","count":4}}})";

class UserCentreTest : public channeltest::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::AlertPresenter::shared().reset();
        platform::Pasteboard::general().clear();
        writeBundle("KS.plist", channeltest::plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}}));
        ChannelSettings settings = ChannelSettings::current();
        settings.taskPageKey = "task-key-012";
        settings.serviceChatURL = "https://chat.example.com/webchatbot/h5chat.html?sysNum=1&sourceId=2&lang=zh_CN";
        ChannelSettings::set(settings);
        platform::DeviceInfo::current().advertisingIdentifier = "6D92078A-8246-4BA4-AE5B-76104861E7DC";
        ShareVale* session = ShareVale::sharedInstance();
        session->setUserName(std::string("ann01"));
        session->loginToken = "tok-1";
        session->xiaohao_nickName = "small one";
        session->iosWapBoxUrl = "pellinBox://open";
        server.reply(KSSuUserVC::kSummaryPath, ChannelReply::scrambled(summary(kFullSummary)));
        game = ui::Window::create({0, 0, 375, 667});
        ui::Application::shared().addWindow(game.get());
        ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
    }
    void TearDown() override {
        channeltest::settle();
        ZOQHelperBtn::destroyShared();
        platform::NotificationCenter::defaultCenter().removeAllObservers();
        platform::AlertPresenter::shared().reset();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::SystemApplication::shared().reset();
        ServerFixture::TearDown();
    }
    // Taps the floating button and waits for the home's first summary.
    KSSuTabBarVC* open() {
        ZOQHelperBtn* button = ZOQHelperBtn::shared();
        button->endDo();
        ui::Clock::shared().advance(0.01);
        if (!button->keyWindow()) return nullptr;
        auto* tabs = dynamic_cast<KSSuTabBarVC*>(button->keyWindow()->rootViewController()->presentedViewController());
        EXPECT_TRUE(drainUntil([&] { return home(tabs) && !home(tabs)->dic().empty(); }));
        return tabs;
    }
    static KSSuUserVC* home(KSSuTabBarVC* tabs) {
        if (!tabs || tabs->childControllers().empty()) return nullptr;
        auto* navigation = dynamic_cast<ui::NavigationController*>(tabs->childControllers()[0].get());
        return navigation ? dynamic_cast<KSSuUserVC*>(navigation->viewControllers()[0].get()) : nullptr;
    }
    ge::RefPtr<ui::Window> game;
};

TEST_F(UserCentreTest, OpensFromTheFloatingButtonWithFiveTabsAndASignedTaskPage) {
    KSSuTabBarVC* tabs = open();
    ASSERT_TRUE(tabs);
    ui::Window* window = ZOQHelperBtn::shared()->keyWindow();
    EXPECT_EQ(window->windowLevel(), 30);
    EXPECT_EQ(window->tag(), 30);
    EXPECT_TRUE(ZOQHelperBtn::shared()->isHidden());
    EXPECT_EQ(tabs->selectedIndex(), 0u);

    std::vector<std::string> titles;
    for (auto& button : tabs->tabBar()->buttons()) titles.push_back(button->currentTitle());
    EXPECT_EQ(titles, (std::vector<std::string>{"我的", "福利", "任务", "攻略", "客服"}));
    EXPECT_EQ(tabs->tabBar()->selectedTitleColor(), ks_color::colorWithHexString("#4988FD"));

    // The task page signs the user name, the key and the very time stamp it
    // carries; the sign is what md5sum makes of the same text.
    auto query = queryOf(tabs->taskURL());
    EXPECT_EQ(tabs->taskURL().rfind(server.baseURL() + "Agreement/rw?", 0), 0u);
    EXPECT_EQ(query["username"], "ann01");
    EXPECT_EQ(query["device"], "ios");
    EXPECT_EQ(query["imel"], "6D92078A-8246-4BA4-AE5B-76104861E7DC");
    EXPECT_EQ(query["gameid"], "77");
    ASSERT_FALSE(query["logintime"].empty());
    std::string source = "username=ann01&appkey=task-key-012&logintime=" + query["logintime"];
    auto md5 = channeltest::runCommand("printf '%s' '" + source + "' | md5sum");
    ASSERT_EQ(md5.status, 0);
    EXPECT_EQ(query["sign"], md5.output.substr(0, 32));
    EXPECT_EQ(tabs->serviceURL(),
              server.baseURL() + "sdkservicesdk/sdk_kefu_index?username=ann01&type=ios&cpsId=" +
                  ge::StringUtils::percentEncoded(ShareVale::sharedInstance()->chanelid().value_or(""), "-._~") +
                  "&appid=5");

    // The task tab's page loads its address when the tab is shown.
    tabs->tabBar()->buttons()[2]->sendActions(ui::ControlEvent::TouchUpInside);
    auto* taskNav = dynamic_cast<ui::NavigationController*>(tabs->selectedViewController());
    ASSERT_TRUE(taskNav);
    auto* task = dynamic_cast<KSSuWebVC*>(taskNav->topViewController());
    ASSERT_TRUE(task);
    EXPECT_EQ(task->webView()->currentURL(), tabs->taskURL());

    // The summary request names the session and carries its token.
    auto asked = server.received(KSSuUserVC::kSummaryPath);
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_TRUE(asked[0].parameters);
    EXPECT_EQ(asked[0].parameters->at("username").asString(), "ann01");
    EXPECT_EQ(asked[0].parameters->at("gid").asString(), "77");
    EXPECT_EQ(asked[0].parameters->at("token").asString(), "tok-1");
}

// A user name is a value like any other: whatever it holds, the task and
// service pages get it as one parameter, the others as the session has
// them, and the sign stays in the query.
TEST_F(UserCentreTest, AUserNameCannotAddParametersOrAFragmentToThePageAddresses) {
    const std::string name = "ann 01&gameid=1#x?=%";
    ShareVale::sharedInstance()->setUserName(name);
    KSSuTabBarVC* tabs = open();
    ASSERT_TRUE(tabs);
    for (const std::string& address : {tabs->taskURL(), tabs->serviceURL()}) {
        SCOPED_TRACE(address);
        const auto parts = platform::web::parse(address);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->fragment, "");
        EXPECT_EQ(std::count(address.begin(), address.end(), '&'), address == tabs->taskURL() ? 5 : 3);
        EXPECT_EQ(ge::StringUtils::percentDecoded(queryOf(address)["username"], ge::StringUtils::PlusSign::Plus), name);
    }
    auto task = queryOf(tabs->taskURL());
    EXPECT_EQ(task["gameid"], "77");
    EXPECT_EQ(task["sign"].size(), 32u);
    const std::string source = "username=" + name + "&appkey=task-key-012&logintime=" + task["logintime"];
    EXPECT_EQ(task["sign"], platform::crypto::hexLower(platform::crypto::md5(source)));
}

TEST_F(UserCentreTest, EachWayOutClosesTheWindowAndReportsToTheButton) {
    enum class Way { Logout, Back, BackWithButtonOff, StopView, TaskPageBack };
    struct Case {
        const char* name;
        Way way;
        bool buttonShown;
        bool loggedOut;
    } cases[] = {
        {"logout", Way::Logout, false, true},
        {"back", Way::Back, true, false},
        {"back with the button switched off", Way::BackWithButtonOff, false, false},
        {"stop view's notification", Way::StopView, false, false},
        {"a tab page's own back button", Way::TaskPageBack, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZOQHelperBtn::destroyShared();
        ShareVale::sharedInstance()->isHideSuspend = c.way == Way::BackWithButtonOff;
        std::vector<std::string> failures;
        ZOQHelperBtn::shared()->failedBlock = [&](const std::optional<std::string>& message, const std::string& code) {
            failures.push_back(message.value_or("") + " " + code);
        };
        ZOQHelperBtn::shared()->startTimer();
        // Held here: once closed, nothing else holds the tab bar.
        ge::RefPtr<KSSuTabBarVC> tabs(open());
        ASSERT_TRUE(tabs);
        ge::RefPtr<ui::Window> window = ZOQHelperBtn::shared()->keyWindow();

        // A plain request to dismiss the tab bar does nothing.
        bool ran = false;
        EXPECT_FALSE(tabs->dismissViewController(false, [&] { ran = true; }));
        ui::Clock::shared().advance(1);
        EXPECT_FALSE(ran);
        EXPECT_TRUE(tabs->isOnScreen());

        switch (c.way) {
            case Way::Logout: home(tabs.get())->logoutBtn->sendActions(ui::ControlEvent::TouchUpInside); break;
            case Way::Back:
            case Way::BackWithButtonOff: home(tabs.get())->backBtn->sendActions(ui::ControlEvent::TouchUpInside); break;
            case Way::StopView: platform::NotificationCenter::defaultCenter().post("kREVIDNotiViewDestoryed"); break;
            case Way::TaskPageBack: {
                tabs->setSelectedIndex(2);
                auto* navigation = dynamic_cast<ui::NavigationController*>(tabs->selectedViewController());
                dynamic_cast<KSSuWebVC*>(navigation->topViewController())
                    ->backBtn()
                    ->sendActions(ui::ControlEvent::TouchUpInside);
                break;
            }
        }
        ui::Clock::shared().advance(0.1);
        EXPECT_FALSE(tabs->isOnScreen());
        // The window fades for 0.3 s, then goes.
        ui::Clock::shared().advance(0.5);
        EXPECT_FALSE(ZOQHelperBtn::shared()->keyWindow());
        const auto& windows = ui::Application::shared().windows();
        EXPECT_EQ(std::find(windows.begin(), windows.end(), window), windows.end());
        EXPECT_EQ(ZOQHelperBtn::shared()->isHidden(), !c.buttonShown);
        EXPECT_EQ(failures, c.loggedOut ? std::vector<std::string>{"注销 -9"} : std::vector<std::string>{});
        EXPECT_EQ(ZOQHelperBtn::shared()->hasTimer(), !c.loggedOut);
        ZOQHelperBtn::shared()->stopTimer();
    }
}

TEST_F(UserCentreTest, HomeShowsTheSummaryAsTheServerSentIt) {
    KSSuTabBarVC* tabs = open();
    ASSERT_TRUE(tabs);
    KSSuUserVC* user = home(tabs);
    EXPECT_EQ(user->nickL->text(), "Ann");
    EXPECT_EQ(user->nameL->text(), "账号：ann01");
    EXPECT_EQ(user->xiaohao_nickL->text(), "小号名：small one");
    EXPECT_EQ(user->ptbL->text(), "12.2");  // "%.1f" of the float 12.25
    EXPECT_EQ(user->djqL->text(), "3");
    EXPECT_EQ(user->xinL->text(), "40");
    EXPECT_EQ(user->walletL->text(), "7.50");
    EXPECT_EQ(user->couponMoneyL->text(), "￥15");
    EXPECT_EQ(user->couponNumL->text(), "共4张");
    EXPECT_FALSE(user->vipPic->isHidden());
    EXPECT_EQ(user->payPicLeft, 60);
    EXPECT_EQ(user->mobileTitleL->text(), "更换手机号");
    EXPECT_EQ(user->mobileL->text(), "138****0000");
    EXPECT_EQ(user->rzL->text(), "未认证");
    EXPECT_EQ(user->msgNumL->text(), "2");
    EXPECT_FALSE(user->msgNumL->isHidden());
    EXPECT_EQ(user->versionL->text(), "12");
    // Reading messages counts the badge down and hides it at the last.
    user->messageRead();
    EXPECT_EQ(user->msgNumL->text(), "1");
    user->messageRead();
    EXPECT_TRUE(user->msgNumL->isHidden());

    struct Case {
        const char* name;
        ChannelReply reply;
        std::string nick;      // what nickL shows afterwards
        bool vipHidden;
        bool badgeHidden;
        const char* toast;     // or null
    } cases[] = {
        {"no badge, no nickname, no unread",
         ChannelReply::scrambled(summary(R"({"a":1,"c":{"uinfo":{"vippic":"","nicename":"","weidu":0}}})")), "昵称",
         true, true, nullptr},
        {"missing keys", ChannelReply::scrambled(summary(R"({"a":1,"c":{"uinfo":{}}})")), "昵称", true, true, nullptr},
        {"data as a list", ChannelReply::scrambled(summary(R"({"a":1,"c":[1,2]})")), "昵称", true, true, nullptr},
        {"refused: labels stay", ChannelReply::scrambled(summary(R"({"a":0,"b":"请重新登录"})")), "昵称", true, true,
         "请重新登录"},
        {"server gone", ChannelReply::reset(), "昵称", true, true, "服务器错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply(KSSuUserVC::kSummaryPath, c.reply);
        size_t before = server.received(KSSuUserVC::kSummaryPath).size();
        user->loadData();
        ASSERT_TRUE(drainUntil([&] { return server.received(KSSuUserVC::kSummaryPath).size() > before; }));
        channeltest::settle();
        EXPECT_EQ(user->nickL->text(), c.nick);
        EXPECT_EQ(user->vipPic->isHidden(), c.vipHidden);
        EXPECT_EQ(user->payPicLeft, c.vipHidden ? 5 : 60);
        EXPECT_EQ(user->msgNumL->isHidden(), c.badgeHidden);
        if (c.toast) {
            EXPECT_TRUE(showsText(user->view(), c.toast));
        }
    }
}

TEST_F(UserCentreTest, HomeFetchesAgainOnEveryAppearanceAfterTheFirst) {
    KSSuTabBarVC* tabs = open();
    ASSERT_TRUE(tabs);
    KSSuUserVC* user = home(tabs);
    channeltest::settle();
    EXPECT_TRUE(user->isFirst());
    EXPECT_EQ(server.received(KSSuUserVC::kSummaryPath).size(), 1u);
    // Another tab and back; then a pushed page and back.
    tabs->setSelectedIndex(1);
    tabs->setSelectedIndex(0);
    ASSERT_TRUE(drainUntil([&] { return server.received(KSSuUserVC::kSummaryPath).size() == 2; }));
    user->goToWebVc();
    ui::Clock::shared().advance(0.5);
    auto* page = dynamic_cast<KSSuWebVC*>(user->navigationController()->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->name, "用户头衔等级说明");
    EXPECT_EQ(page->url, server.baseURL() + "Agreement/tx");
    page->goBack();
    ui::Clock::shared().advance(0.5);
    ASSERT_TRUE(drainUntil([&] { return server.received(KSSuUserVC::kSummaryPath).size() == 3; }));

    // The balances open their bills; the last of the four buttons, bookings.
    struct Opened {
        std::function<void()> open;
        bool ptb, stars;
    };
    for (const Opened& o : {Opened{[&] { user->goToPtbVc(); }, true, false},
                            Opened{[&] { user->goToStarsVc(); }, false, true},
                            Opened{[&] { user->goToBillVc(); }, false, false}}) {
        o.open();
        auto* bill = dynamic_cast<KSSuBillVC*>(user->navigationController()->topViewController());
        ASSERT_TRUE(bill);
        EXPECT_EQ(bill->isPtb, o.ptb);
        EXPECT_EQ(bill->isStars, o.stars);
        ui::Clock::shared().advance(0.5);
        user->navigationController()->popViewController(false);
        ui::Clock::shared().advance(0.1);
    }
    user->goToOtherVC(13);
    EXPECT_TRUE(dynamic_cast<KSSuOrderVC*>(user->navigationController()->topViewController()));
    channeltest::settle();
}

TEST_F(UserCentreTest, SwitchesAndCopy) {
    KSSuTabBarVC* tabs = open();
    ASSERT_TRUE(tabs);
    KSSuUserVC* user = home(tabs);
    ShareVale* session = ShareVale::sharedInstance();

    // Auto login: each tap writes the opposite of the switch's new state.
    const bool startOn = user->autoLoginBtn->isSelected();
    EXPECT_EQ(startOn, !session->isNotAutoLogin());
    for (int tap = 0; tap < 2; ++tap) {
        user->autoLoginBtn->sendActions(ui::ControlEvent::TouchUpInside);
        EXPECT_EQ(session->isNotAutoLogin(), !user->autoLoginBtn->isSelected());
    }
    EXPECT_EQ(user->autoLoginBtn->isSelected(), startOn);

    // Floating button: off only through the alert's "确定"; on again only
    // visually (the choice lasts the run).
    auto& alerts = platform::AlertPresenter::shared();
    user->suspendStatusBtn->sendActions(ui::ControlEvent::TouchUpInside);
    ASSERT_TRUE(alerts.topAlert());
    EXPECT_EQ(alerts.topAlert()->title(), "温馨提示");
    EXPECT_TRUE(alerts.tapButton("取消"));
    EXPECT_TRUE(user->suspendStatusBtn->isSelected());
    EXPECT_FALSE(session->isHideSuspend);
    user->suspendStatusBtn->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(alerts.tapButton("确定"));
    EXPECT_FALSE(user->suspendStatusBtn->isSelected());
    EXPECT_TRUE(session->isHideSuspend);
    user->suspendStatusBtn->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(user->suspendStatusBtn->isSelected());
    EXPECT_TRUE(session->isHideSuspend);
    EXPECT_FALSE(alerts.topAlert());

    // Copy: the account and the small account's name; the toast 0.1 s later.
    user->copyBtn->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(platform::Pasteboard::general().string(), std::optional<std::string>("账号：ann01\nsmall one"));
    EXPECT_FALSE(showsText(user->view(), "账号复制成功"));
    ui::Clock::shared().advance(0.1);
    EXPECT_TRUE(showsText(user->view(), "账号复制成功"));

    // Password reset before a phone is bound; the real-name form when verified.
    user->setIsBang(false);
    user->showForgetView();
    EXPECT_TRUE(showsText(user->view(), "请先绑定手机号"));
}

TEST_F(UserCentreTest, WebPageWalksItsHistoryAndKeepsLinksToTheBoxApp) {
    auto navigation = ui::NavigationController::create(ui::ViewController::create().get());
    auto page = ui::make<KSSuWebVC>();
    page->name = "攻略";
    page->url = "https://example.com/start";
    page->isShowSuperVc = true;
    page->isShowMore = true;
    navigation->pushViewController(page.get(), false);
    page->view();
    EXPECT_EQ(page->navigationItem().title, "攻略");
    ASSERT_TRUE(page->navigationItem().rightBarButtonItem);
    EXPECT_EQ(page->webView()->currentURL(), "https://example.com/start");

    EXPECT_TRUE(page->webView()->followLink("https://example.com/next"));
    // Anywhere in the address, not only as the scheme.
    EXPECT_FALSE(page->webView()->followLink("https://example.com/go?to=kestro://rw/1"));
    EXPECT_EQ(platform::SystemApplication::shared().openedURLs(), (std::vector<std::string>{"pellinBox://open"}));
    EXPECT_EQ(page->webView()->currentURL(), "https://example.com/next");

    page->moreBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(platform::SystemApplication::shared().openedURLs().back(), "https://example.com/start");

    page->goBack();
    EXPECT_EQ(page->webView()->currentURL(), "https://example.com/start");
    EXPECT_EQ(navigation->topViewController(), page.get());
    page->goBack();
    EXPECT_NE(navigation->topViewController(), page.get());

    auto plain = ui::make<KSSuWebVC>();
    plain->url = "https://example.com/";
    plain->view();
    EXPECT_FALSE(plain->navigationItem().rightBarButtonItem);
}

TEST_F(UserCentreTest, TheMessagesButtonOpensTheMessagesAndEachReadLowersTheBadge) {
    server.reply(KSUserMsgVC::kListPath, ChannelReply::json(channeltest::parse(R"({"a":1,"nowpage":1,"allnum":1,"c":[
        {"id":1,"status":0,"title":"one","url":"http://127.0.0.1:1/1"},
        {"id":2,"status":0,"title":"two","url":"http://127.0.0.1:1/2"}]})")));
    server.reply(KSUserMsgVC::kReadPath, ChannelReply::json(channeltest::parse(R"({"a":1})")));
    KSSuTabBarVC* tabs = open();
    KSSuUserVC* user = home(tabs);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->msgNumL->text(), "2");
    auto* button = dynamic_cast<ui::Button*>(user->btnsView->viewWithTag(11));
    ASSERT_TRUE(button);
    button->sendActions(ui::ControlEvent::TouchUpInside);
    ui::NavigationController* navigation = user->navigationController();
    auto* messages = dynamic_cast<KSUserMsgVC*>(navigation->topViewController());
    ASSERT_TRUE(messages);
    ASSERT_TRUE(drainUntil([&] { return messages->dataSource().size() == 2; }));
    channeltest::settle();
    for (size_t row : {0u, 1u}) {
        messages->tableView()->selectRow(row);
        ASSERT_TRUE(drainUntil([&] { return server.received(KSUserMsgVC::kReadPath).size() == row + 1; }));
        channeltest::settle();
        navigation->popViewController(false);
        EXPECT_EQ(user->msgNumL->isHidden(), row == 1);
    }
    EXPECT_EQ(user->msgNumL->text(), "0");
}

}  // namespace

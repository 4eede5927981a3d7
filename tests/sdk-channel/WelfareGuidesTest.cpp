// The user centre's welfare and guides tabs against the local server: the
// paged containers (bar, pages made on first show, taps and swipes), the
// article lists (placeholder, web articles only), the welfare page's
// heights and folds, its failures, and the rebate button.
#include <gtest/gtest.h>

#include <cmath>

#include "ChannelServerFixture.h"
#include "app/AlertController.h"
#include "app/NotificationCenter.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/usercentre/KSArticleListVC.h"
#include "channel/usercentre/KSPingVC.h"
#include "channel/usercentre/KSServerVC.h"
#include "channel/usercentre/KSSuStrategyVC.h"
#include "channel/usercentre/KSSuTabBarVC.h"
#include "channel/usercentre/KSSuUserVC.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "channel/usercentre/KSSuWelfareVC.h"
#include "channel/usercentre/ZOQHelperBtn.h"
#include "views/Clock.h"
#include "views/NavigationController.h"
#include "views/Window.h"

namespace ui = platform::ui;
using channeltest::ChannelReply;
using channeltest::drainUntil;
using channeltest::parse;
using channeltest::showsText;

namespace {

// Searches the whole window list, so a caller need not know which window carries a toast.
bool anyWindowShows(const std::string& text) {
    for (auto& window : ui::Application::shared().windows())
        if (showsText(window.get(), text)) return true;
    return false;
}

// Builds a list reply with "lists", "now_page" and "total_page" at the top level, without the
// "a"/"b"/"c" envelope that welfare() uses. A count of 0 gives an empty "lists" and a "total_page"
// of 0. The date glues the row number to a fixed "0", so days read properly up to nine rows; a
// tenth would give "2026-12-010".
ge::Value articles(int count, const std::string& address = "https://news.example.com/a") {
    ge::ValueVector rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(ge::Value(ge::ValueMap{{"post_title", ge::Value("title " + std::to_string(i))},
                                              {"post_date", ge::Value("2026-12-0" + std::to_string(i + 1))},
                                              {"pic1", ge::Value("")},
                                              {"openurl", ge::Value(address)},
                                              {"flag", ge::Value("热")},
                                              {"flag_color", ge::Value("#FF5500")}}));
    return ge::Value(ge::ValueMap{
        {"lists", ge::Value(rows)}, {"now_page", ge::Value(1)}, {"total_page", ge::Value(count ? 1 : 0)}});
}

// Builds a welfare reply inside the "a"/"b"/"c" envelope. Row i is named VIP(i + 1) and costs (i +
// 1) * 100, so welfare(2) sends VIP1/100 and VIP2/200. The table's header row is not in the reply:
// the page adds it, which is why tests expect levels + 1 rows.
ge::Value welfare(int levels, const std::string& benefit = "一") {
    ge::ValueVector rows;
    for (int i = 0; i < levels; ++i)
        rows.push_back(ge::Value(ge::ValueMap{{"item1", ge::Value("VIP" + std::to_string(i + 1))},
                                              {"item2", ge::Value(std::to_string((i + 1) * 100))}}));
    return ge::Value(ge::ValueMap{{"a", ge::Value(1)},
                                  {"b", ge::Value("")},
                                  {"c", ge::Value(ge::ValueMap{{"fanli", ge::Value("满100返10")},
                                                              {"vipList", ge::Value(rows)},
                                                              {"box_content", ge::Value(benefit)}})}});
}

// Gives each test a signed-in account, a default reply for each path its tabs ask for, and a game
// window under the user centre. A test changes one reply by calling server.reply again with the
// same path before the page loads or refreshes.
class WelfareGuidesTest : public channeltest::ServerFixture {
protected:
    // The base fixture goes first because the replies below need its server. The shared toolkit
    // state is reset before the game window is added, as a reset afterwards would drop that window
    // again.
    void SetUp() override {
        ServerFixture::SetUp();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::AlertPresenter::shared().reset();
        // These two values come back in the requests: the tests expect "5" as "appid" and "77" as
        // "gid", next to the user name "ann01" set below.
        writeBundle("KS.plist", channeltest::plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}}));
        ChannelSettings settings = ChannelSettings::current();
        settings.taskPageKey = "task-key-012";
        ChannelSettings::set(settings);
        ShareVale* session = ShareVale::sharedInstance();
        session->setUserName(std::string("ann01"));
        session->loginToken = "tok-1";
        server.reply(KSSuUserVC::kSummaryPath, ChannelReply::json(parse(R"({"a":1,"b":"","c":{"uinfo":{}}})")));
        server.reply(KSStrategyVC::kPath, ChannelReply::json(articles(2)));
        server.reply(KSActivityVC::kPath, ChannelReply::json(articles(2)));
        server.reply(KSWelfareVC::kPath, ChannelReply::json(welfare(2)));
        server.reply(KSServerVC::kPath, ChannelReply::json(articles(0)));
        // Exactly one review, which the reviews test counts and then opens.
        server.reply(KSPingVC::kListPath, ChannelReply::json(parse(
            R"({"a":1,"b":"","c":{"lists":[{"id":5,"full_name":"Bo","content":"good"}],"now_page":1,"total_page":1}})")));
        game = ui::Window::create({0, 0, 375, 667});
        ui::Application::shared().addWindow(game.get());
        ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
    }
    // Settles first, so that replies still under way arrive while the button and its windows
    // exist. The base fixture, set up first, is torn down last.
    void TearDown() override {
        channeltest::settle();
        ZOQHelperBtn::destroyShared();
        platform::NotificationCenter::defaultCenter().removeAllObservers();
        platform::AlertPresenter::shared().reset();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        ServerFixture::TearDown();
    }
    // Opens the user centre from the floating button and shows a tab.
    KSSuTabBarVC* openTab(size_t index) {
        // The user centre's window is looked up only after the clock has moved on a little from
        // endDo. Callers put the returned bare pointer in a RefPtr, because they go on using the
        // controller after closing it.
        ZOQHelperBtn::shared()->endDo();
        ui::Clock::shared().advance(0.01);
        ui::Window* window = ZOQHelperBtn::shared()->keyWindow();
        if (!window) return nullptr;
        // The user centre is what the window's root controller presents, not the root itself. If
        // something else or nothing is presented the cast gives null, which callers catch with
        // ASSERT_TRUE.
        auto* tabs = dynamic_cast<KSSuTabBarVC*>(window->rootViewController()->presentedViewController());
        if (tabs) tabs->setSelectedIndex(index);
        // Lets the requests made by showing the tab finish, so callers see a page that already has
        // its reply.
        channeltest::settle();
        return tabs;
    }
    // Each tab's child controller is expected to be a navigation controller; any other type gives
    // null.
    static ui::NavigationController* navigation(KSSuTabBarVC* tabs, size_t index) {
        return dynamic_cast<ui::NavigationController*>(tabs->childControllers()[index].get());
    }
    template <class T>
    static T* root(KSSuTabBarVC* tabs, size_t index) {
        // Takes the bottom of the tab's stack, not its top, so the result stays the same after an
        // article or a review has been pushed. It is null when the controller is not a T.
        return dynamic_cast<T*>(navigation(tabs, index)->viewControllers()[0].get());
    }
    // The fixture's own reference to the window, as addWindow is handed only a bare pointer.
    ge::RefPtr<ui::Window> game;
};

// Runs the same steps on both containers: first layout, tap on the last button, repeated tap, then
// a swipe. The order matters, since each step starts from the page the one before it left
// selected.
TEST_F(WelfareGuidesTest, ContainersKeepBarAndPagesInStep) {
    struct Case {
        const char* name;
        // Index in the user centre's tab bar. The buttons inside a container are numbered apart
        // from it, with tags from 10 upwards.
        size_t tab;
        std::vector<std::string> titles;
        double barWidth;
        bool homeIndicator;
    } cases[] = {
        {"guides", 3, {"攻略", "评论"}, 240, false},
        {"welfare", 1, {"福利", "活动", "礼包", "开服"}, 375 - 64, false},
        {"welfare with a home indicator", 1, {"福利", "活动", "礼包", "开服"}, 375 - 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a shared button left over, openTab builds a new user centre, so each case starts
        // with no pages made.
        ZOQHelperBtn::destroyShared();
        platform::DeviceInfo::current().systemVersion = "14.0";
        // Must be set before openTab, because the container is laid out while the tab opens.
        platform::DeviceInfo::current().bottomSafeAreaInset = c.homeIndicator ? 34 : 0;
        ge::RefPtr<KSSuTabBarVC> tabs(openTab(c.tab));
        ASSERT_TRUE(tabs);
        auto* container = root<KSPagedTabsVC>(tabs.get(), c.tab);
        ASSERT_TRUE(container);
        // Laid out for the screen the view was made for (under the bars).
        const ui::Rect view{0, 0, 375, 667};
        // The inset of 34 is added to the tab bar: 49 + 34 = 83. The scroll view starts 57 below
        // the bar's top, so without the inset it lies at 85 + 57 = 142 and is 667 - 142 - 49 = 476
        // high; with it, at 166 and 667 - 166 - 83 = 418 high.
        const double top = c.homeIndicator ? 109 : 85, tabBar = c.homeIndicator ? 83 : 49;

        ui::View* bar = container->topView();
        // The bar is centred: 240 wide gives x = 67.5, and 375 - 64 = 311 wide gives x = 32.
        EXPECT_EQ(bar->frame(), (ui::Rect{(view.width - c.barWidth) / 2, top, c.barWidth, 36}));
        // Half the bar's height of 36, which makes its ends round.
        EXPECT_EQ(bar->layer().cornerRadius, 18);
        std::vector<std::string> titles;
        // The unchecked cast relies on the bar holding nothing but buttons, in page order.
        for (auto& button : bar->subviews())
            titles.push_back(dynamic_cast<ui::Button*>(button.get())->currentTitle());
        EXPECT_EQ(titles, c.titles);
        ui::ScrollView* scroll = container->scrollView();
        EXPECT_EQ(scroll->frame(), (ui::Rect{0, top + 36 + 21, view.width, view.height - (top + 57) - tabBar}));
        EXPECT_EQ(scroll->contentSize().width, view.width * double(c.titles.size()));
        EXPECT_TRUE(scroll->isPagingEnabled());

        // Only the first page is made at first.
        const auto& pages = container->pages();
        // An assertion, not an expectation, because the lines below index pages by the number of
        // titles.
        ASSERT_EQ(pages.size(), c.titles.size());
        for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i]->isViewLoaded(), i == 0) << i;
        EXPECT_EQ(container->nowBtn()->tag(), 10);
        EXPECT_EQ(pages[0]->view()->frame(), (ui::Rect{0, 0, scroll->bounds().width, scroll->bounds().height}));

        // A tap on the last button scrolls there and makes its page.
        const size_t last = pages.size() - 1;
        auto* lastBtn = dynamic_cast<ui::Button*>(bar->viewWithTag(int(10 + last)));
        lastBtn->sendActions(ui::ControlEvent::TouchUpInside);
        EXPECT_EQ(container->nowBtn(), lastBtn);
        EXPECT_TRUE(lastBtn->isSelected());
        EXPECT_FALSE(dynamic_cast<ui::Button*>(bar->viewWithTag(10))->isSelected());
        // Checked before the clock moves: the tap sets the offset at once, while the page itself
        // is looked for only after the clock has advanced.
        EXPECT_EQ(scroll->contentOffset().x, scroll->bounds().width * double(last));
        ui::Clock::shared().advance(0.01);
        ASSERT_TRUE(pages[last]->isViewLoaded());
        EXPECT_EQ(pages[last]->view()->frame().x, scroll->bounds().width * double(last));
        EXPECT_EQ(pages[last]->view()->superview(), scroll->contentView());

        // Tapping the selected button again does not scroll.
        scroll->setContentOffset({scroll->bounds().width * double(last) - 7, 0});
        lastBtn->sendActions(ui::ControlEvent::TouchUpInside);
        EXPECT_EQ(scroll->contentOffset().x, scroll->bounds().width * double(last) - 7);

        // A swipe that rests on a page selects its button and makes the page
        // (the welfare tab's third page is the gift bags).
        const size_t swiped = pages.size() == 4 ? 2 : 0;
        scroll->setContentOffset({scroll->bounds().width * double(swiped), 0});
        // Moving the offset in code is not a drag, so the end of the swipe is reported by hand.
        // Selecting the button must then leave the offset alone, as the last check of this block
        // shows.
        container->scrollViewDidEndDecelerating(scroll);
        EXPECT_EQ(container->nowBtn()->tag(), int(10 + swiped));
        EXPECT_TRUE(pages[swiped]->isViewLoaded());
        if (pages.size() == 4) {
            EXPECT_STREQ(pages[swiped]->className(), "KSGiftVC");
        }
        EXPECT_EQ(scroll->contentOffset().x, scroll->bounds().width * double(swiped));

        // Closing takes clock time, so the clock runs on before the next case destroys the shared
        // button.
        tabs->closeByBack();
        ui::Clock::shared().advance(1);
        channeltest::settle();
    }
}

// Takes each list through an empty reply, a failed refresh and a filled one in turn. The failure
// comes between the other two so that it has a placeholder to leave in place.
TEST_F(WelfareGuidesTest, ArticleListsShowThePlaceholderAndOpenOnlyWebArticles) {
    struct Case {
        const char* name;
        size_t tab;
        size_t page;
        const char* path;
        const char* emptyText;
        // Whether the list has a refresh header that can be pulled; it also decides how the
        // refresh is started further down.
        bool pulls;
    } cases[] = {
        {"guides", 3, 0, KSStrategyVC::kPath, "此游戏暂无攻略，敬请期待哦~", false},
        {"activities", 1, 1, KSActivityVC::kPath, "此游戏暂无活动，敬请期待哦~", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZOQHelperBtn::destroyShared();
        // Has to be in place before openTab, since the guides list is the first page of its tab
        // and asks as soon as the tab is shown.
        server.reply(c.path, ChannelReply::json(articles(0)));
        ge::RefPtr<KSSuTabBarVC> tabs(openTab(c.tab));
        ASSERT_TRUE(tabs);
        auto* container = root<KSPagedTabsVC>(tabs.get(), c.tab);
        // Page 0 is made with the tab. Another page needs a tap on its button, tagged 10 + page,
        // and a clock step before it exists.
        if (c.page) {
            dynamic_cast<ui::Button*>(container->topView()->viewWithTag(int(10 + c.page)))
                ->sendActions(ui::ControlEvent::TouchUpInside);
            ui::Clock::shared().advance(0.01);
        }
        auto* list = dynamic_cast<KSArticleListVC*>(container->pages()[c.page].get());
        ASSERT_TRUE(list);
        channeltest::settle();
        EXPECT_EQ(list->showRefreshHeader(), c.pulls);
        auto asked = server.received(c.path);
        // One request, no more: showing the list must not ask for its first page twice.
        ASSERT_EQ(asked.size(), 1u);
        const ge::ValueMap& sent = *asked[0].parameters;
        EXPECT_EQ(sent.at("pagecode").asString(), "1");
        EXPECT_EQ(sent.at("type").asString(), "ios");
        EXPECT_EQ(sent.at("username").asString(), "ann01");
        EXPECT_EQ(sent.at("gid").asString(), "77");
        EXPECT_EQ(sent.at("appid").asString(), "5");

        // An empty first page: the placeholder, centred on the table.
        ui::View* placeholder = list->tempView();
        ASSERT_EQ(placeholder->superview(), list->view());
        EXPECT_TRUE(showsText(placeholder, c.emptyText));
        const ui::Rect table = list->tableView()->frame();
        // The added 100 and 60 reach the placeholder's centre, so it is taken to be 200 by 120.
        // Over a table 375 wide that starts at 0 its left edge is at 87.5.
        EXPECT_EQ(placeholder->frame().x + 100, table.x + table.width / 2);
        EXPECT_EQ(placeholder->frame().y + 60, table.y + table.height / 2);
        // An empty page also ends paging, so the footer must not offer to load more.
        EXPECT_EQ(list->tableView()->refreshFooter()->state(), ui::RefreshComponent::State::NoMoreData);

        // A later first page with articles takes it away (a failed one
        // leaves the list as it was).
        server.reply(c.path, ChannelReply::reset());
        list->tableViewDidTriggerHeaderRefresh();
        channeltest::settle();
        EXPECT_EQ(placeholder->superview(), list->view());
        ge::Value rows = articles(3);
        // Row 0 keeps its https address, while rows 1 and 2 get a script and a local file address.
        rows.asValueMap()["lists"].asValueVector()[1].asValueMap()["openurl"] = ge::Value("javascript:alert(1)");
        rows.asValueMap()["lists"].asValueVector()[2].asValueMap()["openurl"] = ge::Value("file:///etc/passwd");
        server.reply(c.path, ChannelReply::json(rows));
        // The activities list is pulled by the header's full height, which covers the path from
        // the gesture to the handler. The guides list has no header to pull, so its handler is
        // called directly.
        if (c.pulls) {
            list->tableView()->pullDown(ui::RefreshHeader::kHeight);
            EXPECT_TRUE(list->isHeaderRefreshing());
        } else {
            list->tableViewDidTriggerHeaderRefresh();
        }
        channeltest::settle();
        EXPECT_FALSE(placeholder->superview());
        // All three rows stay in the list: the address is judged when a row is tapped, not when
        // the reply is read.
        ASSERT_EQ(list->dataSource().size(), 3u);
        EXPECT_EQ(list->tableView()->rowCount(), 3u);

        // Only a web article opens, in a pushed web page without the tab bar.
        ui::NavigationController* stack = navigation(tabs.get(), c.tab);
        // The two refused rows are tapped first, so a stack that still holds one controller covers
        // both. Row 0 then proves that a tap can push at all.
        list->didSelectRow(list->tableView(), 1);
        list->didSelectRow(list->tableView(), 2);
        EXPECT_EQ(stack->viewControllers().size(), 1u);
        list->didSelectRow(list->tableView(), 0);
        ASSERT_EQ(stack->viewControllers().size(), 2u);
        auto* web = dynamic_cast<KSSuWebVC*>(stack->topViewController());
        ASSERT_TRUE(web);
        EXPECT_EQ(web->url, "https://news.example.com/a");
        // The web page is opened without a name; the article's title is not passed on.
        EXPECT_EQ(web->name, "");
        EXPECT_TRUE(web->isShowSuperVc);
        EXPECT_TRUE(tabs->tabBar()->isHidden());
        // Lets the push finish before the back button is tapped; the second wait does the same for
        // the pop, after which the tab bar must be back.
        ui::Clock::shared().advance(0.5);
        web->backBtn()->sendActions(ui::ControlEvent::TouchUpInside);
        ui::Clock::shared().advance(0.5);
        EXPECT_EQ(stack->viewControllers().size(), 1u);
        EXPECT_FALSE(tabs->tabBar()->isHidden());

        tabs->closeByBack();
        ui::Clock::shared().advance(1);
        channeltest::settle();
    }
}

TEST_F(WelfareGuidesTest, ArticleRowsReadWhatTheyGetWithoutSkippingAny) {
    // Odd rows and odd fields: each row is kept and shows what it can.
    server.reply(KSActivityVC::kPath, ChannelReply::json(parse(R"({"lists":[
        {"post_title":"sale","post_date":"12-16","flag":"新","flag_color":"#00AA00","openurl":"https://x.example.com"},
        {"post_title":7,"post_date":null,"flag":["x"],"flag_color":"not a colour"},
        "just text", 12, null, {}],"now_page":"1","total_page":"x"})")));
    auto list = ui::make<KSActivityVC>();
    list->view()->setFrame({0, 0, 375, 500});
    // Called by hand, as the list stands alone here with no container to lay it out.
    list->viewWillLayoutSubviews();
    channeltest::settle();
    ASSERT_EQ(list->dataSource().size(), 6u);
    EXPECT_EQ(list->tableView()->rowCount(), 6u);
    for (size_t row = 0; row < 6; ++row) {
        // cellForRow returns a counted reference in a temporary. The RefPtr takes its own, so the
        // cell outlives the statement that made it.
        auto cell = ge::RefPtr<KSActivityCell>(dynamic_cast<KSActivityCell*>(list->cellForRow(list->tableView(), row).get()));
        ASSERT_TRUE(cell) << row;
        if (row == 0) {
            EXPECT_EQ(cell->tagL->text(), "新");
            EXPECT_EQ(cell->tagL->backgroundColor(), ks_color::colorWithHexString("#00AA00"));
            EXPECT_EQ(cell->nameL->text(), "sale");
            EXPECT_EQ(cell->timeL->text(), "发布时间：12-16");
        } else if (row == 1) {
            // A number is shown as its text, an array as a flag becomes an empty tag, and an
            // unreadable colour falls back to clear.
            EXPECT_EQ(cell->nameL->text(), "7");
            EXPECT_EQ(cell->tagL->text(), "");
            EXPECT_EQ(cell->tagL->backgroundColor(), ui::Color::clear());
        } else {
            // Rows 2 to 5 are a string, a number, null and an empty object. None has a title, and
            // the date label keeps its prefix with nothing after it.
            EXPECT_EQ(cell->nameL->text(), "");
            EXPECT_EQ(cell->timeL->text(), "发布时间：");
        }
    }
    // "lists" as an object or missing: no rows, the placeholder.
    for (const char* reply : {R"({"lists":{"0":{"post_title":"a"}}})", R"({"c":[]})", "[]"}) {
        SCOPED_TRACE(reply);
        server.reply(KSActivityVC::kPath, ChannelReply::json(parse(reply)));
        // The list still holds six rows on the first pass, so an odd reply must clear them. That
        // differs from a dropped connection, which leaves the rows alone.
        list->tableViewDidTriggerHeaderRefresh();
        channeltest::settle();
        EXPECT_TRUE(list->dataSource().empty());
        EXPECT_EQ(list->tempView()->superview(), list->view());
    }
}

// Loads the welfare page by itself, without the user centre around it, so a test can choose the
// reply and look at the heights directly.
class WelfarePageTest : public WelfareGuidesTest {
protected:
    // A welfare page 375 wide that loaded the reply.
    ge::RefPtr<KSWelfareVC> loaded(ChannelReply reply) {
        // Replaces the two-level reply from SetUp, and does so before the page exists, so that its
        // first request already gets the new one.
        server.reply(KSWelfareVC::kPath, std::move(reply));
        auto page = ui::make<KSWelfareVC>();
        page->view()->setFrame({0, 0, 375, 500});
        page->viewWillLayoutSubviews();
        channeltest::settle();
        return page;
    }
};

// Each row is 44 high and the header counts as one: 2 levels give 3 * 44 = 132 and 10 levels give
// 11 * 44 = 484. Folded, the table shows four rows, 4 * 44 = 176. The button appears from 3 levels
// on, where the open and folded heights are still equal.
TEST_F(WelfarePageTest, VipTableHeightFollowsItsRowsAndFolds) {
    struct Case {
        int levels;
        double open;
        bool button;
        double folded;  // after one tap (when there is a button)
    } cases[] = {
        {0, 44, false, 0},
        {2, 132, false, 0},
        {3, 176, true, 176},
        {10, 484, true, 176},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.levels << " levels");
        auto page = loaded(ChannelReply::json(welfare(c.levels)));
        // One more than the levels, for the header row the page puts in front; with no levels the
        // header is still there.
        ASSERT_EQ(page->dataSource().size(), size_t(c.levels + 1));
        EXPECT_EQ(page->tableViewH, c.open);
        EXPECT_EQ(page->vipBtn->isHidden(), !c.button);
        EXPECT_EQ(page->tableView->rowCount(), size_t(c.levels + 1));
        EXPECT_EQ(page->fanliL->text(), "满100返10");
        if (!c.button) {
            // Without a button there is nothing to fold, so the space below the table is 0 and the
            // taps are skipped.
            EXPECT_EQ(page->tableViewBottom, 0);
            continue;
        }
        // The table starts open, and selected stands for open. The benefit text does the opposite
        // and starts folded with its button unselected.
        EXPECT_TRUE(page->vipBtn->isSelected());
        page->vipBtn->sendActions(ui::ControlEvent::TouchUpInside);
        EXPECT_EQ(page->tableViewH, c.folded);
        EXPECT_EQ(page->tableView->frame().height, c.folded);
        page->vipBtn->sendActions(ui::ControlEvent::TouchUpInside);
        EXPECT_EQ(page->tableViewH, c.open);
    }
    // The header row, then the server's rows, each styled as such.
    auto page = loaded(ChannelReply::json(welfare(2)));
    auto header = ge::RefPtr<KSWelfareVipCell>(
        dynamic_cast<KSWelfareVipCell*>(page->cellForRow(page->tableView, 0).get()));
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->isFirst());
    // Tag 10 is the level's label and tag 11 the amount's, in the header and in the rows alike.
    auto* level = dynamic_cast<ui::Label*>(header->viewWithTag(10));
    EXPECT_EQ(level->text(), "等级");
    EXPECT_EQ(dynamic_cast<ui::Label*>(header->viewWithTag(11))->text(), "充值");
    EXPECT_EQ(level->textColor(), ks_color::colorWithHexString("#4816CA"));
    // Table row 2 is the server's second row, because row 0 is the header: hence VIP2 and 200.
    auto row = ge::RefPtr<KSWelfareVipCell>(
        dynamic_cast<KSWelfareVipCell*>(page->cellForRow(page->tableView, 2).get()));
    EXPECT_FALSE(row->isFirst());
    EXPECT_EQ(dynamic_cast<ui::Label*>(row->viewWithTag(10))->text(), "VIP2");
    EXPECT_EQ(dynamic_cast<ui::Label*>(row->viewWithTag(11))->text(), "200");
    EXPECT_EQ(dynamic_cast<ui::Label*>(row->viewWithTag(10))->backgroundColor(),
              ks_color::colorWithHexString("#F2F3F1"));
}

// Checks both sides of the limit: three lines are shown in full without a button, four are cut to
// three until the button is tapped.
TEST_F(WelfarePageTest, BenefitTextFoldsFromFourLines) {
    // Blank lines and spaces around the text are trimmed before measuring.
    auto three = loaded(ChannelReply::json(welfare(0, "\n \n第一行\n第二行\n第三行 \n\n")));
    EXPECT_EQ(three->fuliL->text(), "第一行\n第二行\n第三行");
    EXPECT_EQ(three->fuliL->rows, 3);
    EXPECT_EQ(three->fuliH, three->fuliL->maxHeight);
    EXPECT_TRUE(three->fuliBtn->isHidden());
    EXPECT_EQ(three->fuliBottom, 16);

    auto four = loaded(ChannelReply::json(welfare(0, "1\n2\n3\n4")));
    // Measures one line in the label's own font, so the expected height follows the font and is
    // not a fixed number. The folded height is three such lines rounded up: a line of 16.7 would
    // give ceil(50.1) = 51.
    const double line = ui::measureText("无", four->fuliL->font(), 0, 1).height;
    const double folded = std::ceil(line * 3);
    EXPECT_EQ(four->fuliL->rows, 4);
    EXPECT_EQ(four->fuliH, folded);
    EXPECT_FALSE(four->fuliBtn->isHidden());
    EXPECT_FALSE(four->fuliBtn->isSelected());
    EXPECT_EQ(four->fuliL->frame().height, folded);
    // The first tap opens the text to its full height, and the second must bring back exactly the
    // folded one.
    four->fuliBtn->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(four->fuliH, four->fuliL->maxHeight);
    EXPECT_GT(four->fuliH, folded);
    four->fuliBtn->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(four->fuliH, folded);
}

// Separates failures, which show a toast and leave the table without even its header, from replies
// that are accepted but oddly shaped, which still give a header row.
TEST_F(WelfarePageTest, FailuresToastAndOddRepliesKeepThePageWhole) {
    struct Case {
        const char* name;
        ChannelReply reply;
        // Null means that no toast is looked for, not that its absence is checked.
        const char* toast;  // or null
        // Counts the header. An array as "c" gives the header alone, 1; three odd entries in
        // "vipList" are all kept, giving 3 + 1 = 4. That last reply also has "a" as the string
        // "1", which counts as success.
        size_t rows;
    } cases[] = {
        {"server gone", ChannelReply::reset(), "服务器错误", 0},
        {"refused", ChannelReply::json(parse(R"({"a":0,"b":"活动维护中"})")), "活动维护中", 0},
        {"\"c\" as an array", ChannelReply::json(parse(R"({"a":1,"c":[1,2]})")), nullptr, 1},
        {"odd rows kept", ChannelReply::json(parse(R"({"a":"1","c":{"vipList":[null,"x",{"item1":3}],"fanli":5}})")),
         nullptr, 4},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the windows of the case before, so an earlier toast cannot satisfy this case's
        // search. The game window goes with them and has to be made again.
        ui::Application::shared().reset();
        game = ui::Window::create({0, 0, 375, 667});
        ui::Application::shared().addWindow(game.get());
        auto page = loaded(c.reply);
        EXPECT_EQ(page->dataSource().size(), c.rows);
        EXPECT_EQ(page->tableView->rowCount(), c.rows);
        if (c.toast) {
            EXPECT_TRUE(anyWindowShows(c.toast));
        }
        // The cells are not looked at; building one from each odd row without a crash is the
        // check.
        for (size_t row = 0; row < c.rows; ++row) page->cellForRow(page->tableView, row);
    }
    auto asked = server.received(KSWelfareVC::kPath);
    ASSERT_FALSE(asked.empty());
    // The first request is enough, as the cases differ only in the reply and share one account and
    // configuration.
    const ge::ValueMap& sent = *asked[0].parameters;
    EXPECT_EQ(sent.at("username").asString(), "ann01");
    EXPECT_EQ(sent.at("gid").asString(), "77");
    EXPECT_EQ(sent.at("appid").asString(), "5");
}

// Follows the button out of its page: the tap must switch the whole user centre to tab 4, whose
// root is the customer service web page.
TEST_F(WelfareGuidesTest, RebateButtonShowsCustomerService) {
    ge::RefPtr<KSSuTabBarVC> tabs(openTab(1));
    ASSERT_TRUE(tabs);
    auto* container = root<KSSuWelfareVC>(tabs.get(), 1);
    ASSERT_TRUE(container);
    auto* page = dynamic_cast<KSWelfareVC*>(container->pages()[0].get());
    ASSERT_TRUE(page && page->isViewLoaded());
    // The header and the two levels from SetUp, which shows that the page had loaded before the
    // tap.
    EXPECT_EQ(page->dataSource().size(), 3u);
    page->fanliBtn->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(tabs->selectedIndex(), 4u);
    auto* service = root<KSSuWebVC>(tabs.get(), 4);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->name, "客服");
    tabs->closeByBack();
    ui::Clock::shared().advance(1);
}

TEST_F(WelfareGuidesTest, ReviewsPageLaysItselfOutAndOpensAReviewOnTheTabsStack) {
    ge::RefPtr<KSSuTabBarVC> tabs(openTab(3));
    ASSERT_TRUE(tabs);
    auto* container = root<KSSuStrategyVC>(tabs.get(), 3);
    // Tag 11 is the second button, so this makes the reviews page, at index 1.
    dynamic_cast<ui::Button*>(container->topView()->viewWithTag(11))->sendActions(ui::ControlEvent::TouchUpInside);
    ui::Clock::shared().advance(0.01);
    auto* reviews = dynamic_cast<KSPingVC*>(container->pages()[1].get());
    ASSERT_TRUE(reviews && reviews->isViewLoaded());
    channeltest::settle();
    // Laid out as it appeared in the page.
    EXPECT_EQ(reviews->tableView()->frame().width, container->scrollView()->bounds().width);
    EXPECT_GT(reviews->tableView()->frame().height, 0);
    ASSERT_EQ(reviews->dataSource().size(), 1u);
    reviews->didSelectRow(reviews->tableView(), 0);
    ui::NavigationController* stack = navigation(tabs.get(), 3);
    ASSERT_EQ(stack->viewControllers().size(), 2u);
    // The review is pushed on the navigation stack of the tab, not inside the container's page,
    // and so it can hide the tab bar.
    EXPECT_TRUE(dynamic_cast<KSPingTwoVC*>(stack->topViewController()));
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    tabs->closeByBack();
    ui::Clock::shared().advance(1);
    channeltest::settle();
}

// Tries both containers with the floating button allowed and switched off, since closing must
// bring the button back only in the first case.
TEST_F(WelfareGuidesTest, BackButtonsCloseTheUserCentreWithItsWindow) {
    for (size_t tab : {size_t(1), size_t(3)}) {
        for (bool buttonOff : {false, true}) {
            SCOPED_TRACE(testing::Message() << "tab " << tab << (buttonOff ? ", button switched off" : ""));
            ZOQHelperBtn::destroyShared();
            // Set between destroying the old button and openTab, so the new button is made with
            // the setting already in force.
            ShareVale::sharedInstance()->isHideSuspend = buttonOff;
            ge::RefPtr<KSSuTabBarVC> tabs(openTab(tab));
            ASSERT_TRUE(tabs);
            // Keeps the window alive after closing. The search below compares pointers, and a
            // freed window's address could otherwise turn up again for another one.
            ge::RefPtr<ui::Window> window = ZOQHelperBtn::shared()->keyWindow();
            root<KSPagedTabsVC>(tabs.get(), tab)->backBtn()->sendActions(ui::ControlEvent::TouchUpInside);
            ui::Clock::shared().advance(0.6);
            EXPECT_FALSE(tabs->isOnScreen());
            EXPECT_FALSE(ZOQHelperBtn::shared()->keyWindow());
            const auto& windows = ui::Application::shared().windows();
            EXPECT_EQ(std::find(windows.begin(), windows.end(), window), windows.end());
            EXPECT_EQ(ZOQHelperBtn::shared()->isHidden(), buttonOff);
            channeltest::settle();
        }
    }
}

}  // namespace

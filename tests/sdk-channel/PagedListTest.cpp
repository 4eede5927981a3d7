// The paged lists against the local server's paged replies: one paging
// run on every list screen (no pages, two of three, three of three, a
// failed next page), then the base's switches.
#include <gtest/gtest.h>

#include <atomic>

#include "ChannelServerFixture.h"
#include "channel/core/ShareVale.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/usercentre/KSArticleListVC.h"
#include "channel/usercentre/KSRefreshViewController.h"
#include "channel/usercentre/KSSuBillVC.h"
#include "channel/usercentre/KSSuCouponVC.h"
#include "channel/usercentre/KSSuOrderVC.h"
#include "channel/usercentre/KSPingVC.h"
#include "channel/usercentre/KSServerVC.h"
#include "channel/usercentre/KSUserMsgVC.h"
#include "app/SystemApplication.h"
#include "views/NavigationController.h"
#include "views/Window.h"

namespace ui = platform::ui;
using State = ui::RefreshComponent::State;

namespace {

// A list that pages through "test/list" by the base's page rules.
class TestList : public KSRefreshViewController {
public:
    void viewDidLoad() override {
        KSRefreshViewController::viewDidLoad();
        tableView()->setFrame({0, 0, 320, 200});
        // Only the header is switched on here; the footer follows once the first page has loaded,
        // so no scroll can ask for page 2 before page 1 is in.
        setShowRefreshHeader(true);
    }
    size_t numberOfRows(ui::TableView*) override { return dataSource().size(); }
    void tableViewDidTriggerHeaderRefresh() override { load(1, true); }
    // Counts from the last page that loaded, not the last one asked for.
    void tableViewDidTriggerFooterRefresh() override { load(page + 1, false); }

private:
    void load(int wanted, bool header) {
        // The callbacks hold a reference, so the list lives until the reply has been handled even
        // if the test lets go of it.
        ge::RefPtr<TestList> self(this);
        ZOQSdpNetTool::sharedTool()->PostWithURLString(
            "test/list", {{"page", ge::Value(wanted)}},
            [self, wanted, header](const std::optional<ge::Value>& reply) {
                // Each condition guards the next: there must be a reply, it must be a map and it
                // must hold "c" before its fields are read. Otherwise the load counts as failed,
                // like a lost connection.
                bool ok = reply && reply->getType() == ge::Value::Type::MAP &&
                          reply->asValueMap().count("c") && reply->asValueMap().at("a").asInt() == 1;
                if (ok) {
                    const ge::ValueMap& data = reply->asValueMap().at("c").asValueMap();
                    // The old rows go only once a good first page is here, so a failed refresh
                    // keeps them. A footer load appends.
                    if (header) self->dataSource().clear();
                    for (const ge::Value& row : data.at("list").asValueVector()) self->dataSource().push_back(row);
                    // page moves on only after success. If page 2 fails, page stays 1 and the next
                    // footer load asks for 1 + 1 = 2 again.
                    self->page = wanted;
                    self->totalPage = data.at("total_page").asInt();
                    if (header) self->setShowRefreshFooter(true);
                }
                // Called for good and bad replies alike, since it ends the refreshing state; page
                // and totalPage are set before it because the footer's state depends on them.
                self->tableViewDidFinishTriggerHeader(header, ok);
            },
            [self, header](const std::string&) { self->tableViewDidFinishTriggerHeader(header, false); });
    }
};

// A list screen as the paging run drives it.
struct PagedScreen {
    // Also becomes the last part of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    const char* path;
    const char* pageKey;
    // The screen's reply shape around a page's rows.
    std::function<ge::Value(const ge::ValueVector& rows, int page, int pages)> reply;
    std::function<ge::RefPtr<KSRefreshViewController>()> make;
    // The first page comes when the screen is built (else on a pull).
    bool loadsOnBuild;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const PagedScreen& screen) { return out << screen.name; }

// The paging fields lie at the top level, with no "a" to say whether the request was accepted.
ge::Value serverListReply(const ge::ValueVector& rows, int page, int pages) {
    return ge::Value(ge::ValueMap{{"auto", ge::Value(false)},
                                  {"lists", ge::Value(rows)},
                                  {"now_page", ge::Value(page)},
                                  {"total_page", ge::Value(pages)}});
}

// The list and page fields lie one level down in "c", next to the "a" that says yes.
ge::Value billReply(const ge::ValueVector& rows, int page, int pages) {
    return ge::Value(ge::ValueMap{
        {"a", ge::Value(1)},
        {"b", ge::Value("")},
        {"c", ge::Value(ge::ValueMap{
                  {"lists", ge::Value(rows)}, {"now_page", ge::Value(page)}, {"total_page", ge::Value(pages)}})}});
}

// Here "c" is the row list itself, and the page and the page count are called "nowpage" and
// "allnum".
ge::Value messageReply(const ge::ValueVector& rows, int page, int pages) {
    return ge::Value(ge::ValueMap{
        {"a", ge::Value(1)}, {"c", ge::Value(rows)}, {"nowpage", ge::Value(page)}, {"allnum", ge::Value(pages)}});
}

// The base entry passes no reply function, which leaves the shape to pagedReplies; it has to bring
// the "a", "c", "list" and "total_page" that TestList reads. A new list screen gets all the paging
// tests by one more entry here.
const PagedScreen kScreens[] = {
    {"base", "test/list", "page", nullptr, [] { return ge::RefPtr<KSRefreshViewController>(ui::make<TestList>().get()); },
     false},
    {"servers", KSServerVC::kPath, "pagecode", serverListReply,
     [] { return ge::RefPtr<KSRefreshViewController>(ui::make<KSServerVC>().get()); }, true},
    {"bills", "Sdkhome/getdjqlog", "pagecode", billReply,
     [] { return ge::RefPtr<KSRefreshViewController>(ui::make<KSSuBillVC>().get()); }, true},
    {"bookings", KSSuOrderVC::kPath, "pagecode", serverListReply,
     [] { return ge::RefPtr<KSRefreshViewController>(ui::make<KSSuOrderVC>().get()); }, true},
    {"my_bookings", KSSuMyOrderVC::kPath, "pagecode", serverListReply,
     [] { return ge::RefPtr<KSRefreshViewController>(ui::make<KSSuMyOrderVC>().get()); }, true},
    {"messages", KSUserMsgVC::kListPath, "pagecode", messageReply,
     [] { return ge::RefPtr<KSRefreshViewController>(ui::make<KSUserMsgVC>().get()); }, true},
    {"reviews", KSPingVC::kListPath, "pagecode", billReply,
     [] { return ge::RefPtr<KSRefreshViewController>(ui::make<KSPingVC>().get()); }, true},
    {"review_replies", KSPingTwoVC::kListPath, "pagecode", billReply,
     [] {
         auto replies = ui::make<KSPingTwoVC>();
         // Set before the screen is handed out, because the first request goes out when the view
         // is built and the head model has to be there by then.
         replies->headModel = KSPingModel::fromValue(ge::Value(ge::ValueMap{{"id", ge::Value(11)}}));
         return ge::RefPtr<KSRefreshViewController>(replies.get());
     },
     true},
    {"my_coupons", KSSuMyCouponVC::kPath, "pagecode", serverListReply,
     [] { return ge::RefPtr<KSRefreshViewController>(ui::make<KSSuMyCouponVC>().get()); }, true},
    {"guides", KSStrategyVC::kPath, "pagecode", serverListReply,
     [] { return ge::RefPtr<KSRefreshViewController>(ui::make<KSStrategyVC>().get()); }, true},
    {"activities", KSActivityVC::kPath, "pagecode", serverListReply,
     [] { return ge::RefPtr<KSRefreshViewController>(ui::make<KSActivityVC>().get()); }, true},
};

// Runs each paging test once per entry of kScreens. A test sets the server's answer, calls build()
// for the first page and scrollToEnd() for each further one; the answer comes first because
// build() already sends a request.
class PagingTest : public channeltest::ServerFixture, public testing::WithParamInterface<PagedScreen> {
protected:
    void TearDown() override {
        channeltest::settle();
        list = nullptr;
        ServerFixture::TearDown();
    }
    channeltest::PagedList pages(int count, int rowsPerPage) {
        channeltest::PagedList paged;
        paged.pages = count;
        paged.rowsPerPage = rowsPerPage;
        paged.pageKey = GetParam().pageKey;
        paged.reply = GetParam().reply;
        return paged;
    }
    // Ends with the first load handled, whether the screen asked for it itself or needed a pull. A
    // repeated call replaces the list with a new one that starts over.
    void build() {
        list = GetParam().make();
        list->view()->setFrame({0, 0, 320, 200});
        list->tableView()->setFrame({0, 0, 320, 200});
        if (!GetParam().loadsOnBuild) {
            list->tableView()->pullDown(ui::RefreshHeader::kHeight);
            EXPECT_TRUE(list->isHeaderRefreshing());
        }
        channeltest::settle();
        EXPECT_FALSE(list->isHeaderRefreshing());
    }
    void scrollToEnd() {
        // Far past the content, so the footer is reached however many rows there are. A failed
        // ASSERT leaves only this helper; the calling test goes on.
        list->tableView()->setContentOffset(1e9);
        ASSERT_TRUE(list->isFooterRefreshing());
        channeltest::settle();
    }
    // The ids in the order of the rows, which reveals a skipped, repeated or misplaced page where
    // a row count might not.
    std::vector<int> rowIds() {
        std::vector<int> ids;
        for (const ge::Value& row : list->dataSource()) ids.push_back(row.asValueMap().at("id").asInt());
        return ids;
    }
    ge::RefPtr<KSRefreshViewController> list;
};

TEST_P(PagingTest, FooterFollowsThePagesToTheLast) {
    struct Case {
        int pages;
        // Loads started by scrolling, on top of the first page that build() brings.
        int footerLoads;
        State footer;
        // Four rows for each page loaded: one footer load gives (1 + 1) * 4 = 8, two give (1 + 2)
        // * 4 = 12.
        size_t rows;
    };
    // No pages: no more data at once; 2 of 3 still loadable; 3 of 3 done.
    for (Case c : {Case{0, 0, State::NoMoreData, 0}, Case{3, 1, State::Idle, 8}, Case{3, 2, State::NoMoreData, 12}}) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, " << c.footerLoads << " footer loads");
        server.answer(GetParam().path, channeltest::pagedReplies(pages(c.pages, 4)));
        build();
        // The footer has to be there even when the server has no pages, or its end text could not
        // be shown.
        ASSERT_TRUE(list->showRefreshFooter());
        for (int i = 0; i < c.footerLoads; ++i) scrollToEnd();
        ui::RefreshFooter* footer = list->tableView()->refreshFooter();
        EXPECT_EQ(footer->state(), c.footer);
        EXPECT_EQ(list->dataSource().size(), c.rows);
        EXPECT_EQ(list->tableView()->rowCount(), c.rows);
        // The first page counts as 1 even when the server reports 0 pages.
        EXPECT_EQ(list->page, c.footerLoads + 1);
        if (c.footer == State::NoMoreData) {
            EXPECT_EQ(footer->stateLabel()->text(), "已全部加载完毕");
            // A footer out of pages starts no more loads.
            list->tableView()->setContentOffset(1e9);
            EXPECT_FALSE(list->isFooterRefreshing());
        }
    }
}

TEST_P(PagingTest, AFailedPageIsAskedForAgainNotSkipped) {
    auto paged = channeltest::pagedReplies(pages(3, 2));
    std::atomic<bool> failing{false};
    server.answer(GetParam().path, [&](const channeltest::ChannelRequest& request) {
        return failing ? channeltest::ChannelReply::reset() : paged(request);
    });
    build();
    // Switched only after build(), so page 1 is in and page 2 is the one that fails.
    failing = true;
    scrollToEnd();
    EXPECT_EQ(list->page, 1);
    // Idle, not NoMoreData, or the next scroll could not ask again.
    EXPECT_EQ(list->tableView()->refreshFooter()->state(), State::Idle);
    failing = false;
    scrollToEnd();
    scrollToEnd();
    // Three pages of two rows give the ids 0 to 5 with no gap and no repeat.
    EXPECT_EQ(rowIds(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(list->tableView()->refreshFooter()->state(), State::NoMoreData);
    auto asked = server.received(GetParam().path);
    // Page 1, the failed page 2, page 2 again, then page 3.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[1].parameters->at(GetParam().pageKey).asString(), "2");
    EXPECT_EQ(asked[2].parameters->at(GetParam().pageKey).asString(), "2");
}

// Every list is the player's own: each page's request carries the session's
// login token (the transports add it), and a server that answers only the
// session's owner fills the list.
TEST_P(PagingTest, EveryPageCarriesTheSessionsToken) {
    ShareVale::sharedInstance()->loginToken = std::string("tok-7");
    server.answer(GetParam().path, channeltest::pagedReplies(pages(2, 4)));
    // The server asks for the token as well, so a request without it would bring no rows and miss
    // the 8 below.
    server.requireToken(GetParam().path, "tok-7");
    build();
    scrollToEnd();
    EXPECT_EQ(list->dataSource().size(), 8u);
    for (const channeltest::ChannelRequest& request : server.received(GetParam().path)) {
        EXPECT_EQ(request.text("token"), "tok-7");
    }
}

// The name function gives names such as Lists/PagingTest.EveryPageCarriesTheSessionsToken/bills in
// place of a bare index, so one screen can be picked by a filter.
INSTANTIATE_TEST_SUITE_P(Lists, PagingTest, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<PagedScreen>& info) { return std::string(info.param.name); });

class PagedListTest : public channeltest::ServerFixture {};

TEST_F(PagedListTest, HeaderAndFooterSwitches) {
    ge::RefPtr<KSRefreshViewController> plain = ui::make<KSRefreshViewController>();
    // view() is called for its effect: it builds the view, and the table with it.
    plain->view();
    EXPECT_TRUE(plain->dataSource().empty());
    EXPECT_EQ(plain->page, 0);
    EXPECT_FALSE(plain->tableView()->refreshHeader());
    EXPECT_EQ(plain->tableView()->tableFooterView(), plain->defaultFooterView());

    plain->setShowRefreshHeader(true);
    ui::RefreshHeader* first = plain->tableView()->refreshHeader();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->accessibilityId(), "refresh_header");
    EXPECT_TRUE(first->stateLabel()->isHidden());
    plain->setShowRefreshHeader(true);
    // Switching on what is on already keeps the same header; the count below would also find a
    // second one left among the subviews.
    EXPECT_EQ(plain->tableView()->refreshHeader(), first);
    size_t headers = 0;
    for (auto& view : plain->tableView()->subviews()) headers += view->accessibilityId() == "refresh_header";
    EXPECT_EQ(headers, 1u);
    plain->setShowRefreshHeader(false);
    EXPECT_FALSE(plain->tableView()->refreshHeader());
    plain->setShowRefreshHeader(true);
    // Compared with null and not with first, whose object may be gone and its address in use
    // again.
    EXPECT_NE(plain->tableView()->refreshHeader(), nullptr);

    // No footer installed: finishing either load touches none.
    plain->totalPage = 0;
    plain->tableViewDidFinishTriggerHeader(true, true);
    plain->tableViewDidFinishTriggerHeader(false, true);
    // The finish calls only queue their work; it runs here.
    platform::MainQueue::shared().drain();
    EXPECT_FALSE(plain->tableView()->refreshFooter());

    // The footer's no-more-data text; a finish queued for a controller
    // that is gone does nothing.
    plain->setShowRefreshFooter(true);
    // A reference of the test's own keeps the footer readable after the controller has let go of
    // it.
    ge::RefPtr<ui::RefreshFooter> footer = plain->tableView()->refreshFooter();
    EXPECT_EQ(footer->accessibilityId(), "refresh_footer");
    EXPECT_EQ(footer->title(State::NoMoreData), "已全部加载完毕");
    plain->tableViewDidFinishTriggerHeader(true, true);
    // Dropped between the call and the drain, so the queued finish meets a controller that is
    // gone. With totalPage 0 it would have set NoMoreData, so Idle below shows that it did
    // nothing.
    plain = nullptr;
    platform::MainQueue::shared().drain();
    EXPECT_EQ(footer->state(), State::Idle);
}

TEST_F(PagedListTest, AutoTriggerOnlyWithTheHeaderShown) {
    // Counts the refreshes and starts no load, so the header's state comes from the trigger alone.
    struct Counting : KSRefreshViewController {
        int headers = 0;
        void tableViewDidTriggerHeaderRefresh() override { ++headers; }
    };
    auto counting = ui::make<Counting>();
    counting->view();
    counting->autoTriggerHeaderRefresh();
    EXPECT_EQ(counting->headers, 0);
    counting->setShowRefreshHeader(true);
    counting->autoTriggerHeaderRefresh();
    EXPECT_EQ(counting->headers, 1);
    // Without the pull: the header is not shown refreshing.
    EXPECT_FALSE(counting->isHeaderRefreshing());
}

// The server list's own rows: the dynamic-opening note, the badge, the
// day and hour as received.
TEST_F(PagedListTest, ServerListRowsAndNote) {
    // The game id has to be in the bundle before the screen is built, since the opening request
    // sends it as "gid".
    writeBundle("KS.plist", channeltest::plist({{"KESTRO_GAMEID", "77"}}));
    server.replySequence(KSServerVC::kPath,
                         {channeltest::ChannelReply::json(channeltest::parse(
                              R"({"auto":false,"now_page":1,"total_page":1,"lists":[
                                  {"servername":"S1","day":"2019-01-01","hour":"10:00","status":1},
                                  {"servername":"S2","day":"2019-01-02","hour":"11:00"},
                                  "not an entry"]})")),
                          channeltest::ChannelReply::json(channeltest::parse(
                              R"({"auto":"1","now_page":"x","lists":{"servername":"odd"}})"))});
    auto servers = ui::make<KSServerVC>();
    servers->view()->setFrame({0, 0, 375, 400});
    servers->tableView()->setFrame({0, 0, 375, 400});
    channeltest::settle();
    auto asked = server.received(KSServerVC::kPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].parameters->at("gid").asString(), "77");
    EXPECT_EQ(asked[0].parameters->at("pagecode").asString(), "1");
    EXPECT_FALSE(servers->tableView()->tableHeaderView());
    EXPECT_EQ(servers->tableView()->refreshFooter()->stateLabel()->text(), "已全部加载完毕");
    ASSERT_EQ(servers->tableView()->rowCount(), 3u);
    auto* first = dynamic_cast<KSServerCell*>(servers->tableView()->cellForRow(0));
    auto* second = dynamic_cast<KSServerCell*>(servers->tableView()->cellForRow(1));
    auto* odd = dynamic_cast<KSServerCell*>(servers->tableView()->cellForRow(2));
    ASSERT_TRUE(first && second && odd);
    EXPECT_EQ(first->serverL->text(), "S1");
    EXPECT_EQ(first->timeL->text(), "2019-01-01 10:00");
    EXPECT_EQ(first->statusL->text(), "已开服");
    // The second entry has no "status" and gets the badge of a server not yet open.
    EXPECT_EQ(second->statusL->text(), "未开服");
    EXPECT_EQ(second->statusL->backgroundColor(), ks_color::colorWithHexString("#6137E7"));
    EXPECT_EQ(odd->serverL->text(), "");

    // A later first page with "auto" adds the note; odd types read as nothing.
    servers->tableViewDidTriggerHeaderRefresh();
    channeltest::settle();
    // "auto" came as the string "1" and counts as true.
    EXPECT_EQ(servers->tableView()->tableHeaderView(), servers->headView());
    EXPECT_TRUE(servers->dataSource().empty());
    // This screen takes its page from the reply, where "x" reads as 0. With no total either, the
    // footer is at its end.
    EXPECT_EQ(servers->page, 0);
    EXPECT_EQ(servers->tableView()->refreshFooter()->state(), State::NoMoreData);
}

// Booking rows: the tags, the badge, the id; a tap on any row opens the
// box app, in both lists.
TEST_F(PagedListTest, BookingRowsAndTaps) {
    ShareVale::sharedInstance()->iosWapBoxUrl = "pellinBox://open";
    // The opened addresses are kept in a shared object, so it is emptied before the test and again
    // at the end.
    platform::SystemApplication::shared().reset();
    const char* games = R"({"now_page":1,"total_page":1,"lists":[
        {"id":42,"gamename":"G1","welfare":"送VIP","gamesize":"1.2G","downloadnum":300,"fuli":["a"],"box_discount":""},
        {"id":"7","gamename":"G2","fuli":["a","b","c","d"],"box_discount":"9折"},
        {"fuli":"not a list","box_discount":5}]})";
    server.reply(KSSuOrderVC::kPath, channeltest::ChannelReply::json(channeltest::parse(games)));
    server.reply(KSSuMyOrderVC::kPath, channeltest::ChannelReply::json(channeltest::parse(games)));
    auto navigation = ui::NavigationController::create(ui::make<KSSuOrderVC>().get());
    auto* bookings = dynamic_cast<KSSuOrderVC*>(navigation->topViewController());
    bookings->view()->setFrame({0, 0, 375, 667});
    bookings->tableView()->setFrame({0, 0, 375, 600});
    channeltest::settle();
    EXPECT_EQ(bookings->navTitleL()->text(), "游戏预约");
    ASSERT_EQ(bookings->tableView()->rowCount(), 3u);
    auto tags = [](KSSuOrderCell* cell) {
        std::vector<std::string> shown;
        // Labels 10 to 12 hold at most three tags, so the "d" of the second game is not shown; a
        // hidden label is noted as "-".
        for (int tag = 10; tag <= 12; ++tag) {
            auto* label = dynamic_cast<ui::Label*>(cell->viewWithTag(tag));
            shown.push_back(label->isHidden() ? "-" : label->text());
        }
        return shown;
    };
    auto* one = dynamic_cast<KSSuOrderCell*>(bookings->tableView()->cellForRow(0));
    auto* four = dynamic_cast<KSSuOrderCell*>(bookings->tableView()->cellForRow(1));
    auto* odd = dynamic_cast<KSSuOrderCell*>(bookings->tableView()->cellForRow(2));
    ASSERT_TRUE(one && four && odd);
    EXPECT_EQ(one->model().gid.asInt(), 42);
    EXPECT_EQ(one->showL->text(), "送VIP 1.2G 300人在玩");
    EXPECT_EQ(tags(one), (std::vector<std::string>{" a ", "-", "-"}));
    // An empty discount hides the badge, while the number 5 in the last row is shown as text.
    EXPECT_TRUE(one->tagL->isHidden());
    EXPECT_EQ(tags(four), (std::vector<std::string>{" a ", " b ", " c "}));
    EXPECT_FALSE(four->tagL->isHidden());
    EXPECT_EQ(four->tagL->text(), "  9折  ");
    EXPECT_EQ(four->tagL->layer().maskCorners, ui::corner::kTopRight | ui::corner::kBottomLeft);
    EXPECT_EQ(four->tagL->layer().maskCornerRadius, 7);
    EXPECT_EQ(tags(odd), (std::vector<std::string>{"-", "-", "-"}));
    EXPECT_EQ(odd->tagL->text(), "  5  ");

    bookings->tableView()->selectRow(2);
    EXPECT_EQ(platform::SystemApplication::shared().openedURLs(), (std::vector<std::string>{"pellinBox://open"}));

    bookings->navBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    auto* mine = dynamic_cast<KSSuMyOrderVC*>(navigation->topViewController());
    ASSERT_TRUE(mine);
    mine->view();
    channeltest::settle();
    EXPECT_EQ(mine->navTitleL()->text(), "我的预约");
    mine->tableView()->selectRow(0);
    // The addresses add up: one from the first list and one from this.
    EXPECT_EQ(platform::SystemApplication::shared().openedURLs().size(), 2u);
    auto asked = server.received(KSSuMyOrderVC::kPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].parameters->at("type").asString(), "ios");
    EXPECT_EQ(asked[0].parameters->at("pagecode").asString(), "1");
    platform::SystemApplication::shared().reset();
}

}  // namespace

// The paged list base against the local server's paged replies: the
// header and footer states through a list's pages, and a failed page.
#include <gtest/gtest.h>

#include "ChannelServerFixture.h"
#include "channel/usercentre/KSRefreshViewController.h"
#include "views/Window.h"

namespace ui = platform::ui;
using channeltest::drainUntil;
using State = ui::RefreshComponent::State;

namespace {

// A list that pages through "test/list" by the user centre's page rules.
class TestList : public KSRefreshViewController {
public:
    void viewDidLoad() override {
        KSRefreshViewController::viewDidLoad();
        tableView()->setFrame({0, 0, 320, 200});
        setShowRefreshHeader(true);
    }
    size_t numberOfRows(ui::TableView*) override { return dataSource().size(); }
    void tableViewDidTriggerHeaderRefresh() override { load(1, true); }
    void tableViewDidTriggerFooterRefresh() override { load(page + 1, false); }

    int finished = 0;

private:
    void load(int wanted, bool header) {
        ge::RefPtr<TestList> self(this);
        ZOQSdpNetTool::sharedTool()->PostWithURLString(
            "test/list", {{"page", ge::Value(wanted)}},
            [self, wanted, header](const std::optional<ge::Value>& reply) {
                bool ok = reply && reply->getType() == ge::Value::Type::MAP &&
                          reply->asValueMap().count("c") && reply->asValueMap().at("a").asInt() == 1;
                if (ok) {
                    const ge::ValueMap& data = reply->asValueMap().at("c").asValueMap();
                    if (header) self->dataSource().clear();
                    for (const ge::Value& row : data.at("list").asValueVector()) self->dataSource().push_back(row);
                    self->page = wanted;
                    self->totalPage = data.at("total_page").asInt();
                    if (header) self->setShowRefreshFooter(true);
                }
                ++self->finished;
                self->tableViewDidFinishTriggerHeader(header, ok);
            },
            [self, header](const std::string&) {
                ++self->finished;
                self->tableViewDidFinishTriggerHeader(header, false);
            });
    }
};

channeltest::PagedList pagesOf(int pages, int rowsPerPage) {
    channeltest::PagedList list;
    list.pages = pages;
    list.rowsPerPage = rowsPerPage;
    return list;
}

class PagedListTest : public channeltest::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        list = ui::make<TestList>();
        list->view();
    }
    void TearDown() override {
        list = nullptr;
        ServerFixture::TearDown();
    }
    // Runs one load to its end (the reply, then the finish on the main queue).
    void finishLoad(int before) {
        ASSERT_TRUE(drainUntil([&] { return list->finished > before; }));
        platform::MainQueue::shared().drain();
    }
    void pullHeader() {
        int before = list->finished;
        list->tableView()->pullDown(ui::RefreshHeader::kHeight);
        EXPECT_TRUE(list->isHeaderRefreshing());
        finishLoad(before);
    }
    void scrollToEnd() {
        int before = list->finished;
        list->tableView()->setContentOffset(1e9);
        ASSERT_TRUE(list->isFooterRefreshing());
        finishLoad(before);
    }
    std::vector<int> rowIds() {
        std::vector<int> ids;
        for (const ge::Value& row : list->dataSource()) ids.push_back(row.asValueMap().at("id").asInt());
        return ids;
    }
    ge::RefPtr<TestList> list;
};

TEST_F(PagedListTest, FooterFollowsThePagesToTheLast) {
    struct Case {
        int pages;
        int footerLoads;
        State footer;
        size_t rows;
    };
    // 0 pages: no more data at once; 2 of 3 still loadable; 3 of 3 done.
    for (Case c : {Case{0, 0, State::NoMoreData, 0}, Case{3, 1, State::Idle, 8}, Case{3, 2, State::NoMoreData, 12}}) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, " << c.footerLoads << " footer loads");
        list = ui::make<TestList>();
        list->view();
        server.answer("test/list", channeltest::pagedReplies(pagesOf(c.pages, 4)));
        pullHeader();
        EXPECT_FALSE(list->isHeaderRefreshing());
        ASSERT_TRUE(list->showRefreshFooter());
        for (int i = 0; i < c.footerLoads; ++i) scrollToEnd();
        EXPECT_EQ(list->tableView()->refreshFooter()->state(), c.footer);
        EXPECT_EQ(list->dataSource().size(), c.rows);
        EXPECT_EQ(list->tableView()->rowCount(), c.rows);
        if (c.footer == State::NoMoreData) {
            EXPECT_EQ(list->tableView()->refreshFooter()->stateLabel()->text(), "已全部加载完毕");
            // A footer out of pages starts no more loads.
            list->tableView()->setContentOffset(1e9);
            EXPECT_FALSE(list->isFooterRefreshing());
        }
    }
    // Pulling the header again starts over from page 1.
    pullHeader();
    EXPECT_EQ(list->page, 1);
    EXPECT_EQ(list->dataSource().size(), 4u);
    EXPECT_EQ(list->tableView()->refreshFooter()->state(), State::Idle);
}

TEST_F(PagedListTest, AFailedPageIsAskedForAgainNotSkipped) {
    auto pages = channeltest::pagedReplies(pagesOf(3, 2));
    std::atomic<bool> failing{false};
    server.answer("test/list", [&](const channeltest::ChannelRequest& request) {
        return failing ? channeltest::ChannelReply::reset() : pages(request);
    });
    pullHeader();
    failing = true;
    scrollToEnd();
    EXPECT_EQ(list->page, 1);
    EXPECT_EQ(list->tableView()->refreshFooter()->state(), State::Idle);
    failing = false;
    scrollToEnd();
    scrollToEnd();
    EXPECT_EQ(rowIds(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(list->tableView()->refreshFooter()->state(), State::NoMoreData);
    auto asked = server.received("test/list");
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[1].parameters->at("page").asString(), "2");
    EXPECT_EQ(asked[2].parameters->at("page").asString(), "2");
}

TEST_F(PagedListTest, HeaderAndFooterSwitches) {
    ge::RefPtr<KSRefreshViewController> plain = ui::make<KSRefreshViewController>();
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
    EXPECT_EQ(plain->tableView()->refreshHeader(), first);
    size_t headers = 0;
    for (auto& view : plain->tableView()->subviews()) headers += view->accessibilityId() == "refresh_header";
    EXPECT_EQ(headers, 1u);
    plain->setShowRefreshHeader(false);
    EXPECT_FALSE(plain->tableView()->refreshHeader());
    plain->setShowRefreshHeader(true);
    EXPECT_NE(plain->tableView()->refreshHeader(), nullptr);

    // No footer installed: finishing either load touches none.
    plain->totalPage = 0;
    plain->tableViewDidFinishTriggerHeader(true, true);
    plain->tableViewDidFinishTriggerHeader(false, true);
    platform::MainQueue::shared().drain();
    EXPECT_FALSE(plain->tableView()->refreshFooter());

    // The footer's no-more-data text; a finish queued for a controller
    // that is gone does nothing.
    plain->setShowRefreshFooter(true);
    ge::RefPtr<ui::RefreshFooter> footer = plain->tableView()->refreshFooter();
    EXPECT_EQ(footer->accessibilityId(), "refresh_footer");
    EXPECT_EQ(footer->title(State::NoMoreData), "已全部加载完毕");
    plain->tableViewDidFinishTriggerHeader(true, true);
    plain = nullptr;
    platform::MainQueue::shared().drain();
    EXPECT_EQ(footer->state(), State::Idle);
}

TEST_F(PagedListTest, AutoTriggerOnlyWithTheHeaderShown) {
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

}  // namespace

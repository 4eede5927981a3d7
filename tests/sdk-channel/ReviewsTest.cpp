// The reviews against the local server: the sort menu, a row's ribbon,
// badges and like, posting from the comment bar, the replies screen with
// its head (the list's own record, its height measured once), and odd
// replies.
#include <gtest/gtest.h>

#include <atomic>

#include "ChannelServerFixture.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/usercentre/KSPingVC.h"
#include "channel/usercentre/KSSuWebVC.h"
#include "views/Clock.h"
#include "views/NavigationController.h"
#include "views/Window.h"

namespace ui = platform::ui;
using channeltest::ChannelReply;
using channeltest::ChannelRequest;
using channeltest::drainUntil;
using channeltest::showsText;

namespace {

// Counts calls to fakeMeasure. SetUp zeroes it, and the replies test compares two readings to show
// that a height is kept, not worked out again.
std::atomic<int> g_measures{0};

// 20 points a line, 10 a character; empty text is one line.
ui::Size fakeMeasure(const std::string& text, const ui::Font&, double maxWidth, int) {
    ++g_measures;
    // A width of zero or less means no limit, so everything fits on one line. Otherwise the width
    // gives whole characters: 95 points hold 9, so 20 characters need 3 lines, and the result is
    // 95 wide and 60 high.
    const double perLine = maxWidth > 0 ? std::max(1.0, std::floor(maxWidth / 10)) : 1e9;
    // The size counts bytes, not visible characters, so one four-byte emoji measures as 40 points.
    // The floor of one line is what gives empty text its height.
    const double lines = std::max(1.0, std::ceil(double(text.size()) / perLine));
    return {std::min(double(text.size()) * 10, maxWidth > 0 ? maxWidth : 1e9), lines * 20};
}

// Rows 0 to 4 carry ids 11 to 15, and the tests pick them by row. The same field comes as a
// number, as a string or not at all, and "paypic" as an object, an array or a string, so the
// parsing must cope with each form.
const char* kReviews = R"({"a":1,"b":"","c":{"now_page":1,"total_page":1,"lists":[
  {"id":11,"full_name":"Ann","content":"Great game","createtime":"2024-05-01 10:00","avatar":"","good":7,"isgood":0,
   "level":1,"goldcoin":50,"vippic":"http://127.0.0.1:1/v.png","paypic":{"pic":"http://127.0.0.1:1/p.png"}},
  {"id":12,"full_name":"Bo","content":"😀😀😀","createtime":"2024-05-02","good":"3","isgood":"1","level":3,
   "goldcoin":"20","vippic":"","paypic":{"pic":"http://127.0.0.1:1/p.png"}},
  {"id":13,"full_name":"Cy","content":"","good":0,"isgood":0,"level":0,"vippic":"","paypic":[]},
  {"id":14,"full_name":"Di","content":"x","level":99,"paypic":""},
  {"id":15,"full_name":"Ed","content":"y","level":"-3"}]}})";

// Runs the review screens inside a navigation controller against scripted server replies, with
// fixed text sizes and a clock that moves only when settle advances it.
class ReviewsTest : public channeltest::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        g_measures = 0;
        ui::setTextMeasurer(fakeMeasure);
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
        // These two values are expected back in the requests, as "appid" 5 and "gid" 77.
        writeBundle("KS.plist", channeltest::plist({{"KESTRO_APPID", "5"}, {"KESTRO_GAMEID", "77"}}));
        ShareVale* session = ShareVale::sharedInstance();
        session->setUserName(std::string("ann01"));
        // The one token that owner accepts. A test that changes it gets refusals from the post
        // handler.
        session->loginToken = "tok-1";
        server.reply(KSPingVC::kListPath, ChannelReply::json(channeltest::parse(kReviews)));
        server.reply(KSPingTwoVC::kListPath, ChannelReply::json(channeltest::parse(
                                                 R"({"a":1,"c":{"now_page":1,"total_page":1,"lists":[
            {"id":21,"full_name":"Fay","content":"agreed","vippic":"","paypic":{"pic":"http://127.0.0.1:1/p.png"}}]}})")));
        // Likes and posts are taken only with the session's own token.
        server.answer(KSPingVC::kLikePath, [this](const ChannelRequest& request) {
            return ChannelReply::json(ge::Value(ge::ValueMap{{"a", ge::Value(owner(request) && likeAccepted ? 1 : 0)}}));
        });
        server.answer(KSPingVC::kCommitPath, [this](const ChannelRequest& request) {
            return ChannelReply::json(
                ge::Value(ge::ValueMap{{"a", ge::Value(owner(request) ? 1 : 0)},
                                       {"b", ge::Value(owner(request) ? "评论成功" : "请重新登录")}}));
        });
    }
    void TearDown() override {
        // Pending work finishes while the screens still exist. Only then is the navigation
        // controller released, and after it the shared clock, application, measurer and observers
        // are reset so that nothing carries over into the next test.
        channeltest::settle();
        navigation = nullptr;
        ui::Clock::shared().reset();
        ui::Application::shared().reset();
        ui::setTextMeasurer(nullptr);
        platform::NotificationCenter::defaultCenter().removeAllObservers();
        ServerFixture::TearDown();
    }
    // A request with no parameters or no "token" counts as not the owner; the two checks come
    // first so that the lookup never runs on something absent.
    static bool owner(const ChannelRequest& request) {
        return request.parameters && request.parameters->count("token") &&
               request.parameters->at("token").asString() == "tok-1";
    }
    KSPingVC* open() {
        auto page = ui::make<KSPingVC>();
        // The navigation controller keeps the page alive once the local reference goes, so the
        // returned pointer is good only while the navigation member is set.
        navigation = ui::NavigationController::create(page.get());
        navigation->view()->setFrame({0, 0, 375, 667});
        // As the guides tab shows its page.
        page->viewWillAppear(false);
        // The appearance calls are made by hand, in their normal order; after settle the first
        // page of the list has been asked for and shown.
        page->viewDidAppear(false);
        settle();
        return page.get();
    }
    void settle() {
        // Replies may start timers and timers may start further work, so the queue is drained, the
        // clock moved on by 1, and the queue drained again. With a single drain, checks could run
        // before the timers' effects.
        channeltest::settle();
        ui::Clock::shared().advance(1);
        channeltest::settle();
    }
    KSPingCell* row(KSPingVC* page, size_t index) {
        // Gives null when there is no such cell or it is of another class. Tests ask again after
        // each change instead of holding a cell across a reload.
        return dynamic_cast<KSPingCell*>(page->tableView()->cellForRow(index));
    }
    ge::ValueMap last(const char* path) {
        auto asked = server.received(path);
        // The newest request to the path, as a copy. If nothing was sent the map is empty, so a
        // lookup gives an empty value and the expectation fails without a crash.
        return asked.empty() || !asked.back().parameters ? ge::ValueMap{} : *asked.back().parameters;
    }
    // Atomic because the like handler reads it while the test writes it, possibly from different
    // threads.
    std::atomic<bool> likeAccepted{true};
    ge::RefPtr<ui::NavigationController> navigation;
};

TEST_F(ReviewsTest, TheSortMenuAsksFromPageOneInTheChosenOrder) {
    KSPingVC* page = open();
    const double height = page->view()->bounds().height;
    EXPECT_EQ(page->inputView()->frame(), (ui::Rect{0, height - 44, 375, 44}));
    EXPECT_EQ(page->picView()->frame(), (ui::Rect{0, 0, 375, 44}));
    EXPECT_EQ(page->topView()->frame(), (ui::Rect{0, 54, 375, 30}));
    // The list starts where the sort strip ends, 54 + 30 = 84, and stops at the top of the
    // 44-point comment bar. With a view 667 high that leaves 539.
    EXPECT_EQ(page->tableView()->frame(), (ui::Rect{0, 84, 375, height - 44 - 84}));
    // The last subview is drawn on top, so the comment bar must stay last to cover the list and
    // not be covered by it.
    EXPECT_EQ(page->view()->subviews().back().get(), page->inputView());
    EXPECT_TRUE(page->showRefreshHeader());
    EXPECT_EQ(page->menu()->title(), "按热度");
    // The menu spans 279 to 359, which leaves 16 points free at the right edge.
    EXPECT_EQ(page->menu()->frame(), (ui::Rect{375 - 96, 0, 80, 30}));

    ge::ValueMap first = last(KSPingVC::kListPath);
    EXPECT_EQ(first["px"].asString(), "1");
    EXPECT_EQ(first["pagecode"].asString(), "1");
    EXPECT_EQ(first["appid"].asString(), "5");
    EXPECT_EQ(first["gid"].asString(), "77");
    EXPECT_EQ(first["username"].asString(), "ann01");
    EXPECT_EQ(first["token"].asString(), "tok-1");

    // The order matters: "1" is already the starting choice, so picking "0" first makes both
    // passes a real change. A menu that did nothing would fail the first pass.
    for (auto [option, title, px] : {std::tuple{0u, "按时间", "0"}, std::tuple{1u, "按热度", "1"}}) {
        SCOPED_TRACE(title);
        page->menu()->showOptions();
        auto options = page->menu()->optionButtons();
        ASSERT_EQ(options.size(), 2u);
        EXPECT_EQ(options[option]->currentTitle(), title);
        options[option]->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        EXPECT_EQ(page->menu()->title(), title);
        EXPECT_EQ(last(KSPingVC::kListPath)["px"].asString(), px);
        EXPECT_EQ(last(KSPingVC::kListPath)["pagecode"].asString(), "1");
    }
    // The banner opens the comment rules.
    page->goToRoleVC();
    auto* rules = dynamic_cast<KSSuWebVC*>(navigation->topViewController());
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->name, "评论规则");
    EXPECT_EQ(rules->url, server.baseURL() + "Agreement/yz");
}

TEST_F(ReviewsTest, RowsShowRibbonBadgesAndLikeAsSent) {
    KSPingVC* page = open();
    ASSERT_EQ(page->tableView()->rowCount(), 5u);
    // The picture, colour and text are compared only where ribbon is true, and badgeLeft only
    // where badge is true; elsewhere they are fillers.
    struct Case {
        size_t row;
        bool ribbon;
        const char* picture;
        const char* colour;
        const char* text;
        bool badge;
        double badgeLeft;
        bool liked;
        const char* count;
    } cases[] = {
        {0, true, "ks_tab_ping_gold1.png", "#6137E7", "奖励50金币", true, 60, false, "7"},
        {1, true, "ks_tab_ping_gold3.png", "#e6a04d", "奖励20金币", true, 5, true, "3"},
        {2, false, "", "", "", false, 0, false, "0"},
        // An unknown level takes the highest known picture.
        {3, true, "ks_tab_ping_gold5.png", "#e6a04d", "奖励0金币", false, 0, false, "0"},
        {4, false, "", "", "", false, 0, false, "0"},
    };
    // Level 0 and level "-3" both hide the ribbon, while a missing "goldcoin" or "good" counts as
    // 0. The badge sits at 60 when the row has a "vippic" and at 5 when that is empty, as rows 0
    // and 1 show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        KSPingCell* cell = row(page, c.row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(!cell->goldView->isHidden(), c.ribbon);
        if (c.ribbon) {
            EXPECT_EQ(cell->goldPicName, c.picture);
            EXPECT_EQ(cell->goldL->textColor(), ks_color::colorWithHexString(c.colour));
            EXPECT_EQ(cell->goldL->text(), c.text);
        }
        EXPECT_EQ(!cell->payPic->isHidden(), c.badge);
        if (c.badge) {
            EXPECT_EQ(cell->payPicLeft, c.badgeLeft);
        }
        EXPECT_EQ(cell->goodIconName, c.liked ? "ks_tab_ping_good1.png" : "ks_tab_ping_good0.png");
        EXPECT_EQ(cell->goodBtn->isEnabled(), !c.liked);
        EXPECT_EQ(cell->numberL->text(), c.count);
        // Checked for hidden ribbons too: the label is turned by 45 degrees whether or not the row
        // shows it.
        EXPECT_NEAR(cell->goldL->rotation(), -M_PI / 4, 1e-9);
    }
    EXPECT_EQ(row(page, 0)->nameL->text(), "Ann");
    EXPECT_EQ(row(page, 0)->timeL->text(), "2024-05-01 10:00");
    EXPECT_EQ(row(page, 1)->showL->text(), "😀😀😀");

    // A refused like changes nothing; an accepted one counts once.
    likeAccepted = false;
    // The refusal must leave the button enabled at 7, or the second press below could not go
    // through and bring the count to 8.
    row(page, 0)->goodBtn->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(row(page, 0)->numberL->text(), "7");
    EXPECT_TRUE(row(page, 0)->goodBtn->isEnabled());
    likeAccepted = true;
    row(page, 0)->goodBtn->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(row(page, 0)->numberL->text(), "8");
    EXPECT_EQ(row(page, 0)->goodIconName, "ks_tab_ping_good1.png");
    EXPECT_FALSE(row(page, 0)->goodBtn->isEnabled());
    // The record changes along with the label, so the new count survives when the cell is filled
    // again.
    EXPECT_EQ(page->modelAt(0)->good, 8);
    ge::ValueMap like = last(KSPingVC::kLikePath);
    EXPECT_EQ(like["comments_id"].asString(), "11");
    EXPECT_EQ(like["username"].asString(), "ann01");
    EXPECT_EQ(like["appid"].asString(), "5");

    // The badge opens the title levels' page.
    row(page, 0)->goToWebVc();
    auto* levels = dynamic_cast<KSSuWebVC*>(navigation->topViewController());
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->name, "用户头衔等级说明");
    EXPECT_EQ(levels->url, server.baseURL() + "Agreement/tx");
}

TEST_F(ReviewsTest, TheRepliesScreenShowsTheListsOwnRecord) {
    KSPingVC* page = open();
    // Row 2 is id 13, with empty text and no likes, which suits both the height check and the step
    // from 0 to 1 below.
    page->tableView()->selectRow(2);
    settle();
    auto* replies = dynamic_cast<KSPingTwoVC*>(navigation->topViewController());
    ASSERT_TRUE(replies);
    // Compares pointers: the head holds the same object as the list, not a copy. The like made
    // further down reaches the list through this.
    EXPECT_EQ(replies->headModel, page->modelAt(2));
    EXPECT_EQ(replies->navTitleL()->text(), "评论");
    EXPECT_FALSE(replies->showRefreshHeader());
    EXPECT_EQ(last(KSPingTwoVC::kListPath)["comments_id"].asString(), "13");
    ASSERT_EQ(replies->tableView()->rowCount(), 1u);
    auto* reply = dynamic_cast<KSPingTwoCell*>(replies->tableView()->cellForRow(0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->showL->text(), "agreed");
    EXPECT_EQ(reply->goodBtn, nullptr);
    EXPECT_EQ(reply->payPicLeft, 5);

    // An empty review: 147.5 plus one 13-point line; measured once.
    ASSERT_EQ(replies->tableView()->tableHeaderView(), replies->headView());
    EXPECT_EQ(replies->headView()->frame().height, 20 + 147.5);
    EXPECT_EQ(replies->headModel->headH(), 20 + 147.5);
    const int measures = g_measures;
    // Any new measurement would now give a text height of 999, so an unchanged result shows that
    // the stored height was used.
    ui::setTextMeasurer([](const std::string&, const ui::Font&, double, int) { return ui::Size{1, 999}; });
    EXPECT_EQ(replies->headModel->headH(), 20 + 147.5);
    ui::setTextMeasurer(fakeMeasure);
    EXPECT_EQ(g_measures, measures);
    const double height = replies->view()->bounds().height;
    EXPECT_EQ(replies->inputView()->frame(), (ui::Rect{0, height - 44, 375, 44}));
    EXPECT_EQ(replies->tableView()->frame(), (ui::Rect{0, 64, 375, height - 44 - 64}));

    // A like on the head is the list row's like too.
    replies->headView()->doGoodBtnClick();
    settle();
    EXPECT_EQ(replies->headView()->numberL->text(), "1");
    // The list is on top again after this, and the checks below use only the list page, not the
    // popped screen.
    navigation->popViewController(false);
    settle();
    EXPECT_EQ(page->modelAt(2)->good, 1);
    // Shown when the row is next filled.
    page->tableView()->reloadData();
    EXPECT_EQ(row(page, 2)->numberL->text(), "1");
    EXPECT_FALSE(row(page, 2)->goodBtn->isEnabled());
}

TEST_F(ReviewsTest, PostingSendsTheBarsTextAndShowsTheAnswer) {
    KSPingVC* page = open();
    KSInputView* bar = page->inputView();
    ASSERT_TRUE(bar->textView()->becomeFirstResponder());
    bar->textView()->insertText("nice ");
    // This emoji is a thumb followed by a skin tone, two code points that must reach the server
    // together. It comes through the emoji keyboard's callback, after text typed the normal way.
    bar->emojiKeyboardDidSelectEmoji(nullptr, "👍🏽");
    // Return sends the text, then clears the bar and gives up the keyboard, as the next
    // expectations check.
    bar->textView()->pressReturn();
    settle();
    EXPECT_EQ(bar->plainText(), "");
    EXPECT_FALSE(bar->isFirstResponder());
    ge::ValueMap posted = last(KSPingVC::kCommitPath);
    EXPECT_EQ(posted["content"].asString(), "nice 👍🏽");
    EXPECT_EQ(posted["gid"].asString(), "77");
    // A post from the list is a review of its own, so it names no parent; "pid" appears only when
    // posting from the replies screen.
    EXPECT_EQ(posted.count("pid"), 0u);
    EXPECT_TRUE(showsText(page->view(), "评论成功"));
    // The list is not reloaded by a post.
    EXPECT_EQ(server.received(KSPingVC::kListPath).size(), 1u);

    // Empty text is posted too; the server's message shows whatever it says.
    ShareVale::sharedInstance()->loginToken = "tok-2";
    // The first post emptied the bar, so this sends "" with a token that owner refuses.
    bar->doSendBtnClick();
    settle();
    EXPECT_EQ(last(KSPingVC::kCommitPath)["content"].asString(), "");
    EXPECT_TRUE(showsText(page->view(), "请重新登录"));
    ShareVale::sharedInstance()->loginToken = "tok-1";

    // A reply names its review; a lost connection says so.
    page->tableView()->selectRow(0);
    settle();
    auto* replies = dynamic_cast<KSPingTwoVC*>(navigation->topViewController());
    ASSERT_TRUE(replies);
    server.answer(KSPingVC::kCommitPath, [](const ChannelRequest&) { return ChannelReply::reset(); });
    replies->doCommitWithText("me too");
    settle();
    // The server records the request before the connection drops, so its parameters can still be
    // read. Row 0 has id 11, which becomes "pid".
    EXPECT_EQ(last(KSPingVC::kCommitPath)["pid"].asString(), "11");
    EXPECT_TRUE(showsText(replies->view(), "服务器错误"));
}

TEST_F(ReviewsTest, OddRepliesAddNoRowsAndBreakNothing) {
    KSPingVC* page = open();
    ASSERT_EQ(page->dataSource().size(), 5u);
    // A refused first page keeps the rows, shows "b" and ends the pull.
    server.reply(KSPingVC::kListPath, ChannelReply::json(channeltest::parse(R"({"a":0,"b":"稍后再试"})")));
    // Pulling by the header's full height starts a refresh the way a finger would; the cases below
    // call the refresh method directly.
    page->tableView()->pullDown(ui::RefreshHeader::kHeight);
    settle();
    EXPECT_FALSE(page->isHeaderRefreshing());
    EXPECT_EQ(page->tableView()->rowCount(), 5u);
    EXPECT_TRUE(showsText(page->view(), "稍后再试"));
    struct Case {
        const char* reply;
        size_t rows;
    } cases[] = {
        {R"({"a":1,"c":[]})", 0},
        {R"({"a":1,"c":{"lists":{"id":1}}})", 0},
        {R"({"a":1,"c":{"lists":[1,"x",null,[]],"now_page":"x","total_page":1e30}})", 4},
        {R"({"a":1,"c":{"lists":[{"id":{"x":1},"good":1e300,"level":1e300,"isgood":"yes","paypic":{"pic":5}}]}})", 1},
    };
    // Each good answer replaces the rows, so the counts do not add up: 5, then 0, 0, 4 and 1. A
    // list that is not an array gives none, but each element of a real array gives a row, even 1,
    // "x", null or [].
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        server.reply(KSPingVC::kListPath, ChannelReply::json(channeltest::parse(c.reply)));
        page->tableViewDidTriggerHeaderRefresh();
        settle();
        ASSERT_EQ(page->tableView()->rowCount(), c.rows);
        for (size_t i = 0; i < c.rows; ++i) {
            ASSERT_TRUE(row(page, i));
            // A level of 1e300 is beyond any integer, so it must be limited before use; a ribbon
            // that does show has to carry the highest picture.
            if (!row(page, i)->goldView->isHidden()) {
                EXPECT_EQ(row(page, i)->goldPicName, "ks_tab_ping_gold5.png");
            }
            // Likes are pressed on odd records as well, including one whose id is an object.
            // Nothing is expected of the outcome except that the screen carries on.
            row(page, i)->goodBtn->sendActions(ui::ControlEvent::TouchUpInside);
        }
        settle();
        if (c.rows) {
            // Opens the replies for an odd record and goes back, so the next case starts with the
            // list on top.
            page->tableView()->selectRow(0);
            settle();
            navigation->popViewController(false);
            settle();
        }
    }
}

// One like per intent: while the server is slow to answer a like, a second
// and a third press send nothing.
TEST_F(ReviewsTest, ALikeInFlightTakesNoSecondTap) {
    using namespace std::chrono_literals;
    KSPingVC* page = open();
    // The answer is a refusal held back for 200 ms, which leaves time for more presses while the
    // first like is still open.
    server.answer(KSPingVC::kLikePath, [](const ChannelRequest&) {
        return ChannelReply::json(ge::Value(ge::ValueMap{{"a", ge::Value(0)}})).after(200ms);
    });
    ui::Button* like = row(page, 0)->goodBtn;
    like->sendActions(ui::ControlEvent::TouchUpInside);
    // Waits for the request to arrive, not for its answer, so the next presses fall in between.
    ASSERT_TRUE(drainUntil([&] { return server.received(KSPingVC::kLikePath).size() == 1; }));
    like->sendActions(ui::ControlEvent::TouchUpInside);
    // One repeat goes through the button and one straight to its handler, so disabling the button
    // alone would not be enough to stop both.
    row(page, 0)->doGoodBtnClick();
    settle();
    EXPECT_EQ(server.received(KSPingVC::kLikePath).size(), 1u) << "one like for the taps";
    EXPECT_TRUE(like->isEnabled()) << "the refused like may be asked again";
}

}  // namespace

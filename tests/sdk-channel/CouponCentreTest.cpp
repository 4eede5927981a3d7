// The coupon centre against the local server's user-centre state: claiming
// from the list (one, all, refused, lost), the owned coupons' tabs, the
// small-account claim panel, and replies of odd shapes.
#include <gtest/gtest.h>

#include "UserCentreListsFixture.h"
#include "app/DeviceInfo.h"
#include "channel/core/KSViewHelpers.h"
#include "channel/usercentre/KSSuCouponVC.h"

namespace ui = platform::ui;
using channeltest::ChannelReply;
using channeltest::ChannelUserCentre;
using State = ui::RefreshComponent::State;

namespace {

// Each test starts from the same four coupons and one claim already recorded for small account 7.
// The tests drive the real screens against the local server, then check three sides of the same
// action: the requests the server received, the rows and labels on screen, and the server's own
// record of stock and ownership. Requests run asynchronously, so a tap is followed by a settle
// before its effects are read.
class CouponCentreTest : public channeltest::UserCentreListsFixture {
protected:
    void SetUp() override {
        UserCentreListsFixture::SetUp();
        // After the id come the game id, the amount and the spend it needs: coupon 12 later shows
        // as 10 with 满100元可用.
        centre->addCoupon({12, "77", "10", "100"});
        centre->addCoupon({13, "77", "5", "50"});
        centre->addCoupon({14, "77", "20", "200", 1});
        centre->addCoupon({15, "88", "1", "10"});  // another game's
        // Small account 7 owns coupon 13 from the start, so its row is collapsed on first load and
        // a claim-all has just 12 and 14 left to take.
        centre->setOwnedState(7, 13, ChannelUserCentre::kUsable);
    }
    // Asks the list for the height of every row in its data, not just those with cells, so a
    // collapsed row still appears as 0. Comparing the whole vector therefore checks the row count
    // as well.
    std::vector<double> heights(KSRefreshViewController* list) {
        std::vector<double> shown;
        for (size_t row = 0; row < list->dataSource().size(); ++row)
            shown.push_back(list->heightForRow(list->tableView(), row));
        return shown;
    }
};

TEST_F(CouponCentreTest, ClaimedCouponsTakeNoRoomAndEachClaimReloadsTheList) {
    auto* list = show(ui::make<KSSuCouponVC>());
    EXPECT_EQ(list->navTitleL()->text(), "抵扣券领取");
    auto first = asked(KSSuCouponVC::kListPath);
    // An assertion that stops the test, because the loop below indexes first[0].
    ASSERT_EQ(first.size(), 1u);
    for (auto [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"username", "ann01"}, {"type", "ios"}, {"gid", "77"}, {"xiaohao_id", "7"}, {"token", "tok-1"}})
        EXPECT_EQ(first[0].parameters->at(key).asString(), value) << key;
    // The single page: the footer says there is no more at once.
    EXPECT_EQ(list->tableView()->refreshFooter()->state(), State::NoMoreData);
    // Coupons 12, 13 and 14 in order. Row 1 is 13, already owned, so it gets height 0 but keeps
    // its place in the data and row numbers still match coupons. Coupon 15 belongs to game 88 and
    // has no row at all.
    EXPECT_EQ(heights(list), (std::vector<double>{110, 0, 110}));
    // A row without height gets no cell.
    EXPECT_FALSE(list->tableView()->cellForRow(1));
    auto* cell = dynamic_cast<KSSuCouponCell*>(list->tableView()->cellForRow(0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->moneyL->text(), "10");
    EXPECT_EQ(cell->manL->text(), "满100元可用");
    EXPECT_EQ(cell->showL->text(), "适用于《测试游戏》");
    EXPECT_EQ(cell->numberL->text(), "剩余数量:100");
    EXPECT_EQ(cell->leftL->text(), "全场通用");

    // A tap claims that coupon for the small account in use.
    list->tableView()->selectRow(0);
    // Lets both the claim and the list reload that follows it finish; the assertions below depend
    // on the two together.
    channeltest::settle();
    EXPECT_EQ(lastParameter(KSSuCouponVC::kClaimPath, "cid"), "12");
    EXPECT_EQ(lastParameter(KSSuCouponVC::kClaimPath, "xiaohao_id"), "7");
    EXPECT_EQ(lastParameter(KSSuCouponVC::kClaimPath, "token"), "tok-1");
    EXPECT_TRUE(toastShown("领取成功"));
    // One request from opening the screen and one from the reload after the claim.
    EXPECT_EQ(asked(KSSuCouponVC::kListPath).size(), 2u);
    // The row for coupon 12 collapses because the reloaded list now reports it as claimed.
    EXPECT_EQ(heights(list), (std::vector<double>{0, 0, 110}));
    // Read from the server's side: 100 less one claim gives 99, so the tap took exactly one coupon
    // from the stock.
    EXPECT_EQ(centre->remaining(12), 99);

    // Claim-all takes the rest of this game's coupons, then finds none.
    list->allBtn->sendActions(ui::ControlEvent::TouchUpInside);
    channeltest::settle();
    // Claim-all names the game rather than any coupon, which leaves the choice of coupons to the
    // server.
    EXPECT_EQ(lastParameter(KSSuCouponVC::kClaimAllPath, "gid"), "77");
    EXPECT_EQ(heights(list), (std::vector<double>{0, 0, 0}));
    // Coupon 13 from the setup, 12 from the tap and 14 from claim-all make three.
    EXPECT_EQ(centre->owned(7).size(), 3u);
    // Coupon 15 is for game 88, so a claim-all for game 77 must leave its stock at 100.
    EXPECT_EQ(centre->remaining(15), 100);
    list->allBtn->sendActions(ui::ControlEvent::TouchUpInside);
    channeltest::settle();
    EXPECT_TRUE(toastShown("没有可领取的抵扣券"));
    EXPECT_EQ(asked(KSSuCouponVC::kListPath).size(), 3u);  // a refusal reloads nothing

    // A lost claim says so; a tap on a collapsed row sends nothing.
    server.answer(KSSuCouponVC::kClaimAllPath, [](const channeltest::ChannelRequest&) { return ChannelReply::reset(); });
    // From here the claim-all path drops the connection, so this call ends in the failure branch
    // and not in a refusal with a message.
    list->getAllCoupons();
    channeltest::settle();
    EXPECT_TRUE(toastShown("服务器错误"));
    // The handler is called directly on row 1, which has height 0, so the handler itself has to
    // turn the claimed coupon away. The count below stays at the one claim from the first tap.
    list->didSelectRow(list->tableView(), 1);
    EXPECT_EQ(asked(KSSuCouponVC::kClaimPath).size(), 1u);
}

TEST_F(CouponCentreTest, ButtonsLayoutAndAForeignToken) {
    // Set before the screen is made, because the first list request goes out while it is being
    // shown and must already carry this token.
    ShareVale::sharedInstance()->loginToken = "stolen";
    auto* list = show(ui::make<KSSuCouponVC>());
    // The server refuses a token that is not the player's: no rows, its message.
    EXPECT_TRUE(list->dataSource().empty());
    EXPECT_TRUE(toastShown("登录已失效"));

    list->viewWillLayoutSubviews();
    // Without a bottom inset the table starts at 131 and leaves 72 below it, so its height is 667
    // - 131 - 72 = 464.
    EXPECT_EQ(list->tableView()->frame(), (ui::Rect{0, 131, 375, 667 - 131 - 72}));
    // With an inset of 34 the space below grows from 72 to 106 and the top moves down from 131 to
    // 155, leaving 667 - 155 - 106 = 406. The layout has to run again to pick the inset up.
    platform::DeviceInfo::current().bottomSafeAreaInset = 34;
    list->viewWillLayoutSubviews();
    EXPECT_EQ(list->tableView()->frame(), (ui::Rect{0, 155, 375, 667 - 155 - 106}));

    list->boxBtn->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(platform::SystemApplication::shared().openedURLs(), (std::vector<std::string>{"pellinBox://open"}));
    EXPECT_EQ(list->navBtn()->currentTitle(), "我的抵扣券");
    // The bar item holds the button inside a wrapper view, so the test compares the wrapper's
    // first subview with the button by address.
    EXPECT_EQ(list->navigationItem().rightBarButtonItem->customView()->subviews().front().get(), list->navBtn());
    list->navBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(dynamic_cast<KSSuMyCouponVC*>(navigation->topViewController()));
}

TEST_F(CouponCentreTest, OwnedCouponsByTab) {
    // Both backgrounds are the same picture under two names. The test tells them apart by file
    // path, so the files have to exist before the cells load their images.
    const std::string art = channeltest::readFile(std::string(GE_TEST_FIXTURES) + "/images/rgba.png");
    writeBundle("REVID.bundle/ks_tab_myCouponBg0.png", art);
    writeBundle("REVID.bundle/ks_tab_myCouponBg1.png", art);
    // With 13 usable from the setup, this leaves small account 7 with exactly one coupon in each
    // of the three states, so a tab that mixes states would show more than one row.
    centre->setOwnedState(7, 12, ChannelUserCentre::kUsed);
    centre->setOwnedState(7, 14, ChannelUserCentre::kUnusable);
    // If the request did not separate small accounts, the usable tab would list 14 beside 13 and
    // fail the one-row check.
    centre->setOwnedState(8, 14, ChannelUserCentre::kUsable);  // another small account's
    auto* owned = show(ui::make<KSSuMyCouponVC>());
    EXPECT_EQ(owned->navTitleL()->text(), "我的抵扣券");
    EXPECT_EQ(owned->topView()->frame(), (ui::Rect{0, 64, 375, 45}));
    // The table begins where the tab bar ends: 64 + 45 = 109.
    EXPECT_EQ(owned->tableView()->frame().y, 109);

    // Tags 10, 11 and 12 ask for status 1, 2 and 0. The last case goes back to the first tab to
    // prove that returning asks the server again instead of reusing old rows. The usable tab has
    // its own background; the other two share one.
    struct Case {
        int tag;  // 0: the tab shown first
        const char* status;
        long long cid;
        const char* image;
    } cases[] = {{0, "1", 13, "ks_tab_myCouponBg1.png"},
                 {11, "2", 12, "ks_tab_myCouponBg0.png"},
                 {12, "0", 14, "ks_tab_myCouponBg0.png"},
                 {10, "1", 13, "ks_tab_myCouponBg1.png"}};
    // Counts the requests expected so far. The first case adds one without a tap, since showing
    // the screen already loads its first tab.
    size_t requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        if (c.tag) {
            auto* tab = dynamic_cast<ui::Button*>(owned->topView()->viewWithTag(c.tag));
            ASSERT_TRUE(tab);
            tab->sendActions(ui::ControlEvent::TouchUpInside);
            channeltest::settle();
            // The chosen tab becomes nowBtn, is disabled, takes the size 16 font and has the
            // indicator centred under it.
            EXPECT_EQ(owned->nowBtn, tab);
            EXPECT_FALSE(tab->isEnabled());
            EXPECT_EQ(tab->titleLabel()->font().size, 16);
            EXPECT_EQ(owned->indicator->center().x, tab->center().x);
        }
        // The increment happens inside the check, so each pass allows exactly one new request.
        EXPECT_EQ(asked(KSSuMyCouponVC::kPath).size(), ++requests);
        EXPECT_EQ(lastParameter(KSSuMyCouponVC::kPath, "status"), c.status);
        // Changing the tab starts again from page 1.
        EXPECT_EQ(lastParameter(KSSuMyCouponVC::kPath, "pagecode"), "1");
        EXPECT_EQ(lastParameter(KSSuMyCouponVC::kPath, "xiaohao_id"), "7");
        EXPECT_EQ(lastParameter(KSSuMyCouponVC::kPath, "appid"), "5");
        // The row replaces the previous tab's row instead of being added to it; this also guards
        // the cell lookup below.
        ASSERT_EQ(owned->dataSource().size(), 1u);
        auto* cell = dynamic_cast<KSSuMyCouponCell*>(owned->tableView()->cellForRow(0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->model().cidText(), std::to_string(c.cid));
        ASSERT_TRUE(cell->bgPic->image());
        // Cuts the path after its last slash, since the bundle's directory differs between runs
        // and just the file name matters.
        EXPECT_EQ(cell->bgPic->image()->path().substr(cell->bgPic->image()->path().rfind('/') + 1), c.image);
    }
    // Only the tab that is not selected counts; the other tabs are enabled again.
    for (int tag : {11, 12}) EXPECT_TRUE(dynamic_cast<ui::Button*>(owned->topView()->viewWithTag(tag))->isEnabled());
    // Calls the handler with the tab already shown. It must send nothing, so the total stays at
    // the four requests made by the cases.
    owned->btnClick(owned->nowBtn);
    channeltest::settle();
    EXPECT_EQ(asked(KSSuMyCouponVC::kPath).size(), requests);

    // The cases ended on the usable tab, so row 0 is coupon 13, with amount 5 and required spend
    // 50.
    auto* cell = dynamic_cast<KSSuMyCouponCell*>(owned->tableView()->cellForRow(0));
    EXPECT_EQ(cell->moneyL->text(), "¥5");
    // The currency sign has a font of its own, separate from the digits after it.
    EXPECT_EQ(cell->moneyText().firstCharacterFont, ui::Font::system(20));
    EXPECT_EQ(cell->manL->text(), "满50可用");
    EXPECT_EQ(cell->showL->text(), "满50减5");
    EXPECT_EQ(cell->nameL->text(), "测试游戏可用");
    EXPECT_EQ(cell->timeL->text(), "2026-12-31到期");
}

// The panel with "0" (every coupon) and with one coupon's id.
TEST_F(CouponCentreTest, ClaimPanelAsksAndClaimsByItsCoupon) {
    // The panel's cid decides both paths. A single coupon is claimed by its id without a game id;
    // "0" goes to the claim-all path and sends the game id too.
    struct Case {
        const char* cid;
        const char* recordPath;
        const char* claimPath;
        const char* gid;  // "<none>": not sent
    } cases[] = {{"12", KSSuCouponSubView::kRecordPath, KSSuCouponVC::kClaimPath, "<none>"},
                 {"0", KSSuCouponSubView::kAllRecordPath, KSSuCouponVC::kClaimAllPath, "77"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cid);
        // Both cases end with the same success message, so a toast left from the first could make
        // the second pass without its own.
        ui::Clock::shared().advance(3);  // the last toast is gone
        auto container = ui::View::create({0, 0, 375, 667});
        window->addSubview(container.get());
        auto panel = KSSuCouponSubView::create();
        container->addSubview(panel.get());
        // Has to be set before loading or claiming, because it selects the path that each of them
        // uses.
        panel->cid = c.cid;

        // Nothing picked: nothing sent.
        panel->doGet();
        // This hint appears inside the panel itself, unlike the success message, which has to
        // outlive the panel.
        EXPECT_TRUE(channeltest::showsText(panel.get(), "请选择要领取的小号"));
        const size_t claimsBefore = asked(c.claimPath).size();

        panel->loadData();
        channeltest::settle();
        EXPECT_EQ(asked(c.recordPath).size(), 1u);
        // One item for each small account: item 0 is 小号一, and item 1 is account 8, as the claim's
        // xiaohao_id shows further down.
        ASSERT_EQ(panel->collectionView()->itemCount(), 2u);
        auto* one = dynamic_cast<KSSuCouponSubViewCol*>(panel->collectionView()->cellForItem(0));
        auto* two = dynamic_cast<KSSuCouponSubViewCol*>(panel->collectionView()->cellForItem(1));
        ASSERT_TRUE(one && two);
        EXPECT_EQ(one->subL->text(), "小号一");
        // Small account 8 has not claimed what the panel offers.
        EXPECT_EQ(two->statusL->text(), "未领");
        EXPECT_EQ(two->statusL->backgroundColor(), ui::Color::clear());

        // Picking an item stores its record for doGet and marks it; the border colour of its label
        // is the visible sign.
        panel->didSelectItem(panel->collectionView(), 1);
        EXPECT_TRUE(two->isSelected());
        EXPECT_FALSE(one->isSelected());
        EXPECT_EQ(ks_view::borderUIColor(two->subL), ks_color::colorWithHexString("#4958A7"));
        panel->doGet();
        channeltest::settle();
        ASSERT_EQ(asked(c.claimPath).size(), claimsBefore + 1);
        EXPECT_EQ(lastParameter(c.claimPath, "xiaohao_id"), "8");
        EXPECT_EQ(lastParameter(c.claimPath, "gid"), c.gid);
        EXPECT_EQ(lastParameter(c.claimPath, "cid"), c.cid);
        // Claimed: the message on the top window, the panel and its container gone, its data cleared.
        EXPECT_TRUE(toastShown("领取成功"));
        // The local references keep the panel and container alive after they leave the window, so
        // their state can still be read here.
        EXPECT_FALSE(panel->superview());
        EXPECT_FALSE(container->superview());
        EXPECT_TRUE(panel->dataSource().empty());
        EXPECT_FALSE(panel->selectDic());
    }
    // Account 8 got coupon 12 in the first case. That ownership is what makes the claim below a
    // refusal.
    EXPECT_EQ(centre->owned(8).count(12), 1u);

    // A refused claim keeps the panel; a lost records request says so.
    auto container = ui::View::create({0, 0, 375, 667});
    window->addSubview(container.get());
    auto panel = KSSuCouponSubView::create();
    container->addSubview(panel.get());
    panel->cid = "12";
    panel->loadData();
    channeltest::settle();
    panel->didSelectItem(panel->collectionView(), 1);
    panel->doGet();
    channeltest::settle();
    EXPECT_TRUE(toastShown("已领取过该抵扣券"));
    // In contrast to a successful claim, the panel stays in its container, so the player can pick
    // another small account.
    EXPECT_EQ(panel->superview(), container.get());
    server.answer(KSSuCouponSubView::kRecordPath, [](const channeltest::ChannelRequest&) { return ChannelReply::reset(); });
    panel->loadData();
    channeltest::settle();
    EXPECT_TRUE(channeltest::showsText(panel.get(), "服务器错误"));
    // The failed reload leaves the two items loaded before it in place.
    EXPECT_EQ(panel->dataSource().size(), 2u);
    panel->doClose();
}

// Replies of odd shapes: no crash, no row lost, nothing out of range.
TEST_F(CouponCentreTest, OddRepliesNeitherCrashNorDropRows) {
    // Clears the user centre's own handlers for these paths so that the canned replies set below
    // are what the screens receive.
    for (const std::string& path : {std::string(KSSuCouponVC::kListPath), std::string(KSSuMyCouponVC::kPath),
                                    std::string(KSSuCouponSubView::kAllRecordPath)})
        server.answer(path, {});
    // Builds one page of 3000 coupons with ids 0 to 2999; the comma is left out before the first.
    std::string manyCoupons = R"({"a":1,"c":{"data":[)";
    for (int i = 0; i < 3000; ++i) manyCoupons += std::string(i ? "," : "") + R"({"cid":)" + std::to_string(i) + "}";
    manyCoupons += "]}}";
    // A "data" or "c" of the wrong type counts as an empty list, while a wrong element inside a
    // proper list still takes a row: an object, a string, null and another object give 4.
    struct Case {
        const char* name;
        std::string reply;
        size_t rows;
    } claimLists[] = {
        {"data as an object", R"({"a":1,"c":{"data":{"cid":1}}})", 0},
        {"c as an array", R"({"a":1,"c":[1,2]})", 0},
        {"odd elements kept", R"({"a":"1","c":{"data":[{"cid":"5","is_get":"Yes"},"odd",null,{"remain_counts":[1]}]}})", 4},
        {"a big page", manyCoupons, 3000},
    };
    auto* list = show(ui::make<KSSuCouponVC>());
    for (const Case& c : claimLists) {
        SCOPED_TRACE(c.name);
        server.reply(KSSuCouponVC::kListPath, ChannelReply::json(channeltest::parse(c.reply)));
        // A header refresh replaces the rows. After the case with 4 rows the big page gives 3000,
        // not 3004.
        list->tableViewDidTriggerHeaderRefresh();
        channeltest::settle();
        EXPECT_EQ(list->dataSource().size(), c.rows);
        EXPECT_EQ(list->tableView()->rowCount(), c.rows);
    }
    // Only the rows in view have cells.
    EXPECT_LT(list->tableView()->spareCount(), 20u);
    // A refusal without a message, or a bare array, leaves the rows.
    for (const char* refused : {R"({"a":0})", R"([1,2])", R"({"a":"0","b":null})"}) {
        // This relies on the big page being the last case above: its 3000 rows must survive each
        // of the three refusals.
        server.reply(KSSuCouponVC::kListPath, ChannelReply::json(channeltest::parse(refused)));
        list->tableViewDidTriggerHeaderRefresh();
        channeltest::settle();
        EXPECT_EQ(list->dataSource().size(), 3000u) << refused;
    }

    // Owned coupons: no "lists" adds nothing; missing counters end paging.
    auto owned = ui::make<KSSuMyCouponVC>();
    owned->view();
    channeltest::settle();
    // The screen is not on the navigation stack here, so the table is given a frame by hand to
    // have room for its rows.
    owned->tableView()->setFrame({0, 0, 375, 600});
    for (const char* reply : {R"({"lists":{"cid":1}})", R"({"lists":["x",{"coupon_money":{}}]})", R"(["x"])"}) {
        SCOPED_TRACE(reply);
        server.reply(KSSuMyCouponVC::kPath, ChannelReply::json(channeltest::parse(reply)));
        owned->tableViewDidTriggerHeaderRefresh();
        channeltest::settle();
        EXPECT_EQ(owned->tableView()->refreshFooter()->state(), State::NoMoreData);
        EXPECT_EQ(owned->page, 0);
        // An odd element that was kept as a row must still produce a cell, even with a string or
        // an object where an amount belongs.
        for (size_t row = 0; row < owned->dataSource().size(); ++row) EXPECT_TRUE(owned->tableView()->cellForRow(row));
    }
    // The last reply was the bare array. Here a refresh drops the old rows even when the reply
    // adds none, unlike the claim list, which keeps its rows on the same reply.
    EXPECT_EQ(owned->dataSource().size(), 0u);

    // The panel: "c" not a list is no items; items of odd shapes are kept.
    auto panel = KSSuCouponSubView::create();
    window->addSubview(panel.get());
    // No cid has been set on this panel, and it still asks the path for all coupons.
    for (auto [reply, items] : std::vector<std::pair<const char*, size_t>>{
             {R"({"a":1,"c":{"id":1}})", 0}, {R"({"a":1,"c":[{"nickname":5},"x",{"status":[]}]})", 3}}) {
        server.reply(KSSuCouponSubView::kAllRecordPath, ChannelReply::json(channeltest::parse(reply)));
        panel->loadData();
        channeltest::settle();
        EXPECT_EQ(panel->collectionView()->itemCount(), items) << reply;
    }
    // With three items, index 99 is out of range and must leave nothing selected.
    panel->didSelectItem(panel->collectionView(), 99);
    EXPECT_FALSE(panel->selectDic());
    // Item 1 is the plain string "x", which can be selected but has no id to send.
    panel->didSelectItem(panel->collectionView(), 1);
    // An item without an id claims without naming a small account (the server refuses it).
    panel->doGet();
    channeltest::settle();
    // The parameter is left out entirely rather than sent empty.
    EXPECT_EQ(lastParameter(KSSuCouponVC::kClaimAllPath, "xiaohao_id"), "<none>");
    EXPECT_TRUE(toastShown("小号不存在"));
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// Claims go one per intent: while the server is slow to answer a claim, a
// second tap on the claim-all button, a row or the panel's get button sends
// nothing; the answer makes them ready again.
TEST_F(CouponCentreTest, AClaimInFlightTakesNoSecondTap) {
    // A refusal changes no ownership, so the rows stay claimable and the same coupon can be tapped
    // again later in the test.
    const ChannelReply refused = ChannelReply::scrambled(ge::Value(ge::ValueMap{
        {"a", ge::Value(0)}, {"b", ge::Value("稍后再试")}}));
    // The 200 ms delay opens a gap between request and answer in which the second taps fall.
    for (const char* path : {KSSuCouponVC::kClaimPath, KSSuCouponVC::kClaimAllPath})
        server.answer(path, [refused](const channeltest::ChannelRequest&) { return refused.after(200ms); });

    auto* list = show(ui::make<KSSuCouponVC>());
    ASSERT_EQ(list->dataSource().size(), 3u);
    ui::ViewDriver driver;
    EXPECT_TRUE(driver.tap(list->allBtn));
    // Waits until the server has the first claim, so the taps that follow really happen while it
    // is in flight.
    ASSERT_TRUE(channeltest::drainUntil([&] { return asked(KSSuCouponVC::kClaimAllPath).size() == 1; }));
    driver.tap(list->allBtn);
    // Goes to the handler directly and would use the other claim path, so it shows that the row
    // and the button share one pending state.
    list->didSelectRow(list->tableView(), 0);  // a row's claim waits too
    ASSERT_TRUE(channeltest::drainUntil([&] { return toastShown("稍后再试"); }));
    // Gives a wrongly sent second claim time to arrive before the counts are read.
    channeltest::settle();
    EXPECT_EQ(asked(KSSuCouponVC::kClaimAllPath).size(), 1u);
    EXPECT_EQ(asked(KSSuCouponVC::kClaimPath).size(), 0u);
    EXPECT_TRUE(list->allBtn->isEnabled());
    // The pending state must end after a refusal as well as after a success; otherwise this tap
    // would send nothing.
    list->didSelectRow(list->tableView(), 0);
    channeltest::settle();
    EXPECT_EQ(asked(KSSuCouponVC::kClaimPath).size(), 1u) << "asked again after the answer";

    ui::Clock::shared().advance(3);
    auto container = ui::View::create({0, 0, 375, 667});
    window->addSubview(container.get());
    auto panel = KSSuCouponSubView::create();
    container->addSubview(panel.get());
    panel->cid = "12";
    panel->loadData();
    channeltest::settle();
    panel->didSelectItem(panel->collectionView(), 1);
    EXPECT_TRUE(driver.tap(panel->getBtn));
    // The count reaches 2 because the row above already made one claim on this path.
    ASSERT_TRUE(channeltest::drainUntil([&] { return asked(KSSuCouponVC::kClaimPath).size() == 2; }));
    driver.tap(panel->getBtn);
    // Calling the method bypasses the button, so a disabled button alone would not be enough to
    // hold this claim back.
    panel->doGet();
    // The button being enabled again is the sign that the answer has been handled.
    ASSERT_TRUE(channeltest::drainUntil([&] { return panel->getBtn->isEnabled(); }));
    channeltest::settle();
    EXPECT_EQ(asked(KSSuCouponVC::kClaimPath).size(), 2u) << "one claim for the panel's taps";
    panel->doClose();
}

}  // namespace

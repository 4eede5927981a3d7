// The landscape resource pavilion against the local SDK server: its layout
// checked against kiwisolver at three screen sizes, the state before any
// reply, the activity grid (a touch going down loads the detail) and the
// goods lines, the tab switches, the turntables' refusals and slot style,
// and the privilege rows' constraints.
#include "ConstraintOracle.h"
#include "PavilionFixture.h"
#include "operations/giftbag/LandscapeGiftDialogs.h"
#include "operations/giftbag/ShopViews.h"
#include "operations/pavilion/ResourcePavilionView.h"
#include "operations/widgets/SdkPresentation.h"

namespace screentest {
namespace {

using pavilion::ResourcePavilionView;

// The two flags and the end time are pasted into the JSON without quotes, so a caller picks the
// JSON type as well as the value: 1 gives a number, "\"1\"" a string and "null" a null. The
// default end lies 3661 past kNow, so the activity is still running unless a test says otherwise.
std::string landscapeDetail(const std::string& isBuy, const std::string& isReceive,
                            const std::string& endTime = std::to_string(kNow + 3661)) {
    return R"({"code":1,"data":{"activity_id":"99","is_buy":)" + isBuy + R"(,"is_receive":)" + isReceive +
           R"(,"end_time":)" + endTime + R"(,"activity_intro":"Every day","turntable_num":3,)"
           R"("rootlist":[{"goodsid":"1001","price":"19.99","title":"Gem","goodsnum":"2","icon":""}],)"
           R"("sublist":[{"goodsname":"A","goodsnum":100},{"goodsname":"B","goodsnum":5}]}})";
}

// The two rows differ on purpose. Gold is unbought and carries a price, an end time and a
// rootlist; Silver is bought and has none of the three, so building the rows also covers absent
// fields.
const char* kPrivilegeList = R"({"code":1,"data":{"list":[)"
                             R"({"activity_id":"61","title":"Gold","price":"30","activity_info":{"activity_id":"61",)"
                             R"("is_buy":0,"is_receive":0,"end_time":1700090000,"rootlist":[{"goodsid":"5","price":"30"}]}},)"
                             R"({"activity_id":"62","title":"Silver","activity_info":{"activity_id":"62","is_buy":1}}]}})";

// Each test gets the base fixture's server and driver plus one pavilion presented on a plain host
// controller. Nothing is on screen until the test calls open(), which leaves it free to change
// replies or hold a path first.
class LandscapePavilion : public PavilionFixture {
protected:
    // The base runs first, so these two replies are the last ones set for their paths. A test can
    // replace either again before open().
    void SetUp() override {
        PavilionFixture::SetUp();
        server.reply(kDetail, json(landscapeDetail("0", "0")));
        server.reply(kPrivileges, json(kPrivilegeList));
    }
    // The reference to the pavilion goes before the base fixture is taken down, so the view does
    // not outlive what the base clears away.
    void TearDown() override {
        pavilion = nullptr;
        PavilionFixture::TearDown();
    }
    // The screen is sized before any controller exists, so the pavilion is built for that size.
    // With wait set to false the function returns after one driver pass while replies may still be
    // out; tests that hold a path need this to look at the state in between. The ASSERT lines
    // leave only open() when they fail, not the calling test.
    void open(double width = 667, double height = 375, bool wait = true) {
        setScreen(width, height, platform::InterfaceOrientation::LandscapeRight);
        host = ui::make<ui::ViewController>();
        ASSERT_TRUE(driver.present(host.get()));
        pavilion = ui::make<ResourcePavilionView>();
        // A fixed seed, given before the view is presented, makes the pavilion's random choices
        // repeat from run to run.
        pavilion->seedRandom(7);
        ASSERT_TRUE(host->presentViewController(pavilion.get(), false));
        driver.pass();
        if (wait) {
            ASSERT_TRUE(settle());
        }
    }
    // Lets one test open the pavilion several times. The reference is dropped first, the dismissal
    // gets a pass to take effect, and only then does the host go. Resetting the application and
    // asking for a key window gives the next open() a fresh start at its own screen size.
    void close() {
        pavilion = nullptr;
        host->dismissViewController(false);
        driver.pass();
        host = nullptr;
        ui::Application::shared().reset();
        ui::Application::shared().ensureKeyWindow();
    }
    // Window coordinates let views with different parents be compared directly, which the layout
    // checks rely on throughout.
    ui::Rect inWindow(ui::View* view) { return view->frameInWindow(); }

    ge::RefPtr<ResourcePavilionView> pavilion;
};

TEST_F(LandscapePavilion, LayoutMatchesAnIndependentSolverAtThreeScreenSizes) {
    // left and right are the panel's expected margins. Widths 667 and 668 stand on either side of
    // the step where the margins change from 20 and 50 to 100 and 80, so the panel is 597 wide on
    // the first screen but only 488 on the second.
    struct Screen {
        double w, h, left, right;
    } screens[] = {{667, 375, 20, 50}, {668, 375, 100, 80}, {896, 414, 100, 80}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        open(s.w, s.h);
        pavilion->ZztqpBtn_onclick();  // privilege rows with their constraints
        ASSERT_TRUE(settle());
        // The second row must exist before the solver runs, otherwise the privilege rows'
        // constraints would not be part of the comparison.
        ASSERT_NE(pavilion->zztq_tableview->cellForRow(1), nullptr);
        // The probe views sit in the resource container only while the layout is compared with the
        // oracle. They are checked and taken out again before the pavilion's own frames are
        // measured.
        ge::test::TiedProbes tied = ge::test::addTiedProbes(pavilion->rootZygView.get());
        EXPECT_GT(ge::test::expectLayoutMatchesOracle(pavilion->view()), 0u)
            << "panels, containers, the buy button and the icon are over-determined";
        ge::test::checkTiedProbes(tied, pavilion->rootZygView.get());
        for (ui::View* probe : {tied.first.get(), tied.second.get(), tied.paired.get()}) probe->removeFromSuperview();

        // Sizes give way to edge pairs: the panel spans its two margins.
        ui::Rect panel = inWindow(pavilion->rootView.get());
        EXPECT_EQ(panel.x, s.left);
        EXPECT_EQ(panel.maxX(), s.w - s.right);
        EXPECT_EQ(panel.height, s.h);
        ui::Rect container = inWindow(pavilion->rootZygView.get());
        // On the 667 × 375 screen the panel runs from 20 to 617, so the container runs from 140 to
        // 532 and from 110 to 360, which makes it 392 × 250.
        EXPECT_EQ(container.x, panel.x + 120);
        EXPECT_EQ(container.y, 110);
        EXPECT_EQ(container.maxX(), panel.maxX() - 85);
        EXPECT_EQ(container.maxY(), s.h - 15);
        // All four tabs' containers share one rectangle. Switching tabs hides and shows them
        // rather than moving them.
        for (ui::View* other : {pavilion->rootFlzpView.get(), pavilion->rootCjzpView.get(),
                                pavilion->rootZztqView.get()})
            EXPECT_EQ(inWindow(other), container);
        // The tab column stands at the panel's left edge.
        EXPECT_EQ(inWindow(pavilion->ZztqpBtn.get()), (ui::Rect{panel.x, 270, 120, 55}));
        EXPECT_EQ(inWindow(pavilion->title_vip_jy.get()).x, panel.x + 110);
        // The introduction ends 5 above the first tab; the draws line 10 below it.
        EXPECT_EQ(inWindow(pavilion->title_vip_jy.get()).maxY(), 85);
        EXPECT_EQ(inWindow(pavilion->title_zyg_zp_num.get()).y, 95);
        // Resource tab: grid at the column's top, 40 short of its bottom; the
        // buy button 5 inside the column.
        ui::Rect column = inWindow(pavilion->ZygleftView.get());
        // Traced at 667 × 375: the column is at 140, 110 and measures 200 × 250, the grid ends at
        // 320, and the buy button takes 145 to 335 across and 320 to 355 down, 5 short of the
        // column's bottom.
        EXPECT_EQ(column, (ui::Rect{container.x, container.y, 200, container.height}));
        ui::Rect grid = inWindow(pavilion->ZygrightCollection.get());
        EXPECT_EQ(grid.y, container.y);
        EXPECT_EQ(grid.maxY(), column.maxY() - 40);
        EXPECT_EQ(inWindow(pavilion->ZygBtnPay.get()), (ui::Rect{column.x + 5, column.maxY() - 40, 190, 35}));
        ui::Rect right = inWindow(pavilion->ZygrightView.get());
        EXPECT_EQ(right.x, column.maxX());
        EXPECT_EQ(inWindow(pavilion->zyg_info_img.get()).width, right.width - 120);
        auto* item = dynamic_cast<pavilion::ZyglandesLeftCell*>(pavilion->ZygrightCollection->cellForItem(0));
        ASSERT_NE(item, nullptr);
        // Unlike most checks here, this frame is relative to the item's own parent view, so it
        // holds wherever the grid has placed the item.
        EXPECT_EQ(item->bg_View->frame(), (ui::Rect{0, 0, 90, 90}));
        // Welfare disc: 270 at the picture's top-left corner, 15 above the container.
        EXPECT_EQ(inWindow(pavilion->flzp.bs_d.get()), (ui::Rect{container.x - 12, container.y - 15, 270, 270}));
        // The super disc is 20 smaller than the welfare disc and starts level with the container's
        // top. On a screen 375 high the container is 250 high, so the disc fills its height
        // exactly.
        EXPECT_EQ(inWindow(pavilion->cjzp.bs_d.get()), (ui::Rect{container.x - 12, container.y, 250, 250}));
        ui::Rect five = inWindow(pavilion->flzp.btn_w.get()), one = inWindow(pavilion->flzp.btn_o.get());
        // The draw buttons stack upwards from the container's bottom: five draws ends 2 above it,
        // and the single draw ends 2 above that.
        EXPECT_EQ(five.maxY(), container.maxY() - 2);
        EXPECT_EQ(one.maxY(), five.y - 2);
        EXPECT_EQ(one.maxX(), container.maxX() - 4);
        // Privilege rows: the button 120 × 40, 47 below the panel's top, 10 inside its right edge.
        auto* row = dynamic_cast<pavilion::ZztqCell*>(pavilion->zztq_tableview->cellForRow(0));
        ASSERT_NE(row, nullptr);
        // The cast would also accept another row class derived from ZztqCell, so the kind name is
        // what pins down the landscape row.
        EXPECT_STREQ(row->kindName(), "ZztqLandsCell");
        ui::Rect rowPanel = inWindow(row->root_view.get());
        EXPECT_EQ(rowPanel.width, container.width);
        EXPECT_EQ(inWindow(row->btn_isbug.get()), (ui::Rect{rowPanel.maxX() - 130, rowPanel.y + 47, 120, 40}));
        close();
    }
}

TEST_F(LandscapePavilion, BeforeAnyReplyOnlyTheResourceTabShowsWithItsFixedTexts) {
    // The list reply is set and then held, so the pavilion has asked but has no answer. That is
    // why open() is told not to wait.
    server.reply(kList, {200, "application/json", R"({"code":1,"data":{"list":[{"activity_id":25}]}})"});
    server.hold(kList);
    open(667, 375, false);
    // Tabs are numbered from 1. The resource tab is 1, and the tab test below finds the super
    // wheel at 3 and the privilege rows at 4.
    EXPECT_EQ(pavilion->itemCrity, 1);
    EXPECT_FALSE(pavilion->rootZygView->isHidden());
    EXPECT_TRUE(pavilion->rootFlzpView->isHidden());
    EXPECT_TRUE(pavilion->rootCjzpView->isHidden());
    EXPECT_TRUE(pavilion->rootZztqView->isHidden());
    EXPECT_FALSE(pavilion->title_zyg_zp_num->isHidden());
    EXPECT_EQ(pavilion->ZygBtn->currentTitleColor(), ui::Color::black());
    EXPECT_EQ(pavilion->FlzpBtn->currentTitleColor(), (ui::Color{0.4, 0.6, 0.6, 1}));
    EXPECT_EQ(pavilion->ZygrightCollection->itemCount(), 0u);
    for (ui::Label* empty : {pavilion->zyg_info_title.get(), pavilion->zyg_info_ljlq_info.get(),
                             pavilion->zyg_info_mrlq_info.get(), pavilion->title_vip_jy.get(),
                             pavilion->title_zyg_zp_num.get()})
        EXPECT_EQ(empty->text(), "");
    EXPECT_EQ(pavilion->zyg_info_ljlq->text(), "立即领取");
    EXPECT_EQ(pavilion->zyg_info_mrlq->text(), "每日领取");
    EXPECT_FALSE(pavilion->ZygBtnPay->isEnabled()) << "nothing to buy before a detail";
    for (auto* wheel : {&pavilion->flzp, &pavilion->cjzp}) {
        EXPECT_EQ(wheel->ysbj_key_num_label->text(), "0");
        EXPECT_EQ(wheel->btn_o->currentTitle(), "单抽");
        EXPECT_EQ(wheel->btn_w->currentTitle(), "五连抽");
    }
    EXPECT_EQ(pavilion->numberOfRows(pavilion->zztq_tableview.get()), 0u);
    // Letting the reply go ends the test with nothing pending. The count of one then shows that
    // opening the pavilion asks for the list a single time.
    server.release(kList);
    ASSERT_TRUE(settle());
    EXPECT_EQ(requestsTo(kList).size(), 1u);
}

TEST_F(LandscapePavilion, TheGridLoadsTheFirstActivityAndATouchDownLoadsAnother) {
    server.reply(kDetail, {200, "application/json", landscapeDetail("0", "0")});
    // With the detail held, the list can arrive alone, and the button's state between the two
    // replies can be seen.
    server.hold(kDetail);
    open(667, 375, false);
    // settle() would wait for the held detail as well, so the test waits only for the three grid
    // items.
    ASSERT_TRUE(runUntil([&] { return pavilion->ZygrightCollection->itemCount() == 3; }));
    EXPECT_EQ(pavilion->ZygBtnPay->currentTitle(), "12.346元购买") << "the first price, as sent, until the detail";
    EXPECT_FALSE(pavilion->ZygBtnPay->isEnabled());
    server.release(kDetail);
    ASSERT_TRUE(settle());
    ASSERT_EQ(requestsTo(kDetail).size(), 1u);
    EXPECT_TRUE(requestsTo(kDetail)[0].parameters.at("activity_id").getType() != ge::Value::Type::STRING) << "the id goes back as it came";
    EXPECT_EQ(pavilion->title_vip_jy->text(), "Every day");
    EXPECT_EQ(pavilion->zyg_info_title->text(), "Gem");
    EXPECT_EQ(pavilion->zyg_info_ljlq_info->text(), "Gem*2 ");
    // Each goods entry is written as name*number followed by a space, so the space at the end is
    // part of the expected text.
    EXPECT_EQ(pavilion->zyg_info_mrlq_info->text(), "A*100 B*5 ");
    EXPECT_EQ(pavilion->title_zyg_zp_num->text(), "领取后，每日福利转盘次数*3 ");
    EXPECT_EQ(pavilion->zygxq_goods_id, "1001");
    // The detail's price "19.99" is kept with three decimals for the order, while the list's price
    // is shown just as it was sent.
    EXPECT_EQ(pavilion->zygxq_amount, "19.990");
    auto* first = dynamic_cast<pavilion::ZyglandesLeftCell*>(pavilion->ZygrightCollection->cellForItem(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->good_pric->text(), "12.346元");
    EXPECT_EQ(first->Title_label->text(), "Pack");
    // The first item is selected by the load itself; no touch has happened yet.
    EXPECT_TRUE(first->isSelected());

    // A touch that goes down on item 2 and drags away (a scroll) still loads it.
    auto* third = pavilion->ZygrightCollection->cellForItem(2);
    ASSERT_NE(third, nullptr);
    // The touch point is read before the drag, since the drag may scroll the grid and move the
    // item.
    ui::Rect at = third->frameInWindow();
    // Held again so the button can be checked after the touch but before the new detail.
    server.hold(kDetail);
    driver.drag({{at.midX(), at.midY()}, {at.midX(), at.midY() - 60}, {at.midX(), at.midY() - 120}});
    EXPECT_FALSE(pavilion->ZygBtnPay->isEnabled()) << "until item 2's detail arrives";
    server.release(kDetail);
    ASSERT_TRUE(settle());
    ASSERT_EQ(requestsTo(kDetail).size(), 2u);
    // Item indexes start at 0, so the third activity, with id 27, is item 2. The id is sent as the
    // number the list carried.
    EXPECT_EQ(requestsTo(kDetail)[1].parameters.at("activity_id").asInt(), 27);
    EXPECT_EQ(pavilion->selectedItem, 2u);
    EXPECT_TRUE(pavilion->ZygBtnPay->isEnabled());
}

TEST_F(LandscapePavilion, TheBuyButtonFollowsTheDetailsFlags) {
    open();
    // The order of the rows matters, because one pavilion serves them all and the flag pair 0, 1
    // leaves the button alone. Row five therefore expects the enabled title left by row four, and
    // row seven the disabled one left by row six. Moving or inserting a row can change what these
    // two should expect.
    struct Case {
        const char *isBuy, *isReceive, *title;
        bool enabled;
        std::string endTime = std::to_string(kNow + 3661);
    } cases[] = {
        {"1", "1", "已领取", false},
        {"1", "0", "一键领取", true},
        {"0", "0", "购买领取", true},
        {"\"1\"", "\"0\"", "一键领取", true},
        {"0", "1", "一键领取", true},  // another pair leaves the button as it was
        {"1", "1", "已领取", false},
        {"0", "1", "已领取", false},  // and sells nothing under "已领取"
        // Over (or with no end): not bought is not sold; bought still receives.
        {"0", "0", pavilion::kEndedTitle, false, std::to_string(kNow - 10)},
        {"0", "0", pavilion::kEndedTitle, false, "null"},
        {"1", "0", "一键领取", true, std::to_string(kNow - 10)},
    };
    for (const Case& c : cases) {
        server.reply(kDetail, json(landscapeDetail(c.isBuy, c.isReceive, c.endTime)));
        // The id is passed as a number, as the list would carry it, and the receive request below
        // is checked for the same type.
        pavilion->getZygInfoData(ge::Value(25), 0);
        ASSERT_TRUE(settle());
        EXPECT_EQ(pavilion->ZygBtnPay->currentTitle(), c.title) << c.isBuy << c.isReceive;
        EXPECT_EQ(pavilion->ZygBtnPay->isEnabled(), c.enabled) << c.isBuy << c.isReceive;
    }
    // Bought: the button receives at once, with the id as the list carried it.
    server.reply(kDetail, json(landscapeDetail("1", "0")));
    // Loaded once more so the tap works on a running, bought activity rather than on the ended one
    // from the last row.
    pavilion->getZygInfoData(ge::Value(25), 0);
    ASSERT_TRUE(settle());
    server.reply(kReceive, json(R"({"code":1,"data":{"goodslist":[{"goodsname":"Gem","goodsnum":1}]}})"));
    ASSERT_TRUE(driver.tap(pavilion->ZygBtnPay.get()));
    ASSERT_TRUE(settle());
    ASSERT_EQ(requestsTo(kReceive).size(), 1u);
    // The receive request names its parameter activityid, without the underscore that the detail
    // request uses.
    EXPECT_EQ(requestsTo(kReceive)[0].parameters.at("activityid").asInt(), 25);
    EXPECT_TRUE(requestsTo(kReceive)[0].parameters.at("activityid").getType() != ge::Value::Type::STRING);
    EXPECT_NE(dynamic_cast<PopLandesDialog*>(sdk_screens::topController()), nullptr) << "the landscape reward pop";
}

TEST_F(LandscapePavilion, AnEmptyListOrAMissingRootlistLeavesNothingToBuy) {
    server.reply(kList, json(R"({"code":1,"data":{"list":[]}})"));
    open();
    EXPECT_EQ(pavilion->ZygrightCollection->itemCount(), 0u);
    EXPECT_TRUE(requestsTo(kDetail).empty());
    EXPECT_FALSE(pavilion->ZygBtnPay->isEnabled());
    // The action is called directly, past the disabled button, so it has to refuse by itself: no
    // order may go out when there are no goods.
    EXPECT_EQ(sentBy(kOrder, [&] { pavilion->zyglqOnclick(); }), 0u);

    // The second half gives an activity without a price and a rootlist that is a string. The title
    // is then the bare suffix with no number before it, and the button stays disabled.
    server.reply(kList, json(R"({"code":1,"data":{"list":[{"activity_id":7}]}})"));
    server.reply(kDetail, json(R"({"code":1,"data":{"is_buy":0,"is_receive":0,"rootlist":"none"}})"));
    // Choosing the resource tab again reloads the list, which brings in the new replies.
    pavilion->ZygBtn_onclick();
    ASSERT_TRUE(settle());
    EXPECT_EQ(pavilion->ZygBtnPay->currentTitle(), "元购买");
    EXPECT_FALSE(pavilion->ZygBtnPay->isEnabled());
    EXPECT_EQ(pavilion->zyg_info_ljlq_info->text(), "");
}

TEST_F(LandscapePavilion, TabsSwitchLooksAndThePrivilegeTabIsNumberedAfterItsRequest) {
    open();
    pavilion->CjzpBtn_onclick();
    // The number, the visibility and the title colours are checked before settle(), so the switch
    // has to happen at once and not wait for the reply.
    EXPECT_EQ(pavilion->itemCrity, 3);
    EXPECT_TRUE(pavilion->title_zyg_zp_num->isHidden());
    EXPECT_FALSE(pavilion->rootCjzpView->isHidden());
    EXPECT_EQ(pavilion->CjzpBtn->currentTitleColor(), ui::Color::black());
    EXPECT_EQ(pavilion->ZygBtn->currentTitleColor(), (ui::Color{0.4, 0.6, 0.6, 1}));
    ASSERT_TRUE(settle());
    EXPECT_EQ(requestsTo(kSuper).size(), 1u);
    EXPECT_EQ(pavilion->cjzp.ysbj_key_num_label->text(), "3");

    ASSERT_TRUE(driver.tap(pavilion->ZztqpBtn.get()));
    EXPECT_EQ(pavilion->itemCrity, 4);
    ASSERT_TRUE(settle());
    EXPECT_EQ(requestsTo(kPrivileges).size(), 1u);
    EXPECT_EQ(pavilion->numberOfRows(pavilion->zztq_tableview.get()), 2u);
    EXPECT_FALSE(pavilion->rootZztqView->isHidden());

    ASSERT_TRUE(driver.tap(pavilion->ZygBtn.get()));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(pavilion->title_zyg_zp_num->isHidden());
    // One list request came from opening and one from returning to the tab: coming back asks again
    // rather than reusing the old list.
    EXPECT_EQ(requestsTo(kList).size(), 2u);
}

TEST_F(LandscapePavilion, TurntablesRefuseByToastAndWriteBrownSlots) {
    open();
    ASSERT_TRUE(driver.tap(pavilion->FlzpBtn.get()));
    ASSERT_TRUE(settle());
    // H = 280 (the turntable picture): eight labels an eighth of its circumference wide.
    ui::View* disc = pavilion->flzp.bs_d.get();
    // Sixteen subviews make two for each of the eight slots. The first is the slot's label; the
    // second has its own anchor, checked below.
    ASSERT_EQ(disc->subviews().size(), 16u);
    auto* label = dynamic_cast<ui::Label*>(disc->subviews()[0].get());
    ASSERT_NE(label, nullptr);
    // The width is 280 × π / 8, about 109.956.
    EXPECT_NEAR(label->bounds().width, 109.95574287564276, 1e-9);
    EXPECT_EQ(label->bounds().height, 180);
    // The anchor is the point a label turns about. At 0.97 of a height of 180 it lies 174.6 below
    // the label's top, so the text sits out towards the rim. The slot's second view has its anchor
    // at 2.0, a full height below its own bottom edge.
    EXPECT_EQ(label->anchorPoint().y, 0.97);
    EXPECT_EQ(label->textColor(), giftbag::kBrown);
    EXPECT_EQ(disc->subviews()[1]->anchorPoint().y, 2.0);

    // Three draws left: five draws are refused by a toast, one spins.
    EXPECT_EQ(sentBy(kWelfarePlay, [&] { driver.tap(pavilion->flzp.btn_w.get()); }), 0u);
    EXPECT_NE(driver.findByText("抽奖次数不足！"), nullptr);
    // A refused draw must not leave the wheel marked as spinning, or the single draw that follows
    // could be blocked.
    EXPECT_FALSE(pavilion->isAnimation);
    server.reply(kWelfarePlay, json(R"({"code":1,"data":{"goodslist":[{"goods_id":102,"goods_name":"P2"}]}})"));
    ASSERT_TRUE(driver.tap(pavilion->flzp.btn_o.get()));
    ASSERT_TRUE(settle());
    ASSERT_EQ(requestsTo(kWelfarePlay).size(), 1u);
    // The number of draws is sent as a string, unlike the activity ids.
    EXPECT_EQ(requestsTo(kWelfarePlay)[0].parameters.at("play_num").asString(), "1");
    // The reward pop waits for the wheel to stop, so the clock is moved just past the spin's
    // length before looking for it.
    driver.advance(pavilion::PavilionBase::kSpinDuration + 0.1);
    EXPECT_NE(dynamic_cast<PopLandesDialog*>(sdk_screens::topController()), nullptr);

    // The super wheel's labels reach a little further out.
    pavilion->CjzpBtn_onclick();
    ASSERT_TRUE(settle());
    auto* superLabel = dynamic_cast<ui::Label*>(pavilion->cjzp.bs_d->subviews().at(0).get());
    ASSERT_NE(superLabel, nullptr);
    EXPECT_EQ(superLabel->anchorPoint().y, 1.02);
}

// Most of the test has no expectations: getting through each bad reply is the check. The exact
// texts are compared only at the end, once sound replies are back.
TEST_F(LandscapePavilion, CutAndMutatedRepliesAreReadSafely) {
    open();
    std::vector<std::string> bodies = mutatedReplies();
    // What only the landscape form reads, of the wrong kinds.
    bodies.push_back(R"({"code":1,"data":{"list":[{"activity_id":{"a":1},"price":[1],"title":null,"logo":7}],)"
                     R"("activity_intro":{"x":1},"turntable_num":[3],"is_buy":"1","is_receive":{},)"
                     R"("rootlist":[{"title":[],"goodsnum":{"n":1},"icon":5,"goodsid":"x","price":"y"}],)"
                     R"("sublist":[null,7,{"goodsname":[1]},"s"]}})");
    const char* paths[] = {kList, kDetail, kWelfare, kSuper, kPrivileges};
    // The four tabs are chosen one after another without waiting, so their requests overlap. The
    // resource tab then comes back and settles, and item 0 and the buy action are tried on
    // whatever the body left behind. settle()'s result is ignored here, since a bad body promises
    // no particular outcome.
    auto touchEveryTab = [&] {
        for (void (ResourcePavilionView::*tab)() : {&ResourcePavilionView::ZygBtn_onclick,
                                                     &ResourcePavilionView::FlzpBtn_onclick,
                                                     &ResourcePavilionView::CjzpBtn_onclick,
                                                     &ResourcePavilionView::ZztqpBtn_onclick})
            (pavilion.get()->*tab)();
        pavilion->ZygBtn_onclick();
        settle();
        pavilion->didHighlightItem(pavilion->ZygrightCollection.get(), 0);
        pavilion->zyglqOnclick();
        settle();
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        // Every path gets the same body, so each tab also has to read replies shaped for another
        // one.
        for (const char* path : paths) server.reply(path, json(body));
        touchEveryTab();
    }
    // A sound detail cut at every length.
    const std::string detail = landscapeDetail("0", "0");
    // The lengths go 0, 11, 22 and so on, starting with an empty body and stopping before the
    // whole text.
    for (size_t length = 0; length < detail.size(); length += 11) {
        server.reply(kDetail, json(detail.substr(0, length)));
        pavilion->getZygInfoData(ge::Value(25), 0);
        settle();
    }
    // Cut short in transfer.
    for (const char* path : paths)
        server.reply(path, {200, "application/json", R"({"code":1,"data":{"list":[{"activity_id":1}]}})",
                            std::chrono::milliseconds(0), true});
    // The bodies just set are sound JSON, so here it is the broken transfer alone that is tried.
    touchEveryTab();
    // Misuse of the actions themselves.
    pavilion->didHighlightItem(pavilion->ZygrightCollection.get(), 99);
    // An index past the end and a null view must both be ignored, and asking for a cell that does
    // not exist gives null.
    pavilion->didHighlightItem(nullptr, 0);
    EXPECT_EQ(pavilion->cellForItem(pavilion->ZygrightCollection.get(), 99), nullptr);
    EXPECT_EQ(pavilion->cellForRow(pavilion->zztq_tableview.get(), 99), nullptr);
    // Earlier rounds may have left a pop on top, depending on what the bodies allowed, so it is
    // dismissed only if there is one.
    if (auto* pop = dynamic_cast<PopDialog*>(sdk_screens::topController())) pop->dismissViewController(false);
    driver.pass();
    // Sound replies afterwards are shown as ever.
    for (const char* path : paths) server.reply(path, json(R"({"code":0})"));
    // These replace the plain failures just set for the list and the detail; the other three paths
    // keep failing.
    server.reply(kList, json(R"({"code":1,"data":{"list":[{"activity_id":25,"price":"6"}]}})"));
    server.reply(kDetail, json(landscapeDetail("1", "1")));
    pavilion->ZygBtn_onclick();
    ASSERT_TRUE(settle());
    EXPECT_EQ(pavilion->ZygBtnPay->currentTitle(), "已领取");
    // The full goods line shows that nothing from the broken replies lingers in the view.
    EXPECT_EQ(pavilion->zyg_info_mrlq_info->text(), "A*100 B*5 ");
}

TEST_F(LandscapePavilion, TheCloseControlDismissesThePavilion) {
    open();
    ASSERT_TRUE(driver.tap(pavilion->rootColse.get()));
    // One second gives the dismissal time to finish before the host is asked what it presents.
    driver.advance(1.0);
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace screentest

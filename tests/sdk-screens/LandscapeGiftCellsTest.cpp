// The landscape shop's records, cells and dialogs on their own: what each
// field and cell shows, the purchase-limit strip and its time left, the
// sponsor card, and the pick and reward dialogs' panels, grids and taps.
#include "ScreensFixture.h"
#include "foundation/Json.h"
#include "operations/giftbag/LandscapeGiftDialogs.h"

namespace screentest {
namespace {

ge::ValueMap dict(const std::string& json) {
    auto value = platform::json::read(json);
    return value && value->getType() == ge::Value::Type::MAP ? value->asValueMap() : ge::ValueMap{};
}

std::vector<ge::ValueMap> entries(const std::string& json) {
    std::vector<ge::ValueMap> found;
    auto value = platform::json::read(json);
    if (value && value->getType() == ge::Value::Type::VECTOR)
        for (auto& entry : value->asValueVector()) found.push_back(entry.asValueMap());
    return found;
}

struct Listener : GroupLandseCellTableDelegate, XglbLandesCellDelegate, XslbAdditemLandesDelegate,
                  PopLandesDialogDelegate {
    std::vector<std::string> orders;  // subids, goodsid, amount / activity, goods, amount
    std::vector<std::string> picked;
    std::vector<std::string> closed;
    void invoiceRecordsListCellBtnClick(ui::Button*, const std::string&, const std::string&, const std::string&,
                                        const std::string& subids, const std::string& goodsid,
                                        const std::string& amount) override {
        orders.push_back(subids + " " + goodsid + " " + amount);
    }
    void showSelectMenu(GroupCell*, int32_t, int64_t, int64_t, int64_t, int64_t, int64_t) override {}
    void xglbBuyItemClick(const std::string& a, const std::string& g, const std::string& m) override {
        orders.push_back(a + " " + g + " " + m);
    }
    void transferData(const giftbag::GroupModel& model, int index) override {
        picked.push_back(giftbag::shownText(model.goodsid) + "@" + std::to_string(index));
    }
    void poptransferData(const std::string& text) override { closed.push_back(text); }
};

using LandscapeCells = ScreensFixture;

TEST_F(LandscapeCells, RecordsFillEveryNamedFieldAndSkipTheRest) {
    auto group = giftbag::GroupModel::groupModelWithDict(
        dict(R"({"title":"Head","logo":"http://l","is_free":"3x","acttype":5,"weight":null,"nosuch":1,)"
             R"("goodsid":1001,"isbuy":"1","activity_id":"a"})"));
    EXPECT_EQ(giftbag::shownText(group.title), "Head");
    EXPECT_EQ(giftbag::shownText(group.logo), "http://l");
    EXPECT_EQ(group.is_free, 3);
    EXPECT_EQ(giftbag::int32Value(group.acttype), 5) << "a number stays a number";
    EXPECT_TRUE(group.weight.isNull()) << "null: absent";
    EXPECT_EQ(giftbag::int32Value(group.goodsid), 1001);
    EXPECT_EQ(giftbag::shownText(group.activity_id), "a");

    auto limited = giftbag::XglbModel::XglbWithDict(
        dict(R"({"intro":"i","name":"n","root_goods_name":"r","isreceive":1,"title":2,"endtime":"12abc"})"));
    EXPECT_EQ(giftbag::shownText(limited.intro), "i");
    EXPECT_EQ(giftbag::shownText(limited.name), "n");
    EXPECT_EQ(giftbag::shownText(limited.root_goods_name), "r");
    EXPECT_EQ(limited.endtime, 12);
    auto gift = giftbag::PopgiftModel::PopgiftDict(dict(R"({"goodsid":"7","price":"6.5","parentid":3})"));
    EXPECT_EQ(giftbag::shownText(gift.goodsid), "7");
    EXPECT_DOUBLE_EQ(giftbag::doubleValue(gift.price), 6.5);
    auto empty = giftbag::GroupModel::groupModelWithDict({});
    EXPECT_TRUE(empty.title.isNull());
    EXPECT_EQ(empty.is_free, 0);
}

TEST_F(LandscapeCells, TimedRowShowsPriceAndEveryPickItsRecordHolds) {
    Listener listener;
    auto cell = ui::make<GroupLandseCellTableViewCell>(667);
    cell->delegate = &listener;
    struct Case {
        const char* record;
        const char* caption;
        const char* order;
    } cases[] = {
        {R"({"goodsid":"100","price":"6.5","title":"T"})", "6元购买", "[0,0,0] 100 6.50"},
        {R"({"goodsid":"100"})", "0元购买", "[0,0,0] 100 0.00"},
        {R"({"goodsid":"x","price":"abc"})", "0元购买", "[0,0,0] 0 0.00"},
    };
    for (const Case& c : cases) {
        cell->setModel(giftbag::GroupModel::groupModelWithDict(dict(c.record)));
        EXPECT_EQ(cell->xslb_item_button->currentTitle(), c.caption) << c.record;
        cell->payBtnOnclick();
        EXPECT_EQ(listener.orders.back(), c.order) << c.record;
    }
    // A pick in slot 2, then one in slot 3: both show, both are ordered.
    giftbag::GroupModel record = giftbag::GroupModel::groupModelWithDict(dict(R"({"goodsid":"100","price":"6"})"));
    giftbag::GroupModel second = record, third = record;
    second.item_goods_pooot = 2;
    second.item_goods_id = ge::Value("12");
    second.item_goods_name = ge::Value("B");
    third.item_goods_pooot = 3;
    third.item_goods_id = ge::Value(13);
    third.item_goods_name = ge::Value("C");
    third.item_goods_num = ge::Value(4);
    record.picks = {second, third};
    record.item_goods_pooot = 3;
    cell->setModel(record);
    EXPECT_EQ(cell->slotLabel[1]->text(), "B");
    EXPECT_EQ(cell->slotLabel[2]->text(), "C");
    EXPECT_EQ(cell->slotCount[2]->text(), "4");
    cell->payBtnOnclick();
    EXPECT_EQ(listener.orders.back(), "[0,12,13] 100 6.00");
    // A record without picks empties every slot of the reused cell.
    cell->setModel(giftbag::GroupModel::groupModelWithDict(dict(R"({"goodsid":"200"})")));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(cell->slotLabel[k]->text(), "道具");
        EXPECT_EQ(cell->slotCount[k]->text(), "");
    }
    EXPECT_EQ(cell->s_goodsid_02, 0);
    // The landscape slots stand at fixed places in the stack.
    EXPECT_EQ(cell->slotView[0]->frame(), (ui::Rect{0, 1, 50, 50}));
    EXPECT_EQ(cell->slotView[2]->frame(), (ui::Rect{130, 1, 50, 70}));
}

TEST_F(LandscapeCells, PurchaseLimitRowStripScrollsSidewaysAndBuysWithWholeNumbers) {
    Listener listener;
    XglbLandesCell::nowMilliseconds = [] { return int64_t(0); };
    auto cell = ui::make<XglbLandesCell>(667, 300);
    cell->xglbBtnOnclick();  // no delegate: nothing
    EXPECT_TRUE(listener.orders.empty());
    cell->delegate = &listener;
    cell->setCollectionViewOffsetX(0);
    cell->setXglbmodel(giftbag::XglbModel::XglbWithDict(
        dict(R"({"activity_id":"41","root_goods_id":"77","price":"6.5","headtitle":"Gift","endtime":3600000})")));
    cell->setItemmodel(entries(R"([{"goodsname":"G1","goodsnum":2},{"goodsname":"G2"},{"goodsname":"G3"},)"
                               R"({"goodsname":"G4"},{"goodsname":"G5"},{"goodsname":"G6"}])"));
    EXPECT_EQ(cell->title_label->text(), "Gift");
    EXPECT_EQ(cell->end_time->text(), "0天1小时0分");
    cell->xglbBtnOnclick();
    EXPECT_EQ(listener.orders.back(), "41 77 6");

    // Items 60 × 100 in one row, 10 apart and 10 in: four fit in 300 points.
    ui::CollectionView* strip = cell->collectionView.get();
    EXPECT_EQ(strip->columns(), 1u);
    EXPECT_EQ(strip->itemFrame(1), (ui::Rect{80, 10, 60, 100}));
    EXPECT_EQ(strip->contentHeight(), 10 + 6 * 60 + 5 * 10 + 10);
    EXPECT_NE(strip->cellForItem(4), nullptr) << "partly in view";
    EXPECT_EQ(strip->cellForItem(5), nullptr) << "out of view to the right";
    strip->setContentOffset(1000);
    EXPECT_EQ(strip->contentOffset(), 430 - 300) << "clamped to the content's end";
    EXPECT_EQ(cell->collectionViewOffsetX, 130) << "the row keeps where its strip was scrolled to";
    EXPECT_EQ(strip->cellForItem(0), nullptr);
    ASSERT_NE(strip->cellForItem(5), nullptr);
    EXPECT_EQ(strip->cellForItem(5)->frame().x, 360 - 130);
    // The shop configures a row again from the strip's start, and a reused
    // row shows only its own goods.
    cell->setCollectionViewOffsetX(0);
    cell->setXglbmodel(giftbag::XglbModel::XglbWithDict({}));
    cell->setItemmodel(entries(R"([{"goodsname":"H1"}])"));
    EXPECT_EQ(strip->contentOffset(), 0);
    EXPECT_EQ(strip->itemCount(), 1u);
    auto* goods = dynamic_cast<XglbItemColl*>(strip->cellForItem(0));
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->goodnamelabel->text(), "H1");
    cell->xglbBtnOnclick();
    EXPECT_EQ(listener.orders.back(), "0 0 0");
}

TEST_F(LandscapeCells, SponsorCardIsA150PointSquareAtTheItemsTopLeft) {
    auto item = ui::make<MZzlbCellLandes>();
    item->setFrame({0, 0, 200, 210});
    item->layoutIfNeeded();
    EXPECT_EQ(item->bg_View->frame(), (ui::Rect{0, 0, 150, 150}));
    EXPECT_EQ(item->Title_label->text(), "");
    EXPECT_EQ(item->Title_label->textAlignment(), ui::TextAlignment::Left) << "left-aligned until configured";
    item->setZzlbmodel(giftbag::GroupModel::groupModelWithDict(dict(R"({"goodsname":"钻石","goodsnum":100})")));
    EXPECT_EQ(item->Title_label->text(), "钻石");
    EXPECT_EQ(item->Godsname_label->text(), "钻石x100");
    EXPECT_EQ(item->good_num->text(), "100");
    EXPECT_EQ(item->Title_label->textAlignment(), ui::TextAlignment::Center);
    EXPECT_EQ(item->Godsname_label->textAlignment(), ui::TextAlignment::Center);
}

TEST_F(LandscapeCells, PickDialogOffersTheGiftsPropsOn95PointTilesAndClosesAfterAPick) {
    setScreen(800, 400, platform::InterfaceOrientation::LandscapeRight);
    Listener listener;
    auto alive = std::make_shared<bool>(true);
    auto pop = ui::make<XslbAdditemLandes>();
    pop->xslbItemdataArray = entries(R"([{"goodsid":"1","parentid":"9","goodsname":"A","goodsnum":3},)"
                                     R"({"goodsid":"2","parentid":"8"},{"goodsid":"3","parentid":"9","goodsname":"C"},)"
                                     R"({"goodsid":"4","parentid":"9"},{"goodsid":"5","parentid":"9"}])");
    pop->root_goodsid = 9;
    pop->index = 2;
    pop->setDelegate(&listener, alive);
    ASSERT_TRUE(driver.present(pop.get()));
    driver.pass();
    EXPECT_EQ(pop->collectionView->itemCount(), 4u) << "only the gift's own props, in order";
    EXPECT_EQ(giftbag::shownText(pop->model.goodsid), "1");
    EXPECT_NE(driver.findByText("选择道具"), nullptr);
    // The panel: a quarter in, an eighth down, half wide, three quarters high.
    EXPECT_EQ(pop->root_view->frameInWindow(), (ui::Rect{200, 50, 400, 300}));
    EXPECT_EQ(pop->root_back_img->frame(), (ui::Rect{355, 0, 40, 40}));
    EXPECT_EQ(pop->root_title->frame(), (ui::Rect{0, 10, 400, 15}));
    EXPECT_EQ(pop->collectionView->frame(), (ui::Rect{5, 45, 390, 225}));
    EXPECT_EQ(pop->collectionView->itemFrame(1), (ui::Rect{3 + 95 + 3, 3, 95, 95}));
    EXPECT_EQ(pop->collectionView->columns(), 3u);
    auto* second = dynamic_cast<SxlbPocCell*>(pop->collectionView->cellForItem(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->title_View->text(), "C");
    ASSERT_TRUE(driver.tap(second->Image_View.get()));
    driver.tap(second->Image_View.get());
    EXPECT_EQ(listener.picked, (std::vector<std::string>{"3@2"})) << "one pick, with the row";
    driver.advance(0.35);
    EXPECT_FALSE(pop->isOnScreen());

    // Without a delegate a pick still closes the dialog; so does a tap on the panel.
    auto lone = ui::make<XslbAdditemLandes>();
    lone->xslbItemdataArray = entries(R"([{"goodsid":"1","parentid":"9"}])");
    lone->root_goodsid = 9;
    ASSERT_TRUE(driver.present(lone.get()));
    driver.pass();
    auto* only = dynamic_cast<SxlbPocCell*>(lone->collectionView->cellForItem(0));
    ASSERT_NE(only, nullptr);
    ASSERT_TRUE(driver.tap(only->Image_View.get()));
    driver.advance(0.35);
    EXPECT_FALSE(lone->isOnScreen());
    auto empty = ui::make<XslbAdditemLandes>();  // nothing to offer: an empty grid, no crash
    ASSERT_TRUE(driver.present(empty.get()));
    driver.pass();
    EXPECT_EQ(empty->collectionView->itemCount(), 0u);
    ui::Rect title = empty->root_title->frameInWindow();
    driver.tapAt({title.midX(), title.midY()});
    driver.advance(0.35);
    EXPECT_FALSE(empty->isOnScreen());
}

TEST_F(LandscapeCells, RewardDialogShowsGiftsOrPrizesAndTellsOnceWhenClosed) {
    setScreen(800, 400, platform::InterfaceOrientation::LandscapeRight);
    Listener listener;
    auto alive = std::make_shared<bool>(true);
    struct Case {
        int type;
        const char* shown;
    } cases[] = {{1, "Gold"}, {2, "Prize"}, {0, "Prize"}};
    for (const Case& c : cases) {
        auto dialog = ui::make<PopLandesDialog>();
        dialog->type = c.type;
        dialog->ItemdataArray = entries(R"([{"goodsname":"Gold","goodsnum":5,"goods_name":"Prize","goods_num":"1"}])");
        dialog->setDelegate(&listener, alive);
        ASSERT_TRUE(driver.present(dialog.get()));
        driver.pass();
        EXPECT_EQ(dialog->root_view->frameInWindow(), (ui::Rect{200, 50, 400, 300}));
        EXPECT_NE(driver.findByText("奖励道具"), nullptr);
        auto* item = dynamic_cast<PopzpLandesCell*>(dialog->collectionView->cellForItem(0));
        ASSERT_NE(item, nullptr) << c.type;
        EXPECT_EQ(item->title_View->text(), c.shown) << c.type;
        // A tap on an entry's picture closes like any tap on the panel.
        ui::Rect picture = item->Image_View->frameInWindow();
        driver.tapAt({picture.midX(), picture.midY()});
        driver.tap(dialog->root_view.get());
        driver.advance(0.35);
        EXPECT_FALSE(dialog->isOnScreen());
    }
    EXPECT_EQ(listener.closed, (std::vector<std::string>(3, "t")));

    // No entries and no delegate: the panel shows and a tap closes it.
    auto bare = ui::make<PopLandesDialog>();
    ASSERT_TRUE(driver.present(bare.get()));
    driver.pass();
    EXPECT_EQ(bare->collectionView->itemCount(), 0u);
    ASSERT_TRUE(driver.tap(bare->root_view.get()));
    driver.advance(0.35);
    EXPECT_FALSE(bare->isOnScreen());
    EXPECT_EQ(listener.closed.size(), 3u);
}

}  // namespace
}  // namespace screentest

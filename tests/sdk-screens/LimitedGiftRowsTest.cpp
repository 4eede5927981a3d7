// The purchase-limited gift rows (title, time left, a sideways strip of
// goods, the buy tap) on their own and in the shop's third tab, and the
// pick-list item cell.
#include "ScreensFixture.h"
#include "foundation/Json.h"
#include "operations/core/PreservationData.h"
#include "operations/giftbag/DiscountGiftBag.h"
#include "operations/giftbag/InfinitePayDialogs.h"
#include "operations/giftbag/ShopGridCells.h"
#include "operations/giftbag/XglbCells.h"

namespace screentest {
namespace {

// Text that does not parse, or whose top level is not a map, gives an empty map. A mistake in a
// test's JSON therefore shows up as default values in a cell and not as a failure here.
ge::ValueMap dict(const std::string& json) {
    auto value = platform::json::read(json);
    return value && value->getType() == ge::Value::Type::MAP ? value->asValueMap() : ge::ValueMap{};
}

// Stands in for the owner of both kinds of cell and records what they report. The cells are given
// its address, so each test declares it ahead of the cell and it is destroyed after the test's own
// reference to that cell.
struct Buys : XglbCellTableViewCellDelegate, SxlbPocCellDelegate {
    std::vector<std::vector<std::string>> bought;
    std::vector<std::string> picked;
    void xglbBuyItemClick(const std::string& a, const std::string& g, const std::string& m) override {
        bought.push_back({a, g, m});
    }
    void popItemImageClick(const giftbag::GroupModel& model) override {
        picked.push_back(giftbag::shownText(model.goodsid));
    }
};

using LimitedGiftRows = ScreensFixture;

TEST_F(LimitedGiftRows, RowShowsTheGiftAndHandsItsIdsToTheBuyTap) {
    server.reply("/icons/g.png", {200, "image/png", solidPng(6, 6, 1, 2, 3)});
    Buys buys;
    auto row = ui::make<XglbCellTableViewCell>(375);
    EXPECT_EQ(row->backView->frame(), (ui::Rect{0, 0, 333, 130}));
    // The strip and the time label share the 333 points of the back view: 233 for the strip, then
    // 100 for the label, which starts at x = 233.
    EXPECT_EQ(row->collectionView->frame(), (ui::Rect{0, 40, 233, 110}));
    EXPECT_EQ(row->end_time->frame(), (ui::Rect{233, 50, 100, 15}));
    EXPECT_EQ(row->Btnpay->frame(), (ui::Rect{233, 70, 80, 30}));
    EXPECT_EQ(row->Btnpay->currentTitle(), "购买");
    row->delegate = &buys;

    // 90 minutes is the 1 hour 30 expected below. The extra 30 seconds cover the time that passes
    // before the label is computed; without them a few milliseconds would already turn 30 minutes
    // into 29.
    const int64_t end = giftbag::nowMilliseconds() + 90 * 60'000 + 30'000;
    row->setCollectionViewOffsetX(0);
    row->setXglbmodel(giftbag::XglbModel::XglbWithDict(
        dict(R"({"activity_id":5,"root_goods_id":"1001abc","price":12.8,"headtitle":"Weekly","endtime":)" +
             std::to_string(end) + "}")));
    std::string goods = "[";
    // Each count is ten times its index, so a cell's number tells which item it was filled from.
    for (int i = 0; i < 7; ++i)
        goods += std::string(i ? "," : "") + R"({"goodsname":"g)" + std::to_string(i) + R"(","goodsnum":)" +
                 std::to_string(10 * i) + R"(,"icon":")" + server.baseURL() + "/icons/g.png\"}";
    goods += "]";
    row->setItemmodel(giftbag::dictionaries(*platform::json::read(goods)));
    EXPECT_EQ(row->title_label->text(), "Weekly");
    EXPECT_EQ(row->end_time->text(), "0天1小时30分");
    row->xglbBtnOnclick();
    ASSERT_EQ(buys.bought.size(), 1u);
    // The id "1001abc" arrives as its leading digits, 1001, and the price 12.8 as 12.
    EXPECT_EQ(buys.bought[0], (std::vector<std::string>{"5", "1001", "12"})) << "the amount is the whole part";

    // The strip: seven goods side by side, the first ones in view.
    EXPECT_EQ(row->collectionView->itemCount(), 7u);
    auto* first = dynamic_cast<XglbItemColl*>(row->collectionView->cellForItem(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->goodnamelabel->text(), "g0");
    EXPECT_EQ(first->frame(), (ui::Rect{10, 10, 60, 100}));
    auto* third = dynamic_cast<XglbItemColl*>(row->collectionView->cellForItem(2));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->good_num->text(), "20");
    // The icon comes over HTTP from the test server, so the picture can only be checked once the
    // fetch has finished.
    settle();
    EXPECT_NE(third->icon->image(), nullptr);
    // A scroll is kept; the next configuration starts at the beginning again.
    row->collectionView->setContentOffset(200);
    EXPECT_EQ(row->collectionViewOffsetX, 200);
    // Item 0 spans x 10 to 70, while the strip now shows 200 to 433, so there is no cell for it.
    EXPECT_EQ(row->collectionView->cellForItem(0), nullptr);
    row->setCollectionViewOffsetX(0);
    // An end time of 1000 ms is one second after the epoch, long past, and must read as zeros and
    // not as a negative time. The goods are not set again, so the seven from before are still in
    // the strip.
    row->setXglbmodel(giftbag::XglbModel::XglbWithDict(dict(R"({"endtime":1000,"price":"abc"})")));
    EXPECT_EQ(row->collectionView->contentOffset(), 0);
    EXPECT_NE(row->collectionView->cellForItem(0), nullptr);
    EXPECT_EQ(row->end_time->text(), "0天0小时0分") << "an offer that ended";
    // Texts without a number give 0; an empty list an empty strip.
    row->setItemmodel({});
    EXPECT_EQ(row->collectionView->itemCount(), 0u);
    // The earlier item cells must be gone from the view as well, not just from the count.
    EXPECT_TRUE(row->collectionView->subviews().empty());
    row->xglbBtnOnclick();
    // This record has neither id, and "abc" holds no number.
    EXPECT_EQ(buys.bought.back(), (std::vector<std::string>{"0", "0", "0"}));
}

TEST_F(LimitedGiftRows, PickItemReportsOnlyTapsOnItsPicture) {
    Buys buys;
    auto host = ui::make<ui::ViewController>();
    ASSERT_TRUE(driver.present(host.get()));
    auto cell = ui::make<SxlbPocCell>();
    cell->setFrame({20, 100, 80, 80});
    cell->delegate = &buys;
    cell->setModel(giftbag::GroupModel::groupModelWithDict(dict(R"({"goodsid":"7","goodsname":"Axe","goodsnum":3})")));
    host->view()->addSubview(cell.get());
    driver.pass();
    EXPECT_EQ(cell->title_View->text(), "Axe");
    EXPECT_EQ(cell->num_View->text(), "3");
    EXPECT_EQ(cell->bg_View->frame(), (ui::Rect{10, 0, 60, 60}));
    EXPECT_EQ(cell->Image_View->frame(), (ui::Rect{5, 5, 50, 50}));
    // The result of this tap is left unchecked, since only the missing report matters. The taps on
    // the picture are asserted, because a tap that hit nothing would make the last check below
    // pass for the wrong reason.
    driver.tap(cell->title_View.get());
    EXPECT_TRUE(buys.picked.empty()) << "the name is not the picture";
    ASSERT_TRUE(driver.tap(cell->Image_View.get()));
    EXPECT_EQ(buys.picked, (std::vector<std::string>{"7"}));
    cell->delegate = nullptr;
    ASSERT_TRUE(driver.tap(cell->Image_View.get()));  // no delegate: nothing to tell
    EXPECT_EQ(buys.picked.size(), 1u);
}

TEST_F(LimitedGiftRows, ShopsThirdTabShowsTheRowsAndOrdersTheTappedGift) {
    PreservationData::saveNSStringValueWith(std::string("s-1"), "server_id");
    server.reply("/v1/game/timeactinfo?", {200, "application/json", R"({"code":0})"});
    // The list mixes a price given as a number with one given as text, leaves out the second
    // gift's goods, and ends with an entry that is not a record.
    server.reply("/v1/game/purchaseLimitActList?",
                 {200, "application/json",
                  R"({"code":1,"data":{"name":"Limited","is_receive":0,"activity_list":[)"
                  R"({"activity_id":5,"root_goods_id":"1001","price":30,"headtitle":"A","goods_list":[{"goodsname":"x"}]},)"
                  R"({"activity_id":6,"root_goods_id":"2002","price":"45","headtitle":"B"},"junk"]}})"});
    server.reply("/v1/game/orderGift?", {200, "application/json", R"({"code":0})"});
    auto host = ui::make<ui::ViewController>();
    ASSERT_TRUE(driver.present(host.get()));
    auto shop = ui::make<DiscountGiftBag>();
    ASSERT_TRUE(host->presentViewController(shop.get(), false));
    driver.pass();
    settle();
    ASSERT_TRUE(driver.tap(shop->mupRole.get()));
    settle();
    // Three entries came in; the string "junk" gets no row.
    ASSERT_EQ(shop->mTableview->rowCount(), 2u);
    auto* a = dynamic_cast<XglbCellTableViewCell*>(shop->mTableview->cellForRow(0));
    auto* b = dynamic_cast<XglbCellTableViewCell*>(shop->mTableview->cellForRow(1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->title_label->text(), "A");
    EXPECT_EQ(a->collectionView->itemCount(), 1u);
    EXPECT_EQ(b->collectionView->itemCount(), 0u) << "no goods list: an empty strip";

    // The second row is tapped so that the order proves which gift it belongs to: the first row
    // would send 5, 1001 and 30.
    ASSERT_TRUE(driver.tap(b->Btnpay.get()));
    // The order goes out asynchronously. The wait has to be asserted, as taking element 0 of an
    // empty list would be undefined.
    ASSERT_TRUE(runUntil([&] { return !requestsTo("/v1/game/orderGift?").empty(); }));
    auto order = requestsTo("/v1/game/orderGift?")[0].parameters;
    EXPECT_EQ(order.at("activityid").asString(), "6");
    EXPECT_EQ(order.at("goods_id").asString(), "2002");
    EXPECT_EQ(order.at("amount").asString(), "45");
    EXPECT_EQ(order.at("subids").asString(), "");
    driver.advance(0.5);
    EXPECT_FALSE(shop->isOnScreen()) << "the shop closes after the order";
}

// Replies cut short at every byte and with bytes changed, read as the
// records of a limited gift, a store tier and an add-clicks row and shown in
// their cells: whatever parses is shown, nothing fails.
TEST_F(LimitedGiftRows, CellsSurviveCutAndMutatedRecords) {
    const std::string replies[] = {
        R"({"activity_id":5,"root_goods_id":"1001","price":12.8,"headtitle":"A","endtime":1700000000000,)"
        R"("goods_list":[{"goodsname":"x","goodsnum":3,"icon":"http://127.0.0.1:1/a.png"}]})",
        R"({"click":1,"id":"17","price":30,"num":-2})",
        R"({"title":"60 min","val":"60","click":0,"id":1e300})",
    };
    // The same three cells take every variant in turn, so whatever one record leaves behind meets
    // the next.
    auto row = ui::make<XglbCellTableViewCell>(375);
    auto tier = ui::make<WxscCell>(375);
    auto link = ui::make<WxscLinkCell>(375);
    // Bytes that matter to JSON's structure and numbers, plus a NUL, which a std::string carries
    // inside its length without ending there.
    const char swaps[] = {'"', '{', '[', '-', '9', 'e', '\0', ':'};
    size_t shown = 0;
    for (const std::string& reply : replies) {
        std::vector<std::string> variants;
        // The bound is inclusive, so the cuts run from the empty text to the whole reply. The
        // third reply, 50 bytes long, gives 51 cuts and 50 * 8 = 400 changed copies.
        for (size_t cut = 0; cut <= reply.size(); ++cut) variants.push_back(reply.substr(0, cut));
        for (size_t at = 0; at < reply.size(); ++at)
            for (char swap : swaps) {
                std::string changed = reply;
                changed[at] = swap;
                variants.push_back(changed);
            }
        for (const std::string& text : variants) {
            auto value = platform::json::read(text);
            // A changed first byte can leave another type at the top level, and asValueMap below
            // needs a map.
            if (!value || value->getType() != ge::Value::Type::MAP) continue;
            // The reference points into value and is valid only for this pass of the loop.
            const ge::ValueMap& record = value->asValueMap();
            // Each record goes to all three cells whatever its kind, so they also meet missing and
            // foreign fields.
            row->setXglbmodel(giftbag::XglbModel::XglbWithDict(record));
            row->setItemmodel(giftbag::dictionaries(giftbag::field(*value, "goods_list")));
            tier->setMWxscModel(giftbag::WxscModel::WxscDict(record));
            link->setMdate(WxscAddLinkModel::WxscAddLinkDict(record));
            ++shown;
        }
    }
    // The three uncut replies account for 3 by themselves; the check catches a loop that skipped
    // nearly everything.
    EXPECT_GT(shown, 3u);
    settle();  // the icons' fetches end before the test
}

}  // namespace
}  // namespace screentest

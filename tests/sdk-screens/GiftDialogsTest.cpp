// The shop's pick and reward dialogs: what the grid offers and shows, which
// taps pick or close, and what the delegate hears.
#include "ScreensFixture.h"
#include "foundation/Json.h"
#include "operations/giftbag/GiftDialogs.h"

namespace screentest {
namespace {

// Reads a JSON list of objects into the form both dialogs take. Anything that is not a list gives
// an empty result, which then shows up as an empty grid in the test.
std::vector<ge::ValueMap> entries(const std::string& json) {
    std::vector<ge::ValueMap> found;
    auto value = platform::json::read(json);
    if (value && value->getType() == ge::Value::Type::VECTOR)
        for (auto& entry : value->asValueVector()) found.push_back(entry.asValueMap());
    return found;
}

// Stands in for the delegate of both dialogs and records what it is told: picks as goods id with
// index, closes as the text passed.
struct Picks : XslbAdditemPopViewDelegate, PopDialogDelegate {
    std::vector<std::pair<std::string, int>> picked;
    std::vector<std::string> closed;
    // Runs inside the close report, so a test can look at the dialog at the very moment it is
    // reported. It may be empty, hence the check before the call.
    std::function<void()> onClose;
    void transferData(const giftbag::GroupModel& model, int index) override {
        picked.emplace_back(giftbag::shownText(model.goodsid), index);
    }
    void poptransferData(const std::string& text) override {
        closed.push_back(text);
        if (onClose) onClose();
    }
};

// A tap on the panel's strip above the grid (its centre lies under the grid).
void tapPanel(ui::ViewDriver& driver, GiftItemsDialog* dialog) {
    // The panel's place is asked for at the time of the tap, since it depends on the dialog's
    // layout; 30 points in from its corner is above the grid.
    ui::Rect panel = dialog->root_view->frameInWindow();
    driver.tapAt({panel.x + 30, panel.y + 30});
}

using GiftDialogs = ScreensFixture;

// Presents the pick dialog three times: once to check filtering and picking, once to close it by
// the title, and once with a delegate that has gone away.
TEST_F(GiftDialogs, PickDialogOffersTheGiftsOwnPropsAndOnlyIconsPick) {
    Picks picks;
    // The flag tells the dialog whether its delegate still exists. It is shared, so it can be read
    // even after the delegate is gone, when the delegate pointer itself could not be used.
    auto alive = std::make_shared<bool>(true);
    auto dialog = ui::make<XslbAdditemPopViewController>();
    // Four entries of which two belong to gift 9: "9" and "9x" both read as 9, "8" is another
    // gift's, and the last has no parentid at all.
    dialog->xslbItemdataArray = entries(
        R"([{"goodsid":"1","parentid":"9","goodsname":"A","goodsnum":3},{"goodsid":"2","parentid":"8"},)"
        R"({"goodsid":"3","parentid":"9x","goodsname":"C","goodsnum":"7"},{"goodsid":"4"}])");
    dialog->root_goodsid = 9;
    // The dialog hands this number back with the pick, so the receiver knows which row it was for.
    dialog->index = 4;
    dialog->setDelegate(&picks, alive);
    ASSERT_TRUE(driver.present(dialog.get()));
    EXPECT_EQ(dialog->collectionView->itemCount(), 2u) << "other gifts' props never show";
    EXPECT_NE(driver.findByText("选择道具"), nullptr);
    // Item 1 counts within the filtered list, so it is the entry with goodsid 3, not the second of
    // the four.
    auto* second = dynamic_cast<PopItemCell*>(dialog->collectionView->cellForItem(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->title_View->text(), "C");
    EXPECT_EQ(second->num_View->text(), "7");
    // Panel geometry on 375 × 667: three items fill a row of the grid.
    EXPECT_EQ(dialog->root_view->frame(), (ui::Rect{20, 667 / 2.0 - (667 / 2.0 - 120) / 2, 335, 667 / 2.0 - 100}));
    EXPECT_EQ(dialog->collectionView->columns(), 3u);

    // The name and the backdrop do nothing; the icon picks once.
    driver.tap(second->title_View.get());
    // A point outside the panel, whose left edge is at x = 20.
    driver.tapAt({5, 5});
    // Long enough for a closing dialog to have gone, so a wrong close would be seen by the check
    // below.
    driver.advance(0.35);
    EXPECT_TRUE(picks.picked.empty());
    EXPECT_TRUE(dialog->isOnScreen());
    ASSERT_TRUE(driver.tap(second->Image_View.get()));
    // The second tap comes while the dialog is still leaving; it must not add a second pick.
    driver.tap(second->Image_View.get());
    EXPECT_EQ(picks.picked, (std::vector<std::pair<std::string, int>>{{"3", 4}}));
    driver.advance(0.35);
    EXPECT_FALSE(dialog->isOnScreen());

    // The title closes without a pick; a delegate that is gone hears nothing.
    auto again = ui::make<XslbAdditemPopViewController>();
    again->xslbItemdataArray = dialog->xslbItemdataArray;
    again->root_goodsid = 9;
    again->setDelegate(&picks, alive);
    ASSERT_TRUE(driver.present(again.get()));
    ui::Rect title = again->root_title->frameInWindow();
    driver.tapAt({title.midX(), title.midY()});
    driver.advance(0.35);
    EXPECT_FALSE(again->isOnScreen());
    // The same pick as before, but the alive flag is cleared while the dialog is open.
    auto orphan = ui::make<XslbAdditemPopViewController>();
    orphan->xslbItemdataArray = dialog->xslbItemdataArray;
    orphan->root_goodsid = 9;
    orphan->setDelegate(&picks, alive);
    ASSERT_TRUE(driver.present(orphan.get()));
    *alive = false;
    ASSERT_TRUE(driver.tap(dynamic_cast<PopItemCell*>(orphan->collectionView->cellForItem(0))->Image_View.get()));
    // The one pick is still that of the first dialog. The recorder object does exist here, so
    // nothing but the cleared flag keeps the call away.
    EXPECT_EQ(picks.picked.size(), 1u);
}

// Shows a reward dialog per row, checks the texts of its first cell and closes it with a double
// tap, then counts the close reports over all rows.
TEST_F(GiftDialogs, RewardDialogShowsGiftOrRewardRecordsAndReportsItsClose) {
    Picks picks;
    auto alive = std::make_shared<bool>(true);
    struct Case {
        // Type 1 reads goodsname and goodsnum; types 2 and 7 read goods_name and goods_num. The
        // first two rows also carry the other spelling with "no", so reading the wrong key is
        // noticed.
        int type;
        const char* items;
        const char* name;
        // Text is shown as sent, so "05" keeps its zero, while the number 5 shows as "5".
        const char* count;
    } cases[] = {
        {1, R"([{"goodsname":"Gold","goodsnum":"100","goods_name":"no"}])", "Gold", "100"},
        {2, R"([{"goods_name":"Gem","goods_num":5,"goodsname":"no"}])", "Gem", "5"},
        {7, R"([{"goods_name":"Gem","goods_num":"05"}])", "Gem", "05"},
        {1, R"([])", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto dialog = ui::make<PopDialog>();
        dialog->type = c.type;
        dialog->ItemdataArray = entries(c.items);
        dialog->setDelegate(&picks, alive);
        // Set again in every round because it refers to that round's dialog.
        picks.onClose = [&] { EXPECT_TRUE(dialog->isOnScreen()) << "told before it goes"; };
        ASSERT_TRUE(driver.present(dialog.get()));
        EXPECT_NE(driver.findByText("奖励道具"), nullptr);
        if (c.name) {
            auto* cell = dynamic_cast<PopItemCell*>(dialog->collectionView->cellForItem(0));
            ASSERT_NE(cell, nullptr) << c.items;
            EXPECT_EQ(cell->title_View->text(), c.name) << c.items;
            EXPECT_EQ(cell->num_View->text(), c.count) << c.items;
            driver.tap(cell->Image_View.get());  // icons do nothing here
            EXPECT_TRUE(dialog->isOnScreen());
        } else {
            EXPECT_EQ(dialog->collectionView->itemCount(), 0u);
        }
        tapPanel(driver, dialog.get());
        // Falls while the dialog is closing from the first tap and must not produce another
        // report.
        tapPanel(driver, dialog.get());
        driver.advance(0.35);
        EXPECT_FALSE(dialog->isOnScreen());
    }
    // Four rows, eight closing taps, four reports.
    EXPECT_EQ(picks.closed, std::vector<std::string>(std::size(cases), "t")) << "one report per close";
}

}  // namespace
}  // namespace screentest

// The portrait shop's view tree: frames keyed on the screen height (and the
// nearest height's frames on any other), the tab bar, the initial state and
// what each tab shows.
#include "ScreensFixture.h"
#include "operations/giftbag/DiscountGiftBag.h"
#include "operations/widgets/SdkWidgets.h"

namespace screentest {
namespace {

// The lists the four tabs load.
constexpr const char* kTabLists[] = {"/v1/game/timeactinfo?", "/v1/game/sponsoractinfo?",
                                     "/v1/game/purchaseLimitActList?", "/v1/game/infinitepayactivity?"};

// Opens the shop at a chosen screen size with small pictures in the bundle. All four lists answer
// with code 0 by default, because frames and controls can be checked without goods.
class PortraitShopLayout : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // The pictures look alike; the tests tell them apart by the file name in the image's path.
        for (const char* name : {"port_gm_store_bg.png", "port_gm_store_bg2.png", "port_gm_store_small_bg.png",
                                 "port_gm_store_common_button_checked.png",
                                 "port_gm_super_discount_common_button_unchecked.png", "gm_store_red_point.png"})
            temp.write(std::string("bundle/") + name, solidPng(2, 2, 50, 60, 70));
        for (const char* path : kTabLists) server.reply(path, {200, "application/json", R"({"code":0})"});
    }
    void TearDown() override {
        // The shop is let go while the screen and the server of the base fixture still exist.
        shop = nullptr;
        ScreensFixture::TearDown();
    }
    // The screen size must be set before the shop is made and presented. The assertion inside
    // leaves only this helper and not the test that called it.
    void open(double width, double height) {
        setScreen(width, height, platform::InterfaceOrientation::Portrait);
        shop = ui::make<DiscountGiftBag>();
        ASSERT_TRUE(driver.present(shop.get()));
        driver.pass();
    }
    ge::RefPtr<DiscountGiftBag> shop;
};

struct Frames {
    // H is the supported height the row belongs to and the key that `column` searches by. The
    // other members are the expected frames and the title's font size.
    double H;
    ui::Rect container, title;
    double titleFont;
    ui::Rect panel, gift, table, info, grid, counter, progressBack, buy, progress;
};

// The supported heights' frames on a 375-point-wide screen (W − 40 = 335,
// W − 45 = 330, W − 80 = 295, W − 120 = 255, W − 155 = 220).
Frames column(double H) {
    // Every row is built with the H passed in, but only the row of that height is returned, so its
    // "H − n" terms hold real values. For 667 the panel is 467 high and the table 327.
    const std::vector<Frames> table = {
        {568, {20, 50, 335, 50}, {30, 7, 375, 50}, 17, {0, 100, 375, H - 200}, {295, H - 130, 80, 80},
         {25, 190, 330, H - 340}, {30, 150, 330, 50}, {25, 190, 330, H - 340}, {220, 150, 120, 30},
         {20, H - 160, 335, 30}, {255, 130, 100, 30}, {32, H - 155, 311, 13}},
        {667, {20, 60, 335, 50}, {30, 7, 375, 50}, 17, {0, 100, 375, H - 200}, {295, H - 130, 80, 80},
         {25, 200, 330, H - 340}, {30, 150, 330, 50}, {25, 190, 330, H - 340}, {220, 150, 120, 30},
         {20, H - 160, 335, 30}, {255, 130, 100, 30}, {32, H - 155, 311, 13}},
        {736, {20, 50, 335, 50}, {30, 7, 375, 50}, 17, {0, 100, 375, H - 200}, {295, H - 130, 80, 80},
         {25, 205, 330, H - 340}, {30, 160, 330, 50}, {25, 205, 330, H - 340}, {220, 150, 120, 30},
         {20, H - 160, 335, 30}, {255, 130, 100, 30}, {32, H - 145, 311, 13}},
        {812, {20, 100, 335, 50}, {30, 15, 375, 50}, 20, {0, 150, 375, H - 250}, {295, H - 130, 80, 80},
         {25, 255, 330, H - 400}, {30, 210, 330, 50}, {25, 255, 330, H - 400}, {220, 200, 120, 30},
         {20, H - 140, 335, 30}, {255, 190, 100, 30}, {32, H - 135, 311, 13}},
        {844, {20, 50, 335, 50}, {30, 15, 375, 50}, 17, {0, 100, 375, H - 200}, {295, H - 130, 80, 80},
         {25, 220, 330, H - 360}, {30, 170, 330, 50}, {25, 220, 330, H - 360}, {220, 150, 120, 30},
         {20, H - 160, 335, 30}, {255, 130, 100, 30}, {32, H - 155, 311, 13}},
        {896, {20, 90, 335, 50}, {40, 15, 375, 50}, 17, {0, 140, 375, H - 300}, {295, H - 190, 80, 80},
         {25, 260, 330, H - 450}, {30, 210, 330, 50}, {25, 260, 330, H - 450}, {220, 190, 120, 30},
         {20, H - 200, 335, 30}, {255, 130, 100, 30}, {32, H - 195, 311, 13}},
        {926, {20, 50, 335, 50}, {30, 15, 375, 50}, 17, {0, 100, 375, H - 200}, {295, H - 130, 80, 80},
         {25, 220, 330, H - 360}, {30, 175, 330, 50}, {25, 220, 330, H - 360}, {220, 150, 120, 30},
         {20, H - 160, 335, 30}, {255, 130, 100, 30}, {32, H - 155, 311, 13}},
    };
    // Comparing doubles for equality works here because callers pass one of the whole numbers in
    // the table.
    for (const Frames& f : table)
        if (f.H == H) return f;
    // An unknown height marks the test as failed but does not stop it; the caller then compares
    // against empty frames.
    ADD_FAILURE() << "no column " << H;
    return {};
}

TEST_F(PortraitShopLayout, FramesFollowTheScreenHeight) {
    // Each supported height; other heights take the nearest one's frames.
    struct Case {
        // `expectedColumn` names the row whose fixed numbers apply: 852 lies nearest to 844, 700
        // nearest to 667, and even a height of 0 falls to 568.
        double H, expectedColumn;
    } cases[] = {{568, 568}, {667, 667}, {736, 736}, {812, 812}, {844, 844}, {896, 896}, {926, 926},
                 {852, 844}, {480, 568}, {1920, 926}, {700, 667}, {0, 568}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.H);
        open(375, c.H);
        Frames f = column(c.expectedColumn);
        // Frames whose height is "H − n" follow the real height.
        auto shifted = [&](ui::Rect r, bool y, bool height) {
            // A row is computed for its own height, so frames tied to the bottom edge need the
            // difference. At 852 with the row of 844 the panel's 644 becomes 652. At 480 with the
            // row of 568 the difference is −88 and 368 becomes 280. At height 0 the heights turn
            // negative and are compared like the others.
            if (y) r.y += c.H - c.expectedColumn;
            if (height) r.height += c.H - c.expectedColumn;
            return r;
        };
        // Frames compared without `shifted` keep the row's numbers on any height, while the others
        // move or grow with the real one.
        EXPECT_EQ(shop->containerView->frame(), f.container);
        EXPECT_EQ(shop->zklb_title_label->frame(), f.title);
        EXPECT_EQ(shop->zklb_title_label->font().size, f.titleFont);
        EXPECT_EQ(shop->zklb_xglb_bj->frame(), shifted(f.panel, false, true));
        EXPECT_EQ(shop->mGiftRig->frame(), shifted(f.gift, true, false));
        EXPECT_EQ(shop->mTableview->frame(), shifted(f.table, false, true));
        EXPECT_EQ(shop->xslb_info_label->frame(), f.info);
        EXPECT_EQ(shop->mCollectionView->frame(), shifted(f.grid, false, true));
        EXPECT_EQ(shop->wxsc_rig_view->frame(), f.counter);
        EXPECT_EQ(shop->progress_bj_view->frame(), shifted(f.progressBack, true, false));
        EXPECT_EQ(shop->zzlb_btn_pay->frame(), f.buy);
        EXPECT_EQ(shop->progressView->frame(), shifted(f.progress, true, false));
        // The same on every height.
        EXPECT_EQ(shop->zklb_back_Image->frame(), (ui::Rect{0, c.H - 60, 55, 55}));
        // The picture is centred across the width, (375 − 70) / 2 = 152.5, but its top edge and
        // not its middle lies at half the height.
        EXPECT_EQ(shop->djs_img->frame(), (ui::Rect{152.5, c.H / 2, 70, 70}));
        EXPECT_EQ(shop->djs_bj_img->frame(), (ui::Rect{40, 160, 150, 50}));
        EXPECT_EQ(shop->wxsc_t_num->frame(), (ui::Rect{7, 0, 120, 35}));
        EXPECT_EQ(shop->wxsc_rig_right_img->frame(), (ui::Rect{95, 0, 35, 35}));
        // Each shop is dismissed, and the dismissal carried out, before the next one is opened, so
        // no two are on the screen together.
        shop->dismissViewController(false);
        driver.pass();
        shop = nullptr;
    }
    // Settling first lets the requests of the last shops arrive before they are counted.
    settle();
    EXPECT_EQ(server.received().size(), std::size(cases)) << "every shop asks for tab 1 once, whatever its height";
}

TEST_F(PortraitShopLayout, TabBarAndInitialState) {
    open(414, 896);  // another width: only the W terms change
    // 374 is 414 − 40 and the table's 369 is 414 − 45; the vertical numbers are those of the 896
    // row.
    EXPECT_EQ(shop->containerView->frame(), (ui::Rect{20, 90, 374, 50}));
    EXPECT_EQ(shop->mTableview->frame(), (ui::Rect{25, 260, 369, 896 - 450}));
    // Four equal cells 10 apart; buttons and red points keep their frames.
    ui::View* cells[] = {shop->mTitle_xsli_View.get(), shop->mTitle_zzlb_View.get(), shop->mTitle_xglb_View.get(),
                         shop->mTitle_wxsc_View.get()};
    ui::ImageView* points[] = {shop->mTitle_xsli_img_View.get(), shop->mTitle_zzlb_img_View.get(),
                               shop->mTitle_xglb_img_View.get(), shop->mTitle_wxsc_img_View.get()};
    ui::Button* tabs[] = {shop->mInit.get(), shop->mlogin.get(), shop->mupRole.get(), shop->mGift.get()};
    const char* titles[] = {"限时礼包", "赞助礼包", "限购礼包", "无限刷充"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The container is 374 wide. Three gaps of 10 leave 344, which makes 86 for each cell, and
        // the last cell ends at 288 + 86 = 374.
        EXPECT_EQ(cells[i]->frame(), (ui::Rect{i * (86.0 + 10), 0, 86, 50}));
        // The button's width comes from the screen and not from its cell: 414 / 4 − 10 = 93.5,
        // which is wider than the 86 of the cell.
        EXPECT_EQ(tabs[i]->frame(), (ui::Rect{0, 0, 414 / 4.0 - 10, 50}));
        EXPECT_EQ(tabs[i]->superview(), cells[i]);
        // 78.5 + 15 = 93.5, so the red point ends at the button's right edge.
        EXPECT_EQ(points[i]->frame(), (ui::Rect{414 / 4.0 - 25, 10, 15, 15}));
        EXPECT_EQ(cells[i]->subviews().back().get(), points[i]) << "the red point lies above the button";
        EXPECT_FALSE(points[i]->isHidden());
        EXPECT_EQ(tabs[i]->currentTitle(), titles[i]);
        // No tab is selected at the start, not even the one on show. Its checked picture is what
        // marks it.
        EXPECT_FALSE(tabs[i]->isSelected());
        ASSERT_NE(tabs[i]->currentImage(), nullptr);
        EXPECT_EQ(std::filesystem::path(tabs[i]->currentImage()->path()).filename().string(),
                  i == 0 ? "port_gm_store_common_button_checked.png"
                         : "port_gm_super_discount_common_button_unchecked.png");
    }
    // Bottom first.
    std::vector<ui::View*> order;
    // The order of the subviews is the order of drawing, so a view added earlier can be covered by
    // a later one. Adding a view to the shop means placing it in this list too.
    for (auto& v : shop->view()->subviews()) order.push_back(v.get());
    EXPECT_EQ(order, (std::vector<ui::View*>{shop->zklb_back_Image.get(), shop->containerView.get(),
                                             shop->zklb_xglb_bj.get(), shop->mGiftRig.get(),
                                             shop->mCollectionView.get(), shop->mTableview.get(),
                                             shop->zzlb_btn_pay.get(), shop->wxsc_rig_view.get(),
                                             shop->xslb_info_label.get(), shop->djs_bj_img.get(),
                                             shop->djs_img.get(), shop->progress_bj_view.get(),
                                             shop->progressView.get()}));
    // 414 − 65 leaves 349 for the two columns, 174.5 each.
    EXPECT_EQ(shop->mCollectionView->layout().itemSize, (ui::Size{(414 - 65) / 2.0, 150}));
    EXPECT_EQ(shop->mCollectionView->columns(), 2u);
    EXPECT_EQ(shop->wxsc_t_num->text(), "0");
    // What belongs to the other tabs starts hidden; the table stays visible because the first tab
    // shows its list there.
    for (ui::View* hidden : std::initializer_list<ui::View*>{
             shop->mCollectionView.get(), shop->zzlb_btn_pay.get(), shop->wxsc_rig_view.get(), shop->djs_img.get(),
             shop->djs_bj_img.get(), shop->progress_bj_view.get(), shop->progressView.get()})
        EXPECT_TRUE(hidden->isHidden()) << hidden->kindName();
    EXPECT_FALSE(shop->mTableview->isHidden());
    // The back image closes the shop.
    auto host = ui::make<ui::ViewController>();
    // The shop is on the screen already, so it is dismissed before it is presented again, this
    // time over `host`, to which the tap on the back image then returns.
    shop->dismissViewController(false);
    driver.pass();
    ASSERT_TRUE(driver.present(host.get()));
    ASSERT_TRUE(host->presentViewController(shop.get(), false));
    driver.pass();
    ASSERT_TRUE(driver.tap(shop->zklb_back_Image.get()));
    // The shop is looked for only after 0.35 of driven time, since the dismissal need not be
    // complete at the tap.
    driver.advance(0.35);
    EXPECT_FALSE(shop->isOnScreen());
}

TEST_F(PortraitShopLayout, EachTabShowsItsListAndControls) {
    // What a tap shows before its tab's reply: a refused list hides the
    // table, so the replies wait until every tab was looked at.
    for (const char* path : kTabLists) server.hold(path);
    // The lists are held before the shop opens, because opening it already asks for the first
    // tab's list.
    open(375, 667);
    // No image gives an empty name, so the table below can write "" where a background must be
    // absent.
    auto picture = [](const ge::RefPtr<ui::Image>& image) {
        return image ? std::filesystem::path(image->path()).filename().string() : std::string();
    };
    // `selected` lists the buttons in the order mInit, mlogin, mupRole, mGift. The flags after it
    // say which controls are visible.
    struct Tab {
        ui::Button* button;
        std::vector<bool> selected;
        bool table, grid, buy, counter, bar;
        std::string gridBackground, panelBackground;
    };
    // Being selected is not the same as being the current tab. mInit is selected while one of the
    // other three is open, together with the button tapped, and tapping mInit leaves none
    // selected. It comes last, so this also checks the way back from the other tabs.
    std::vector<Tab> tabs = {
        {shop->mGift.get(), {true, false, false, true}, false, true, false, true, true, "", "port_gm_store_bg2.png"},
        {shop->mlogin.get(), {true, true, false, false}, false, true, true, false, false, "port_gm_store_small_bg.png",
         "port_gm_store_bg.png"},
        {shop->mupRole.get(), {true, false, true, false}, true, false, false, false, false, "", "port_gm_store_bg.png"},
        {shop->mInit.get(), {false, false, false, false}, true, false, false, false, false, "", "port_gm_store_bg.png"},
    };
    for (const Tab& t : tabs) {
        SCOPED_TRACE(t.button->currentTitle());
        // A value other than 0 is set before each tap, so that emptying the bar can be seen; the
        // one tab that shows the bar has to leave it at 0.4.
        shop->progressView->setProgress(0.4);
        ASSERT_TRUE(driver.tap(t.button));
        std::vector<bool> selected{shop->mInit->isSelected(), shop->mlogin->isSelected(), shop->mupRole->isSelected(),
                                   shop->mGift->isSelected()};
        EXPECT_EQ(selected, t.selected);
        EXPECT_EQ(!shop->mTableview->isHidden(), t.table);
        EXPECT_EQ(!shop->mCollectionView->isHidden(), t.grid);
        EXPECT_EQ(!shop->zzlb_btn_pay->isHidden(), t.buy);
        EXPECT_EQ(!shop->wxsc_rig_view->isHidden(), t.counter);
        EXPECT_EQ(!shop->progressView->isHidden(), t.bar);
        EXPECT_EQ(!shop->progress_bj_view->isHidden(), t.bar);
        EXPECT_EQ(shop->progressView->progress(), t.bar ? 0.4 : 0) << "other tabs empty the bar";
        // The grid has a background on one tab only, so the rows after it also check that it is
        // taken away again.
        EXPECT_EQ(picture(shop->mCollectionView->layer().contents), t.gridBackground);
        EXPECT_EQ(picture(shop->zklb_xglb_bj->layer().contents), t.panelBackground);
        ASSERT_NE(t.button->currentImage(), nullptr);
        EXPECT_EQ(std::filesystem::path(t.button->currentImage()->path()).filename().string(),
                  "port_gm_store_common_button_checked.png")
            << "the current tab shows the chosen background";
    }
    // The held replies are let go only now, and settling handles them before the requests are
    // counted.
    for (const char* path : kTabLists) server.release(path);
    settle();
    // The first list is asked for twice, once on opening and once by the tap on mInit; each other
    // list is asked for by its one tap.
    for (const char* path : kTabLists)
        EXPECT_EQ(requestsTo(path).size(), std::string(path) == "/v1/game/timeactinfo?" ? 2u : 1u) << path;
}

}  // namespace
}  // namespace screentest

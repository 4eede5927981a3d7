/*
 * Runs a four-tab gift shop: it builds the views, loads the shown tab's data, orders or claims
 * gifts, and plays a timed tapping round on the fourth tab. title_itempost holds the shown tab;
 * selectTab sets it, and the data sources, the reply filter in send and the payment callback read
 * it. A load goes through send to that tab's handler, which stores the rows and refreshes the
 * views. In the tapping round mWxdcPost goes from 0 (idle) to 5 (counting down) to 1 (taps count)
 * and back to 0. The views exist only after viewDidLoad has run addlabel, so handlers depend on
 * that order.
 */
#include "operations/giftbag/DiscountGiftBag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/AlertController.h"
#include "app/NotificationCenter.h"
#include "core/Money.h"
#include "foundation/MainQueue.h"
#include "operations/core/PreservationData.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/StatisticsSDKAPI.h"
#include "operations/giftbag/ShopViews.h"
#include "operations/pay/Biz.h"
#include "operations/widgets/SdkPresentation.h"
#include "operations/widgets/SdkWidgets.h"
#include "views/Clock.h"
#include "views/Toast.h"

using giftbag::field;
using giftbag::GroupModel;
using giftbag::addStored;
using giftbag::int32Value;
using giftbag::kBrown;
using giftbag::tappableImage;
using giftbag::shownText;

namespace {

using giftbag::kStoreNotification;
constexpr const char* kPaidMessage = "购买成功，请到邮件查收！";

std::string formatInt(long long value) { return std::to_string(value); }

// Grows the view to 1.2 times its size about its centre in 0.1 s and back
// in 0.1 s, then runs `done`.
void pulse(ui::View* view, std::function<void()> done) {
    // The reference is captured by both animation steps, so the view outlives the 0.2 s even if
    // its owner drops it meanwhile.
    ge::RefPtr<ui::View> held(view);
    const ui::Rect rest = view->frame();
    // Starting 0.6 of the size before the centre keeps the centre fixed at 1.2 times the size. A
    // view at x = 10 that is 100 wide has its centre at 60, so it grows to x = 0 and width 120,
    // still centred on 60.
    const ui::Rect grown{rest.midX() - rest.width * 0.6, rest.midY() - rest.height * 0.6, rest.width * 1.2,
                         rest.height * 1.2};
    ui::View::animate(0.1, [held, grown] { held->setFrame(grown); },
                      [held, rest, grown, done = std::move(done)](bool) {
                          // Both completion flags are ignored, so `done` runs whether or not an
                          // animation was reported as finished. Callers must check for themselves
                          // that their action still applies.
                          ui::View::animate(
                              0.1, [held, rest, grown] {
                                  if (held->frame() == grown) held->setFrame(rest);  // unless laid out anew
                              },
                              [done](bool) { done(); });
                      });
}

}  // namespace

// _alive is a shared flag that outlives the shop. Delayed work and the dialogs that get the shop
// as delegate receive it beside the raw pointer, so they can tell whether that pointer is still
// good.
DiscountGiftBag::DiscountGiftBag() : _alive(std::make_shared<bool>(true)) {}

DiscountGiftBag::~DiscountGiftBag() {
    // The timer callbacks capture a bare `this`, so the timers have to be invalidated before the
    // object goes.
    stopStoreTimers();
    *_alive = false;
    // Observers are registered in viewDidLoad, not in the constructor. A shop whose view never
    // loaded has none to remove.
    if (_observing) platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void DiscountGiftBag::viewDidLoad() {
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // The facade may post the payment result from another thread: the shop
    // reads it on the main queue, if it is still there.
    std::weak_ptr<bool> alive = _alive;
    center.addObserver(this, sdk_notifications::kCreatOrderCallBack, [this, alive](const platform::Notification& n) {
        // The map is copied here because the queued block runs later, when the notification may no
        // longer exist.
        ge::ValueMap userInfo = n.userInfo;
        platform::MainQueue::shared().async([this, alive, userInfo] {
            // Two checks are needed before `this` is touched. lock() fails once nobody holds the
            // flag, but a dialog that was given _alive may keep it in being after the shop is
            // gone; the destructor's false covers that case.
            if (auto live = alive.lock(); live && *live) creatOrderCallBack(userInfo);
        });
    });
    center.addObserver(this, kStoreNotification, [this](const platform::Notification& n) {
        const auto* object = static_cast<const std::string*>(n.object);
        wxdcnotification(object ? *object : std::string());
    });
    _observing = true;
    addlabel();
}

namespace {

using HeightColumn = DiscountGiftBag::HeightColumn;

// One column per supported screen height.
constexpr HeightColumn kColumns[] = {
    {568, 50, 30, 7, 17, 100, 200, 130, 190, 190, 340, 150, 150, 160, 130, 5},
    {667, 60, 30, 7, 17, 100, 200, 130, 200, 190, 340, 150, 150, 160, 130, 5},
    {736, 50, 30, 7, 17, 100, 200, 130, 205, 205, 340, 160, 150, 160, 130, 15},
    {812, 100, 30, 15, 20, 150, 250, 130, 255, 255, 400, 210, 200, 140, 190, 5},
    {844, 50, 30, 15, 17, 100, 200, 130, 220, 220, 360, 170, 150, 160, 130, 5},
    {896, 90, 40, 15, 17, 140, 300, 190, 260, 260, 450, 210, 190, 200, 130, 5},
    {926, 50, 30, 15, 17, 100, 200, 130, 220, 220, 360, 175, 150, 160, 130, 5},
};

}  // namespace

// The comparison is strict and the table is in ascending order, which is what gives a tie to the
// shorter screen. A height of 852 is 8 from 844 and 44 from 896, so it takes the 844 column; 870
// is 26 from both and also takes 844. Rows added to the table must keep the order. The returned
// reference points into a constant table and stays valid.
const DiscountGiftBag::HeightColumn& DiscountGiftBag::columnForHeight(double H) {
    // Screens of another height take the nearest supported one's frames
    // (the shorter on a tie), so no device gets an empty shop.
    const HeightColumn* best = &kColumns[0];
    for (const HeightColumn& column : kColumns)
        if (std::abs(column.height - H) < std::abs(best->height - H)) best = &column;
    return *best;
}

// Creates every view first, then styles them, then adds them to the screen, and only at the end
// selects a tab. The four tabs share these views; switching tabs shows, hides or refills them and
// creates no new ones.
void DiscountGiftBag::addlabel() {
    const double W = sdk_screens::screenWidth(), H = sdk_screens::screenHeight();
    view()->setFrame({0, 0, W, H});
    // Set before the list and the grid get their data source, because the row and item counts
    // depend on it.
    title_itempost = 1;
    // Both panel backgrounds are kept as members, since selectTab swaps them: imagetow for tab 4,
    // image for the other three.
    imagetow = ui::Image::named("port_gm_store_bg2.png");
    image = ui::Image::named("port_gm_store_bg.png");
    // Two cells of this width take W - 65 of the grid's W - 45, leaving 20 for gaps and edges. At
    // W = 390 the grid is 345 wide and each cell 162.5. The max keeps a very narrow screen from
    // giving a negative width.
    ui::FlowLayout grid{{std::max(0.0, (W - 65) / 2), 150}, 10, 3, 5, 5, 5, 5};

    // Frames keyed on the screen height.
    const HeightColumn& c = columnForHeight(H);
    containerView = ui::View::create({20, c.containerY, W - 40, 50});
    zklb_xglb_bj = ui::View::create({0, c.panelY, W, H - c.panelLess});
    zklb_title_label = ui::Label::create({c.titleX, c.titleY, W, 50});
    mGiftRig = tappableImage("gm_store_box.png", {W - 80, H - c.giftLess, 80, 80}, [this] { rightgiftOnclick(); });
    mTableview = ui::TableView::create({25, c.tableY, W - 45, H - c.listLess});
    xslb_info_label = ui::Label::create({30, c.infoY, W - 45, 50});
    mCollectionView = ui::CollectionView::create({25, c.collectionY, W - 45, H - c.listLess});
    wxsc_rig_view = ui::View::create({W - 155, c.counterY, 120, 30});
    progress_bj_view = ui::View::create({20, H - c.progressBackLess, W - 40, 30});
    zzlb_btn_pay = ui::Button::create({W - 120, c.buyY, 100, 30});
    // The guard is given the button itself, so this has to follow the button's creation. _ordering
    // covers both the order and the claim that this one button can start.
    _ordering.addButton(zzlb_btn_pay.get());
    // The bar lies 12 inside its background on each side: the background runs from 20 to W - 20,
    // the bar from 32 to W - 32. Its y starts from the background's y, so the two move together
    // when a column changes.
    progressView = HWProgressView::create({32, H - c.progressBackLess + c.progressBelowBack, W - 64, 13});
    wxsc_rig_left_img = ui::ImageView::create(ui::Image::named("gm_store_wxsc_add_logo.png").get());
    wxsc_rig_left_img->setFrame({0, 0, 35, 35});
    wxsc_bg_img = ui::ImageView::create(ui::Image::named("gm_super_discount_dropdown_chose.png").get());
    wxsc_bg_img->setFrame({12, 1, 108, 30});
    wxsc_rig_right_img = tappableImage("gm_store_wxsc_add.png", {95, 0, 35, 35}, [this] { wxdcaddtiemImage(); });
    wxsc_t_num = ui::Label::create({7, 0, 120, 35});
    djs_img = ui::ImageView::create();
    djs_img->setFrame({W / 2 - 35, H / 2, 70, 70});
    djs_bj_img = ui::ImageView::create(ui::Image::named("gm_store_wxsc_lj_logo.png").get());
    djs_bj_img->setFrame({40, 160, 150, 50});

    // Their look.
    zklb_xglb_bj->layer().contents = image;
    zklb_xglb_bj->setBackgroundColor(ui::Color::white(0.1));
    zklb_title_label->setFont(ui::Font::system(c.titleFont));
    zklb_title_label->setTextColor(ui::Color::black());
    zklb_title_label->setNumberOfLines(0);
    zklb_xglb_bj->addSubview(zklb_title_label.get());
    xslb_info_label->setFont(ui::Font::system(14));
    xslb_info_label->setTextColor(ui::Color::black());
    xslb_info_label->setNumberOfLines(0);
    mTableview->setDataSource(this);
    mCollectionView->setLayout(grid);
    mCollectionView->setDataSource(this);
    mCollectionView->setHidden(true);
    mGiftRig->setClipsToBounds(true);
    zzlb_btn_pay->setTitle("购买");
    zzlb_btn_pay->titleLabel()->setFont(sdk_screens::helveticaBold(12));
    zzlb_btn_pay->setImage(ui::Image::named("gm_resource_button_bg.png").get());
    zzlb_btn_pay->setTitleColor(kBrown);
    zzlb_btn_pay->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { zzlbOnclick(); });
    zzlb_btn_pay->setHidden(true);
    wxsc_t_num->setFont(sdk_screens::helveticaBold(20));
    wxsc_t_num->setTextAlignment(ui::TextAlignment::Center);
    wxsc_t_num->setTextColor(kBrown);
    // This label is more than display: clicksLeft reads the number of remaining clicks back from
    // its text. Until the store's data arrive it counts as none left.
    wxsc_t_num->setText("0");
    for (ui::View* v : std::initializer_list<ui::View*>{wxsc_bg_img.get(), wxsc_rig_left_img.get(),
                                                       wxsc_rig_right_img.get(), wxsc_t_num.get()})
        wxsc_rig_view->addSubview(v);
    wxsc_rig_view->setHidden(true);
    djs_img->setHidden(true);
    djs_bj_img->setHidden(true);
    progress_bj_view->layer().contents = ui::Image::named("gm_store_wxsc_progress_bg.png");
    progress_bj_view->setClipsToBounds(true);
    progress_bj_view->setHidden(true);
    progressView->setProgerStokeWidth(1);
    progressView->setProgerssBackgroundColor(ui::Color::clear());
    progressView->setProgerssColor({248 / 255.0, 213 / 255.0, 96 / 255.0, 1});
    progressView->setProgerssStokeBackgroundColor(ui::Color::clear());
    progressView->setHidden(true);

    // The back image and the tab bar: four equal cells 10 apart, each with
    // its button and, above it, a red point. Tab 1's backgrounds are the
    // other way round, so the current tab always shows the chosen one.
    zklb_back_Image = tappableImage("port_gm_resource_back.png", {0, H - 60, 55, 55}, [this] { choseImage(); });
    const char* titles[] = {"限时礼包", "赞助礼包", "限购礼包", "无限刷充"};
    ge::RefPtr<ui::View>* cells[] = {&mTitle_xsli_View, &mTitle_zzlb_View, &mTitle_xglb_View, &mTitle_wxsc_View};
    ge::RefPtr<ui::Button>* tabs[] = {&mInit, &mlogin, &mupRole, &mGift};
    ge::RefPtr<ui::ImageView>* points[] = {&mTitle_xsli_img_View, &mTitle_zzlb_img_View, &mTitle_xglb_img_View,
                                           &mTitle_wxsc_img_View};
    const char* checked = "port_gm_store_common_button_checked.png";
    const char* unchecked = "port_gm_super_discount_common_button_unchecked.png";
    // The container is W - 40 wide, and three gaps of 10 come off before the division by four. At
    // W = 390 that is (350 - 30) / 4 = 80 for a cell, so the cells start at 0, 90, 180 and 270.
    const double cellWidth = std::max(0.0, (containerView->frame().width - 3 * 10) / 4);
    for (int i = 0; i < 4; ++i) {
        *cells[i] = ui::View::create({i * (cellWidth + 10), 0, cellWidth, 50});
        ui::Button* tab = (*tabs[i] = ui::Button::create({0, 0, W / 4 - 10, 50})).get();
        tab->setTitle(titles[i]);
        tab->titleLabel()->setFont(sdk_screens::helveticaBold(14));
        tab->setTitleColor(kBrown);
        tab->setImage(ui::Image::named(i == 0 ? checked : unchecked).get());
        tab->setImage(ui::Image::named(i == 0 ? unchecked : checked).get(), ui::ControlState::Selected);
        // Tabs are numbered from 1 while the arrays start at 0, hence i + 1. The index is captured
        // by value because the loop variable is gone when the tap comes.
        tab->addAction(ui::ControlEvent::TouchUpInside, [this, i](ui::Control*) { selectTab(i + 1); });
        *points[i] = ui::ImageView::create(ui::Image::named("gm_store_red_point.png").get());
        (*points[i])->setFrame({W / 4 - 25, 10, 15, 15});
        (*points[i])->setClipsToBounds(true);
        (*cells[i])->addSubview(tab);
        (*cells[i])->addSubview(points[i]->get());
        containerView->addSubview(cells[i]->get());
    }

    // The order is the stacking order, later views lying over earlier ones. The countdown images
    // must come after the list and grid, and the progress bar after its background, or they would
    // be covered.
    for (ui::View* v : std::initializer_list<ui::View*>{
             zklb_back_Image.get(), containerView.get(), zklb_xglb_bj.get(), mGiftRig.get(), mCollectionView.get(),
             mTableview.get(), zzlb_btn_pay.get(), wxsc_rig_view.get(), xslb_info_label.get(), djs_bj_img.get(),
             djs_img.get(), progress_bj_view.get(), progressView.get()})
        view()->addSubview(v);
    // This has to stay last, as selectTab uses the tab buttons, lists, panel, counter and bar
    // without null checks.
    selectTab(1);  // tab 1's state, and its load
}

void DiscountGiftBag::choseImage() { closeShop(); }

// Maps a tab to the activity number that the server requests use: 1, 2, 3, 4 become 1, 2, 10, 11,
// and another tab gives 0. The load methods write the same numbers out themselves, so a change has
// to be made in both places.
int DiscountGiftBag::activityType(int tab) {
    static const int types[] = {1, 2, 10, 11};
    return tab >= 1 && tab <= 4 ? types[tab - 1] : 0;
}

void DiscountGiftBag::xslbBtnOnclick() { selectTab(1); }
void DiscountGiftBag::zzlbBtnOnclick() { selectTab(2); }
void DiscountGiftBag::xglbBtnOnclick() { selectTab(3); }
void DiscountGiftBag::wxscBtnOnclick() { selectTab(4); }

// The tab number is stored before the lists are reloaded, because their counts and cells are
// chosen by it. The reload shows what an earlier load left in the arrays, and loadCurrentTab at
// the end then asks for fresh data. Tabs 1 and 3 use the list, tabs 2 and 4 the grid.
void DiscountGiftBag::selectTab(int tab) {
    title_itempost = tab;
    mInit->setSelected(tab != 1);  // tab 1's button has its two backgrounds swapped
    mlogin->setSelected(tab == 2);
    mupRole->setSelected(tab == 3);
    mGift->setSelected(tab == 4);
    // Showing the list here also undoes xglbFailed, which hides it after a refused load of tab 3.
    mTableview->setHidden(tab == 2 || tab == 4);
    mTableview->setBackgroundColor(ui::Color::clear());
    mCollectionView->setHidden(tab == 1 || tab == 3);
    mCollectionView->layer().contents = tab == 2 ? ui::Image::named("port_gm_store_small_bg.png") : nullptr;
    mCollectionView->setClipsToBounds(true);
    mCollectionView->setBackgroundColor(ui::Color::clear());
    zklb_xglb_bj->layer().contents = tab == 4 ? imagetow : image;
    mCollectionView->reloadData();
    zzlb_btn_pay->setHidden(tab != 2);
    mTableview->reloadData();  // the list shows the new tab's rows
    wxsc_rig_view->setHidden(tab != 4);
    // The store's bar shows on its tab with its progress; elsewhere it is
    // hidden and emptied. Timers run on whatever the tab.
    progressView->setHidden(tab != 4);
    progress_bj_view->setHidden(tab != 4);
    if (tab != 4) {
        progressView->setProgress(0);
        djs_bj_img->setHidden(true);
    }
    loadCurrentTab();
}

void DiscountGiftBag::loadCurrentTab() {
    switch (title_itempost) {
        case 1: getXshdData(); break;
        case 2: getdatazzlb(); break;
        case 3: getdataxglb(); break;
        case 4: getdatawxsc(); break;
        default: break;
    }
}

// Posts a request and routes its reply. A reply whose code is "1" passes its "data" to `handler`;
// with another code `failure`, if given, gets the whole reply. When the request itself fails,
// neither runs and only the hold is released. `tab` names the tab the reply belongs to, and 0
// means it is handled whichever tab is shown, as claims need.
void DiscountGiftBag::send(const std::string& path, const ge::ValueMap& parameters, int tab, ReplyHandler handler,
                           ReplyHandler failure, ui::InFlightGuard::HoldPtr hold) {
    // The callbacks hold a reference to the shop, so it exists until the request is answered even
    // if the user has closed it.
    ge::RefPtr<DiscountGiftBag> self(this);
    auto current = [self, tab] { return tab == 0 || self->title_itempost == tab; };
    TKNetWorkManager::shareManager()->post(
        path, parameters, this,
        [self, current, handler, failure, hold](const ge::Value& reply) {
            // Released before the tab check and before the handler, so a reply that is then
            // dropped still lets the user send the next request.
            if (hold) hold->end();
            if (!current()) return;  // a late reply of a tab no longer shown
            if (shownText(field(reply, "code")) == "1") {
                (self.get()->*handler)(field(reply, "data"));
            } else if (failure) {
                (self.get()->*failure)(reply);
            }
        },
        [hold](const ge::Value&) {
            if (hold) hold->end();
        });
}

// The four load methods share one pattern: set the activity number, add stored values such as the
// server id, and call send with their own tab number. That number must match the tab the handler
// fills, or its replies would be dropped or shown on the wrong tab.
void DiscountGiftBag::getXshdData() {
    ge::ValueMap parameters{{"acttype", ge::Value(1)}};
    addStored(parameters, {"server_id"});
    send("/v1/game/timeactinfo?", parameters, 1, &DiscountGiftBag::xslbLoaded, &DiscountGiftBag::loadFailed);
}

void DiscountGiftBag::getdatazzlb() {
    ge::ValueMap parameters{{"acttype", ge::Value(2)}};
    addStored(parameters, {"server_id"});
    send("/v1/game/sponsoractinfo?", parameters, 2, &DiscountGiftBag::zzlbLoaded, &DiscountGiftBag::loadFailed);
}

void DiscountGiftBag::getdataxglb() {
    ge::ValueMap parameters{{"acttype", ge::Value(10)}};
    addStored(parameters, {"server_id"});
    send("/v1/game/purchaseLimitActList?", parameters, 3, &DiscountGiftBag::xglbLoaded, &DiscountGiftBag::xglbFailed);
}

// Unlike the other loads, this one names its key act_type and also needs the game and role ids. It
// can be started by a notification while another tab is shown; send then drops the reply.
void DiscountGiftBag::getdatawxsc() {
    ge::ValueMap parameters{{"act_type", ge::Value(11)}, {"online_time", ge::Value(11)}, {"activity_id", ge::Value(99999)}};
    addStored(parameters, {"server_id", "game_id", "role_id"});
    send("/v1/game/infinitepayactivity?", parameters, 4, &DiscountGiftBag::wxscLoaded, &DiscountGiftBag::wxscFailed);
}

// Common last part of the four loaded handlers. Callers must set hasgift first, since it chooses
// between the two gift box images. The gift box is shown again here because a failed load hides
// it.
void DiscountGiftBag::showLoaded(const ge::Value& data, const std::string& title) {
    zklb_title_label->setText(title);
    xslb_info_label->setText(shownText(field(data, "intro")));
    mGiftRig->setHidden(false);
    mGiftRig->setImage(ui::Image::named(hasgift == 1 ? "gm_store_box.png" : "gm_store_box1.png").get());
    mGiftRig->setClipsToBounds(hasgift == 1);
}

void DiscountGiftBag::loadFailed(const ge::Value&) { mGiftRig->setHidden(true); }

// The rows are rebuilt from the reply, so picks the user had made in the three slots are discarded
// with each load. The items that can go into the slots arrive separately in "sublist" and are kept
// as raw dictionaries for showSelectMenu to filter.
void DiscountGiftBag::xslbLoaded(const ge::Value& data) {
    hasgift = int32Value(field(data, "hasgift"));
    xslb_activity_id = shownText(field(data, "activityid"));
    xslbdataArray.clear();
    for (const ge::ValueMap& entry : giftbag::dictionaries(field(data, "rootlist")))
        xslbdataArray.push_back(GroupModel::groupModelWithDict(entry));
    xslbItemdataArray = giftbag::dictionaries(field(data, "sublist"));
    showLoaded(data, shownText(field(data, "headtitle")));
    mTableview->setHidden(false);
    mTableview->reloadData();
}

// Sets up the single button of tab 2 from the first entry of "rootlist"; further entries are not
// read. zzlb_is_pay records what a tap does: 1 orders, 3 claims, and 0 and 2 do nothing.
void DiscountGiftBag::zzlbLoaded(const ge::Value& data) {
    hasgift = int32Value(field(data, "hasgift"));
    zz_lb_activityid = shownText(field(data, "activityid"));
    auto roots = giftbag::dictionaries(field(data, "rootlist"));
    ge::Value first = roots.empty() ? ge::Value() : ge::Value(roots.front());
    int isbuy = int32Value(field(first, "isbuy"));
    int isreceive = int32Value(field(first, "isreceive"));
    zzlb_goodsid_pay = shownText(field(first, "goodsid"));
    zz_price = shownText(field(first, "price"));
    // Title, touch state and zzlb_is_pay are set together so that what the button says and what
    // zzlbOnclick does cannot drift apart.
    auto set = [&](const char* title, bool enabled, int state) {
        zzlb_btn_pay->setTitle(title);
        zzlb_btn_pay->setUserInteractionEnabled(enabled);
        zzlb_is_pay = state;
    };
    // Nothing is sold without a gift that names its goods and a price.
    const bool sellable = !roots.empty() && !zzlb_goodsid_pay.empty() && ge::Money::priceFromUnitsText(zz_price);
    // Both flags 0 means not yet bought, both 1 means bought and received, and exactly one of them
    // set leaves something to claim. With isbuy = 1 and isreceive = 0, for example, the state
    // becomes 3 and a tap sends the claim. Values other than 0 and 1 match no branch and leave the
    // button as it was.
    if (isbuy == 0 && isreceive == 0) set("购买", sellable, sellable ? 1 : 0);
    else if (isbuy == 1 && isreceive == 1) set("已领取", false, 2);
    else if ((isbuy == 1 && isreceive == 0) || (isbuy == 0 && isreceive == 1)) set("一键领取", true, 3);
    zzlb_btn_pay->setHidden(false);
    zzlbItemdataArray = giftbag::dictionaries(field(data, "sublist"));
    mCollectionView->reloadData();
    showLoaded(data, shownText(field(data, "headtitle")));
}

void DiscountGiftBag::xglbLoaded(const ge::Value& data) {
    // A refused load may have hidden the list while this tab stayed selected, so success has to
    // show it again.
    mTableview->setHidden(false);
    xglbmdataArray = giftbag::dictionaries(field(data, "activity_list"));
    hasgift = int32Value(field(data, "is_receive"));
    showLoaded(data, shownText(field(data, "name")));
    mTableview->reloadData();
}

void DiscountGiftBag::xglbFailed(const ge::Value& reply) {
    mTableview->setHidden(true);
    loadFailed(reply);
}

// The activity id is kept for the dialogs opened later, and "click_num" goes into the counter
// label from which clicksLeft takes it. A new load therefore also changes how many taps the store
// allows.
void DiscountGiftBag::wxscLoaded(const ge::Value& data) {
    mActivity_id = shownText(field(data, "activity_id"));
    hasgift = int32Value(field(data, "hasgift"));
    wxscdataArray = giftbag::dictionaries(field(data, "show"));
    wxsc_t_num->setText(shownText(field(data, "click_num")));
    mCollectionView->reloadData();
    showLoaded(data, "无限刷充");
}

void DiscountGiftBag::wxscFailed(const ge::Value& reply) {
    loadFailed(reply);
    mCollectionView->reloadData();
}

// The claim is made for the tab shown at the moment of the tap. The hold travels through
// receiveFreeGift into send, which ends it on success and failure alike, so the box can be tapped
// again after either.
void DiscountGiftBag::rightgiftOnclick() {
    ui::InFlightGuard::HoldPtr hold = _claimingFree.begin();
    if (!hold) return;  // the claim already sent has not been answered
    receiveFreeGift(activityType(title_itempost), std::move(hold));
}

// Sent with tab 0, so the reward dialog opens even if the user has moved to another tab by then.
// No failure handler is passed: a refused claim releases the hold and changes nothing on screen.
void DiscountGiftBag::receiveFreeGift(int acttype, ui::InFlightGuard::HoldPtr hold) {
    ge::ValueMap parameters{{"acttype", ge::Value(acttype)}};
    addStored(parameters, {"server_id", "server_name", "role_id", "role_name", "role_balance", "role_level",
                           "vip_level", "party_name"});
    send("/v1/game/receiveFreeGift?", parameters, 0, &DiscountGiftBag::claimed, nullptr, std::move(hold));
}

void DiscountGiftBag::getzzlbDatalingqu(ui::InFlightGuard::HoldPtr hold) {
    // The id text is turned into a 32-bit integer and back, so the request carries a plain decimal
    // number. zzlbOnclick does the same with the ids it orders with.
    ge::ValueMap parameters{{"activityid", ge::Value(formatInt(int32Value(ge::Value(zz_lb_activityid))))}};
    ge::Value uid = PreservationData::loadNSStringValueWithKey("uid");
    // The stored key is uid but the request calls it chl_uid, so addStored, which is given one
    // name per value, is not used for it. The parameter is left out when nothing is stored.
    if (!uid.isNull()) parameters["chl_uid"] = uid;
    addStored(parameters, {"server_id", "server_name", "role_id", "role_name", "role_balance", "role_level",
                           "vip_level", "party_name"});
    send("/v1/game/receiveGift?", parameters, 0, &DiscountGiftBag::claimed, nullptr, std::move(hold));
}

// Both kinds of claim, the free gift and the bought one, end here with the goods received, which
// toPop then shows.
void DiscountGiftBag::claimed(const ge::Value& data) {
    PopDateArray = giftbag::dictionaries(field(data, "goodslist"));
    toPop();
}

void DiscountGiftBag::toPop() {
    auto dialog = ui::make<PopDialog>();
    dialog->ItemdataArray = PopDateArray;
    dialog->type = 1;
    dialog->setDelegate(this, _alive);
    sdk_screens::presentOverContext(sdk_screens::topController(), dialog.get());
}

// Reloads the tab shown now, not the one the claim came from, so its gift box and button reflect
// what the server holds after the claim.
void DiscountGiftBag::poptransferData(const std::string&) { loadCurrentTab(); }

// Starts either an order or a claim, depending on the state zzlbLoaded stored. In state 1 the shop
// stays open until the order is answered: a free order goes straight on to the claim, and another
// one starts the payment and closes the shop.
void DiscountGiftBag::zzlbOnclick() {
    if (zzlb_is_pay != 1 && zzlb_is_pay != 3) return;
    // One order or claim at a time: the hold is taken before either goes.
    ui::InFlightGuard::HoldPtr hold = _ordering.begin();
    if (!hold) return;  // the order or claim already sent has not been answered
    if (zzlb_is_pay == 3) {
        getzzlbDatalingqu(std::move(hold));
        return;
    }
    // Keeps the shop alive for the reply, which uses its members in both the free and the paid
    // case.
    ge::RefPtr<DiscountGiftBag> self(this);
    Biz::sharedInstance()->doGiftorider(
        ge::Value(formatInt(int32Value(ge::Value(zz_lb_activityid)))),
        ge::Value(formatInt(int32Value(ge::Value(zzlb_goodsid_pay)))), ge::Value(zz_price), ge::Value(""), nullptr,
        [self, hold](const ge::ValueMap& reply) {
            if (shownText(field(field(ge::Value(reply), "data"), "is_free")) == "1") {
                // Passing on the same hold leaves no gap between order and claim in which a second
                // tap could start another order. send ends it when the claim is answered.
                self->getzzlbDatalingqu(hold);  // a free order: the claim keeps the hold
                return;
            }
            hold->end();
            Biz::sharedInstance()->giftPay(reply);
            self->closeShop();
        },
        [hold](const ge::Value&) { hold->end(); });
}

// The shop closes as soon as the order is sent. This works because the callbacks capture nothing
// from the shop, so the payment can start after it has gone; they must stay free of `this`.
void DiscountGiftBag::xglbBuyItemClick(const std::string& activityId, const std::string& goodsid,
                                       const std::string& aomunt) {
    Biz::sharedInstance()->doGiftorider(ge::Value(activityId), ge::Value(goodsid), ge::Value(aomunt), ge::Value(""),
                                        nullptr, [](const ge::ValueMap& reply) { Biz::sharedInstance()->giftPay(reply); },
                                        [](const ge::Value&) {});
    closeShop();
}

void DiscountGiftBag::invoiceRecordsListCellBtnClick(const std::string& lable01, const std::string& lable02,
                                                     const std::string& lable03, const std::string& subids,
                                                     const std::string& goodsid, const std::string& amount) {
    // The offer is sold only with all three slots filled, so one empty slot stops the order before
    // anything is sent and leaves the shop open. `subids` carries the picked items along with the
    // order.
    if (lable01 == kEmptySlot || lable02 == kEmptySlot || lable03 == kEmptySlot) {
        showAlertControllerWithMessage("必须选择三个道具");
        return;
    }
    Biz::sharedInstance()->doGiftorider(ge::Value(xslb_activity_id), ge::Value(goodsid), ge::Value(amount),
                                        ge::Value(subids), nullptr,
                                        [](const ge::ValueMap& reply) { Biz::sharedInstance()->giftPay(reply); },
                                        [](const ge::Value&) {});
    closeShop();
}

// Runs on the main queue after a payment result. Code 1 reloads the shown tab so that its rows and
// buttons reflect the purchase, tabs 1 and 3 also showing a message; other codes, and tab 4, are
// ignored.
void DiscountGiftBag::creatOrderCallBack(const ge::ValueMap& userInfo) {
    if (int32Value(field(ge::Value(userInfo), "code")) != 1) return;
    switch (title_itempost) {
        case 1:
            ui::Toast::show(kPaidMessage, 1.0);
            getXshdData();
            break;
        case 2: getdatazzlb(); break;
        case 3:
            getdataxglb();
            ui::Toast::show(kPaidMessage, 1.0);
            break;
        default: break;
    }
}

// Two notification objects ask for the store's data again, which refreshes the click counter;
// others are ignored.
void DiscountGiftBag::wxdcnotification(const std::string& object) {
    if (object == "wxdc" || object == "wxdclqdj") getdatawxsc();
}

// Offers the items that can fill one slot of a row. `goodsid` selects items by their parentid,
// `column` is the slot being filled, and column01 to column03 are the goods ids already in the
// slots. The slot number is kept in itempost until transferData receives the pick.
std::vector<ge::ValueMap> DiscountGiftBag::showSelectMenu(int goodsid, int row, int column, int column01,
                                                          int column02, int column03) {
    itempost = column;
    listData.clear();
    if (xslbItemdataArray.empty()) return listData;
    for (const ge::ValueMap& entry : xslbItemdataArray) {
        GroupModel item = GroupModel::groupModelWithDict(entry);
        if (int32Value(item.parentid) != goodsid) continue;
        // Every filled slot is left out (an empty slot reads 0).
        int id = int32Value(item.goodsid);
        // With 12 in the first slot and the other two at 0, item 12 is skipped and item 15 is
        // offered. The test for 0 matters because an item whose id reads 0 would otherwise match
        // the empty slots and vanish.
        if (id != 0 && (id == column01 || id == column02 || id == column03)) continue;
        listData.push_back(entry);
    }
    if (listData.empty()) {
        showAlertControllerWithMessage("没有更多可选道具");
        return listData;
    }
    auto dialog = ui::make<XslbAdditemPopViewController>();
    // The dialog carries the row index, which transferData uses to find the row again. The slot is
    // not passed with it, so itempost must keep its value while the dialog is open.
    dialog->index = row;
    dialog->xslbItemdataArray = listData;
    dialog->root_goodsid = goodsid;
    dialog->setDelegate(this, _alive);
    sdk_screens::presentOverContext(sdk_screens::topController(), dialog.get());
    return listData;
}

// Stores the picked item in the slot itempost names, in the row at `index`. The bounds are checked
// because a load may have replaced the rows with a shorter list while the dialog was open.
void DiscountGiftBag::transferData(const GroupModel& picked, int index) {
    if (index < 0 || size_t(index) >= xslbdataArray.size() || itempost < 1 || itempost > 3) return;
    GroupModel& row = xslbdataArray[size_t(index)];
    row.item_goods_id = picked.goodsid;
    row.item_goods_ico = picked.icon;
    row.item_goods_name = picked.goodsname;
    row.item_goods_num = picked.goodsnum;
    row.item_goods_pooot = itempost;
    // The row keeps every slot's pick, so a later pick does not empty the others.
    GroupModel pick = row;
    // The pick is a copy of the whole row, including the picks already made. Clearing them in the
    // copy keeps picks from nesting inside picks and growing with each choice.
    pick.picks.clear();
    auto& picks = row.picks;
    // A slot has at most one pick, so the old one goes before the new one is added. With picks for
    // slots 1 and 2, choosing again for slot 1 leaves slot 2 and then the new slot 1; the order in
    // the vector is therefore not the slot order.
    picks.erase(std::remove_if(picks.begin(), picks.end(),
                               [&](const GroupModel& kept) { return kept.item_goods_pooot == itempost; }),
                picks.end());
    picks.push_back(pick);
    mTableview->reloadData();
}

// Tabs 1 and 3 report no items, so the hidden grid asks for no cells while they are shown.
size_t DiscountGiftBag::numberOfItems(ui::CollectionView*) {
    return title_itempost == 2 ? zzlbItemdataArray.size() : title_itempost == 4 ? wxscdataArray.size() : 0;
}

ge::RefPtr<ui::ReusableCell> DiscountGiftBag::cellForItem(ui::CollectionView* grid, size_t item) {
    const double W = sdk_screens::screenWidth();
    if (title_itempost == 2 && item < zzlbItemdataArray.size()) {
        ge::RefPtr<ui::ReusableCell> reused = grid->dequeueReusableCell("ZZLBCELL");
        // The cast is unchecked, so a reuse identifier must belong to one cell class only. An
        // empty pool gives null, and a new cell is made for it.
        ge::RefPtr<ZzlbCell> cell(static_cast<ZzlbCell*>(reused.get()));
        if (!cell) cell = ui::make<ZzlbCell>(W);
        cell->setZzlbmodel(GroupModel::groupModelWithDict(zzlbItemdataArray[item]));
        return ge::RefPtr<ui::ReusableCell>(cell.get());
    }
    if (title_itempost == 4 && item < wxscdataArray.size()) {
        ge::RefPtr<ui::ReusableCell> reused = grid->dequeueReusableCell("WXSCELL");
        ge::RefPtr<WxscCell> cell(static_cast<WxscCell*>(reused.get()));
        if (!cell) cell = ui::make<WxscCell>(W);
        cell->setMWxscModel(giftbag::WxscModel::WxscDict(wxscdataArray[item]));
        return ge::RefPtr<ui::ReusableCell>(cell.get());
    }
    return nullptr;
}

size_t DiscountGiftBag::numberOfRows(ui::TableView*) {
    return title_itempost == 1 ? xslbdataArray.size() : xglbmdataArray.size();
}

// The list serves tabs 1 and 3 with different cells, so the height has to follow the same choice
// as cellForRow.
double DiscountGiftBag::heightForRow(ui::TableView*, size_t) { return title_itempost == 1 ? 110 : 140; }

ge::RefPtr<ui::ReusableCell> DiscountGiftBag::cellForRow(ui::TableView* table, size_t row) {
    if (title_itempost != 1) {
        if (row >= xglbmdataArray.size()) return nullptr;
        ge::RefPtr<ui::ReusableCell> reused = table->dequeueReusableCell(XglbCellTableViewCell::kReuseIdentifier);
        ge::RefPtr<XglbCellTableViewCell> cell(static_cast<XglbCellTableViewCell*>(reused.get()));
        if (!cell) cell = ui::make<XglbCellTableViewCell>(sdk_screens::screenWidth());
        const ge::ValueMap& gift = xglbmdataArray[row];
        cell->setBackgroundColor(ui::Color::clear());
        // A reused cell may still be scrolled sideways from its former row, so the offset goes
        // back to the start before new goods are set.
        cell->setCollectionViewOffsetX(0);
        cell->setXglbmodel(giftbag::XglbModel::XglbWithDict(gift));
        cell->delegate = this;
        cell->setItemmodel(giftbag::dictionaries(field(ge::Value(gift), "goods_list")));
        return ge::RefPtr<ui::ReusableCell>(cell.get());
    }
    if (row >= xslbdataArray.size()) return nullptr;
    ge::RefPtr<ui::ReusableCell> reused = table->dequeueReusableCell("mGroupCell");
    ge::RefPtr<GroupCell> cell(static_cast<GroupCell*>(reused.get()));
    if (!cell) cell = ui::make<GroupCell>(sdk_screens::screenWidth());
    cell->delegate = this;
    cell->tableView = table;
    // The model includes the row's picks, which is how a choice stored by transferData reaches the
    // screen after its reload.
    cell->setModel(xslbdataArray[row]);
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

void DiscountGiftBag::invoiceRecordsListCellBtnClick(ui::Button*, const std::string& lable01,
                                                     const std::string& lable02, const std::string& lable03,
                                                     const std::string& subids, const std::string& goodsid,
                                                     const std::string& amount) {
    invoiceRecordsListCellBtnClick(lable01, lable02, lable03, subids, goodsid, amount);
}

// Adapts the cell's wider integer types to the method above. The returned list is dropped, as the
// dialog has already been given it.
void DiscountGiftBag::showSelectMenu(GroupCell*, int32_t goodsid, int64_t row, int64_t column, int64_t column01,
                                     int64_t column02, int64_t column03) {
    showSelectMenu(goodsid, int(row), int(column), int(column01), int(column02), int(column03));
}

void DiscountGiftBag::showAlertControllerWithMessage(const std::string& message) {
    auto* alert = platform::AlertController::create("提示", message);
    alert->addAction({"取消", platform::AlertActionStyle::Default, nullptr});
    presentAlert(alert, true);
}

// Climbs to the controller at the bottom of the presentation chain and dismisses from there, which
// removes the shop together with whatever is presented between or above. If nothing presented the
// shop, root is still `this` and nothing happens.
void DiscountGiftBag::closeShop() {
    ui::ViewController* root = this;
    while (root->presentingViewController()) root = root->presentingViewController();
    if (root != this) root->dismissViewController(true);
}

// --- the infinite-pay store ---------------------------------------------------------

int32_t DiscountGiftBag::clicksLeft() const { return int32Value(ge::Value(wxsc_t_num->text())); }

// Only tab 4's items react, and only those whose click value is 1. The id saved here is the one
// endOfClickWindow later hands to the reward dialog.
void DiscountGiftBag::didSelectItem(ui::CollectionView* grid, size_t item) {
    if (title_itempost != 4 || item >= wxscdataArray.size()) return;
    giftbag::WxscModel tier = giftbag::WxscModel::WxscDict(wxscdataArray[item]);
    ui::ReusableCell* cell = grid->cellForItem(item);
    if (tier.click != 1 || !cell) return;
    click_id = std::to_string(tier.id);
    ge::RefPtr<DiscountGiftBag> self(this);
    // The choice is made after the pulse, so it uses the counter and state as they are 0.2 s after
    // the tap. With no clicks left it offers more time; state 0 opens the start dialog and state 1
    // counts a tap. In state 5 the cell pulses and nothing else follows.
    pulse(cell, [self] {
        if (self->clicksLeft() < 1) self->towxdc();
        else if (self->mWxdcPost == 0) self->toCountDown();
        else if (self->mWxdcPost == 1) self->bjbtn();
    });
}

void DiscountGiftBag::towxdc() {
    auto screen = ui::make<wxdcAddTimeViewController>();
    screen->activity_id = mActivity_id;
    sdk_screens::presentOverContext(sdk_screens::topController(), screen.get());
}

void DiscountGiftBag::toCountDown() {
    auto dialog = ui::make<CountDownViewController>();
    dialog->setDelegate(this, _alive);
    sdk_screens::presentOverContext(sdk_screens::topController(), dialog.get());
}

void DiscountGiftBag::countdownClick(int64_t) {
    // The counter is read again because a reload may have changed it while the dialog was open.
    if (clicksLeft() < 1) towxdc();
    else djs();
}

// Shows six images one second apart and then opens the tapping window. The counter starts at 7 and
// picks image 7 - counter: 7 gives 0, 6 gives 1, down to 2, which gives 5. At 1, six seconds after
// the start, the timer ends and djs2 takes over.
void DiscountGiftBag::djs() {
    // Both timers are tested because a run has two phases. Starting again in either would put two
    // timers on the same counters.
    if (_startCountdown || _clickWindow) return;  // one run at a time
    _startCounter = 7;
    auto step = [this] {
        if (_startCounter >= 2) {
            djs_img->setHidden(false);
            progressView->setHidden(false);
            mWxdcPost = 5;
            djs_img->setImage(ui::Image::named("gm_store_wxsc_" + std::to_string(7 - _startCounter) + ".png").get());
        } else if (_startCounter == 1) {
            if (_startCountdown) _startCountdown->invalidate();
            _startCountdown = nullptr;
            progressView->setHidden(false);
            mWxdcPost = 1;
            djs_img->setHidden(true);
            djs2();
        }
        --_startCounter;
    };
    // The first step runs at once so the first image appears without a second's delay; the timer
    // supplies the later ones.
    step();
    _startCountdown = ui::Timer::scheduled(1.0, true, [step](ui::Timer*) { step(); });
}

// Keeps the window open for five seconds. The immediate step takes the counter from 5 to 4, four
// ticks bring it to 0, and the fifth tick finds 0 and ends the window.
void DiscountGiftBag::djs2() {
    _windowCounter = 5;
    auto step = [this] {
        if (_windowCounter > 0) {
            --_windowCounter;
            return;
        }
        if (_clickWindow) _clickWindow->invalidate();
        _clickWindow = nullptr;
        endOfClickWindow();
    };
    step();
    _clickWindow = ui::Timer::scheduled(1.0, true, [step](ui::Timer*) { step(); });
}

void DiscountGiftBag::bjbtn() {
    if (mWxdcPost != 1) return;
    djs_bj_img->setHidden(false);
    ge::RefPtr<DiscountGiftBag> self(this);
    // _window goes up when a window closes or is stopped. Remembering its value ties this tap to
    // the window it was made in, which the state alone could not do if a new window had opened
    // meanwhile.
    const uint64_t window = _window;
    pulse(djs_bj_img.get(), [self, window] {
        // A pulse that ends after its window closed counts nowhere.
        if (self->_window != window || self->mWxdcPost != 1) return;
        ++self->monclikc_num;
        // Each tap adds a fiftieth, so 50 taps fill the bar. Further taps still raise
        // monclikc_num, the number that is reported; the bar just stays at 1.
        self->progressView->setProgress(std::min(1.0, self->progressView->progress() + 0.02));
    });
}

void DiscountGiftBag::endOfClickWindow() {
    progressView->setProgress(0);
    djs_bj_img->setHidden(true);
    progressView->setHidden(true);
    // Back to idle, so the store can run again in the same shop.
    mWxdcPost = 0;
    ++_window;
    // The dialog gets the tap count as text before the counter is cleared for the next run.
    // Clearing it first would report 0.
    auto dialog = ui::make<GetPropsViewController>();
    dialog->activity_id = mActivity_id;
    dialog->click_id = click_id;
    dialog->click_num = std::to_string(monclikc_num);
    monclikc_num = 0;
    sdk_screens::presentOverContext(sdk_screens::topController(), dialog.get());
}

// Ends a run in either phase without opening the reward dialog. It may be called when nothing
// runs, and then changes nothing.
void DiscountGiftBag::stopStoreTimers() {
    bool stopped = false;
    for (ge::RefPtr<ui::Timer>* timer : {&_startCountdown, &_clickWindow}) {
        if (!*timer) continue;
        (*timer)->invalidate();
        *timer = nullptr;
        stopped = true;
    }
    if (!stopped) return;
    // A run cut short leaves the store idle, its clicks uncounted.
    mWxdcPost = 0;
    monclikc_num = 0;
    // Taps whose pulse is still playing compare this number and drop out, so they cannot add to
    // the next run's count.
    ++_window;
    // The destructor comes through here too, and the image is null if the view was never loaded.
    if (djs_img) djs_img->setHidden(true);
}

void DiscountGiftBag::viewDidDisappear(bool) {
    // The timers go on while isOnScreen() still holds, so a disappearance alone does not end a
    // run.
    if (!isOnScreen()) stopStoreTimers();
}

// Opens the shop the first time this controller appears. It appears again when the shop is
// dismissed, and without _opened that would open the shop anew each time the user closed it.
void taController::viewDidAppear(bool) {
    if (_opened) return;
    _opened = true;
    auto shop = ui::make<DiscountGiftBag>();
    presentViewController(shop.get(), true);
}

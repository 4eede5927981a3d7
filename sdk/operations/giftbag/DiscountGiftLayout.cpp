/*
 * Shows a gift shop with three tabs over one shared panel area and turns its taps into server
 * requests and orders. A tab's tap stores its number in title_itempost and posts a load; send()
 * compares that number again when the reply arrives, and the tab's handler then fills the records
 * and reloads the list that is drawn from them. Picks for a timed gift are kept in that row's
 * record, so they outlive the cell showing them. Payment results come back as a notification and
 * are applied to the tab shown at that moment. The views built in viewDidLoad must exist before a
 * tab is chosen or a reply is handled, since both use them unchecked.
 */
#include "operations/giftbag/DiscountGiftLayout.h"

#include <algorithm>
#include <random>

#include "app/NotificationCenter.h"
#include "foundation/MainQueue.h"
#include "operations/core/PreservationData.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/giftbag/ShopViews.h"
#include "operations/facade/StatisticsSDKAPI.h"
#include "operations/pay/Biz.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Layout.h"
#include "views/Toast.h"

using giftbag::addStored;
using giftbag::field;
using giftbag::GroupModel;
using giftbag::int32Value;
using giftbag::shownText;

namespace {

constexpr const char* kPaidMessage = "购买成功，请到邮件查收！";
constexpr const char* kPaymentFailed = "玩家充值失败";
constexpr const char* kNoMoreProps = "没有更多可选道具！";
constexpr const char* kThreeProps = "必须选择三个道具！";
// tabButton() picks between these two pictures for a tab's first look and selectTab() for each
// later one, so both must use the same pair.
constexpr const char* kTabChecked = "gm_super_discount_common_button_checked.png";
constexpr const char* kTabUnchecked = "gm_super_discount_common_button_unchecked.png";
const ui::Color kTabIdle{0.4, 0.6, 0.6, 1};
const ui::Color kMarkBlue{110 / 255.0, 217 / 255.0, 1, 1};

// Whether a timed gift's record holds a pick for slot `slot`.
bool slotFilled(const GroupModel& record, int slot) {
    // Without a picks list the record can name one slot at most, through its own item_goods_pooot.
    // With item_goods_pooot 2, slot 2 reads as filled and slots 1 and 3 as empty.
    if (record.picks.empty()) return record.item_goods_pooot == slot;
    return std::any_of(record.picks.begin(), record.picks.end(),
                       [slot](const GroupModel& pick) { return pick.item_goods_pooot == slot; });
}

// Replaces what a reused cell's subview was constrained to.
ui::ConstraintMaker remake(ui::View* view) {
    // The clear has to come first: a cell is laid out again on each reuse, and the new constraints
    // would otherwise pile up on those of its earlier row.
    view->constraints().clear();
    return ui::constrain(view);
}

// Builds a tab button in its first look. The chosen one starts with black text and the checked
// picture, which has to agree with the tab number that viewDidLoad sets.
ge::RefPtr<ui::Button> tabButton(const char* title, bool chosen) {
    auto button = ui::Button::create();
    button->setTitle(title);
    button->titleLabel()->setFont(sdk_screens::helveticaBold(15));
    button->setImage(ui::Image::named(chosen ? kTabChecked : kTabUnchecked).get());
    button->setTitleColor(chosen ? ui::Color::black() : kTabIdle);
    return button;
}

}  // namespace

// The flag is shared, not a plain member, so that queued work and cell callbacks can hold it
// weakly and test it after the shop itself is gone.
DiscountGiftLayout::DiscountGiftLayout() : _alive(std::make_shared<bool>(true)) {}

// The flag falls before anything else is torn down, so work already waiting on the main queue
// finds it false, or finds no flag at all, and does not touch the shop.
DiscountGiftLayout::~DiscountGiftLayout() {
    *_alive = false;
    // A shop whose view never loaded has registered no observer and has nothing to remove.
    if (_observing) platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Builds the frame, the tab buttons and the three panels, then asks for the first tab's data. The
// parts shared by all tabs come first because the panels and their lists are constrained to them.
void DiscountGiftLayout::viewDidLoad() {
    const double W = sdk_screens::screenWidth(), H = sdk_screens::screenHeight();
    ui::View* root = view();
    root->setFrame({0, 0, W, H});

    rootView = ui::View::create();
    rootView->setAccessibilityId("rootView");
    rootViewImg = ui::View::create();
    rootViewImg->layer().contents = ui::Image::named("gm_super_discount_bg.png");
    rootViewImg->setClipsToBounds(true);
    XslbBtn = tabButton("限时礼包", true);
    ZzlbBtn = tabButton("赞助礼包", false);
    XglbBtn = tabButton("限购礼包", false);
    rootColse = ui::ImageView::create(ui::Image::named("gm_resource_reward_close.png").get());
    rootColse->setUserInteractionEnabled(true);
    rootColse->setAccessibilityId("rootColse");
    rootGiftImge = ui::ImageView::create(ui::Image::named("gm_store_box.png").get());
    rootGiftImge->setUserInteractionEnabled(true);
    rootGiftImge->setClipsToBounds(true);
    rootGiftImge->setAccessibilityId("rootGiftImge");
    root->addSubview(rootView.get());
    root->addSubview(rootGiftImge.get());
    for (ui::View* v : {rootViewImg.get(), static_cast<ui::View*>(XslbBtn.get()), static_cast<ui::View*>(ZzlbBtn.get()),
                        static_cast<ui::View*>(XglbBtn.get()), static_cast<ui::View*>(rootColse.get())})
        rootView->addSubview(v);
    // The three panels lie in one place; the chosen tab's is shown.
    SdkxslbView = ui::View::create();
    SdkzzlbView = ui::View::create();
    SdkxglbView = ui::View::create();
    // The timed-gift panel stays visible, matching the first tab button, which is created as
    // chosen; selectTab() moves this state later.
    SdkzzlbView->setHidden(true);
    SdkxglbView->setHidden(true);
    rootViewImg->addSubview(SdkzzlbView.get());
    rootViewImg->addSubview(SdkxglbView.get());
    rootViewImg->addSubview(SdkxslbView.get());

    // A width of exactly 667 still counts as narrow and gets side margins of 20 and 50; anything
    // wider gets 100 and 80.
    const bool wide = W > 667;
    ui::constrain(rootView.get()).size(W - W / 5, H).left(root, wide ? 100 : 20).right(root, wide ? -80 : -50);
    ui::constrain(rootViewImg.get())
        .size(W - W / 5, H)
        .left(rootView.get(), 80)
        .right(rootView.get(), wide ? -20 : 0)
        .top(rootView.get(), 20);
    // The three buttons are 60 high and start 65 apart, at 80, 145 and 210, which leaves a gap of
    // 5 between them.
    ui::constrain(XslbBtn.get()).size(120, 60).top(rootView.get(), 80);
    ui::constrain(ZzlbBtn.get()).size(120, 60).top(rootView.get(), 145);
    ui::constrain(XglbBtn.get()).size(120, 60).top(rootView.get(), 210);
    ui::constrain(rootColse.get()).size(45, 45).right(rootView.get(), -10).top(rootView.get(), 30);
    for (ui::View* panel : {SdkxslbView.get(), SdkzzlbView.get(), SdkxglbView.get()}) {
        ui::constrain(panel)
            .size(W, H)
            .left(rootViewImg.get(), 40)
            .right(rootView.get(), -40)
            .top(rootViewImg.get(), 60)
            .bottom(rootView.get(), -5);
    }
    ui::constrain(rootGiftImge.get()).size(50, 50).right(rootView.get(), 10).bottom(root);

    rootGiftImge->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { rightgiftOnclick(); }).get());
    rootColse->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { choseImage(); }).get());
    isButtonOnliction();

    // This must be set before the first request goes out: send() drops a tab's reply when its
    // number differs from title_itempost.
    title_itempost = 1;
    // The facade may post the payment result from another thread: the shop
    // reads it on the main queue, if it is still there.
    std::weak_ptr<bool> alive = _alive;
    // The liveness flag is tested inside the queued step, not when the notification arrives,
    // because the shop can go away between the two.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, sdk_notifications::kCreatOrderCallBack, [this, alive](const platform::Notification& n) {
            // The notification is only a reference here, so its user info is copied for the queued
            // step, which runs after this callback may have returned.
            ge::ValueMap userInfo = n.userInfo;
            platform::MainQueue::shared().async([this, alive, userInfo] {
                if (auto live = alive.lock(); live && *live) creatOrderCallBack(userInfo);
            });
        });
    // Tells the destructor that there is an observer to remove.
    _observing = true;

    // The timed-gift table has to exist before its data is asked for, as xslbLoaded() writes
    // straight into its labels and reloads it. The other two panels must be ready by the end of
    // this method, because selectTab() uses the sponsor grid and all three panels on each tap.
    initXslbView();
    getHttpData();
    initZzzlbView();
    initXglbView();
    root->layoutIfNeeded();
}

// Each button goes through its own one-line method to selectTab(), so the tab numbers 1 to 3 are
// fixed there and not in these callbacks.
void DiscountGiftLayout::isButtonOnliction() {
    XslbBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { XslbBtn_onclick(); });
    ZzlbBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { ZzlbBtn_onclick(); });
    XglbBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { XglbBtn_onclick(); });
}

// Builds the heading that the three panels have in common. Panel holds pointers to the caller's
// members, and the new views are stored through them, so the caller can use its own members once
// this returns. The panel itself must already exist.
void DiscountGiftLayout::buildPanel(const Panel& parts, const char* title, const char* info, bool introBelowBar) {
    const double W = sdk_screens::screenWidth();
    ui::View* panel = parts.panel->get();
    *parts.bar = ui::View::create();
    *parts.mark = ui::View::create();
    (*parts.mark)->setBackgroundColor(kMarkBlue);
    *parts.title = ui::Label::create();
    (*parts.title)->setFont(sdk_screens::helveticaBold(18));
    (*parts.title)->setText(title);
    *parts.line = ui::Label::create();
    (*parts.line)->setBackgroundColor(kMarkBlue);
    *parts.info = ui::Label::create();
    (*parts.info)->setFont(ui::Font::system(14));
    (*parts.info)->setNumberOfLines(0);
    (*parts.info)->setTextColor(ui::Color::black());
    (*parts.info)->setText(info);
    // Raw pointers are taken from here on, after the members have been filled; taken earlier they
    // would be null.
    ui::View* bar = parts.bar->get();
    bar->addSubview(parts.mark->get());
    bar->addSubview(parts.title->get());
    bar->addSubview(parts.line->get());
    panel->addSubview(bar);
    // The intro is a child of the panel and not of the bar, so a long text can grow downwards
    // without being tied to the bar's height of 40.
    panel->addSubview(parts.info->get());

    ui::constrain(bar).size(W, 40).left(panel, 10).right(rootView.get(), -40).top(panel);
    ui::constrain(parts.mark->get()).size(5, 30).top(bar, 5);
    ui::constrain(parts.title->get()).size(W, 20).left(bar, 15).top(bar, 10);
    ui::constrain(parts.line->get()).size(120, 2).left(bar, 10).top(bar, 35);
    // The intro's top depends on introBelowBar. The mark starts at 5 and is 30 high, so below it
    // the text begins at 5 + 30 + 10 = 45 from the bar's top; below the bar itself it begins at 40
    // + 10 = 50.
    ui::constrain(parts.info->get())
        .left(bar, 10)
        .right(bar, -10)
        .topBelow(introBelowBar ? bar : parts.mark->get(), 10);
}

// Hangs a list between the intro and the panel's bottom. Its top follows the intro, whose line
// count is unlimited, so a longer text from the server pushes the list down instead of running
// under it. bottomInset is passed as a positive distance and negated here.
void DiscountGiftLayout::placeList(ui::View* list, ui::View* panel, ui::View* bar, ui::View* info,
                                   double bottomInset) {
    panel->addSubview(list);
    ui::constrain(list).left(bar, 10).right(bar, -15).topBelow(info, 5).bottom(panel, -bottomInset);
}

// The heading texts given here stand until xslbLoaded() replaces them with the reply's headtitle
// and intro. The table has no rows before that, because its record list is still empty.
void DiscountGiftLayout::initXslbView() {
    buildPanel({&SdkxslbView, &titleLaytout, &titleRightView, &xslbTitle, &titleLinkView, &xslbInfo}, "限时礼包",
               "限时礼包限时礼包限时礼包限时礼包限时礼包限时礼包限时礼", false);
    xslbTitle->setTextColor(ui::Color::black());
    xslbTableView = ui::TableView::create();
    xslbTableView->setAccessibilityId("xslbTableView");
    xslbTableView->setDataSource(this);
    placeList(xslbTableView.get(), SdkxslbView.get(), titleLaytout.get(), xslbInfo.get(), 10);
}

void DiscountGiftLayout::initZzzlbView() {
    const double W = sdk_screens::screenWidth(), H = sdk_screens::screenHeight();
    buildPanel({&SdkzzlbView, &ZzlbtitleLaytout, &ZzlbtitleRightView, &ZzlbxslbTitle, &ZzlbtitleLinkView,
                &ZzlbxslbInfo},
               "赞助礼包", "限赞助礼包赞助礼包赞助礼包赞助礼包赞助礼包赞助礼包赞助礼包", false);
    ZzlbxslbTitle->setTextColor(ui::Color::black());
    ZzlbLqBtn = ui::Button::create();
    // Registering the button with the guard ties it to the hold that zzlbOnclick() takes for an
    // order or claim.
    _ordering.addButton(ZzlbLqBtn.get());
    ZzlbLqBtn->setTitle("购买领取");
    ZzlbLqBtn->titleLabel()->setFont(ui::Font::system(13));
    ZzlbLqBtn->setTitleColor(ui::Color::white(1));
    std::random_device seed;
    std::uniform_int_distribution<int> channel(0, 255);
    // Each colour channel is drawn separately from 0 to 255 and scaled to the range 0 to 1, so 51
    // becomes 0.2. The button's colour therefore differs from one shop to the next.
    ZzlbLqBtn->setBackgroundColor(ui::Color::rgba(channel(seed) / 255.0, channel(seed) / 255.0, channel(seed) / 255.0));
    ZzlbLqBtn->layer().cornerRadius = 10;
    ZzlbLqBtn->setAccessibilityId("ZzlbLqBtn");
    ZzlbLqBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { zzlbOnclick(); });
    ZzlbtitleLaytout->addSubview(ZzlbLqBtn.get());
    ui::constrain(ZzlbLqBtn.get()).size(80, 30).right(ZzlbtitleLaytout.get(), -10);

    // The lower bound of 0 keeps a small screen from giving a negative size: at a height of 320,
    // 320 - 340 = -20 becomes 0.
    ZzzlbCollectionView = ui::CollectionView::create({25, 190, std::max(0.0, W - 45), std::max(0.0, H - 340)});
    ZzzlbCollectionView->setAccessibilityId("ZzzlbCollectionView");
    ui::FlowLayout grid;
    grid.minimumLineSpacing = 10;
    grid.minimumInteritemSpacing = 0;
    grid.insetTop = grid.insetLeft = grid.insetBottom = grid.insetRight = 5;
    ZzzlbCollectionView->setLayout(grid);
    ZzzlbCollectionView->setDataSource(this);
    // The grid has its own hidden state besides its panel's. selectTab() sets both, so a change to
    // one must keep the other in step.
    ZzzlbCollectionView->setHidden(true);
    placeList(ZzzlbCollectionView.get(), SdkzzlbView.get(), ZzlbtitleLaytout.get(), ZzlbxslbInfo.get(), 5);
}

// Passes true for introBelowBar, unlike the other two panels, so its intro and the table under it
// start 5 lower.
void DiscountGiftLayout::initXglbView() {
    buildPanel({&SdkxglbView, &XglbtitleLaytout, &XglbtitleRightView, &XglbxslbTitle, &XglbtitleLinkView,
                &XglbxslbInfo},
               "限购礼包", "限购礼包限购礼包限购礼包限购礼包限购礼包限购礼包限购礼包限购礼包", true);
    XglbTableView = ui::TableView::create();
    XglbTableView->setAccessibilityId("XglbTableView");
    XglbTableView->setDataSource(this);
    placeList(XglbTableView.get(), SdkxglbView.get(), XglbtitleLaytout.get(), XglbxslbInfo.get(), 5);
}

// --- tabs -----------------------------------------------------------------------------

void DiscountGiftLayout::selectTab(int tab) {
    // The order of both arrays is the tab numbering: index i belongs to tab i + 1. The loops below
    // depend on it for the picture, the colour and the visible panel.
    ui::Button* buttons[] = {XslbBtn.get(), ZzlbBtn.get(), XglbBtn.get()};
    ui::View* panels[] = {SdkxslbView.get(), SdkzzlbView.get(), SdkxglbView.get()};
    // Set before any load, so that the new request's reply is accepted and a reply still under way
    // for the previous tab is dropped. Choosing the tab already shown is not filtered out; it
    // loads that tab again.
    title_itempost = tab;
    for (int i = 0; i < 3; ++i) buttons[i]->setImage(ui::Image::named(i + 1 == tab ? kTabChecked : kTabUnchecked).get());
    if (tab == 1) getHttpData();  // tab 1 asks before it changes its looks
    for (int i = 0; i < 3; ++i) buttons[i]->setTitleColor(i + 1 == tab ? ui::Color::black() : kTabIdle);
    ZzzlbCollectionView->setHidden(tab != 2);
    for (int i = 0; i < 3; ++i) panels[i]->setHidden(i + 1 != tab);
    if (tab == 2) getDataZzlb();
    if (tab == 3) getdataxglb();
}

void DiscountGiftLayout::XslbBtn_onclick() { selectTab(1); }
void DiscountGiftLayout::ZzlbBtn_onclick() { selectTab(2); }
void DiscountGiftLayout::XglbBtn_onclick() { selectTab(3); }

// Reloads the data of the shown tab without touching buttons or panels, for use after a dialog
// closes.
void DiscountGiftLayout::loadCurrentTab() {
    switch (title_itempost) {
        case 1: getHttpData(); break;
        case 2: getDataZzlb(); break;
        case 3: getdataxglb(); break;
        default: break;
    }
}

// --- requests -------------------------------------------------------------------------

void DiscountGiftLayout::send(const std::string& path, const ge::ValueMap& parameters, int tab, ReplyHandler handler,
                              ui::InFlightGuard::HoldPtr hold) {
    // The reply callback holds a counted reference, so the shop stays in existence until the
    // request is answered and the handler can be called on it without a liveness check.
    ge::RefPtr<DiscountGiftLayout> self(this);
    TKNetWorkManager::shareManager()->post(
        path, parameters, this,
        [self, tab, handler, hold](const ge::Value& reply) {
            // The hold ends before the tab and code checks. Were it ended after them, a reply
            // dropped because the user changed tabs would leave its button blocked.
            if (hold) hold->end();
            // With tab 0 this check is skipped, which the claims use. A load sent for tab 1 while
            // tab 3 is now shown stops here, and no records change.
            if (tab != 0 && self->title_itempost != tab) return;  // a late reply of a tab no longer shown
            // The code is compared as text. With any other code the handler is not called, so the
            // tab keeps the records and texts it had.
            if (shownText(field(reply, "code")) == "1") (self.get()->*handler)(field(reply, "data"));
        },
        [hold](const ge::Value&) {
            // A failed request changes nothing on screen, but it must release the hold so that the
            // next tap can send again.
            if (hold) hold->end();
        });
}

void DiscountGiftLayout::getHttpData() {
    ge::ValueMap parameters{{"acttype", ge::Value(1)}};
    addStored(parameters, {"server_id"});
    send("/v1/game/timeactinfo?", parameters, 1, &DiscountGiftLayout::xslbLoaded);
}

void DiscountGiftLayout::getDataZzlb() {
    ge::ValueMap parameters{{"acttype", ge::Value(2)}};
    addStored(parameters, {"server_id"});
    send("/v1/game/sponsoractinfo?", parameters, 2, &DiscountGiftLayout::zzlbLoaded);
}

// The third tab is activity type 10 for the server, not 3; rightgiftOnclick() uses the same number
// for this tab's free gift.
void DiscountGiftLayout::getdataxglb() {
    ge::ValueMap parameters{{"acttype", ge::Value(10)}};
    addStored(parameters, {"server_id"});
    send("/v1/game/purchaseLimitActList?", parameters, 3, &DiscountGiftLayout::xglbLoaded);
}

// Sent with tab 0, so the reward dialog opens even if the user has moved to another tab in the
// meantime. The hold is handed on to send(), which ends it when the answer comes.
void DiscountGiftLayout::receiveFreeGift(int acttype, ui::InFlightGuard::HoldPtr hold) {
    ge::ValueMap parameters{{"acttype", ge::Value(acttype)}};
    addStored(parameters, {"server_id", "server_name", "role_id", "role_name", "role_balance", "role_level",
                           "vip_level", "party_name"});
    send("/v1/game/receiveFreeGift?", parameters, 0, &DiscountGiftLayout::claimed, std::move(hold));
}

// Used for a purchased sponsor gift, for a free order and after a payment. The hold may be null,
// as send() tests it before ending it.
void DiscountGiftLayout::getzzlbDatalingqu(ui::InFlightGuard::HoldPtr hold) {
    ge::ValueMap parameters{{"activityid", ge::Value(std::to_string(int32Value(ge::Value(zz_lb_activityid))))}};
    ge::Value uid = PreservationData::loadNSStringValueWithKey("uid");
    // Without a stored uid the parameter is left out altogether rather than sent as a null value.
    if (!uid.isNull()) parameters["chl_uid"] = uid;
    addStored(parameters, {"server_id", "server_name", "role_id", "role_name", "role_balance", "role_level",
                           "vip_level", "party_name"});
    send("/v1/game/receiveGift?", parameters, 0, &DiscountGiftLayout::claimed, std::move(hold));
}

// Value 1 shows one picture and turns clipping on; every other value shows the second picture
// unclipped. hasgift is shared by the three tabs, so the box follows whichever reply was applied
// last.
void DiscountGiftLayout::setGiftBox() {
    rootGiftImge->setImage(ui::Image::named(hasgift == 1 ? "gm_store_box.png" : "gm_store_box1.png").get());
    rootGiftImge->setClipsToBounds(hasgift == 1);
}

// Replaces everything the first tab shows. The records are built anew from the reply, so picks
// that pickFor() stored in the old ones are gone after a reload.
void DiscountGiftLayout::xslbLoaded(const ge::Value& data) {
    xslbdataArray.clear();
    for (const ge::ValueMap& entry : giftbag::dictionaries(field(data, "rootlist")))
        xslbdataArray.push_back(GroupModel::groupModelWithDict(entry));
    xslb_activity_id = shownText(field(data, "activityid"));
    hasgift = int32Value(field(data, "hasgift"));
    setGiftBox();
    xslbTitle->setText(shownText(field(data, "headtitle")));
    xslbInfo->setText(shownText(field(data, "intro")));
    // These are the candidates for all gifts together; showSelectMenu() later filters them by
    // parent gift.
    xslbItemdataArray = giftbag::dictionaries(field(data, "sublist"));
    // The reload comes after the records are complete, because the table asks numberOfRows() and
    // cellForRow() for them.
    xslbTableView->reloadData();
}

// Fills the sponsor grid and decides what its button does. The first record of rootlist alone sets
// the goods id, the price and the button's state; sublist supplies the grid.
void DiscountGiftLayout::zzlbLoaded(const ge::Value& data) {
    zzlbItemdataArray = giftbag::dictionaries(field(data, "sublist"));
    view()->layoutIfNeeded();  // the items take a third of the panel's width
    // The present layout is read, changed and set back, so the spacing and insets given when the
    // grid was built are kept and only the item size changes.
    ui::FlowLayout grid = ZzzlbCollectionView->layout();
    grid.itemSize = sponsorItemSize();
    ZzzlbCollectionView->setLayout(grid);
    ZzzlbCollectionView->reloadData();
    zz_lb_activityid = shownText(field(data, "activityid"));
    auto roots = giftbag::dictionaries(field(data, "rootlist"));
    ZzlbxslbTitle->setText(shownText(field(data, "headtitle")));
    ZzlbxslbInfo->setText(shownText(field(data, "intro")));
    hasgift = int32Value(field(data, "hasgift"));
    setGiftBox();
    if (roots.empty()) {
        // No sponsor gift to buy or claim: the button does nothing.
        zzlb_is_pay = 0;
        ZzlbLqBtn->setUserInteractionEnabled(false);
        // The goods id and price of an earlier reply may remain set here, but zzlbOnclick()
        // returns at state 0 before it reads them.
        return;
    }
    ge::Value first(roots.front());
    const int isbuy = int32Value(field(first, "isbuy")), isreceive = int32Value(field(first, "isreceive"));
    zzlb_goodsid_pay = shownText(field(first, "goodsid"));
    zz_price = shownText(field(first, "price"));
    // Title, touch state and zzlb_is_pay are set together so that the text on the button cannot
    // drift from the action behind it.
    auto set = [&](const char* title, bool enabled, int state) {
        ZzlbLqBtn->setTitle(title);
        ZzlbLqBtn->setUserInteractionEnabled(enabled);
        zzlb_is_pay = state;
    };
    // State 1 makes a tap place an order and state 3 makes it claim. For example, isbuy 1 with
    // isreceive 0 means paid but not yet collected, so the button becomes a claim button; isbuy 1
    // with isreceive 1 is finished and turns touches off. A pair that matches no branch leaves the
    // button as it was.
    if (isbuy == 0 && isreceive == 0) set("购买领取", true, 1);
    else if (isbuy == 1 && isreceive == 1) set("已领取", false, 2);
    else if (isbuy == 1 && isreceive == 0) set("一键领取", true, 3);
    else if (isreceive == 1) set("已领取", false, 3);
}

// This reply names its fields differently from the other two: the title is in name, the goods list
// in activity_list and the gift flag in is_receive.
void DiscountGiftLayout::xglbLoaded(const ge::Value& data) {
    xglbmdataArray = giftbag::dictionaries(field(data, "activity_list"));
    XglbxslbTitle->setText(shownText(field(data, "name")));
    XglbxslbInfo->setText(shownText(field(data, "intro")));
    XglbTableView->reloadData();
    hasgift = int32Value(field(data, "is_receive"));
    setGiftBox();
}

// The reward list is stored before the dialog is made, since toPop(1) copies it from PopDateArray.
// When the dialog closes, poptransferData() loads the tab again, which brings the gift box and
// button up to date.
void DiscountGiftLayout::claimed(const ge::Value& data) {
    PopDateArray = giftbag::dictionaries(field(data, "goodslist"));
    toPop(1);
}

void DiscountGiftLayout::rightgiftOnclick() {
    static const int types[] = {1, 2, 10};
    // Keeps the index below within the three entries: tab 3 reads types[2], which is 10, while a 0
    // or a 4 would read outside the array.
    if (title_itempost < 1 || title_itempost > 3) return;
    // begin() gives no hold while an earlier claim is unanswered, so quick repeated taps send one
    // request.
    ui::InFlightGuard::HoldPtr hold = _claimingFree.begin();
    if (!hold) return;  // the claim already sent has not been answered
    receiveFreeGift(types[title_itempost - 1], std::move(hold));
}

void DiscountGiftLayout::choseImage() { closeShop(); }

// --- orders ---------------------------------------------------------------------------

void DiscountGiftLayout::zzlbOnclick() {
    // States 0 and 2 have nothing to order or claim, so a tap ends here without taking a hold.
    if (zzlb_is_pay != 1 && zzlb_is_pay != 3) return;
    // One order or claim at a time: the hold is taken before either goes.
    ui::InFlightGuard::HoldPtr hold = _ordering.begin();
    if (!hold) return;  // the order or claim already sent has not been answered
    if (zzlb_is_pay == 3) {
        // The hold moves on with the claim. Ending it here would allow a second claim before the
        // first is answered.
        getzzlbDatalingqu(std::move(hold));
        return;
    }
    // The order's callback keeps the shop in existence, because it may still have to send the
    // claim or close the shop long after the tap.
    ge::RefPtr<DiscountGiftLayout> self(this);
    Biz::sharedInstance()->doGiftorider(
        ge::Value(std::to_string(int32Value(ge::Value(zz_lb_activityid)))),
        ge::Value(std::to_string(int32Value(ge::Value(zzlb_goodsid_pay)))), ge::Value(zz_price), ge::Value(""),
        nullptr,
        [self, hold](const ge::ValueMap& reply) {
            // A free order involves no payment, so it goes straight on to the claim and the shop
            // stays open for the reward dialog. The hold is passed along unended and covers both
            // requests as one.
            if (shownText(field(field(ge::Value(reply), "data"), "is_free")) == "1") {
                self->getzzlbDatalingqu(hold);  // a free order: the claim keeps the hold
                return;
            }
            // For an order that costs money the hold's work ends with the order's reply; the
            // payment starts next and the shop closes. Its result comes back separately through
            // creatOrderCallBack().
            hold->end();
            Biz::sharedInstance()->giftPay(reply);
            self->closeShop();
        },
        [hold](const ge::Value&) { hold->end(); });
}

void DiscountGiftLayout::xglbBuyItemClick(const std::string& activityId, const std::string& goodsid,
                                          const std::string& aomunt) {
    // The callbacks capture nothing from the shop, so the payment can start although the shop is
    // closed right after this call, before the order is answered.
    Biz::sharedInstance()->doGiftorider(ge::Value(activityId), ge::Value(goodsid), ge::Value(aomunt), ge::Value(""),
                                        nullptr, [](const ge::ValueMap& reply) { Biz::sharedInstance()->giftPay(reply); },
                                        [](const ge::Value&) {});
    closeShop();
}

void DiscountGiftLayout::invoiceRecordsListCellBtnClick(ui::Button* sender, const std::string& lable01,
                                                        const std::string& lable02, const std::string& lable03,
                                                        const std::string& subids, const std::string& goodsid,
                                                        const std::string& amount) {
    // A slot is empty when its row holds no pick for it (a prop may be
    // named like the placeholder); without the row, by the placeholder.
    GroupCell* cell = nullptr;
    // Climbs from the tapped button through its parents to the cell around it. A null sender, or
    // one outside such a cell, leaves cell null and selects the placeholder test.
    for (ui::View* v = sender; v && !cell; v = v->superview()) cell = dynamic_cast<GroupCell*>(v);
    // With a cell, the three texts are not consulted. Picks for slots 1 and 3 alone make
    // slotFilled() false for slot 2, so the order is refused with a message.
    bool missing = cell ? !(slotFilled(cell->model(), 1) && slotFilled(cell->model(), 2) && slotFilled(cell->model(), 3))
                        : (lable01 == kEmptySlot || lable02 == kEmptySlot || lable03 == kEmptySlot);
    if (missing) {
        ui::Toast::show(kThreeProps, 1.0);
        return;
    }
    // The activity id comes from the last timed-gift reply, while the goods id, price and chosen
    // items are passed in by the row.
    Biz::sharedInstance()->doGiftorider(ge::Value(xslb_activity_id), ge::Value(goodsid), ge::Value(amount),
                                        ge::Value(subids), nullptr,
                                        [](const ge::ValueMap& reply) { Biz::sharedInstance()->giftPay(reply); },
                                        [](const ge::Value&) {});
    closeShop();
}

// Acts on the tab shown when the result arrives. Tabs 1 and 3 announce the purchase and load
// again; tab 2 claims the paid gift, and its reward dialog takes the place of the message.
void DiscountGiftLayout::creatOrderCallBack(const ge::ValueMap& userInfo) {
    if (int32Value(field(ge::Value(userInfo), "code")) != 1) {
        ui::Toast::show(kPaymentFailed, 1.0);
        return;
    }
    switch (title_itempost) {
        case 1:
            getHttpData();
            ui::Toast::show(kPaidMessage, 1.0);
            break;
        // begin() can return no hold here if one is still running; the claim is sent all the same,
        // since send() accepts a null hold.
        case 2: getzzlbDatalingqu(_ordering.begin()); break;  // paid: the claim goes (a held button stays off)
        case 3:
            ui::Toast::show(kPaidMessage, 1.0);
            getdataxglb();
            break;
        default: break;
    }
}

// Walks down the chain of presenters to the one at the bottom and dismisses from there, so dialogs
// lying over the shop go with it. For a host that presented the shop, which presented a dialog,
// the walk from the shop ends at the host.
void DiscountGiftLayout::closeShop() {
    ui::ViewController* root = this;
    while (root->presentingViewController()) root = root->presentingViewController();
    // A shop that nobody presented is its own root, and there is nothing to dismiss.
    if (root != this) root->dismissViewController(true);
}

// --- picks and dialogs ------------------------------------------------------------------

void DiscountGiftLayout::showSelectMenu(GroupCell*, int32_t goodsid, int64_t row, int64_t column, int64_t column01,
                                        int64_t column02, int64_t column03) {
    // The slot number is kept here because the dialog's answer carries just the item and the row;
    // pickFor() reads it when the pick arrives.
    itempost = int32_t(column);
    if (xslbItemdataArray.empty()) return;
    listData.clear();
    for (const ge::ValueMap& entry : xslbItemdataArray) {
        GroupModel item = GroupModel::groupModelWithDict(entry);
        // The candidates of all gifts share one list, and parentid tells which gift an item
        // belongs to.
        if (int32Value(item.parentid) != goodsid) continue;
        // Every filled slot is left out (an empty slot reads 0).
        const int64_t id = int32Value(item.goodsid);
        // Example: with slots 7, 0 and 0, item 7 is left out. An item whose own id reads 0 is let
        // through, as it would otherwise match every empty slot.
        if (id != 0 && (id == column01 || id == column02 || id == column03)) continue;
        listData.push_back(entry);
    }
    if (listData.empty()) {
        ui::Toast::show(kNoMoreProps, 1.0);
        return;
    }
    // The dialog gets the filtered list and the row number, and hands that row back as index in
    // transferData().
    auto pop = ui::make<XslbAdditemLandes>();
    pop->index = row;
    pop->xslbItemdataArray = listData;
    pop->root_goodsid = goodsid;
    pop->setDelegate(this, _alive);
    sdk_screens::presentOverContext(sdk_screens::topController(), pop.get());
}

// Both ways end in pickFor(). A row that has a cell goes through the callback bound to it in
// cellForRow(); otherwise the record is changed directly. Negative rows are refused first, since
// -1 converted to size_t would be a huge row number.
void DiscountGiftLayout::transferData(const GroupModel& picked, int index) {
    if (index < 0) return;
    auto* cell = dynamic_cast<GroupLandseCellTableViewCell*>(xslbTableView->cellForRow(size_t(index)));
    if (cell && cell->selectBlock) {
        cell->selectBlock(true, picked);
        return;
    }
    pickFor(size_t(index), true, picked);  // the row scrolled away: its record still takes the pick
}

void DiscountGiftLayout::pickFor(size_t row, bool picked, const GroupModel& item) {
    // The list may have been loaded again while the dialog was open and may now be shorter, so the
    // row is checked against the present records.
    if (row >= xslbdataArray.size()) return;
    GroupModel& record = xslbdataArray[row];
    // A call with picked false, or with a slot outside 1 to 3, stores nothing and just redraws the
    // table.
    if (picked && itempost >= 1 && itempost <= 3) {
        // The record's own item fields hold the latest pick, and the copy made below turns them
        // into that slot's entry.
        record.item_goods_id = item.goodsid;
        record.item_goods_ico = item.icon;
        record.item_goods_name = item.goodsname;
        record.item_goods_num = item.goodsnum;
        record.item_goods_pooot = itempost;
        // The record keeps every slot's pick, so a later pick does not empty the others.
        GroupModel pick = record;
        // The copy contains the record's earlier picks too. They are cleared so that entries do
        // not nest ever deeper with each pick.
        pick.picks.clear();
        // Drops the slot's earlier pick, which keeps one entry per slot. With picks for slots 1
        // and 2 and a new pick for 2, the old entry for 2 goes, the one for 1 stays and the new
        // one is appended.
        std::erase_if(record.picks, [&](const GroupModel& kept) { return kept.item_goods_pooot == itempost; });
        record.picks.push_back(pick);
    }
    xslbTableView->reloadData();
}

// Only type 1 receives the reward list; for another type the dialog's list is left as it was
// created.
void DiscountGiftLayout::toPop(int type) {
    auto dialog = ui::make<PopLandesDialog>();
    if (type == 1) dialog->ItemdataArray = PopDateArray;
    dialog->type = type;
    dialog->setDelegate(this, _alive);
    sdk_screens::presentOverContext(sdk_screens::topController(), dialog.get());
}

// The dialog's text is ignored: its closing is the signal to fetch the state that the claim has
// changed.
void DiscountGiftLayout::poptransferData(const std::string&) { loadCurrentTab(); }

// --- lists ---------------------------------------------------------------------------

size_t DiscountGiftLayout::numberOfRows(ui::TableView* table) {
    // Each table answers from its own tab's records, shown or not.
    if (table == xslbTableView.get()) return xslbdataArray.size();
    if (table == XglbTableView.get()) return xglbmdataArray.size();
    return 0;
}

double DiscountGiftLayout::heightForRow(ui::TableView* table, size_t) {
    // A timed-gift row needs 25 for its title and 80 for its body, 105 in all, which leaves 5 of
    // the 110 as a gap. A limited-gift row is 140 around a back view of 130.
    return table == xslbTableView.get() ? 110 : 140;
}

ge::RefPtr<ui::ReusableCell> DiscountGiftLayout::cellForRow(ui::TableView* table, size_t row) {
    const double W = sdk_screens::screenWidth();
    if (table == xslbTableView.get()) {
        if (row >= xslbdataArray.size()) return nullptr;
        // The downcast is unchecked and relies on this identifier being used for this one cell
        // type. When no cell is waiting for reuse the pointer is null and a new one is made.
        ge::RefPtr<ui::ReusableCell> reused = table->dequeueReusableCell("mGroupCell");
        ge::RefPtr<GroupLandseCellTableViewCell> cell(static_cast<GroupLandseCellTableViewCell*>(reused.get()));
        if (!cell) cell = ui::make<GroupLandseCellTableViewCell>(W);
        cell->delegate = this;
        cell->tableView = table;
        std::weak_ptr<bool> alive = _alive;
        // The callback is set again on each use because it carries the row: a reused cell would
        // otherwise store a pick in the record of the row it showed before. The weak flag drops a
        // call that comes after the shop is gone.
        cell->selectBlock = [this, alive, row](bool picked, const GroupModel& item) {
            if (auto live = alive.lock(); live && *live) pickFor(row, picked, item);
        };
        remake(cell->title_bg_View.get()).widthOf(table, 1, -20).height(25);
        remake(cell->body_bg_View.get()).widthOf(table).topBelow(cell->title_bg_View.get(), 0).height(80);
        remake(cell->xslb_title_layout.get()).widthOf(table).top(cell->title_bg_View.get(), 8).height(10);
        cell->setModel(xslbdataArray[row]);
        return ge::RefPtr<ui::ReusableCell>(cell.get());
    }
    if (table == XglbTableView.get()) {
        if (row >= xglbmdataArray.size()) return nullptr;
        // As with the timed gifts, the identifier decides the type of the downcast, so it must not
        // be shared with another kind of cell.
        ge::RefPtr<ui::ReusableCell> reused = table->dequeueReusableCell("xglbCell");
        ge::RefPtr<XglbLandesCell> cell(static_cast<XglbLandesCell*>(reused.get()));
        if (!cell) cell = ui::make<XglbLandesCell>(W, table->frame().width);
        cell->setBackgroundColor(ui::Color::clear());
        ui::View* bar = XglbtitleLaytout.get();
        remake(cell->backView.get()).size(5, 130).left(bar, 10).right(bar, -15);
        remake(cell->title_label.get())
            .size(5, 10)
            .top(cell->title_label->superview(), 5)
            .left(bar, 10)
            .right(bar, -15);
        remake(cell->Btnpay.get()).size(80, 35).right(cell->backView.get(), -10).top(cell->backView.get(), 50);
        // A reused cell may still be scrolled sideways from its earlier row; the new row's goods
        // start at the beginning.
        cell->setCollectionViewOffsetX(0);
        const ge::ValueMap& entry = xglbmdataArray[row];
        cell->setXglbmodel(giftbag::XglbModel::XglbWithDict(entry));
        cell->delegate = this;
        auto goods = entry.find("goods_list");
        // An entry without goods_list sets an empty list instead of skipping the call, so a reused
        // cell does not go on showing the goods of its earlier row.
        cell->setItemmodel(goods == entry.end() ? std::vector<ge::ValueMap>{} : giftbag::dictionaries(goods->second));
        return ge::RefPtr<ui::ReusableCell>(cell.get());
    }
    return nullptr;
}

// Items are squares with a side of a third of the panel's width, so a panel 600 wide gives 200 by
// 200. The width is read from the laid-out bounds, which is why zzlbLoaded() forces the layout
// before calling this.
ui::Size DiscountGiftLayout::sponsorItemSize() const {
    const float side = static_cast<float>(SdkzzlbView->bounds().width / 3);
    return {side, side};
}

// The argument is not looked at, because the sponsor grid is the one collection view that has this
// shop as its data source.
size_t DiscountGiftLayout::numberOfItems(ui::CollectionView*) { return zzlbItemdataArray.size(); }

ge::RefPtr<ui::ReusableCell> DiscountGiftLayout::cellForItem(ui::CollectionView* grid, size_t item) {
    // An item beyond the present records yields no cell, which covers a grid that asks with a
    // number from before the list shrank.
    if (item >= zzlbItemdataArray.size()) return nullptr;
    ge::RefPtr<ui::ReusableCell> reused = grid->dequeueReusableCell("ZZLBCELL");
    ge::RefPtr<MZzlbCellLandes> cell(static_cast<MZzlbCellLandes*>(reused.get()));
    if (!cell) cell = ui::make<MZzlbCellLandes>();
    // The cell's model is built from the raw record on each request, so the grid shows whatever
    // the last reply stored.
    cell->setZzlbmodel(GroupModel::groupModelWithDict(zzlbItemdataArray[item]));
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

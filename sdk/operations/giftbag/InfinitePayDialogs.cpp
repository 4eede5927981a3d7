/*
 * Builds three dialogs in code and connects them to the server and the shop. The confirmation only
 * reports a choice to its delegate. The click-earning screen loads the rows of one of two tabs,
 * and a claim, whether for one row or for the whole tab, reloads the current tab and posts the
 * store notification. Its addOnclick holds the current tab and decides both which parameter a
 * claim sends and which list is fetched afterwards. The props dialog sends one request as it loads
 * and writes the amount into its label. Views are built before the first request because the reply
 * handlers write to them.
 */
#include "operations/giftbag/InfinitePayDialogs.h"

#include <algorithm>

#include "app/NotificationCenter.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/SdkTimers.h"
#include "operations/giftbag/GiftBagModels.h"
#include "operations/giftbag/ShopViews.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Toast.h"

using giftbag::addStored;
using giftbag::field;
using giftbag::kBrown;
using giftbag::pictureView;
using giftbag::tappableImage;
using giftbag::shownText;

namespace {

// Compared as text, so the code only has to read as "1"; anything else counts as a failure.
bool succeeded(const ge::Value& reply) { return shownText(field(reply, "code")) == "1"; }

ge::RefPtr<ui::Label> brownLabel(const ui::Rect& frame, const std::string& text) {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setFont(sdk_screens::helveticaBold(14));
    label->setTextColor(kBrown);
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

ge::RefPtr<ui::Button> brownButton(const ui::Rect& frame, const std::string& title) {
    auto button = ui::Button::create(frame);
    button->setImage(ui::Image::named("gm_resource_button_bg.png").get());
    button->setTitle(title);
    button->titleLabel()->setFont(sdk_screens::helveticaBold(12));
    button->setTitleColor(kBrown);
    return button;
}

// The panel of the confirmation and the add-clicks screen, computed in
// single precision as the screens do.
struct Panel {
    // w is the panel's width and x, y its corner. t only serves to place y: the dialogs take their
    // drawn height, H / 2 - 80, from H.
    float w, t, x, y;
    double H;
};
// For a screen of 375 by 667: w is 355, t is 213.5, x is 187.5 - 177.5 = 10 and y is 333.5 -
// 106.75 = 226.75.
Panel panel() {
    const double W = sdk_screens::screenWidth(), H = sdk_screens::screenHeight();
    Panel p{};
    p.w = float(W - 20);
    p.t = float(H / 2 - 120);
    p.x = float(W / 2 - p.w / 2.0);
    p.y = float(H / 2 - p.t / 2.0);
    p.H = H;
    return p;
}

}  // namespace

void giftbag::postStoreNotification(const std::string& object) {
    platform::NotificationCenter::defaultCenter().post(kStoreNotification, &object);
}

// --- CountDownViewController -----------------------------------------------------

void CountDownViewController::viewDidLoad() { addView(); }

void CountDownViewController::setDelegate(CountDownDelegate* delegate, std::weak_ptr<bool> alive) {
    _delegate = delegate;
    _delegateAlive = std::move(alive);
}

void CountDownViewController::addView() {
    const Panel p = panel();
    root_view = pictureView({p.x, p.y, p.w, p.H / 2 - 80}, "gm_store_dialog_common_bg.png");
    // Added to view() rather than to the panel, so this frame is in screen coordinates, while the
    // labels and buttons below are placed relative to root_view.
    root_back_img =
        tappableImage("gm_store_close.png", {p.w - 40.0, p.y + 15.0, 40, 40}, [this] { chose_item_Image(); });
    title_label = brownLabel({0, 30, p.w, 15}, "温馨提示");
    content_label = ui::Label::create({25, 80, p.w - 50.0, 70});
    content_label->setText("倒计时5秒之后，点击充值档位，确认是否充值");
    content_label->setTextColor(kBrown);
    content_label->setTextAlignment(ui::TextAlignment::Center);
    content_label->setNumberOfLines(0);
    // At a screen height of 667 the panel is 253.5 high and the buttons start at 203.5, which
    // leaves 15 below them.
    btn_determine = brownButton({45, p.H / 2 - 130, 100, 35}, "确定");
    btn_determine->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { determineBtnOnclick(); });
    btn_cancel = brownButton({p.w - 150.0, p.H / 2 - 130, 100, 35}, "取消");
    btn_cancel->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { cancelOnclick(); });
    for (ui::View* v : {static_cast<ui::View*>(btn_determine.get()), static_cast<ui::View*>(title_label.get()),
                        static_cast<ui::View*>(btn_cancel.get()), static_cast<ui::View*>(content_label.get())})
        root_view->addSubview(v);
    view()->addSubview(root_view.get());
    view()->addSubview(root_back_img.get());
}

void CountDownViewController::determineBtnOnclick() {
    // The delegate may drop its last reference to this dialog during the call; self keeps the
    // object valid for the dismissal that follows.
    ge::RefPtr<CountDownViewController> self(this);
    // The flag is tested before the pointer is used: lock() fails once the flag's owner has
    // released it, and a flag set to false also stops the call. The dialog closes in either case.
    if (auto alive = _delegateAlive.lock(); alive && *alive && _delegate) _delegate->countdownClick(1);
    dismissViewController(true);
}

void CountDownViewController::cancelOnclick() { dismissViewController(true); }

void CountDownViewController::chose_item_Image() { dismissViewController(true); }

// --- WxscAddLinkModel and WxscLinkCell ----------------------------------------------

void WxscAddLinkModel::initWithDict(const ge::ValueMap& dict) {
    // Pairs a key of the record with the member it fills, so another number needs only another
    // entry.
    std::pair<const char*, int32_t WxscAddLinkModel::*> numbers[] = {{"click", &WxscAddLinkModel::click},
                                                                      {"id", &WxscAddLinkModel::id},
                                                                      {"num", &WxscAddLinkModel::num},
                                                                      {"val", &WxscAddLinkModel::val}};
    for (auto& [name, member] : numbers) {
        auto found = dict.find(name);
        // A missing or null key leaves the member as it was, which is 0 for a model fresh from
        // WxscAddLinkDict.
        if (found != dict.end() && !found->second.isNull()) this->*member = giftbag::int32Value(found->second);
    }
    auto found = dict.find("title");
    if (found != dict.end() && !found->second.isNull()) title = shownText(found->second);
}

WxscAddLinkModel WxscAddLinkModel::WxscAddLinkDict(const ge::ValueMap& dict) {
    WxscAddLinkModel model;
    model.initWithDict(dict);
    return model;
}

// At a screen width of 375 wc is 355: the caption takes 0 to 177.5 and the button 205 to 285,
// inside the 295 wide table that addview makes.
WxscLinkCell::WxscLinkCell(double W) : ui::ReusableCell(kReuseIdentifier) {
    const float wc = float(W - 20);
    root_View = ui::View::create({0, 0, wc, 40});
    addSubview(root_View.get());
    title_label = ui::Label::create({0, 10, wc / 2.0, 20});
    title_label->setFont(sdk_screens::helveticaBold(11));
    title_label->setTextColor(kBrown);
    root_View->addSubview(title_label.get());
    onlistutic = ui::Button::create({wc - 150.0, 10, 80, 20});
    onlistutic->titleLabel()->setFont(sdk_screens::helveticaBold(12));
    onlistutic->setTitleColor(kBrown);
    onlistutic->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { addonlickBtnOnclick(); });
    root_View->addSubview(onlistutic.get());
}

void WxscLinkCell::setMdate(const WxscAddLinkModel& model) {
    title_label->setText(model.title);
    // The only part of the record the cell keeps; addonlickBtnOnclick sends it as the claim's
    // target.
    val = model.val;
    const char* image = model.click == 1   ? "gm_store_wxsc_ylq2.png"
                        : model.click == 2 ? "gm_store_wxsc_wdc.png"
                                           : "gm_store_wxsc_klq.png";
    onlistutic->setImage(ui::Image::named(image).get());
    // Set on every call, not just when switching off, because a reused cell may still carry the
    // former row's state. A click of 0 switches taps on, 1 or 2 switches them off.
    onlistutic->setUserInteractionEnabled(model.click != 1 && model.click != 2);
}

void WxscLinkCell::addonlickBtnOnclick() {
    if (delegate) delegate->wxscLinkCell(this, val);
}

// --- wxdcAddTimeViewController ---------------------------------------------------------

void wxdcAddTimeViewController::viewDidLoad() {
    // The order matters: the list reply reloads mTableview, which addview creates.
    addview();
    getZxhqdata();
}

void wxdcAddTimeViewController::addview() {
    // Starts on the online tab, in step with the recharge underline being hidden below.
    addOnclick = 1;
    const Panel p = panel();
    const double w = p.w, H = p.H;
    root_view = pictureView({p.x, p.y, w, H / 2 - 80}, "gm_store_dialog_common_bg.png");
    root_back_img = tappableImage("gm_store_close.png", {w - 40, p.y + 15.0, 40, 40}, [this] { chose_item_Image(); });
    title_czgd_label = brownLabel({w / 2 - 30, 30, w / 2 - 10, 15}, "充值获得");
    title_zxhd_label = brownLabel({30, 30, w / 2 - 10, 15}, "在线获得");
    title_czgd_label->setUserInteractionEnabled(true);
    title_zxhd_label->setUserInteractionEnabled(true);
    title_czgd_label->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { labelczhd(); }).get());
    title_zxhd_label->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { labelzxhd(); }).get());
    // The underlines sit roughly under the middle of their captions: at w 355 this one runs from
    // 85 to 138 and the recharge one from 205.5 to 258.5.
    title_zxhd_view = ui::View::create({85, 48, 53, 2});
    title_zxhd_view->setBackgroundColor(kBrown);
    title_czhd_view = ui::View::create({w / 2 + 28, 48, 53, 2});
    title_czhd_view->setBackgroundColor(kBrown);
    title_czhd_view->setHidden(true);
    // At a screen height of 667 the list is 133.5 high, room for three rows of 40 and part of a
    // fourth, and ends 10 above the button. The clamp covers heights below 400.
    mTableview = ui::TableView::create({30, 70, w - 60, std::max(0.0, H / 2 - 200)});
    mTableview->setDataSource(this);
    onBtn = brownButton({w / 2 - (w / 2) / 2, H / 2 - 120, w / 2, 35}, "一键领取");
    onBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { yjlqOnclick(); });
    for (ui::View* v : std::initializer_list<ui::View*>{title_czgd_label.get(), title_zxhd_label.get(),
                                                       title_zxhd_view.get(), title_czhd_view.get(), mTableview.get(),
                                                       onBtn.get()})
        root_view->addSubview(v);
    view()->addSubview(root_view.get());
    view()->addSubview(root_back_img.get());
}

void wxdcAddTimeViewController::labelzxhd() {
    // Must change together with the underlines, since a later claim takes its parameter name from
    // it.
    addOnclick = 1;
    title_zxhd_view->setHidden(false);
    title_czhd_view->setHidden(true);
    getZxhqdata();
}

void wxdcAddTimeViewController::labelczhd() {
    title_zxhd_view->setHidden(true);
    title_czhd_view->setHidden(false);
    addOnclick = 2;
    getczhdData();
}

// Integer division drops the rest: 59 seconds gives 0 and is raised to 1, 119 gives 1, 150 gives
// 2. A negative counter also ends up as 1.
int64_t wxdcAddTimeViewController::onlineMinutes(int32_t seconds) { return std::max<int64_t>(1, seconds / 60); }

// The fields common to the list and claim requests; callers add the time, amount or count they
// need. activity_id has to be set by then.
ge::ValueMap wxdcAddTimeViewController::baseParameters() const {
    ge::ValueMap parameters{{"act_type", ge::Value(11)}, {"activity_id", ge::Value(activity_id)}};
    addStored(parameters, {"server_id", "role_id", "game_id"});
    return parameters;
}

void wxdcAddTimeViewController::getZxhqdata() { loadList("/v1/game/infinitepayactivityonlinetime?", "online_time", false); }

void wxdcAddTimeViewController::getczhdData() {
    loadList("/v1/game/infinitepayactivitycumulativeamount?", "cumulative_amount", true);
}

// Both tabs load through here. `key` names the array of rows inside the reply's "data", and
// `recharge` says whether the reply also carries the total that getalldata sends later.
void wxdcAddTimeViewController::loadList(const char* path, const char* key, bool recharge) {
    ge::ValueMap parameters = baseParameters();
    // Sent for the recharge list as well, not only for the online one.
    parameters["online_time"] = ge::Value(std::to_string(onlineMinutes(timer::sharedInstance()->mnowTime)));
    // The callback holds this reference, so the controller and its table still exist when the
    // reply is handled.
    ge::RefPtr<wxdcAddTimeViewController> self(this);  // a reply after closing is still handled
    // Copied into a string the callback owns, so it does not depend on the caller's pointer when
    // the reply arrives.
    std::string rows = key;
    TKNetWorkManager::shareManager()->post(
        path, parameters, this,
        [self, rows, recharge](const ge::Value& reply) {
            // A refused request leaves the rows and the total of the last good reply in place.
            if (!succeeded(reply)) return;
            ge::Value data = field(reply, "data");
            // Replaced before reloadData, because numberOfRows and cellForRow read this array.
            self->wxdcLinkArray = giftbag::dictionaries(field(data, rows));
            if (recharge) self->sum_amount = std::to_string(giftbag::int64Value(field(data, "sum_amount")));
            self->mTableview->reloadData();
        },
        [](const ge::Value&) {});
}

// A row knows only its target value; the tab it belongs to comes from addOnclick.
void wxdcAddTimeViewController::wxscLinkCell(WxscLinkCell*, int64_t value) { addClicknum(addOnclick, value); }

void wxdcAddTimeViewController::addClicknum(int32_t tab, int64_t value) {
    ge::ValueMap parameters = baseParameters();
    parameters["click_num"] = ge::Value(1);
    // The same value goes out under the tab's own name: a target of 30 is sent as online_time "30"
    // on tab 1 and as cumulative_amount "30" on tab 2.
    parameters[tab == 1 ? "online_time" : "cumulative_amount"] = ge::Value(std::to_string(value));
    claim("/v1/game/addinfinitepayactivityclick?", parameters);
}

// Claims the whole tab by sending the player's own total instead of a row's target: the minutes
// online so far on tab 1, the last loaded recharge total on tab 2. Until a recharge list has
// loaded, that total is empty and "0" is sent.
void wxdcAddTimeViewController::getalldata() {
    ge::ValueMap parameters = baseParameters();
    if (addOnclick == 1)
        parameters["online_time"] = ge::Value(std::to_string(onlineMinutes(timer::sharedInstance()->mnowTime)));
    else
        parameters["cumulative_amount"] = ge::Value(sum_amount.empty() ? std::string("0") : sum_amount);
    claim("/v1/game/addallinfinitepayactivityclick?", parameters);
}

// Shared by the single and the whole-tab claim. A refusal shows the server's message and changes
// nothing else; success fetches the rows again, so the button states come from the server and are
// not guessed here.
void wxdcAddTimeViewController::claim(const char* path, const ge::ValueMap& parameters) {
    ge::RefPtr<wxdcAddTimeViewController> self(this);
    TKNetWorkManager::shareManager()->post(
        path, parameters, this,
        [self](const ge::Value& reply) {
            if (!succeeded(reply)) {
                ui::Toast::show(shownText(field(reply, "msg")), 1.0);
                return;
            }
            // Reads the tab at the time of the reply: if the player switched while the claim was
            // under way, the tab now selected is reloaded.
            if (self->addOnclick == 1) self->getZxhqdata();
            else self->getczhdData();
            giftbag::postStoreNotification("wxdc");
        },
        [](const ge::Value&) {});
}

void wxdcAddTimeViewController::chose_item_Image() { dismissViewController(true); }

size_t wxdcAddTimeViewController::numberOfRows(ui::TableView*) { return wxdcLinkArray.size(); }

ge::RefPtr<ui::ReusableCell> wxdcAddTimeViewController::cellForRow(ui::TableView* table, size_t row) {
    // Guards the index below in case the table asks for a row the current array does not have.
    if (row >= wxdcLinkArray.size()) return nullptr;
    ge::RefPtr<ui::ReusableCell> reused = table->dequeueReusableCell(WxscLinkCell::kReuseIdentifier);
    // The cast relies on kReuseIdentifier being used for WxscLinkCell alone in this table. With
    // nothing to reuse the pointer is null and a new cell is made.
    ge::RefPtr<WxscLinkCell> cell(static_cast<WxscLinkCell*>(reused.get()));
    if (!cell) cell = ui::make<WxscLinkCell>(sdk_screens::screenWidth());
    cell->setMdate(WxscAddLinkModel::WxscAddLinkDict(wxdcLinkArray[row]));
    cell->setBackgroundColor(ui::Color::clear());
    // A new cell has no delegate and would drop its taps, so it is set here for new and reused
    // cells alike.
    cell->delegate = this;
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

// --- GetPropsViewController ---------------------------------------------------------------

void GetPropsViewController::viewDidLoad() {
    const double W = sdk_screens::screenWidth(), H = sdk_screens::screenHeight();
    // For 375 by 667: w is 355, h 213.5, x 10 and y 226.75, so the panel starts at 20, 176.75 and
    // is 335 by 333.5. As in panel(), h only helps to place y.
    const double w = W - 20, h = H / 2 - 120, x = W / 2 - w / 2, y = H / 2 - h / 2;
    root_view = pictureView({x + 10, y - 50, std::max(0.0, w - 20), H / 2}, "gm_store_wxsc_dialog_bg.png");
    root_back_img = tappableImage("gm_store_wxsc_dialog_close.png", {w - 50, y - 50, 30, 30}, [this] { close(); });
    // Becomes a child of root_view, so the frame counts from the panel's corner: at that size it
    // starts at 50, 196.75 in the panel, which is 373.5 down the screen.
    display_goods_num = ui::Label::create({x + 40, y - 30, std::max(0.0, w - 80), 20});
    display_goods_num->setFont(sdk_screens::helveticaBold(22));
    display_goods_num->setTextColor({1, 1, 1, 1});
    display_goods_num->setTextAlignment(ui::TextAlignment::Center);
    root_view->addSubview(display_goods_num.get());
    view()->addSubview(root_view.get());
    view()->addSubview(root_back_img.get());
    // Comes last because the reply writes to display_goods_num.
    getData();
}

void GetPropsViewController::getData() {
    ge::ValueMap parameters;
    addStored(parameters, {"server_id", "game_id", "role_id"});
    parameters["act_type"] = ge::Value(11);
    parameters["online_time"] = ge::Value(111);
    // The three ids are read when the request is built, so setting them after the view has loaded
    // has no effect on it.
    parameters["activity_id"] = ge::Value(activity_id);
    parameters["click_id"] = ge::Value(click_id);
    parameters["click_num"] = ge::Value(click_num);
    ge::RefPtr<GetPropsViewController> self(this);  // a reply after closing is still handled
    TKNetWorkManager::shareManager()->post(
        "/v1/game/useinfinitepayactivityclick?", parameters, this,
        [self](const ge::Value& reply) {
            // On a refusal the label stays empty, the shop is not told, and the dialog waits to be
            // closed.
            if (!succeeded(reply)) return;
            ge::Value amount = field(field(reply, "data"), "display_goods_num");
            // Without an amount the label stays empty rather than reading "元" alone.
            if (!amount.isNull()) self->display_goods_num->setText(shownText(amount) + "元");
            // Posted for any successful reply, even one without an amount, since the click has
            // been used by then.
            giftbag::postStoreNotification("wxdclqdj");
        },
        [](const ge::Value&) {});
}

void GetPropsViewController::close() { dismissViewController(true); }

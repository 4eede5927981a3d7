/*
 * Turns the server's records into the cells of the resource and privilege tabs. Small models pick
 * values out of a record, and the cells write them into labels and pictures when a model is set. A
 * privilege cell also runs a one-second timer whose tick picks the button's state from the bought
 * and received flags and the time left. Its tap goes to the delegate with the stored model,
 * guarded by a flag that tells whether the delegate is still open. Setting another privilege stops
 * the old timer first, because cells are reused.
 */
#include "operations/pavilion/PavilionCells.h"

#include <cstdio>

#include "foundation/SdkLog.h"
#include "operations/giftbag/ShopViews.h"
#include "operations/pavilion/PavilionText.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Gestures.h"
#include "views/Layout.h"

using giftbag::dictionaries;
using giftbag::field;
using giftbag::int32Value;
using giftbag::shownText;

namespace pavilion {

namespace {

ge::RefPtr<ui::Label> makeLabel(const ui::Rect& frame, const ui::Font& font, const ui::Color& colour,
                                ui::TextAlignment alignment) {
    auto label = ui::Label::create(frame);
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    return label;
}

// Takes channels from 0 to 255. The divisor is a double because integer division would turn 183 /
// 255 into 0.
ui::Color rgb(int r, int g, int b) { return ui::Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1); }

}  // namespace

// The three button states each set title, picture, colour and enabled. The same button moves
// between them, so a value left out would stay from the state before.
void showReceived(ui::Button* button) {
    button->setTitle("已领取");
    button->setImage(ui::Image::named("gm_resource_button_bg_normal.png").get());
    button->setTitleColor(ui::Color::black());
    button->setEnabled(false);
}

// The caller chooses the title, since buying and claiming share this look. Enabling matters when a
// reused cell's button was switched off by its previous record.
void showReceivable(ui::Button* button, const char* title) {
    button->setTitle(title);
    button->setImage(ui::Image::named("gm_resource_button_bg.png").get());
    button->setTitleColor(giftbag::kBrown);
    button->setEnabled(true);
}

// Looks like the received state except for the title, and takes no taps either.
void showEnded(ui::Button* button) {
    button->setTitle(kEndedTitle);
    button->setImage(ui::Image::named("gm_resource_button_bg_normal.png").get());
    button->setTitleColor(ui::Color::black());
    button->setEnabled(false);
}

// --- ZygLeftModel -------------------------------------------------------------

void ZygLeftModel::initWithDict(const ge::ValueMap& dict) {
    ge::Value entry(dict);
    ge::Value id = field(entry, "activity_id");
    // The two numbers change just when their key is present, so a missing one keeps the model's
    // current value; logo, price and title are overwritten either way.
    if (!id.isNull()) activity_id = int32Value(id);
    ge::Value free = field(entry, "is_free");
    if (!free.isNull()) is_free = int32Value(free);
    logo = field(entry, "logo");
    price = field(entry, "price");
    title = field(entry, "title");
}

// Starts from a fresh model, so a missing number keeps its default and nothing carries over from
// another record.
ZygLeftModel ZygLeftModel::ZygLeftDict(const ge::ValueMap& dict) {
    ZygLeftModel model;
    model.initWithDict(dict);
    return model;
}

// --- ZygLeftCell ----------------------------------------------------------------

ZygLeftCell::ZygLeftCell() : ui::ReusableCell(kReuseIdentifier) {
    setFrame({0, 0, 100, 100});
    root_view = giftbag::pictureView({3, 0, 92, 95}, "port_gm_resource_button_unselected.png");
    root_view->setUserInteractionEnabled(true);
    icon_img = ui::RemoteImageView::create({23, 13, 40, 40});
    title_label = makeLabel({0, 55, 92, 15}, sdk_screens::helveticaBold(12), ui::Color::white(1),
                            ui::TextAlignment::Center);
    price_label = makeLabel({0, 75, 92, 15}, sdk_screens::helveticaBold(12), ui::Color::white(1),
                            ui::TextAlignment::Center);
    root_view->addSubview(icon_img.get());
    root_view->addSubview(title_label.get());
    root_view->addSubview(price_label.get());
    addSubview(root_view.get());
    // The tap goes to whoever has set `tapped`, with the cell as argument; while it is unset a tap
    // does nothing.
    addGestureRecognizer(ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) {
                             if (tapped) tapped(this);
                         }).get());
}

void ZygLeftCell::setMdate(const ZygLeftModel& model) {
    sdk_log::debug("resource activity: %s", shownText(model.title).c_str());
    icon_img->setImageURL(shownText(model.logo));
    title_label->setText(shownText(model.title));
    // Goes through formatPrice, whereas the landscape cell shows the price's own text followed by
    // the currency sign.
    price_label->setText(formatPrice(model.price));
}

void ZygLeftCell::setSelected(bool selected) {
    _selected = selected;
    // Selection shows in the background picture alone; the labels and the icon stay as they are.
    root_view->layer().contents =
        ui::Image::named(selected ? "port_gm_resource_button_selected.png" : "port_gm_resource_button_unselected.png");
}

// --- ZyglandesLeftCell ------------------------------------------------------------

ZyglandesLeftCell::ZyglandesLeftCell() : ui::ReusableCell(kReuseIdentifier) {
    setFrame({0, 0, 95, 95});
    // Five points narrower and lower than the cell, which leaves a gap towards the next cell.
    bg_View = ui::View::create({0, 0, 90, 90});
    icon = ui::RemoteImageView::create();
    Title_label = makeLabel({}, sdk_screens::helveticaBold(10), giftbag::kBrown, ui::TextAlignment::Center);
    good_pric = makeLabel({}, sdk_screens::helveticaBold(14), ui::Color::red(), ui::TextAlignment::Center);
    addSubview(bg_View.get());
    bg_View->addSubview(icon.get());
    bg_View->addSubview(Title_label.get());
    bg_View->addSubview(good_pric.get());
    // These views were created without a frame and get their place here, after joining `bg_View`.
    // The icon is centred by (90 - 40) / 2 = 25, and the title starts at 10 + 40 + 3 = 53.
    ui::constrain(bg_View.get()).size(90, 90);
    ui::constrain(icon.get()).size(40, 40).top(bg_View.get(), 10).left(bg_View.get(), 25);
    ui::constrain(Title_label.get()).topBelow(icon.get(), 3).left(bg_View.get()).right(bg_View.get());
    ui::constrain(good_pric.get()).bottom(bg_View.get(), -3).left(bg_View.get()).right(bg_View.get());
    Godsname_label = makeLabel({0, 120, 150, 15}, sdk_screens::helveticaBold(14), ui::Color::red(),
                               ui::TextAlignment::Center);
    bg_View->layer().contents = ui::Image::named("gm_resource_button_unselected.png");
    bg_View->setClipsToBounds(true);
    bg_View->addSubview(Godsname_label.get());
}

void ZyglandesLeftCell::setZyglbmodel(const giftbag::GroupModel& model) {
    // The whole record is kept in the cell, besides the texts taken from it below.
    zyglbmodel = model;
    Godsname_label->setText(shownText(model.goodsname) + "x" + shownText(model.goodsnum));
    Title_label->setText(shownText(model.title));
    icon->setImageURL(shownText(model.logo));
    good_pric->setText(shownText(model.price) + "元");
}

void ZyglandesLeftCell::setSelected(bool selected) {
    _selected = selected;
    bg_View->layer().contents =
        ui::Image::named(selected ? "gm_resource_button_selected.png" : "gm_resource_button_unselected.png");
}

// --- ZygRigthCellCollectionViewCell -----------------------------------------------

ZygRigthCellCollectionViewCell::ZygRigthCellCollectionViewCell() : ui::ReusableCell(kReuseIdentifier) {
    root_view = ui::View::create({0, 0, 50, 70});
    img_bg_view = giftbag::pictureView({2, 0, 45, 45}, "gm_store_prop_bg.png");
    // Sits inside the 45-point frame with an even border: 2 + 41 + 2 = 45.
    img_view = ui::RemoteImageView::create({2, 2, 41, 41});
    title_label = makeLabel({0, 47, 50, 15}, ui::Font::system(11), ui::Color::black(), ui::TextAlignment::Center);
    goods_num_label = makeLabel({2, 32, 41, 10}, sdk_screens::helveticaBold(8), rgb(220, 20, 60),
                                ui::TextAlignment::Right);
    root_view->addSubview(img_bg_view.get());
    img_bg_view->addSubview(img_view.get());
    root_view->addSubview(title_label.get());
    // Placed in the picture's lower right corner and added after it, so the count is drawn on top.
    img_bg_view->addSubview(goods_num_label.get());
    addSubview(root_view.get());
}

void ZygRigthCellCollectionViewCell::setZygRightMode(const giftbag::GroupModel& model) {
    img_view->setImageURL(shownText(model.icon));
    title_label->setText(shownText(model.goodsname));
    // Converted to an integer first, so the count appears without decimals whatever form the
    // record gave it.
    goods_num_label->setText(std::to_string(int32Value(model.goodsnum)));
}

// --- ZztqModel --------------------------------------------------------------------

void ZztqModel::initWithDict(const ge::ValueMap& dict) {
    ge::Value entry(dict);
    struct Text {
        const char* key;
        ge::Value ZztqModel::*member;
    };
    // Pairs each key with the member that receives it, so another plain field takes one more row
    // here. The values stay as the server sent them; the cell converts the flags when it needs
    // numbers.
    static const Text texts[] = {{"activity_id", &ZztqModel::activity_id},
                                 {"activity_intro", &ZztqModel::activity_intro},
                                 {"count_down_minute", &ZztqModel::count_down_minute},
                                 {"count_down_start", &ZztqModel::count_down_start},
                                 {"end_time", &ZztqModel::end_time},
                                 {"is_buy", &ZztqModel::is_buy},
                                 {"is_free", &ZztqModel::is_free},
                                 {"is_receive", &ZztqModel::is_receive},
                                 {"logo", &ZztqModel::logo},
                                 {"price", &ZztqModel::price},
                                 {"title", &ZztqModel::title},
                                 {"turntable_num", &ZztqModel::turntable_num}};
    // Each member is overwritten even when its key is missing, so a second call keeps nothing of
    // the first record here.
    for (const Text& text : texts) this->*text.member = field(entry, text.key);
    // The first entry of `rootlist` serves as the main goods in the cell and in the order;
    // `sublist` holds the daily goods.
    rootlist = dictionaries(field(entry, "rootlist"));
    sublist = dictionaries(field(entry, "sublist"));
}

ZztqModel ZztqModel::ZztqDict(const ge::ValueMap& dict) {
    ZztqModel model;
    model.initWithDict(dict);
    return model;
}

// --- ZztqCell ---------------------------------------------------------------------

ZztqCell::ZztqCell(double W) : ZztqCell(W, std::max(0.0, W - 80)) {}

ZztqCell::ZztqCell(double W, double panelWidth) : ui::ReusableCell(kReuseIdentifier) {
    // The cell is 5 points higher than its background, which separates the rows.
    setFrame({0, 0, panelWidth, 140});
    root_view = giftbag::pictureView({0, 0, panelWidth, 135}, "port_gm_resource_zztq_item_bg.png");
    title_view_bg = giftbag::pictureView({5, 10, 110, 30}, "port_gm_resource_zztq_item_line.png");
    title_label =
        makeLabel({0, 7, 110, 15}, sdk_screens::helveticaBold(11), giftbag::kBrown, ui::TextAlignment::Center);
    logo_view_bg = giftbag::pictureView({17, 40, 85, 85}, "port_gm_resource_zztq_item_porp.png");
    goodsname_label =
        makeLabel({1, 0, 85, 15}, sdk_screens::helveticaBold(10), giftbag::kBrown, ui::TextAlignment::Center);
    goods_icon = ui::RemoteImageView::create({23, 25, 40, 40});
    ljlq_label = makeLabel({117, 35, 100, 15}, ui::Font::system(12), giftbag::kBrown, ui::TextAlignment::Left);
    ljlq_label->setText("立即领取");
    root_goodsname_label =
        makeLabel({117, 48, 100, 15}, sdk_screens::helveticaBold(11), rgb(183, 155, 107), ui::TextAlignment::Left);
    mrlq_label = makeLabel({117, 63, 100, 15}, ui::Font::system(12), giftbag::kBrown, ui::TextAlignment::Left);
    mrlq_label->setText("每日领取");
    sublist_goodsname_label =
        makeLabel({117, 79, 100, 55}, sdk_screens::helveticaBold(11), rgb(183, 155, 107), ui::TextAlignment::Left);
    // Zero lifts the line limit, because setMZztqdate writes one line per daily goods. The label
    // ends at 79 + 55 = 134, just inside the 135-point background.
    sublist_goodsname_label->setNumberOfLines(0);
    // Placed from W and not from `panelWidth`. For W = 375 the default panel is 295 wide, the
    // countdown spans 195 to 295 and the button 205 to 285. A caller that passes its own panel
    // width must choose a W that fits.
    djs_label = makeLabel({W - 180, 50, 100, 15}, ui::Font::system(9), ui::Color::red(), ui::TextAlignment::Center);
    btn_isbug = ui::Button::create({W - 170, 70, 80, 30});
    btn_isbug->setTitle("购买");
    btn_isbug->titleLabel()->setFont(sdk_screens::helveticaBold(12));
    btn_isbug->setImage(ui::Image::named("gm_resource_button_bg.png").get());
    btn_isbug->setTitleColor(giftbag::kBrown);
    btn_isbug->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { zztqBtnOnclick(); });

    addSubview(root_view.get());
    root_view->addSubview(title_view_bg.get());
    title_view_bg->addSubview(title_label.get());
    root_view->addSubview(logo_view_bg.get());
    logo_view_bg->addSubview(goodsname_label.get());
    logo_view_bg->addSubview(goods_icon.get());
    for (ui::View* v : std::initializer_list<ui::View*>{ljlq_label.get(), root_goodsname_label.get(), mrlq_label.get(),
                                                       sublist_goodsname_label.get(), djs_label.get(),
                                                       btn_isbug.get()})
        root_view->addSubview(v);
}

ZztqCell::~ZztqCell() { setTime(); }

// The pointer is not owned. It is used just while `alive` can be locked and reads true, so both
// have to be set together.
void ZztqCell::setDelegate(ZztqCellDelegate* delegate, std::weak_ptr<bool> alive) {
    _delegate = delegate;
    _delegateAlive = std::move(alive);
}

void ZztqCell::setMZztqdate(const ZztqModel& model) {
    // Kept because a tap hands the whole privilege to the delegate.
    mZztqdate = model;
    sdk_log::debug("privilege: %s", shownText(model.title).c_str());
    setTime();  // a reused cell stops its previous privilege's countdown
    // Read once into integers, since the tick compares both flags every second.
    is_buy = int32Value(model.is_buy);
    is_receive = int32Value(model.is_receive);
    // Record 0 is the main goods; a privilege without one shows no goods.
    ge::Value main = model.rootlist.empty() ? ge::Value() : ge::Value(model.rootlist.front());
    goodsname_label->setText(shownText(field(main, "goodsname")));
    goods_icon->setImageURL(shownText(field(main, "icon")));
    // The fixed "x" and spaces are left out when there are no main goods, so the label is empty
    // and shows no lone separator.
    root_goodsname_label->setText(main.isNull() ? std::string()
                                                : shownText(field(main, "goodsname")) + "x  " +
                                                      shownText(field(main, "goodsnum")) + " ");
    // Built from empty each time, so a reused cell does not keep the daily goods of its previous
    // privilege.
    std::string daily;
    for (const ge::ValueMap& record : model.sublist) {
        ge::Value item(record);
        daily += shownText(field(item, "goodsname")) + "x  " + shownText(field(item, "goodsnum")) + " \n";
    }
    sublist_goodsname_label->setText(daily);
    secondsCountDown = secondsUntil(model.end_time);
    // The clock does not keep the cell: a cell that goes stops its timer.
    activeTimer = ui::Timer::scheduled(1.0, true, [this](ui::Timer*) { activeCountDownAction(); });
    // Shows the right state at once, without waiting a second. It also takes one second off: 60
    // seconds left appear as 59. It must follow the timer's creation, because for a privilege
    // already over it stops that timer again.
    activeCountDownAction();
}

// Uses the title alone. setMZztqdate does not write this label, so a row needs both calls.
void ZztqCell::getDataroot(const ge::Value&, const ge::Value&, const ge::Value&, const ge::Value& title) {
    title_label->setText(shownText(title));
}

void ZztqCell::activeCountDownAction() {
    // Counts its own ticks and does not read the clock again. The check keeps the lowest possible
    // value from overflowing.
    if (secondsCountDown > INT64_MIN) --secondsCountDown;
    const int64_t s = secondsCountDown;
    if (s > 0) {
        djs_label->setText(privilegeCountdownText(s));
        // While time is left, bought and received shows a finished button, neither shows the offer
        // to buy, and bought but not received shows the claim. Another pair of flags leaves the
        // button unchanged.
        if (is_buy == 1 && is_receive == 1) {
            djs_label->setHidden(true);
            showReceived(btn_isbug.get());
        } else if (is_buy == 0 && is_receive == 0) {
            // Shown again explicitly, because a reused cell may have hidden the countdown for a
            // bought privilege.
            djs_label->setHidden(false);
            showReceivable(btn_isbug.get(), "购买领取");
        } else if (is_buy == 1 && is_receive == 0) {
            djs_label->setHidden(true);
            showReceivable(btn_isbug.get(), "一键领取");
        }
        return;
    }
    djs_label->setText("");
    // Nothing changes after the end, so the timer stops here and the state chosen below stays
    // until another privilege is set.
    setTime();
    // A bought privilege can still be claimed after the time is up; just an unbought one turns
    // into the ended state.
    if (is_buy == 1 && is_receive == 1) showReceived(btn_isbug.get());
    else if (is_buy == 1 && is_receive == 0) showReceivable(btn_isbug.get(), "一键领取");
    else if (is_buy == 0 && is_receive == 0) showEnded(btn_isbug.get());
}

// Stops the countdown and may be called again or without a timer. The pavilion calls it on
// closing, and the cell does so before a new privilege, at the end and on destruction.
void ZztqCell::setTime() {
    if (activeTimer) activeTimer->invalidate();
    activeTimer = nullptr;
}

void ZztqCell::zztqBtnOnclick() {
    if (!_delegate) return;
    // Checked before the pointer is used, because the delegate may be closed or gone while the
    // cell is still on screen.
    if (auto alive = _delegateAlive.lock(); !alive || !*alive) return;
    // The same call serves buying and claiming; the delegate decides from the model's `is_buy`.
    _delegate->zztqItemImageClick(mZztqdate);
}

}  // namespace pavilion

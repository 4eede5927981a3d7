/*
 * Builds the landscape shop's rows and cards and fills them from the gift models. Constructors
 * create and place the views once, and the setters then only change text, pictures and stored ids,
 * so a reused cell needs its setters called again for each gift. The purchase-limit row is also
 * the data source of its own goods strip: setItemmodel stores the entries, and the strip asks for
 * cells through cellForItem. The row keeps the strip's scroll offset itself, and a tap on its buy
 * button leaves through the delegate as three strings.
 */
#include "operations/giftbag/LandscapeGiftCells.h"

#include <algorithm>
#include <cstdio>

#include "operations/giftbag/ShopViews.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Layout.h"

using giftbag::int32Value;
using giftbag::shownText;

namespace {

const ui::Color kCyan{0, 1, 1, 1};

// Labels made here have no text yet; the setters write it, so a cell shows blank labels until its
// model arrives.
ge::RefPtr<ui::Label> label(const ui::Rect& frame, const ui::Font& font, const ui::Color& colour,
                            ui::TextAlignment alignment) {
    auto made = ui::Label::create(frame);
    made->setFont(font);
    made->setTextColor(colour);
    made->setTextAlignment(alignment);
    return made;
}

}  // namespace

// --- timed-gift row --------------------------------------------------------------

GroupLandseCellTableViewCell::GroupLandseCellTableViewCell(double W) : GroupCell(W) {
    xslb_title_layout->setTextAlignment(ui::TextAlignment::Center);
    // The slots start at x 0, 70 and 130, which leaves a gap of 20 after the first and 10 after
    // the second. Slot, background and label share the index k, so the three arrays must keep the
    // same order.
    const ui::Rect slots[] = {{0, 1, 50, 50}, {70, 1, 50, 70}, {130, 1, 50, 70}};
    for (int k = 0; k < 3; ++k) {
        slotView[k]->setFrame(slots[k]);
        slotBackground[k]->setFrame({0, 0, 50, 50});
        slotLabel[k]->setFrame({0, 55, 50, 10});
    }
    xslb_item_button->setImage(ui::Image::named("gm_resource_button_bg.png").get());
    // Offsets count rightwards and downwards, so -10 keeps the button's right edge 10 points
    // inside the row's.
    ui::constrain(xslb_item_button.get()).size(80, 40).top(body_bg_View.get(), 20).right(this, -10);
}

// The base fills the whole row first; the headline is written last so that it is the text that
// stays in the title bar.
void GroupLandseCellTableViewCell::setModel(const giftbag::GroupModel& model) {
    GroupCell::setModel(model);
    xslb_title_layout->setText(shownText(model.title));
}

// --- purchase-limit row -------------------------------------------------------------

std::function<int64_t()> XglbLandesCell::nowMilliseconds = giftbag::nowMilliseconds;

// W places the title, time and button, while w sizes the row, its background and the strip. With W
// = 400 the title is 358 wide and the button runs from x 258 to 338, whatever w is.
XglbLandesCell::XglbLandesCell(double W, double w) : ui::ReusableCell("xglbCell") {
    setFrame({0, 0, w, 140});
    backView = giftbag::pictureView({0, 0, w, 130}, "port_gm_store_xglb_item_bg.png");
    addSubview(backView.get());
    collectionView = ui::CollectionView::create({0, 40, w, 110});
    ui::FlowLayout strip;
    // When scrolling sideways the line spacing is the gap between columns, so goods k starts at x
    // = 10 + 70k: the third one (k = 2) at 150.
    strip.scrollDirection = ui::ScrollDirection::Horizontal;
    strip.itemSize = {60, 100};
    strip.minimumLineSpacing = 10;
    strip.minimumInteritemSpacing = 0;
    strip.insetTop = strip.insetLeft = strip.insetBottom = strip.insetRight = 10;
    collectionView->setLayout(strip);
    collectionView->setDataSource(this);
    backView->addSubview(collectionView.get());

    // Clamped so that a width below 42 gives an empty title instead of a negative one.
    const double titleWidth = std::max(0.0, W - 42);
    title_bg_View = giftbag::pictureView({0, 7, titleWidth, 24}, "gm_store_line_title_bg.png");
    title_label = label({0, 6, titleWidth, 12}, sdk_screens::helveticaBold(14), giftbag::kBrown, ui::TextAlignment::Center);
    title_bg_View->addSubview(title_label.get());
    end_time = label({W - 142, 50, 100, 15}, ui::Font::system(10), ui::Color::red(), ui::TextAlignment::Left);
    Btnpay = ui::Button::create({W - 142, 70, 80, 30});
    Btnpay->setTitle("购买");
    Btnpay->titleLabel()->setFont(ui::Font::system(12));
    Btnpay->setTitleColor(giftbag::kBrown);
    Btnpay->setImage(ui::Image::named("gm_resource_button_bg.png").get());
    Btnpay->setAccessibilityId("Btnpay");
    // The raw pointer is enough because the row owns the button; a counted reference here would
    // form a ring that keeps the row alive.
    Btnpay->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { xglbBtnOnclick(); });
    // The strip spans the full width w and so runs beneath the time and the button; these are
    // added after it to lie on top.
    backView->addSubview(title_bg_View.get());
    backView->addSubview(end_time.get());
    backView->addSubview(Btnpay.get());
}

// Call setCollectionViewOffsetX before this for a reused row, since that setter only stores the
// number and the strip moves here and in setItemmodel. The ids and price kept here are what a
// later buy tap sends.
void XglbLandesCell::setXglbmodel(const giftbag::XglbModel& model) {
    xglb_goods_id = int32Value(model.root_goods_id);
    xglb_activity_id = model.activity_id;
    xglb_aomunt = int32Value(model.price);
    // An emptied clock counts as time 0, because calling an empty std::function throws. The text
    // is worked out once per call and does not tick by itself.
    end_time->setText(giftbag::timeLeftText(model.endtime, nowMilliseconds ? nowMilliseconds() : 0));
    collectionView->setContentOffset(collectionViewOffsetX);
    title_label->setText(shownText(model.headtitle));
}

void XglbLandesCell::setItemmodel(const std::vector<ge::ValueMap>& items) {
    _items = items;
    // Copied first because the reload can move the strip, and scrollViewDidScroll would then
    // overwrite the field. With 120 stored, the strip goes back to 120 even if the reload reported
    // 0.
    double offset = collectionViewOffsetX;
    collectionView->reloadData();  // a reused row never shows another gift's goods
    collectionView->setContentOffset(offset);
}

void XglbLandesCell::scrollViewDidScroll(ui::CollectionView* strip) { collectionViewOffsetX = strip->contentOffset(); }

// Sends the numbers from the last setXglbmodel, in the order activity, goods, price; before any
// model they are all 0. Without a delegate the tap is dropped.
void XglbLandesCell::xglbBtnOnclick() {
    if (!delegate) return;
    delegate->xglbBuyItemClick(std::to_string(xglb_activity_id), std::to_string(xglb_goods_id),
                               std::to_string(xglb_aomunt));
}

size_t XglbLandesCell::numberOfItems(ui::CollectionView*) { return _items.size(); }

ge::RefPtr<ui::ReusableCell> XglbLandesCell::cellForItem(ui::CollectionView* strip, size_t item) {
    if (item >= _items.size()) return nullptr;
    ge::RefPtr<ui::ReusableCell> reused = strip->dequeueReusableCell(XglbItemColl::kReuseIdentifier);
    // The downcast relies on XglbItemColl being the one kind of cell this strip is given under
    // that identifier. An empty reuse queue gives null, which leads to a new cell.
    ge::RefPtr<XglbItemColl> cell(static_cast<XglbItemColl*>(reused.get()));
    if (!cell) cell = ui::make<XglbItemColl>();
    cell->setXglbitemmodel(giftbag::XglbItemModel::XglbItemDict(_items[item]));
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

// --- sponsor card ---------------------------------------------------------------------

MZzlbCellLandes::MZzlbCellLandes() : ui::ReusableCell("ZZLBCELL") {
    bg_View = giftbag::pictureView({}, "gm_store_vip_item_bg.png");
    // The frame starts empty; the constraints give the card its 150 by 150 size, and the labels'
    // 150 widths are written to match it.
    ui::constrain(bg_View.get()).size(150, 150);
    Title_label = label({0, 8, 150, 15}, sdk_screens::helveticaBold(14), giftbag::kBrown, ui::TextAlignment::Left);
    Godsname_label = label({0, 120, 150, 15}, sdk_screens::helveticaBold(14), giftbag::kBrown, ui::TextAlignment::Left);
    // Centred across the card: 45 + 60 + 45 = 150. The icon keeps a 5-point border inside it (5 +
    // 50 + 5 = 60).
    img_bg_View = giftbag::pictureView({45, 45, 60, 60}, "gm_store_prop_bg.png");
    icon = ui::RemoteImageView::create({5, 5, 50, 50});
    good_num = label({0, 45, 60, 10}, sdk_screens::helveticaBold(9), kCyan, ui::TextAlignment::Right);
    bg_View->addSubview(Title_label.get());
    bg_View->addSubview(Godsname_label.get());
    bg_View->addSubview(img_bg_View.get());
    img_bg_View->addSubview(icon.get());
    // Added after the icon, since the count at y 45 to 55 overlaps the icon's lower edge and must
    // be drawn over it.
    img_bg_View->addSubview(good_num.get());
    addSubview(bg_View.get());
}

// A goodsname of Gem with a goodsnum of 5 gives the title "Gem", the lower line "Gemx5" and the
// count "5". Both name labels were made left-aligned, and the centring below replaces that.
void MZzlbCellLandes::setZzlbmodel(const giftbag::GroupModel& model) {
    zzlbmodel = model;
    Title_label->setText(shownText(model.goodsname));
    Godsname_label->setText(shownText(model.goodsname) + "x" + shownText(model.goodsnum));
    Title_label->setTextAlignment(ui::TextAlignment::Center);
    Godsname_label->setTextAlignment(ui::TextAlignment::Center);
    icon->setImageURL(shownText(model.icon));
    good_num->setText(shownText(model.goodsnum));
}

// --- dialog items ----------------------------------------------------------------------

void PopzpLandesCell::show(const ge::Value& icon, const ge::Value& name, const ge::Value& count) {
    Image_View->setImageURL(shownText(icon));
    title_View->setText(shownText(name));
    title_View->setFont(ui::Font::system(12));
    title_View->setTextColor(ui::Color::black());
    num_View->setText(shownText(count));
}

// The identifier must equal the one PopLandesDialog::cellForItem dequeues with, or no cell would
// ever be reused.
PopzpLandesCell::PopzpLandesCell() : SxlbPocCell("test") {
    // Its picture takes no taps: a tap on it reaches the dialog's panel.
    Image_View->setUserInteractionEnabled(false);
}

// This hides the base setModel, which takes a GroupModel; the inherited model field is not filled
// on this path or by setGiftmodel.
void PopzpLandesCell::setModel(const PopDialogModel& prize) { show(prize.icon, prize.goods_name, prize.goods_num); }

void PopzpLandesCell::setGiftmodel(const giftbag::PopgiftModel& gift) {
    show(gift.icon, gift.goodsname, gift.goodsnum);
}

/*
 * Shows a purchase-limit gift as a portrait row with a sideways strip of goods, and defines the
 * goods cell that the landscape row uses too. The row is its own strip's data source: setItemmodel
 * stores the raw entries, and cellForItem turns one into a model each time the strip asks for a
 * cell. The scroll offset lives in the row and is applied again whenever a gift or its goods are
 * set. A buy tap goes to the delegate with the ids and price last stored by setXglbmodel.
 */
#include "operations/giftbag/XglbCells.h"

#include <algorithm>

#include "operations/giftbag/ShopViews.h"
#include "operations/widgets/SdkPresentation.h"

using giftbag::kBrown;
using giftbag::pictureView;
using giftbag::shownText;


// Every goods cell carries the same identifier that both rows dequeue with, which is what makes
// their downcasts to XglbItemColl valid.
XglbItemColl::XglbItemColl() : ui::ReusableCell(kReuseIdentifier) {
    item_img_bg = pictureView({15, 0, 50, 50}, "gm_store_prop_bg.png");
    // Leaves a 3-point border in the 50-point background: 3 + 44 + 3.
    icon = ui::RemoteImageView::create({3, 3, 44, 44});
    good_num = ui::Label::create({0, 35, 50, 10});
    good_num->setFont(sdk_screens::helveticaBold(9));
    good_num->setTextColor({0, 1, 1, 1});
    good_num->setTextAlignment(ui::TextAlignment::Right);
    item_img_bg->addSubview(icon.get());
    // Follows the icon because the count at y 35 to 45 lies across it and would otherwise be
    // covered.
    item_img_bg->addSubview(good_num.get());
    goodnamelabel = ui::Label::create({15, 55, 50, 15});
    goodnamelabel->setFont(sdk_screens::helveticaBold(11));
    goodnamelabel->setTextColor(kBrown);
    goodnamelabel->setTextAlignment(ui::TextAlignment::Center);
    addSubview(goodnamelabel.get());
    addSubview(item_img_bg.get());
}

// Writes all three views each time, so nothing of the previous goods stays in a reused cell.
void XglbItemColl::setXglbitemmodel(const giftbag::XglbItemModel& model) {
    goodnamelabel->setText(shownText(model.goodsname));
    good_num->setText(shownText(model.goodsnum));
    icon->setImageURL(shownText(model.icon));
}

XglbCellTableViewCell::XglbCellTableViewCell(double W) : ui::ReusableCell(kReuseIdentifier) {
    // W = 375 gives wide 333 and narrow 233. The strip is narrow points across and ends where the
    // time and button begin; the button then runs from 233 to 313, inside the 333 of the
    // background. Both are clamped to 0 on tiny widths.
    const double wide = std::max(0.0, W - 42), narrow = std::max(0.0, W - 142);
    backView = pictureView({0, 0, wide, 130}, "port_gm_store_xglb_item_bg.png");
    addSubview(backView.get());
    ui::FlowLayout strip{{60, 100}, 10, 0, 10, 10, 10, 10};
    strip.scrollDirection = ui::ScrollDirection::Horizontal;
    collectionView = ui::CollectionView::create({0, 40, narrow, 110});
    collectionView->setLayout(strip);
    // The row must stay at one address while the strip lives, as the strip calls back into it for
    // counts, cells and scrolling.
    collectionView->setDataSource(this);
    backView->addSubview(collectionView.get());

    title_bg_View = pictureView({0, 7, wide, 24}, "gm_store_line_title_bg.png");
    title_label = ui::Label::create({0, 6, wide, 12});
    title_label->setFont(sdk_screens::helveticaBold(14));
    title_label->setTextColor(kBrown);
    title_label->setTextAlignment(ui::TextAlignment::Center);
    title_bg_View->addSubview(title_label.get());
    backView->addSubview(title_bg_View.get());
    end_time = ui::Label::create({narrow, 50, 100, 15});
    end_time->setFont(ui::Font::system(10));
    end_time->setTextColor({1, 0, 0, 1});
    backView->addSubview(end_time.get());
    Btnpay = ui::Button::create({narrow, 70, 80, 30});
    Btnpay->setTitle("购买");
    Btnpay->setTitleColor(kBrown);
    Btnpay->setImage(ui::Image::named("gm_resource_button_bg.png").get());
    Btnpay->titleLabel()->setFont(ui::Font::system(12));
    Btnpay->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { xglbBtnOnclick(); });
    backView->addSubview(Btnpay.get());
}

// Stores what a buy tap will send and refreshes the texts; the goods come separately through
// setItemmodel. The time left is a snapshot taken at this call, so it changes only when the model
// is set again.
void XglbCellTableViewCell::setXglbmodel(const giftbag::XglbModel& model) {
    xglb_goods_id = giftbag::int32Value(model.root_goods_id);
    xglb_activity_id = model.activity_id;
    xglb_aomunt = giftbag::int32Value(model.price);
    end_time->setText(giftbag::timeLeftText(model.endtime, giftbag::nowMilliseconds()));
    collectionView->setContentOffset(collectionViewOffsetX);
    title_label->setText(shownText(model.headtitle));
}

void XglbCellTableViewCell::setItemmodel(std::vector<ge::ValueMap> items) {
    // The list arrives by value and is moved in, so a caller that passes a temporary pays for no
    // second copy.
    itemmodel = std::move(items);
    // Taken before the reload, because any scroll it causes would reach scrollViewDidScroll and
    // replace the stored offset.
    double offset = collectionViewOffsetX;
    collectionView->reloadData();
    collectionView->setContentOffset(offset);  // a shorter list may have clamped it
}

// The order is activity, goods, price, each as decimal text: 7, 42 and 30 go out as "7", "42" and
// "30". With no delegate the tap is ignored.
void XglbCellTableViewCell::xglbBtnOnclick() {
    if (delegate)
        delegate->xglbBuyItemClick(std::to_string(xglb_activity_id), std::to_string(xglb_goods_id),
                                   std::to_string(xglb_aomunt));
}

size_t XglbCellTableViewCell::numberOfItems(ui::CollectionView*) { return itemmodel.size(); }

ge::RefPtr<ui::ReusableCell> XglbCellTableViewCell::cellForItem(ui::CollectionView* strip, size_t item) {
    // An index past the end yields no cell instead of reading outside the list, for instance when
    // the strip asks with an index from a longer, earlier list.
    if (item >= itemmodel.size()) return nullptr;
    ge::RefPtr<ui::ReusableCell> reused = strip->dequeueReusableCell(XglbItemColl::kReuseIdentifier);
    ge::RefPtr<XglbItemColl> cell(static_cast<XglbItemColl*>(reused.get()));
    if (!cell) cell = ui::make<XglbItemColl>();
    cell->setXglbitemmodel(giftbag::XglbItemModel::XglbItemDict(itemmodel[item]));
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

void XglbCellTableViewCell::scrollViewDidScroll(ui::CollectionView* strip) {
    // Setting a gift or its goods reads this back, so the strip stays where the player left it.
    collectionViewOffsetX = strip->contentOffset();
}

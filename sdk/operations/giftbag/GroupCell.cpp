/*
 * Lays out one gift row once and then refills it from whatever record it is given. The constructor
 * builds the views and wires the taps; setModel copies a record in, clears the three slots and
 * fills those it has picks for. Filling also sets the s_goodsid_ ids, the state both tap handlers
 * share: payBtnOnclick packs them into the purchase call, slotOnclick passes them along when a
 * slot is to be picked. Both handlers also read the copied record, so setModel has to run before a
 * tap carries useful values.
 */
#include "operations/giftbag/GroupCell.h"

#include <algorithm>
#include <cstdio>

#include "operations/widgets/SdkPresentation.h"

using giftbag::int32Value;
using giftbag::shownText;

namespace {

const ui::Color kBrown{132 / 255.0, 53 / 255.0, 21 / 255.0, 1};
const ui::Color kCyan{0, 1, 1, 1};

ge::RefPtr<ui::View> layerImageView(const ui::Rect& frame, const char* image) {
    auto view = ui::View::create(frame);
    view->layer().contents = ui::Image::named(image);
    view->setClipsToBounds(true);
    return view;
}

ge::RefPtr<ui::Label> countLabel() {
    auto label = ui::Label::create({0, 38, 44, 10});
    label->setFont(sdk_screens::helveticaBold(9));
    label->setTextColor(kCyan);
    label->setTextAlignment(ui::TextAlignment::Right);
    return label;
}

}  // namespace

GroupCell::GroupCell(double W) : ui::ReusableCell("mGroupCell") {
    setFrame({0, 0, W - 45, 110});
    image3 = ui::Image::named("gm_store_prop_bg.png");
    image_item = ui::Image::named("gm_store_prop_normal_bg.png");

    title_bg_View = layerImageView({0, 0, W - 45, 25}, "gm_store_rect_bg.png");
    xslb_title_layout = ui::Label::create({2, 0, W - 45, 25});
    xslb_title_layout->setFont(sdk_screens::helveticaBold(14));
    xslb_title_layout->setTextColor(kBrown);
    title_bg_View->addSubview(xslb_title_layout.get());
    addSubview(title_bg_View.get());

    body_bg_View = layerImageView({0, 27, W - 45, 80}, "port_gm_store_lchl_item_bg.png");
    addSubview(body_bg_View.get());
    xslb_root_title = JFLabel::create({10, 60, 45, 10});
    body_bg_View->addSubview(xslb_root_title.get());
    // On a screen 375 wide the row is 330 and this strip 165, from x 95 to 260. The clamp keeps
    // the width from going negative on screens narrower than 210.
    const double stackWidth = std::max(0.0, W - 210);
    xslb_stack = ui::View::create({95, 5, stackWidth, 70});
    body_bg_View->addSubview(xslb_stack.get());
    xslb_left_img_bj = ui::View::create({10, 5, 50, 50});
    xslb_left_img_bj->layer().contents = image3;
    xslb_left_img_bj->setClipsToBounds(true);
    body_bg_View->addSubview(xslb_left_img_bj.get());
    xslb_root_num = countLabel();
    xslb_left_img_bj->addSubview(xslb_root_num.get());
    xslb_left_img = ui::RemoteImageView::create({4, 4, 42, 42});
    xslb_left_img_bj->addSubview(xslb_left_img.get());
    xslb_item_jiahao = ui::ImageView::create(ui::Image::named("gm_store_add.png").get());
    xslb_item_jiahao->setFrame({61, 20, 30, 30});
    body_bg_View->addSubview(xslb_item_jiahao.get());
    xslb_item_button = ui::Button::create({W - 116, 25, 65, 30});
    xslb_item_button->setTitle("购买");
    xslb_item_button->titleLabel()->setFont(sdk_screens::helveticaBold(12));
    xslb_item_button->setTitleColor(kBrown);
    xslb_item_button->setAccessibilityId("xslb_item_button");
    // Captures a plain this: the cell owns the button, so a counted reference here would make the
    // two keep each other alive.
    xslb_item_button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { payBtnOnclick(); });
    body_bg_View->addSubview(xslb_item_button.get());

    // With a strip of 165 each third is 55: slots start at 0, 55 and 110 and are 50 wide, which
    // leaves a gap of 5.
    const double S = stackWidth / 3;
    for (int k = 0; k < 3; ++k) {
        slotView[k] = ui::View::create({k * S, 1, std::max(0.0, S - 5), 70});
        slotBackground[k] = ui::ImageView::create(image_item.get());
        slotBackground[k]->setFrame({0, 0, std::max(0.0, S - 5), 50});
        slotBackground[k]->setUserInteractionEnabled(true);
        slotBackground[k]->setAccessibilityId("xslb_item_img0" + std::to_string(k + 1));
        // k is captured by value because the loop variable is gone when the tap comes. Arrays
        // count from 0, slot numbers given out from 1.
        slotBackground[k]->addGestureRecognizer(
            ui::TapGestureRecognizer::create([this, k](ui::GestureRecognizer*) { slotOnclick(k + 1); }).get());
        slotLabel[k] = ui::Label::create({0, 55, std::max(0.0, S - 5), 10});
        slotLabel[k]->setText(kEmptySlot);
        slotLabel[k]->setFont(ui::Font::system(12));
        slotLabel[k]->setTextAlignment(ui::TextAlignment::Center);
        slotCount[k] = countLabel();
        slotPicture[k] = ui::RemoteImageView::create({4, 4, 42, 42});
        slotPicture[k]->setUserInteractionEnabled(false);  // taps reach the slot's background
        slotView[k]->addSubview(slotBackground[k].get());
        slotView[k]->addSubview(slotLabel[k].get());
        slotView[k]->addSubview(slotCount[k].get());
        slotView[k]->addSubview(slotPicture[k].get());
        xslb_stack->addSubview(slotView[k].get());
    }
}

// Returns a reference so that setModel can assign through it. Any number other than 1 or 2 lands
// on the third id, so the caller must check the range first.
int32_t& GroupCell::slotId(int slot) { return slot == 1 ? s_goodsid_01 : slot == 2 ? s_goodsid_02 : s_goodsid_03; }

void GroupCell::emptySlots() {
    for (int k = 0; k < 3; ++k) {
        slotLabel[k]->setText(kEmptySlot);
        slotBackground[k]->setImage(image_item.get());
        slotPicture[k]->setImageURL("");
        slotCount[k]->setText("");
    }
    // The ids go back to 0 with the pictures; otherwise a reused cell would send the former
    // record's picks when buying.
    s_goodsid_01 = s_goodsid_02 = s_goodsid_03 = 0;
}

void GroupCell::setModel(const giftbag::GroupModel& model) {
    // Kept as a copy because the taps come later and still need its goodsid and price.
    _model = model;
    xslb_root_num->setText(shownText(model.goodsnum));
    xslb_root_title->setText(shownText(model.goodsname));
    xslb_root_title->setFont(ui::Font::system(12));
    xslb_root_title->setTextColor(ui::Color::black());
    xslb_root_title->setVerticalAlignment(0);
    xslb_root_title->setTextAlignment(ui::TextAlignment::Center);
    xslb_left_img->setImageURL(shownText(model.icon));
    // The title shows the price as a whole number; payBtnOnclick formats the same field with two
    // decimals.
    xslb_item_button->setTitle(std::to_string(int32Value(model.price)) + "元购买");
    // A reused cell shows only this record's picks: empty first, then fill.
    emptySlots();
    auto show = [&](const giftbag::GroupModel& pick) {
        // The slot number, 1 to 3; a pick with any other number is skipped. A pick with 2 fills
        // slotLabel[1] and s_goodsid_02, and if two picks name the same slot the later one wins.
        int k = pick.item_goods_pooot;
        if (k < 1 || k > 3) return;
        slotLabel[k - 1]->setText(shownText(pick.item_goods_name));
        slotBackground[k - 1]->setImage(image3.get());
        slotPicture[k - 1]->setImageURL(shownText(pick.item_goods_ico));
        slotId(k) = int32Value(pick.item_goods_id);
        slotCount[k - 1]->setText(shownText(pick.item_goods_num));
    };
    // A record without a pick list is treated as its own single pick, through its item_goods_
    // fields.
    if (model.picks.empty())
        show(model);
    else
        for (const giftbag::GroupModel& pick : model.picks) show(pick);
}

void GroupCell::payBtnOnclick() {
    if (!delegate) return;
    // Three int32 values take at most 11 characters each, so with brackets and commas the text is
    // at most 37 long. Picks 12 and 7 in slots 1 and 3 give "[12,0,7]".
    char subids[64];
    std::snprintf(subids, sizeof subids, "[%d,%d,%d]", s_goodsid_01, s_goodsid_02, s_goodsid_03);
    char amount[64];
    std::snprintf(amount, sizeof amount, "%.2f", giftbag::doubleValue(_model.price));
    // The names are read back from the labels, so an unfilled slot sends the placeholder
    // kEmptySlot, matching its 0 in subids.
    delegate->invoiceRecordsListCellBtnClick(xslb_item_button.get(), slotLabel[0]->text(), slotLabel[1]->text(),
                                             slotLabel[2]->text(), subids,
                                             std::to_string(int32Value(_model.goodsid)), amount);
}

void GroupCell::slotOnclick(int slot) {
    if (!delegate || !delegate->respondsToShowSelectMenu()) return;
    // Looked up at tap time rather than stored, since a reused cell may by now stand at another
    // row.
    auto row = tableView ? tableView->rowForCell(this) : std::nullopt;
    if (!row) return;  // not shown by a table: no row to pick for
    delegate->showSelectMenu(this, int32Value(_model.goodsid), int64_t(*row), slot, s_goodsid_01, s_goodsid_02, s_goodsid_03);
}

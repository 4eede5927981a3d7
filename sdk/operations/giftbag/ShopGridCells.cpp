/*
 * Builds the cards of the shop's grids and fills them from their models. Widths are worked out
 * once from the screen width in the constructors, and the setters then change only text, pictures
 * and the glow. The sponsor and pick-list cards keep a copy of the model they show; the pick-list
 * card needs it because a tap on its picture sends that copy to the delegate.
 */
#include "operations/giftbag/ShopGridCells.h"

#include <algorithm>
#include <utility>

#include "operations/widgets/SdkPresentation.h"

using giftbag::shownText;

namespace {
// Same values as giftbag::kBrown in ShopViews.h, which is not included here; a change of the
// shop's brown has to be made in both places.
const ui::Color kBrown{132 / 255.0, 53 / 255.0, 21 / 255.0, 1};

ge::RefPtr<ui::Label> centredLabel(const ui::Rect& frame, double size, const ui::Color& colour) {
    auto label = ui::Label::create(frame);
    label->setFont(sdk_screens::helveticaBold(size));
    label->setTextColor(colour);
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}
}  // namespace

ZzlbCell::ZzlbCell(double W) : ui::ReusableCell("ZZLBCELL") {
    // Two cards share the width left after 65 points: W = 375 gives 155 each. Below 65 the result
    // is clamped to 0.
    const double w = std::max(0.0, (W - 65) / 2);
    bg_View = ui::View::create({0, 0, w, 150});
    bg_View->layer().contents = ui::Image::named("gm_store_vip_item_bg.png");
    bg_View->setClipsToBounds(true);
    addSubview(bg_View.get());
    Title_label = centredLabel({0, 8, w, 15}, 14, kBrown);
    Godsname_label = centredLabel({0, 120, w, 15}, 14, kBrown);
    bg_View->addSubview(Title_label.get());
    bg_View->addSubview(Godsname_label.get());
    // Fixed and not derived from w: 47.5 + 60 + 47.5 = 155, so the picture is exactly centred at W
    // = 375.
    img_bg_View = ui::View::create({47.5, 45, 60, 60});
    img_bg_View->layer().contents = ui::Image::named("gm_store_prop_bg.png");
    img_bg_View->setClipsToBounds(true);
    bg_View->addSubview(img_bg_View.get());
    icon = ui::RemoteImageView::create({5, 5, 50, 50});
    img_bg_View->addSubview(icon.get());
    good_num = ui::Label::create({0, 45, 60, 10});
    good_num->setFont(sdk_screens::helveticaBold(9));
    good_num->setTextColor({0, 1, 1, 1});
    good_num->setTextAlignment(ui::TextAlignment::Right);
    // Added after the icon because the two overlap at y 45 to 50 and beyond, and the count has to
    // be drawn on top.
    img_bg_View->addSubview(good_num.get());
}

void ZzlbCell::setZzlbmodel(const giftbag::GroupModel& model) {
    zzlbmodel = model;
    Title_label->setText(shownText(model.goodsname));
    // Joined without spaces: Gem and 5 become "Gemx5".
    Godsname_label->setText(shownText(model.goodsname) + "x" + shownText(model.goodsnum));
    icon->setImageURL(shownText(model.icon));
    good_num->setText(shownText(model.goodsnum));
}

WxscCell::WxscCell(double W) : ui::ReusableCell("WXSCELL") {
    // Half the screen less 45, so W = 375 gives 142.5; anything under 90 is clamped to 0.
    const double w = std::max(0.0, W / 2 - 45);
    bg_View = ui::View::create({0, 0, w, 150});
    bg_View->layer().contents = ui::Image::named("gm_store_wxsc_item_bg.png");
    bg_View->setClipsToBounds(true);
    addSubview(bg_View.get());
    price_label = centredLabel({0, 115, w, 10}, 14, ui::Color::black());
    bg_View->addSubview(price_label.get());
    webView = ui::GifView::create();
    webView->setFrame({0, 0, w, 150});
    // The glow covers the whole card, so it takes no touches of its own and leaves them to what
    // lies below.
    webView->setUserInteractionEnabled(false);
    // Hidden until a model arrives, so a fresh card never glows by itself.
    webView->setHidden(true);
    webView->loadNamed("guang.gif");
    addSubview(webView.get());
}

void WxscCell::setMWxscModel(const giftbag::WxscModel& model) {
    price_label->setText(std::to_string(model.price));
    // Set in both directions on each call, so that a reused card loses the glow of the tier it
    // showed before. Any click value other than 1 hides it.
    webView->setHidden(model.click != 1);
}

// The identifier passed in has to match the one the list dequeues with; the landscape pick dialog
// uses "test" for both, not the default.
SxlbPocCell::SxlbPocCell(std::string reuseIdentifier) : ui::ReusableCell(std::move(reuseIdentifier)) {
    title_View = ui::Label::create({10, 60, 60, 20});
    title_View->setTextAlignment(ui::TextAlignment::Center);
    addSubview(title_View.get());
    bg_View = ui::View::create({10, 0, 60, 60});
    bg_View->layer().contents = ui::Image::named("gm_store_prop_bg.png");
    bg_View->setClipsToBounds(true);
    addSubview(bg_View.get());
    num_View = ui::Label::create({0, 45, 60, 10});
    num_View->setFont(ui::Font::system(10));
    num_View->setTextColor({0, 1, 1, 1});
    num_View->setTextAlignment(ui::TextAlignment::Right);
    bg_View->addSubview(num_View.get());
    Image_View = ui::RemoteImageView::create({5, 5, 50, 50});
    // The recogniser below depends on this; PopzpLandesCell switches it off again to stop its
    // picture from taking taps. The recogniser belongs to a view the cell owns, hence the raw
    // pointer to the cell.
    Image_View->setUserInteractionEnabled(true);
    Image_View->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { pop_onclick(); }).get());
    bg_View->addSubview(Image_View.get());
}

void SxlbPocCell::setModel(const giftbag::GroupModel& item) {
    // The copy is what pop_onclick reports, so it must change together with the views, or a tap
    // would hand back another item than the one shown.
    model = item;
    Image_View->setImageURL(shownText(item.icon));
    title_View->setText(shownText(item.goodsname));
    title_View->setFont(ui::Font::system(12));
    title_View->setTextColor(ui::Color::black());
    num_View->setText(shownText(item.goodsnum));
}

// Reports the item of the latest setModel call; without a delegate the tap does nothing.
void SxlbPocCell::pop_onclick() {
    if (delegate) delegate->popItemImageClick(model);
}

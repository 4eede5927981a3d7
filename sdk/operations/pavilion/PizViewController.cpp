/*
 * Shows a list of prizes and their odds over a picture and closes on a tap. viewDidLoad builds the
 * views and fills the list once from piz_start through oddsText, so entries set later do not
 * appear. tapGesture then asks the presenting controller to dismiss this one, with _closing
 * guarding against a second request.
 */
#include "operations/pavilion/PizViewController.h"

#include "foundation/SdkLog.h"
#include "operations/giftbag/GiftBagModels.h"
#include "operations/giftbag/ShopViews.h"
#include "operations/pavilion/PavilionCells.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Gestures.h"

namespace pavilion {

// Entries keep their order, and each ends in a line break, so the label shows one prize per line.
// An empty list gives an empty text.
std::string PizViewController::oddsText(const std::vector<ge::ValueMap>& prizes) {
    std::string text;
    for (const ge::ValueMap& prize : prizes) {
        ge::Value entry(prize);
        text += giftbag::shownText(giftbag::field(entry, "goods_name")) + "       " +
                giftbag::shownText(giftbag::field(entry, "probability")) + " \n";
    }
    return text;
}

void PizViewController::viewDidLoad() {
    const double W = sdk_screens::screenWidth(), H = sdk_screens::screenHeight();
    rootView = ui::View::create({0, 0, W, H});
    rootView_bg_img = ui::ImageView::create();
    piz_title = ui::Label::create();
    piz_info = ui::Label::create();
    rootView->addSubview(rootView_bg_img.get());
    view()->addSubview(rootView.get());
    rootView_bg_img->addSubview(piz_title.get());
    rootView_bg_img->addSubview(piz_info.get());
    rootView_bg_img->setUserInteractionEnabled(true);
    rootView_bg_img->setImage(ui::Image::named("gm_resource_item_bg.png").get());
    // Picture 350 × 400 centred; the title 70 below its top, the list 20
    // below the title.
    rootView_bg_img->setFrame({(W - 350) / 2, (H - 400) / 2, 350, 400});
    // Both labels are children of the picture, so these frames count from its corner. On a 390 ×
    // 844 screen the picture starts at (20, 222), which puts the title at 292.
    piz_title->setFrame({0, 70, 350, 12});
    piz_info->setFrame({0, 90, 350, 200});
    piz_title->setFont(sdk_screens::helveticaBold(18));
    piz_title->setTextColor(giftbag::kBrown);
    piz_title->setTextAlignment(ui::TextAlignment::Center);
    piz_title->setText("奖品概率公示");
    piz_info->setFont(sdk_screens::helveticaBold(14));
    piz_info->setTextColor(giftbag::kBrown);
    piz_info->setTextAlignment(ui::TextAlignment::Center);
    // Zero lifts the line limit; with one line per prize a limit would cut the list.
    piz_info->setNumberOfLines(0);
    std::string list = oddsText(piz_start);
    sdk_log::debug("prize odds: %s", list.c_str());
    piz_info->setText(list);
    // The recogniser sits on the whole view, so a tap beside the picture closes the pop too.
    view()->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { tapGesture(); }).get());
}

void PizViewController::tapGesture() {
    // Only the pop closes: the screen that opened it stays.
    if (_closing || !presentingViewController()) return;
    _closing = true;
    // Dismissing can drop the presenter's reference, so this one keeps the object alive until the
    // method returns.
    ge::RefPtr<PizViewController> keep(this);
    presentingViewController()->dismissViewController(true);
}

}  // namespace pavilion

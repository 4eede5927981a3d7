/*
 * Makes the picture and tap views the shop's screens share, and copies stored values into request
 * parameters.
 */
#include "operations/giftbag/ShopViews.h"

#include "operations/core/PreservationData.h"

namespace giftbag {

ge::RefPtr<ui::View> pictureView(const ui::Rect& frame, const char* image) {
    auto view = ui::View::create(frame);
    view->layer().contents = ui::Image::named(image);
    view->setClipsToBounds(true);
    return view;
}

ge::RefPtr<ui::ImageView> tappableImage(const char* image, const ui::Rect& frame, std::function<void()> action) {
    auto view = ui::ImageView::create(ui::Image::named(image).get());
    view->setFrame(frame);
    view->setUserInteractionEnabled(true);
    // The action must not be empty, since calling an empty std::function throws. What it captures
    // lives as long as the recogniser.
    view->addGestureRecognizer(
        ui::TapGestureRecognizer::create([action = std::move(action)](ui::GestureRecognizer*) { action(); }).get());
    return view;
}

void addStored(ge::ValueMap& parameters, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        ge::Value value = PreservationData::loadNSStringValueWithKey(key);
        // Testing before indexing matters, as parameters[key] would create an entry. A stored
        // value replaces one already there; a missing one leaves it alone.
        if (!value.isNull()) parameters[key] = value;
    }
}

}  // namespace giftbag

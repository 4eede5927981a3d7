#pragma once
// What the shop's screens share: their brown, pictures set as a view's
// layer, tappable pictures and the stored role values their requests carry.
#include <functional>
#include <initializer_list>

#include "core/Value.h"
#include "views/Controls.h"

namespace giftbag {

namespace ui = platform::ui;

inline const ui::Color kBrown{132 / 255.0, 53 / 255.0, 21 / 255.0, 1};

// A view showing the resource picture `image` over its bounds, clipped.
ge::RefPtr<ui::View> pictureView(const ui::Rect& frame, const char* image);
// An image view of the resource picture whose single tap runs `action`.
ge::RefPtr<ui::ImageView> tappableImage(const char* image, const ui::Rect& frame, std::function<void()> action);
// Adds the values stored under `keys` (a key with nothing stored is left out).
void addStored(ge::ValueMap& parameters, std::initializer_list<const char*> keys);

}  // namespace giftbag

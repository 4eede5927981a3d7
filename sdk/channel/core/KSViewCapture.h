#pragma once
// A picture of a view and its subviews as the player sees them: fills,
// borders and the texts of labels, buttons and text fields (a secure
// field shows only bullets), drawn in software one pixel per point.
#include "views/Image.h"
#include "views/View.h"

namespace ks_capture {

// `size` is the picture's size in points (the view's bounds when empty);
// null for a null view or a size outside 1 to 4096.
ge::RefPtr<platform::ui::Image> captureImageFromView(platform::ui::View* view, platform::ui::Size size = {});

}  // namespace ks_capture

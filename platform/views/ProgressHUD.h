#pragma once
// A busy indicator put over a view: a dark rounded square with a spinner,
// centred, taking the touches of the view it covers. One per view: showing
// it again on the same view reuses it.
#include "views/View.h"

namespace platform::ui {

class ProgressHUD : public View {
public:
    const char* kindName() const override { return "ProgressHUD"; }
    // Adds a HUD over the whole of `view` and returns it (null for a null view).
    static ProgressHUD* showHUDAddedTo(View* view, bool animated);
    // Removes the HUD of `view`; false when it had none.
    static bool hideHUDForView(View* view, bool animated);
    // The HUD shown on `view`, or null.
    static ProgressHUD* HUDForView(View* view);
};

}  // namespace platform::ui

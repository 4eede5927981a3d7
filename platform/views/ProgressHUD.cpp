/*
 * Puts a dark box over a view and takes it away again, keeping no record of its own: the view's
 * direct subviews are searched each time, so showing and hiding find the same HUD.
 */
#include "views/ProgressHUD.h"

namespace platform::ui {

ProgressHUD* ProgressHUD::HUDForView(View* view) {
    if (!view) return nullptr;
    for (const ge::RefPtr<View>& subview : view->subviews()) {
        if (auto* hud = dynamic_cast<ProgressHUD*>(subview.get())) return hud;
    }
    return nullptr;
}

ProgressHUD* ProgressHUD::showHUDAddedTo(View* view, bool) {
    if (!view) return nullptr;
    if (ProgressHUD* shown = HUDForView(view)) {
        view->bringSubviewToFront(shown);
        shown->setFrame(view->bounds());
        return shown;
    }
    auto hud = make<ProgressHUD>();
    hud->setFrame(view->bounds());
    const double side = 80;
    // Centres the box: in bounds of 320 by 480 its origin is (120, 200).
    auto box = View::create({(view->bounds().width - side) / 2, (view->bounds().height - side) / 2, side, side});
    box->setBackgroundColor(Color::rgba(0, 0, 0, 0.8));
    box->layer().cornerRadius = 5;
    box->setAccessibilityId("hudSpinner");
    hud->addSubview(box.get());
    view->addSubview(hud.get());
    // The pointer is borrowed; the HUD lives on as a subview of the view.
    return hud.get();
}

bool ProgressHUD::hideHUDForView(View* view, bool) {
    ProgressHUD* hud = HUDForView(view);
    if (!hud) return false;
    hud->removeFromSuperview();
    return true;
}

}  // namespace platform::ui

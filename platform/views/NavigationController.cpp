/*
 * Keeps a stack of controllers and shows the top one's view beneath a navigation bar. A push or
 * pop changes the stack first, then show swaps the views, lays out the content and sends the
 * appearance calls, the last of them from an animation's completion. layoutContent is where the
 * bar and the top view get their frames and the bar takes up the top controller's item. Until the
 * controller's own view is loaded, changes only alter the stack, and viewDidLoad puts the
 * resulting top in place.
 */
#include "views/NavigationController.h"

#include <algorithm>

#include "core/Log.h"
#include "views/TabBarController.h"
#include "views/Window.h"

namespace platform::ui {

// --- the bar -------------------------------------------------------------------

NavigationBar::NavigationBar() {
    setBackgroundColor(Color::white(1));
    _shadow = ImageView::create();
    _titleLabel = Label::create();
    _titleLabel->setFont(Font::boldSystem(17));
    _titleLabel->setTextAlignment(TextAlignment::Center);
    _titleLabel->setTextColor(_titleColor);
    addSubview(_shadow.get());
    addSubview(_titleLabel.get());
}

void NavigationBar::setTitleColor(const Color& color) {
    _titleColor = color;
    _titleLabel->setTextColor(color);
}

void NavigationBar::showItem(NavigationItem& item) {
    // The old item's views leave before the members are overwritten, since these are the bar's
    // only handles on them. Showing the same item again is fine: its views are removed and added
    // back.
    if (_left) _left->removeFromSuperview();
    if (_right) _right->removeFromSuperview();
    if (_titleView) _titleView->removeFromSuperview();
    _left = item.leftBarButtonItem ? item.leftBarButtonItem->customView() : nullptr;
    _right = item.rightBarButtonItem ? item.rightBarButtonItem->customView() : nullptr;
    _titleView = item.titleView;
    if (_left) addSubview(_left.get());
    if (_right) addSubview(_right.get());
    if (_titleView) addSubview(_titleView.get());
    _titleLabel->setText(item.title);
    _titleLabel->setHidden(_titleView != nullptr);
    // Laid out at once, because the new views have not yet been placed for this bar's bounds.
    layoutSubviews();
}

// In a bar of 320 by 44, a 30 by 24 item sits at y 10, with x 8 on the left or 282 on the right.
// The title label takes the middle half, from 80 to 240, and the shadow lies just below the bar's
// bounds at y 44.
void NavigationBar::layoutSubviews() {
    const Rect bounds = this->bounds();
    // A side item keeps its size, 8 points in, centred; a title view keeps
    // its size, centred on the bar.
    if (_left) {
        Rect frame = _left->frame();
        _left->setFrame({8, (bounds.height - frame.height) / 2, frame.width, frame.height});
    }
    if (_right) {
        Rect frame = _right->frame();
        _right->setFrame({bounds.width - 8 - frame.width, (bounds.height - frame.height) / 2, frame.width, frame.height});
    }
    if (_titleView) _titleView->setCenter({bounds.width / 2, bounds.height / 2});
    _titleLabel->setFrame({bounds.width / 4, 0, bounds.width / 2, bounds.height});
    _shadow->setFrame({0, bounds.height, bounds.width, 1});
}

// A controller lower in the stack needs no update here: its item is read afresh when it becomes
// the top.
void ViewController::navigationItemChanged() {
    if (_navigationController && _navigationController->topViewController() == this &&
        _navigationController->isViewLoaded()) {
        _navigationController->navigationBar()->showItem(_navigationItem);
    }
}

// --- the controller --------------------------------------------------------------

NavigationController::NavigationController() = default;

// Others may still retain these controllers, so their plain pointers back to this one are cleared.
NavigationController::~NavigationController() {
    for (auto& controller : _stack) controller->_navigationController = nullptr;
}

void NavigationController::viewDidLoad() {
    view()->addSubview(navigationBar());
    // Index 0 puts the content beneath the bar in drawing order.
    if (ViewController* top = topViewController()) view()->insertSubviewAt(top->view(), 0);
    layoutContent();
}

// Made on first use, so the bar can be styled before the view is loaded.
NavigationBar* NavigationController::navigationBar() {
    if (!_bar) _bar = make<NavigationBar>();
    return _bar.get();
}

void NavigationController::viewWillAppear(bool animated) {
    if (ViewController* top = topViewController()) top->viewWillAppear(animated);
}

bool NavigationController::pushViewController(ViewController* controller, bool animated) {
    // Refusals come before any change, so a failed push leaves the stack as it was. A controller
    // belongs to one stack at a time, and its back pointer is the test.
    if (!controller || controller == this || controller->_navigationController || controller->isOnScreen()) {
        ge::log("%s: cannot push %s", className(), controller ? controller->className() : "nothing");
        return false;
    }
    ge::RefPtr<ViewController> keep(controller);
    ViewController* outgoing = topViewController();
    controller->_navigationController = this;
    _stack.push_back(keep);
    show(controller, outgoing, animated);
    return true;
}

ge::RefPtr<ViewController> NavigationController::popViewController(bool animated) {
    if (_stack.size() < 2) return nullptr;
    // Held here because leaving the stack may drop the last other reference. The back pointer is
    // cleared only after show, so viewWillDisappear can still reach the navigation controller.
    ge::RefPtr<ViewController> outgoing = _stack.back();
    _stack.pop_back();
    show(topViewController(), outgoing.get(), animated);
    outgoing->_navigationController = nullptr;
    return outgoing;
}

void NavigationController::show(ViewController* incoming, ViewController* outgoing, bool animated) {
    _lastAnimated = animated;
    // A controller whose view is not loaded yet (a stack built before the
    // navigation controller is shown) appears when it is.
    if (!isViewLoaded()) return;
    if (outgoing) {
        outgoing->viewWillDisappear(animated);
        if (outgoing->isViewLoaded()) outgoing->view()->removeFromSuperview();
    }
    view()->insertSubviewAt(incoming->view(), 0);
    // A tab bar holding this stack hides or shows its bar for the new top.
    if (TabBarController* tabs = TabBarController::holding(this)) tabs->childStackChanged();
    // Runs after the tab bar has been told, so the content is fitted to the bounds that call
    // leaves behind.
    layoutContent();
    incoming->viewWillAppear(animated);
    // A count rather than a flag: two overlapping animated pushes make it 2, and the transition
    // lasts until both completions have run.
    if (animated) ++_transitions;
    ge::RefPtr<ViewController> in(incoming), out(outgoing);
    ge::RefPtr<NavigationController> self(this);
    // The animation block is empty: it serves only to time the completion. The captured references
    // keep all three controllers alive until then, even if the outgoing one was popped.
    View::animate(animated ? kTransitionDuration : 0, [] {}, [self, in, out, animated](bool) {
        if (animated) --self->_transitions;
        if (out) out->viewDidDisappear(animated);
        in->viewDidAppear(animated);
    });
}

// The animated argument is ignored; the new layout applies at once.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    _barHidden = hidden;
    layoutContent();
}

void NavigationController::layoutContent() {
    if (!isViewLoaded()) return;
    const Rect bounds = view()->bounds();
    NavigationBar* bar = navigationBar();
    bar->setHidden(_barHidden);
    bar->setFrame({0, 0, bounds.width, NavigationBar::kHeight});
    if (ViewController* top = topViewController()) {
        // In a view of 320 by 480 the content gets y 44 and height 436 under a visible bar, or the
        // full 480 when it is hidden.
        const double below = _barHidden ? 0 : NavigationBar::kHeight;
        if (top->isViewLoaded()) top->view()->setFrame({0, below, bounds.width, bounds.height - below});
        // Comes after the bar's setFrame, since showItem places the item's views by the bar's
        // bounds. It runs for a hidden bar too, so the item is current when the bar returns.
        bar->showItem(top->navigationItem());
    }
}

}  // namespace platform::ui

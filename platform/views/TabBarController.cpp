/*
 * Switches between child controllers and keeps the bar, the shown view and the appearance calls in
 * step. A tap on a bar button goes to setSelectedIndex, which takes the old child's view out and
 * lets showSelected put the new one in; childStackChanged then divides the space between child and
 * bar. Children, items and buttons are parallel lists matched by index. A list of live controllers
 * lets holding find the one that contains a given child.
 */
#include "views/TabBarController.h"

#include <algorithm>

#include "views/NavigationController.h"

namespace platform::ui {

namespace {
// Plain pointers, not owned: each controller adds itself when constructed and must remove itself
// when destroyed, or holding would walk a dead one.
std::vector<TabBarController*>& liveTabBars() {
    static std::vector<TabBarController*> bars;
    return bars;
}
}  // namespace

TabBar::TabBar() {
    setBackgroundColor(Color::white(1));
    _shadow = ImageView::create();
    addSubview(_shadow.get());
}

void TabBar::setSelectedTitleColor(const Color& color) {
    _selectedTitle = color;
    for (auto& button : _buttons) button->setTitleColor(color, ControlState::Selected);
}

void TabBar::layoutSubviews() {
    const double width = frame().width, height = frame().height;
    // Lies just above the bar's own top edge.
    _shadow->setFrame({0, -0.5, width, 0.5});
    if (_buttons.empty()) return;
    const double each = width / double(_buttons.size());
    for (size_t i = 0; i < _buttons.size(); ++i) _buttons[i]->setFrame({each * double(i), 0, each, height});
}

TabBarController::TabBarController() { liveTabBars().push_back(this); }

TabBarController::~TabBarController() {
    auto& bars = liveTabBars();
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
}

TabBar* TabBarController::tabBar() {
    // Made on first use, so children can be added before the view is loaded.
    if (!_bar) _bar = make<TabBar>();
    return _bar.get();
}

void TabBarController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->addSubview(tabBar());
    showSelected();
}

ViewController* TabBarController::selectedViewController() const {
    return _selected < _children.size() ? _children[_selected].get() : nullptr;
}

void TabBarController::addChild(ViewController* child, TabBarItem item) {
    // Null, the controller itself and a child already held are ignored.
    if (!child || child == this || std::find(_children.begin(), _children.end(), child) != _children.end()) return;
    _children.emplace_back(child);
    _items.push_back(std::move(item));
    const size_t index = _children.size() - 1;
    auto button = Button::create();
    button->setTitle(_items[index].title);
    button->setImage(_items[index].image.get());
    if (_items[index].selectedImage) button->setImage(_items[index].selectedImage.get(), ControlState::Selected);
    button->setTitleColor(Color::white(0.57), ControlState::Normal);
    button->setTitleColor(tabBar()->selectedTitleColor(), ControlState::Selected);
    button->setAccessibilityId("tab_" + std::to_string(index));
    // The captured index stays right because children are only appended.
    button->addAction(ControlEvent::TouchUpInside, [this, index](Control*) { setSelectedIndex(index); });
    tabBar()->_buttons.push_back(button);
    tabBar()->addSubview(button.get());
    // Before the view is loaded this is left to viewDidLoad.
    if (isViewLoaded() && _children.size() == 1) showSelected();
    refreshButtons();
}

void TabBarController::setSelectedIndex(size_t index) {
    if (index >= _children.size() || index == _selected) return;
    // Both controllers are held through the switch, since an appearance callback may drop the last
    // other reference to them.
    ge::RefPtr<ViewController> outgoing = selectedViewController();
    ge::RefPtr<TabBarController> self(this);
    if (_appeared && outgoing) outgoing->viewWillDisappear(false);
    if (outgoing && outgoing->isViewLoaded()) outgoing->view()->removeFromSuperview();
    // showSelected works from _selected, so it changes after the old view is taken out and before
    // the new one goes in.
    _selected = index;
    if (isViewLoaded()) showSelected();
    if (_appeared && outgoing) outgoing->viewDidDisappear(false);
}

void TabBarController::showSelected() {
    refreshButtons();
    ViewController* child = selectedViewController();
    if (!child) return;
    if (_appeared) child->viewWillAppear(false);
    // Goes in at the bottom, so the bar stays in front of the child.
    view()->insertSubviewAt(child->view(), 0);
    childStackChanged();
    if (_appeared) child->viewDidAppear(false);
}

void TabBarController::childStackChanged() {
    ViewController* child = selectedViewController();
    if (!child || !isViewLoaded()) return;
    bool hidden = false;
    if (auto* navigation = dynamic_cast<NavigationController*>(child)) {
        const auto& stack = navigation->viewControllers();
        // Starts at 1: the root's own flag does not hide the bar.
        for (size_t i = 1; i < stack.size() && !hidden; ++i) hidden = stack[i]->hidesBottomBarWhenPushed();
    }
    const Rect bounds = view()->bounds();
    const double barTop = bounds.height - TabBar::kHeight;
    tabBar()->setFrame({0, barTop, bounds.width, TabBar::kHeight});
    tabBar()->setHidden(hidden);
    tabBar()->layoutSubviews();
    // With bounds 667 high the child gets 618, leaving 49 to the bar, or all 667 when the bar is
    // hidden.
    child->view()->setFrame({0, 0, bounds.width, hidden ? bounds.height : barTop});
}

void TabBarController::refreshButtons() {
    for (size_t i = 0; i < tabBar()->_buttons.size(); ++i) tabBar()->_buttons[i]->setSelected(i == _selected);
}

void TabBarController::viewWillAppear(bool animated) {
    if (ViewController* child = selectedViewController()) child->viewWillAppear(animated);
}

void TabBarController::viewDidAppear(bool animated) {
    // From here on a change of selection sends appearance calls itself. A child shown earlier, as
    // from viewDidLoad, gets them through these forwarding methods instead.
    _appeared = true;
    if (ViewController* child = selectedViewController()) child->viewDidAppear(animated);
}

void TabBarController::viewWillDisappear(bool animated) {
    if (ViewController* child = selectedViewController()) child->viewWillDisappear(animated);
}

void TabBarController::viewDidDisappear(bool animated) {
    _appeared = false;
    if (ViewController* child = selectedViewController()) child->viewDidDisappear(animated);
}

TabBarController* TabBarController::holding(const ViewController* child) {
    if (!child) return nullptr;
    for (TabBarController* bar : liveTabBars()) {
        for (auto& held : bar->_children) {
            if (held.get() == child) return bar;
            auto* navigation = dynamic_cast<NavigationController*>(held.get());
            if (!navigation) continue;
            // Each controller in the stack counts, not just the root.
            for (auto& stacked : navigation->viewControllers())
                if (stacked.get() == child) return bar;
        }
    }
    return nullptr;
}

}  // namespace platform::ui

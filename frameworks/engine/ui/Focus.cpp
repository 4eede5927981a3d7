// Focus: the one focused widget, its changes and events, the search for the
// next widget along a direction through layouts, and the direction-pad
// controller.
#include <cfloat>
#include <memory>

#include "core/Director.h"
#include "core/EventFocus.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerKeyboard.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

namespace ge::ui {

namespace {
// A plain pointer that keeps nothing alive, so forgetFocus has to clear it before the widget it
// names is destroyed.
Widget* s_focusedWidget = nullptr;
std::unique_ptr<Widget::FocusNavigationController> s_focusNavigationController;

// The engine's direction-pad key codes, left, right, up and down in turn.
constexpr int kDpadLeft = 159;
constexpr int kDpadDown = 162;

// Null when there is no director, which is why callers test the result before using it.
EventDispatcher* dispatcher() {
    Director* director = Director::getInstance();
    return director ? director->getEventDispatcher() : nullptr;
}
}  // namespace

// Does nothing unless the widget is the focused one. Dropping the controller along with it also
// removes the key listener, so direction-pad navigation stays off until enableDpadNavigation(true)
// builds a new controller.
void forgetFocus(Widget* widget) {
    if (widget != s_focusedWidget) return;
    s_focusedWidget = nullptr;
    s_focusNavigationController.reset();
}

// ---------------------------------------------------------------- widget

void Widget::setFocused(bool focused) {
    // Passing false clears only this widget's flag: s_focusedWidget goes on naming it until
    // another widget gains focus or forgetFocus runs. Passing true does not clear the flag of the
    // earlier holder, which is the part handleFocusChange adds.
    _focused = focused;
    if (focused) {
        s_focusedWidget = this;
        if (s_focusNavigationController) s_focusNavigationController->setFirstFocusedWidget(this);
    }
}

// Only announces the change through dispatchFocusChange; no flag is set here.
void Widget::requestFocus() {
    if (this == s_focusedWidget) return;
    dispatchFocusChange(s_focusedWidget, this);
}

Widget* Widget::getCurrentFocusedWidget() { return s_focusedWidget; }

void Widget::enableDpadNavigation(bool enable) {
    if (enable) {
        if (!s_focusNavigationController) {
            s_focusNavigationController = std::make_unique<FocusNavigationController>();
            // A controller made after a widget already has focus would otherwise have no starting
            // point, and onKeypadKey ignores keys without one.
            if (s_focusedWidget) s_focusNavigationController->setFirstFocusedWidget(s_focusedWidget);
        }
        s_focusNavigationController->enableFocusNavigation(true);
    } else {
        s_focusNavigationController.reset();
    }
}

// Clears the old flag before setting the new one, so when both arguments are the same widget it
// ends up focused.
void Widget::handleFocusChange(Widget* lost, Widget* gained) {
    if (lost) lost->_focused = false;
    if (gained) gained->setFocused(true);
}

// Tells the gaining widget first, then the losing one, then sends the event to the dispatcher. It
// changes neither the flags nor s_focusedWidget itself.
void Widget::dispatchFocusChange(Widget* lost, Widget* gained) {
    // Searches may pass a layout or a skipped sibling as the loser; the widget that really holds
    // the focus is put in its place. The equality test has to follow, since the replacement may
    // turn out to be the gaining widget.
    if (lost && !lost->isFocused()) lost = s_focusedWidget;
    if (lost == gained) return;
    // The callbacks run outside code that may release either widget, so both are held until the
    // event has been sent.
    RefPtr<Widget> keepLost(lost);
    RefPtr<Widget> keepGained(gained);
    if (gained && gained->onFocusChanged) gained->onFocusChanged(lost, gained);
    if (lost && lost->onFocusChanged) lost->onFocusChanged(lost, gained);
    if (EventDispatcher* events = dispatcher()) {
        EventFocus event(lost, gained);
        events->dispatchEvent(&event);
    }
}

// The widget's own callback has the first say, and a widget it returns gets the focus at once.
// Otherwise the parent layout decides, with current as the child to step from. A layout without a
// parent layout searches among its own children, and when nothing applies current comes back
// unchanged.
Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (onNextFocusedWidget) {
        if (Widget* next = onNextFocusedWidget(direction)) {
            dispatchFocusChange(this, next);
            return next;
        }
    }
    if (isFocused() || dynamic_cast<Layout*>(current)) {
        if (auto* parent = dynamic_cast<Layout*>(getParent())) return parent->findNextFocusedWidget(direction, current);
        if (auto* layout = dynamic_cast<Layout*>(current)) return layout->findNextFocusedWidget(direction, current);
        return current;
    }
    return current;
}

// ---------------------------------------------------------------- controller

Widget::FocusNavigationController::~FocusNavigationController() { removeKeyboardListener(); }

// The equality test keeps repeated calls from adding or removing the listener twice.
void Widget::FocusNavigationController::enableFocusNavigation(bool enable) {
    if (_enableFocusNavigation == enable) return;
    _enableFocusNavigation = enable;
    if (enable) {
        addKeyboardListener();
    } else {
        removeKeyboardListener();
    }
}

void Widget::FocusNavigationController::addKeyboardListener() {
    if (_keyboardListener) return;
    EventDispatcher* events = dispatcher();
    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    if (!events || !listener) return;
    // The lambda captures this, so the listener must not outlive the controller; the destructor
    // removes it for that reason.
    listener->onKeyReleased = [this](int keyCode, Event*) { onKeypadKey(keyCode); };
    events->addEventListenerWithFixedPriority(listener, _keyboardEventPriority);
    _keyboardListener = listener;
}

void Widget::FocusNavigationController::removeKeyboardListener() {
    if (!_keyboardListener) return;
    if (EventDispatcher* events = dispatcher()) events->removeEventListener(_keyboardListener.get());
    _keyboardListener = nullptr;
}

// The key's distance from kDpadLeft is cast straight to a direction: 159 gives 0 and 162 gives 3,
// so FocusDirection has to list left, right, up and down in the same order as the keys. The widget
// the search returns becomes the starting point for the next key.
void Widget::FocusNavigationController::onKeypadKey(int keyCode) {
    if (!_enableFocusNavigation || !_firstFocusedWidget) return;
    if (keyCode < kDpadLeft || keyCode > kDpadDown) return;
    _firstFocusedWidget =
        _firstFocusedWidget->findNextFocusedWidget(static_cast<FocusDirection>(keyCode - kDpadLeft), _firstFocusedWidget);
}

// ---------------------------------------------------------------- layout

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (_isFocusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(getParent());
        // The mark serves one call only. Left set, it would make a later search from one of the
        // children enter this branch instead of stepping between siblings.
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* w = passFocusToChild(direction, current);
            // A layout as the result means no plain widget took the focus in here, so the parent
            // is marked and tries in turn. Without a parent layout the result is returned as it
            // is.
            if (dynamic_cast<Layout*>(w) && parent) {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return w;
        }
        if (!parent) return this;
        parent->_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }
    // Only the focused widget or a layout on the path of the search may be stepped from; anything
    // else is handed back untouched.
    if (!current || !(current->isFocused() || dynamic_cast<Layout*>(current))) return current;
    // Handles a direction across the layout's own axis, such as UP in a horizontal row. The search
    // leaves the layout if something lies further that way in an enclosing layout, or if an
    // enclosing layout loops along that direction; otherwise the focus stays.
    auto edge = [&]() -> Widget* {
        if (!isLastWidgetInContainer(this, direction) || isWidgetAncestorSupportLoopFocus(current, direction)) {
            return Widget::findNextFocusedWidget(direction, this);
        }
        return current;
    };
    switch (_layoutType) {
    case Type::HORIZONTAL:
        switch (direction) {
        case FocusDirection::LEFT:
            return previousFocusedWidget(direction, current);
        case FocusDirection::RIGHT:
            return nextFocusedWidget(direction, current);
        case FocusDirection::UP:
        case FocusDirection::DOWN:
            return edge();
        }
        return current;
    case Type::VERTICAL:
        switch (direction) {
        case FocusDirection::UP:
            return previousFocusedWidget(direction, current);
        case FocusDirection::DOWN:
            return nextFocusedWidget(direction, current);
        case FocusDirection::LEFT:
        case FocusDirection::RIGHT:
            return edge();
        }
        return current;
    default:
        return current;
    }
}

// Looks at direct children only. A nested layout counts by its own flag, whatever it contains.
bool Layout::isFocusEnabledChild() const {
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) return true;
    }
    return false;
}

// Picks the entry child by distance from the widget that holds the focus now, not from current,
// which may be this layout. A nested layout is marked and searched in the same way, so the focus
// sinks until a plain widget is reached. Returning this tells the caller that no child can take
// it.
Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    if (!isFocusEnabledChild()) return this;
    Widget* base = s_focusedWidget;
    // Has to run before the index is asked for, as it replaces onPassFocusToChild to suit the
    // direction. With no focused widget the callback keeps its earlier value, and an empty one
    // means index 0.
    findProperSearchingFunctor(direction, base);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, base) : 0;
    Widget* w = findFocusEnabledChildWidgetByIndex(index);
    if (auto* layout = dynamic_cast<Layout*>(w)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusChange(current, w);
    return w;
}

// Steps backwards along the layout's axis, for LEFT in a horizontal layout and UP in a vertical
// one.
Widget* Layout::previousFocusedWidget(FocusDirection direction, Widget* current) {
    // Each pass moves one child back; a full lap of unfocusable children ends
    // at the edge rules, so the walk is bounded.
    for (size_t guard = 0; guard <= _children.size() + 1; ++guard) {
        const ssize_t found = _children.getIndex(current);
        ssize_t index = -1;
        if (found > 0) {
            index = found - 1;
        } else if (!_loopFocus) {
            // At the first child without looping, the search moves out to the parent layout with
            // this layout as the child to step from, provided there is somewhere to go.
            if (!isLastWidgetInContainer(current, direction) || isWidgetAncestorSupportLoopFocus(this, direction)) {
                return Widget::findNextFocusedWidget(direction, this);
            }
            // By now current may be an unfocusable sibling that was skipped, so the widget that
            // holds the focus is returned in its place, unless current is a layout.
            return dynamic_cast<Layout*>(current) ? current : s_focusedWidget;
        } else {
            // Wrapping round makes sense only if some child can take the focus; otherwise the
            // search ends here.
            if (!isFocusEnabledChild()) return dynamic_cast<Layout*>(current) ? current : s_focusedWidget;
            index = static_cast<ssize_t>(_children.size()) - 1;
        }
        Widget* candidate = findFocusEnabledChildWidgetByIndex(index);
        if (!candidate) return current;
        if (!candidate->isFocusEnabled()) {
            current = candidate;
            continue;
        }
        if (auto* layout = dynamic_cast<Layout*>(candidate)) {
            // The mark makes the nested layout hand the focus on to one of its children rather
            // than treat itself as the one to step from.
            layout->_isFocusPassing = true;
            return layout->findNextFocusedWidget(direction, layout);
        }
        dispatchFocusChange(current, candidate);
        return candidate;
    }
    return current;
}

// The forward twin of previousFocusedWidget. With children A, B and C, where B cannot take focus,
// a step from A reaches B at index 1, makes it current, and then reaches C at index 2. The change
// is dispatched with B as the loser, which dispatchFocusChange replaces by A.
Widget* Layout::nextFocusedWidget(FocusDirection direction, Widget* current) {
    for (size_t guard = 0; guard <= _children.size() + 1; ++guard) {
        const ssize_t found = _children.getIndex(current);
        ssize_t index = found + 1;  // 0 when current is not a child
        if (index >= static_cast<ssize_t>(_children.size())) {
            if (!_loopFocus) {
                if (!isLastWidgetInContainer(current, direction) || isWidgetAncestorSupportLoopFocus(this, direction)) {
                    return Widget::findNextFocusedWidget(direction, this);
                }
                return dynamic_cast<Layout*>(current) ? current : s_focusedWidget;
            }
            // Past the last child of a looping layout the walk starts again at index 0, but only
            // when some child can take the focus.
            if (!isFocusEnabledChild()) return dynamic_cast<Layout*>(current) ? current : s_focusedWidget;
            index = 0;
        }
        Widget* candidate = findFocusEnabledChildWidgetByIndex(index);
        if (!candidate) return current;
        if (!candidate->isFocusEnabled()) {
            current = candidate;
            continue;
        }
        if (auto* layout = dynamic_cast<Layout*>(candidate)) {
            layout->_isFocusPassing = true;
            return layout->findNextFocusedWidget(direction, layout);
        }
        dispatchFocusChange(current, candidate);
        return candidate;
    }
    return current;
}

// Returns the first child from index onwards that is a widget, then tries those before index. It
// does not test isFocusEnabled; the two stepping methods do that themselves. Null means that the
// layout has no widget children at all.
Widget* Layout::findFocusEnabledChildWidgetByIndex(ssize_t index) {
    const auto count = static_cast<ssize_t>(_children.size());
    for (ssize_t i = std::max<ssize_t>(index, 0); i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(static_cast<size_t>(i)))) return widget;
    }
    for (ssize_t i = 0; i < std::min(index, count); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(static_cast<size_t>(i)))) return widget;
    }
    return nullptr;
}

// Goes depth first through nested layouts and ignores whether the widget can take focus, as
// findProperSearchingFunctor needs only its position.
Widget* Layout::findFirstNonLayoutWidget() {
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* found = layout->findFirstNonLayoutWidget()) return found;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

// Counts every child node, widget or not, so that the result is an index into _children. It is 0
// as well when no child qualifies.
int Layout::findFirstFocusEnabledWidgetIndex() {
    int index = 0;
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) return index;
        ++index;
    }
    return 0;
}

// Measures from centre to centre in world space. Nested layouts are searched whether or not they
// can take focus themselves, while plain widgets count only if they can. FLT_MAX comes back when
// nothing qualifies.
float Layout::calculateNearestDistance(Widget* base) {
    float distance = FLT_MAX;
    const Vec2 c = getWorldCenterPoint(base);
    for (Node* child : _children) {
        float length = FLT_MAX;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            length = layout->calculateNearestDistance(base);
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget && widget->isFocusEnabled()) {
            length = (getWorldCenterPoint(widget) - c).length();
        } else {
            continue;
        }
        const float truncated = static_cast<float>(static_cast<int64_t>(length));
        if (truncated < distance) distance = truncated;
    }
    return distance;
}

// Mirrors calculateNearestDistance, with -FLT_MAX as the result when nothing qualifies.
float Layout::calculateFarthestDistance(Widget* base) {
    float distance = -FLT_MAX;
    const Vec2 c = getWorldCenterPoint(base);
    for (Node* child : _children) {
        float length = -FLT_MAX;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            length = layout->calculateFarthestDistance(base);
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget && widget->isFocusEnabled()) {
            length = (getWorldCenterPoint(widget) - c).length();
        } else {
            continue;
        }
        const float truncated = static_cast<float>(static_cast<int64_t>(length));
        if (truncated > distance) distance = truncated;
    }
    return distance;
}

// Without a base, or with the layout itself as the base, there is no distance to compare, so the
// first focusable child is taken.
int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* base) {
    if (!base || base == this) return findFirstFocusEnabledWidgetIndex();
    if (static_cast<int>(direction) > static_cast<int>(FocusDirection::DOWN)) return 0;
    const Vec2 c = getWorldCenterPoint(base);
    float best = FLT_MAX;
    int found = 0;
    int index = 0;
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) {
            auto* layout = dynamic_cast<Layout*>(widget);
            // A nested layout's distance has its fraction cut off and a plain widget's has not, so
            // a layout at 12.9 counts as 12 and beats a widget at 12.4.
            const float length =
                layout ? layout->calculateNearestDistance(base) : (getWorldCenterPoint(widget) - c).length();
            // The strict comparison lets the earlier child win a tie: distances of 30, 10 and 10
            // give index 1.
            if (length < best) {
                best = length;
                found = index;
            }
        }
        ++index;
    }
    return found;
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* base) {
    if (!base || base == this) return findFirstFocusEnabledWidgetIndex();
    if (static_cast<int>(direction) > static_cast<int>(FocusDirection::DOWN)) return 0;
    const Vec2 c = getWorldCenterPoint(base);
    float best = -FLT_MAX;
    int found = 0;
    int index = 0;
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) {
            auto* layout = dynamic_cast<Layout*>(widget);
            const float length =
                layout ? layout->calculateFarthestDistance(base) : (getWorldCenterPoint(widget) - c).length();
            // Starting from -FLT_MAX lets even a distance of 0 be chosen; ties go to the earlier
            // child here too.
            if (length > best) {
                best = length;
                found = index;
            }
        }
        ++index;
    }
    return found;
}

// Chooses whether the layout is entered at its nearest or its farthest child. The first plain
// widget stands for the layout's place. Going LEFT from x 300 towards a widget at x 100, the
// layout lies ahead and the nearest child is taken; from x 100 with the widget at 300 the focus
// has wrapped round, so it enters at the far end.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* base) {
    if (!base) return;
    Widget* first = findFirstNonLayoutWidget();
    if (!first) return;
    const Vec2 p = getWorldCenterPoint(base);
    const Vec2 q = getWorldCenterPoint(first);
    bool nearest = true;
    switch (direction) {
    case FocusDirection::LEFT:
        nearest = p.x > q.x;
        break;
    case FocusDirection::RIGHT:
        nearest = !(p.x > q.x);
        break;
    case FocusDirection::UP:
        // World y grows upwards, so a layout that lies ahead in the UP direction has the larger y.
        nearest = p.y < q.y;
        break;
    case FocusDirection::DOWN:
        nearest = p.y > q.y;
        break;
    }
    if (nearest) {
        onPassFocusToChild = [this](FocusDirection d, Widget* b) { return findNearestChildWidgetIndex(d, b); };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* b) { return findFarthestChildWidgetIndex(d, b); };
    }
}

// A layout is measured by the summed size of its children, not by its content size. The centre is
// found in the widget's own space and then converted, so that widgets under different parents can
// be compared.
Vec2 Layout::getWorldCenterPoint(Widget* widget) const {
    if (!widget) return Vec2::ZERO;
    auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

// Adds up the children in both directions, then averages the one across the layout's axis. Three
// 100 by 40 widgets without margins in a horizontal layout sum to 300 by 120, and 120 - 120 / 3 *
// 2 brings the height back to 40.
Size Layout::getLayoutAccumulatedSize() const {
    Size size;
    int count = 0;
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            const Size inner = layout->getLayoutAccumulatedSize();
            size.width += inner.width;
            size.height += inner.height;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++count;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter()) margin = parameter->getMargin();
            const Size own = widget->getContentSize();
            // Half of the two margins together is added: 10 on the left and 20 on the right add
            // 15.
            size.width += own.width + (margin.left + margin.right) * 0.5f;
            size.height += own.height + (margin.top + margin.bottom) * 0.5f;
        }
    }
    // No direct widget children: no averaging (it would divide by zero).
    if (count == 0) return size;
    if (_layoutType == Type::HORIZONTAL) {
        size.height -= size.height / static_cast<float>(count) * static_cast<float>(count - 1);
    }
    if (_layoutType == Type::VERTICAL) {
        size.width -= size.width / static_cast<float>(count) * static_cast<float>(count - 1);
    }
    return size;
}

// True when nothing lies further in this direction, all the way up the chain of layouts. Along a
// parent's axis the widget must be its first or last child; across it only the parent's own place
// counts. For LEFT, the first button of a row inside a top-level vertical layout passes at each
// step and gives true.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const {
    auto* parent = widget ? dynamic_cast<Layout*>(widget->getParent()) : nullptr;
    if (!parent) return true;
    const auto& children = parent->getChildren();
    const ssize_t index = children.getIndex(widget);
    const bool first = index == 0;
    const bool last = index == static_cast<ssize_t>(children.size()) - 1;
    switch (parent->getLayoutType()) {
    case Type::HORIZONTAL:
        if (direction == FocusDirection::LEFT) return first && isLastWidgetInContainer(parent, direction);
        if (direction == FocusDirection::RIGHT) return last && isLastWidgetInContainer(parent, direction);
        return isLastWidgetInContainer(parent, direction);
    case Type::VERTICAL:
        if (direction == FocusDirection::UP) return first && isLastWidgetInContainer(parent, direction);
        if (direction == FocusDirection::DOWN) return last && isLastWidgetInContainer(parent, direction);
        return isLastWidgetInContainer(parent, direction);
    default:
        // Other layout types have no order along an axis, so they never report an end.
        return false;
    }
}

// Starts at the widget's parent, so the widget's own loop setting plays no part. Layouts that do
// not loop, or loop along the other axis, are passed over, but a looping one of another type ends
// the search with false.
bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const {
    for (auto* parent = widget ? dynamic_cast<Layout*>(widget->getParent()) : nullptr; parent;
         parent = dynamic_cast<Layout*>(parent->getParent())) {
        if (!parent->isLoopFocus()) continue;
        switch (parent->getLayoutType()) {
        case Type::VERTICAL:
            if (direction == FocusDirection::UP || direction == FocusDirection::DOWN) return true;
            break;
        case Type::HORIZONTAL:
            if (direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT) return true;
            break;
        default:
            return false;
        }
    }
    return false;
}

}  // namespace ge::ui

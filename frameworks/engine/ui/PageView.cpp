/*
 * Keeps a row of layouts side by side and shifts them together, either by the finger's movement or
 * by a timed scroll. Touches reach pressMoved and pressEnded from the view's own handlers or, when
 * a child widget holds the touch, through interceptTouchEvent; _isInterceptTouch keeps one touch
 * from being handled by both routes. A release usually ends in scrollToPage, which only records
 * distance, speed and direction; update then moves the pages frame by frame and pageTurningEvent
 * reports the end. Both kinds of movement pass through dragPages, which needs the edge pages that
 * doLayout records, so nothing moves before a first layout.
 */
#include "ui/PageView.h"

#include <cmath>

#include "core/Log.h"
#include "core/Touch.h"

namespace ge::ui {

namespace {
constexpr float kTurnTime = 0.2f;
}

PageView::PageView() { setTouchEnabled(true); }
PageView::~PageView() { _pages.clear(); }

PageView* PageView::create() { return createWith<PageView>([](PageView* v) { return v->init(); }); }

Ref* PageView::createInstance() { return create(); }

std::string PageView::getDescription() const { return "PageView"; }

bool PageView::init() {
    if (!Layout::init()) return false;
    // Pages beside the current one lie outside the view's box and are hidden only by clipping.
    setClippingEnabled(true);
    return true;
}

void PageView::onEnter() {
    Layout::onEnter();
    // The timed scroll advances only in update, so a scroll requested before the view enters waits
    // until then.
    scheduleUpdate();
}

void PageView::update(float dt) {
    if (_isAutoScrolling) {
        // The listeners called at the end of a scroll may release this view; the guard keeps it
        // alive until the step returns.
        RefPtr<PageView> guard(this);
        stepPageScroll(dt);
    }
}

// ---------------------------------------------------------------- pages

void PageView::addWidgetToPage(Widget* widget, ssize_t pageIdx, bool forceCreate) {
    if (!widget || pageIdx < 0) return;
    const auto count = static_cast<ssize_t>(_pages.size());
    if (pageIdx < count) {
        if (Layout* page = _pages.at(static_cast<size_t>(pageIdx))) page->addChild(widget);
        return;
    }
    if (!forceCreate) return;
    if (pageIdx > count) {
        log("pageIdx is %d, it will be added as page id [%d]", static_cast<int>(pageIdx), static_cast<int>(count));
    }
    Layout* page = Layout::create();
    if (!page) return;
    page->setContentSize(_contentSize);
    page->addChild(widget);
    addPage(page);
}

void PageView::addPage(Layout* page) {
    // A page already in the row is ignored, so no page takes two places.
    if (!page || _pages.contains(page) || !mayKeep(page, Keeping::AsChild, "PageView::addPage")) return;
    addChild(page);
    _pages.pushBack(page);
    // Positions are assigned only in doLayout, so the new page has no place in the row until the
    // next layout.
    _doLayoutDirty = true;
}

void PageView::insertPage(Layout* page, int idx) {
    if (idx < 0 || !page || _pages.contains(page) || !mayKeep(page, Keeping::AsChild, "PageView::insertPage")) return;
    // An index equal to or above the page count appends the page through addPage.
    if (static_cast<size_t>(idx) < _pages.size()) {
        _pages.insert(static_cast<size_t>(idx), page);
        addChild(page);
    } else {
        addPage(page);
    }
    _doLayoutDirty = true;
}

void PageView::removePage(Layout* page) {
    if (!page) return;
    // Keeps the page alive while both the child list and the page list let go of it.
    RefPtr<Layout> keep(page);
    removeChild(page, true);
    _pages.eraseObject(page);
    _doLayoutDirty = true;
}

void PageView::removePageAtIndex(ssize_t index) {
    if (Layout* page = getPage(index)) removePage(page);
}

void PageView::removeAllPages() {
    // The loop walks a copy, so a change to _pages during a removal can't disturb it.
    const Vector<Layout*> pages = _pages;
    for (Layout* page : pages) removeChild(page, true);
    _pages.clear();
}

Layout* PageView::getPage(ssize_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= _pages.size()) return nullptr;
    return _pages.at(static_cast<size_t>(index));
}

void PageView::setCustomScrollThreshold(float threshold) {
    _customScrollThreshold = threshold;
    _usingCustomScrollThreshold = true;
}

// ---------------------------------------------------------------- layout

void PageView::onSizeChanged() {
    Layout::onSizeChanged();
    _rightBoundary = _contentSize.width;
    _doLayoutDirty = true;
}

void PageView::doLayout() {
    // Without this check each layout would snap pages back to their resting places in the middle
    // of a drag or scroll.
    if (!_doLayoutDirty) return;
    const auto count = static_cast<ssize_t>(_pages.size());
    if (count == 0) {
        _curPageIdx = 0;
    } else {
        if (_curPageIdx >= count) _curPageIdx = count - 1;
        ssize_t i = 0;
        for (Layout* page : _pages) {
            // The current page sits at 0 and the others at whole widths from it: with width 320
            // and index 1, three pages go to -320, 0 and 320.
            page->setPosition(Vec2(_contentSize.width * static_cast<float>(i - _curPageIdx), 0.0f));
            ++i;
        }
    }
    for (Layout* page : _pages) page->setContentSize(_contentSize);
    _leftBoundaryChild = _pages.front();
    _rightBoundaryChild = _pages.back();
    _doLayoutDirty = false;
}

// ---------------------------------------------------------------- moving

bool PageView::dragPages(float offset) {
    if (_pages.empty() || !_leftBoundaryChild || !_rightBoundaryChild) return false;
    bool free = true;
    // The direction of the last finger movement picks which end of the row is checked. The offset
    // is cut so that the end page stops flush with the view: with three pages 320 wide resting on
    // the first, the right edge is at 960, and a move of -700 becomes 320 - 960 = -640. The result
    // is false when the move was cut.
    if (_touchMoveDirection == TouchDirection::RIGHT) {
        const float left = _leftBoundaryChild->getLeftBoundary();
        if (left + offset >= _leftBoundary) {
            offset = _leftBoundary - left;
            free = false;
        }
    } else {
        const float right = _rightBoundaryChild->getRightBoundary();
        if (right + offset <= _rightBoundary) {
            offset = _rightBoundary - right;
            free = false;
        }
    }
    for (Layout* page : _pages) page->setPositionX(page->getPositionX() + offset);
    return free;
}

void PageView::scrollToPage(ssize_t idx) {
    Layout* page = getPage(idx);
    if (!page) return;
    // The index changes at once, so getCurPageIndex gives the target page while the scroll is
    // still running.
    _curPageIdx = idx;
    const float x = page->getPositionX();
    _autoScrollDistance = -x;
    // Speed follows from distance, so a near page and a far one take the same time. A page already
    // at 0 gets speed 0, and the next update ends the scroll and still reports a turn.
    _autoScrollSpeed = std::fabs(x) / kTurnTime;
    _autoScrollDirection = x < 0 ? TouchDirection::RIGHT : TouchDirection::LEFT;
    _isAutoScrolling = true;
}

void PageView::stepPageScroll(float dt) {
    const float step = _autoScrollSpeed * dt;
    float move = 0;
    if (_autoScrollDirection == TouchDirection::RIGHT) {
        // The last step moves just the distance left, so the page lands on its place without
        // overshooting. For a page at 120 the distance is -120 and the speed 600; frames of 0.05 s
        // move it by -30 each and the fourth ends the scroll.
        if (_autoScrollDistance - step <= 0) {
            move = _autoScrollDistance;
            _autoScrollDistance = 0;
            _isAutoScrolling = false;
        } else {
            _autoScrollDistance -= step;
            move = step;
        }
    } else {
        if (_autoScrollDistance + step >= 0) {
            move = _autoScrollDistance;
            _autoScrollDistance = 0;
            _isAutoScrolling = false;
        } else {
            _autoScrollDistance += step;
            move = -step;
        }
    }
    dragPages(move);
    // Reported after the final move, so listeners find the pages at rest and may start another
    // scroll.
    if (!_isAutoScrolling) pageTurningEvent();
}

void PageView::pageTurningEvent() {
    RefPtr<PageView> guard(this);
    // Calling a local copy lets a listener replace itself through addEventListener without
    // destroying the function being run.
    if (ccPageViewCallback callback = _eventCallback) callback(this, EventType::TURNING);
    if (ccWidgetEventCallback editor = _ccEventCallback) editor(this, static_cast<int>(EventType::TURNING));
}

void PageView::pressMoved(Touch* touch) {
    const float offset = touch->getLocation().x - touch->getPreviousLocation().x;
    // A zero offset, as in a purely vertical move, leaves the earlier direction in force.
    if (offset < 0) _touchMoveDirection = TouchDirection::LEFT;
    if (offset > 0) _touchMoveDirection = TouchDirection::RIGHT;
    dragPages(offset);
}

void PageView::pressEnded(Touch*) {
    Layout* current = getPage(_curPageIdx);
    if (!current) return;
    const float x = current->getPositionX();
    const auto count = static_cast<ssize_t>(_pages.size());
    // The default is worked out afresh at each release, so it follows size changes; it also
    // overwrites the value getCustomScrollThreshold returns.
    if (!_usingCustomScrollThreshold) _customScrollThreshold = _contentSize.width / 2.0f;
    const float threshold = _customScrollThreshold;
    // With width 320 the threshold is 160: a page released at -200 turns to the next, at 200 to
    // the previous, and at -100 it scrolls back to 0.
    if (x <= -threshold) {
        if (_curPageIdx < count - 1) {
            scrollToPage(_curPageIdx + 1);
        } else {
            dragPages(-x);
        }
    } else if (x >= threshold) {
        if (_curPageIdx <= 0) {
            dragPages(-x);
        } else {
            scrollToPage(_curPageIdx - 1);
        }
    } else {
        scrollToPage(_curPageIdx);
    }
}

// ---------------------------------------------------------------- touches

bool PageView::onTouchBegan(Touch* touch, Event* event) { return Layout::onTouchBegan(touch, event); }

void PageView::onTouchMoved(Touch* touch, Event* event) {
    RefPtr<PageView> guard(this);
    Layout::onTouchMoved(touch, event);
    // While a child holds the touch, interceptTouchEvent already moves the pages; moving them here
    // too would double the drag.
    if (!_isInterceptTouch) pressMoved(touch);
}

void PageView::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<PageView> guard(this);
    Layout::onTouchEnded(touch, event);
    if (!_isInterceptTouch) pressEnded(touch);
    _isInterceptTouch = false;
}

void PageView::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<PageView> guard(this);
    Layout::onTouchCancelled(touch, event);
    if (!_isInterceptTouch) pressEnded(touch);
    _isInterceptTouch = false;
}

void PageView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    RefPtr<PageView> guard(this);
    const Vec2 p = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        _touchBeganPosition = p;
        _isInterceptTouch = true;
        break;
    case TouchEventType::MOVED:
        _touchMovePosition = p;
        // Distance is measured from where the child was first touched, but pressMoved applies only
        // the latest movement, so the pages don't jump by the distance already travelled.
        if (std::fabs(sender->getTouchBeganPosition().x - p.x) > _childFocusCancelOffset) {
            sender->setHighlighted(false);
            pressMoved(touch);
        }
        break;
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = p;
        pressEnded(touch);
        // For a child that doesn't swallow touches the flag stays set, so the view's own end or
        // cancel handler skips a second pressEnded and then clears it.
        if (sender->isSwallowTouches()) _isInterceptTouch = false;
        break;
    }
}

// ---------------------------------------------------------------- cloning

Widget* PageView::createCloneInstance() { return create(); }

void PageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<PageView*>(widget);
    if (!model) return;
    // Listeners and threshold settings are copied; the current page and any running scroll are
    // not, so a clone starts at rest on its first page.
    Layout::copySpecialProperties(widget);
    _eventCallback = model->_eventCallback;
    _ccEventCallback = model->_ccEventCallback;
    _customScrollThreshold = model->_customScrollThreshold;
    _usingCustomScrollThreshold = model->_usingCustomScrollThreshold;
}

void PageView::copyClonedWidgetChildren(Widget* widget) {
    auto* model = dynamic_cast<PageView*>(widget);
    if (!model) return;
    for (Layout* page : model->_pages) {
        // Going through addPage enters each copy in the page list as well as among the children.
        if (auto* copy = dynamic_cast<Layout*>(page->clone())) addPage(copy);
    }
}

}  // namespace ge::ui

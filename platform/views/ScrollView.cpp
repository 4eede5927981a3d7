/*
 * Scrolls by moving one content view, whose frame origin is the negated offset. A pan records the
 * offset at its start, subtracts the translation from it on each change, and at its end clamps or
 * settles on a page before reporting that it came to rest. setContentOffset does no clamping; the
 * drag path does that itself.
 */
#include "views/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "views/Clock.h"

namespace platform::ui {

ScrollView::ScrollView(const Rect& frame) {
    setFrame(frame);
    setClipsToBounds(true);
    _content = View::create({0, 0, frame.width, frame.height});
    addSubview(_content.get());
    auto pan = PanGestureRecognizer::create(
        [this](GestureRecognizer* recognizer) { panned(static_cast<PanGestureRecognizer*>(recognizer)); });
    addGestureRecognizer(pan.get());
}

void ScrollView::setContentSize(Size size) {
    _contentSize = size;
    _content->setFrame({-_offset.x, -_offset.y, std::max(size.width, frame().width), std::max(size.height, frame().height)});
}

Point ScrollView::clamped(Point offset) const {
    // Content smaller than the frame gives a limit of 0, which also keeps std::clamp's bounds in
    // order.
    const double maxX = std::max(0.0, _contentSize.width - frame().width);
    const double maxY = std::max(0.0, _contentSize.height - frame().height);
    return {std::clamp(offset.x, 0.0, maxX), std::clamp(offset.y, 0.0, maxY)};
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    _offset = offset;
    Rect moved = _content->frame();
    moved.x = -offset.x;
    moved.y = -offset.y;
    _content->setFrame(moved);
    if (animated) {
        // Holds the view until the clock has run the callback.
        ge::RefPtr<ScrollView> self(this);
        Clock::shared().after(0, [self] {
            if (self->didEndScrollingAnimation) self->didEndScrollingAnimation(self.get());
        });
    }
}

void ScrollView::panned(PanGestureRecognizer* pan) {
    if (pan->state() == GestureState::Began) {
        _dragStart = _offset;
        if (willBeginDragging) willBeginDragging(this);
    }
    const Point moved = pan->translation();
    Point offset{_dragStart.x - moved.x, _dragStart.y - moved.y};
    // Without bouncing the content never leaves its edges; with it a drag
    // may pull past them, and the end brings it back.
    if (!_bounces || pan->state() != GestureState::Changed) offset = clamped(offset);
    if (pan->state() == GestureState::Ended || pan->state() == GestureState::Cancelled) {
        if (_paging && frame().width > 0 && frame().height > 0) {
            auto settle = [](double from, double to, double page) {
                // The page is counted from where the drag began, so a drag moves by one page at
                // most. With pages of 320 and a start at 320, ending at 500 gives 640, while
                // ending at 450 passes less than half a page and returns to 320.
                double index = std::round(from / page);
                if (to - from > page / 2) index = std::floor(from / page) + 1;
                else if (from - to > page / 2) index = std::ceil(from / page) - 1;
                return std::max(0.0, index) * page;
            };
            // The content may end before a whole page does, so the settled offset is clamped
            // again.
            offset = clamped({settle(_dragStart.x, offset.x, frame().width), settle(_dragStart.y, offset.y, frame().height)});
        }
        setContentOffset(offset);
        if (didEndDecelerating) didEndDecelerating(this);
        return;
    }
    setContentOffset(offset);
}

}  // namespace platform::ui

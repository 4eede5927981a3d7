#pragma once
// A scroll view: its content (the content view, sized by the content size)
// moves under the view's bounds by the content offset. A pan drags the
// content, held to the content's edges when bouncing is off; with paging
// on, a pan's end settles on the page (one bounds width or height) nearest
// to where the drag ended, moved on by one when the drag passed half a
// page, and then tells the delegate that the scroll ended.
#include <functional>

#include "views/Gestures.h"
#include "views/View.h"

namespace platform::ui {

class ScrollView : public View {
public:
    static ge::RefPtr<ScrollView> create(const Rect& frame = {}) { return make<ScrollView>(frame); }
    explicit ScrollView(const Rect& frame = {});
    const char* kindName() const override { return "ScrollView"; }

    // Views that scroll go here (their frames are in content coordinates).
    View* contentView() const { return _content.get(); }
    Size contentSize() const { return _contentSize; }
    void setContentSize(Size size);
    Point contentOffset() const { return _offset; }
    // Animated: the content is there at once, and `didEndScrollingAnimation`
    // follows at the clock's next pass.
    void setContentOffset(Point offset, bool animated = false);

    bool isPagingEnabled() const { return _paging; }
    void setPagingEnabled(bool paging) { _paging = paging; }
    bool bounces() const { return _bounces; }
    void setBounces(bool bounces) { _bounces = bounces; }

    // When a drag begins, and after it came to rest (paging settles it on
    // a page first).
    std::function<void(ScrollView*)> willBeginDragging;
    std::function<void(ScrollView*)> didEndDecelerating;
    std::function<void(ScrollView*)> didEndScrollingAnimation;

private:
    void panned(PanGestureRecognizer* pan);
    Point clamped(Point offset) const;

    ge::RefPtr<View> _content;
    Size _contentSize;
    Point _offset;
    Point _dragStart;
    bool _paging = false;
    bool _bounces = true;
};

}  // namespace platform::ui

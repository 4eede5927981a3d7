#include "views/Layout.h"

#include <optional>

#include "core/Log.h"
#include "views/View.h"

namespace platform::ui {

ConstraintMaker& ConstraintMaker::add(const LayoutConstraint& constraint) {
    if (_view) _view->constraints().push_back(constraint);
    return *this;
}

ConstraintMaker& ConstraintMaker::width(double value) { return add({Anchor::Width, nullptr, Anchor::Width, 0, value}); }
ConstraintMaker& ConstraintMaker::height(double value) {
    return add({Anchor::Height, nullptr, Anchor::Height, 0, value});
}
ConstraintMaker& ConstraintMaker::widthOf(View* other, double multiplier, double constant) {
    return add({Anchor::Width, other, Anchor::Width, multiplier, constant});
}
ConstraintMaker& ConstraintMaker::heightOf(View* other, double multiplier, double constant) {
    return add({Anchor::Height, other, Anchor::Height, multiplier, constant});
}
ConstraintMaker& ConstraintMaker::left(View* other, double offset) {
    return add({Anchor::Left, other, Anchor::Left, 1, offset});
}
ConstraintMaker& ConstraintMaker::right(View* other, double offset) {
    return add({Anchor::Right, other, Anchor::Right, 1, offset});
}
ConstraintMaker& ConstraintMaker::top(View* other, double offset) {
    return add({Anchor::Top, other, Anchor::Top, 1, offset});
}
ConstraintMaker& ConstraintMaker::bottom(View* other, double offset) {
    return add({Anchor::Bottom, other, Anchor::Bottom, 1, offset});
}
ConstraintMaker& ConstraintMaker::centerX(View* other, double offset) {
    return add({Anchor::CenterX, other, Anchor::CenterX, 1, offset});
}
ConstraintMaker& ConstraintMaker::centerY(View* other, double offset) {
    return add({Anchor::CenterY, other, Anchor::CenterY, 1, offset});
}
ConstraintMaker& ConstraintMaker::topBelow(View* other, double gap) {
    return add({Anchor::Top, other, Anchor::Bottom, 1, gap});
}
ConstraintMaker& ConstraintMaker::leftAfter(View* other, double gap) {
    return add({Anchor::Left, other, Anchor::Right, 1, gap});
}
ConstraintMaker& ConstraintMaker::rightBefore(View* other, double gap) {
    return add({Anchor::Right, other, Anchor::Left, 1, -gap});
}

namespace {

// The other view's anchor in the coordinates of `space` (the constrained
// view's superview); nullopt when the two are not in one tree.
std::optional<double> anchorValue(const View* other, Anchor anchor, const View* space) {
    const View* rootA = other;
    while (rootA->superview()) rootA = rootA->superview();
    const View* rootB = space;
    while (rootB->superview()) rootB = rootB->superview();
    if (rootA != rootB) return std::nullopt;
    Rect r = other->convertRect(other->bounds(), space);
    switch (anchor) {
        case Anchor::Left: return r.minX();
        case Anchor::Right: return r.maxX();
        case Anchor::Top: return r.minY();
        case Anchor::Bottom: return r.maxY();
        case Anchor::CenterX: return r.midX();
        case Anchor::CenterY: return r.midY();
        case Anchor::Width: return r.width;
        case Anchor::Height: return r.height;
    }
    return std::nullopt;
}

struct Axis {
    std::optional<double> start, end, center, size;
};

void solveView(View* view) {
    if (view->constraints().empty()) return;
    View* space = view->superview();
    Axis h, v;
    for (const LayoutConstraint& c : view->constraints()) {
        double value = c.constant;
        if (c.other) {
            if (!space) continue;
            auto other = anchorValue(c.other, c.otherAnchor, space);
            if (!other) continue;
            value = *other * c.multiplier + c.constant;
        }
        switch (c.anchor) {
            case Anchor::Left: h.start = value; break;
            case Anchor::Right: h.end = value; break;
            case Anchor::CenterX: h.center = value; break;
            case Anchor::Width: h.size = value; break;
            case Anchor::Top: v.start = value; break;
            case Anchor::Bottom: v.end = value; break;
            case Anchor::CenterY: v.center = value; break;
            case Anchor::Height: v.size = value; break;
        }
    }
    Rect frame = view->frame();
    Size intrinsic = view->intrinsicContentSize();
    auto solve = [](const Axis& axis, double& position, double& extent, double intrinsicExtent) {
        if (axis.start && axis.end) {
            position = *axis.start;
            extent = *axis.end - *axis.start;
            return;
        }
        extent = axis.size ? *axis.size : intrinsicExtent;
        if (axis.start) position = *axis.start;
        else if (axis.end) position = *axis.end - extent;
        else if (axis.center) position = *axis.center - extent * 0.5;
    };
    solve(h, frame.x, frame.width, intrinsic.width);
    solve(v, frame.y, frame.height, intrinsic.height);
    view->setFrame(frame);
}

void solveTree(View* view) {
    solveView(view);
    // Copy: a layoutSubviews may change the tree.
    auto subviews = view->subviews();
    for (auto& subview : subviews) solveTree(subview.get());
    view->layoutSubviews();
}

}  // namespace

void solveLayout(View* root) {
    if (!root) return;
    solveTree(root);
    solveTree(root);
}

}  // namespace platform::ui

/*
 * Records layout constraints on views and turns a whole view tree's constraints into frames. The
 * builder only appends equations to its view; nothing moves until solveLayout runs. Each round
 * then numbers the views parents first, feeds their frames and constraints to one solver, writes
 * the solved rectangles back as frames relative to the parent, and lets views lay out their
 * subviews by hand. Views without constraints enter as fixed positions and sizes, so others can be
 * related to them.
 */
#include "views/Layout.h"

#include <algorithm>
#include <unordered_map>

#include "views/View.h"

namespace platform::ui {

// Constraints accumulate: setting a width twice leaves both equations on the view, the earlier one
// first. With a null view the chain runs on without effect.
ConstraintMaker& ConstraintMaker::add(const LayoutConstraint& constraint) {
    if (_view) _view->constraints().push_back(constraint);
    return *this;
}

// With no other view the multiplier is 0 and the constant is the whole value.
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
// With the other view's bottom at 100 and a gap of 20, this top lands at 120.
ConstraintMaker& ConstraintMaker::topBelow(View* other, double gap) {
    return add({Anchor::Top, other, Anchor::Bottom, 1, gap});
}
ConstraintMaker& ConstraintMaker::leftAfter(View* other, double gap) {
    return add({Anchor::Left, other, Anchor::Right, 1, gap});
}
// The gap is negated because it runs leftwards: with the other's left edge at 200 and a gap of 10,
// this right edge lands at 190.
ConstraintMaker& ConstraintMaker::rightBefore(View* other, double gap) {
    return add({Anchor::Right, other, Anchor::Left, 1, -gap});
}

namespace {

// One round's state. A view's index in `views` serves as its solver item and as its index in
// `parents`, so the three must grow in step.
struct TreeSolver {
    ConstraintSolver solver;
    std::vector<View*> views;  // in tree order, parents first
    std::unordered_map<const View*, int> items;

    // Depth first, each view before its subviews; the root gets the parent -1.
    void collect(View* view, int parent) {
        int item = solver.addItem();
        views.push_back(view);
        items.emplace(view, item);
        parents.push_back(parent);
        for (auto& subview : view->subviews()) collect(subview.get(), item);
    }

    void build() {
        // Views placed by hand first: their frames hold, and constraints of
        // other views that contradict them give way.
        for (size_t i = 0; i < views.size(); ++i) {
            if (!views[i]->constraints().empty()) continue;
            const Rect& frame = views[i]->frame();
            int item = static_cast<int>(i);
            auto pin = [&](Anchor anchor, int other, double value) {
                // Even width and height are added at Position strength here, so a frame set by
                // hand holds its size as firmly as its place. Against no other item the multiplier
                // is 0, leaving the constant.
                solver.add(item, anchor, other, anchor, other < 0 ? 0 : 1, value, ConstraintSolver::Strength::Position);
            };
            // The root's own place is its frame; a child's is its parent's plus the frame.
            pin(Anchor::Left, parents[i], frame.x);
            pin(Anchor::Top, parents[i], frame.y);
            pin(Anchor::Width, -1, frame.width);
            pin(Anchor::Height, -1, frame.height);
        }
        for (size_t i = 0; i < views.size(); ++i) {
            View* view = views[i];
            if (view->constraints().empty()) continue;
            int item = static_cast<int>(i);
            const Rect& frame = view->frame();
            for (const LayoutConstraint& c : view->constraints()) {
                int other = -1;
                if (c.other) {
                    auto it = items.find(c.other);
                    if (it == items.end()) continue;  // not in this tree
                    other = it->second;
                }
                solver.relate(item, c.anchor, other, c.otherAnchor, other < 0 ? 0 : c.multiplier, c.constant);
            }
            // The natural size is measured at the frame's present width, which in the first round
            // is the one from before solving. The second round measures at the solved width, so a
            // label that came out 120 wide then gets the height its text needs at 120.
            Size own = view->intrinsicContentSizeForWidth(frame.width);
            solver.prefer(item, Anchor::Width, own.width);
            solver.prefer(item, Anchor::Height, own.height);
            solver.placeByDefault(item, Anchor::Left, parents[i], frame.x);
            solver.placeByDefault(item, Anchor::Top, parents[i], frame.y);
        }
    }

    // Solved rectangles are in the root's coordinates while a frame is relative to its parent: a
    // child at x 35 in a parent at x 20 gets frame x 15. Unconstrained views are skipped, as their
    // frames were the input.
    void apply() {
        for (size_t i = 0; i < views.size(); ++i) {
            if (views[i]->constraints().empty()) continue;
            Rect r = solver.rect(static_cast<int>(i));
            if (parents[i] >= 0) {
                Rect p = solver.rect(parents[i]);
                r.x -= p.x;
                r.y -= p.y;
            }
            views[i]->setFrame(r);
        }
    }

    std::vector<int> parents;
};

// A parent's layoutSubviews runs after its children's, so a child it resizes has already been laid
// out at its old size; the next round of solveLayout catches up.
void layoutSubviewsBottomUp(View* view) {
    // Copy: a layoutSubviews may change the tree.
    auto subviews = view->subviews();
    for (auto& subview : subviews) layoutSubviewsBottomUp(subview.get());
    view->layoutSubviews();
}

LayoutResult solveOnce(View* root) {
    TreeSolver tree;
    tree.collect(root, -1);
    bool constrained = std::any_of(tree.views.begin(), tree.views.end(),
                                   [](const View* v) { return !v->constraints().empty(); });
    if (!constrained) {
        // Nothing to solve: every frame stays as it is.
        layoutSubviewsBottomUp(root);
        return {};
    }
    tree.build();
    tree.solver.solve();
    tree.apply();
    LayoutResult result;
    result.conflicts = tree.solver.hasConflicts();
    // Only overruled constraints of Size strength are counted here; dropped positions are reported
    // through `conflicts`.
    for (const auto& g : tree.solver.gaveWay()) {
        if (g.strength == ConstraintSolver::Strength::Size) ++result.sizesGaveWay;
    }
    // Retain the tree while views lay out their subviews by hand.
    std::vector<ge::RefPtr<View>> held(tree.views.begin(), tree.views.end());
    layoutSubviewsBottomUp(root);
    return result;
}

}  // namespace

LayoutResult solveLayout(View* root) {
    if (!root) return {};
    // This round's result is discarded: what gave way against stale frames may hold in the second
    // round.
    solveOnce(root);
    return solveOnce(root);
}

}  // namespace platform::ui

#pragma once
// The layout builder: the constraint kinds the SDK's screens use, each an
// equation "view.anchor = other.anchor × multiplier + constant" (or a
// constant alone). A view's constraints are solved per axis in its
// superview's coordinates whenever its tree is laid out:
//
//   ui::constrain(title).size(200, 25).centerX(card).top(card, 20);
//   ui::constrain(amount).height(15).topBelow(title, 20).left(card, 15).right(card, -5);
//
// The whole tree is solved at once by views/ConstraintSolver.h, in the
// root's coordinates: positions (edges, centres) always hold; a width or
// height gives way to an edge pair that fixes that extent; a view's own
// size (a label's text, else its frame) fills what constraints leave open,
// and an axis with no position constraint keeps its frame's place.
// Views without constraints keep their frames. Constraints to views outside
// the tree are skipped; a position constraint that contradicts earlier ones
// is dropped.
#include <vector>

#include "views/ConstraintSolver.h"

namespace platform::ui {

class View;

struct LayoutConstraint {
    Anchor anchor = Anchor::Left;
    View* other = nullptr;  // null: the constant alone (not retained; a sibling or an ancestor)
    Anchor otherAnchor = Anchor::Left;
    double multiplier = 1.0;
    double constant = 0.0;
};

class ConstraintMaker {
public:
    explicit ConstraintMaker(View* view) : _view(view) {}

    ConstraintMaker& width(double value);
    ConstraintMaker& height(double value);
    ConstraintMaker& size(double width, double height) { return this->width(width).height(height); }
    // Width or height as a multiple of another view's.
    ConstraintMaker& widthOf(View* other, double multiplier = 1.0, double constant = 0.0);
    ConstraintMaker& heightOf(View* other, double multiplier = 1.0, double constant = 0.0);

    // The same edge of the other view plus the offset (negative right and
    // bottom offsets lie inside it).
    ConstraintMaker& left(View* other, double offset = 0.0);
    ConstraintMaker& right(View* other, double offset = 0.0);
    ConstraintMaker& top(View* other, double offset = 0.0);
    ConstraintMaker& bottom(View* other, double offset = 0.0);
    ConstraintMaker& centerX(View* other, double offset = 0.0);
    ConstraintMaker& centerY(View* other, double offset = 0.0);
    ConstraintMaker& center(View* other) { return centerX(other).centerY(other); }
    // Stacking: top `gap` below the other's bottom; left `gap` after its
    // right edge; right edge `gap` before its left edge.
    ConstraintMaker& topBelow(View* other, double gap);
    ConstraintMaker& leftAfter(View* other, double gap);
    ConstraintMaker& rightBefore(View* other, double gap);

    ConstraintMaker& add(const LayoutConstraint& constraint);

private:
    View* _view;
};

inline ConstraintMaker constrain(View* view) { return ConstraintMaker(view); }

// Solves the constraints of `root`'s subtree and calls each view's
// layoutSubviews (children first); twice, so that views placed by hand in
// the first round (cells) and labels that wrap to their solved width are
// laid out in the second. Returns what gave way in the last round.
struct LayoutResult {
    bool conflicts = false;      // a position constraint was dropped
    size_t sizesGaveWay = 0;     // size constraints overruled by edges
};
LayoutResult solveLayout(View* root);

}  // namespace platform::ui

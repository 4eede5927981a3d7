#pragma once
// The layout builder: the constraint kinds the SDK's screens use, each an
// equation "view.anchor = other.anchor × multiplier + constant" (or a
// constant alone). A view's constraints are solved per axis in its
// superview's coordinates whenever its tree is laid out:
//
//   ui::constrain(title).size(200, 25).centerX(card).top(card, 20);
//   ui::constrain(amount).height(15).topBelow(title, 20).left(card, 15).right(card, -5);
//
// Per axis, two edges win over a width (so a label told to be as wide as the
// screen but tied inside a narrower card stays inside it); otherwise the
// size (a constraint, else the view's intrinsic size) is placed by an edge,
// else by the centre; an axis without any position constraint keeps its
// frame. Constraints to views outside the tree are skipped.
#include <vector>

namespace platform::ui {

class View;

enum class Anchor { Left, Right, Top, Bottom, CenterX, CenterY, Width, Height };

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

// Solves the constraints of `root`'s subtree, parents before children
// (twice, so a view may refer to a sibling added after it).
void solveLayout(View* root);

}  // namespace platform::ui

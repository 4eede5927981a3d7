// The constraint solver: its give-way rule on a table of layouts, each
// checked against kiwisolver solving the same equations by the same
// strengths; conflicts between positions; bad input.
#include <gtest/gtest.h>

#include <functional>

#include "ConstraintOracle.h"
#include "views/ConstraintSolver.h"
#include "views/Controls.h"
#include "views/Layout.h"

using namespace platform::ui;

namespace {

// Builds small view trees and solves them twice, once with the toolkit's solver and once with a
// separate oracle, then compares frames and the number of sizes that had to yield. A table entry
// pairs a name with a function that fills a fresh root. That function returns nothing, so the
// views it makes must hang under the root to survive the call. The remaining tests work without
// the oracle: they use frames worked out by hand, feed the solver directly with item numbers and
// anchors, and cover contradictions and refused input.
struct LayoutCase {
    const char* name;
    // Builds the tree under a root (its subviews are kept by the root).
    std::function<void(View* root)> build;
};

// The local reference ends on return, so the raw pointer stays valid only because the parent now
// holds the view. Keep the parent alive for as long as the pointer is used.
View* child(View* parent, const Rect& frame = {}) {
    auto view = View::create(frame);
    parent->addSubview(view.get());
    return view.get();
}

// A card and three stacked panels placed like a landscape shop: sizes that
// cannot hold beside the edges, views placed on one axis only.
void landscapeCard(View* root, double w, double h) {
    View* card = child(root);
    View* background = child(card);
    View* tab = child(card);
    View* close = child(card);
    View* box = child(root);
    // The comparison is strict, so 667 still takes the narrow insets and 668 is the first wide
    // width. The card's asked width is four fifths of `w`, which its two edges overrule.
    bool wide = w > 667;
    constrain(card).size(w - w / 5, h).left(root, wide ? 100 : 20).right(root, wide ? -80 : -50);
    // No bottom edge is given here, so the height `h` holds from 20 below the card's top, while
    // the width yields to the left and right edges.
    constrain(background).size(w - w / 5, h).left(card, 80).right(card, wide ? -20 : 0).top(card, 20);
    // There is no horizontal position here, so x comes from the view's own frame, as it does for
    // `mark` below.
    constrain(tab).size(120, 60).top(card, 80);
    constrain(close).size(45, 45).right(card, -10).top(card, 30);
    constrain(box).size(50, 50).right(card, 10).bottom(root);
    for (int i = 0; i < 3; ++i) {
        View* panel = child(background);
        // The left and top edges hang on the parent, the right and bottom ones on the card two
        // levels up. The solver therefore has to relate views whose frames are measured from
        // different parents. Both sizes yield.
        constrain(panel).size(w, h).left(background, 40).right(card, -40).top(background, 60).bottom(card, -5);
        View* bar = child(panel);
        constrain(bar).size(w, 40).left(panel, 10).right(card, -40).top(panel);
        View* mark = child(bar);
        constrain(mark).size(5, 30).top(bar, 5);
        auto intro = make<Label>();
        // Zero lines means no limit, so the label's height depends on the width its edges give,
        // and `list` below starts where that height ends.
        intro->setNumberOfLines(0);
        intro->setText("一段介绍文字，一段介绍文字，一段介绍文字，一段介绍文字，一段介绍文字");
        panel->addSubview(intro.get());
        // The mark ends 35 below the bar's top (5 + 30) and the bar itself ends at 40. The first
        // two labels therefore start 45 below the bar's top and the third starts at 50.
        constrain(intro.get()).left(bar, 10).right(bar, -10).topBelow(i == 2 ? bar : mark, 10);
        View* list = child(panel);
        constrain(list).left(bar, 10).right(bar, -15).topBelow(intro.get(), 5).bottom(panel, i == 0 ? -10 : -5);
    }
}

// The numbers play out in the 896 × 414 root of the table test. In the first entry the edges run
// from 15 to 891, which makes the width 876, and the asked 1000 gives way.
const LayoutCase kLayouts[] = {
    {"two edges win over a width",
     [](View* root) { constrain(child(root)).width(1000).height(20).left(root, 15).right(root, -5).top(root, 3); }},
    {"a size placed by its centre, with an offset",
     [](View* root) { constrain(child(root)).size(100, 25).centerX(root, 12).centerY(root); }},
    {"a size placed by its right and bottom edges",
     [](View* root) { constrain(child(root)).size(45, 45).right(root, -2).bottom(root, -7); }},
    {"an axis with only a size keeps its frame's place",
     [](View* root) { constrain(child(root, {33, 44, 1, 1})).size(120, 60).top(root, 80); }},
    {"no size: the view's own size",
     [](View* root) { constrain(child(root, {0, 0, 70, 30})).left(root, 10).bottom(root, -10); }},
    {"a view placed from a sibling added after it",
     [](View* root) {
         View* a = child(root);
         View* b = child(root);
         // `a` refers to `b` before `b` has any constraint, so equations cannot be solved in the
         // order they are written. With `b` at 200, 100 and sized 80 × 40, `a` ends at x 190 and
         // is centred on y 120, which gives {140, 110, 50, 20}.
         constrain(a).size(50, 20).rightBefore(b, 10).centerY(b);
         constrain(b).size(80, 40).left(root, 200).top(root, 100);
     }},
    {"an edge pinned from the other side of an equation",
     [](View* root) {
         // Only `b` carries constraints; they place `b` and, through `b`, nothing else.
         View* a = child(root, {10, 10, 30, 30});
         View* b = child(root);
         // `a` keeps its frame, whose right and bottom edges are both at 40, so `b` starts at 45,
         // 45.
         constrain(b).leftAfter(a, 5).topBelow(a, 5).widthOf(a, 2, 4).heightOf(a, 0.5);
     }},
    {"a grandchild tied to an uncle and to the root",
     [](View* root) {
         View* left = child(root);
         View* right = child(root);
         View* inner = child(right);
         constrain(left).size(100, 300).left(root, 20).top(root, 10);
         constrain(right).left(left, 0).right(root, -20).top(left, 50).bottom(root, -20);
         // In the root's space `left` ends at x 120 and `right` starts at y 60, so `inner` runs
         // from x 130 to 856 with its top at 65. Its own frame is measured from `right`, so the
         // two spaces must be converted.
         constrain(inner).leftAfter(left, 10).right(root, -40).top(right, 5).height(30);
     }},
    {"both axes over-determined, as a panel sized to the screen",
     [](View* root) {
         View* panel = child(root);
         // The edges leave 816 × 349, so one size yields on each axis.
         constrain(panel).size(2000, 2000).left(root, 40).right(root, -40).top(root, 60).bottom(root, -5);
     }},
    {"a label wraps to the width its edges give",
     [](View* root) {
         auto label = make<Label>();
         label->setNumberOfLines(0);
         label->setText("a long introduction that takes more than one line at this width");
         root->addSubview(label.get());
         // The height is left open on purpose: it has to come from the text wrapped at 120 points,
         // not from the text on a single line.
         constrain(label.get()).left(root, 10).width(120).top(root, 10);
     }},
    {"landscape card, narrow (667 × 375)", [](View* root) { landscapeCard(root, 667, 375); }},
    {"landscape card, wide (668 × 375)", [](View* root) { landscapeCard(root, 668, 375); }},
    {"landscape card, 896 × 414", [](View* root) { landscapeCard(root, 896, 414); }},
};

TEST(ConstraintSolver, LayoutsMatchAnIndependentSolver) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        // The root is as large as the biggest screen used; the cards read
        // their own screen size.
        auto root = View::create({5, 7, 896, 414});
        c.build(root.get());
        // The solver writes its result into the views' frames. That is why the loop below reads
        // the tree, while the returned value supplies just the conflict flag and the count.
        LayoutResult ours = solveLayout(root.get());
        EXPECT_FALSE(ours.conflicts);
        ge::test::OracleLayout oracle = ge::test::solveWithOracle(root.get());
        // A failed assertion here leaves the whole test, so the layouts after this one are not
        // compared.
        ASSERT_EQ(oracle.error, "");
        EXPECT_EQ(static_cast<int>(ours.sizesGaveWay), oracle.refusedSizes) << "sizes that gave way";
        for (size_t i = 0; i < oracle.views.size(); ++i) {
            // A view's frame is relative to its parent, and the oracle's frames are compared in
            // the root's space, so ours are converted first. The tolerance absorbs rounding
            // differences between two ways of solving.
            Rect mine = ge::test::frameInRoot(oracle.views[i], root.get());
            const Rect& theirs = oracle.frames[i];
            EXPECT_NEAR(mine.x, theirs.x, 1e-3) << "view " << i;
            EXPECT_NEAR(mine.y, theirs.y, 1e-3) << "view " << i;
            EXPECT_NEAR(mine.width, theirs.width, 1e-3) << "view " << i;
            EXPECT_NEAR(mine.height, theirs.height, 1e-3) << "view " << i;
        }
    }
}

// At 667 the card runs from 20 to 617, 597 wide; at 668 it runs from 100 to 588, 488 wide. One
// more point of screen thus makes the card 109 points narrower.
TEST(ConstraintSolver, CardInsetsSwitchBetween667And668) {
    for (double w : {667.0, 668.0}) {
        auto root = View::create({0, 0, w, 375});
        landscapeCard(root.get(), w, 375);
        solveLayout(root.get());
        // The indexes follow the order in which landscapeCard adds views to the root, card first
        // and box second.
        View* card = root->subviews()[0].get();
        View* box = root->subviews()[1].get();
        if (w == 667) EXPECT_EQ(card->frame(), (Rect{20, 0, 597, 375})) << "narrow; no vertical constraint";
        else EXPECT_EQ(card->frame(), (Rect{100, 0, 488, 375})) << "wide";
        EXPECT_EQ(box->frame().maxX(), card->frame().maxX() + 10);
        EXPECT_EQ(box->frame().maxY(), 375);
    }
}

TEST(ConstraintSolver, ContradictingPositionsDropTheLaterOneAndReportIt) {
    ConstraintSolver solver;
    int a = solver.addItem();
    // Item -1 with a factor of 0 stands for no second item, so the anchor is pinned to the
    // constant alone.
    size_t left = solver.relate(a, Anchor::Left, -1, Anchor::Left, 0, 10);
    solver.relate(a, Anchor::Right, -1, Anchor::Right, 0, 110);
    size_t centre = solver.relate(a, Anchor::CenterX, -1, Anchor::CenterX, 0, 90);  // 60 would agree
    size_t width = solver.relate(a, Anchor::Width, -1, Anchor::Width, 0, 30);
    solver.relate(a, Anchor::CenterY, -1, Anchor::CenterY, 0, 50);
    solver.prefer(a, Anchor::Height, 20);
    solver.solve();
    // Left 10 and right 110 fix the width at 100, so both the centre of 90 and the width of 30
    // lose. Vertically, a centre of 50 and a preferred height of 20 put the top at 40.
    EXPECT_EQ(solver.rect(a), (Rect{10, 40, 100, 20}));
    ASSERT_EQ(solver.gaveWay().size(), 2u);
    EXPECT_EQ(solver.gaveWay()[0].equation, centre);
    EXPECT_EQ(solver.gaveWay()[1].equation, width);
    // The list holds yielded sizes as well as dropped positions, but a size that gives way is no
    // conflict by itself: the table test expects none while sizes yield. Here the dropped centre
    // is what counts.
    EXPECT_TRUE(solver.hasConflicts());
    (void)left;

    // In a view tree the same: the frame stays where the earlier edges put it.
    auto root = View::create({0, 0, 300, 300});
    View* v = child(root.get());
    // The edges span 10 to 290, whose middle is 150, while the last equation asks for 200.
    constrain(v).left(root.get(), 10).right(root.get(), -10).centerX(root.get(), 50).height(5);
    LayoutResult result = solveLayout(root.get());
    EXPECT_TRUE(result.conflicts);
    EXPECT_EQ(v->frame(), (Rect{10, 0, 280, 5}));
}

TEST(ConstraintSolver, RefusesItemsItDoesNotHaveAndValuesThatAreNotNumbers) {
    ConstraintSolver solver;
    int a = solver.addItem();
    EXPECT_EQ(solver.relate(a, Anchor::Left, 7, Anchor::Left, 1, 0), ConstraintSolver::npos);
    // Among negative numbers -1 is accepted as the second item, meaning none; as the first item a
    // negative number is refused.
    EXPECT_EQ(solver.relate(-3, Anchor::Left, -1, Anchor::Left, 0, 0), ConstraintSolver::npos);
    EXPECT_EQ(solver.relate(a, Anchor::Width, -1, Anchor::Width, 0, std::nan("")), ConstraintSolver::npos);
    EXPECT_EQ(solver.relate(a, Anchor::Left, a, Anchor::Left, INFINITY, 0), ConstraintSolver::npos);
    // Preferences are for sizes and default places are for positions, so an anchor of the wrong
    // kind is refused in either call.
    EXPECT_EQ(solver.prefer(a, Anchor::Left, 3), ConstraintSolver::npos);
    EXPECT_EQ(solver.placeByDefault(a, Anchor::Width, -1, 3), ConstraintSolver::npos);
    // A view tied to itself (left = own right) makes width 0, not a hang.
    solver.relate(a, Anchor::Left, a, Anchor::Right, 1, 0);
    // The preferred width yields to the relation between the edges, just as a size yields to two
    // pinned edges.
    solver.prefer(a, Anchor::Width, 40);
    solver.solve();
    EXPECT_EQ(solver.rect(a).width, 0);
    EXPECT_EQ(solver.rect(99), Rect{});
}

TEST(ConstraintSolver, ConstraintsToViewsOutsideTheTreeAreSkipped) {
    auto root = View::create({0, 0, 200, 200});
    auto stranger = View::create({500, 500, 10, 10});
    View* v = child(root.get(), {3, 4, 20, 20});
    // The equation to the stranger is left out while the one to the root still applies: x stays 3
    // from the view's own frame and y becomes 9.
    constrain(v).left(stranger.get(), 5).top(root.get(), 9);
    solveLayout(root.get());
    EXPECT_EQ(v->frame(), (Rect{3, 9, 20, 20}));
}

}  // namespace

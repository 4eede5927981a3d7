// Layouts and their managers: linear margins and gravity, relative placement
// in passes, snap rows and columns, boxes, layout parameters and helpers.
#include "UiFixture.h"
#include "ui/Boxes.h"
#include "ui/Helper.h"
#include "ui/Layout.h"

namespace uitest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::ui::HBox;
using ge::ui::Layout;
using ge::ui::LinearLayoutParameter;
using ge::ui::Margin;
using ge::ui::RelativeLayoutParameter;
using ge::ui::SnapLayoutParameter;
using ge::ui::Widget;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

// A fixed-size widget with anchor (0, 0) and ignore-size off.
Widget* box(float w, float h) {
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    // With the anchor in the bottom-left corner, a widget's position is also its left and bottom
    // boundary. The tests rely on this when they compare getPosition with edges worked out by
    // hand.
    widget->setAnchorPoint(Vec2(0, 0));
    widget->setContentSize(Size(w, h));
    return widget;
}

// Yields null when the widget has no layout parameter or one of another kind. Most callers
// dereference the result directly, so the widget must already be a child of a layout whose type
// supplies that kind.
template <typename Parameter>
Parameter* param(Widget* widget) {
    return dynamic_cast<Parameter*>(widget->getLayoutParameter());
}

// The type is set before any child is added, so a later addChild gives the child the matching
// parameter kind and param can find it. The layout is not put in the scene here, so a test must
// either force the layout or add it and run a frame.
Layout* layoutOf(Layout::Type type, float w, float h) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(w, h));
    layout->setLayoutType(type);
    return layout;
}

// Neighbouring margins add up instead of collapsing. Child a starts at its left margin 5 and ends
// at 15; its right margin 3 and b's left margin 5 then put b at 15 + 3 + 5 = 23.
TEST_F(UiTest, HorizontalLayoutAddsMarginsBetweenChildren) {
    Layout* layout = layoutOf(Layout::Type::HORIZONTAL, 100, 40);
    Widget* a = box(10, 10);
    Widget* b = box(10, 10);
    layout->addChild(a);
    layout->addChild(b);
    param<LinearLayoutParameter>(a)->setMargin(Margin(5, 0, 3, 0));
    param<LinearLayoutParameter>(b)->setMargin(Margin(5, 0, 3, 0));
    // The layout is not in the scene, so no frame would run it; this call places the children at
    // once.
    layout->forceDoLayout();
    EXPECT_FLOAT_EQ(a->getLeftBoundary(), 5);
    EXPECT_FLOAT_EQ(b->getLeftBoundary(), 23);
    // Top-aligned by default; BOTTOM and CENTER_VERTICAL gravities.
    EXPECT_FLOAT_EQ(a->getTopBoundary(), 40);
    param<LinearLayoutParameter>(a)->setGravity(Gravity::BOTTOM);
    param<LinearLayoutParameter>(b)->setGravity(Gravity::CENTER_VERTICAL);
    // The new gravities show in the positions after another layout run. BOTTOM puts a at 0, and
    // CENTER_VERTICAL puts b's bottom at (40 - 10) / 2 = 15.
    layout->forceDoLayout();
    EXPECT_FLOAT_EQ(a->getBottomBoundary(), 0);
    EXPECT_FLOAT_EQ(b->getBottomBoundary(), 15);
}

// Children are stacked downwards from the layout's top edge at 60, while gravity decides their
// place across the width of 100. Each child's top is the previous child's bottom minus the margins
// between them.
TEST_F(UiTest, VerticalLayoutGravityAndMargins) {
    Layout* layout = layoutOf(Layout::Type::VERTICAL, 100, 60);
    Widget* a = box(20, 10);
    Widget* b = box(20, 10);
    Widget* c = box(20, 10);
    layout->addChild(a);
    layout->addChild(b);
    layout->addChild(c);
    // Margin takes left, top, right, bottom, so this is 2 above and 3 below. The top of a is
    // therefore 60 - 2 = 58.
    param<LinearLayoutParameter>(a)->setMargin(Margin(0, 2, 0, 3));
    param<LinearLayoutParameter>(b)->setGravity(Gravity::RIGHT);
    param<LinearLayoutParameter>(b)->setMargin(Margin(4, 0, 0, 0));
    param<LinearLayoutParameter>(c)->setGravity(Gravity::CENTER_HORIZONTAL);
    layout->forceDoLayout();
    EXPECT_FLOAT_EQ(a->getTopBoundary(), 58);
    EXPECT_FLOAT_EQ(b->getTopBoundary(), 45);  // 58 - 10 - 3
    // Right gravity with a left margin overshoots the right edge by the margin.
    EXPECT_FLOAT_EQ(b->getRightBoundary(), 104);
    // Centred across the width: (100 - 20) / 2 = 40.
    EXPECT_FLOAT_EQ(c->getLeftBoundary(), 40);
}

// A child can be placed once the sibling it refers to has been placed, so the result must not
// depend on child order. The test covers a reference to a later sibling, a name nobody has, and
// two children that wait for each other.
TEST_F(UiTest, RelativeLayoutPlacesInPassesAndLeavesCircularPairs) {
    Layout* layout = layoutOf(Layout::Type::RELATIVE, 100, 100);
    Widget* b = box(10, 10);  // below A, listed first
    Widget* a = box(20, 20);
    Widget* orphan = box(10, 10);
    Widget* c1 = box(10, 10);
    Widget* c2 = box(10, 10);
    // The order matters: b comes before a, so the first walk over the children meets b while A has
    // no place yet. With a first, the test would no longer need a second pass.
    for (Widget* w : {b, a, orphan, c1, c2}) layout->addChild(w);
    // Distinct positions set by hand make it visible if the layout moves either widget of the
    // circular pair, since a placed widget would hardly land on exactly these values.
    c1->setPosition(Vec2(1, 2));
    c2->setPosition(Vec2(3, 4));

    param<RelativeLayoutParameter>(a)->setRelativeName("A");
    param<RelativeLayoutParameter>(a)->setAlign(Align::CENTER_IN_PARENT);
    // The reference is matched against the name given with setRelativeName on the sibling's
    // parameter, not against the widget's own node name, which is never set here.
    param<RelativeLayoutParameter>(b)->setRelativeToWidgetName("A");
    param<RelativeLayoutParameter>(b)->setAlign(Align::LOCATION_BELOW_LEFTALIGN);
    param<RelativeLayoutParameter>(b)->setMargin(Margin(2, 1, 0, 0));
    param<RelativeLayoutParameter>(orphan)->setRelativeToWidgetName("nobody");
    param<RelativeLayoutParameter>(orphan)->setAlign(Align::LOCATION_RIGHT_OF_TOPALIGN);
    param<RelativeLayoutParameter>(orphan)->setMargin(Margin(6, 7, 0, 0));
    param<RelativeLayoutParameter>(c1)->setRelativeName("C1");
    // C1 refers to C2 and C2 refers back to C1, so neither can be the first to get a place.
    param<RelativeLayoutParameter>(c1)->setRelativeToWidgetName("C2");
    param<RelativeLayoutParameter>(c1)->setAlign(Align::LOCATION_BELOW_CENTER);
    param<RelativeLayoutParameter>(c2)->setRelativeName("C2");
    param<RelativeLayoutParameter>(c2)->setRelativeToWidgetName("C1");
    param<RelativeLayoutParameter>(c2)->setAlign(Align::LOCATION_BELOW_CENTER);
    layout->forceDoLayout();

    // Centred in the parent on both axes: (100 - 20) / 2 = 40. With its bottom at 40, b lands at y
    // = 40 - 1 - 10 = 29.
    EXPECT_EQ(a->getPosition(), Vec2(40, 40));
    // Below A, left-aligned, with margins: x 40 + 2, top at A's bottom - 1.
    EXPECT_EQ(b->getPosition(), Vec2(42, 29));
    EXPECT_TRUE(param<RelativeLayoutParameter>(b)->isPut());
    // No sibling of that name: the margin-adjusted origin.
    EXPECT_EQ(orphan->getPosition(), Vec2(6, -7));
    // The circular pair keeps its positions.
    EXPECT_EQ(c1->getPosition(), Vec2(1, 2));
    EXPECT_EQ(c2->getPosition(), Vec2(3, 4));
    // The put flag tells a placed child from one the passes gave up on: it is true for b above and
    // stays false here.
    EXPECT_FALSE(param<RelativeLayoutParameter>(c1)->isPut());
}

// In a snap layout a child starts a new row or column when its cell's row or column number differs
// from that of the child before it. Inside a row the x position follows child order, not the
// column number: all cells here have column 0, yet the second child of a row sits at x = 10.
TEST_F(UiTest, SnapLayoutsStartRowsAndColumnsWhenTheCellChanges) {
    Layout* rows = layoutOf(Layout::Type::SNAP_HORIZONTAL, 100, 100);
    const int rowOf[] = {0, 0, 1, 1};
    std::vector<Widget*> children;
    for (int row : rowOf) {
        // The first row is made taller than the second, so the step between rows shows which row's
        // height was used.
        Widget* w = box(10, row == 0 ? 12 : 10);
        rows->addChild(w);
        param<SnapLayoutParameter>(w)->setCell(row, 0);
        param<SnapLayoutParameter>(w)->setMargin(Margin(0, 1, 0, 2));
        children.push_back(w);
    }
    rows->forceDoLayout();
    // The top margin is taken off first: 100 - 1 - 12 = 87. The row uses 1 + 12 + 2 = 15, so the
    // next one starts at 85 and its children sit at 85 - 1 - 10 = 74.
    EXPECT_EQ(children[0]->getPosition(), Vec2(0, 87));
    EXPECT_EQ(children[1]->getPosition(), Vec2(10, 87));
    // The second row's top is the first's minus its tallest child with margins (15).
    EXPECT_EQ(children[2]->getPosition(), Vec2(0, 74));
    EXPECT_EQ(children[3]->getPosition(), Vec2(10, 74));

    // Rows 0, 1, 0: the row coming back starts a third row.
    Layout* again = layoutOf(Layout::Type::SNAP_HORIZONTAL, 100, 100);
    std::vector<Widget*> three;
    for (int row : {0, 1, 0}) {
        Widget* w = box(10, 10);
        again->addChild(w);
        param<SnapLayoutParameter>(w)->setCell(row, 0);
        three.push_back(w);
    }
    again->forceDoLayout();
    // Each child gets a row of its own, 10 lower than the last: 90, 80, 70. The third does not
    // rejoin the first row although both have row number 0.
    EXPECT_FLOAT_EQ(three[0]->getPositionY(), 90);
    EXPECT_FLOAT_EQ(three[1]->getPositionY(), 80);
    EXPECT_FLOAT_EQ(three[2]->getPositionY(), 70);

    Layout* columns = layoutOf(Layout::Type::SNAP_VERTICAL, 100, 100);
    std::vector<Widget*> cells;
    // The same rule turned by a quarter: two cells of column 0 stack downwards, then the change to
    // column 1 goes back to the top. The new column starts at x = 15, the width of the first.
    for (int column : {0, 0, 1}) {
        Widget* w = box(column == 0 ? 15 : 10, 10);
        columns->addChild(w);
        param<SnapLayoutParameter>(w)->setCell(0, column);
        cells.push_back(w);
    }
    columns->forceDoLayout();
    EXPECT_EQ(cells[0]->getPosition(), Vec2(0, 90));
    EXPECT_EQ(cells[1]->getPosition(), Vec2(0, 80));
    EXPECT_EQ(cells[2]->getPosition(), Vec2(15, 90));
}

// Unlike the tests that force a layout, this one needs the layout in the scene, because the frame
// is what runs it.
TEST_F(UiTest, LayoutRunsOncePerFrameOnlyWhenDirty) {
    Layout* layout = layoutOf(Layout::Type::HORIZONTAL, 64, 64);
    Widget* a = box(10, 10);
    layout->addChild(a);
    scene->addChild(layout);
    stage->frame();
    EXPECT_FLOAT_EQ(a->getLeftBoundary(), 0);
    // Moved by hand: stays until something marks the layout dirty.
    a->setPosition(Vec2(30, 30));
    stage->frame();
    // Moving a child does not mark its layout dirty, so the second frame leaves the child where it
    // was put.
    EXPECT_EQ(a->getPosition(), Vec2(30, 30));
    layout->requestDoLayout();
    stage->frame();
    // The requested run puts the child back at the left and at the top: 64 - 10 = 54.
    EXPECT_EQ(a->getPosition(), Vec2(0, 54));
}

// Adding a child or changing the type gives children a parameter of the kind the layout reads, but
// a fitting parameter that is already set is kept as the same object.
TEST_F(UiTest, ContainersSupplyTheParameterKindTheyRead) {
    Layout* layout = layoutOf(Layout::Type::HORIZONTAL, 10, 10);
    Widget* kept = box(1, 1);
    LinearLayoutParameter* own = LinearLayoutParameter::create();
    own->setGravity(Gravity::BOTTOM);
    kept->setLayoutParameter(own);
    layout->addChild(kept);
    EXPECT_EQ(kept->getLayoutParameter(), own);
    layout->setLayoutType(Layout::Type::RELATIVE);
    // The type change reaches children that were added earlier, so their current parameter is now
    // a relative one.
    ASSERT_NE(param<RelativeLayoutParameter>(kept), nullptr);
    // The linear one stays stored under its kind.
    kept->setLayoutParameter(own);
    EXPECT_EQ(kept->getLayoutParameter(), own);
    // Setting null does not clear the parameter; the current one stays in place.
    kept->setLayoutParameter(nullptr);
    EXPECT_EQ(kept->getLayoutParameter(), own);
}

TEST_F(UiTest, LayoutParametersCloneByKind) {
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setAlign(Align::LOCATION_ABOVE_CENTER);
    relative->setRelativeName("me");
    relative->setRelativeToWidgetName("you");
    // Set to true so that the check on the copy below means something: the put flag belongs to a
    // layout run and is not cloned, while alignment and names are.
    relative->setPut(true);
    // The cast checks that clone makes an object of the same kind and not a plain base parameter.
    auto* copy = dynamic_cast<RelativeLayoutParameter*>(relative->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAlign(), Align::LOCATION_ABOVE_CENTER);
    EXPECT_EQ(copy->getRelativeName(), "me");
    EXPECT_EQ(copy->getRelativeToWidgetName(), "you");
    EXPECT_FALSE(copy->isPut());

    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setGravity(Gravity::RIGHT);
    ge::ui::LayoutParameter* plain = ge::ui::LayoutParameter::create();
    plain->setMargin(Margin(1, 2, 3, 4));
    // Copying from a base parameter takes the margin it has and leaves the gravity, which the
    // source lacks, untouched.
    linear->copyProperties(plain);
    EXPECT_EQ(linear->getGravity(), Gravity::RIGHT);
    EXPECT_TRUE(linear->getMargin().equals(Margin(1, 2, 3, 4)));

    SnapLayoutParameter* snap = SnapLayoutParameter::create();
    snap->setCell(3, 5);
    auto* snapCopy = dynamic_cast<SnapLayoutParameter*>(snap->clone());
    ASSERT_NE(snapCopy, nullptr);
    EXPECT_EQ(snapCopy->getRow(), 3);
    EXPECT_EQ(snapCopy->getColumn(), 5);
}

// A box is a Layout with its type chosen in advance. Its children get the matching parameter kind
// as in any other layout.
TEST_F(UiTest, BoxesArePresetLayoutsAndCloneAsLayouts) {
    HBox* hbox = HBox::create(Size(100, 40));
    ASSERT_NE(hbox, nullptr);
    EXPECT_EQ(hbox->getContentSize(), Size(100, 40));
    EXPECT_EQ(hbox->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(hbox->getLayoutType(), Layout::Type::HORIZONTAL);
    Widget* child = Widget::create();
    hbox->addChild(child);
    EXPECT_NE(param<LinearLayoutParameter>(child), nullptr);

    ge::ui::VBox* vbox = ge::ui::VBox::create();
    Widget* copy = vbox->clone();
    // The copy of a VBox is a plain Layout that keeps the VERTICAL type, so code that clones a box
    // must not cast the result back to the box class.
    EXPECT_EQ(dynamic_cast<ge::ui::VBox*>(copy), nullptr);
    ASSERT_NE(dynamic_cast<Layout*>(copy), nullptr);
    EXPECT_EQ(dynamic_cast<Layout*>(copy)->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_EQ(ge::ui::RelativeBox::create()->getLayoutType(), Layout::Type::RELATIVE);
}

// The tree has two widgets named "twin", one inside the other, and a tagged widget below a plain
// node. This shows both the search order and where the search stops.
TEST_F(UiTest, HelperSeeksThroughWidgetChildrenOnly) {
    using ge::ui::Helper;
    Layout* root = Layout::create();
    Widget* first = Widget::create();
    first->setName("twin");
    first->setTag(5);
    Widget* nested = Widget::create();
    nested->setName("twin");
    nested->setActionTag(12);
    first->addChild(nested);
    root->addChild(first);
    ge::Node* plain = ge::Node::create();
    Widget* hidden = Widget::create();
    hidden->setTag(99);
    plain->addChild(hidden);
    root->addChild(plain);

    EXPECT_EQ(Helper::seekWidgetByTag(root, 5), first);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 99), nullptr);  // under a plain node
    // Both twins match, and the outer one wins because a widget is checked before its own
    // children.
    EXPECT_EQ(Helper::seekWidgetByName(root, "twin"), first);
    // The action tag is a separate number from the tag and is searched for on its own.
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 12), nested);
    EXPECT_EQ(Helper::seekWidgetByTag(nullptr, 5), nullptr);
}

TEST_F(UiTest, ScreenRectHasItsOriginAtTheTopLeft) {
    Widget* widget = box(30, 10);
    widget->setPosition(Vec2(10, 20));
    scene->addChild(widget);
    // The y axis is turned over, so y is the distance from the top of the stage to the widget's
    // top edge. On a stage 64 high that is 64 - 20 - 10 = 34.
    EXPECT_EQ(ge::ui::Helper::getScreenRect(widget), ge::Rect(10, 34, 30, 10));
    EXPECT_EQ(ge::ui::Helper::getScreenRect(nullptr), ge::Rect::ZERO);
}

// Start and length count characters, not bytes. A length past the end is cut to what is left, and
// a start at the end gives an empty string.
TEST_F(UiTest, Utf8SubstringsCountCharacters) {
    using ge::ui::Helper;
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xE2\x82\xAC";  // 1, 2, 3, 3 bytes
    struct Case {
        size_t start;
        size_t length;
        std::string expected;
    };
    // The text has four characters in nine bytes. Start 1 and length 2 skip "a" and take the
    // characters of 2 and 3 bytes, five bytes in all.
    const Case cases[] = {
        {1, 2, "\xC3\xA9\xE2\x82\xAC"},
        {3, 5, "\xE2\x82\xAC"},
        {4, 1, ""},
        {0, 0, ""},
        {0, std::string::npos, text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Helper::getSubStringOfUTF8String(text, c.start, c.length), c.expected) << c.start << "," << c.length;
    }
    // The whole text has to be valid: the bad last byte empties the result although only the first
    // character was asked for.
    EXPECT_EQ(Helper::getSubStringOfUTF8String("ab\xFF", 0, 1), "");
    // A character cut off by the end is refused, not read past the text.
    EXPECT_EQ(Helper::getSubStringOfUTF8String("a\xE2\x82", 0, 2), "");
    EXPECT_EQ(Helper::getSubStringOfUTF8String("", 0, 2), "");
}

}  // namespace
}  // namespace uitest

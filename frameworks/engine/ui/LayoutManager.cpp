/*
 * Turns the layout parameters of a container's children into positions. The linear and snap
 * managers walk the children once, in order, carrying a running edge from one child to the next,
 * so element order decides the result. The relative manager repeats its walk, because a widget may
 * depend on a sibling that has no position yet; its helpers pass the current widget, the sibling's
 * parameter and the computed position through member fields. Children that are not widgets, or
 * whose parameter is of another kind, are skipped and take up no space.
 */
#include "ui/LayoutManager.h"

#include <algorithm>

#include "ui/Widget.h"

namespace ge::ui {

namespace {

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

// Returns null both for a node that is not a widget and for a widget whose parameter is of another
// kind, so callers need one check. widgetOut is written only for widgets and may be used only
// after a non-null result.
template <typename Parameter>
Parameter* currentParameter(Node* node, Widget** widgetOut) {
    auto* widget = dynamic_cast<Widget*>(node);
    if (!widget) return nullptr;
    *widgetOut = widget;
    return dynamic_cast<Parameter*>(widget->getLayoutParameter());
}

}  // namespace

// ---------------------------------------------------------------- linear

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return createWith<LinearVerticalLayoutManager>();
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    // This is a copy, so the loop does not depend on the container's own list staying unchanged
    // while children are moved.
    const Vector<Node*> elements = layout->getLayoutElements();
    float topBoundary = layoutSize.height;
    for (Node* node : elements) {
        Widget* child = nullptr;
        auto* parameter = currentParameter<LinearLayoutParameter>(node, &child);
        if (!parameter) continue;
        const Vec2 ap = child->getAnchorPoint();
        const Size cs = child->getContentSize();
        float x = ap.x * cs.width;
        // A position refers to the anchor point, so the anchor's distance from the top edge is
        // taken off. With the boundary at 300 and a child 50 high anchored at 0.5, y is 300 - 25 =
        // 275.
        const float y = topBoundary - (1.0f - ap.y) * cs.height;
        switch (parameter->getGravity()) {
        case Gravity::RIGHT:
            x = layoutSize.width - (1.0f - ap.x) * cs.width;
            break;
        case Gravity::CENTER_HORIZONTAL:
            // Centres the box whatever its anchor: in a width of 200, a child 40 wide with anchor
            // 0 gets x = 100 - 20 = 80 and spans 80 to 120.
            x = layoutSize.width / 2.0f - cs.width * (0.5f - ap.x);
            break;
        default:
            break;
        }
        const Margin& margin = parameter->getMargin();
        child->setPosition(Vec2(x + margin.left, y - margin.top));
        // Read after setPosition, so the top margin is already included. A 50 high child placed at
        // y = 265 with anchor 0.5 ends at 240; a bottom margin of 5 starts the next one at 235.
        topBoundary = child->getBottomBoundary() - margin.bottom;
    }
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return createWith<LinearHorizontalLayoutManager>();
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float leftBoundary = 0.0f;
    for (Node* node : elements) {
        Widget* child = nullptr;
        auto* parameter = currentParameter<LinearLayoutParameter>(node, &child);
        if (!parameter) continue;
        const Vec2 ap = child->getAnchorPoint();
        const Size cs = child->getContentSize();
        const float x = leftBoundary + ap.x * cs.width;
        // Children hang from the top edge unless their gravity is BOTTOM or CENTER_VERTICAL;
        // horizontal gravities fall to the default and change nothing.
        float y = layoutSize.height - (1.0f - ap.y) * cs.height;
        switch (parameter->getGravity()) {
        case Gravity::BOTTOM:
            y = ap.y * cs.height;
            break;
        case Gravity::CENTER_VERTICAL:
            y = layoutSize.height / 2.0f - cs.height * (0.5f - ap.y);
            break;
        default:
            break;
        }
        const Margin& margin = parameter->getMargin();
        child->setPosition(Vec2(x + margin.left, y - margin.top));
        // The right edge of the moved child already contains its left margin, so only the right
        // margin is added before the next child starts.
        leftBoundary = child->getRightBoundary() + margin.right;
    }
}

// ---------------------------------------------------------------- snap

SnapHorizontalLayoutManager* SnapHorizontalLayoutManager::create() {
    return createWith<SnapHorizontalLayoutManager>();
}

void SnapHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    int currentRow = 0;
    float cursorX = 0.0f;
    float rowHeight = 0.0f;
    float rowTop = layoutSize.height;
    for (Node* node : elements) {
        Widget* child = nullptr;
        auto* parameter = currentParameter<SnapLayoutParameter>(node, &child);
        if (!parameter) continue;
        // Only a change from the previous child's row matters, so children of one row must be
        // adjacent in the list, and the number itself reserves no space. A first child in row 3
        // still starts at the top, because rowHeight is 0 at that point.
        if (parameter->getRow() != currentRow) {
            rowTop -= rowHeight;
            cursorX = 0.0f;
            rowHeight = 0.0f;
            currentRow = parameter->getRow();
        }
        const Vec2 ap = child->getAnchorPoint();
        const Size cs = child->getContentSize();
        const Margin& margin = parameter->getMargin();
        child->setPosition(
            Vec2(margin.left + cursorX + cs.width * ap.x, rowTop - cs.height * (1.0f - ap.y) - margin.top));
        cursorX += cs.width + margin.left + margin.right;
        // The tallest child, margins included, sets how far the next row drops: heights of 40 and
        // 60 with margins of 5 above and below give 70.
        rowHeight = std::max(rowHeight, cs.height + margin.top + margin.bottom);
    }
}

SnapVerticalLayoutManager* SnapVerticalLayoutManager::create() { return createWith<SnapVerticalLayoutManager>(); }

void SnapVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    int currentColumn = 0;
    float offsetX = 0.0f;
    float columnWidth = 0.0f;
    float cursorY = layoutSize.height;
    for (Node* node : elements) {
        Widget* child = nullptr;
        auto* parameter = currentParameter<SnapLayoutParameter>(node, &child);
        if (!parameter) continue;
        // As with rows, a column ends when the number changes. The offset must grow by the
        // finished column's width before that width is reset.
        if (parameter->getColumn() != currentColumn) {
            offsetX += columnWidth;
            cursorY = layoutSize.height;
            columnWidth = 0.0f;
            currentColumn = parameter->getColumn();
        }
        const Vec2 ap = child->getAnchorPoint();
        const Size cs = child->getContentSize();
        const Margin& margin = parameter->getMargin();
        child->setPosition(
            Vec2(margin.left + offsetX + cs.width * ap.x, cursorY - cs.height * (1.0f - ap.y) - margin.top));
        // The widest child with its margins sets the column's width, while the cursor moves down
        // by each child's own height and margins.
        columnWidth = std::max(columnWidth, cs.width + margin.left + margin.right);
        cursorY -= cs.height + margin.top + margin.bottom;
    }
}

// ---------------------------------------------------------------- relative

RelativeLayoutManager* RelativeLayoutManager::create() { return createWith<RelativeLayoutManager>(); }

Vector<Widget*> RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout) {
    Vector<Widget*> widgets;
    const Vector<Node*> elements = layout->getLayoutElements();
    for (Node* node : elements) {
        auto* widget = dynamic_cast<Widget*>(node);
        if (!widget) continue;
        if (auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter())) {
            // The put flag lives in the parameter and outlasts this manager, so one left from an
            // earlier layout would make doLayout skip the widget.
            parameter->setPut(false);
        }
        // Widgets without a relative parameter are counted too; the count is only an upper limit
        // on the number of passes.
        _unlayoutChildCount++;
        widgets.pushBack(widget);
    }
    return widgets;
}

// Returns the sibling and leaves its parameter in _relativeWidgetLP, which is cleared first so
// that a failed search cannot leave the previous one behind. The widget must have a relative
// parameter, which doLayout checks. If several siblings share the name, the first in the list
// wins.
Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget) {
    _relativeWidgetLP = nullptr;
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    const std::string& name = parameter->getRelativeToWidgetName();
    if (name.empty()) return nullptr;
    for (Widget* sibling : _widgetChildren) {
        auto* siblingParameter = dynamic_cast<RelativeLayoutParameter*>(sibling->getLayoutParameter());
        if (siblingParameter && siblingParameter->getRelativeName() == name) {
            _relativeWidgetLP = siblingParameter;
            return sibling;
        }
    }
    return nullptr;
}

// Computes the position before margins. A false result means the sibling still has to be placed
// and the widget must wait for a later pass.
bool RelativeLayoutManager::calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout) {
    const Vec2 ap = _widget->getAnchorPoint();
    const Size cs = _widget->getContentSize();
    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;
    Widget* relative = getRelativeWidget(_widget);
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const int align = static_cast<int>(parameter->getAlign());
    const Size ls = layout->getLayoutContentSize();

    // Edges of a sibling that is not yet placed would be stale. Alignments inside the container do
    // not read them, so those go ahead even when a sibling is named.
    if (align >= static_cast<int>(Align::LOCATION_ABOVE_LEFTALIGN) && relative && _relativeWidgetLP &&
        !_relativeWidgetLP->isPut()) {
        return false;
    }
    float L = 0, B = 0, R = 0, T = 0;
    Size rs;
    if (relative) {
        L = relative->getLeftBoundary();
        B = relative->getBottomBoundary();
        R = relative->getRightBoundary();
        T = relative->getTopBoundary();
        rs = relative->getContentSize();
    }
    const float w = cs.width;
    const float h = cs.height;
    float& x = _finalPositionX;
    float& y = _finalPositionY;
    // Values 1 to 9 form a grid over the container, from top left, row by row, to bottom right,
    // with 0 acting as 1. In a 300 by 200 container, a 100 by 40 child with a centred anchor gets
    // (250, 180) for value 3.
    switch (align) {
    case 0:
    case 1:
        x = ap.x * w;
        y = ls.height - (1.0f - ap.y) * h;
        break;
    case 2:
        x = ls.width / 2.0f - w * (0.5f - ap.x);
        y = ls.height - (1.0f - ap.y) * h;
        break;
    case 3:
        x = ls.width - (1.0f - ap.x) * w;
        y = ls.height - (1.0f - ap.y) * h;
        break;
    case 4:
        x = ap.x * w;
        y = ls.height / 2.0f - h * (0.5f - ap.y);
        break;
    case 5:
        x = ls.width / 2.0f - w * (0.5f - ap.x);
        y = ls.height / 2.0f - h * (0.5f - ap.y);
        break;
    case 6:
        x = ls.width - (1.0f - ap.x) * w;
        y = ls.height / 2.0f - h * (0.5f - ap.y);
        break;
    case 7:
        x = ap.x * w;
        y = ap.y * h;
        break;
    case 8:
        x = ls.width / 2.0f - w * (0.5f - ap.x);
        y = ap.y * h;
        break;
    case 9:
        x = ls.width - (1.0f - ap.x) * w;
        y = ap.y * h;
        break;
    default:
        break;
    }
    // Values 10 to 12 sit above the sibling, 13 to 15 to its left, 16 to 18 to its right and 19 to
    // 21 below it. For 14, a sibling with left edge 100, bottom 50 and height 60 puts a 40 by 20
    // child with a centred anchor at (80, 80), level with the sibling's middle. Without a sibling
    // these values leave the position at zero.
    if (relative) {
        switch (align) {
        case 10:
            x = L + ap.x * w;
            y = T + ap.y * h;
            break;
        case 11:
            x = L + rs.width / 2.0f + ap.x * w - w / 2.0f;
            y = T + ap.y * h;
            break;
        case 12:
            x = R - (1.0f - ap.x) * w;
            y = T + ap.y * h;
            break;
        case 13:
            x = L - (1.0f - ap.x) * w;
            y = T - (1.0f - ap.y) * h;
            break;
        case 14:
            x = L - (1.0f - ap.x) * w;
            y = B + rs.height / 2.0f + ap.y * h - h / 2.0f;
            break;
        case 15:
            x = L - (1.0f - ap.x) * w;
            y = B + ap.y * h;
            break;
        case 16:
            x = R + ap.x * w;
            y = T - (1.0f - ap.y) * h;
            break;
        case 17:
            x = R + ap.x * w;
            y = B + rs.height / 2.0f + ap.y * h - h / 2.0f;
            break;
        case 18:
            x = R + ap.x * w;
            y = B + ap.y * h;
            break;
        case 19:
            x = L + ap.x * w;
            y = B - (1.0f - ap.y) * h;
            break;
        case 20:
            x = L + rs.width / 2.0f + ap.x * w - w / 2.0f;
            y = B - (1.0f - ap.y) * h;
            break;
        case 21:
            x = R - (1.0f - ap.x) * w;
            y = B - (1.0f - ap.y) * h;
            break;
        default:
            break;
        }
    }
    return true;
}

// Margins push the widget away from the edge it is held against, and a centred axis gets none,
// which is why 5 has no case. For 14 the right margin separates the widget from the sibling on its
// right, so a margin of 8 turns x = 80 into 72.
void RelativeLayoutManager::calculateFinalPositionWithRelativeAlign() {
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const Margin& m = parameter->getMargin();
    switch (static_cast<int>(parameter->getAlign())) {
    case 0:
    case 1:
    case 16:
    case 19:
        _finalPositionX += m.left;
        _finalPositionY -= m.top;
        break;
    case 2:
    case 20:
        _finalPositionY -= m.top;
        break;
    case 3:
    case 13:
    case 21:
        _finalPositionX -= m.right;
        _finalPositionY -= m.top;
        break;
    case 4:
    case 17:
        _finalPositionX += m.left;
        break;
    case 6:
    case 14:
        _finalPositionX -= m.right;
        break;
    case 7:
    case 10:
    case 18:
        _finalPositionX += m.left;
        _finalPositionY += m.bottom;
        break;
    case 8:
    case 11:
        _finalPositionY += m.bottom;
        break;
    case 9:
    case 12:
    case 15:
        _finalPositionX -= m.right;
        _finalPositionY += m.bottom;
        break;
    default:
        break;
    }
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    // Must be reset before getAllWidgets, which adds to it.
    _unlayoutChildCount = 0;
    _widgetChildren = getAllWidgets(layout);
    // Runs one pass per widget, however many each pass places, so circular references cannot loop
    // forever. If C depends on B and B on A, the list order C, B, A needs three passes, while A,
    // B, C is finished in one.
    while (_unlayoutChildCount > 0) {
        for (Widget* child : _widgetChildren) {
            _widget = child;
            auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
            if (!parameter || parameter->isPut()) continue;
            if (!calculateFinalPositionWithRelativeWidget(layout)) continue;
            calculateFinalPositionWithRelativeAlign();
            child->setPosition(Vec2(_finalPositionX, _finalPositionY));
            // Set only after the move, since widgets aligned to this one read its edges as soon as
            // the flag is on, even later in the same pass.
            parameter->setPut(true);
        }
        _unlayoutChildCount--;
    }
    // Ends the pass with no widget or parameter pointers left in the manager.
    _widgetChildren.clear();
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
}

}  // namespace ge::ui

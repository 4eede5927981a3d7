#pragma once
// Layout managers: they place the children of a layout container from their
// layout parameters (positions only, never sizes). A container makes the
// manager of its layout type for each pass it actually runs.
#include <cstdint>

#include "core/Ref.h"
#include "core/Vector.h"
#include "core/math/Geometry.h"
#include "ui/Widget.h"

namespace ge {
class Node;
}

namespace ge::ui {

class LayoutManager;

// What a manager sees of its container.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Rows: a child whose row differs from the one before starts a new row.
class SnapHorizontalLayoutManager : public LayoutManager {
public:
    static SnapHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Columns: a child whose column differs from the one before starts a new column.
class SnapVerticalLayoutManager : public LayoutManager {
public:
    static SnapVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Places widgets inside the container or against a named sibling, in as many
// passes as there are widgets: a widget aligned to a sibling is placed in the
// pass after the sibling. Widgets whose sibling is never placed (a circular
// pair) keep their positions.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    Vector<Widget*> getAllWidgets(LayoutProtocol* layout);
    Widget* getRelativeWidget(Widget* widget);
    bool calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void calculateFinalPositionWithRelativeAlign();

    int64_t _unlayoutChildCount = 0;
    Vector<Widget*> _widgetChildren;
    Widget* _widget = nullptr;
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

}  // namespace ge::ui

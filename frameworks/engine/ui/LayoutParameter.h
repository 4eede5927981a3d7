/*
 * Stores layout data for widgets in one base class and three kinds derived from it. Each derived
 * constructor writes its tag into the base field that getLayoutType() reads. The setters only
 * assign and start no layout, so a caller that changes a value has to see to the next layout
 * itself. A new kind needs its own tag and overrides of both createCloneInstance() and
 * copyProperties(), since clone() is not virtual and relies on those two.
 */
#pragma once
// What a widget carries for the layout container it sits in: a margin and,
// per kind, the data its layout manager reads (gravity for the linear
// layouts, alignment and names for the relative layout, a cell for the snap
// layouts). A widget keeps one parameter per kind.
#include <string>

#include "core/Ref.h"

namespace ge::ui {

struct Margin {
    Margin() = default;
    // The order is left, top, right, bottom, so Margin(0, 10, 0, 0) leaves 10 above the widget.
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    // Compares the floats exactly, without a tolerance.
    bool equals(const Margin& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

class LayoutParameter : public Ref {
public:
    enum class Type { NONE = 0, LINEAR = 1, RELATIVE = 2, SNAP = 3 };

    static LayoutParameter* create();

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

    // A new parameter of the same class with this one's properties (autoreleased).
    LayoutParameter* clone();
    // Must return the overriding class. With a base instance, clone() would run the base
    // copyProperties() and lose the fields of the derived kind.
    virtual LayoutParameter* createCloneInstance();
    // A null model changes nothing.
    virtual void copyProperties(LayoutParameter* model);

    LayoutParameter() = default;
    ~LayoutParameter() override = default;

protected:
    Margin _margin;
    // Set in the constructors, so copyProperties() has no need to copy it.
    Type _layoutParameterType = Type::NONE;
};

class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

class LinearLayoutParameter : public LayoutParameter {
public:
    // The numbers differ from ListView::Gravity, where LEFT is 0 and not 1, so the two are mapped
    // by name and not cast.
    enum class LinearGravity {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6
    };

    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity) { _linearGravity = gravity; }
    LinearGravity getGravity() const { return _linearGravity; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

    LinearLayoutParameter() { _layoutParameterType = Type::LINEAR; }

private:
    LinearGravity _linearGravity = LinearGravity::NONE;
};

class RelativeLayoutParameter : public LayoutParameter {
public:
    // Values follow position: those relative to the parent run from 1 to 9, those relative to
    // another widget from 10 to 21. Inserting one in the middle renumbers the rest.
    enum class RelativeAlign {
        NONE = 0,
        PARENT_TOP_LEFT,
        PARENT_TOP_CENTER_HORIZONTAL,
        PARENT_TOP_RIGHT,
        PARENT_LEFT_CENTER_VERTICAL,
        CENTER_IN_PARENT,
        PARENT_RIGHT_CENTER_VERTICAL,
        PARENT_LEFT_BOTTOM,
        PARENT_BOTTOM_CENTER_HORIZONTAL,
        PARENT_RIGHT_BOTTOM,
        LOCATION_ABOVE_LEFTALIGN,
        LOCATION_ABOVE_CENTER,
        LOCATION_ABOVE_RIGHTALIGN,
        LOCATION_LEFT_OF_TOPALIGN,
        LOCATION_LEFT_OF_CENTER,
        LOCATION_LEFT_OF_BOTTOMALIGN,
        LOCATION_RIGHT_OF_TOPALIGN,
        LOCATION_RIGHT_OF_CENTER,
        LOCATION_RIGHT_OF_BOTTOMALIGN,
        LOCATION_BELOW_LEFTALIGN,
        LOCATION_BELOW_CENTER,
        LOCATION_BELOW_RIGHTALIGN
    };

    static RelativeLayoutParameter* create();

    void setAlign(RelativeAlign align) { _relativeAlign = align; }
    RelativeAlign getAlign() const { return _relativeAlign; }
    void setRelativeToWidgetName(const std::string& name) { _relativeWidgetName = name; }
    const std::string& getRelativeToWidgetName() const { return _relativeWidgetName; }
    void setRelativeName(const std::string& name) { _relativeLayoutName = name; }
    const std::string& getRelativeName() const { return _relativeLayoutName; }
    // Set by the relative layout manager once the widget is placed in a pass.
    bool isPut() const { return _put; }
    void setPut(bool put) { _put = put; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

    RelativeLayoutParameter() { _layoutParameterType = Type::RELATIVE; }

private:
    RelativeAlign _relativeAlign = RelativeAlign::NONE;
    std::string _relativeWidgetName;
    std::string _relativeLayoutName;
    bool _put = false;
};

class SnapLayoutParameter : public LayoutParameter {
public:
    static SnapLayoutParameter* create();

    // Row and column count from 0. ListView writes them anew at each refresh in a snap direction.
    void setCell(int row, int column) {
        _row = row;
        _column = column;
    }
    int getRow() const { return _row; }
    int getColumn() const { return _column; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

    SnapLayoutParameter() { _layoutParameterType = Type::SNAP; }

private:
    int _row = 0;
    int _column = 0;
};

}  // namespace ge::ui

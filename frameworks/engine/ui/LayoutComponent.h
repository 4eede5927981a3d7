#pragma once
// A node's place and size relative to its parent's content box: a position
// from one corner in points (relative) or as fractions of the parent's
// content size (percent), and a content size as fractions of it. It lives in
// its owner's components under "__ui_layout", where the layout pass
// (Helper::doLayout) finds it and re-applies it.
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "scene/Component.h"

namespace ge::ui {

class LayoutComponent : public Component {
public:
    static const char* const COMPONENT_NAME;  // "__ui_layout"

    enum class ReferencePoint : int { BOTTOM_LEFT = 0, TOP_LEFT = 1, BOTTOM_RIGHT = 2, TOP_RIGHT = 3 };

    // Named "__ui_layout", active, both use flags off, bottom-left, all zero.
    static LayoutComponent* create();

    const Vec2& getPercentContentSize() const { return _percentContentSize; }
    void setPercentContentSize(const Vec2& percent);
    bool isUsingPercentContentSize() const { return _usingPercentContentSize; }
    void setUsingPercentContentSize(bool use) { _usingPercentContentSize = use; }

    const Vec2& getPercentPosition() const { return _percentPosition; }
    void setPercentPosition(const Vec2& percent);
    bool isUsingPercentPosition() const { return _usingPercentPosition; }
    void setUsingPercentPosition(bool use) { _usingPercentPosition = use; }

    const Vec2& getRelativePosition() const { return _relativePosition; }
    void setRelativePosition(const Vec2& position);

    ReferencePoint getReferencePoint() const { return _referencePoint; }
    void setReferencePoint(ReferencePoint point) { _referencePoint = point; }

    // While inactive the setters only store their values.
    bool isActiveEnabled() const { return _actived; }
    void setActiveEnabled(bool active) { _actived = active; }

    // Between a corner-relative and a bottom-left-relative point in a box of
    // `size` (the same conversion both ways).
    Vec2 convertPointWithReferencePoint(const Vec2& point, const Size& size) const;

    LayoutComponent();
    bool init() override;

private:
    // The owner's parent when the component is active and attached; else null.
    Node* activeParent() const;

    Vec2 _percentContentSize;
    bool _usingPercentContentSize = false;
    ReferencePoint _referencePoint = ReferencePoint::BOTTOM_LEFT;
    Vec2 _relativePosition;
    Vec2 _percentPosition;
    bool _usingPercentPosition = false;
    bool _actived = true;
};

}  // namespace ge::ui

/*
 * Places and sizes a node from values relative to its parent's content box. Each setter stores its
 * value first, then writes the result to the owner if activeParent finds an active, attached owner
 * with a parent. The position setters also derive the other form, percent or relative, from the
 * parent's size. Changing the reference point or a use flag moves nothing by itself.
 */
#include "ui/LayoutComponent.h"

#include "scene/Node.h"

namespace ge::ui {

const char* const LayoutComponent::COMPONENT_NAME = "__ui_layout";

LayoutComponent::LayoutComponent() { _name = COMPONENT_NAME; }

LayoutComponent* LayoutComponent::create() { return createWith<LayoutComponent>(&LayoutComponent::init); }

bool LayoutComponent::init() { return Component::init(); }

Node* LayoutComponent::activeParent() const {
    if (!_actived || !_owner) return nullptr;
    return _owner->getParent();
}

// Mirrors an axis when the corner lies on its far side. In a 200 by 100 box the point (10, 20)
// from TOP_RIGHT becomes (190, 80); from BOTTOM_LEFT it stays as it is.
Vec2 LayoutComponent::convertPointWithReferencePoint(const Vec2& point, const Size& size) const {
    Vec2 converted = point;
    switch (_referencePoint) {
        case ReferencePoint::TOP_RIGHT:
            converted.x = size.width - converted.x;
            converted.y = size.height - converted.y;
            break;
        case ReferencePoint::BOTTOM_RIGHT:
            converted.x = size.width - converted.x;
            break;
        case ReferencePoint::TOP_LEFT:
            converted.y = size.height - converted.y;
            break;
        default:
            break;
    }
    return converted;
}

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    _percentContentSize = percent;
    Node* parent = activeParent();
    if (!parent) return;
    const Size parentSize = parent->getContentSize();
    // The fraction is stored even with the flag off; only the resize depends on it.
    if (!_usingPercentContentSize) return;
    _owner->setContentSize(Size(percent.x * parentSize.width, percent.y * parentSize.height));
}

void LayoutComponent::setPercentPosition(const Vec2& percent) {
    _percentPosition = percent;
    Node* parent = activeParent();
    if (!parent) return;
    const Size parentSize = parent->getContentSize();
    _relativePosition = Vec2(percent.x * parentSize.width, percent.y * parentSize.height);
    _owner->setPosition(convertPointWithReferencePoint(_relativePosition, parentSize));
}

void LayoutComponent::setRelativePosition(const Vec2& position) {
    _relativePosition = position;
    Node* parent = activeParent();
    if (!parent) return;
    const Size parentSize = parent->getContentSize();
    _owner->setPosition(convertPointWithReferencePoint(_relativePosition, parentSize));
    // A parent with no width or height would mean dividing by zero, so both fractions become zero
    // while the position set above stays.
    if (parentSize.width == 0.0f || parentSize.height == 0.0f) {
        _percentPosition = Vec2::ZERO;
    } else {
        _percentPosition = Vec2(_relativePosition.x / parentSize.width, _relativePosition.y / parentSize.height);
    }
}

}  // namespace ge::ui

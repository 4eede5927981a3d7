/*
 * Keeps one PointObject per child beside the normal child list and uses it to counter part of the
 * node's own movement. addChild records the ratio and offset and places the child at once; visit
 * places the children again when the absolute position has changed. The records hold plain child
 * pointers, so a record and its child must leave together.
 */
#include "scene/ParallaxNode.h"

#include "core/Log.h"
#include "core/ObjectArray.h"

namespace ge {

namespace {

// Where a child of the ratio and offset goes for the absolute position p.
Vec2 placeFor(const Vec2& p, const PointObject* point) {
    // The child already inherits p from the node, so p is subtracted here. With p.x 100, ratio 0.5
    // and offset 10 this gives 50 - 100 + 10 = -40, and the child appears at 100 - 40 = 60, which
    // is p times the ratio plus the offset.
    return Vec2(p.x * point->getRatio().x - p.x + point->getOffset().x,
                p.y * point->getRatio().y - p.y + point->getOffset().y);
}

}  // namespace

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset) {
    return createWith<PointObject>(&PointObject::initWithPoint, ratio, offset);
}

bool PointObject::initWithPoint(const Vec2& ratio, const Vec2& offset) {
    _ratio = ratio;
    _offset = offset;
    _child = nullptr;
    return true;
}

ParallaxNode* ParallaxNode::create() {
    return createWith<ParallaxNode>();
}

ParallaxNode::ParallaxNode() : _lastPosition(-100, -100), _parallaxArray(geArrayNew(5)) {}

ParallaxNode::~ParallaxNode() {
    if (_parallaxArray) geArrayFree(_parallaxArray);
}

// A child that already has a parent is refused, which also keeps a child from getting two records.
void ParallaxNode::addChild(Node* child, int localZOrder, const Vec2& ratio, const Vec2& offset) {
    if (!child || child->getParent() || !_parallaxArray) {
        log("ge: ParallaxNode::addChild: %s",
            !child ? "the child is null" : child->getParent() ? "the child has a parent" : "no room for the child");
        return;
    }
    PointObject* point = PointObject::create(ratio, offset);
    point->setChild(child);
    geArrayAppendObjectWithResize(_parallaxArray, point);

    const Vec2 place = placeFor(absolutePosition(), point);
    child->setPosition(place.x, place.y);
    Node::addChild(child, localZOrder, child->getName());

    // A child the tree refused (an ancestor of this node) must not be moved
    // by it.
    if (child->getParent() != this) geArrayRemoveObject(_parallaxArray, point);
}

void ParallaxNode::addChild(Node*, int, int) {
    log("ge: ParallaxNode: use addChild(child, z, ratio, offset) instead");
}

void ParallaxNode::addChild(Node*, int, const std::string&) {
    log("ge: ParallaxNode: use addChild(child, z, ratio, offset) instead");
}

// The record goes first because it does not retain the child: once the base class lets go, the
// child may be destroyed, and a record left behind would make visit write through a dangling
// pointer. One match is enough, as each child has a single record.
void ParallaxNode::removeChild(Node* child, bool cleanup) {
    if (_parallaxArray) {
        for (ssize_t i = 0; i < _parallaxArray->count; ++i) {
            auto* point = static_cast<PointObject*>(_parallaxArray->items[i]);
            if (point->getChild() == child) {
                geArrayRemoveObjectAtIndex(_parallaxArray, i, true);
                break;
            }
        }
    }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (_parallaxArray) geArrayRemoveAllObjects(_parallaxArray);
    Node::removeAllChildrenWithCleanup(cleanup);
}

// Positions are simply summed. Rotation and scale of the ancestors play no part in the result.
Vec2 ParallaxNode::absolutePosition() const {
    Vec2 position = _position;
    for (const Node* parent = _parent; parent; parent = parent->getParent()) position += parent->getPosition();
    return position;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    const Vec2 position = absolutePosition();
    // Unchanged positions skip the loop, so a child moved by other code keeps that place until
    // this node or an ancestor moves.
    if (!position.equals(_lastPosition) && _parallaxArray) {
        for (ssize_t i = 0; i < _parallaxArray->count; ++i) {
            auto* point = static_cast<PointObject*>(_parallaxArray->items[i]);
            const Vec2 place = placeFor(position, point);
            point->getChild()->setPosition(place.x, place.y);
        }
        _lastPosition = position;
    }
    // The base visit comes last, so the children are drawn with the places just set.
    Node::visit(renderer, parentTransform, parentFlags);
}

}  // namespace ge

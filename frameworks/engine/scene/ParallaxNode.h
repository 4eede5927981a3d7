#pragma once
// A node that moves each child by a fraction of its own movement, so that
// background layers scroll at different speeds. Each child has a ratio and an
// offset; whenever the node's absolute position (its own plus every
// ancestor's) changes, the children are placed again before drawing.
#include "core/Ref.h"
#include "core/math/Vec2.h"
#include "scene/Node.h"

struct geArray;

namespace ge {

// One child's ratio and offset (the child is not retained).
class PointObject : public Ref {
public:
    static PointObject* create(const Vec2& ratio, const Vec2& offset);
    bool initWithPoint(const Vec2& ratio, const Vec2& offset);

    const Vec2& getRatio() const { return _ratio; }
    void setRatio(const Vec2& ratio) { _ratio = ratio; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    Node* getChild() const { return _child; }
    void setChild(Node* child) { _child = child; }

private:
    Vec2 _ratio;
    Vec2 _offset;
    Node* _child = nullptr;
};

class ParallaxNode : public Node {
public:
    static ParallaxNode* create();

    // The only way to add a child: a ratio of (1, 1) moves it with the node,
    // (0, 0) keeps it still on screen, (0.5, 0.5) moves it at half speed.
    void addChild(Node* child, int localZOrder, const Vec2& ratio, const Vec2& offset);
    // Refused (logged): a parallax child needs a ratio and an offset.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    using Node::addChild;

    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    ParallaxNode();
    ~ParallaxNode() override;

protected:
    // The node's position plus the position of every ancestor.
    Vec2 absolutePosition() const;

    Vec2 _lastPosition;
    geArray* _parallaxArray = nullptr;
};

}  // namespace ge

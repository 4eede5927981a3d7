#pragma once
// A node with a second, private list of children. Composite nodes (widgets)
// keep their own parts there so that scripts adding, removing or listing
// children never disturb them. Protected children are visited, entered,
// exited, cleaned up and coloured together with the ordinary ones.
#include "scene/Node.h"

namespace ge {

class ProtectedNode : public Node {
public:
    static ProtectedNode* create();

    // The child keeps its own z-order and tag unless they are given.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    // A null child, this node, one of its ancestors or a child that already
    // has a parent is refused with a log line.
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);

    // The first protected child with the tag, or null.
    virtual Node* getProtectedChildByTag(int tag);

    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);

    // Moves the child to the back of its new z-order among the protected ones.
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();

    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    // Negative-z children, negative-z protected children, this node, then the
    // other protected children and the other children. A node hidden from the
    // visiting camera skips its whole subtree.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;

    // Protected children always receive the displayed values; ordinary
    // children only while the matching cascade is on.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    // Reset the displayed opacity (255) or colour (white) of the ordinary
    // and the protected children.
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    ProtectedNode() = default;
    ~ProtectedNode() override;

protected:
    // Protected children are drawn as children are: a node that would draw
    // this one is found through them too (drawsNode, mayKeep).
    void appendHeldNodes(std::vector<const Node*>& held) const override {
        for (const Node* child : _protectedChildren) held.push_back(child);
    }

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;

private:
    void detachProtectedChild(Node* child, bool cleanup);
};

}  // namespace ge

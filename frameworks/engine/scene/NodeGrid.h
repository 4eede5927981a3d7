#pragma once
// A node that renders its target node and its children through a grid
// effect: while the grid is active the subtree is drawn into the grid's
// texture and the grid then draws that texture as its mesh. The grid actions
// create the grid and install it with setGrid; the node only brackets the
// subtree's render commands with the grid's before and after operations and
// switches the projection to 2D around them. Without an active grid it draws
// like a plain node inside a render group.
#include "core/RefPtr.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "scene/Node.h"

namespace ge {

class GridBase;

class NodeGrid : public Node {
public:
    static NodeGrid* create();

    // The target is drawn before the children, without being a child.
    // Both setters retain the new object and release the old. A target that
    // would draw this node (itself, an ancestor, a node holding it) is
    // refused with a log line.
    void setTarget(Node* target);
    Node* getTarget() const { return _gridTarget.get(); }
    void setGrid(GridBase* grid);
    GridBase* getGrid() const { return _nodeGrid.get(); }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    NodeGrid();
    ~NodeGrid() override;

protected:
    void appendHeldNodes(std::vector<const Node*>& held) const override {
        if (_gridTarget) held.push_back(_gridTarget.get());
    }
    void onGridBeginDraw();
    void onGridEndDraw();

    RefPtr<Node> _gridTarget;
    RefPtr<GridBase> _nodeGrid;
    GroupCommand _groupCommand;
    CustomCommand _gridBeginCommand;
    CustomCommand _gridEndCommand;
    // Set while this node visits: a cycle made after setTarget (a node
    // holding the grid added under its target) is cut there.
    bool _visiting = false;
    bool _warnedCycle = false;
};

}  // namespace ge

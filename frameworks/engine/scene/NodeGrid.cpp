/*
 * Wraps the render commands of the target and children between a begin and an end command, all
 * inside one render group. visit only queues this work: the begin and end callbacks run later,
 * when the renderer executes them, and then call the grid's beforeDraw and afterDraw. The
 * projection switch, by contrast, takes effect during visit itself, so commands queued in between
 * are built under the 2D projection.
 */
#include "scene/NodeGrid.h"

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/Renderer.h"
#include "scene/Grid.h"

namespace ge {

NodeGrid* NodeGrid::create() {
    return createWith<NodeGrid>(&NodeGrid::init);
}

NodeGrid::NodeGrid() = default;

NodeGrid::~NodeGrid() = default;

void NodeGrid::setTarget(Node* target) {
    if (!mayKeep(target, Keeping::Beside, "NodeGrid::setTarget")) return;
    _gridTarget = target;
}

void NodeGrid::setGrid(GridBase* grid) { _nodeGrid = grid; }

// Activity is tested again here because this runs when the command executes, by which time the
// grid may have been replaced or stopped since visit.
void NodeGrid::onGridBeginDraw() {
    if (_nodeGrid && _nodeGrid->isActive()) _nodeGrid->beforeDraw();
}

void NodeGrid::onGridEndDraw() {
    if (_nodeGrid && _nodeGrid->isActive()) _nodeGrid->afterDraw(this);
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !renderer) return;
    if (_visiting) {
        if (!_warnedCycle) log("ge: NodeGrid: the grid node is drawn inside itself; that part is left out");
        _warnedCycle = true;
        return;
    }
    // Every path below must reach the reset at the end. An early return added in between would
    // leave the flag set, and later visits would draw nothing.
    _visiting = true;

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand, this);
    // The begin, target, children and end commands must all be added before popGroup, so that they
    // land in this group's queue.
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // The projection is restored only when this visit changed it.
    const bool gridActive = _nodeGrid && _nodeGrid->isActive();
    // gridActive is read once, so the restore below matches the switch even if a visited node
    // changes the grid meanwhile.
    int projectionBefore = Director::PROJECTION_DEFAULT;
    if (gridActive) {
        projectionBefore = director->getProjection();
        _nodeGrid->set2DProjection();
    }

    _gridBeginCommand.init(_globalZOrder);
    _gridBeginCommand.func = [this] { onGridBeginDraw(); };
    renderer->addCommand(&_gridBeginCommand, this);

    if (_gridTarget) _gridTarget->visit(renderer, _modelViewTransform, flags);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!_children.empty()) {
        sortAllChildren();
        const auto& children = _children.raw();
        size_t i = 0;
        // The index carries on into the second loop. With sorted z orders -2, -1, 0, 3, two
        // children are visited before draw and two after it.
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
            children[i]->visit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
        for (; i < children.size(); ++i) {
            children[i]->visit(renderer, _modelViewTransform, flags);
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }

    if (gridActive) director->setProjection(projectionBefore);

    _gridEndCommand.init(_globalZOrder);
    _gridEndCommand.func = [this] { onGridEndDraw(); };
    renderer->addCommand(&_gridEndCommand, this);
    renderer->popGroup();
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
    _visiting = false;
}

}  // namespace ge

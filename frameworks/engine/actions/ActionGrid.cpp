/*
 * Gives a grid effect its grid and the means to move it. GridAction::startWithTarget either reuses
 * the node's grid or installs the one the virtual getGrid makes, and clears _gridNodeTarget when
 * neither works. The vertex and tile accessors look the grid up through that pointer on each call,
 * so an action without a usable grid reads zeros and writes nothing. StopGrid and ReuseGrid change
 * the state of the node's grid between effects.
 */
#include "actions/ActionGrid.h"

#include "core/Log.h"
#include "scene/NodeGrid.h"

namespace ge {

namespace {

NodeGrid* asGridNode(Node* target, const char* who) {
    auto* node = dynamic_cast<NodeGrid*>(target);
    if (target && !node) log("ge: %s: the target is not a grid node; the action has no effect", who);
    return node;
}

}  // namespace

// ------------------------------------------------------------------ GridAction

bool GridAction::initWithDuration(float duration, const Size& gridSize) {
    const bool integral = gridSize.width >= 1 && gridSize.height >= 1 && gridSize.width <= 65536 &&
                          gridSize.height <= 65536;
    // The cast waits for the range test: NaN fails every comparison there, and converting a float
    // too large for long is undefined.
    const long columns = integral ? static_cast<long>(gridSize.width) : 0;
    const long rows = integral ? static_cast<long>(gridSize.height) : 0;
    // The larger of the two grid kinds' vertex counts must fit 16-bit indices.
    if (!integral || 4 * columns * rows > 65536 || (columns + 1) * (rows + 1) > 65536) {
        // A grid of 128 x 128 cells needs 4 * 16384 = 65536 vertices and passes; 129 x 128 needs
        // 66048 and ends here, before _gridSize or the duration is set.
        log("ge: GridAction: refused a grid of %g x %g cells", static_cast<double>(gridSize.width),
            static_cast<double>(gridSize.height));
        return false;
    }
    _gridSize = gridSize;
    return ActionInterval::initWithDuration(duration);
}

void GridAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _gridNodeTarget = asGridNode(target, "GridAction");
    if (!_gridNodeTarget) return;

    GridBase* current = _gridNodeTarget->getGrid();
    if (current && current->getReuseGrid() > 0) {
        // Activity and size are compared, but not the kind of grid. A tiled grid met by a
        // Grid3DAction passes, yet the cast in grid3D() then yields null and the action moves
        // nothing.
        if (current->isActive() && current->getGridSize().equals(_gridSize)) {
            current->reuse();
        } else {
            log("ge: GridAction: the grid to reuse is inactive or of another size; the action has no effect");
            _gridNodeTarget = nullptr;
        }
        return;
    }
    // The new grid is made before the current one is touched, so a null from getGrid leaves the
    // node's grid as it was.
    GridBase* grid = getGrid();
    if (!grid) {
        log("ge: GridAction: no grid for the action; the action has no effect");
        _gridNodeTarget = nullptr;
        return;
    }
    if (current && current->isActive()) current->setActive(false);
    _gridNodeTarget->setGrid(grid);
    grid->setActive(true);
}

ActionInterval* GridAction::reverse() const { return ReverseTime::create(const_cast<GridAction*>(this)); }

// ------------------------------------------------------------------ Grid3DAction

GridBase* Grid3DAction::getGrid() { return Grid3D::create(_gridSize); }

Grid3D* Grid3DAction::grid3D() const {
    return _gridNodeTarget ? dynamic_cast<Grid3D*>(_gridNodeTarget->getGrid()) : nullptr;
}

Vec3 Grid3DAction::getVertex(const Vec2& position) const {
    Grid3D* grid = grid3D();
    return grid ? grid->getVertex(position) : Vec3();
}

Vec3 Grid3DAction::getOriginalVertex(const Vec2& position) const {
    Grid3D* grid = grid3D();
    return grid ? grid->getOriginalVertex(position) : Vec3();
}

void Grid3DAction::setVertex(const Vec2& position, const Vec3& vertex) {
    if (Grid3D* grid = grid3D()) grid->setVertex(position, vertex);
}

// ------------------------------------------------------------------ TiledGrid3DAction

GridBase* TiledGrid3DAction::getGrid() { return TiledGrid3D::create(_gridSize); }

TiledGrid3D* TiledGrid3DAction::tiledGrid() const {
    return _gridNodeTarget ? dynamic_cast<TiledGrid3D*>(_gridNodeTarget->getGrid()) : nullptr;
}

Quad3 TiledGrid3DAction::getTile(const Vec2& position) const {
    TiledGrid3D* grid = tiledGrid();
    return grid ? grid->getTile(position) : Quad3{};
}

Quad3 TiledGrid3DAction::getOriginalTile(const Vec2& position) const {
    TiledGrid3D* grid = tiledGrid();
    return grid ? grid->getOriginalTile(position) : Quad3{};
}

void TiledGrid3DAction::setTile(const Vec2& position, const Quad3& coords) {
    if (TiledGrid3D* grid = tiledGrid()) grid->setTile(position, coords);
}

void TiledGrid3DAction::turnOnTile(const Vec2& position) { setTile(position, getOriginalTile(position)); }

void TiledGrid3DAction::turnOffTile(const Vec2& position) { setTile(position, Quad3{}); }

// ------------------------------------------------------------------ StopGrid, ReuseGrid

StopGrid* StopGrid::create() { return createWith<StopGrid>(); }

void StopGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    NodeGrid* node = asGridNode(target, "StopGrid");
    GridBase* grid = node ? node->getGrid() : nullptr;
    // The grid stays installed on the node, merely inactive.
    if (grid && grid->isActive()) grid->setActive(false);
}

StopGrid* StopGrid::clone() const { return create(); }
StopGrid* StopGrid::reverse() const { return create(); }

ReuseGrid* ReuseGrid::create(int times) {
    return createWith<ReuseGrid>([times](ReuseGrid* action) {
        action->_times = times;
        return true;
    });
}

void ReuseGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    NodeGrid* node = asGridNode(target, "ReuseGrid");
    GridBase* grid = node ? node->getGrid() : nullptr;
    // The count adds up: 1 left plus a _times of 2 gives 3. This action must start while the
    // previous effect's grid is still active and before the next GridAction, which tests the count
    // as it starts; after a StopGrid it changes nothing.
    if (grid && grid->isActive()) grid->setReuseGrid(grid->getReuseGrid() + _times);
}

ReuseGrid* ReuseGrid::clone() const { return create(_times); }
ReuseGrid* ReuseGrid::reverse() const { return create(_times); }

}  // namespace ge

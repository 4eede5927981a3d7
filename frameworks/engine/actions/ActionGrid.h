#pragma once
// Actions that move the vertices of a grid. They run on a grid node
// (scene/NodeGrid.h): at the start the action installs the grid it asks for
// (getGrid) on the node, or reuses the node's grid when that grid's reuse
// count says so, and each update moves the grid's vertices or tiles. On a
// node that is not a grid node, or when the grid cannot be made, the action
// logs and runs without effect.
//
// Grid sizes count cells (columns, rows); a size below one cell, or one too
// large for the grid's 16-bit indices, is refused at creation.
#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "core/math/Vec3.h"
#include "scene/Grid3D.h"

namespace ge {

class NodeGrid;

class GridAction : public ActionInterval {
public:
    // A new autoreleased grid of the kind this action moves; the base makes none.
    virtual GridBase* getGrid() { return nullptr; }

    const Size& getGridSize() const { return _gridSize; }

    void startWithTarget(Node* target) override;
    GridAction* clone() const override { return nullptr; }
    // The action played backwards in time.
    ActionInterval* reverse() const override;

protected:
    bool initWithDuration(float duration, const Size& gridSize);
    // The grid node the action runs on, null when it runs on another node.
    NodeGrid* gridNode() const { return _gridNodeTarget; }

    Size _gridSize;
    WeakRef<NodeGrid> _gridNodeTarget;  // the target as a grid node; null once it ends
};

// Moves the vertices of one continuous mesh (Grid3D).
class Grid3DAction : public GridAction {
public:
    GridBase* getGrid() override;

    // The running grid's vertex at (column, row); zero without one.
    Vec3 getVertex(const Vec2& position) const;
    Vec3 getOriginalVertex(const Vec2& position) const;
    void setVertex(const Vec2& position, const Vec3& vertex);

protected:
    Grid3D* grid3D() const;
};

// Moves the separate tiles of a TiledGrid3D.
class TiledGrid3DAction : public GridAction {
public:
    GridBase* getGrid() override;

    Quad3 getTile(const Vec2& position) const;
    Quad3 getOriginalTile(const Vec2& position) const;
    void setTile(const Vec2& position, const Quad3& coords);
    // The tile back to its laid-out quad, or an all-zero quad that hides it.
    void turnOnTile(const Vec2& position);
    void turnOffTile(const Vec2& position);

protected:
    TiledGrid3D* tiledGrid() const;
};

// An effect with an amplitude and an amplitude rate (1 after creation).
template <typename Base>
class WithAmplitude : public Base {
public:
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float rate) { _amplitudeRate = rate; }

protected:
    float _amplitude = 0.0f;
    float _amplitudeRate = 1.0f;
};

// Switches off the grid of the grid node it runs on.
class StopGrid : public ActionInstant {
public:
    static StopGrid* create();
    void startWithTarget(Node* target) override;
    StopGrid* clone() const override;
    StopGrid* reverse() const override;
};

// Adds to the reuse count of the active grid of the grid node it runs on, so
// the next grid action continues from the grid's current vertices.
class ReuseGrid : public ActionInstant {
public:
    static ReuseGrid* create(int times);
    void startWithTarget(Node* target) override;
    ReuseGrid* clone() const override;
    ReuseGrid* reverse() const override;

private:
    int _times = 0;
};

}  // namespace ge

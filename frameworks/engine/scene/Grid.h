#pragma once
// The base of grid effects. A grid captures the drawing of a subtree into its
// texture (beforeDraw … afterDraw, bracketed by a NodeGrid's render commands)
// and then draws that texture through its own mesh (beforeBlit, blit,
// afterBlit), which the grid kinds used by the grid actions fill in. The
// base draws nothing of its own.
//
// Main thread only; every operation needs the GL context.
#include <GLES2/gl2.h>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"

namespace ge {

class Node;
class Texture2D;

class GridBase : public Ref {
public:
    // A grid of gridSize cells (columns, rows) over a texture of the window's
    // pixel size, each side rounded up to a power of two. Null (logged) for
    // an empty grid or without a window.
    static GridBase* create(const Size& gridSize);
    // A grid over the given texture; null (logged) for an empty grid or a
    // texture that cannot be drawn into.
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    bool initWithSize(const Size& gridSize);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);

    // Switching a grid off re-applies the Director's projection.
    bool isActive() const { return _active; }
    void setActive(bool active);

    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }
    // Nothing is rebuilt when the size changes.
    const Size& getGridSize() const { return _gridSize; }
    void setGridSize(const Size& gridSize) { _gridSize = gridSize; }
    // The size of one cell in texture pixels.
    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }
    bool isTextureFlipped() const { return _isTextureFlipped; }
    // Recomputes the vertices when the value changes.
    void setTextureFlipped(bool flipped);
    Texture2D* getTexture() const { return _texture.get(); }

    // Remembers the Director's projection kind, switches to a 2D projection
    // in pixels and sends the following drawing into the grid's texture.
    void beforeDraw();
    // Ends the capture, restores the projection kind, binds the texture and
    // blits the grid.
    void afterDraw(Node* target);
    // Viewport over the window's pixels, an orthographic projection in
    // pixels (0 … width, 0 … height, −1 … 1) and an identity model-view.
    void set2DProjection();

    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    virtual void blit() {}
    virtual void reuse() {}
    virtual void calculateVertexPoints() {}

    GridBase();
    ~GridBase() override;

protected:
    // Whether a grid kind can lay out that many cells (its index type bounds
    // the vertex count); the base takes any.
    virtual bool fitsGridSize(const Size&) const { return true; }

    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    RefPtr<Texture2D> _texture;
    Vec2 _step;
    bool _isTextureFlipped = false;
    int _directorProjection = 0;

    // The framebuffer that draws into the texture, and the one bound before
    // a capture.
    GLuint _captureFBO = 0;
    GLint _oldFBO = 0;
};

}  // namespace ge

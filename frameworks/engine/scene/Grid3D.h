#pragma once
// The two grid kinds the grid actions draw through. A Grid3D is one
// continuous mesh of (columns + 1) x (rows + 1) vertices over the captured
// texture; a TiledGrid3D keeps four corners per cell, so its tiles can move
// apart. Both keep the vertices as laid out ("original") beside the ones the
// actions move, in texture pixels, with z towards the viewer.
//
// Positions name a vertex (column, row) of a Grid3D or a tile (column, row)
// of a TiledGrid3D; a position outside the grid reads as zero and writes
// nothing. Main thread only; blitting needs the GL context.
#include <GLES2/gl2.h>

#include <vector>

#include "core/math/Vec3.h"
#include "scene/Grid.h"

namespace ge {

// The four corners of one tile: bottom-left, bottom-right, top-left, top-right.
struct Quad3 {
    Vec3 bl, br, tl, tr;
};

class Grid3D : public GridBase {
public:
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    Vec3 getVertex(const Vec2& pos) const;
    Vec3 getOriginalVertex(const Vec2& pos) const;
    void setVertex(const Vec2& pos, const Vec3& vertex);

    // Draws with depth testing on (the page turn folds the mesh over itself).
    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }
    void setNeedDepthTestForBlit(bool value) { _needDepthTestForBlit = value; }

    void beforeBlit() override;
    void afterBlit() override;
    void blit() override;
    // Takes the current vertices as the laid-out ones, once per reuse count.
    void reuse() override;
    void calculateVertexPoints() override;

    Grid3D();
    ~Grid3D() override;

private:
    bool fitsGridSize(const Size& gridSize) const override;
    long vertexIndex(const Vec2& pos) const;

    std::vector<Vec3> _vertices;
    std::vector<Vec3> _originalVertices;
    std::vector<GLfloat> _texCoordinates;
    std::vector<GLushort> _indices;
    bool _needDepthTestForBlit = false;
    GLboolean _oldDepthTest = GL_FALSE;
    GLboolean _oldDepthWrite = GL_FALSE;
};

class TiledGrid3D : public GridBase {
public:
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    Quad3 getTile(const Vec2& pos) const;
    Quad3 getOriginalTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const Quad3& coords);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    TiledGrid3D();
    ~TiledGrid3D() override;

private:
    bool fitsGridSize(const Size& gridSize) const override;
    // The first of the tile's four vertices, or -1 outside the grid.
    long tileIndex(const Vec2& pos) const;

    std::vector<Vec3> _vertices;  // four per tile: bl, br, tl, tr
    std::vector<Vec3> _originalVertices;
    std::vector<GLfloat> _texCoordinates;
    std::vector<GLushort> _indices;
};

}  // namespace ge

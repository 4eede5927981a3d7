/*
 * Lays a captured texture over a mesh whose points can be moved, and draws it as indexed
 * triangles. Grid3D shares each vertex between neighbouring cells, so the picture bends as one
 * sheet; TiledGrid3D gives each tile four vertices of its own, so tiles can move apart. Both keep
 * the current vertices, which setters change and blit draws, beside the originals, which
 * calculateVertexPoints and reuse set. The mesh lives in client memory and is passed to GL at each
 * draw.
 */
#include "scene/Grid3D.h"

#include <cstddef>

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace ge {

namespace {

// Indices are 16-bit.
constexpr long kMaxVertices = 65536;

// Drops any fraction, so a side of 10.9 counts as 10 cells. Layout, limits and lookups all go
// through here and so agree on the count.
int cells(float side) { return static_cast<int>(side); }

// The texture coordinate of a point of the captured picture, in pixels.
void addTexCoord(std::vector<GLfloat>& out, float x, float y, float texWidth, float texHeight, float imageHeight,
                 bool flipped) {
    // The flip is taken within the picture height, which may be less than the texture height. With
    // a picture of 768 in a texture of 1024, y = 0 gives 0, or 768 / 1024 = 0.75 when flipped.
    out.push_back(x / texWidth);
    out.push_back((flipped ? imageHeight - y : y) / texHeight);
}

// Draws triangles of position (x, y, z) and texture coordinates with the
// grid's texture bound, in the Director's current matrices.
void drawMesh(const std::vector<Vec3>& vertices, const std::vector<GLfloat>& texCoords,
              const std::vector<GLushort>& indices) {
    // The index list is empty until a layout has run with a texture.
    if (indices.empty()) return;
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    if (!program) return;
    // The program must be in use before its uniforms are set, since GL writes uniforms to the
    // current program.
    program->use();
    program->setUniformsForBuiltins();
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_TEX_COORD);
    // Adds the source colour unscaled, as suits colours already multiplied by their alpha.
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // With a buffer bound, GL would read the pointers below as offsets into it. Unbinding both
    // makes it read the vectors directly.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), vertices.data());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<int64_t>(vertices.size()));
    }
}

// The laid-out vertices become the current ones, once per reuse count.
void reuseVertices(int& reuseCount, const std::vector<Vec3>& vertices, std::vector<Vec3>& original) {
    // With a count of 2, the next two calls copy the vertices and later calls do nothing until the
    // count is set again.
    if (reuseCount <= 0) return;
    original = vertices;
    --reuseCount;
}

// The trailing arguments choose the initWithSize overload: none for a window-sized texture, or a
// texture and a flip flag.
template <typename Grid, typename... Args>
Grid* createGrid(const Size& gridSize, Args... args) {
    return createWith<Grid>([&](Grid* grid) { return grid->initWithSize(gridSize, args...); });
}

}  // namespace

// ------------------------------------------------------------------ Grid3D

Grid3D* Grid3D::create(const Size& gridSize) { return createGrid<Grid3D>(gridSize); }

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return createGrid<Grid3D>(gridSize, texture, flipped);
}

Grid3D::Grid3D() = default;
Grid3D::~Grid3D() = default;

// A grid has one more line of vertices than cells each way. 255 x 255 cells need 256 * 256 = 65536
// vertices and just fit; 256 x 255 need 65792 and are refused.
bool Grid3D::fitsGridSize(const Size& gridSize) const {
    return (static_cast<long>(cells(gridSize.width)) + 1) * (static_cast<long>(cells(gridSize.height)) + 1) <=
           kMaxVertices;
}

// Finds a vertex in the column-by-column layout, or returns -1 when there is none. With 3 rows,
// (2, 1) gives 2 * 4 + 1 = 9.
long Grid3D::vertexIndex(const Vec2& pos) const {
    const int columns = cells(_gridSize.width), rows = cells(_gridSize.height);
    // Tested before the conversion, which would turn -0.5 into a valid 0. NaN is refused as well.
    if (!(pos.x >= 0) || !(pos.y >= 0)) return -1;
    const int x = static_cast<int>(pos.x), y = static_cast<int>(pos.y);
    if (x > columns || y > rows) return -1;
    const long index = static_cast<long>(x) * (rows + 1) + y;
    // setGridSize changes the size without a new layout, so the index is also checked against the
    // vertices that exist.
    return index < static_cast<long>(_vertices.size()) ? index : -1;
}

Vec3 Grid3D::getVertex(const Vec2& pos) const {
    const long i = vertexIndex(pos);
    return i < 0 ? Vec3() : _vertices[static_cast<size_t>(i)];
}

// The originals always have as many entries as the current vertices, so one index check covers
// both.
Vec3 Grid3D::getOriginalVertex(const Vec2& pos) const {
    const long i = vertexIndex(pos);
    return i < 0 ? Vec3() : _originalVertices[static_cast<size_t>(i)];
}

// Changes the current vertex alone; the original keeps its value until reuse or a new layout. A
// position outside the grid is ignored.
void Grid3D::setVertex(const Vec2& pos, const Vec3& vertex) {
    const long i = vertexIndex(pos);
    if (i >= 0) _vertices[static_cast<size_t>(i)] = vertex;
}

void Grid3D::calculateVertexPoints() {
    _vertices.clear();
    _texCoordinates.clear();
    _indices.clear();
    if (!_texture) return;
    const int columns = cells(_gridSize.width), rows = cells(_gridSize.height);
    const float texWidth = static_cast<float>(_texture->getPixelsWide());
    const float texHeight = static_cast<float>(_texture->getPixelsHigh());
    const float imageHeight = _texture->getContentSizeInPixels().height;

    // Vertex (x, y) sits at index x * (rows + 1) + y.
    for (int x = 0; x <= columns; ++x) {
        for (int y = 0; y <= rows; ++y) {
            const float px = static_cast<float>(x) * _step.x, py = static_cast<float>(y) * _step.y;
            _vertices.emplace_back(px, py, 0.0f);
            addTexCoord(_texCoordinates, px, py, texWidth, texHeight, imageHeight, _isTextureFlipped);
        }
    }
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            // The casts keep the full index because initialisation refuses grids with more than
            // 65536 vertices. Going round the cell, a is (x, y), b (x + 1, y), c (x + 1, y + 1)
            // and d (x, y + 1); the two triangles share the edge from b to d.
            const auto a = static_cast<GLushort>(x * (rows + 1) + y);
            const auto b = static_cast<GLushort>((x + 1) * (rows + 1) + y);
            const auto c = static_cast<GLushort>((x + 1) * (rows + 1) + y + 1);
            const auto d = static_cast<GLushort>(x * (rows + 1) + y + 1);
            _indices.insert(_indices.end(), {a, b, d, b, c, d});
        }
    }
    // A new layout starts with both sets equal, so effects measure from the flat mesh.
    _originalVertices = _vertices;
}

void Grid3D::beforeBlit() {
    if (!_needDepthTestForBlit) return;
    // The state is saved for afterBlit, so _needDepthTestForBlit must not change between the two
    // calls.
    _oldDepthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_oldDepthWrite);
    GL::enableDepthTest(true);
    // Depth writes have to be on before the clear, because the mask applies to glClear too.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void Grid3D::afterBlit() {
    if (!_needDepthTestForBlit) return;
    if (_oldDepthTest) {
        GL::enableDepthTest(true);
    } else {
        GL::enableDepthTest(false);
    }
    glDepthMask(_oldDepthWrite);
}

void Grid3D::blit() { drawMesh(_vertices, _texCoordinates, _indices); }

void Grid3D::reuse() { reuseVertices(_reuseGrid, _vertices, _originalVertices); }

// ------------------------------------------------------------------ TiledGrid3D

TiledGrid3D* TiledGrid3D::create(const Size& gridSize) { return createGrid<TiledGrid3D>(gridSize); }

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return createGrid<TiledGrid3D>(gridSize, texture, flipped);
}

TiledGrid3D::TiledGrid3D() = default;
TiledGrid3D::~TiledGrid3D() = default;

// Tiles share no vertices, so each costs four. 128 x 128 tiles need 65536 and just fit; 129 x 128
// need 66048 and are refused.
bool TiledGrid3D::fitsGridSize(const Size& gridSize) const {
    return 4L * cells(gridSize.width) * cells(gridSize.height) <= kMaxVertices;
}

// Returns the first of a tile's four vertices, or -1. With 3 rows, tile (2, 1) starts at (2 * 3 +
// 1) * 4 = 28 and ends at 31.
long TiledGrid3D::tileIndex(const Vec2& pos) const {
    const int columns = cells(_gridSize.width), rows = cells(_gridSize.height);
    if (!(pos.x >= 0) || !(pos.y >= 0)) return -1;
    const int x = static_cast<int>(pos.x), y = static_cast<int>(pos.y);
    // Positions here name tiles, not grid lines, so the column and row counts themselves are
    // already out of range.
    if (x >= columns || y >= rows) return -1;
    const long index = (static_cast<long>(x) * rows + y) * 4;
    // The tile's last vertex must exist too, since callers read or write all four.
    return index + 3 < static_cast<long>(_vertices.size()) ? index : -1;
}

Quad3 TiledGrid3D::getTile(const Vec2& pos) const {
    const long i = tileIndex(pos);
    // A position outside the grid yields a zeroed quad.
    if (i < 0) return Quad3{};
    const Vec3* v = &_vertices[static_cast<size_t>(i)];
    return Quad3{v[0], v[1], v[2], v[3]};
}

Quad3 TiledGrid3D::getOriginalTile(const Vec2& pos) const {
    const long i = tileIndex(pos);
    if (i < 0) return Quad3{};
    const Vec3* v = &_originalVertices[static_cast<size_t>(i)];
    return Quad3{v[0], v[1], v[2], v[3]};
}

void TiledGrid3D::setTile(const Vec2& pos, const Quad3& coords) {
    const long i = tileIndex(pos);
    if (i < 0) return;
    Vec3* v = &_vertices[static_cast<size_t>(i)];
    // This order has to match the layout in calculateVertexPoints: bottom left, bottom right, top
    // left, top right.
    v[0] = coords.bl;
    v[1] = coords.br;
    v[2] = coords.tl;
    v[3] = coords.tr;
}

void TiledGrid3D::calculateVertexPoints() {
    _vertices.clear();
    _texCoordinates.clear();
    _indices.clear();
    if (!_texture) return;
    const int columns = cells(_gridSize.width), rows = cells(_gridSize.height);
    const float texWidth = static_cast<float>(_texture->getPixelsWide());
    const float texHeight = static_cast<float>(_texture->getPixelsHigh());
    const float imageHeight = _texture->getContentSizeInPixels().height;

    // Tile (x, y) owns vertices 4 * (x * rows + y) … + 3.
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            const float x1 = static_cast<float>(x) * _step.x, x2 = x1 + _step.x;
            const float y1 = static_cast<float>(y) * _step.y, y2 = y1 + _step.y;
            // Taken before the insert, so it is the index of this tile's first vertex.
            const auto first = static_cast<GLushort>(_vertices.size());
            _vertices.insert(_vertices.end(), {Vec3(x1, y1, 0), Vec3(x2, y1, 0), Vec3(x1, y2, 0), Vec3(x2, y2, 0)});
            addTexCoord(_texCoordinates, x1, y1, texWidth, texHeight, imageHeight, _isTextureFlipped);
            addTexCoord(_texCoordinates, x2, y1, texWidth, texHeight, imageHeight, _isTextureFlipped);
            addTexCoord(_texCoordinates, x1, y2, texWidth, texHeight, imageHeight, _isTextureFlipped);
            addTexCoord(_texCoordinates, x2, y2, texWidth, texHeight, imageHeight, _isTextureFlipped);
            // Two triangles that share the edge between the second and third vertices, bottom
            // right to top left.
            _indices.insert(_indices.end(), {first, static_cast<GLushort>(first + 1), static_cast<GLushort>(first + 2),
                                             static_cast<GLushort>(first + 1), static_cast<GLushort>(first + 2),
                                             static_cast<GLushort>(first + 3)});
        }
    }
    _originalVertices = _vertices;
}

void TiledGrid3D::blit() { drawMesh(_vertices, _texCoordinates, _indices); }

void TiledGrid3D::reuse() { reuseVertices(_reuseGrid, _vertices, _originalVertices); }

}  // namespace ge

#pragma once
// One tile layer drawn from GPU buffers of its own: when the cells inside
// the window change (or a GID among them), their quads are built into a
// vertex buffer sized by the window, not by the layer, grouped by vertex z,
// one draw command per z. A cell becomes a sprite child only when asked for
// (getTileAt); its quad is then dropped.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/RefPtr.h"
#include "core/WeakRef.h"
#include "core/Value.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/Types.h"
#include "scene/Node.h"
#include "tilemaps/TMXXMLParser.h"

namespace ge {

class IndexBuffer;
class Primitive;
class Sprite;
class Texture2D;
class VertexBuffer;
class VertexData;

namespace experimental {

class TMXLayer : public Node {
public:
    // A window holds at most this many quads with 16-bit indices; past it the
    // layer uses 32-bit indices where the GL has them.
    static constexpr int kMaxShortIndexQuads = 16384;

    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    // Takes the record's tile array over (the record no longer frees it).
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();

    // Cells outside the layer, fractional cells and every cell of a layer
    // without tiles are refused with a log line (null, 0 or nothing).
    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags = nullptr) const;
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, uint32_t flags = 0);
    void removeTileAt(const Vec2& tileCoordinate);
    Vec2 getPositionAt(const Vec2& tileCoordinate) const;
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);
    Value getProperty(const std::string& propertyName) const;

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size);
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation);
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    TMXTilesetInfo* getTileSet() const { return _tileSet.get(); }
    void setTileSet(TMXTilesetInfo* info);

    std::string getDescription() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // What the last culling pass built, for tests and tools: the indices of
    // the drawn quads (in slot order per vertex z), the drawn range of each
    // vertex z, the quads of the cells in the window and the quad of a cell
    // (-1: empty, a sprite, or outside the window).
    std::vector<uint32_t> visibleIndices() const;
    struct ZRange {
        int z;
        int start;  // in indices
        int count;  // in indices
    };
    std::vector<ZRange> drawnRanges() const;
    const std::vector<V3F_C4B_T2F_Quad>& getQuads() const { return _windowQuads; }
    int getTileQuadIndex(const Vec2& tileCoordinate) const;

private:
    bool canDraw() const;
    long cellIndex(const Vec2& pos) const;
    int vertexZForPos(int x, int y) const;
    // Cell (x, y, 0) to node points, as cellPosition places cells but for
    // the half-tile shifts of staggered rows and hexagonal columns: the
    // culling pass finds the cells near a rectangle with its inverse.
    Mat4 tileToNodeTransform() const;
    // Every cell may have changed (size, sheet, set-up): checked again and
    // rebuilt on the next frame.
    void markTilesChanged();
    // One cell's GID changed: rebuilt on the next frame if it is drawn.
    void markCellChanged(long cell);
    void logTilesPastSheet();
    // The cells a culling pass builds: x in [xBegin, xEnd), y in [yBegin, yEnd).
    struct CellWindow {
        int xBegin = 0, xEnd = 0, yBegin = 0, yEnd = 0;
        bool operator==(const CellWindow& other) const;
        bool contains(long x, long y) const { return x >= xBegin && x < xEnd && y >= yBegin && y < yEnd; }
    };
    // The cells that may show through the culled rectangle (node points),
    // with the overhang of tiles larger than the grid.
    CellWindow cellWindowFor(const Rect& culledRect) const;
    // Whether the quads built for the window cover the whole viewport
    // through that transform (tmx::quadsCoverViewport).
    bool coversViewport(const Mat4& transform) const;
    bool drawnGID(uint32_t gid) const;
    void fillQuad(V3F_C4B_T2F_Quad& quad, int x, int y, uint32_t gid) const;
    void buildWindow(const CellWindow& window);
    bool updateBuffers();
    void updatePrimitives();
    bool wideIndices() const;
    int windowQuadAt(long x, long y) const;  // -1: none
    // The tile sprite of a cell while it is still this layer's child.
    Sprite* tileSpriteAt(int index) const;

    std::string _layerName;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    long _tileCount = 0;  // entries of _tiles
    RefPtr<TMXTilesetInfo> _tileSet;
    int _layerOrientation = TMXOrientationOrtho;
    ValueMap _properties;
    RefPtr<Texture2D> _texture;
    // The tile sprites handed out (cell -> sprite and its GID). A sprite is
    // named weakly: one that ended, or left the layer by any way (all
    // children removed, or removed after the game changed its tag), no
    // longer counts, and its cell is empty (tileSpriteAt).
    std::map<int, std::pair<WeakRef<Sprite>, uint32_t>> _spriteContainer;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    bool _tilesChecked = false;     // the past-sheet check ran since the last layer-wide change
    bool _pastSheetLogged = false;  // tiles past the sheet are logged once
    bool _quadCapLogged = false;    // so is a window past 16-bit indices without 32-bit ones
    // The window's quads in slot order (by vertex z, then row, then column),
    // and each window cell's quad (-1 for none), row by row.
    std::vector<V3F_C4B_T2F_Quad> _windowQuads;
    std::vector<int> _windowQuadIndex;
    std::map<int, std::pair<int, int>> _zQuads;  // by vertex z: first quad, quad count
    bool _dirty = true;
    CellWindow _indexedWindow;  // what the buffers hold while not dirty
    std::deque<PrimitiveCommand> _renderCommands;  // stable addresses while queued
    RefPtr<VertexBuffer> _vertexBuffer;
    RefPtr<VertexData> _vData;
    RefPtr<IndexBuffer> _indexBuffer;  // the fixed two-triangle pattern of every quad slot
    std::map<int, RefPtr<Primitive>> _primitives;  // by vertex z
};

}  // namespace experimental
}  // namespace ge

#pragma once
// One tile layer drawn from GPU buffers of its own: every non-empty cell is
// a quad built once (again only after a GID changes), and each frame the
// cells inside the window are written to the index buffer, one draw command
// per vertex z. A cell becomes a sprite child only when asked for
// (getTileAt); its quad is then dropped.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/RefPtr.h"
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
    // A layer holds at most this many quads with 16-bit indices; past it the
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
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    TMXTilesetInfo* getTileSet() const { return _tileSet.get(); }
    void setTileSet(TMXTilesetInfo* info);

    std::string getDescription() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // What the last culling pass chose, for tests and tools: the indices
    // written for the visible cells (in slot order per vertex z) and the
    // drawn range of each vertex z.
    std::vector<uint32_t> visibleIndices() const;
    struct ZRange {
        int z;
        int start;  // in indices
        int count;  // in indices
    };
    std::vector<ZRange> drawnRanges() const;
    const std::vector<V3F_C4B_T2F_Quad>& getQuads() const { return _totalQuads; }
    int getTileQuadIndex(const Vec2& tileCoordinate) const;

private:
    bool canDraw() const;
    long cellIndex(const Vec2& pos) const;
    int vertexZForPos(int x, int y) const;
    void markTilesChanged();
    void updateTotalQuads();
    void updateVertexBuffer();
    // The cells a culling pass indexes: x in [xBegin, xEnd), y in [yBegin, yEnd).
    struct CellWindow {
        int xBegin = 0, xEnd = 0, yBegin = 0, yEnd = 0;
        bool operator==(const CellWindow& other) const;
    };
    // The cells that may show through the culled rectangle (node points),
    // with the overhang of tiles larger than the grid.
    CellWindow cellWindowFor(const Rect& culledRect) const;
    // Whether the quads the index buffer holds cover the whole viewport
    // through that transform (tmx::quadsCoverViewport).
    bool coversViewport(const Mat4& transform) const;
    void updateTiles(const CellWindow& window);
    template <typename Index>
    void writeVisibleIndices(std::vector<Index>& indices, const CellWindow& window);
    void updateIndexBuffer();
    void updatePrimitives();
    bool wideIndices() const;

    std::string _layerName;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    long _tileCount = 0;  // entries of _tiles
    RefPtr<TMXTilesetInfo> _tileSet;
    int _layerOrientation = TMXOrientationOrtho;
    ValueMap _properties;
    RefPtr<Texture2D> _texture;
    std::map<int, std::pair<Sprite*, uint32_t>> _spriteContainer;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Mat4 _tileToNodeTransform;
    bool _quadsDirty = true;
    bool _pastSheetLogged = false;  // tiles past the sheet are logged once
    std::vector<int> _tileToQuadIndex;
    std::vector<V3F_C4B_T2F_Quad> _totalQuads;
    int _quadCount = 0;     // quads in use (non-empty cells)
    int _indexedQuads = 0;  // quads the index type can reach
    std::vector<uint16_t> _indices;
    std::vector<uint32_t> _wideIndicesData;
    std::map<int, int> _indicesVertexZOffsets;
    std::unordered_map<int, int> _indicesVertexZNumber;
    int _usedIndices = 0;  // end of the last written slot, in indices
    std::deque<PrimitiveCommand> _renderCommands;  // stable addresses while queued
    bool _dirty = true;
    CellWindow _indexedWindow;  // what the index buffer holds while not dirty
    RefPtr<VertexBuffer> _vertexBuffer;
    RefPtr<VertexData> _vData;
    RefPtr<IndexBuffer> _indexBuffer;
    std::map<int, RefPtr<Primitive>> _primitives;  // by vertex z
};

}  // namespace experimental
}  // namespace ge

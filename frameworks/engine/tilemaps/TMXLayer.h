#pragma once
// One tile layer of a tile map drawn as quads of a sprite batch: every
// non-empty cell is one quad cut from the layer's tile sheet. A cell becomes
// a sprite only when asked for (getTileAt), sharing the cell's quad.
//
// Each frame only the quads of the cells on screen are drawn (row by row,
// with every tile sprite's quad, in atlas order), so the cost follows the
// screen and not the map; a layer whose quads no longer sit at their cells'
// places (vertex z, a changed tile size or orientation) draws them all.
#include <cstdint>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "core/Value.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteBatchNode.h"
#include "tilemaps/TMXCommon.h"
#include "tilemaps/TMXXMLParser.h"

namespace ge {

class Sprite;

class TMXLayer : public SpriteBatchNode {
public:
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer() = default;
    ~TMXLayer() override;

    // Takes the record's tile array over (the record no longer frees it).
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();

    // Cells outside the layer, and every cell after releaseMap, are refused
    // with a log line.
    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags = nullptr) const;
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, uint32_t flags = 0);
    void removeTileAt(const Vec2& tileCoordinate);
    Vec2 getPositionAt(const Vec2& tileCoordinate) const;
    Value getProperty(const std::string& propertyName) const;
    void releaseMap();

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    TMXTilesetInfo* getTileSet() const { return _tileSet.get(); }
    void setTileSet(TMXTilesetInfo* info) { _tileSet = info; }
    uint32_t* getTiles() const { return _tiles; }
    // Replaces the GID array pointer; the layer frees it from then on. The
    // array holds one GID per cell of the layer's size at this call: cells
    // past it (a size set larger later) are refused as outside the layer.
    void setTiles(uint32_t* tiles);

    // A layer takes at most this many tiles; a larger one is refused.
    static constexpr long kMaxTiles = tmx::kMaxLayerTiles;

    std::string getDescription() const override;
    using SpriteBatchNode::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Tiles enter only through getTileAt: other children are not added.
    using SpriteBatchNode::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void removeChild(Node* child, bool cleanup = true) override;

private:
    // The cell index of a whole cell inside the layer with a tile array, or -1.
    long cellIndex(const Vec2& tileCoordinate) const;
    int vertexZForPos(const Vec2& pos) const;
    Sprite* reusedTileWithRect(const Rect& rect);
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);
    void appendTileForGID(uint32_t gid, const Vec2& pos);
    void insertTileForGID(uint32_t gid, const Vec2& pos);
    void updateTileForGID(uint32_t gid, const Vec2& pos);
    // The quad index of a cell, or -1 when the cell has no quad.
    long atlasIndexForExistantZ(int z) const;
    long atlasIndexForNewZ(int z) const;
    // The cell geometry the quads were placed with.
    struct QuadPlacement {
        Size layerSize, mapTileSize;
        int orientation = TMXOrientationOrtho;
        float contentScaleFactor = 1.0f;
        bool operator==(const QuadPlacement& other) const;
    };
    QuadPlacement currentPlacement() const;
    // The runs of quads that may show through the model-view transform, in
    // atlas order; false when every quad must be drawn.
    bool visibleQuadRanges(const Mat4& transform, std::vector<TextureAtlas::QuadRange>* ranges) const;
    // Whether the quads of the runs drawn this frame cover the whole
    // viewport through that transform (tmx::quadsCoverViewport).
    bool coversViewport(const Mat4& transform) const;

    std::string _layerName;
    uint8_t _opacity = 255;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    RefPtr<Sprite> _reusedTile;
    std::vector<int> _atlasIndexArray;  // cell index of every quad, ascending
    float _contentScaleFactor = 1.0f;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    long _tileCount = 0;  // entries of _tiles
    RefPtr<TMXTilesetInfo> _tileSet;
    int _layerOrientation = TMXOrientationOrtho;
    ValueMap _properties;
    QuadPlacement _placement;
    std::vector<TextureAtlas::QuadRange> _drawnRanges;  // reused each frame
};

}  // namespace ge

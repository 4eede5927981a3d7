/*
 * Builds one tile layer as a batch of quads over one sheet, keeps its cells editable, and draws
 * the runs of quads in view. Two arrays carry the state: _tiles holds a GID with its flip bits per
 * cell, and _atlasIndexArray holds, in atlas order, the cell number x + y * width of each quad.
 * That second array stays ascending, so binary search turns a cell into its quad.
 * initWithTilesetInfo has to run before setupTiles, which fills the atlas; setTileGID and
 * removeTileAt then change both arrays and the atlas together. Sprites from getTileAt take over a
 * quad, so edits must shift their atlas indices too.
 */
#include "tilemaps/TMXLayer.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "tilemaps/TMXCommon.h"

namespace ge {

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    return createWith<TMXLayer>(&TMXLayer::initWithTilesetInfo, tilesetInfo, layerInfo, mapInfo);
}

// The array is released with free, so whatever is handed to setTiles has to come from malloc or
// its relatives.
TMXLayer::~TMXLayer() { std::free(_tiles); }

// Returning false from the checks at the start leaves the GID array with the layer record.
// Ownership moves over further down, once nothing can fail any more.
bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (!layerInfo || !mapInfo) {
        log("ge: TMXLayer: no layer record or map information");
        return false;
    }
    // Without a tile sheet the texture stays null. That is not an error here: setupTiles returns
    // early for such a layer and places no tiles.
    Texture2D* texture = nullptr;
    if (tilesetInfo) {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        texture = cache ? cache->addImage(tilesetInfo->_sourceImage) : nullptr;
        // The picture's reader named it, with the map: the layer is left out.
        if (!texture) return false;
    }
    const Size& size = layerInfo->_layerSize;
    // One quad per drawn tile: a layer with more than a layer takes is
    // refused here, once, not tile by tile.
    long drawn = 0;
    if (!tmx::layerTilesFit(*layerInfo, tilesetInfo, mapInfo->getTileSize(), "TMXLayer", &drawn)) return false;
    // First guess at the room needed: about a third of the cells, plus one so that it is not zero.
    // A layer of 20 by 10 cells gives 200 * 0.35 + 1 = 71 quads.
    const float capacity = size.width * size.height * 0.35f + 1.0f;
    // The comparisons come before the cast, so a NaN, negative or huge capacity falls through to
    // MAX_CAPACITY and is not converted to an integer.
    const ssize_t clamped = capacity > 0.0f && capacity < float(TextureAtlas::MAX_CAPACITY)
                                ? static_cast<ssize_t>(capacity)
                                : TextureAtlas::MAX_CAPACITY;
    if (!SpriteBatchNode::initWithTexture(texture, clamped)) return false;
    // A layer draws the rows in view: GL reads them from the layer's quads,
    // with no second copy of the whole layer in a buffer.
    getTextureAtlas()->setDrawnFromClientMemory(true);
    // Past MAX_CAPACITY quads the atlas draws block by block: room for
    // every cell (up to the layer limit), reserved for the drawn ones.
    const double cells = double(size.width) * double(size.height);
    const auto limit = static_cast<ssize_t>(std::min(cells, double(kMaxTiles)));
    if (limit > TextureAtlas::MAX_CAPACITY) getTextureAtlas()->setMaxCapacity(limit);
    if (drawn > clamped) reserveCapacity(drawn);

    _layerName = layerInfo->_name;
    // Has to be set before setTiles, which works out the number of cells from _layerSize.
    _layerSize = size;
    // The layer frees the array from now on.
    setTiles(layerInfo->_tiles);
    // Both the record and the layer would free the same array if the record kept its ownership
    // flag.
    layerInfo->_ownTiles = false;
    _opacity = layerInfo->_opacity;
    _properties = layerInfo->getProperties();
    _contentScaleFactor = Director::getInstance()->getContentScaleFactor();
    _tileSet = tilesetInfo;
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    const Vec2 position = tmx::layerPosition(*layerInfo, _layerOrientation, _mapTileSize);
    // layerPosition answers in pixels, while nodes stand in points, hence the division.
    setPosition(position.x / _contentScaleFactor, position.y / _contentScaleFactor);
    _atlasIndexArray.clear();
    setContentSize(tmx::layerContentSize(_layerOrientation, _layerSize, _mapTileSize, _contentScaleFactor));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

// Takes ownership of the array and frees the one held before, unless it is the same pointer. The
// cell count comes from the present _layerSize; null tiles or a size under one cell give 0, and
// with that count cellIndex turns lookups away.
void TMXLayer::setTiles(uint32_t* tiles) {
    if (_tiles != tiles) std::free(_tiles);
    _tiles = tiles;
    const double cells = double(_layerSize.width) * double(_layerSize.height);
    _tileCount = tiles && cells >= 1.0 && cells <= double(LONG_MAX) ? static_cast<long>(cells) : 0;
}

// Gives the map data back while the quads stay in the atlas. Afterwards cell lookups fail, and
// because the index array no longer matches the quad count, visibleQuadRanges returns false and
// draw sets no ranges.
void TMXLayer::releaseMap() {
    std::free(_tiles);
    _tiles = nullptr;
    _tileCount = 0;
    _atlasIndexArray.clear();
    _atlasIndexArray.shrink_to_fit();
}

// Fills the atlas row by row from the top, left to right. That order makes the cell numbers
// ascend, which lets appendTileForGID add at the end without a search. The index array has to be
// empty when this starts.
void TMXLayer::setupTiles() {
    Texture2D* texture = getTexture();
    if (!texture || !_tileSet) return;
    _tileSet->_imageSize = Size(static_cast<float>(texture->getPixelsWide()),
                                static_cast<float>(texture->getPixelsHigh()));
    texture->setAliasTexParameters();

    // Read before the tiles are placed, because setupTileSprite puts the result of vertexZForPos
    // into each tile's position.
    const tmx::VertexZSetting vertexZ = tmx::readVertexZ(this, _properties);
    if (vertexZ.automatic) {
        _useAutomaticVertexZ = true;
    } else if (_properties.count("ge_vertexz")) {
        _vertexZvalue = vertexZ.value;
    }
    if (!_tiles) return;
    const int width = static_cast<int>(_layerSize.width);
    const int height = static_cast<int>(_layerSize.height);
    long pastSheet = 0;
    // Only cells the GID array holds (a size set larger later has no more).
    for (int y = 0; y < height && long(y) * width < _tileCount; ++y) {
        for (int x = 0; x < width && long(x) + long(y) * width < _tileCount; ++x) {
            const uint32_t gid = _tiles[x + y * width];
            if (gid == 0) continue;
            // Counts GIDs the sheet should hold but does not. GIDs below the sheet's first one
            // belong to another sheet; they pass this test and appendTileForGID drops them without
            // counting.
            if ((gid & GID_MASK) >= _tileSet->_firstGid && !_tileSet->holdsGID(gid)) {
                ++pastSheet;
                continue;
            }
            appendTileForGID(gid, Vec2(static_cast<float>(x), static_cast<float>(y)));
        }
    }
    // One line for the whole layer, so that a wrong sheet does not fill the log with a message per
    // tile.
    if (pastSheet > 0) {
        log("ge: TMXLayer: layer '%s' has %ld tiles past its tile sheet; they are not drawn", _layerName.c_str(),
            pastSheet);
    }
    // Remembers the sizes, orientation and scale the quads were laid out with. visibleQuadRanges
    // trusts its cell arithmetic as long as these are unchanged.
    _placement = currentPlacement();
}

long TMXLayer::cellIndex(const Vec2& pos) const {
    return tmx::cellIndex(pos, _layerSize, _tiles ? _tileCount : 0, "TMXLayer");
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos) const {
    return tmx::cellPosition(pos, _layerOrientation, _layerSize, _mapTileSize, _contentScaleFactor);
}

// Automatic depth grows towards the bottom of the map. In an orthogonal layer 10 rows high, row 0
// gets -10 and row 9 gets -1. In an isometric layer of 4 by 4 cells, (0, 0) gets -8 and (3, 3)
// gets -2. Hexagonal layers fall to the default and stay at 0.
int TMXLayer::vertexZForPos(const Vec2& pos) const {
    if (!_useAutomaticVertexZ) return _vertexZvalue;
    switch (_layerOrientation) {
        case TMXOrientationOrtho:
        case TMXOrientationStaggered:
            return static_cast<int>(-(_layerSize.height - pos.y));
        case TMXOrientationIso: {
            const int maxValue = static_cast<int>(_layerSize.width + _layerSize.height);
            return static_cast<int>(-(static_cast<float>(maxValue) - (pos.x + pos.y)));
        }
        default:
            return 0;
    }
}

// One sprite serves as a stencil for writing quads, so that placing a tile does not create a node.
// The next call overwrites it: a caller must have put its quad into the atlas by then and must not
// keep the pointer.
Sprite* TMXLayer::reusedTileWithRect(const Rect& rect) {
    if (!_reusedTile) {
        _reusedTile = Sprite::createWithTexture(getTexture(), rect, false);
        _reusedTile->setBatchNode(this);
    } else {
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    }
    return _reusedTile.get();
}

// Puts the lower-left corner of the sprite on the cell. The flips come last because they may move
// the sprite away from that position; they also clear what a reused sprite still carries from the
// tile before.
void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid) {
    sprite->setPosition(getPositionAt(pos));
    sprite->setPositionZ(static_cast<float>(vertexZForPos(pos)));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(_opacity);
    tmx::applyTileFlips(sprite, getPositionAt(pos), gid, _layerOrientation);
}

// Works only when the cell comes after those already placed, since it adds at the end of both the
// atlas and the index array. In a layer 10 cells wide, cell (3, 2) is stored as number 23.
void TMXLayer::appendTileForGID(uint32_t gid, const Vec2& pos) {
    if (gid == 0 || !_tileSet || (gid & GID_MASK) < _tileSet->_firstGid) return;
    const Rect rect = tmx::tileRectInPoints(*_tileSet, gid, _contentScaleFactor);
    const int z = static_cast<int>(pos.x + pos.y * _layerSize.width);
    Sprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);
    const auto index = static_cast<ssize_t>(_atlasIndexArray.size());
    insertQuadFromSprite(tile, index);
    _atlasIndexArray.push_back(z);
}

// Puts a new quad in the middle of the atlas. The caller has to have checked the cell, since
// _tiles is written here without a bounds test.
void TMXLayer::insertTileForGID(uint32_t gid, const Vec2& pos) {
    if ((gid & GID_MASK) == 0 || !_tileSet || (gid & GID_MASK) < _tileSet->_firstGid) return;
    const Rect rect = tmx::tileRectInPoints(*_tileSet, gid, _contentScaleFactor);
    const int z = static_cast<int>(pos.x + pos.y * _layerSize.width);
    Sprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);
    // With cells 2, 5 and 9 in the index array, cell 6 gets index 2, and the quad of cell 9 moves
    // up to index 3.
    const long index = atlasIndexForNewZ(z);
    insertQuadFromSprite(tile, index);
    _atlasIndexArray.insert(_atlasIndexArray.begin() + index, z);
    // Quads from the insertion point on have moved up by one, so sprites that own one of them must
    // follow or they would write into a neighbour's quad.
    for (Node* child : _children) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getAtlasIndex() >= index) sprite->setAtlasIndex(sprite->getAtlasIndex() + 1);
    }
    _tiles[z] = gid;
}

// Redraws a cell in the quad it already has, so the atlas order and the index array do not change.
// setTileGID has checked the cell and the tile sheet beforehand; neither is tested here.
void TMXLayer::updateTileForGID(uint32_t gid, const Vec2& pos) {
    const Rect rect = tmx::tileRectInPoints(*_tileSet, gid, _contentScaleFactor);
    const int z = static_cast<int>(pos.x + pos.y * _layerSize.width);
    const long index = atlasIndexForExistantZ(z);
    if (index >= 0) {
        Sprite* tile = reusedTileWithRect(rect);
        setupTileSprite(tile, pos, gid);
        tile->setAtlasIndex(index);
        tile->setDirty(true);
        tile->updateTransform();
    }
    _tiles[z] = gid;
}

// Binary search, which depends on the index array being ascending. The answer is -1 for a cell
// without a quad, such as an empty one or a tile of a lower sheet.
long TMXLayer::atlasIndexForExistantZ(int z) const {
    auto found = std::lower_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), z);
    if (found == _atlasIndexArray.end() || *found != z) return -1;
    return static_cast<long>(found - _atlasIndexArray.begin());
}

long TMXLayer::atlasIndexForNewZ(int z) const {
    return static_cast<long>(std::upper_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), z) -
                             _atlasIndexArray.begin());
}

// Makes a sprite for the cell on first request and tags it with the cell number, so a later call
// finds the same sprite. Null for an empty cell, a cell outside the layer or a tile without a quad
// here.
Sprite* TMXLayer::getTileAt(const Vec2& pos) {
    const long cell = cellIndex(pos);
    if (cell < 0) return nullptr;
    const auto z = static_cast<int>(cell);
    const uint32_t gid = _tiles[z] & GID_MASK;
    if (gid == 0) return nullptr;
    if (auto* existing = dynamic_cast<Sprite*>(getChildByTag(z))) return existing;
    // A cell of a lower sheet has no quad to share.
    const long index = atlasIndexForExistantZ(z);
    if (index < 0 || !_tileSet) return nullptr;
    const Rect rect = tmx::tileRectInPoints(*_tileSet, gid, _contentScaleFactor);
    Sprite* tile = Sprite::createWithTexture(getTexture(), rect, false);
    tile->setBatchNode(this);
    // The sprite takes the cell's quad over: it keeps the tile's flips and turn.
    setupTileSprite(tile, pos, _tiles[z]);
    addSpriteWithoutQuad(tile, static_cast<int>(index), z);
    return tile;
}

// A cell outside the layer gives GID 0 and flags 0, the same answer as an empty cell.
uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, uint32_t* flags) const {
    const long cell = cellIndex(pos);
    if (cell < 0) {
        if (flags) *flags = 0;
        return 0;
    }
    const uint32_t tile = _tiles[cell];
    if (flags) *flags = tile & GID_FLAGS_MASK;
    return tile & GID_MASK;
}

// Chooses the cheapest way to change a cell: remove, insert, change the sprite that owns the quad,
// or rewrite the quad in place. Flip bits inside `gid` are masked off; the ones that count come in
// `flags`.
void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos, uint32_t flags) {
    const long cell = cellIndex(pos);
    if (cell < 0 || !_tileSet) return;
    const auto z = static_cast<int>(cell);
    const uint32_t currentGID = _tiles[z] & GID_MASK;
    const uint32_t currentFlags = _tiles[z] & GID_FLAGS_MASK;
    gid &= GID_MASK;
    flags &= GID_FLAGS_MASK;
    if (currentGID == gid && currentFlags == flags) return;
    const uint32_t gidAndFlags = gid | flags;
    if (gid == 0) {
        removeTileAt(pos);
    } else if (currentGID == 0) {
        insertTileForGID(gidAndFlags, pos);
    } else if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(z))) {
        // A sprite owns this quad, so the change goes to the sprite itself. Writing just the quad
        // would be undone the next time the sprite updates it.
        const Rect scaled =
            tmx::tileRectInPoints(*_tileSet, gid, Director::getInstance()->getContentScaleFactor());
        sprite->setTextureRect(scaled, false, scaled.size);
        // Set up whatever the new flags: flags 0 clears the flips and turn
        // the sprite drew before.
        setupTileSprite(sprite, pos, gidAndFlags);
        _tiles[z] = gidAndFlags;
    } else if (atlasIndexForExistantZ(z) < 0) {
        // A tile of a lower sheet has no quad: it gets one when it can be
        // drawn, otherwise only the GID changes.
        if (gid >= _tileSet->_firstGid) {
            _tiles[z] = 0;
            insertTileForGID(gidAndFlags, pos);
        } else {
            _tiles[z] = gidAndFlags;
        }
    } else {
        updateTileForGID(gidAndFlags, pos);
    }
}

// Looks the quad up before changing the index array, then takes the entry out of that array and
// the quad out of the atlas, so that both keep the same length.
void TMXLayer::removeTileAt(const Vec2& pos) {
    const long cell = cellIndex(pos);
    if (cell < 0) return;
    const auto z = static_cast<int>(cell);
    if ((_tiles[z] & GID_MASK) == 0) return;
    const long index = atlasIndexForExistantZ(z);
    _tiles[z] = 0;
    // A tile of a lower sheet has no quad, so clearing its GID is enough.
    if (index < 0) return;
    _atlasIndexArray.erase(_atlasIndexArray.begin() + index);
    if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(z))) {
        // Calls the base class directly because the index entry is already erased. This class's
        // own removeChild would erase the entry now at that index, which belongs to the next tile,
        // and clear that tile's GID.
        SpriteBatchNode::removeChild(sprite, true);
    } else {
        getTextureAtlas()->removeQuadAtIndex(index);
        // With the quad gone, later ones have moved down by one, and the sprites that own them
        // follow.
        for (Node* child : _children) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            if (sprite && sprite->getAtlasIndex() >= index) sprite->setAtlasIndex(sprite->getAtlasIndex() - 1);
        }
    }
}

Value TMXLayer::getProperty(const std::string& propertyName) const {
    auto found = _properties.find(propertyName);
    return found != _properties.end() ? found->second : Value();
}

// --- culling ---------------------------------------------------------------------------------

bool TMXLayer::QuadPlacement::operator==(const QuadPlacement& other) const {
    // Compares the values getPositionAt works from; if one differs, the quads no longer stand
    // where the formula says.
    return layerSize.equals(other.layerSize) && mapTileSize.equals(other.mapTileSize) &&
           orientation == other.orientation && contentScaleFactor == other.contentScaleFactor;
}

TMXLayer::QuadPlacement TMXLayer::currentPlacement() const {
    return QuadPlacement{_layerSize, _mapTileSize, _layerOrientation, _contentScaleFactor};
}

namespace {

// Whole numbers from lo to hi within 0 ... last; empty when first > last.
std::pair<long, long> cellSpan(double lo, double hi, long last) {
    // Written as a negation so that NaN bounds also give the empty span. Clamping happens before
    // the conversion to long: 2.3 to 6.8 with last 5 gives cells 3 to 5.
    if (!(lo <= hi)) return {1, 0};
    const double first = std::max(0.0, std::ceil(lo));
    const double end = std::min(double(last), std::floor(hi));
    if (first > end) return {1, 0};
    return {long(first), long(end)};
}

}  // namespace

// Finds the runs of quads the view can reach. False means that this cannot be worked out and no
// run should be relied on; true with no runs means that nothing is in view. The runs come out
// ascending and without overlap, which coversViewport depends on.
bool TMXLayer::visibleQuadRanges(const Mat4& transform, std::vector<TextureAtlas::QuadRange>* ranges) const {
    ranges->clear();
    const TextureAtlas* atlas = getTextureAtlas();
    // Quads placed at their cells, one per entry of the index array, flat.
    if (!atlas || !_tileSet || _useAutomaticVertexZ || _vertexZvalue != 0) return false;
    // A quad is found through the index array entry at the same position, so different lengths
    // would make the runs point at the wrong quads.
    if (static_cast<ssize_t>(_atlasIndexArray.size()) != atlas->getTotalQuads()) return false;
    if (!(_placement == currentPlacement())) return false;
    const double scale = _contentScaleFactor;
    const double w = _mapTileSize.width / scale, h = _mapTileSize.height / scale;
    const long width = long(_layerSize.width), height = long(_layerSize.height);
    // The negated comparisons also turn away NaN sizes, and a zero width would otherwise be
    // divided by below.
    if (!(w > 0.0) || !(h > 0.0) || !(scale > 0.0) || width <= 0 || height <= 0) return false;

    Rect view;
    const Mat4 projection = Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION);
    if (!tmx::visiblePlaneRect(projection * transform, &view)) return false;
    // A tile lies within its size (turned or not) above and right of its
    // cell's position: the window grows by that and a cell, for rounding
    // and the half-cell shifts of hexagonal columns.
    const double tile = std::max(_tileSet->_tileSize.width, _tileSet->_tileSize.height) / scale;
    // With a scale of 1, sheet tiles of 32 by 64 and cells of 32 by 32, the margin is 64 + 32 = 96
    // points on each side.
    const double margin = tile + std::max(w, h);
    const double left = double(view.getMinX()) - margin, right = double(view.getMaxX()) + margin;
    const double bottom = double(view.getMinY()) - margin, top = double(view.getMaxY()) + margin;

    // Rows are visited in ascending cell order, so the search resumes where the last run ended and
    // does not start over for each row.
    auto next = _atlasIndexArray.begin();
    auto addCells = [&](long firstCell, long endCell) {
        next = std::lower_bound(next, _atlasIndexArray.end(), firstCell);
        const auto end = std::lower_bound(next, _atlasIndexArray.end(), endCell);
        if (end == next) return;
        const ssize_t start = next - _atlasIndexArray.begin(), count = end - next;
        // Runs that touch in the atlas become one, even when empty cells lie between them in the
        // map. Quads 12 to 17 of one row and 18 to 20 of the next become a single run of 9
        // starting at 12.
        if (!ranges->empty() && ranges->back().first + ranges->back().second == start) {
            ranges->back().second += count;
        } else {
            ranges->emplace_back(start, count);
        }
        next = end;
    };
    for (long y = 0; y < height; ++y) {
        // The cell position along a row: x' = a x + b, y' = c x + d, from
        // the row's first cell where the quads put it.
        double a = w, c = 0;
        switch (_layerOrientation) {
            case TMXOrientationOrtho:
            case TMXOrientationStaggered:
                break;
            case TMXOrientationHex:
                a = w * 0.75;
                break;
            case TMXOrientationIso:
                a = w / 2;
                c = -h / 2;
                break;
            default:
                return false;
        }
        // Asking getPositionAt for the row's start brings in the half-tile shift of odd rows in
        // staggered maps.
        const Vec2 rowStart = getPositionAt(Vec2(0, float(y)));
        const double b = rowStart.x, d = rowStart.y;
        // Solves left <= a x + b <= right for x. With a = 32, b = 16, left = 100 and right = 300
        // that is 2.625 to 8.875, so cells 3 to 8.
        double lo = (left - b) / a, hi = (right - b) / a;
        // Without a slope the whole row has one height and is kept or skipped as a whole.
        if (c == 0.0) {
            if (d < bottom || d > top) continue;
        } else {
            // c is negative, so dividing by it swaps the bounds: the top edge limits x from below
            // and the bottom edge from above. With c = -16, d = 100, top = 52 and bottom = -12, x
            // runs from 3 to 7.
            lo = std::max(lo, (top - d) / c);
            hi = std::min(hi, (bottom - d) / c);
        }
        const auto [first, last] = cellSpan(lo, hi, width - 1);
        if (first <= last) addCells(y * width + first, y * width + last + 1);
    }
    // Tile sprites may have been moved anywhere: their quads are always drawn.
    std::vector<ssize_t> sprites;
    for (const Sprite* sprite : getDescendants()) {
        const ssize_t index = sprite->getAtlasIndex();
        if (index >= 0 && index < atlas->getTotalQuads()) sprites.push_back(index);
    }
    if (!sprites.empty()) {
        for (const ssize_t index : sprites) ranges->emplace_back(index, 1);
        std::sort(ranges->begin(), ranges->end());
        // Merges the sorted runs in place; `kept` is the last finished one. A sprite's quad may
        // already lie inside a run and must not be drawn twice. Runs (0, 5), (3, 1), (5, 2), (9,
        // 1) become (0, 7), (9, 1).
        size_t kept = 0;
        for (size_t i = 1; i < ranges->size(); ++i) {
            auto& last = (*ranges)[kept];
            const auto& range = (*ranges)[i];
            if (range.first <= last.first + last.second) {
                last.second = std::max(last.second, range.first + range.second - last.first);
            } else {
                (*ranges)[++kept] = range;
            }
        }
        ranges->resize(kept + 1);
    }
    return true;
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    TextureAtlas* atlas = getTextureAtlas();
    if (!atlas || atlas->getTotalQuads() == 0) return;
    // Children bring their quads in the atlas up to date first, since coversViewport reads those
    // quads below.
    for (Node* child : _children) child->updateTransform();
    // Tile sprites are children and may be tinted; the other quads carry
    // the layer's opacity.
    const bool plainQuads = _opacity == 255 && _children.empty();
    const tmx::TileLook look = tmx::tileLook(getGLProgram(), _blendFunc, getTexture(), plainQuads);
    _batchCommand.init(_globalZOrder, look.program, look.blend, atlas, transform);
    if (visibleQuadRanges(transform, &_drawnRanges)) {
        _batchCommand.setQuadRanges(_drawnRanges);
        // Has to follow visibleQuadRanges, because coversViewport looks quads up in the
        // _drawnRanges it has just filled. The test of the look comes first and saves the costlier
        // walk over the cells when blending rules it out.
        _batchCommand.setCoversViewport(tmx::overwritesPixels(look) && coversViewport(transform));
    }
    renderer->addCommand(&_batchCommand, this);
}

bool TMXLayer::coversViewport(const Mat4& transform) const {
    // quadsCoverViewport assumes the plain grid of an orthogonal layer, so other orientations
    // answer false and are simply drawn as not covering.
    if (_layerOrientation != TMXOrientationOrtho || !(_contentScaleFactor > 0.0f)) return false;
    const V3F_C4B_T2F_Quad* quads = getTextureAtlas()->getQuads();
    const long width = long(_layerSize.width);
    // A cell's quad: found through the atlas order, if a run drawn this
    // frame holds it.
    auto quadAt = [&](long x, long y) -> const V3F_C4B_T2F_Quad* {
        const long cell = x + y * width;
        const auto found = std::lower_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), cell);
        if (found == _atlasIndexArray.end() || *found != cell) return nullptr;
        const ssize_t index = found - _atlasIndexArray.begin();
        // Finds the first run that starts past the quad; the run before it is the sole one that
        // can hold it. With runs (0, 5) and (9, 3), index 10 lies in the second, while index 6
        // falls in the gap and gives null.
        const auto after = std::upper_bound(
            _drawnRanges.begin(), _drawnRanges.end(), index,
            [](ssize_t value, const TextureAtlas::QuadRange& range) { return value < range.first; });
        if (after == _drawnRanges.begin() || index >= std::prev(after)->first + std::prev(after)->second) return nullptr;
        return &quads[index];
    };
    const Size cell(_mapTileSize.width / _contentScaleFactor, _mapTileSize.height / _contentScaleFactor);
    const Mat4 projection = Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION);
    return tmx::quadsCoverViewport(projection * transform, cell, width, long(_layerSize.height), quadAt);
}

std::string TMXLayer::getDescription() const {
    return StringUtils::format("<TMXLayer | tag = %d, size = %d,%d>", getTag(),
                               static_cast<int>(_mapTileSize.width), static_cast<int>(_mapTileSize.height));
}

// Deliberately empty override: children come from getTileAt, which ties each sprite to an existing
// quad and a cell number. A node added here would have neither.
void TMXLayer::addChild(Node*, int, int) {}

// Removing a tile sprite also empties its cell. The atlas index leads to the cell number, so it is
// read before the base class detaches the sprite. Nodes that are not sprites of this layer are
// ignored.
void TMXLayer::removeChild(Node* node, bool cleanup) {
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (!sprite || sprite->getParent() != this) return;
    const ssize_t index = sprite->getAtlasIndex();
    if (_tiles && index >= 0 && index < static_cast<ssize_t>(_atlasIndexArray.size())) {
        // setTiles may have set a smaller cell count since the quad was placed, so the entry is
        // checked against it before the write.
        if (_atlasIndexArray[index] < _tileCount) _tiles[_atlasIndexArray[index]] = 0;
        _atlasIndexArray.erase(_atlasIndexArray.begin() + index);
    }
    SpriteBatchNode::removeChild(sprite, cleanup);
}

}  // namespace ge

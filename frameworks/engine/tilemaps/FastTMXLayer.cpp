#include "tilemaps/FastTMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "core/math/AffineTransform.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Primitive.h"
#include "renderer/QuadIndices.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"
#include "scene/Sprite.h"
#include "tilemaps/TMXCommon.h"

namespace ge::experimental {

namespace {

constexpr int kVertexSize = static_cast<int>(sizeof(V3F_C4B_T2F));
static_assert(sizeof(V3F_C4B_T2F) == 24);

float contentScale() { return Director::getInstance()->getContentScaleFactor(); }

// Turns a flat quad clockwise (y up) by `degrees` about its centre.
void turnAboutCentre(V3F_C4B_T2F_Quad& quad, float degrees) {
    if (degrees == 0.0f) return;
    const float radians = -degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    const float cx = (quad.bl.vertices.x + quad.tr.vertices.x) / 2;
    const float cy = (quad.bl.vertices.y + quad.tr.vertices.y) / 2;
    for (V3F_C4B_T2F* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
        const float dx = corner->vertices.x - cx, dy = corner->vertices.y - cy;
        corner->vertices.x = cx + dx * c - dy * s;
        corner->vertices.y = cy + dx * s + dy * c;
    }
}

// A cell bound in 0 .. limit; NaN counts as 0.
int cellBound(double value, int limit) {
    if (!(value > 0.0)) return 0;
    return value < double(limit) ? static_cast<int>(value) : limit;
}

// A side of the layer in cells; 0 for one no GID array can hold (the size
// is a plain field that scripts may set).
int cellSide(float side) { return cellBound(side, int(TMXMapInfo::kMaxLayerCells)); }

}  // namespace

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    return createWith<TMXLayer>(&TMXLayer::initWithTilesetInfo, tilesetInfo, layerInfo, mapInfo);
}

TMXLayer::TMXLayer() = default;

TMXLayer::~TMXLayer() { std::free(_tiles); }

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (!layerInfo || !mapInfo) {
        log("ge: FastTMXLayer: no layer record or map information");
        return false;
    }
    long drawn = 0;
    if (!tmx::layerTilesFit(*layerInfo, tilesetInfo, mapInfo->getTileSize(), "FastTMXLayer", &drawn)) return false;
    if (tilesetInfo) {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        _texture = cache ? cache->addImage(tilesetInfo->_sourceImage) : nullptr;
    }
    _layerName = layerInfo->_name;
    _layerSize = layerInfo->_layerSize;
    const double cells = double(_layerSize.width) * double(_layerSize.height);
    if (layerInfo->_tiles && cells >= 1.0 && cells <= double(TMXMapInfo::kMaxLayerCells)) {
        _tileCount = static_cast<long>(cells);
        if (layerInfo->_ownTiles) {
            // The layer frees the array from now on.
            _tiles = layerInfo->_tiles;
            layerInfo->_ownTiles = false;
        } else {
            // Another layer owns the record's array already: keep a copy,
            // so that each array is freed once.
            _tiles = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(_tileCount)));
            if (!_tiles) return false;
            std::memcpy(_tiles, layerInfo->_tiles, sizeof(uint32_t) * size_t(_tileCount));
        }
    }
    _tilesChecked = false;
    _dirty = true;
    setOpacity(layerInfo->_opacity);
    _properties = layerInfo->getProperties();
    _tileSet = tilesetInfo;
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    const float scale = contentScale();
    const Vec2 position = tmx::layerPosition(*layerInfo, _layerOrientation, _mapTileSize);
    setPosition(position.x / scale, position.y / scale);
    setContentSize(tmx::layerContentSize(_layerOrientation, _layerSize, _mapTileSize, scale));

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

void TMXLayer::setupTiles() {
    if (_texture && _tileSet) {
        _tileSet->_imageSize = Size(static_cast<float>(_texture->getPixelsWide()),
                                    static_cast<float>(_texture->getPixelsHigh()));
        _texture->setAliasTexParameters();
    }
    const tmx::VertexZSetting vertexZ = tmx::readVertexZ(this, _properties);
    if (vertexZ.automatic) {
        _useAutomaticVertexZ = true;
    } else if (_properties.count("ge_vertexz")) {
        _vertexZvalue = vertexZ.value;
    }
    markTilesChanged();
}

void TMXLayer::setLayerSize(const Size& size) {
    _layerSize = size;
    markTilesChanged();
}

void TMXLayer::setMapTileSize(const Size& size) {
    // Cells are placed by it: the window is built again.
    _mapTileSize = size;
    markTilesChanged();
}

void TMXLayer::setLayerOrientation(int orientation) {
    _layerOrientation = orientation;
    markTilesChanged();
}

void TMXLayer::setTileSet(TMXTilesetInfo* info) {
    _tileSet = info;
    markTilesChanged();
}

bool TMXLayer::canDraw() const { return _tiles && _tileSet && _texture; }

long TMXLayer::cellIndex(const Vec2& pos) const {
    return tmx::cellIndex(pos, _layerSize, _tiles ? _tileCount : 0, "FastTMXLayer");
}

void TMXLayer::markTilesChanged() {
    _tilesChecked = false;
    _dirty = true;
}

void TMXLayer::markCellChanged(long cell) {
    // A cell outside the built window is built when the window reaches it.
    const int width = cellSide(_layerSize.width);
    if (width > 0 && _indexedWindow.contains(cell % width, cell / width)) _dirty = true;
}

int TMXLayer::vertexZForPos(int x, int y) const {
    if (!_useAutomaticVertexZ) return _vertexZvalue;
    switch (_layerOrientation) {
        case TMXOrientationOrtho:
            return -(cellSide(_layerSize.height) - y);
        case TMXOrientationIso:
            return -(cellSide(_layerSize.width) + cellSide(_layerSize.height) - (x + y));
        default:
            return 0;
    }
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos) const {
    // The placement the sprite-batch layer draws (tileToNodeTransform only
    // finds the cells near a rectangle).
    return tmx::cellPosition(pos, _layerOrientation, _layerSize, _mapTileSize, contentScale());
}

Mat4 TMXLayer::tileToNodeTransform() const {
    // Of the layer as it is now: the size and tile size are plain fields.
    const float scale = contentScale();
    const float w = _mapTileSize.width / scale, h = _mapTileSize.height / scale;
    // Cell (0, 0) where the quads put it; the steps below from there.
    const Vec2 first = getPositionAt(Vec2::ZERO);
    switch (_layerOrientation) {
        case TMXOrientationOrtho:
            return Mat4(w, 0, 0, first.x, 0, -h, 0, first.y, 0, 0, 1, 0, 0, 0, 0, 1);
        case TMXOrientationIso:
            return Mat4(w / 2, -w / 2, 0, first.x, -h / 2, -h / 2, 0, first.y, 0, 0, 1, 0, 0, 0, 0, 1);
        case TMXOrientationHex:
            // Columns three quarters of a tile apart; odd columns also sit
            // half a tile lower, which no matrix holds (cellWindowFor reaches
            // that far).
            return Mat4(w * 0.75f, 0, 0, first.x, 0, -h, 0, first.y, 0, 0, 1, 0, 0, 0, 0, 1);
        case TMXOrientationStaggered:
            // Rows half a tile apart; odd rows also move right by half a
            // tile, which no matrix holds (cellWindowFor reaches that far).
            return Mat4(w, 0, 0, first.x, 0, -h / 2, 0, first.y, 0, 0, 1, 0, 0, 0, 0, 1);
        default:
            return Mat4();
    }
}

// ------------------------------------------------------------------ quads

bool TMXLayer::drawnGID(uint32_t gid) const {
    // A tile of a lower sheet has no place in this layer's texture; one past
    // the sheet's cells has no picture at all.
    return gid != 0 && (gid & GID_MASK) >= _tileSet->_firstGid && _tileSet->holdsGID(gid);
}

void TMXLayer::logTilesPastSheet() {
    _tilesChecked = true;
    if (_pastSheetLogged || !canDraw()) return;
    const long cells = std::min(_tileCount, long(cellSide(_layerSize.width)) * long(cellSide(_layerSize.height)));
    long pastSheet = 0;
    for (long cell = 0; cell < cells; ++cell) {
        const uint32_t gid = _tiles[cell];
        if (gid != 0 && (gid & GID_MASK) >= _tileSet->_firstGid && !_tileSet->holdsGID(gid)) ++pastSheet;
    }
    if (pastSheet > 0) {
        _pastSheetLogged = true;
        log("ge: FastTMXLayer: layer '%s' has %ld tiles past its tile sheet; they are not drawn", _layerName.c_str(),
            pastSheet);
    }
}

void TMXLayer::fillQuad(V3F_C4B_T2F_Quad& quad, int x, int y, uint32_t gid) const {
    const float scale = contentScale();
    const Size tileSize(_tileSet->_tileSize.width / scale, _tileSet->_tileSize.height / scale);
    const Size& textureSize = _tileSet->_imageSize;
    const Vec2 p = getPositionAt(Vec2(float(x), float(y)));
    float x0 = p.x, y0 = p.y;
    float x1 = p.x + tileSize.width, y1 = p.y + tileSize.height;
    // In a hexagonal map the diagonal bit turns the tile (below) instead.
    const bool hexagonal = _layerOrientation == TMXOrientationHex;
    const bool diagonal = !hexagonal && (gid & GID_FLIP_DIAGONAL) != 0;
    if (diagonal) {
        x1 = p.x + tileSize.height;
        y1 = p.y + tileSize.width;
    }
    if (gid & GID_FLIP_HORIZONTAL) std::swap(x0, x1);
    if (gid & GID_FLIP_VERTICAL) std::swap(y0, y1);

    const float vz = static_cast<float>(vertexZForPos(x, y));
    if (!diagonal) {
        quad.bl.vertices = Vec3(x0, y1, vz);
        quad.br.vertices = Vec3(x1, y1, vz);
        quad.tl.vertices = Vec3(x0, y0, vz);
        quad.tr.vertices = Vec3(x1, y0, vz);
    } else {
        quad.bl.vertices = Vec3(x0, y1, vz);
        quad.br.vertices = Vec3(x0, y0, vz);
        quad.tl.vertices = Vec3(x1, y1, vz);
        quad.tr.vertices = Vec3(x1, y0, vz);
    }
    if (hexagonal) turnAboutCentre(quad, tmx::hexagonalTurn(gid));
    const Rect rect = _tileSet->getRectForGID(gid);
    const float s0 = rect.origin.x / textureSize.width;
    const float s1 = s0 + rect.size.width / textureSize.width;
    const float t0 = rect.origin.y / textureSize.height;
    const float t1 = t0 + rect.size.height / textureSize.height;
    quad.bl.texCoords = Tex2F{s0, t0};
    quad.br.texCoords = Tex2F{s1, t0};
    quad.tl.texCoords = Tex2F{s0, t1};
    quad.tr.texCoords = Tex2F{s1, t1};
    const Color4B white(255, 255, 255, 255);
    quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = white;
}

void TMXLayer::buildWindow(const CellWindow& window) {
    _windowQuads.clear();
    _windowQuadIndex.clear();
    _zQuads.clear();
    const Size& textureSize = _tileSet->_imageSize;
    const int width = cellSide(_layerSize.width);
    const int columns = window.xEnd - window.xBegin, rows = window.yEnd - window.yBegin;
    if (!(textureSize.width > 0.0f) || !(textureSize.height > 0.0f) || columns <= 0 || rows <= 0) return;
    _windowQuadIndex.assign(size_t(columns) * size_t(rows), -1);

    // A window draws at most the tiles a layer takes (tiles set later
    // included); without 32-bit indices, the first quads 16-bit indices reach.
    const bool canWiden = Configuration::getInstance()->checkForGLExtension("GL_OES_element_index_uint");
    const int limit = canWiden ? int(tmx::kMaxLayerTiles) : kMaxShortIndexQuads;
    // Only cells the GID array holds: the layer size is a plain field that
    // scripts may change.
    auto forEachDrawnCell = [&](auto&& visit) {
        int taken = 0;
        for (int y = window.yBegin; y < window.yEnd; ++y) {
            for (int x = window.xBegin; x < window.xEnd; ++x) {
                const long cell = long(x) + long(y) * width;
                if (cell >= _tileCount) return;
                const uint32_t gid = _tiles[cell];
                if (!drawnGID(gid)) continue;
                if (taken++ == limit) {
                    if (!_quadCapLogged) {
                        _quadCapLogged = true;
                        if (canWiden) {
                            log("ge: FastTMXLayer: layer '%s' shows more than %d tiles; only the first %d are drawn",
                                _layerName.c_str(), limit, limit);
                        } else {
                            log("ge: FastTMXLayer: layer '%s' shows more than %d tiles; without 32-bit indices only "
                                "the first %d are drawn",
                                _layerName.c_str(), limit, limit);
                        }
                    }
                    return;
                }
                visit(x, y, gid);
            }
        }
    };
    // Quads are grouped by vertex z, each z one range of slots.
    forEachDrawnCell([&](int x, int y, uint32_t) { ++_zQuads[vertexZForPos(x, y)].second; });
    int start = 0;
    for (auto& [z, range] : _zQuads) {
        range.first = start;
        start += range.second;
    }
    _windowQuads.resize(size_t(start));
    std::unordered_map<int, int> nextSlot;
    for (const auto& [z, range] : _zQuads) nextSlot[z] = range.first;
    forEachDrawnCell([&](int x, int y, uint32_t gid) {
        const int slot = nextSlot[vertexZForPos(x, y)]++;
        _windowQuadIndex[size_t(y - window.yBegin) * size_t(columns) + size_t(x - window.xBegin)] = slot;
        fillQuad(_windowQuads[size_t(slot)], x, y, gid);
    });
}

bool TMXLayer::wideIndices() const { return _windowQuads.size() > size_t(kMaxShortIndexQuads); }

bool TMXLayer::updateBuffers() {
    const int quads = static_cast<int>(_windowQuads.size());
    if (quads == 0) return true;
    // Room for a little more than this window, so that scrolling seldom
    // makes the buffers again.
    const int room = quads + quads / 4 + 16;
    if (!_vertexBuffer || _vertexBuffer->getVertexNumber() < quads * 4) {
        _vertexBuffer = VertexBuffer::create(kVertexSize, room * 4);
        if (!_vertexBuffer) return false;
        if (!_vData) _vData = VertexData::create();
        _vData->setStream(_vertexBuffer.get(), VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3));
        _vData->setStream(_vertexBuffer.get(),
                          VertexStreamAttribute(12, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4, true));
        _vData->setStream(_vertexBuffer.get(),
                          VertexStreamAttribute(16, GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_FLOAT, 2));
    }
    _vertexBuffer->updateVertices(_windowQuads.data(), quads * 4, 0);

    // Every slot draws the same two triangles of its own four vertices, so
    // the index buffer is written only when it grows.
    const auto type = wideIndices() ? IndexBuffer::IndexType::INDEX_TYPE_UINT_32
                                    : IndexBuffer::IndexType::INDEX_TYPE_SHORT_16;
    if (_indexBuffer && _indexBuffer->getIndexType() == type && _indexBuffer->getIndexNumber() >= quads * 6) {
        return true;
    }
    const int slots = type == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16 ? std::min(room, kMaxShortIndexQuads) : room;
    // Primitives draw from the buffer they were made with.
    _primitives.clear();
    _indexBuffer = IndexBuffer::create(type, slots * 6);
    if (!_indexBuffer) return false;
    auto upload = [&](auto index) {
        std::vector<decltype(index)> indices(size_t(slots) * 6);
        writeQuadIndices(indices.data(), size_t(slots));
        _indexBuffer->updateIndices(indices.data(), slots * 6, 0);
    };
    if (type == IndexBuffer::IndexType::INDEX_TYPE_UINT_32) {
        upload(uint32_t{});
    } else {
        upload(uint16_t{});
    }
    return true;
}

// --------------------------------------------------------------- culling

bool TMXLayer::CellWindow::operator==(const CellWindow& other) const {
    return xBegin == other.xBegin && xEnd == other.xEnd && yBegin == other.yBegin && yEnd == other.yEnd;
}

TMXLayer::CellWindow TMXLayer::cellWindowFor(const Rect& culledRect) const {
    const float scale = contentScale();
    // A tile is drawn from its cell's corner rightwards and upwards, so one
    // bigger than the cell reaches into the cells right of and above its
    // own: the view grows left and down by that overhang, and only by it.
    // The larger side serves both ways, as a diagonal flip swaps them.
    const float largest = std::max(_tileSet->_tileSize.width, _tileSet->_tileSize.height) / scale;
    const float w = _mapTileSize.width / scale, h = _mapTileSize.height / scale;
    float overX = 0.0f, overY = 0.0f;
    if (_layerOrientation == TMXOrientationOrtho || _layerOrientation == TMXOrientationIso) {
        overX = std::max(0.0f, largest - w);
        overY = std::max(0.0f, largest - h);
    } else if (_layerOrientation == TMXOrientationStaggered) {
        // Rows are half a tile apart, and odd rows sit half a tile right.
        overX = std::max(0.0f, largest - w) + w / 2;
        overY = std::max(0.0f, largest - h / 2);
    }
    // A hexagonal map's tile may be turned about its centre: it then
    // reaches up to a quarter of its larger side past its own box, either
    // way. Columns are three quarters of a tile apart, and odd columns sit
    // half a tile below where the matrix puts them: the view grows up by that.
    float reach = 0.0f, reachUp = 0.0f;
    if (_layerOrientation == TMXOrientationHex) {
        reach = largest / 4;
        reachUp = reach + h / 2;
        overX = std::max(0.0f, largest - w * 0.75f) + reach;
        overY = std::max(0.0f, largest - h) + reach;
    }
    const Rect grown(culledRect.origin.x - overX, culledRect.origin.y - overY, culledRect.size.width + overX + reach,
                     culledRect.size.height + overY + reachUp);
    Rect cells = RectApplyTransform(grown, tileToNodeTransform().getInversed());
    cells.origin.y += 1;
    cells.size.width = std::ceil(cells.origin.x + cells.size.width) - std::floor(cells.origin.x);
    cells.size.height = std::ceil(cells.origin.y + cells.size.height) - std::floor(cells.origin.y);
    cells.origin.x = std::floor(cells.origin.x);
    cells.origin.y = std::floor(cells.origin.y);

    // Bounded by the cells the GID array holds, whatever the layer size: a
    // script may set that to anything, and the window is allocated whole.
    const int layerWidth = cellSide(_layerSize.width);
    const long held = _tiles ? _tileCount : 0;
    const int width = int(std::min<long>(layerWidth, held));
    const int height =
        layerWidth > 0 ? int(std::min<long>(cellSide(_layerSize.height), (held + layerWidth - 1) / layerWidth)) : 0;
    // Bounds in double: a NaN or huge rectangle (a degenerate transform) gives
    // an empty or whole range, never an out-of-range conversion.
    CellWindow window;
    window.yBegin = cellBound(double(cells.origin.y), height);
    window.yEnd = cellBound(double(cells.origin.y) + cells.size.height, height);
    window.xBegin = cellBound(double(cells.origin.x), width);
    window.xEnd = cellBound(double(cells.origin.x) + cells.size.width, width);
    return window;
}

void TMXLayer::updatePrimitives() {
    // A z without visible cells draws nothing, not the range it had before.
    for (const auto& [z, primitive] : _primitives) {
        if (primitive && !_zQuads.count(z)) primitive->setCount(0);
    }
    if (!_indexBuffer || !_vData) return;
    for (const auto& [z, range] : _zQuads) {
        RefPtr<Primitive>& primitive = _primitives[z];
        if (!primitive) primitive = Primitive::create(_vData.get(), _indexBuffer.get(), GL_TRIANGLES);
        if (!primitive) continue;
        primitive->setStart(range.first * 6);
        primitive->setCount(range.second * 6);
    }
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!canDraw()) return;
    if (!_tilesChecked) logTilesPastSheet();
    if (flags != 0 || _dirty) {
        const Size& winSize = Director::getInstance()->getWinSize();
        const Rect screen(0, 0, winSize.width, winSize.height);
        const CellWindow window = cellWindowFor(RectApplyTransform(screen, transform.getInversed()));
        // Scrolling within the same cells changes only the transform: the
        // buffers stay as they are.
        if (_dirty || !(window == _indexedWindow)) {
            buildWindow(window);
            if (!updateBuffers()) _zQuads.clear();
            updatePrimitives();
            _indexedWindow = window;
            _dirty = false;
        }
    }
    if (_renderCommands.size() < _primitives.size()) _renderCommands.resize(_primitives.size());
    // Images load with their colours premultiplied by alpha: blending them
    // as straight alpha again would darken every translucent texel.
    const BlendFunc blend =
        _texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // The quads' colours are always opaque white.
    const tmx::TileLook look = tmx::tileLook(getGLProgram(), blend, _texture.get(), true);
    GLProgramState* programState = look.program == getGLProgram()
                                       ? getGLProgramState()
                                       : GLProgramState::getOrCreateWithGLProgram(look.program);
    size_t next = 0;
    for (const auto& [z, primitive] : _primitives) {
        if (!primitive || primitive->getCount() <= 0) continue;
        PrimitiveCommand& command = _renderCommands[next++];
        command.init(static_cast<float>(z), _texture->getName(), programState, look.blend, primitive.get(),
                     transform);
        // Only flat quads cover: those of z 0.
        if (z == 0 && tmx::overwritesPixels(look)) command.setCoversViewport(coversViewport(transform));
        renderer->addCommand(&command, this);
    }
}

bool TMXLayer::coversViewport(const Mat4& transform) const {
    if (_layerOrientation != TMXOrientationOrtho) return false;
    const long width = cellSide(_layerSize.width);
    // A cell's quad, if this frame draws it.
    auto quadAt = [&](long x, long y) -> const V3F_C4B_T2F_Quad* {
        const int quad = windowQuadAt(x, y);
        return quad >= 0 ? &_windowQuads[size_t(quad)] : nullptr;
    };
    const float scale = contentScale();
    const Size cell(_mapTileSize.width / scale, _mapTileSize.height / scale);
    const Mat4 projection = Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION);
    return tmx::quadsCoverViewport(projection * transform, cell, width, cellSide(_layerSize.height), quadAt);
}

int TMXLayer::windowQuadAt(long x, long y) const {
    const CellWindow& window = _indexedWindow;
    if (!window.contains(x, y)) return -1;
    const size_t at = size_t(y - window.yBegin) * size_t(window.xEnd - window.xBegin) + size_t(x - window.xBegin);
    return at < _windowQuadIndex.size() ? _windowQuadIndex[at] : -1;
}

std::vector<uint32_t> TMXLayer::visibleIndices() const {
    size_t drawn = 0;
    for (const auto& [z, range] : _zQuads) drawn += size_t(range.second);
    std::vector<uint32_t> result(drawn * 6);
    writeQuadIndices(result.data(), drawn);
    return result;
}

std::vector<TMXLayer::ZRange> TMXLayer::drawnRanges() const {
    std::vector<ZRange> result;
    for (const auto& [z, primitive] : _primitives) {
        if (primitive) result.push_back(ZRange{z, primitive->getStart(), primitive->getCount()});
    }
    return result;
}

int TMXLayer::getTileQuadIndex(const Vec2& pos) const {
    const long cell = cellIndex(pos);
    const int width = cellSide(_layerSize.width);
    if (cell < 0 || width <= 0) return -1;
    return windowQuadAt(cell % width, cell / width);
}

// ----------------------------------------------------------------- tiles

uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, uint32_t* flags) const {
    const long cell = cellIndex(pos);
    uint32_t tile = cell >= 0 ? _tiles[cell] : 0;
    if (cell >= 0 && (tile & GID_MASK) == 0) {
        auto found = _spriteContainer.find(static_cast<int>(cell));
        tile = found != _spriteContainer.end() && tileSpriteAt(found->first) ? found->second.second : 0;
    }
    if (flags) *flags = tile & GID_FLAGS_MASK;
    return tile & GID_MASK;
}

Sprite* TMXLayer::getTileAt(const Vec2& pos) {
    const uint32_t gid = getTileGIDAt(pos);
    if (gid == 0) return nullptr;
    const auto index = static_cast<int>(cellIndex(pos));
    if (Sprite* sprite = tileSpriteAt(index)) return sprite;
    // A tile of a lower sheet (or a layer without a sheet) has no image here.
    if (!_texture || !_tileSet || gid < _tileSet->_firstGid) return nullptr;
    const Rect rect = tmx::tileRectInPoints(*_tileSet, gid, contentScale());
    Sprite* tile = Sprite::createWithTexture(_texture.get(), rect, false);
    if (!tile) return nullptr;
    // The sprite draws the tile as its quad did, flips and turn included,
    // and the layer still answers the tile's flags for the cell.
    const uint32_t tileAndFlags = _tiles[index];
    setupTileSprite(tile, pos, tileAndFlags);
    tile->setTag(index);
    addChild(tile, index, index);
    _spriteContainer[index] = {tile, tileAndFlags};
    _tiles[index] = 0;
    markCellChanged(index);
    return tile;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos, uint32_t flags) {
    const long cell = cellIndex(pos);
    if (cell < 0) return;
    gid &= GID_MASK;
    flags &= GID_FLAGS_MASK;
    uint32_t currentFlags = 0;
    const uint32_t current = getTileGIDAt(pos, &currentFlags);
    if (current == gid && currentFlags == flags) return;
    if (gid == 0) {
        removeTileAt(pos);
        return;
    }
    const auto index = static_cast<int>(cell);
    auto found = _spriteContainer.find(index);
    Sprite* sprite = tileSpriteAt(index);
    if (current != 0 && sprite) {
        if (_tileSet) {
            const Rect rect = tmx::tileRectInPoints(*_tileSet, gid, contentScale());
            sprite->setTextureRect(rect, false, rect.size);
        }
        reorderChild(sprite, index);
        // Set up whatever the new flags: flags 0 clears the flips and turn
        // the sprite drew before.
        setupTileSprite(sprite, pos, gid | flags);
        found->second.second = gid | flags;
        return;
    }
    if (_tiles[cell] != (gid | flags)) {
        _tiles[cell] = gid | flags;
        markCellChanged(cell);
    }
}

void TMXLayer::removeTileAt(const Vec2& pos) {
    if (getTileGIDAt(pos) == 0) return;
    const auto index = static_cast<int>(cellIndex(pos));
    if (_tiles[index] != 0) {
        _tiles[index] = 0;
        markCellChanged(index);
    }
    if (Sprite* sprite = tileSpriteAt(index)) removeChild(sprite, true);
    _spriteContainer.erase(index);
}

void TMXLayer::removeChild(Node* child, bool cleanup) {
    if (child) {
        // Found by its tag, or by itself where the game changed the tag.
        auto found = _spriteContainer.find(child->getTag());
        if (found == _spriteContainer.end() || found->second.first.get() != child) {
            found = std::find_if(_spriteContainer.begin(), _spriteContainer.end(),
                                 [child](const auto& entry) { return entry.second.first.get() == child; });
        }
        if (found != _spriteContainer.end()) _spriteContainer.erase(found);
    }
    Node::removeChild(child, cleanup);
}

Sprite* TMXLayer::tileSpriteAt(int index) const {
    auto found = _spriteContainer.find(index);
    if (found == _spriteContainer.end()) return nullptr;
    Sprite* sprite = found->second.first.get();
    return sprite && sprite->getParent() == this ? sprite : nullptr;
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid) {
    if (!sprite) return;
    const Vec2 position = getPositionAt(pos);
    sprite->setPosition(position);
    sprite->setPositionZ(static_cast<float>(vertexZForPos(static_cast<int>(pos.x), static_cast<int>(pos.y))));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(getOpacity());
    tmx::applyTileFlips(sprite, position, gid, _layerOrientation);
}

Value TMXLayer::getProperty(const std::string& propertyName) const {
    auto found = _properties.find(propertyName);
    return found != _properties.end() ? found->second : Value();
}

std::string TMXLayer::getDescription() const {
    return StringUtils::format("<FastTMXLayer | tag = %d, size = %d,%d>", getTag(),
                               static_cast<int>(_mapTileSize.width), static_cast<int>(_mapTileSize.height));
}

}  // namespace ge::experimental

#include "tilemaps/TMXCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/DrawnArea.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "tilemaps/TMXXMLParser.h"

namespace ge::tmx {

namespace {

// The points of the node's plane (z = 0) that `mvp` takes to the corners of
// the clip square, as x, y in the plane; false when the plane reaches the
// camera or its horizon shows.
bool clipSquareOnPlane(const Mat4& mvp, double corners[4][2]) {
    // Clip x, y and w of a plane point (x, y) are a 3 x 3 projective map.
    const double h[3][3] = {{mvp.m[0], mvp.m[4], mvp.m[12]},
                            {mvp.m[1], mvp.m[5], mvp.m[13]},
                            {mvp.m[3], mvp.m[7], mvp.m[15]}};
    const double det = h[0][0] * (h[1][1] * h[2][2] - h[1][2] * h[2][1]) -
                       h[0][1] * (h[1][0] * h[2][2] - h[1][2] * h[2][0]) +
                       h[0][2] * (h[1][0] * h[2][1] - h[1][1] * h[2][0]);
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    // The adjugate maps clip back to the plane (up to the factor 1 / det).
    const double inv[3][3] = {{h[1][1] * h[2][2] - h[1][2] * h[2][1], h[0][2] * h[2][1] - h[0][1] * h[2][2],
                               h[0][1] * h[1][2] - h[0][2] * h[1][1]},
                              {h[1][2] * h[2][0] - h[1][0] * h[2][2], h[0][0] * h[2][2] - h[0][2] * h[2][0],
                               h[0][2] * h[1][0] - h[0][0] * h[1][2]},
                              {h[1][0] * h[2][1] - h[1][1] * h[2][0], h[0][1] * h[2][0] - h[0][0] * h[2][1],
                               h[0][0] * h[1][1] - h[0][1] * h[1][0]}};
    int corner = 0;
    for (const double u : {-1.0, 1.0}) {
        for (const double v : {-1.0, 1.0}) {
            const double x = (inv[0][0] * u + inv[0][1] * v + inv[0][2]) / det;
            const double y = (inv[1][0] * u + inv[1][1] * v + inv[1][2]) / det;
            const double w = (inv[2][0] * u + inv[2][1] * v + inv[2][2]) / det;
            // w > 0 at every corner: the whole window shows points in front
            // of the camera, the convex hull of these four.
            if (!(w > 0.0)) return false;
            corners[corner][0] = x / w;
            corners[corner][1] = y / w;
            if (!std::isfinite(corners[corner][0]) || !std::isfinite(corners[corner][1])) return false;
            ++corner;
        }
    }
    return true;
}

// The rectangle a quad fills, when it is flat at z = 0, axis-aligned and
// split along its 1-2 diagonal (vertices 0 and 3, then 1 and 2, opposite
// corners), so that its two triangles fill it.
bool flatRectOf(const V3F_C4B_T2F_Quad& quad, float* minX, float* maxX, float* minY, float* maxY) {
    const Vec3& v0 = quad.bl.vertices;
    const Vec3& v1 = quad.br.vertices;
    const Vec3& v2 = quad.tl.vertices;
    const Vec3& v3 = quad.tr.vertices;
    if (v0.z != 0.0f || v1.z != 0.0f || v2.z != 0.0f || v3.z != 0.0f) return false;
    *minX = std::min(v0.x, v3.x);
    *maxX = std::max(v0.x, v3.x);
    *minY = std::min(v0.y, v3.y);
    *maxY = std::max(v0.y, v3.y);
    // NaN fails every comparison below.
    if (!(*minX < *maxX) || !(*minY < *maxY)) return false;
    const bool crossX = (v1.x == *minX && v2.x == *maxX) || (v1.x == *maxX && v2.x == *minX);
    const bool crossY = (v1.y == *minY && v2.y == *maxY) || (v1.y == *maxY && v2.y == *minY);
    // 1 and 2 take the other two corners: each shares one coordinate with 0.
    const bool otherCorners = (v1.x == v0.x) != (v1.y == v0.y);
    return crossX && crossY && otherCorners;
}

}  // namespace

TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    // A tile is of the sheet with the highest first GID at or below its own
    // (the later of sheets starting at the same GID), as the editor counts.
    struct Owner {
        uint32_t firstGid;
        ssize_t sheet;
        long tiles;
    };
    std::vector<Owner> owners;
    for (ssize_t i = 0; i < static_cast<ssize_t>(tilesets.size()); ++i) {
        if (tilesets.at(i)) owners.push_back({tilesets.at(i)->_firstGid, i, 0});
    }
    std::stable_sort(owners.begin(), owners.end(), [](const Owner& a, const Owner& b) { return a.firstGid < b.firstGid; });
    // Of sheets starting at the same GID the later owns the tiles: the
    // unique pass runs from the end, keeping the last of each run.
    const auto kept = std::unique(owners.rbegin(), owners.rend(),
                                  [](const Owner& a, const Owner& b) { return a.firstGid == b.firstGid; });
    owners.erase(owners.begin(), kept.base());
    long tiles = 0;
    if (layerInfo->_tiles) {
        const double cells = double(layerInfo->_layerSize.width) * double(layerInfo->_layerSize.height);
        const long count = cells >= 1.0 ? static_cast<long>(std::min(cells, double(TMXMapInfo::kMaxLayerCells))) : 0;
        // The GIDs of the last sheet found: a layer's tiles are mostly of
        // one sheet, so the search runs only when a tile leaves them.
        Owner* last = nullptr;
        uint32_t lastFrom = 1, lastTo = 0;
        for (long cell = 0; cell < count; ++cell) {
            const uint32_t gid = layerInfo->_tiles[cell];
            if (gid == 0) continue;
            ++tiles;
            const uint32_t id = gid & GID_MASK;
            if (id >= lastFrom && id < lastTo) {
                ++last->tiles;
                continue;
            }
            auto after = std::upper_bound(owners.begin(), owners.end(), id,
                                          [](uint32_t value, const Owner& owner) { return value < owner.firstGid; });
            if (after == owners.begin()) continue;
            last = &*std::prev(after);
            ++last->tiles;
            lastFrom = last->firstGid;
            lastTo = after == owners.end() ? UINT32_MAX : after->firstGid;
        }
    }
    if (tiles == 0) {
        // A layer the reader gave no tile data (damaged, of an encoding or
        // form not read) was named by the reader's own line.
        if (layerInfo->_tiles) log("ge: Warning: TMX Layer '%s' has no tiles", layerInfo->_name.c_str());
        return nullptr;
    }
    // One sheet's tiles are drawn: the last in the map's order that the
    // layer uses and that is one picture cut in cells (a collection of
    // images has none).
    const Owner* drawn = nullptr;
    for (const Owner& owner : owners) {
        if (owner.tiles > 0 && !tilesets.at(owner.sheet)->_sourceImage.empty() &&
            (!drawn || owner.sheet > drawn->sheet)) {
            drawn = &owner;
        }
    }
    const std::string map =
        mapInfo->getTMXFileName().empty() ? std::string("a tile map text") : "'" + mapInfo->getTMXFileName() + "'";
    if (!drawn) {
        log("ge: TMXFormat: layer '%s' of %s: none of its %ld tiles is of a sheet that is drawn: it is left "
            "out",
            layerInfo->_name.c_str(), map.c_str(), tiles);
        return nullptr;
    }
    TMXTilesetInfo* sheet = tilesets.at(drawn->sheet);
    if (drawn->tiles < tiles) {
        log("ge: TMXFormat: layer '%s' of %s draws only the tiles of sheet '%s': %ld tiles of other sheets are "
            "not drawn",
            layerInfo->_name.c_str(), map.c_str(), sheet->_name.c_str(), tiles - drawn->tiles);
    }
    return sheet;
}

void addVisibleLayers(Node* map, TMXMapInfo* mapInfo, const LayerMaker& makeLayer) {
    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->_visible) continue;
        TMXTilesetInfo* sheet = tilesetForLayer(layerInfo, mapInfo);
        // Without a sheet there is nothing to draw and no texture to draw with.
        if (!sheet) continue;
        Node* child = makeLayer(sheet, layerInfo, mapInfo);
        if (!child) continue;
        map->addChild(child, index, index);
        const Size& childSize = child->getContentSize();
        const Size& current = map->getContentSize();
        map->setContentSize(
            Size(std::max(current.width, childSize.width), std::max(current.height, childSize.height)));
        ++index;
    }
}

Vec2 layerPosition(const TMXLayerInfo& layerInfo, int orientation, const Size& tileSize) {
    const Vec2& cells = layerInfo._offset;
    const float w = tileSize.width, h = tileSize.height;
    Vec2 position;
    switch (orientation) {
        case TMXOrientationOrtho:
            position = Vec2(cells.x * w, -cells.y * h);
            break;
        case TMXOrientationIso:
            position = Vec2(w / 2 * (cells.x - cells.y), h / 2 * (-cells.x - cells.y));
            break;
        case TMXOrientationStaggered: {
            const float shift = static_cast<int>(std::fabs(cells.y)) % 2 == 1 ? w / 2 : 0.0f;
            position = Vec2(cells.x * w + shift, -cells.y * h / 2);
            break;
        }
        default:
            break;
    }
    // The editor's pixel offsets grow downwards.
    return position + Vec2(layerInfo._groupOffset.x, -layerInfo._groupOffset.y);
}

Vec2 cellPosition(const Vec2& cell, int orientation, const Size& layerSize, const Size& mapTileSize,
                  float contentScaleFactor) {
    const float w = mapTileSize.width, h = mapTileSize.height;
    const float lw = layerSize.width, lh = layerSize.height;
    Vec2 position;
    switch (orientation) {
        case TMXOrientationOrtho:
            position = Vec2(cell.x * w, h * (lh - cell.y - 1));
            break;
        case TMXOrientationHex: {
            const float down = static_cast<int>(cell.x) % 2 == 1 ? -h / 2 : 0.0f;
            position = Vec2(cell.x * w * 3 * 0.25f, h * (lh - cell.y - 1) + down);
            break;
        }
        case TMXOrientationIso:
            // The left corner is row height - 1's, the bottom one cell
            // (width - 1, height - 1)'s: both on the box's edges.
            position = Vec2(w / 2 * (lh + cell.x - cell.y - 1), h / 2 * (lw + lh - cell.x - cell.y - 2));
            break;
        case TMXOrientationStaggered: {
            const float right = static_cast<int>(cell.y) % 2 == 1 ? w / 2 : 0.0f;
            position = Vec2(cell.x * w + right, h * (lh - cell.y - 1) / 2);
            break;
        }
        default:
            break;
    }
    return Vec2(position.x / contentScaleFactor, position.y / contentScaleFactor);
}

Size layerContentSize(int orientation, const Size& layerSize, const Size& mapTileSize, float contentScaleFactor) {
    const float w = mapTileSize.width / contentScaleFactor, h = mapTileSize.height / contentScaleFactor;
    if (orientation == TMXOrientationIso) {
        const float halfTiles = (layerSize.width + layerSize.height) / 2;
        return Size(halfTiles * w, halfTiles * h);
    }
    if (orientation == TMXOrientationStaggered && layerSize.height >= 1) {
        // Rows half a tile apart, odd ones half a tile right.
        const float shifted = layerSize.height >= 2 ? w / 2 : 0.0f;
        return Size(layerSize.width * w + shifted, (layerSize.height + 1) * h / 2);
    }
    return Size(layerSize.width * w, layerSize.height * h);
}

bool layerTilesFit(const TMXLayerInfo& layerInfo, const TMXTilesetInfo* sheet, const Size& cellSize,
                   const char* owner, long* drawn) {
    *drawn = 0;
    if (!layerInfo._tiles || !sheet) return true;
    const double cells = double(layerInfo._layerSize.width) * double(layerInfo._layerSize.height);
    if (!(cells >= 1.0)) return true;
    const long count = static_cast<long>(std::min(cells, double(TMXMapInfo::kMaxLayerCells)));
    for (long cell = 0; cell < count; ++cell) {
        const uint32_t gid = layerInfo._tiles[cell];
        if (gid != 0 && (gid & GID_MASK) >= sheet->_firstGid) ++*drawn;
    }
    if (*drawn <= kMaxLayerTiles) {
        // Each tile draws its whole image however small its cell. A frame
        // draws the tiles whose images reach the screen: at any scale they
        // fill at most four screens times the images' overlap (an image's
        // area over a cell's), so a layer larger than the screen is charged
        // that, and a smaller one its tiles.
        const double imageArea = double(sheet->_tileSize.width) * double(sheet->_tileSize.height);
        const double cellArea = double(cellSize.width) * double(cellSize.height);
        const double screen = screenPixels();
        const double each = std::min(imageArea, screen);
        double pieces = double(*drawn);
        if (cellArea >= 1.0 && each > 0.0) {
            pieces = std::min(pieces, 4.0 * std::max(1.0, imageArea / cellArea) * screen / each);
        }
        return drawnAreaFits(pieces, imageArea);
    }
    log("ge: %s: layer '%s' has %ld tiles; a layer draws at most %ld: it is left out", owner,
        layerInfo._name.c_str(), *drawn, kMaxLayerTiles);
    return false;
}

long cellIndex(const Vec2& cell, const Size& layerSize, long cellCount, const char* owner) {
    if (cellCount <= 0 || !(cell.x >= 0.0f) || !(cell.y >= 0.0f) || cell.x >= layerSize.width ||
        cell.y >= layerSize.height || std::floor(cell.x) != cell.x || std::floor(cell.y) != cell.y) {
        log("ge: %s: no tile at (%g, %g)", owner, double(cell.x), double(cell.y));
        return -1;
    }
    const double index = double(cell.x) + double(cell.y) * double(layerSize.width);
    if (index >= double(cellCount)) {
        log("ge: %s: no tile at (%g, %g)", owner, double(cell.x), double(cell.y));
        return -1;
    }
    return static_cast<long>(index);
}

Rect tileRectInPoints(const TMXTilesetInfo& sheet, uint32_t gid, float contentScaleFactor) {
    const Rect rect = sheet.getRectForGID(gid);
    return Rect(rect.origin.x / contentScaleFactor, rect.origin.y / contentScaleFactor,
                rect.size.width / contentScaleFactor, rect.size.height / contentScaleFactor);
}

VertexZSetting readVertexZ(Node* layer, const ValueMap& properties) {
    VertexZSetting setting;
    auto vertexz = properties.find("ge_vertexz");
    if (vertexz == properties.end()) return setting;
    if (vertexz->second.asString() != "automatic") {
        setting.value = vertexz->second.asInt();
        return setting;
    }
    setting.automatic = true;
    auto alpha = properties.find("ge_alpha_func");
    const float threshold = alpha == properties.end() ? 0.0f : alpha->second.asFloat();
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
    if (state) {
        layer->setGLProgramState(state);
        state->setUniformFloat("GE_alpha_value", threshold);
    }
    return setting;
}

float hexagonalTurn(uint32_t gid) {
    return ((gid & GID_FLIP_DIAGONAL) ? 60.0f : 0.0f) + ((gid & GID_ROTATE_HEXAGONAL_120) ? 120.0f : 0.0f);
}

void applyTileFlips(Sprite* sprite, const Vec2& cellPosition, uint32_t gid, int orientation) {
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if (orientation == TMXOrientationHex) {
        // The sprite's flips act on its texture, in the tile's own frame;
        // the turn follows, about the tile's centre.
        sprite->setFlippedX((gid & GID_FLIP_HORIZONTAL) != 0);
        sprite->setFlippedY((gid & GID_FLIP_VERTICAL) != 0);
        const float turn = hexagonalTurn(gid);
        if (turn != 0.0f) {
            const Size size = sprite->getContentSize();
            sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
            sprite->setPosition(cellPosition + Vec2(size.width / 2, size.height / 2));
            sprite->setRotation(turn);
        }
        return;
    }
    if (gid & GID_FLIP_DIAGONAL) {
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Size size = sprite->getContentSize();
        sprite->setPosition(cellPosition + Vec2(size.height / 2, size.width / 2));
        const uint32_t flags = gid & (GID_FLIP_HORIZONTAL | GID_FLIP_VERTICAL);
        if (flags == GID_FLIP_VERTICAL) {
            sprite->setRotation(270.0f);
        } else if (flags == GID_FLIP_HORIZONTAL) {
            sprite->setRotation(90.0f);
        } else if (flags == (GID_FLIP_HORIZONTAL | GID_FLIP_VERTICAL)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if (gid & GID_FLIP_HORIZONTAL) sprite->setFlippedX(true);
        if (gid & GID_FLIP_VERTICAL) sprite->setFlippedY(true);
    }
}

TileLook tileLook(GLProgram* program, const BlendFunc& blend, const Texture2D* texture, bool plainQuads) {
    TileLook look{program, blend};
    if (!plainQuads || !program || !texture) return look;
    GLProgramCache* cache = GLProgramCache::getInstance();
    if (program != cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR)) return look;
    if (GLProgram* textureOnly = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE)) look.program = textureOnly;
    const bool stockBlend = blend == BlendFunc::ALPHA_PREMULTIPLIED || blend == BlendFunc::ALPHA_NON_PREMULTIPLIED;
    if (stockBlend && texture->isOpaque()) look.blend = BlendFunc::DISABLE;
    return look;
}

bool overwritesPixels(const TileLook& look) {
    return look.program && look.blend == BlendFunc::DISABLE &&
           look.program == GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
}

bool visiblePlaneRect(const Mat4& modelViewProjection, Rect* rect) {
    double corners[4][2];
    if (!clipSquareOnPlane(modelViewProjection, corners)) return false;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const auto& corner : corners) {
        minX = std::min(minX, corner[0]);
        maxX = std::max(maxX, corner[0]);
        minY = std::min(minY, corner[1]);
        maxY = std::max(maxY, corner[1]);
    }
    *rect = Rect(float(minX), float(minY), float(maxX - minX), float(maxY - minY));
    return true;
}

bool quadsCoverViewport(const Mat4& modelViewProjection, const Size& cellSize, long width, long height,
                        const CellQuad& quadAt) {
    const double w = cellSize.width, h = cellSize.height;
    if (!(w > 0.0) || !(h > 0.0) || width <= 0 || height <= 0) return false;
    double corners[4][2];
    if (!clipSquareOnPlane(modelViewProjection, corners)) return false;
    const float* m = modelViewProjection.m;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const auto& corner : corners) {
        const double x = corner[0], y = corner[1];
        // Depth is affine across the window for a plane: inside the near and
        // far planes at the corners, inside them everywhere.
        const double clipZ = m[2] * x + m[6] * y + m[14];
        const double clipW = m[3] * x + m[7] * y + m[15];
        if (!(std::fabs(clipZ) < clipW)) return false;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // The cells the view reaches; rows count down from the top.
    const double firstX = std::floor(minX / w), lastX = std::floor(maxX / w);
    const double firstY = double(height) - 1 - std::floor(maxY / h), lastY = double(height) - 1 - std::floor(minY / h);
    if (!(firstX >= 0.0) || !(lastX < double(width)) || !(firstY >= 0.0) || !(lastY < double(height))) return false;
    if ((lastX - firstX + 1) * (lastY - firstY + 1) > double(kMaxCoverCells)) return false;
    const long x0 = long(firstX), x1 = long(lastX), y0 = long(firstY), y1 = long(lastY);

    struct Box {
        float minX, maxX, minY, maxY;
    };
    // Each cell's box once, beside the row above (kept) and the cell to its
    // left; main thread only.
    static std::vector<Box> above;
    above.resize(size_t(x1 - x0 + 1));
    Box box{}, left{}, topLeft{};
    for (long y = y0; y <= y1; ++y) {
        for (long x = x0; x <= x1; ++x) {
            const V3F_C4B_T2F_Quad* quad = quadAt(x, y);
            if (!quad || !flatRectOf(*quad, &box.minX, &box.maxX, &box.minY, &box.maxY)) return false;
            // Shared edges end at the same vertices: rasterised once, no gap.
            if (x > x0 && !(left.maxX == box.minX && left.minY == box.minY && left.maxY == box.maxY)) return false;
            Box& up = above[size_t(x - x0)];
            if (y > y0 && !(up.minY == box.maxY && up.minX == box.minX && up.maxX == box.maxX)) return false;
            if (x == x0 && y == y0) topLeft = box;
            up = box;
            left = box;
        }
    }
    const Box& bottomRight = box;
    return topLeft.minX <= minX && bottomRight.maxX >= maxX && bottomRight.minY <= minY && topLeft.maxY >= maxY;
}

}  // namespace ge::tmx

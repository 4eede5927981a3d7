#include "tilemaps/TMXCommon.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "tilemaps/TMXXMLParser.h"

namespace ge::tmx {

TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    if (layerInfo->_tiles) {
        const int width = static_cast<int>(layerInfo->_layerSize.width);
        const int height = static_cast<int>(layerInfo->_layerSize.height);
        for (ssize_t i = static_cast<ssize_t>(tilesets.size()) - 1; i >= 0; --i) {
            TMXTilesetInfo* tileset = tilesets.at(i);
            if (!tileset) continue;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const uint32_t gid = layerInfo->_tiles[x + y * width];
                    if (gid != 0 && (gid & GID_MASK) >= tileset->_firstGid) return tileset;
                }
            }
        }
    }
    log("ge: Warning: TMX Layer '%s' has no tiles", layerInfo->_name.c_str());
    return nullptr;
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

void applyTileFlips(Sprite* sprite, const Vec2& cellPosition, uint32_t gid) {
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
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

}  // namespace ge::tmx

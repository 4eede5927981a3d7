/*
 * Supplies the TMXLayer side of a tile map: the base class reads the map and calls back into
 * makeLayer for the layers it builds, and getLayer later finds those children by name.
 */
#include "tilemaps/TMXTiledMap.h"

#include "core/StringUtils.h"
#include "tilemaps/TMXCommon.h"
#include "tilemaps/TMXLayer.h"

namespace ge {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    return createWith<TMXTiledMap>(&TMXTiledMap::initWithTMXFile, tmxFile);
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createWith<TMXTiledMap>(&TMXTiledMap::initWithXML, tmxString, resourcePath);
}

TMXTiledMap::~TMXTiledMap() = default;

TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    return tmx::tilesetForLayer(layerInfo, mapInfo);
}

// The downcast holds because makeLayer here yields a TMXLayer or null; an override returning
// another node type would break it.
TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    // Without a sheet there is nothing to draw and no texture to draw with.
    return tileset ? static_cast<TMXLayer*>(makeLayer(tileset, layerInfo, mapInfo)) : nullptr;
}

// createLayer also passes the record's tile array to the new layer, so building two layers from
// one record would leave both holding the same array.
Node* TMXTiledMap::makeLayer(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    return createLayer<TMXLayer>(tileset, layerInfo, mapInfo);
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const { return layerNamed<TMXLayer>(layerName); }

std::string TMXTiledMap::getDescription() const {
    return StringUtils::format("<TMXTiledMap | Tag = %d, Layers = %d", getTag(),
                               static_cast<int>(getChildrenCount()));
}

}  // namespace ge

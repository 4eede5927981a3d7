/*
 * Ties the shared map templates to this map and its layer type: creation hands them an
 * initialiser, while layer building and lookup hand them TMXLayer.
 */
#include "tilemaps/FastTMXTiledMap.h"

#include "core/StringUtils.h"
#include "tilemaps/FastTMXLayer.h"

namespace ge::experimental {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    return createWith<TMXTiledMap>(&TMXTiledMap::initWithTMXFile, tmxFile);
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createWith<TMXTiledMap>(&TMXTiledMap::initWithXML, tmxString, resourcePath);
}

TMXTiledMap::~TMXTiledMap() = default;

Node* TMXTiledMap::makeLayer(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    // TMXLayer here is the experimental one, the type getLayer also asks for, so the two must
    // change together.
    return createLayer<TMXLayer>(tileset, layerInfo, mapInfo);
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const { return layerNamed<TMXLayer>(layerName); }

std::string TMXTiledMap::getDescription() const {
    // %d reads an int from the variable arguments, hence the cast of the child count.
    return StringUtils::format("<FastTMXTiledMap | Tag = %d, Layers = %d", getTag(),
                               static_cast<int>(getChildrenCount()));
}

}  // namespace ge::experimental

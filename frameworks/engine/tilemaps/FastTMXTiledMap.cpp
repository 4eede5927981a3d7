#include "tilemaps/FastTMXTiledMap.h"

#include "core/StringUtils.h"
#include "tilemaps/FastTMXLayer.h"
#include "tilemaps/TMXCommon.h"

namespace ge::experimental {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    return createWith<TMXTiledMap>(&TMXTiledMap::initWithTMXFile, tmxFile);
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createWith<TMXTiledMap>(&TMXTiledMap::initWithXML, tmxString, resourcePath);
}

TMXTiledMap::~TMXTiledMap() = default;

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (!mapInfo) return false;
    buildWithMapInfo(mapInfo);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!mapInfo) return false;
    buildWithMapInfo(mapInfo);
    return true;
}

TMXLayer* TMXTiledMap::parseLayer(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer) return nullptr;
    layerInfo->_ownTiles = false;
    layer->setupTiles();
    return layer;
}

void TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo) {
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();
    tmx::addVisibleLayers(this, mapInfo, &TMXTiledMap::parseLayer);
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
    for (Node* child : _children) {
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer && layer->getLayerName() == layerName) return layer;
    }
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const {
    for (TMXObjectGroup* group : _objectGroups) {
        if (group && group->getGroupName() == groupName) return group;
    }
    return nullptr;
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const {
    auto found = _properties.find(propertyName);
    return found != _properties.end() ? found->second : Value();
}

Value TMXTiledMap::getPropertiesForGID(int gid) const {
    auto found = _tileProperties.find(gid);
    return found != _tileProperties.end() ? found->second : Value();
}

std::string TMXTiledMap::getDescription() const {
    return StringUtils::format("<FastTMXTiledMap | Tag = %d, Layers = %d", getTag(),
                               static_cast<int>(getChildrenCount()));
}

}  // namespace ge::experimental

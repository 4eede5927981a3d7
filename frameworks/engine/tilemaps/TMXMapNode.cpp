#include "tilemaps/TMXMapNode.h"

#include "tilemaps/TMXCommon.h"

namespace ge {

TMXMapNode::~TMXMapNode() = default;

bool TMXMapNode::initWithTMXFile(const std::string& tmxFile) {
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (!mapInfo) return false;
    buildWithMapInfo(mapInfo);
    return true;
}

bool TMXMapNode::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!mapInfo) return false;
    buildWithMapInfo(mapInfo);
    return true;
}

void TMXMapNode::buildWithMapInfo(TMXMapInfo* mapInfo) {
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();
    tmx::addVisibleLayers(this, mapInfo, [this](TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* info) {
        return makeLayer(tileset, layerInfo, info);
    });
}

TMXObjectGroup* TMXMapNode::getObjectGroup(const std::string& groupName) const {
    for (TMXObjectGroup* group : _objectGroups) {
        if (group && group->getGroupName() == groupName) return group;
    }
    return nullptr;
}

Value TMXMapNode::getProperty(const std::string& propertyName) const {
    auto found = _properties.find(propertyName);
    return found != _properties.end() ? found->second : Value();
}

Value TMXMapNode::getPropertiesForGID(int gid) const {
    auto found = _tileProperties.find(gid);
    return found != _tileProperties.end() ? found->second : Value();
}

}  // namespace ge

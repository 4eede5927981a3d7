#include "tilemaps/TMXMapNode.h"

#include "core/LoadBudget.h"
#include "tilemaps/TMXCommon.h"

namespace ge {

TMXMapNode::~TMXMapNode() = default;

// A map read within a load is charged its layers' cells as they are
// declared, and decodes no layer until all of them fit the budget; a map
// past the budget builds no layers. Hidden layers, which the build leaves
// out, are not decoded at all.
bool TMXMapNode::initWithTMXFile(const std::string& tmxFile) {
    LoadBudget::Scope budget(tmxFile);
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = createWith<TMXMapInfo>([&tmxFile](TMXMapInfo* info) {
        info->setDecodesHiddenLayers(false);
        return info->initWithTMXFile(tmxFile);
    });
    if (!mapInfo || budget.exceeded()) return false;
    buildWithMapInfo(mapInfo);
    return !budget.exceeded();
}

bool TMXMapNode::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    LoadBudget::Scope budget("a tile map text", ge::LoadBudget::Names::Content);
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = createWith<TMXMapInfo>([&tmxString, &resourcePath](TMXMapInfo* info) {
        info->setDecodesHiddenLayers(false);
        return info->initWithXML(tmxString, resourcePath);
    });
    if (!mapInfo || budget.exceeded()) return false;
    buildWithMapInfo(mapInfo);
    return !budget.exceeded();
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

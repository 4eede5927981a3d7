#pragma once
// A whole tile map as a node: one TMXLayer child per visible tile layer,
// tagged and ordered 0, 1, 2 ..., with the map's object groups and
// properties for look-ups by name.
#include <string>

#include "tilemaps/TMXMapNode.h"

namespace ge {

class TMXLayer;

class TMXTiledMap : public TMXMapNode {
public:
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXTiledMap() = default;
    ~TMXTiledMap() override;

    TMXLayer* getLayer(const std::string& layerName) const;

    std::string getDescription() const override;

protected:
    // Null for a layer that draws no tile of any sheet (logged).
    TMXLayer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    static TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    Node* makeLayer(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) override;
};

}  // namespace ge

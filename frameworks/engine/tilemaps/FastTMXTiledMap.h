#pragma once
// A whole tile map built like ge::TMXTiledMap, whose layers are the
// buffer-drawn experimental::TMXLayer.
#include <string>

#include "tilemaps/TMXMapNode.h"

namespace ge::experimental {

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
    Node* makeLayer(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) override;
};

}  // namespace ge::experimental

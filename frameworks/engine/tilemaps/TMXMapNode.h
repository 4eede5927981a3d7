#pragma once
// What both tile-map nodes share: a map read from a TMX file or text, its
// records (sizes, orientation, object groups, properties, tile properties)
// and the look-ups by name. One layer child per visible layer, made by the
// subclass, tagged and ordered 0, 1, 2 ...
#include <string>

#include "core/Value.h"
#include "core/Vector.h"
#include "scene/Node.h"
#include "tilemaps/TMXObjectGroup.h"
#include "tilemaps/TMXXMLParser.h"

namespace ge {

class TMXMapNode : public Node {
public:
    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    Value getProperty(const std::string& propertyName) const;
    // The entry of exactly this GID (flip bits included), or an empty Value.
    Value getPropertiesForGID(int gid) const;

    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int orientation) { _mapOrientation = orientation; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

protected:
    TMXMapNode() = default;
    ~TMXMapNode() override;

    // Copies the map's records and adds the layer children.
    void buildWithMapInfo(TMXMapInfo* mapInfo);
    // The layer node of a record drawing from `tileset`; null skips it.
    virtual Node* makeLayer(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) = 0;

    // A layer of the record that owns its tile array, with its tiles set up.
    template <typename Layer>
    static Layer* createLayer(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
        Layer* layer = Layer::create(tileset, layerInfo, mapInfo);
        if (!layer) return nullptr;
        layerInfo->_ownTiles = false;
        layer->setupTiles();
        return layer;
    }

    // The first child of the layer class with exactly that name, in child order.
    template <typename Layer>
    Layer* layerNamed(const std::string& layerName) const {
        for (Node* child : _children) {
            auto* layer = dynamic_cast<Layer*>(child);
            if (layer && layer->getLayerName() == layerName) return layer;
        }
        return nullptr;
    }

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = TMXOrientationOrtho;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
};

}  // namespace ge

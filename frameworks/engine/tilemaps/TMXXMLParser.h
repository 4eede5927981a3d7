#pragma once
// Reads a TMX tile map (XML, map version "1.0") into plain records: the map
// information, its tile sheets, its tile layers with their decoded GID arrays
// and its object groups. Nothing here draws.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/PlistReader.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "tilemaps/TMXObjectGroup.h"

namespace ge {

// Bits 0-27 of a GID number the tile across all sheets of a map; the top
// four bits turn it. The top three flip it in every map but a hexagonal
// one, where the diagonal bit turns the tile 60 degrees clockwise instead;
// the fourth turns a hexagonal map's tile 120 degrees clockwise and is
// ignored in other maps, as the map editor does.
enum TMXTileFlags : uint32_t {
    GID_FLIP_HORIZONTAL = 0x80000000u,
    GID_FLIP_VERTICAL = 0x40000000u,
    GID_FLIP_DIAGONAL = 0x20000000u,
    GID_ROTATE_HEXAGONAL_120 = 0x10000000u,
    GID_FLAGS_MASK = GID_FLIP_HORIZONTAL | GID_FLIP_VERTICAL | GID_FLIP_DIAGONAL | GID_ROTATE_HEXAGONAL_120,
    GID_MASK = ~GID_FLAGS_MASK,
};

enum TMXOrientation {
    TMXOrientationOrtho = 0,
    TMXOrientationHex = 1,
    TMXOrientationIso = 2,
    TMXOrientationStaggered = 3,
};

// Which element a following "property" (or XML "tile") belongs to.
enum TMXParentElement {
    TMXPropertyNone = 0,
    TMXPropertyMap = 1,
    TMXPropertyLayer = 2,
    TMXPropertyObjectGroup = 3,
    TMXPropertyObject = 4,
    TMXPropertyTile = 5,
    // A group's own properties are not kept.
    TMXPropertyGroup = 6,
};

enum TMXDataAttributes {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

class TMXLayerInfo : public Ref {
public:
    TMXLayerInfo() = default;
    ~TMXLayerInfo() override;

    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    // Replaces the tile array (C allocator; freed here while owned).
    void setTiles(uint32_t* tiles);

    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    uint32_t* _tiles = nullptr;
    bool _visible = true;
    unsigned char _opacity = 255;
    bool _ownTiles = true;
    // The layer's own offset, in cells ("x", "y").
    Vec2 _offset;
    // The offsets of the groups the layer is in, added up, in pixels as the
    // editor writes them (x right, y down). Their visibility and opacity are
    // already in _visible and _opacity.
    Vec2 _groupOffset;
};

class TMXTilesetInfo : public Ref {
public:
    TMXTilesetInfo() = default;
    ~TMXTilesetInfo() override = default;

    // The tile's cell in the sheet image, in pixels from its top-left corner.
    Rect getRectForGID(uint32_t gid) const;
    // Whether the GID names a cell of the sheet image (its first GID or
    // above, within the image's whole cells); every GID from the first while
    // the image size is not known.
    bool holdsGID(uint32_t gid) const;

    std::string _name;
    uint32_t _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    std::string _sourceImage;
    Size _imageSize;
};

// What one object template file (.tx) gives the objects placed from it
// (the map reader's own record).
struct TMXObjectTemplate;

class TMXMapInfo : public Ref, public SAXDelegator {
public:
    // Layers larger than this many cells are refused (a corrupt or hostile
    // size would otherwise ask for gigabytes).
    static constexpr int64_t kMaxLayerCells = int64_t(1) << 24;
    // External tile-sheet files nest no deeper than this.
    static constexpr int kMaxTilesetDepth = 8;
    // Layer groups nest no deeper than this: what a deeper group holds is
    // left out (one line).
    static constexpr int kMaxGroupDepth = 32;

    static TMXMapInfo* create(const std::string& tmxFile);
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo() = default;
    ~TMXMapInfo() override = default;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    // A whole map (the outermost parse) decodes its layers' tile data only
    // once every layer is read and the load's budget holds all their
    // declared cells; past it the parse gives false and no layer is decoded.
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    // Whether the tiles of layers marked hidden are decoded (the default).
    // A tile-map node, which makes no layer of them, turns it off first.
    void setDecodesHiddenLayers(bool decodes) { _decodesHiddenLayers = decodes; }

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* text, int len) override;

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    void setParentGID(int gid) { _parentGID = gid; }
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& properties) { _tileProperties = properties; }
    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& text) { _currentString = text; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }

protected:
    void initParseState(const std::string& tmxFile, const std::string& resourcePath);

private:
    // Where an element stands decides what it is: a sheet's picture or an
    // image layer's, a tile of a sheet or a collision shape inside one.
    enum class Open : uint8_t { Other, Map, Tileset, SheetTile };

    void startTileset(const ValueMap& attributes);
    void startImage(const ValueMap& attributes);
    // Reads an external tile-sheet file into the map: parsed once per load,
    // whatever number of entries name it, and replayed for each.
    void readTilesetFile(const std::string& fullPath);
    void startGroup(const ValueMap& attributes);
    void startLayer(const ValueMap& attributes);
    void startObjectGroup(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    // The template an object names, read once per load; null (logged once)
    // when it cannot be read.
    std::shared_ptr<const TMXObjectTemplate> readTemplate(const std::string& source);
    // The object's attributes over its template's, a tile's GID moved from
    // the template's sheet entry to the map's.
    ValueMap placeFromTemplate(const TMXObjectTemplate& objectTemplate, const std::string& source,
                               const ValueMap& attributes);
    void readPoints(const std::string& points, const char* key);
    void addProperty(const ValueMap& attributes);
    // Keeps a property's text once its element ends.
    void endProperty();
    void storeProperty(const std::string& name, const Value& value, int owner);
    void endData();
    void startChunk();
    // Decodes the tile data the parse kept, in layer order.
    void decodePendingData();
    void decodeLayerData(TMXLayerInfo* layer, const std::string& text, int attribs);
    // What the outermost parse of a map does once the parser is done.
    bool finishParse(bool parsed, const std::string& parseError, const std::string& source);
    // The map's name as the game asked for it (or its resource folder, for
    // a map text): what the files its entries name are relative to.
    std::string mapDocument() const;
    // The map's file, or "a tile map text", for the lines that name it.
    std::string mapName() const;
    // The full path of a file a map entry names.
    std::string besideMap(const std::string& source) const;

    int _orientation = TMXOrientationOrtho;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = TMXPropertyNone;
    int _parentGID = 0;
    int _layerAttribs = 0;
    int _dataAttribs = 0;  // the encoding bits of the data element being read
    bool _storingCharacters = false;
    // The current layer's data cannot be read (an unknown encoding or
    // compression): its text is not decoded.
    bool _skipData = false;
    // Between a layer's "data" start and end tags.
    bool _inData = false;
    bool _decodesHiddenLayers = true;
    // Base64 tile data read by the parse, decoded when the map is whole.
    struct PendingData {
        RefPtr<TMXLayerInfo> layer;
        std::string text;
        int attribs = 0;
    };
    std::vector<PendingData> _pendingData;
    ValueMap _properties;
    // A property written as its element's text (no "value"): what it
    // belongs to and the text read so far.
    struct PropertyText {
        bool open = false;
        std::string name;
        int owner = TMXPropertyNone;
        std::string text;
    };
    PropertyText _propertyText;
    int _xmlTileIndex = 0;
    std::string _TMXFileName;
    // The map's name as asked for (not resolved).
    std::string _askedFileName;
    std::string _resources;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int _currentFirstGID = -1;
    bool _recordFirstGID = true;
    // Full paths of the external tile-sheet files being read, outermost
    // first: a file that names itself (or an ancestor) is refused.
    std::vector<std::string> _openTilesetFiles;
    // Their names as the map names them (relative to the map's asked name),
    // which the files they name in turn are relative to.
    std::vector<std::string> _openTilesetNames;
    // What the groups open around the element being read give what they
    // hold: their offsets added up (pixels, y down), whether every one of
    // them is shown, and their opacities multiplied.
    struct GroupState {
        Vec2 offset;
        bool visible = true;
        float opacity = 1.0f;
    };
    const GroupState& enclosingGroups() const;
    std::vector<GroupState> _groups;
    // Elements open inside a group nested past kMaxGroupDepth, which are
    // all left out; 0 outside one.
    int _leftOutDepth = 0;
    bool _deepGroupsLogged = false;
    // The elements open (those left out not counted), outermost first, and
    // how many of them are sheets.
    std::vector<Open> _open;
    int _openTilesets = 0;
    // Whether the outermost parse read a "map" element: a file without one
    // (damaged, or another kind) is no map.
    bool _mapRead = false;
    // The sheet being read holds a picture per tile, which is not drawn (said once).
    bool _collectionLogged = false;
    // The map's sheet-file entries (by the file's identity) with their
    // first GIDs, to move a template's tile GID into the map's.
    std::vector<std::pair<std::string, uint32_t>> _sheetFiles;
    // Templates whose tile's sheet the map does not name (said once each).
    std::vector<std::string> _templateSheetsMissing;
    // What the editor would show and the reader leaves out: each kind a map
    // uses is said in one line per map.
    enum class LeftOut : uint8_t { TileOffset, Stagger, Animation, Tint, RenderOrder, TransparentColour, Count };
    // Whether the kind is still to be said for this map (then it is marked said).
    bool firstLeftOut(LeftOut kind);
    void noteLeftOutOfMap(const ValueMap& attributes);
    uint32_t _leftOutSaid = 0;
};

}  // namespace ge

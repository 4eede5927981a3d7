#include "tilemaps/TMXXMLParser.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "core/Base64.h"
#include "core/Director.h"
#include "core/FileIdentity.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/NamedFile.h"
#include "core/Log.h"
#include "core/Utils.h"

namespace ge {

namespace {

const Value& attribute(const ValueMap& attributes, const char* name) {
    static const Value kNone;
    auto found = attributes.find(name);
    return found != attributes.end() ? found->second : kNone;
}

// The C atoi rule: the leading integer part, 0 when there is none; values
// past 32 bits saturate instead of overflowing.
int toInt(const Value& value) {
    const std::string text = value.asString();
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
}

// A point coordinate moved by the group's offset, saturated like toInt.
int offsetCoordinate(const std::string& text, int offset) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(toInt(Value(text))) + offset, INT32_MIN, INT32_MAX));
}

// A GID written as a decimal number: flipped tiles are written past 2^31, so
// the number is read whole and kept to its low 32 bits.
uint32_t toGid(const Value& value) {
    const std::string text = value.asString();
    return static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

// The elements and text of one XML file in the order the parser reports
// them, to be handed to a delegator again without parsing the file again.
struct XmlEvents {
    enum class Kind { Start, End, Text };
    struct Event {
        Kind kind;
        std::string name;                     // the element's name, or the text
        std::vector<std::string> attributes;  // name1, value1, name2, value2, ...
    };
    std::vector<Event> events;
    size_t textBytes = 0;  // of every name, text and attribute, an event counting one at least
    bool parsed = false;

    void replay(SAXDelegator* delegator) const {
        std::vector<const char*> atts;
        for (const Event& event : events) {
            switch (event.kind) {
                case Kind::Start:
                    atts.clear();
                    for (const std::string& a : event.attributes) atts.push_back(a.c_str());
                    atts.push_back(nullptr);
                    delegator->startElement(nullptr, event.name.c_str(), atts.data());
                    break;
                case Kind::End:
                    delegator->endElement(nullptr, event.name.c_str());
                    break;
                case Kind::Text:
                    delegator->textHandler(nullptr, event.name.data(), static_cast<int>(event.name.size()));
                    break;
            }
        }
    }
};

class XmlRecorder : public SAXDelegator {
public:
    explicit XmlRecorder(XmlEvents* out) : _out(out) {}
    void startElement(void*, const char* name, const char** atts) override {
        XmlEvents::Event event{XmlEvents::Kind::Start, name ? name : "", {}};
        for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2) {
            event.attributes.emplace_back(atts[i]);
            event.attributes.emplace_back(atts[i + 1]);
        }
        count(event);
        _out->events.push_back(std::move(event));
    }
    void endElement(void*, const char* name) override {
        _out->events.push_back({XmlEvents::Kind::End, name ? name : "", {}});
        count(_out->events.back());
    }
    void textHandler(void*, const char* text, int len) override {
        _out->events.push_back({XmlEvents::Kind::Text, std::string(text, text ? static_cast<size_t>(std::max(len, 0)) : 0), {}});
        count(_out->events.back());
    }

private:
    void count(const XmlEvents::Event& event) {
        _out->textBytes += 1 + event.name.size();
        for (const std::string& attribute : event.attributes) _out->textBytes += attribute.size();
    }

    XmlEvents* _out;
};

// Whether the character separates the points of a polygon or polyline.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "1.0", "1.8", "1.10": a 1 then a dot and digits only.
bool isFormatOneVersion(const std::string& version) {
    if (version.size() < 3 || version.compare(0, 2, "1.") != 0) return false;
    return std::all_of(version.begin() + 2, version.end(), [](char c) { return c >= '0' && c <= '9'; });
}

float toFloat(const Value& value) { return static_cast<float>(utils::atof(value.asString().c_str())); }

bool toBool(const Value& value) {
    const std::string text = value.asString();
    return text != "0" && text != "false";
}

// An "opacity" attribute: 1 when absent or not a number, else within [0, 1].
float toOpacity(const Value& value) {
    if (value.isNull()) return 1.0f;
    const float opacity = toFloat(value);
    return opacity == opacity ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f;
}

// A pixel offset that is not a finite number (written so, or grown past
// the float range by adding up) counts as none.
float finiteOffset(float offset) { return std::isfinite(offset) ? offset : 0.0f; }

// The cell count of a layer, or -1 when its size is negative, not a number
// or beyond kMaxLayerCells.
int64_t cellCount(const Size& size) {
    const double cells = static_cast<double>(size.width) * static_cast<double>(size.height);
    if (!(size.width >= 0.0f) || !(size.height >= 0.0f) || !(cells <= double(TMXMapInfo::kMaxLayerCells))) return -1;
    return static_cast<int64_t>(cells);
}

// Inflates a zlib or gzip stream into exactly `expected` bytes: output past
// them is never produced, and a whole stream that gives fewer leaves the rest
// zero. Returns false when the stream is corrupt or cut short.
bool inflateInto(const unsigned char* in, size_t inLength, unsigned char* out, size_t expected) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return false;
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(expected);
    int result = Z_OK;
    while (result == Z_OK && stream.avail_out > 0 && stream.avail_in > 0) result = inflate(&stream, Z_NO_FLUSH);
    const size_t produced = expected - stream.avail_out;
    const uInt left = stream.avail_out;
    inflateEnd(&stream);
    if (left == 0 && expected > 0) return result == Z_OK || result == Z_STREAM_END;
    return result == Z_STREAM_END && produced > 0;
}

}  // namespace

struct TMXObjectTemplate {
    bool objectRead = false;
    // The template's object: its attributes, its own properties in order
    // and its polygon's or polyline's points.
    ValueMap attributes;
    std::vector<std::pair<std::string, std::string>> properties;
    std::string points;
    const char* pointsKey = nullptr;
    // The sheet a tile object's GID counts in: its file's identity and the
    // template's first GID for it.
    std::string sheetIdentity;
    uint32_t sheetFirstGid = 0;
    // Every name, value and point the template copies into each object.
    size_t textBytes = 0;
};

namespace {

// Reads an object template file: a "template" root holding at most one
// sheet entry and the object (its properties and shape). Nothing else is
// read, as in a map.
class TemplateReader : public SAXDelegator {
public:
    TemplateReader(TMXObjectTemplate* out, std::string document) : _out(out), _document(std::move(document)) {}
    bool rootIsTemplate() const { return _rootIsTemplate; }

    void startElement(void*, const char* name, const char** atts) override {
        const std::string element = name ? name : "";
        ++_depth;
        _inPropertyText = false;
        if (_depth == 1) {
            _rootIsTemplate = element == "template";
            return;
        }
        if (!_rootIsTemplate) return;
        auto value = [atts](const char* key) -> const char* {
            for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2) {
                if (std::strcmp(atts[i], key) == 0) return atts[i + 1];
            }
            return nullptr;
        };
        if (_depth == 2 && element == "tileset" && _out->sheetIdentity.empty()) {
            const char* source = value("source");
            if (source && *source) {
                _out->sheetIdentity = fileIdentity(namedFilePath(source, _document));
                _out->sheetFirstGid = static_cast<uint32_t>(std::max(0, toInt(Value(value("firstgid") ? value("firstgid") : ""))));
            }
        } else if (_depth == 2 && element == "object" && !_out->objectRead) {
            _out->objectRead = true;
            _inObject = true;
            for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2) {
                if (_out->attributes.emplace(atts[i], Value(atts[i + 1])).second) {
                    _out->textBytes += std::strlen(atts[i]) + std::strlen(atts[i + 1]);
                }
            }
        } else if (_inObject && _depth == 4 && element == "property") {
            const char* key = value("name");
            const char* text = value("value");
            const char* type = value("type");
            _out->properties.emplace_back(key ? key : "", text ? text : "");
            _out->textBytes += _out->properties.back().first.size() + _out->properties.back().second.size();
            // A string holding a line break is the element's text.
            _inPropertyText = !text && !(type && std::strcmp(type, "class") == 0);
        } else if (_inObject && _depth == 3 && (element == "polygon" || element == "polyline")) {
            const char* points = value("points");
            _out->points = points ? points : "";
            _out->pointsKey = element == "polygon" ? "points" : "polylinePoints";
            _out->textBytes += _out->points.size();
        }
    }
    void endElement(void*, const char*) override {
        if (_depth == 2) _inObject = false;
        _inPropertyText = false;
        --_depth;
    }
    void textHandler(void*, const char* text, int len) override {
        if (!_inPropertyText || !text || len <= 0) return;
        _out->properties.back().second.append(text, static_cast<size_t>(len));
        _out->textBytes += static_cast<size_t>(len);
    }

private:
    TMXObjectTemplate* _out;
    // The template's name as the map names it.
    std::string _document;
    int _depth = 0;
    bool _rootIsTemplate = false;
    bool _inObject = false;
    // Inside a property written as its element's text.
    bool _inPropertyText = false;
};

}  // namespace

// ------------------------------------------------------------ TMXLayerInfo

TMXLayerInfo::~TMXLayerInfo() {
    if (_ownTiles) std::free(_tiles);
}

void TMXLayerInfo::setTiles(uint32_t* tiles) {
    if (_ownTiles && _tiles != tiles) std::free(_tiles);
    _tiles = tiles;
}

// ---------------------------------------------------------- TMXTilesetInfo

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    Rect rect;
    rect.size = _tileSize;
    const uint32_t index = (gid & GID_MASK) - _firstGid;
    const float step = _tileSize.width + static_cast<float>(_spacing);
    const float span = _imageSize.width - static_cast<float>(_margin * 2) + static_cast<float>(_spacing);
    const float columnsF = step > 0.0f ? span / step : 0.0f;
    const int columns = columnsF >= 1.0f && columnsF < float(INT32_MAX) ? static_cast<int>(columnsF) : 0;
    uint32_t column = index, row = 0;
    if (columns > 0) {
        column = index % static_cast<uint32_t>(columns);
        row = index / static_cast<uint32_t>(columns);
    }
    rect.origin.x = static_cast<float>(column) * step + static_cast<float>(_margin);
    rect.origin.y = static_cast<float>(row) * (_tileSize.height + static_cast<float>(_spacing)) +
                    static_cast<float>(_margin);
    return rect;
}

bool TMXTilesetInfo::holdsGID(uint32_t gid) const {
    const uint32_t id = gid & GID_MASK;
    if (id < _firstGid) return false;
    if (!(_imageSize.width > 0.0f) || !(_imageSize.height > 0.0f)) return true;
    const double columns = std::floor((double(_imageSize.width) - 2.0 * _margin + _spacing) /
                                      (double(_tileSize.width) + _spacing));
    const double rows = std::floor((double(_imageSize.height) - 2.0 * _margin + _spacing) /
                                   (double(_tileSize.height) + _spacing));
    if (!(columns >= 1.0) || !(rows >= 1.0)) return true;  // no whole cell: nothing to tell
    return double(id - _firstGid) < columns * rows;
}

// -------------------------------------------------------------- TMXMapInfo

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    return createWith<TMXMapInfo>(&TMXMapInfo::initWithTMXFile, tmxFile);
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createWith<TMXMapInfo>(&TMXMapInfo::initWithXML, tmxString, resourcePath);
}

void TMXMapInfo::initParseState(const std::string& tmxFile, const std::string& resourcePath) {
    _askedFileName = tmxFile;
    if (!tmxFile.empty()) _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFile);
    if (!resourcePath.empty()) _resources = resourcePath;
    _objectGroups.reserve(4);
    _currentString.clear();
    _storingCharacters = false;
    _layerAttribs = TMXLayerAttribNone;
    _parentElement = TMXPropertyNone;
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    LoadBudget::Scope budget(tmxFile);
    initParseState(tmxFile, "");
    return parseXMLFile(_TMXFileName);
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    LoadBudget::Scope budget("a tile map text", ge::LoadBudget::Names::Content);
    initParseState("", resourcePath);
    return parseXMLString(tmxString);
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    LoadBudget::Scope budget(xmlFilename);
    // An external tile sheet is read inside its map's parse.
    const bool outermost = _openTilesetFiles.empty();
    if (outermost) {
        _mapRead = false;
        _leftOutSaid = 0;
    }
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(xmlFilename);
    const bool parsed = parser.parse(fullPath);
    return outermost ? finishParse(parsed, parser.parseError(), "'" + fullPath + "'") : parsed;
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString) {
    if (xmlString.empty()) return false;
    LoadBudget::Scope budget("a tile map text", ge::LoadBudget::Names::Content);
    _mapRead = false;
    _leftOutSaid = 0;
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    const bool parsed = parser.parse(xmlString.data(), xmlString.size());
    return finishParse(parsed, parser.parseError(), "a tile map text");
}

// Every layer's declared cells were charged as its start tag was read; only
// now, with the whole map within the budget, is any tile data decoded. A
// document that gave no map (damaged: cut short, a tag cut in half; or not
// a map) is refused, naming it.
bool TMXMapInfo::finishParse(bool parsed, const std::string& parseError, const std::string& source) {
    _inData = false;
    _skipData = false;
    _storingCharacters = false;
    _groups.clear();
    _leftOutDepth = 0;
    _deepGroupsLogged = false;
    _open.clear();
    _openTilesets = 0;
    _propertyText = PropertyText{};
    if (LoadBudget::exceeded()) {
        _pendingData.clear();
        return false;
    }
    if (parsed && !_mapRead) {
        _pendingData.clear();
        // The parser said why where the XML does not parse.
        if (parseError.empty()) LoadBudget::refuse("holds no map element: it is not read");
        return false;
    }
    decodePendingData();
    return parsed;
}

std::string TMXMapInfo::mapDocument() const {
    if (!_askedFileName.empty()) return _askedFileName;
    return _resources.empty() ? std::string() : _resources + "/";
}

std::string TMXMapInfo::mapName() const {
    return _TMXFileName.empty() ? std::string("a tile map text") : "'" + _TMXFileName + "'";
}

std::string TMXMapInfo::besideMap(const std::string& source) const { return namedFilePath(source, mapDocument()); }

void TMXMapInfo::startElement(void*, const char* name, const char** atts) {
    if (_leftOutDepth > 0) {
        ++_leftOutDepth;
        return;
    }
    ValueMap attributes;
    for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2) attributes.emplace(atts[i], Value(atts[i + 1]));
    const std::string element = name ? name : "";
    Open open = Open::Other;
    // A property's text holds no element: one that does keeps no text.
    if (_propertyText.open) {
        _propertyText.text.clear();
        endProperty();
    }

    if (element == "map") {
        _mapRead = true;
        open = Open::Map;
        const std::string version = attribute(attributes, "version").asString();
        // Every editor release of the 1.x format ("1.0" up to "1.8" and on)
        // writes what this reader reads; only another major version (or no
        // version at all) is worth a line.
        if (!isFormatOneVersion(version)) log("ge: TMXFormat: Unsupported TMX version: %s", version.c_str());
        const std::string orientation = attribute(attributes, "orientation").asString();
        if (orientation == "orthogonal") {
            _orientation = TMXOrientationOrtho;
        } else if (orientation == "isometric") {
            _orientation = TMXOrientationIso;
        } else if (orientation == "hexagonal") {
            _orientation = TMXOrientationHex;
        } else if (orientation == "staggered") {
            _orientation = TMXOrientationStaggered;
        } else {
            log("ge: TMXFomat: Unsupported orientation: %d", _orientation);
        }
        _mapSize = Size(toFloat(attribute(attributes, "width")), toFloat(attribute(attributes, "height")));
        _tileSize = Size(toFloat(attribute(attributes, "tilewidth")), toFloat(attribute(attributes, "tileheight")));
        _parentElement = TMXPropertyMap;
        noteLeftOutOfMap(attributes);
    } else if (element == "tileset") {
        open = Open::Tileset;
        startTileset(attributes);
    } else if (element == "tile") {
        if (_parentElement == TMXPropertyLayer) {
            TMXLayerInfo* layer = _layers.empty() ? nullptr : _layers.back();
            if (layer && layer->_tiles) {
                const int64_t cells = cellCount(layer->_layerSize);
                if (_xmlTileIndex < cells) {
                    layer->_tiles[_xmlTileIndex] = toGid(attribute(attributes, "gid"));
                    ++_xmlTileIndex;
                }
            }
        } else if (!_tilesets.empty()) {
            if (_openTilesets > 0) open = Open::SheetTile;
            _parentGID = static_cast<int>(_tilesets.back()->_firstGid + static_cast<uint32_t>(toInt(attribute(attributes, "id"))));
            _tileProperties[_parentGID] = Value(ValueMap());
            _parentElement = TMXPropertyTile;
        }
    } else if (element == "layer") {
        startLayer(attributes);
    } else if (element == "objectgroup") {
        // A sheet tile's collision shape is no object layer of the map: it
        // is left out with what it holds.
        if (_openTilesets > 0) {
            _leftOutDepth = 1;
        } else {
            startObjectGroup(attributes);
        }
    } else if (element == "imagelayer") {
        // A picture drawn as a layer of its own is not read: its picture is
        // no sheet's, and its properties belong to nothing read.
        log("ge: TMXFormat: image layer '%s' of %s is not read: it is left out",
            attribute(attributes, "name").asString().c_str(), mapName().c_str());
        _leftOutDepth = 1;
    } else if (element == "group") {
        startGroup(attributes);
    } else if (element == "image") {
        startImage(attributes);
    } else if (element == "data") {
        startData(attributes);
    } else if (element == "chunk") {
        startChunk();
    } else if (element == "object") {
        startObject(attributes);
    } else if (element == "property") {
        addProperty(attributes);
    } else if (element == "tileoffset") {
        if (!_tilesets.empty() && (toInt(attribute(attributes, "x")) != 0 || toInt(attribute(attributes, "y")) != 0) &&
            firstLeftOut(LeftOut::TileOffset)) {
            log("ge: TMXFormat: tile sheet '%s' of %s is drawn offset by (%s, %s) pixels, which is not read: its "
                "tiles stand where their cells put them",
                _tilesets.back()->_name.c_str(), mapName().c_str(), attribute(attributes, "x").asString().c_str(),
                attribute(attributes, "y").asString().c_str());
        }
    } else if (element == "animation") {
        if (_openTilesets > 0 && !_tilesets.empty() && firstLeftOut(LeftOut::Animation)) {
            log("ge: TMXFormat: tile sheet '%s' of %s animates tiles, which is not read: each tile is drawn still",
                _tilesets.back()->_name.c_str(), mapName().c_str());
        }
    } else if (element == "polygon") {
        readPoints(attribute(attributes, "points").asString(), "points");
    } else if (element == "polyline") {
        readPoints(attribute(attributes, "points").asString(), "polylinePoints");
    }
    // Tint colours of the map's layers, object layers and groups (an image
    // layer is left out whole, and so is a sheet tile's collision shape).
    const bool tintable =
        _openTilesets == 0 && (element == "layer" || element == "objectgroup" || element == "group");
    if (tintable && !attribute(attributes, "tintcolor").isNull() && firstLeftOut(LeftOut::Tint)) {
        log("ge: TMXFormat: %s '%s' of %s has a tint colour, which is not read: it is drawn untinted",
            element.c_str(), attribute(attributes, "name").asString().c_str(), mapName().c_str());
    }
    // An element that left itself out (and all it holds) is not open.
    if (_leftOutDepth > 0) return;
    _open.push_back(open);
    if (open == Open::Tileset) ++_openTilesets;
}

// Only a sheet's own picture is its image: a picture per tile makes a
// collection of images, whose tiles are not drawn.
void TMXMapInfo::startImage(const ValueMap& attributes) {
    if (_tilesets.empty() || _open.empty()) return;
    if (_open.back() == Open::SheetTile) {
        if (!_collectionLogged) {
            log("ge: TMXFormat: tile sheet '%s' of %s is a collection of images, which is not supported: its tiles "
                "are not drawn",
                _tilesets.back()->_name.c_str(), mapName().c_str());
            _collectionLogged = true;
        }
        return;
    }
    if (_open.back() != Open::Tileset) return;
    const std::string source = attribute(attributes, "source").asString();
    // An external sheet names its image relative to its own file; a sheet
    // whose image is not found there takes the one the map's folder holds.
    std::string image = namedFilePath(source, _openTilesetNames.empty() ? mapDocument() : _openTilesetNames.back());
    if (!_openTilesetNames.empty() && !FileUtils::getInstance()->isFileExist(image)) {
        const std::string besideMap = namedFilePath(source, mapDocument());
        if (FileUtils::getInstance()->isFileExist(besideMap)) image = besideMap;
    }
    _tilesets.back()->_sourceImage = image;
    if (!attribute(attributes, "trans").isNull() && firstLeftOut(LeftOut::TransparentColour)) {
        log("ge: TMXFormat: tile sheet '%s' of %s names a transparent colour (%s), which is not read: its pixels "
            "of that colour are drawn",
            _tilesets.back()->_name.c_str(), mapName().c_str(), attribute(attributes, "trans").asString().c_str());
    }
}

bool TMXMapInfo::firstLeftOut(LeftOut kind) {
    const uint32_t bit = 1u << static_cast<unsigned>(kind);
    if (_leftOutSaid & bit) return false;
    _leftOutSaid |= bit;
    return true;
}

// What the map element asks for that the reader does not read: the "up"
// orders of drawing cells (cells are drawn right-down), and a staggered or
// hexagonal layout other than the one placed.
void TMXMapInfo::noteLeftOutOfMap(const ValueMap& attributes) {
    const std::string order = attribute(attributes, "renderorder").asString();
    if ((order == "right-up" || order == "left-up") && firstLeftOut(LeftOut::RenderOrder)) {
        log("ge: TMXFormat: %s draws its cells in the order '%s', which is not read: they are drawn right-down",
            mapName().c_str(), order.c_str());
    }
    if (_orientation != TMXOrientationHex && _orientation != TMXOrientationStaggered) return;
    const bool hexagonal = _orientation == TMXOrientationHex;
    const std::string axis = attribute(attributes, "staggeraxis").asString();
    const std::string index = attribute(attributes, "staggerindex").asString();
    const char* placedAxis = hexagonal ? "x" : "y";
    bool placed = (axis.empty() || axis == placedAxis) && (index.empty() || index == "odd");
    const Value& side = attribute(attributes, "hexsidelength");
    if (hexagonal && !side.isNull() && toFloat(side) != _tileSize.width / 2) placed = false;
    if (placed || !firstLeftOut(LeftOut::Stagger)) return;
    if (hexagonal) {
        log("ge: TMXFormat: %s is staggered along '%s' on '%s' indexes with sides of %s pixels, which is not read: "
            "it is laid out in columns staggered on odd indexes with sides half a tile wide",
            mapName().c_str(), axis.c_str(), index.c_str(), side.asString().c_str());
    } else {
        log("ge: TMXFormat: %s is staggered along '%s' on '%s' indexes, which is not read: it is laid out in rows "
            "staggered on odd indexes",
            mapName().c_str(), axis.c_str(), index.c_str());
    }
}

void TMXMapInfo::startTileset(const ValueMap& attributes) {
    const std::string source = attribute(attributes, "source").asString();
    if (!source.empty()) {
        // A sheet named inside another sheet's file is relative to that file.
        const std::string document = _openTilesetNames.empty() ? mapDocument() : _openTilesetNames.back();
        const std::string path = namedFileName(source, document);
        const std::string fullPath = namedFilePath(source, document);
        if (std::find(_openTilesetFiles.begin(), _openTilesetFiles.end(), fullPath) != _openTilesetFiles.end() ||
            static_cast<int>(_openTilesetFiles.size()) >= kMaxTilesetDepth) {
            log("ge: TMXFormat: external tile sheet '%s' refers to itself; not read again", path.c_str());
            return;
        }
        _currentFirstGID = std::max(0, toInt(attribute(attributes, "firstgid")));
        // A template's tile counts in the map's entry for its sheet file.
        if (_openTilesetFiles.empty()) _sheetFiles.emplace_back(fileIdentity(fullPath), uint32_t(_currentFirstGID));
        _recordFirstGID = false;
        _openTilesetFiles.push_back(fullPath);
        _openTilesetNames.push_back(path);
        const size_t open = _open.size();
        const int openTilesets = _openTilesets;
        readTilesetFile(fullPath);
        _openTilesetFiles.pop_back();
        _openTilesetNames.pop_back();
        // A file without a root "tileset" end tag must not leave the flag
        // off, nor its elements open around the map's next ones.
        _recordFirstGID = true;
        _open.resize(std::min(open, _open.size()));
        _openTilesets = openTilesets;
        _leftOutDepth = 0;
        return;
    }
    _collectionLogged = false;
    TMXTilesetInfo* tileset = createWith<TMXTilesetInfo>();
    tileset->_name = attribute(attributes, "name").asString();
    if (_recordFirstGID) {
        tileset->_firstGid = static_cast<uint32_t>(std::max(0, toInt(attribute(attributes, "firstgid"))));
    } else {
        tileset->_firstGid = static_cast<uint32_t>(std::max(0, _currentFirstGID));
        _currentFirstGID = 0;
    }
    tileset->_spacing = toInt(attribute(attributes, "spacing"));
    tileset->_margin = toInt(attribute(attributes, "margin"));
    tileset->_tileSize = Size(toFloat(attribute(attributes, "tilewidth")), toFloat(attribute(attributes, "tileheight")));
    _tilesets.pushBack(tileset);
}

void TMXMapInfo::readTilesetFile(const std::string& fullPath) {
    const std::shared_ptr<const XmlEvents> sheet =
        LoadBudget::readOnce<XmlEvents>("tile sheet", fullPath, [&]() -> std::shared_ptr<const XmlEvents> {
            // What is wrong with the sheet names it and its map; the map is
            // made without the sheet's tiles.
            LoadBudget::Scope scope(fullPath);
            auto events = std::make_shared<XmlEvents>();
            XmlRecorder recorder(events.get());
            SAXParser parser;
            parser.init("UTF-8");
            parser.setDelegator(&recorder);
            events->parsed = parser.parse(fullPath);
            // A file that parses to no sheet (an XML declaration alone,
            // another root) is refused as one that does not parse is.
            const auto root = std::find_if(events->events.begin(), events->events.end(),
                                           [](const XmlEvents::Event& e) { return e.kind == XmlEvents::Kind::Start; });
            const bool sheetRoot = root != events->events.end() && root->name == "tileset";
            if (events->parsed && parser.parseError().empty() && !sheetRoot) {
                LoadBudget::refuse("holds no tileset element: it is not read");
                events->events.clear();
                events->textBytes = 0;
            }
            return events;
        });
    // Each entry that names the sheet copies its elements again.
    if (sheet && LoadBudget::charge(LoadBudget::Kind::StringByte, sheet->textBytes)) sheet->replay(this);
}

const TMXMapInfo::GroupState& TMXMapInfo::enclosingGroups() const {
    static const GroupState kNoGroup;
    return _groups.empty() ? kNoGroup : _groups.back();
}

// A group passes its offset, visibility and opacity on to every layer and
// object layer inside it, nested groups included; the group itself makes
// nothing.
void TMXMapInfo::startGroup(const ValueMap& attributes) {
    _parentElement = TMXPropertyGroup;
    if (static_cast<int>(_groups.size()) >= kMaxGroupDepth) {
        if (!_deepGroupsLogged) {
            log("ge: TMXFormat: group '%s' is nested deeper than %d groups; what it holds is left out",
                attribute(attributes, "name").asString().c_str(), kMaxGroupDepth);
            _deepGroupsLogged = true;
        }
        _leftOutDepth = 1;
        return;
    }
    GroupState group = enclosingGroups();
    group.offset.x = finiteOffset(group.offset.x + finiteOffset(toFloat(attribute(attributes, "offsetx"))));
    group.offset.y = finiteOffset(group.offset.y + finiteOffset(toFloat(attribute(attributes, "offsety"))));
    const Value& visible = attribute(attributes, "visible");
    group.visible = group.visible && (visible.isNull() || toBool(visible));
    group.opacity *= toOpacity(attribute(attributes, "opacity"));
    _groups.push_back(group);
}

void TMXMapInfo::startLayer(const ValueMap& attributes) {
    TMXLayerInfo* layer = createWith<TMXLayerInfo>();
    layer->_name = attribute(attributes, "name").asString();
    layer->_layerSize = Size(toFloat(attribute(attributes, "width")), toFloat(attribute(attributes, "height")));
    // Every layer's cells are charged, hidden ones (or in hidden groups) too.
    LoadBudget::charge(LoadBudget::Kind::TileCell, static_cast<size_t>(std::max<int64_t>(cellCount(layer->_layerSize), 0)));
    const GroupState& groups = enclosingGroups();
    const Value& visible = attribute(attributes, "visible");
    layer->_visible = groups.visible && (visible.isNull() || toBool(visible));
    layer->_opacity = static_cast<unsigned char>(
        static_cast<int>(toOpacity(attribute(attributes, "opacity")) * groups.opacity * 255.0f));
    layer->_offset = Vec2(toFloat(attribute(attributes, "x")), toFloat(attribute(attributes, "y")));
    layer->_groupOffset = groups.offset;
    _layers.pushBack(layer);
    _parentElement = TMXPropertyLayer;
}

void TMXMapInfo::startObjectGroup(const ValueMap& attributes) {
    TMXObjectGroup* group = createWith<TMXObjectGroup>();
    group->setGroupName(attribute(attributes, "name").asString());
    // The old "x"/"y" offset counts tiles; the editor's "Offset" of an
    // object layer ("offsetx"/"offsety") counts pixels, as do the offsets
    // of the groups around it. All of them move it.
    const Vec2& groups = enclosingGroups().offset;
    group->setPositionOffset(
        Vec2(toFloat(attribute(attributes, "x")) * _tileSize.width + toFloat(attribute(attributes, "offsetx")) + groups.x,
             toFloat(attribute(attributes, "y")) * _tileSize.height + toFloat(attribute(attributes, "offsety")) +
                 groups.y));
    _objectGroups.pushBack(group);
    _parentElement = TMXPropertyObjectGroup;
}

void TMXMapInfo::startData(const ValueMap& attributes) {
    TMXLayerInfo* layer = _layers.empty() ? nullptr : _layers.back();
    const std::string encoding = attribute(attributes, "encoding").asString();
    const std::string compression = attribute(attributes, "compression").asString();
    _skipData = false;
    _inData = true;
    _dataAttribs = 0;
    _xmlTileIndex = 0;
    // Past the budget the map gives nothing; a hidden layer, when the map
    // leaves it out, is not read.
    if (LoadBudget::exceeded() || (layer && !layer->_visible && !_decodesHiddenLayers)) {
        _skipData = true;
        return;
    }
    const char* layerName = layer ? layer->_name.c_str() : "";
    if (!encoding.empty() && encoding != "base64") {
        log("ge: TiledMap: layer '%s' uses the encoding '%s', which is not supported; it has no tiles", layerName,
            encoding.c_str());
        _skipData = true;
        return;
    }
    if (!compression.empty() && compression != "gzip" && compression != "zlib") {
        log("ge: TiledMap: layer '%s' uses the compression '%s', which is not supported; it has no tiles",
            layerName, compression.c_str());
        _skipData = true;
        return;
    }
    if (encoding.empty()) {
        _dataAttribs = TMXLayerAttribNone;
        _layerAttribs |= _dataAttribs;
        if (!layer) return;
        const int64_t cells = cellCount(layer->_layerSize);
        if (cells < 0) {
            log("ge: TiledMap: layer '%s' is too large (%g x %g tiles)", layer->_name.c_str(),
                double(layer->_layerSize.width), double(layer->_layerSize.height));
            return;
        }
        layer->setTiles(static_cast<uint32_t*>(std::calloc(static_cast<size_t>(std::max<int64_t>(cells, 1)), 4)));
    } else if (encoding == "base64") {
        _dataAttribs = TMXLayerAttribBase64;
        _storingCharacters = true;
        if (compression == "gzip") {
            _dataAttribs |= TMXLayerAttribGzip;
        } else if (compression == "zlib") {
            _dataAttribs |= TMXLayerAttribZlib;
        }
        _layerAttribs |= _dataAttribs;
    }
}

void TMXMapInfo::startObject(const ValueMap& attributes) {
    if (_objectGroups.empty()) return;
    TMXObjectGroup* group = _objectGroups.back();
    // An object placed from a template takes the template's attributes,
    // properties and shape under its own.
    const std::string templateName = attribute(attributes, "template").asString();
    const std::shared_ptr<const TMXObjectTemplate> objectTemplate =
        templateName.empty() ? nullptr : readTemplate(templateName);
    ValueMap placed;
    if (objectTemplate) placed = placeFromTemplate(*objectTemplate, templateName, attributes);
    const ValueMap& read = objectTemplate ? placed : attributes;
    ValueMap dict;
    for (const char* key : {"name", "type", "width", "height", "gid"}) dict[key] = attribute(read, key);
    const int x = toInt(attribute(read, "x"));
    const int y = toInt(attribute(read, "y"));
    const int h = toInt(attribute(read, "height"));
    const int w = toInt(attribute(read, "width"));
    const float px = static_cast<float>(x) + group->getPositionOffset().x;
    const float py = _mapSize.height * _tileSize.height - static_cast<float>(y) - group->getPositionOffset().y -
                     static_cast<float>(h);
    const float scale = Director::getInstance()->getContentScaleFactor();
    dict["x"] = Value(px / scale);
    dict["y"] = Value(py / scale);
    dict["width"] = Value(static_cast<float>(w) / scale);
    dict["height"] = Value(static_cast<float>(h) / scale);
    // The template's properties, as if the object listed them first: its
    // own, read next, replace them.
    if (objectTemplate) {
        for (const auto& [name, value] : objectTemplate->properties) dict[name] = Value(value);
    }
    group->getObjects().push_back(Value(std::move(dict)));
    _parentElement = TMXPropertyObject;
    if (objectTemplate && objectTemplate->pointsKey) readPoints(objectTemplate->points, objectTemplate->pointsKey);
}

std::shared_ptr<const TMXObjectTemplate> TMXMapInfo::readTemplate(const std::string& source) {
    const std::string fullPath = besideMap(source);
    return LoadBudget::readOnce<TMXObjectTemplate>(
        "object template", fullPath, [&]() -> std::shared_ptr<const TMXObjectTemplate> {
            auto objectTemplate = std::make_shared<TMXObjectTemplate>();
            TemplateReader reader(objectTemplate.get(), namedFileName(source, mapDocument()));
            SAXParser parser;
            parser.init("UTF-8");
            parser.setDelegator(&reader);
            // What is wrong with the template names it and its map.
            LoadBudget::Scope scope(fullPath);
            const bool parsed = parser.parse(fullPath);
            const char* wrong = !parsed                         ? "cannot be read"
                                : !parser.parseError().empty()  ? "is damaged"
                                : !reader.rootIsTemplate()      ? "is not a template"
                                : !objectTemplate->objectRead   ? "holds no object"
                                                                : nullptr;
            if (!wrong) return objectTemplate;
            // Quiet where the file reader or the parser said why already.
            const std::string reason = std::string("the object template ") + wrong +
                                       ": the objects placed from it keep only their own attributes";
            scope.failed(reason.c_str());
            return nullptr;
        });
}

ValueMap TMXMapInfo::placeFromTemplate(const TMXObjectTemplate& objectTemplate, const std::string& source,
                                       const ValueMap& attributes) {
    // What the template copies is charged for every object placed from it.
    if (!LoadBudget::charge(LoadBudget::Kind::StringByte, objectTemplate.textBytes)) return attributes;
    ValueMap placed = objectTemplate.attributes;
    const Value& gid = attribute(placed, "gid");
    if (!gid.isNull() && attribute(attributes, "gid").isNull()) {
        // A tile object's GID counts in the template's entry for its sheet;
        // the map's entry for the same file may start elsewhere.
        const uint32_t templateGid = toGid(gid);
        const uint32_t id = templateGid & GID_MASK;
        auto entry = std::find_if(_sheetFiles.begin(), _sheetFiles.end(), [&](const auto& sheet) {
            return !objectTemplate.sheetIdentity.empty() && sheet.first == objectTemplate.sheetIdentity;
        });
        if (entry != _sheetFiles.end() && id >= objectTemplate.sheetFirstGid) {
            const uint32_t moved = ((id - objectTemplate.sheetFirstGid + entry->second) & GID_MASK) |
                                   (templateGid & GID_FLAGS_MASK);
            placed["gid"] = Value(std::to_string(moved));
        } else {
            placed.erase("gid");
            const std::string identity = fileIdentity(besideMap(source));
            if (std::find(_templateSheetsMissing.begin(), _templateSheetsMissing.end(), identity) ==
                _templateSheetsMissing.end()) {
                _templateSheetsMissing.push_back(identity);
                log("ge: TMXFormat: object template '%s' of %s places a tile of a sheet the map does not name: its "
                    "\"gid\" is left out",
                    identity.c_str(), mapName().c_str());
            }
        }
    }
    for (const auto& [name, value] : attributes) {
        if (name != "template") placed[name] = value;
    }
    return placed;
}

void TMXMapInfo::readPoints(const std::string& points, const char* key) {
    if (_objectGroups.empty()) return;
    TMXObjectGroup* group = _objectGroups.back();
    ValueVector& objects = group->getObjects();
    if (objects.empty() || objects.back().getType() != Value::Type::MAP) return;
    if (points.empty()) return;
    // One point per blank-separated piece; blanks in a row make no point.
    std::vector<std::pair<size_t, size_t>> pieces;
    for (size_t i = 0; i < points.size();) {
        while (i < points.size() && isBlank(points[i])) ++i;
        const size_t start = i;
        while (i < points.size() && !isBlank(points[i])) ++i;
        if (i > start) pieces.emplace_back(start, i - start);
    }
    // Every point is charged to the load, for each entry that names it.
    if (!LoadBudget::charge(LoadBudget::Kind::ObjectPoint, pieces.size())) return;
    ValueVector list;
    list.reserve(std::max<size_t>(pieces.size(), 10));
    // An offset past 32 bits (or not a number) saturates rather than being
    // converted out of range.
    auto whole = [](float v) {
        return v != v ? 0 : static_cast<int>(std::clamp<double>(v, INT32_MIN, INT32_MAX));
    };
    const int offsetX = whole(group->getPositionOffset().x);
    const int offsetY = whole(group->getPositionOffset().y);
    for (const auto& [start, length] : pieces) {
        const std::string piece = points.substr(start, length);
        ValueMap point;
        const size_t comma = piece.find(',');
        const std::string first = piece.substr(0, comma);
        if (!first.empty()) point["x"] = Value(offsetCoordinate(first, offsetX));
        if (comma != std::string::npos) {
            const std::string second = piece.substr(comma + 1, piece.find(',', comma + 1) - comma - 1);
            if (!second.empty()) point["y"] = Value(offsetCoordinate(second, offsetY));
        }
        list.push_back(Value(std::move(point)));
    }
    objects.back().asValueMap()[key] = Value(std::move(list));
}

void TMXMapInfo::addProperty(const ValueMap& attributes) {
    const std::string name = attribute(attributes, "name").asString();
    const Value& value = attribute(attributes, "value");
    // The editor writes a string holding a line break as the element's
    // text, with no "value": it is kept when the element ends.
    if (value.isNull() && attribute(attributes, "type").asString() != "class") {
        _propertyText = PropertyText{true, name, _parentElement, {}};
        return;
    }
    storeProperty(name, Value(value.asString()), _parentElement);
}

void TMXMapInfo::endProperty() {
    if (!_propertyText.open) return;
    PropertyText text = std::move(_propertyText);
    _propertyText = PropertyText{};
    storeProperty(text.name, Value(std::move(text.text)), text.owner);
}

void TMXMapInfo::storeProperty(const std::string& name, const Value& value, int owner) {
    switch (owner) {
        case TMXPropertyMap:
            _properties.emplace(name, value);
            break;
        case TMXPropertyLayer:
            if (!_layers.empty()) _layers.back()->getProperties().emplace(name, value);
            break;
        case TMXPropertyObjectGroup:
            if (!_objectGroups.empty()) _objectGroups.back()->getProperties().emplace(name, value);
            break;
        case TMXPropertyObject:
            if (!_objectGroups.empty()) {
                ValueVector& objects = _objectGroups.back()->getObjects();
                if (!objects.empty() && objects.back().getType() == Value::Type::MAP)
                    objects.back().asValueMap()[name] = value;
            }
            break;
        case TMXPropertyGroup:
            break;
        case TMXPropertyTile: {
            Value& tile = _tileProperties[_parentGID];
            if (tile.getType() != Value::Type::MAP) tile = Value(ValueMap());
            tile.asValueMap()[name] = value;
            break;
        }
        default:
            log("TMX tile map: Parent element is unsupported. Cannot add property named '%s' with value '%s'",
                name.c_str(), value.asString().c_str());
            break;
    }
}

void TMXMapInfo::startChunk() {
    if (!_inData || _skipData || _layers.empty()) return;
    TMXLayerInfo* layer = _layers.back();
    log("ge: TiledMap: layer '%s' is stored in chunks (an infinite map), which is not supported; it has no tiles",
        layer->_name.c_str());
    layer->setTiles(nullptr);
    _skipData = true;
    _storingCharacters = false;
    _currentString.clear();
}

void TMXMapInfo::endData() {
    _inData = false;
    if (_skipData) {
        _skipData = false;
        _storingCharacters = false;
        _currentString.clear();
        return;
    }
    // Each layer's data is read by its own encoding; the map's attribute
    // bits gather those of every layer read so far.
    if (!(_dataAttribs & TMXLayerAttribBase64)) {
        if (_dataAttribs & TMXLayerAttribNone) _xmlTileIndex = 0;
        return;
    }
    _storingCharacters = false;
    TMXLayerInfo* layer = _layers.empty() ? nullptr : _layers.back();
    if (!layer) {
        _currentString.clear();
        return;
    }
    // Decoded once the whole map is read (finishParse): each layer keeps its
    // own text, so a layer that fails to decode leaves the next one whole.
    _pendingData.push_back({layer, std::move(_currentString), _dataAttribs});
    _currentString.clear();
}

void TMXMapInfo::decodePendingData() {
    std::vector<PendingData> pending;
    pending.swap(_pendingData);
    for (PendingData& data : pending) {
        decodeLayerData(data.layer.get(), data.text, data.attribs);
        // The text is no longer needed once its tiles are out.
        std::string().swap(data.text);
    }
}

void TMXMapInfo::decodeLayerData(TMXLayerInfo* layer, const std::string& text, int attribs) {
    const int64_t cells = cellCount(layer->_layerSize);
    if (cells < 0) {
        log("ge: TiledMap: layer '%s' is too large (%g x %g tiles)", layer->_name.c_str(),
            double(layer->_layerSize.width), double(layer->_layerSize.height));
        return;
    }
    unsigned char* decoded = nullptr;
    const size_t textLength = std::min<size_t>(text.size(), UINT32_MAX);
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<unsigned int>(textLength), &decoded);
    if (!decoded) {
        LoadBudget::refuse("layer '%s' is damaged (its data is not base64): it has no tiles", layer->_name.c_str());
        return;
    }
    // The layer always gets exactly one GID per cell: short data leaves the
    // remaining cells empty, data past the last cell is dropped.
    const size_t bytes = static_cast<size_t>(cells) * 4;
    auto* tiles = static_cast<unsigned char*>(std::calloc(std::max<size_t>(bytes, 4), 1));
    if (attribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
        const bool inflated = inflateInto(decoded, static_cast<size_t>(decodedLength), tiles, bytes);
        std::free(decoded);
        if (!inflated) {
            std::free(tiles);
            LoadBudget::refuse("layer '%s' is damaged (its data does not inflate): it has no tiles",
                               layer->_name.c_str());
            return;
        }
    } else {
        std::memcpy(tiles, decoded, std::min(bytes, static_cast<size_t>(decodedLength)));
        std::free(decoded);
    }
    auto* gids = reinterpret_cast<uint32_t*>(tiles);
    for (size_t i = 0; i < bytes / 4; ++i) {
        const unsigned char* b = tiles + i * 4;
        gids[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    layer->setTiles(gids);
}

void TMXMapInfo::endElement(void*, const char* name) {
    if (_leftOutDepth > 0) {
        --_leftOutDepth;
        return;
    }
    if (!_open.empty()) {
        if (_open.back() == Open::Tileset) --_openTilesets;
        _open.pop_back();
    }
    const std::string element = name ? name : "";
    if (element == "property") {
        endProperty();
    } else if (element == "data") {
        endData();
    } else if (element == "group") {
        if (!_groups.empty()) _groups.pop_back();
        _parentElement = TMXPropertyNone;
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        _parentElement = TMXPropertyNone;
    } else if (element == "tileset") {
        _recordFirstGID = true;
    }
}

void TMXMapInfo::textHandler(void*, const char* text, int len) {
    if (!text || len <= 0) return;
    if (_propertyText.open) {
        _propertyText.text.append(text, static_cast<size_t>(len));
    } else if (_storingCharacters) {
        _currentString.append(text, static_cast<size_t>(len));
    }
}

}  // namespace ge

/*
 * Applies common widget properties read from three serialised forms: JSON objects, a binary node
 * tree and flatbuffers tables; it also writes those tables from XML. The JSON and flatbuffers
 * paths read an options object and set the widget directly. The binary path meets its keys one at
 * a time, so it gathers paired and colour values in member fields between a prepare step and an
 * apply step. Those fields belong to the single shared reader, so one widget must be finished
 * before the next is begun. The remaining helpers turn stored resource records into a path plus a
 * resource type, where 0 and 1 are the accepted types.
 */
#include "studio/WidgetReader.h"

#include <tinyxml2.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <array>
#include <new>
#include <string_view>
#include <system_error>

#include "core/NamedFile.h"
#include "core/Director.h"
#include "core/Utils.h"
#include "studio/ActionTimelineData.h"
#include "core/Log.h"
#include "studio/GUIReader.h"
#include "studio/NodeReader.h"
#include "studio/StudioXmlConverter.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"
#include "ui/LayoutParameter.h"
#include "ui/Widget.h"

namespace studio {

using ge::Color3B;
using ge::Size;
using ge::Vec2;
using ge::ui::Widget;

namespace {

DictionaryHelper* json() { return DictionaryHelper::getInstance(); }

// Falls back to a zero size when there is no director, so a screen-sized widget then becomes 0 by
// 0.
ge::Size windowSize() {
    ge::Director* director = ge::Director::getInstance();
    return director ? director->getWinSize() : ge::Size::ZERO;
}

}  // namespace

// The text parsers are callable members shared by the binary readers. The boolean one captures
// this and goes through intFromText, so replacing intFromText changes how flags are read as well.
WidgetReader::WidgetReader() : _color(Color3B::WHITE) {
    intFromText = [](const std::string& text) {
        // Plain integers, nearly all of them, without the C library's parse.
        int value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        // The quick result counts only if the whole text was consumed; otherwise atoi decides.
        // "12" is taken directly, "12.5" stops at the dot and atoi gives 12, and "+3" is refused
        // by from_chars but read as 3 by atoi. Empty text ends as 0.
        return error == std::errc() && stop == end && !text.empty() ? value : std::atoi(text.c_str());
    };
    // Just the number 1 means true: "1" is true, while "2" is false and "true" is false because it
    // parses to 0.
    boolFromText = [this](const std::string& text) { return intFromText(text) == 1; };
    floatFromText = [](const std::string& text) { return static_cast<float>(ge::utils::atof(text.c_str())); };
}

WidgetReader* WidgetReader::getInstance() {
    // Built once, on the first call. If that allocation fails, the null pointer is kept and
    // returned by later calls too.
    static WidgetReader* instance = new (std::nothrow) WidgetReader();
    return instance;
}

ge::Ref* WidgetReader::createInstance() { return getInstance(); }

// Names the table type that setPropsFromFlatBuffers casts its argument to, so the two have to
// change together.
std::string WidgetReader::optionsType() const { return "CommonNodeOptions"; }

// ------------------------------------------------------------------ JSON

void WidgetReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    if (!widget) return;
    DictionaryHelper* dh = json();
    // The enumerators index kNames, so both lists must keep the same order, and kKeys must stay
    // last because it gives the array its length. A name left out of the array would still compile
    // and shift the names after it.
    enum Key { kIgnoreSize, kSizeType, kPositionType, kSizePercentX, kSizePercentY, kPositionPercentX,
               kPositionPercentY, kAdaptScreen, kWidth, kHeight, kTag, kActionTag, kTouchAble, kName, kX, kY,
               kScaleX, kScaleY, kRotation, kVisible, kZOrder, kKeys };
    static constexpr std::array<std::string_view, kKeys> kNames = {
        "ignoreSize", "sizeType", "positionType", "sizePercentX", "sizePercentY", "positionPercentX",
        "positionPercentY", "adaptScreen", "width", "height", "tag", "actiontag", "touchAble", "name", "x", "y",
        "scaleX", "scaleY", "rotation", "visible", "ZOrder"};
    const DictionaryHelper::Members<kKeys> member(options, kNames);
    // This flag and visible are set only when their key is present, so a missing key leaves the
    // widget's own state. The other basic properties are written whether or not the key exists.
    if (member.has(kIgnoreSize)) widget->ignoreContentAdaptWithSize(DictionaryHelper::booleanOf(member[kIgnoreSize]));
    widget->setSizeType(static_cast<Widget::SizeType>(DictionaryHelper::intOf(member[kSizeType])));
    widget->setPositionType(static_cast<Widget::PositionType>(DictionaryHelper::intOf(member[kPositionType])));
    widget->setSizePercent(
        Vec2(DictionaryHelper::floatOf(member[kSizePercentX]), DictionaryHelper::floatOf(member[kSizePercentY])));
    widget->setPositionPercent(Vec2(DictionaryHelper::floatOf(member[kPositionPercentX]),
                                    DictionaryHelper::floatOf(member[kPositionPercentY])));
    // With adaptScreen on, the window size replaces the stored width and height, which are then
    // not read at all.
    const Size size = DictionaryHelper::booleanOf(member[kAdaptScreen])
                          ? windowSize()
                          : Size(DictionaryHelper::floatOf(member[kWidth]), DictionaryHelper::floatOf(member[kHeight]));
    // The size is set here even if the widget ignores it for its content, unlike in
    // applyBasicProperties, which checks that first.
    widget->setContentSize(size);
    widget->setTag(DictionaryHelper::intOf(member[kTag]));
    widget->setActionTag(DictionaryHelper::intOf(member[kActionTag]));
    widget->setTouchEnabled(DictionaryHelper::booleanOf(member[kTouchAble]));
    widget->setName(DictionaryHelper::stringOf(member[kName], "default"));
    widget->setPosition(Vec2(DictionaryHelper::floatOf(member[kX]), DictionaryHelper::floatOf(member[kY])));
    // A missing scale must mean 1, since 0 would make the widget vanish.
    widget->setScaleX(DictionaryHelper::floatOf(member[kScaleX], 1.0f));
    widget->setScaleY(DictionaryHelper::floatOf(member[kScaleY], 1.0f));
    widget->setRotation(DictionaryHelper::floatOf(member[kRotation]));
    if (member.has(kVisible)) widget->setVisible(DictionaryHelper::booleanOf(member[kVisible]));
    widget->setLocalZOrder(DictionaryHelper::intOf(member[kZOrder]));

    const rapidjson::Value& layout = dh->getSubDictionary_json(options, "layoutParameter");
    // Leaving here, or in the branches below, keeps whatever layout parameter the widget already
    // had.
    if (!dh->checkObjectExist_json(options, "layoutParameter") || !layout.IsObject()) return;
    ge::ui::LayoutParameter* parameter = nullptr;
    // Type 1 is a linear parameter and type 2 a relative one. Each branch fills its own fields,
    // and the margins they have in common are set once after the switch.
    switch (dh->getIntValue_json(layout, "type")) {
        case 1: {
            auto* linear = ge::ui::LinearLayoutParameter::create();
            if (!linear) return;
            linear->setGravity(
                static_cast<ge::ui::LinearLayoutParameter::LinearGravity>(dh->getIntValue_json(layout, "gravity")));
            parameter = linear;
            break;
        }
        case 2: {
            auto* relative = ge::ui::RelativeLayoutParameter::create();
            if (!relative) return;
            relative->setRelativeName(dh->getStringValue_json(layout, "relativeName", ""));
            relative->setRelativeToWidgetName(dh->getStringValue_json(layout, "relativeToName", ""));
            relative->setAlign(
                static_cast<ge::ui::RelativeLayoutParameter::RelativeAlign>(dh->getIntValue_json(layout, "align")));
            parameter = relative;
            break;
        }
        // Returning for other types guarantees that parameter is not null when the margin is set.
        default: return;
    }
    parameter->setMargin(ge::ui::Margin(dh->getFloatValue_json(layout, "marginLeft"),
                                        dh->getFloatValue_json(layout, "marginTop"),
                                        dh->getFloatValue_json(layout, "marginRight"),
                                        dh->getFloatValue_json(layout, "marginDown")));
    widget->setLayoutParameter(parameter);
}

// Opacity is touched only when stored, but colour and flipping are always written: a missing
// colour channel counts as 255, so options without colours turn the widget white.
void WidgetReader::setColorPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    if (!widget) return;
    DictionaryHelper* dh = json();
    if (dh->checkObjectExist_json(options, "opacity")) {
        // The cast keeps the low eight bits, so 255 stays 255 while 300 becomes 44. The colour
        // channels below behave the same way.
        widget->setOpacity(static_cast<uint8_t>(dh->getIntValue_json(options, "opacity")));
    }
    widget->setColor(Color3B(static_cast<uint8_t>(dh->getIntValue_json(options, "colorR", 255)),
                             static_cast<uint8_t>(dh->getIntValue_json(options, "colorG", 255)),
                             static_cast<uint8_t>(dh->getIntValue_json(options, "colorB", 255))));
    applyAnchorPointFromJson(widget, options);
    widget->setFlippedX(dh->getBooleanValue_json(options, "flipX"));
    widget->setFlippedY(dh->getBooleanValue_json(options, "flipY"));
}

void WidgetReader::applyAnchorPointFromJson(Widget* widget, const rapidjson::Value& options) {
    if (!widget) return;
    DictionaryHelper* dh = json();
    const bool hasX = dh->checkObjectExist_json(options, "anchorPointX");
    const bool hasY = dh->checkObjectExist_json(options, "anchorPointY");
    // With neither axis stored, the anchor is left alone. With one, the other comes from the
    // widget: a current anchor of (0.5, 0.5) and a stored anchorPointX of 0 give (0, 0.5).
    if (!hasX && !hasY) return;
    const Vec2 current = widget->getAnchorPoint();
    widget->setAnchorPoint(Vec2(hasX ? dh->getFloatValue_json(options, "anchorPointX") : current.x,
                                hasY ? dh->getFloatValue_json(options, "anchorPointY") : current.y));
}

std::string WidgetReader::resolveResourcePath(const rapidjson::Value& options, const std::string& key,
                                              int resourceType) {
    // The null default separates a missing key from a stored text, and a missing key gives an
    // empty path.
    const char* text = json()->getStringValue_json(options, key.c_str(), nullptr);
    if (!text) return "";
    // Type 1 is returned exactly as stored, whereas type 0 is a file name that is combined with
    // the GUI reader's file path. Any other type gives an empty path, which textureFromJson takes
    // as having no texture.
    if (resourceType == 1) return text;
    if (resourceType == 0) {
        GUIReader* reader = GUIReader::getInstance();
        return ge::namedFileName(text, reader ? reader->getFilePath() : std::string());
    }
    return "";
}

// ---------------------------------------------------------------- binary

void WidgetReader::prepareBasicProperties(Widget* widget) {
    // Sizes and percentages start from zero for every widget (a widget
    // without them would otherwise take the previous widget's values).
    _sizePercentX = _sizePercentY = 0.0f;
    _positionPercentX = _positionPercentY = 0.0f;
    _width = _height = 0.0f;
    // Position, opacity and anchor point start from the widget's current values, unlike the sizes.
    // A node that omits them therefore gets its own values written back by applyBasicProperties.
    _position = widget->getPosition();
    // Colour starts from white in the field and on the widget, so an earlier tint does not
    // survive, and a channel missing from the node stays 255.
    _color = Color3B::WHITE;
    widget->setColor(_color);
    _opacity = widget->getOpacity();
    _isAdaptScreen = false;
    _originalAnchorPoint = widget->getAnchorPoint();
}

// Writes the gathered fields to the widget. It must run after prepareBasicProperties and after the
// node's children have been read, or it would apply values left from another widget.
void WidgetReader::applyBasicProperties(Widget* widget) {
    widget->setPositionPercent(Vec2(_positionPercentX, _positionPercentY));
    widget->setSizePercent(Vec2(_sizePercentX, _sizePercentY));
    widget->setColor(_color);
    widget->setOpacity(_opacity);
    // The override waits until now so that it wins over width and height wherever they stood among
    // the children.
    if (_isAdaptScreen) {
        const Size window = windowSize();
        _width = window.width;
        _height = window.height;
    }
    // The ignore flag was already set on the widget while the children were read, so this test
    // sees its final state.
    if (!widget->isIgnoreContentAdaptWithSize()) widget->setContentSize(Size(_width, _height));
    widget->setPosition(_position);
    widget->setAnchorPoint(_originalAnchorPoint);
}

// Handles one child node and returns whether its key was recognised, so that a caller can deal
// with the rest itself. Simple values go straight to the widget; sizes, percentages, position,
// colour, opacity and anchor go into fields and take effect only in applyBasicProperties.
bool WidgetReader::setBasicPropFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* child,
                                          bool withColor) {
    // Compared as a view: most keys differ from each name by length alone.
    const std::string_view key = child->GetName(loader);
    const std::string value = child->GetValue(loader);
    if (key == "ignoreSize") {
        widget->ignoreContentAdaptWithSize(boolFromText(value));
    } else if (key == "sizeType") {
        widget->setSizeType(static_cast<Widget::SizeType>(intFromText(value)));
    } else if (key == "positionType") {
        widget->setPositionType(static_cast<Widget::PositionType>(intFromText(value)));
    } else if (key == "sizePercentX") {
        // Kept in a field because the widget's setter takes both axes together, while the two keys
        // arrive as separate children, in either order or with one missing.
        _sizePercentX = floatFromText(value);
    } else if (key == "sizePercentY") {
        _sizePercentY = floatFromText(value);
    } else if (key == "positionPercentX") {
        _positionPercentX = floatFromText(value);
    } else if (key == "positionPercentY") {
        _positionPercentY = floatFromText(value);
    } else if (key == "width") {
        _width = floatFromText(value);
    } else if (key == "height") {
        _height = floatFromText(value);
    } else if (key == "tag") {
        widget->setTag(intFromText(value));
    } else if (key == "actiontag") {
        widget->setActionTag(intFromText(value));
    } else if (key == "touchAble") {
        widget->setTouchEnabled(boolFromText(value));
    } else if (key == "name") {
        // An empty name becomes "default", the same fallback as in JSON. If the key is absent
        // altogether, the widget keeps its name.
        widget->setName(value.empty() ? "default" : value);
    } else if (key == "x") {
        _position.x = floatFromText(value);
    } else if (key == "y") {
        _position.y = floatFromText(value);
    } else if (key == "scaleX") {
        widget->setScaleX(floatFromText(value));
    } else if (key == "scaleY") {
        widget->setScaleY(floatFromText(value));
    } else if (key == "rotation") {
        widget->setRotation(floatFromText(value));
    } else if (key == "visible") {
        widget->setVisible(boolFromText(value));
    } else if (key == "ZOrder") {
        widget->setLocalZOrder(intFromText(value));
    } else if (key == "layoutParameter") {
        // This property's content lies in the node's own children, so the node is passed on rather
        // than its text.
        setLayoutParameterFromBinary(widget, loader, child);
    } else if (!withColor) {
        // The position of this test in the chain matters: keys above it are accepted from any
        // caller, keys below it only when withColor is set. Without the flag they are reported as
        // not handled.
        return false;
    } else if (key == "opacity") {
        // Narrowed to eight bits like the JSON value, so 256 wraps to 0.
        _opacity = static_cast<uint8_t>(intFromText(value));
    } else if (key == "colorR") {
        _color.r = static_cast<uint8_t>(intFromText(value));
    } else if (key == "colorG") {
        _color.g = static_cast<uint8_t>(intFromText(value));
    } else if (key == "colorB") {
        _color.b = static_cast<uint8_t>(intFromText(value));
    } else if (key == "anchorPointX") {
        _originalAnchorPoint.x = floatFromText(value);
    } else if (key == "anchorPointY") {
        _originalAnchorPoint.y = floatFromText(value);
    } else if (key == "flipX") {
        widget->setFlippedX(boolFromText(value));
    } else if (key == "flipY") {
        widget->setFlippedY(boolFromText(value));
    } else {
        return false;
    }
    return true;
}

// The children may list gravity or align before type, so both kinds of parameter are created and
// filled side by side, and the choice is made after the loop.
void WidgetReader::setLayoutParameterFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* node) {
    auto* linear = ge::ui::LinearLayoutParameter::create();
    auto* relative = ge::ui::RelativeLayoutParameter::create();
    if (!linear || !relative) return;
    // Matches neither kind, so a node without a type leaves the widget's layout parameter
    // unchanged.
    int type = -1;
    ge::ui::Margin margin;
    const stExpStudioNode* children = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i) {
        const std::string key = children[i].GetName(loader);
        const std::string value = children[i].GetValue(loader);
        if (key == "type") {
            type = intFromText(value);
        } else if (key == "gravity") {
            linear->setGravity(static_cast<ge::ui::LinearLayoutParameter::LinearGravity>(intFromText(value)));
        } else if (key == "relativeName") {
            relative->setRelativeName(value);
        } else if (key == "relativeToName") {
            relative->setRelativeToWidgetName(value);
        } else if (key == "align") {
            relative->setAlign(static_cast<ge::ui::RelativeLayoutParameter::RelativeAlign>(intFromText(value)));
        } else if (key == "marginLeft") {
            margin.left = floatFromText(value);
        } else if (key == "marginTop") {
            margin.top = floatFromText(value);
        } else if (key == "marginRight") {
            margin.right = floatFromText(value);
        } else if (key == "marginDown") {
            margin.bottom = floatFromText(value);
        }
    }
    // Both candidates get the same margin, since it applies whichever is chosen; sides that were
    // not stored keep the default of Margin.
    linear->setMargin(margin);
    relative->setMargin(margin);
    if (type == 1) widget->setLayoutParameter(linear);
    if (type == 2) widget->setLayoutParameter(relative);
}

void WidgetReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    if (!widget || !loader || !options) return;
    prepareBasicProperties(widget);
    const stExpStudioNode* children = options->GetChildArray(loader);
    // With colour handling off, the returned result can be ignored. Colour, opacity, anchor and
    // flip keys are skipped, so the widget ends up white with its previous opacity and anchor.
    for (int i = 0; i < options->GetChildNum(); ++i) setBasicPropFromBinary(widget, loader, children + i, false);
    applyBasicProperties(widget);
}

// The path is the value of the record's first child. The type decides how it is resolved, by the
// same rules as in the JSON overload.
std::string WidgetReader::resolveResourcePath(StudioLoader* loader, const stExpStudioNode* resource,
                                              int resourceType) {
    if (!loader || !resource || resource->GetChildNum() < 1) return "";
    const std::string text = resource->GetChildArray(loader)[0].GetValue(loader);
    // Texts of one or two characters count as no path, just like an empty one: "ab" gives an empty
    // result, "a.b" goes on.
    if (text.size() <= 2) return "";
    if (resourceType == 1) return text;
    if (resourceType == 0) {
        GUIReader* reader = GUIReader::getInstance();
        return ge::namedFileName(text, reader ? reader->getFilePath() : std::string());
    }
    return "";
}

// The type is the third child's value, hence the need for at least three children. A shorter
// record returns -1, which textureFromBinary treats as no texture.
int WidgetReader::resourceTypeOfNode(StudioLoader* loader, const stExpStudioNode* resource) const {
    if (!loader || !resource || resource->GetChildNum() < 3) return -1;
    return intFromText(resource->GetChildArray(loader)[2].GetValue(loader));
}

// ----------------------------------------------------------- flatbuffers

int WidgetReader::resourceTypeFromText(const std::string& typeText) const {
    StudioXmlConverter* converter = StudioXmlConverter::getInstance();
    // The converter's own mapping is preferred. Without a converter, "Normal" and "Default" map to
    // 0 and any other text to 1, so an unknown name counts as type 1.
    return converter ? converter->resourceTypeOf(typeText) : (typeText == "Normal" || typeText == "Default" ? 0 : 1);
}

flatbuffers::Offset<csb::FileData> WidgetReader::createFileDataFromXml(const tinyxml2::XMLElement* resource,
                                                                       flatbuffers::FlatBufferBuilder* builder,
                                                                       bool recordsSheet) {
    std::string path;
    std::string plist;
    int type = 0;
    // A null element is allowed and still produces a record, with empty path and plist and type 0,
    // so callers get a usable offset either way.
    if (resource) {
        const char* text = resource->Attribute("Path");
        path = text ? text : "";
        text = resource->Attribute("Plist");
        plist = text ? text : "";
        text = resource->Attribute("Type");
        if (text) type = resourceTypeFromText(text);
    }
    // Only type 1 resources whose caller asked for it add their plist to the converter's sheet
    // list. If there is no converter, that step is skipped and the record is still written.
    if (type == 1 && recordsSheet) {
        if (StudioXmlConverter* converter = StudioXmlConverter::getInstance()) {
            // The stored offset means something only within this builder, so the list has to be
            // used with the same builder.
            converter->_spriteSheets.push_back(builder->CreateString(plist));
        }
    }
    // The strings are created as arguments, before the table is started, because flatbuffers does
    // not allow a string to be built inside an open table.
    return csb::CreateFileData(*builder, builder->CreateString(path), builder->CreateString(plist), type);
}

flatbuffers::Offset<csb::FileData> WidgetReader::createFileDataFromXml(const tinyxml2::XMLElement* object,
                                                                       const char* element,
                                                                       flatbuffers::FlatBufferBuilder* builder,
                                                                       bool recordsSheet) {
    const tinyxml2::XMLElement* found = nullptr;
    for (const tinyxml2::XMLElement* child = object ? object->FirstChildElement(element) : nullptr; child;
         child = child->NextSiblingElement(element)) {
        // The loop runs on without a break, so the last matching child wins: of two elements with
        // this name, the second is used. No match, or a null object, leaves null and yields the
        // empty record.
        found = child;
    }
    return createFileDataFromXml(found, builder, recordsSheet);
}

// Fills both outputs only on success and leaves them untouched otherwise. An empty path still
// succeeds here, so callers that need a real file must check for it, as textureFromFileData does.
bool WidgetReader::fileDataPath(const csb::FileData* data, std::string* path, int* type) {
    if (!data || !data->path()) return false;
    const int stored = data->resourceType();
    if (stored != 0 && stored != 1) {
        ge::log("studio: resource %s has resource type %d, which names nothing", data->path()->c_str(), stored);
        return false;
    }
    *path = data->path()->str();
    *type = stored;
    return true;
}

flatbuffers::Offset<flatbuffers::Table> WidgetReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                           flatbuffers::FlatBufferBuilder* builder) {
    // Only the offset's static type changes, to the generic one used by the interface; the data
    // remains a common options table, which setPropsFromFlatBuffers relies on when it casts back.
    return flatbuffers::Offset<flatbuffers::Table>(NodeReader::writeCommonOptions(object, builder, true).o);
}

void WidgetReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* widget = dynamic_cast<Widget*>(node);
    // Nothing in the table is checked against this type, so the caller must pass common node
    // options. A null table or a node that is not a widget ends the call with no change.
    const auto* options = reinterpret_cast<const csb::CommonNodeOptions*>(table);
    if (!widget || !options) return;
    // Sets the anchor used when the table has none; a stored anchorPoint replaces it near the end.
    widget->setAnchorPoint(Vec2::ZERO);
    widget->setUnifySizeEnabled(true);
    widget->ignoreContentAdaptWithSize(options->ignoreSize());
    widget->setTag(options->tag());
    // A missing name becomes empty here, not "default" as in the JSON path.
    widget->setName(options->name() ? options->name()->str() : std::string());
    widget->setActionTag(options->actionTag());
    // The action tag is also placed in the timeline data attached as the user object, which
    // replaces any user object set before.
    widget->setUserObject(timeline::ActionTimelineData::create(options->actionTag()));
    widget->setCallbackName(options->callBackName() ? options->callBackName()->str() : std::string());
    widget->setCallbackType(options->callBackType() ? options->callBackType()->str() : std::string());
    widget->setTouchEnabled(options->touchEnabled());
    // Struct fields come back as null when they were not stored, so a missing position, scale,
    // skew or colour leaves the widget's value in place.
    if (const auto* position = options->position()) widget->setPosition(Vec2(position->x(), position->y()));
    if (const auto* scale = options->scale()) {
        widget->setScaleX(scale->x());
        widget->setScaleY(scale->y());
    }
    if (const auto* skew = options->rotationSkew()) {
        widget->setRotationSkewX(skew->x());
        widget->setRotationSkewY(skew->y());
    }
    widget->setVisible(options->visible());
    widget->setLocalZOrder(options->zOrder());
    if (const auto* color = options->color()) {
        // Plain white is skipped, so it neither resets the widget's colour nor turns on colour
        // cascading. A colour of (255, 255, 254) does both.
        if (color->r() != 255 || color->g() != 255 || color->b() != 255) {
            widget->setColor(Color3B(color->r(), color->g(), color->b()));
            widget->setCascadeColorEnabled(true);
        }
    }
    if (options->alpha() != 255) widget->setOpacity(options->alpha());
    // Unlike colour cascading, this is switched on even when the alpha is 255 and the opacity was
    // not set.
    widget->setCascadeOpacityEnabled(true);
    if (const auto* anchor = options->anchorPoint()) widget->setAnchorPoint(Vec2(anchor->x(), anchor->y()));
    widget->setFlippedX(options->flipX());
    widget->setFlippedY(options->flipY());
}

// Returns null if creation fails. With null options the widget is still returned, with its
// properties as created.
ge::Node* WidgetReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    Widget* widget = Widget::create();
    if (widget) setPropsFromFlatBuffers(widget, options);
    return widget;
}

// The origin defaults to 0, while one caller-supplied default serves for both width and height.
ge::Rect WidgetReader::capInsetsFromJson(const rapidjson::Value& options, float extentDefault) {
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    return ge::Rect(dh->getFloatValue_json(options, "capInsetsX", 0.0f), dh->getFloatValue_json(options, "capInsetsY", 0.0f),
                    dh->getFloatValue_json(options, "capInsetsWidth", extentDefault),
                    dh->getFloatValue_json(options, "capInsetsHeight", extentDefault));
}

namespace {

// Accepts only 0 and 1, so the cast below cannot yield another value from the file. On failure it
// logs the path and leaves the output type unchanged.
bool textureTypeOf(int stored, const std::string& path, Widget::TextureResType* type) {
    if (stored != 0 && stored != 1) {
        ge::log("studio: resource %s has resource type %d, which names nothing", path.c_str(), stored);
        return false;
    }
    *type = static_cast<Widget::TextureResType>(stored);
    return true;
}

}  // namespace

// Returns true only with a non-empty path and a valid type. The type may already be written when
// the path turns out empty, so use the outputs only after a true result.
bool WidgetReader::textureFromJson(const rapidjson::Value& options, const char* key, std::string* path,
                                   Widget::TextureResType* type) {
    DictionaryHelper* dh = json();
    const rapidjson::Value& resource = dh->getSubDictionary_json(options, key);
    const char* stored = dh->getStringValue_json(resource, "path", nullptr);
    if (!stored || stored[0] == '\0') return false;
    // A record without a type counts as type 0, a file resolved against the reader's path.
    const int storedType = dh->getIntValue_json(resource, "resourceType", 0);
    if (!textureTypeOf(storedType, stored, type)) return false;
    *path = resolveResourcePath(resource, "path", storedType);
    return !path->empty();
}

bool WidgetReader::textureFromBinary(StudioLoader* loader, const stExpStudioNode* resource, std::string* path,
                                     Widget::TextureResType* type) {
    const int storedType = resourceTypeOfNode(loader, resource);
    if (storedType < 0) return false;
    *path = resolveResourcePath(loader, resource, storedType);
    // Types above 1 also end here, because resolveResourcePath gives them an empty path; a stored
    // 2 returns false without a log entry.
    if (path->empty()) return false;
    return textureTypeOf(storedType, *path, type);
}

bool WidgetReader::textureFromFileData(const csb::FileData* data, std::string* path, Widget::TextureResType* type) {
    int stored = 0;
    // The output path may have been overwritten with an empty string when this returns false.
    if (!fileDataPath(data, path, &stored) || path->empty()) return false;
    *type = static_cast<Widget::TextureResType>(stored);
    return true;
}

// Consumes one key at a time and returns false for keys that are not insets, so the caller can try
// them elsewhere. Parts that are not stored keep what the caller put in the rectangle beforehand,
// so it should hold the wanted defaults.
bool WidgetReader::readCapInsetFromBinary(const std::string& key, const std::string& value, ge::Rect* insets) const {
    if (key == "capInsetsX") {
        insets->origin.x = floatFromText(value);
    } else if (key == "capInsetsY") {
        insets->origin.y = floatFromText(value);
    } else if (key == "capInsetsWidth") {
        insets->size.width = floatFromText(value);
    } else if (key == "capInsetsHeight") {
        insets->size.height = floatFromText(value);
    } else {
        return false;
    }
    return true;
}

}  // namespace studio

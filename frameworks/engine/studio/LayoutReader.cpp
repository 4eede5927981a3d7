/*
 * Loads panel widgets from a JSON dictionary, a binary node tree or a flatbuffers table, and turns
 * editor XML into that table. The JSON and binary loaders run the shared widget pass first and set
 * the panel's own fields after it, while the table loader applies the background first and the
 * common options and size last. For XML, panelFieldsFromXml gathers the values into a PanelFields,
 * which the list view reader uses too, and createOptionsFromXml writes them out. The binary loader
 * also works through reader members such as _color and _isAdaptScreen, so its preparing, reading
 * and applying calls must keep their order.
 */
#include "studio/LayoutReader.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "studio/StudioXmlConverter.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

namespace studio {

using ge::Color3B;
using ge::Rect;
using ge::Size;
using ge::Vec2;
using ge::ui::Layout;
using ge::ui::Widget;

namespace {

// Keeps the low eight bits and does not clamp: 255 stays 255, 256 becomes 0 and -1 becomes 255.
uint8_t low8(int value) { return static_cast<uint8_t>(value); }

// The JSON defaults of the single colour and the gradient's end colour, by
// the widget's class.
struct ClassColors {
    Color3B single;
    Color3B end;
};

// The ScrollView test comes after the other two so that a widget which is also a scroll view by
// inheritance still gets the colours of its own class. A new subclass has to be tested before its
// base.
ClassColors defaultColorsFor(Widget* widget) {
    // The page view is the one case whose single and end colours differ.
    if (dynamic_cast<ge::ui::PageView*>(widget)) return {Color3B(150, 150, 100), Color3B(255, 150, 100)};
    if (dynamic_cast<ge::ui::ListView*>(widget)) return {Color3B(150, 150, 255), Color3B(150, 150, 255)};
    if (dynamic_cast<ge::ui::ScrollView*>(widget)) return {Color3B(255, 150, 100), Color3B(255, 150, 100)};
    return {Color3B(150, 200, 255), Color3B(150, 200, 255)};
}

}  // namespace

STUDIO_READER_INSTANCE(LayoutReader)

std::string LayoutReader::optionsType() const { return "LayoutOptions"; }

// ------------------------------------------------------------------ JSON

void LayoutReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    auto* panel = dynamic_cast<Layout*>(widget);
    // This pass runs before the cast is tested, so a widget that is no Layout still gets its
    // common properties. The binary loader returns before the pass instead.
    WidgetReader::setPropsFromJson(widget, options);
    if (!panel) return;
    DictionaryHelper* dh = DictionaryHelper::getInstance();

    Size size;
    // With adaptScreen set, the stored width and height are ignored and the panel takes the window
    // size, or zero if there is no director.
    if (dh->getBooleanValue_json(options, "adaptScreen")) {
        ge::Director* director = ge::Director::getInstance();
        size = director ? director->getWinSize() : Size::ZERO;
    } else {
        size = Size(dh->getFloatValue_json(options, "width"), dh->getFloatValue_json(options, "height"));
    }
    panel->setContentSize(size);
    panel->setClippingEnabled(dh->getBooleanValue_json(options, "clipAble"));
    const bool scale9 = dh->getBooleanValue_json(options, "backGroundScale9Enable");
    panel->setBackGroundImageScale9Enabled(scale9);

    const ClassColors defaults = defaultColorsFor(widget);
    // Each channel falls back on its own, so colours can be partly stored: a list view with only
    // bgColorR = 10 ends up with 10, 150, 255.
    auto color = [&](const char* r, const char* g, const char* b, const Color3B& def) {
        return Color3B(low8(dh->getIntValue_json(options, r, def.r)), low8(dh->getIntValue_json(options, g, def.g)),
                       low8(dh->getIntValue_json(options, b, def.b)));
    };
    const Color3B single = color("bgColorR", "bgColorG", "bgColorB", defaults.single);
    const Color3B start = color("bgStartColorR", "bgStartColorG", "bgStartColorB", Color3B(255, 255, 255));
    const Color3B end = color("bgEndColorR", "bgEndColorG", "bgEndColorB", defaults.end);
    // The default direction is 0, -0.5 here, while the binary loader starts from 0, 0 when the
    // keys are absent.
    panel->setBackGroundColorVector(
        Vec2(dh->getFloatValue_json(options, "vectorX", 0.0f), dh->getFloatValue_json(options, "vectorY", -0.5f)));
    const int opacity = dh->getIntValue_json(options, "bgColorOpacity", 100);
    panel->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(dh->getIntValue_json(options, "colorType", 1)));
    // The overload with two colours sets the gradient's ends and the one below sets the solid
    // colour. Both are filled whatever the colour type is, so neither call may be dropped in
    // favour of the other.
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(single);
    panel->setBackGroundColorOpacity(low8(opacity));

    const rapidjson::Value& image = dh->getSubDictionary_json(options, "backGroundImageData");
    // The resource type decides how the path is resolved and is then handed to the panel with it,
    // so both calls must get the same value.
    const int imageType = dh->getIntValue_json(image, "resourceType", 0);
    const std::string imagePath = resolveResourcePath(image, "path", imageType);
    panel->setBackGroundImage(imagePath, static_cast<Widget::TextureResType>(imageType));

    // The insets matter to nine-slice images alone and are set after the image. Absent keys give
    // 0, 0, 1, 1, not the empty rectangle of the binary loader.
    if (scale9) {
        panel->setBackGroundImageCapInsets(Rect(dh->getFloatValue_json(options, "capInsetsX", 0.0f),
                                                dh->getFloatValue_json(options, "capInsetsY", 0.0f),
                                                dh->getFloatValue_json(options, "capInsetsWidth", 1.0f),
                                                dh->getFloatValue_json(options, "capInsetsHeight", 1.0f)));
    }
    panel->setLayoutType(static_cast<Layout::Type>(dh->getIntValue_json(options, "layoutType", 0)));
    // The image's tint and opacity come from colorR, colorG, colorB and opacity; the fill behind
    // it uses the separate bgColor keys read above.
    panel->setBackGroundImageColor(color("colorR", "colorG", "colorB", Color3B(255, 255, 255)));
    panel->setBackGroundImageOpacity(low8(dh->getIntValue_json(options, "opacity", 255)));
    setColorPropsFromJson(widget, options);
}

// ---------------------------------------------------------------- binary

void LayoutReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    auto* panel = dynamic_cast<Layout*>(widget);
    if (!panel || !loader || !options) return;
    WidgetReader::setPropsFromBinary(widget, loader, options);
    // Opens the bracket that applyBasicProperties closes at the end; _color and _opacity are used
    // between the two.
    prepareBasicProperties(widget);

    // Channels and rectangle sides arrive one key at a time but the setters take whole values, so
    // they are collected here and applied after the loop. Opacity starts from the panel's current
    // value, so a missing key keeps it; a missing colour channel counts as 0.
    int opacity = panel->getBackGroundColorOpacity();
    int colorR = 0, colorG = 0, colorB = 0;
    int startR = 0, startG = 0, startB = 0;
    int endR = 0, endG = 0, endB = 0;
    float vectorX = 0.0f, vectorY = 0.0f;
    float insetX = 0.0f, insetY = 0.0f, insetWidth = 0.0f, insetHeight = 0.0f;
    int layoutType = 0;
    // This member outlives the call. Without the reset, a panel that stores no adaptScreen key
    // could take over the setting of the one loaded before it.
    _isAdaptScreen = false;

    // Nothing here may rely on the order of the keys: an inset can come before the nine-slice
    // flag. Values that depend on another key therefore wait until the loop is done.
    readOwnBinaryProps(widget, loader, options, [&](const std::string& key, const std::string& value, const stExpStudioNode* child) {
        if (key == "adaptScreen") {
            _isAdaptScreen = boolFromText(value);
        } else if (key == "clipAble") {
            panel->setClippingEnabled(boolFromText(value));
        } else if (key == "backGroundScale9Enable") {
            panel->setBackGroundImageScale9Enabled(boolFromText(value));
        } else if (key == "bgColorR") {
            colorR = intFromText(value);
        } else if (key == "bgColorG") {
            colorG = intFromText(value);
        } else if (key == "bgColorB") {
            colorB = intFromText(value);
        } else if (key == "bgStartColorR") {
            startR = intFromText(value);
        } else if (key == "bgStartColorG") {
            startG = intFromText(value);
        } else if (key == "bgStartColorB") {
            startB = intFromText(value);
        } else if (key == "bgEndColorR") {
            endR = intFromText(value);
        } else if (key == "bgEndColorG") {
            endG = intFromText(value);
        } else if (key == "bgEndColorB") {
            endB = intFromText(value);
        } else if (key == "vectorX") {
            vectorX = floatFromText(value);
        } else if (key == "vectorY") {
            vectorY = floatFromText(value);
        } else if (key == "bgColorOpacity") {
            opacity = intFromText(value);
        } else if (key == "colorType") {
            panel->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(intFromText(value)));
        } else if (key == "backGroundImageData") {
            // path, plist, resource type: a node without all three is no image.
            const int type = resourceTypeOfNode(loader, child);
            // A negative type leaves the panel's current image as it is.
            if (type >= 0) {
                panel->setBackGroundImage(resolveResourcePath(loader, child, type),
                                          static_cast<Widget::TextureResType>(type));
            }
        } else if (key == "capInsetsX") {
            insetX = floatFromText(value);
        } else if (key == "capInsetsY") {
            insetY = floatFromText(value);
        } else if (key == "capInsetsWidth") {
            insetWidth = floatFromText(value);
        } else if (key == "capInsetsHeight") {
            insetHeight = floatFromText(value);
        } else if (key == "layoutType") {
            layoutType = intFromText(value);
        }
    });
    panel->setBackGroundColor(Color3B(low8(startR), low8(startG), low8(startB)),
                              Color3B(low8(endR), low8(endG), low8(endB)));
    panel->setBackGroundColor(Color3B(low8(colorR), low8(colorG), low8(colorB)));
    panel->setBackGroundColorVector(Vec2(vectorX, vectorY));
    panel->setBackGroundColorOpacity(low8(opacity));
    // Both members belong to the basic properties, so they can be passed on to the image only once
    // the loop has read every key.
    panel->setBackGroundImageColor(_color);
    panel->setBackGroundImageOpacity(_opacity);
    // The flag is final only now, whichever order the keys came in.
    if (panel->isBackGroundImageScale9Enabled()) {
        panel->setBackGroundImageCapInsets(Rect(insetX, insetY, insetWidth, insetHeight));
    }
    // Applied even when the key is absent, which sets type 0. The list view reader puts its own
    // layout type back after its base pass.
    panel->setLayoutType(static_cast<Layout::Type>(layoutType));
    applyBasicProperties(widget);
}

// ----------------------------------------------------------- flatbuffers

namespace {

// Turns a missing attribute into an empty string, because atof and atoi must not get null. A
// missing number therefore reads as 0.
const char* attribute(const tinyxml2::XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? value : "";
}

float floatAttribute(const tinyxml2::XMLElement* element, const char* name) {
    return static_cast<float>(std::atof(attribute(element, name)));
}

// Alpha is fixed at 255 and no "A" attribute is read. A missing channel gives 0, so an element
// with only R="200" becomes 200, 0, 0.
csb::ColorData colorAttributes(const tinyxml2::XMLElement* element) {
    return csb::ColorData(255, low8(std::atoi(attribute(element, "R"))), low8(std::atoi(attribute(element, "G"))),
                          low8(std::atoi(attribute(element, "B"))));
}

}  // namespace

// Writes the common table and the image reference into the builder and returns the rest as plain
// values. Both must be finished before the caller starts its own table, since flatbuffers does not
// allow one table to be built inside another. Neither argument may be null; the callers test them
// first.
LayoutReader::PanelFields LayoutReader::panelFieldsFromXml(const tinyxml2::XMLElement* object,
                                                           flatbuffers::FlatBufferBuilder* builder) {
    PanelFields fields;
    // The call goes through WidgetReader's instance because the same call on this object would
    // reach this class's createOptionsFromXml and recurse. Rewrapping the offset changes its type,
    // not its value.
    fields.widgetOptions = flatbuffers::Offset<csb::CommonNodeOptions>(
        WidgetReader::getInstance()->createOptionsFromXml(object, builder).o);
    float insetX = 0.0f, insetY = 0.0f, insetWidth = 0.0f, insetHeight = 0.0f;
    for (const tinyxml2::XMLAttribute* a = object->FirstAttribute(); a; a = a->Next()) {
        const std::string key = a->Name();
        const char* value = a->Value();
        if (key == "ClipAble") {
            // The match is exact: "true" or "1" counts as false.
            fields.clipEnabled = std::strcmp(value, "True") == 0;
        } else if (key == "ComboBoxIndex") {
            fields.colorType = std::atoi(value);
        } else if (key == "BackColorAlpha") {
            fields.bgColorOpacity = low8(std::atoi(value));
        } else if (key == "Scale9Enable") {
            if (std::strcmp(value, "True") == 0) fields.scale9Enabled = true;
        } else if (key == "Scale9OriginX") {
            insetX = static_cast<float>(std::atof(value));
        } else if (key == "Scale9OriginY") {
            insetY = static_cast<float>(std::atof(value));
        } else if (key == "Scale9Width") {
            insetWidth = static_cast<float>(std::atof(value));
        } else if (key == "Scale9Height") {
            insetHeight = static_cast<float>(std::atof(value));
        }
    }
    // The children come after the attributes because the Size case needs the final scale9Enabled.
    for (const tinyxml2::XMLElement* child = object->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == "Size") {
            // Without nine-slice the field stays 0, 0 and applyPanelSize takes the size from the
            // common options.
            if (fields.scale9Enabled) {
                fields.scale9Size = csb::SizeData(floatAttribute(child, "X"), floatAttribute(child, "Y"));
            }
        } else if (name == "SingleColor") {
            fields.bgColor = colorAttributes(child);
        } else if (name == "FirstColor") {
            fields.bgStartColor = colorAttributes(child);
        } else if (name == "EndColor") {
            fields.bgEndColor = colorAttributes(child);
        } else if (name == "ColorVector") {
            // An element that is present replaces the whole default: ScaleX="1" alone gives 1, 0
            // and not 1, -0.5.
            fields.colorVector = csb::Vec2Data(floatAttribute(child, "ScaleX"), floatAttribute(child, "ScaleY"));
        }
    }
    fields.capInsets = csb::CapInsetsData(insetX, insetY, insetWidth, insetHeight);
    fields.image = createFileDataFromXml(object, "FileData", builder);
    return fields;
}

flatbuffers::Offset<flatbuffers::Table> LayoutReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                           flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const PanelFields f = panelFieldsFromXml(object, builder);
    // The colours, vector, insets and size are flatbuffers structs, copied into the table during
    // this call, so pointers into the local f are enough.
    const auto options = csb::CreateLayoutOptions(*builder, f.widgetOptions, f.image, f.clipEnabled, &f.bgColor,
                                                  &f.bgStartColor, &f.bgEndColor, f.colorType, f.bgColorOpacity,
                                                  &f.colorVector, &f.capInsets, &f.scale9Size, f.scale9Enabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// An absent colour becomes black, and the stored alpha is dropped, as Color3B has no place for it.
Color3B LayoutReader::colorOf(const csb::ColorData* data) {
    return data ? Color3B(data->r(), data->g(), data->b()) : Color3B(0, 0, 0);
}

Layout::BackGroundColorType LayoutReader::colorTypeOf(int value) {
    // The range is tested before the cast, so an unlisted number never becomes an enum value.
    if (value >= 0 && value <= 2) return static_cast<Layout::BackGroundColorType>(value);
    ge::log("studio: panel colour type %d is not 0, 1 or 2; none is used", value);
    return Layout::BackGroundColorType::NONE;
}

void LayoutReader::applyPanelSize(Layout* panel, const csb::CommonNodeOptions* common, bool scale9,
                                  const csb::CapInsetsData* capInsets, const csb::SizeData* scale9Size) {
    if (common) {
        // The common options go first so that the size set below has the last word.
        WidgetReader::getInstance()->setPropsFromFlatBuffers(panel, reinterpret_cast<const flatbuffers::Table*>(common));
    }
    if (scale9) {
        if (capInsets) {
            panel->setBackGroundImageCapInsets(Rect(capInsets->x(), capInsets->y(), capInsets->width(), capInsets->height()));
        }
        // A nine-slice panel takes this size even if it ignores content adaptation: a stored 200
        // by 80 gives a panel of 200 by 80. An absent struct changes nothing.
        if (scale9Size) panel->setContentSize(Size(scale9Size->width(), scale9Size->height()));
    } else if (!panel->isIgnoreContentAdaptWithSize() && common && common->size()) {
        panel->setContentSize(Size(common->size()->width(), common->size()->height()));
    }
}

void LayoutReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* panel = dynamic_cast<Layout*>(node);
    // The cast only changes the pointer's type, so the caller must pass a LayoutOptions table.
    const auto* options = reinterpret_cast<const csb::LayoutOptions*>(table);
    if (!panel || !options) return;
    // The background goes first, so the insets and the size reach a panel that already has its
    // image and its nine-slice flag.
    applyPanelBackground(panel, options);
    applyPanelSize(panel, options);
}

ge::Node* LayoutReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<Layout>(options);
}

}  // namespace studio

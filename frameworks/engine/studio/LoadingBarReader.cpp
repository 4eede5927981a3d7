/*
 * Loads progress bars from JSON, binary nodes or a flatbuffers table, and writes that table from
 * editor XML. Every loader sets the texture, direction and percent, and passes the direction
 * through directionOf, so an unknown number cannot reach the bar. The nine-slice settings are
 * handled in the JSON and binary loaders only. Those two run the shared widget pass first, while
 * the table loader applies the common options last.
 */
#include "studio/LoadingBarReader.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"
#include "ui/LoadingBar.h"

namespace studio {

using ge::Rect;
using ge::Size;
using ge::ui::LoadingBar;
using ge::ui::Widget;

namespace {

// Directions are 0 (left to right) and 1; anything else is logged and read
// as 0. (The bar itself keeps percents within 0 to 100.)
LoadingBar::Direction directionOf(int value) {
    if (value == 0 || value == 1) return static_cast<LoadingBar::Direction>(value);
    ge::log("studio: LoadingBar direction %d is neither 0 nor 1; 0 is used", value);
    return LoadingBar::Direction::LEFT;
}

}  // namespace

STUDIO_READER_INSTANCE(LoadingBarReader)

std::string LoadingBarReader::optionsType() const { return "LoadingBarOptions"; }

void LoadingBarReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    // Runs before the cast is tested, so a widget of another class still gets its common
    // properties.
    WidgetReader::setPropsFromJson(widget, options);
    if (!bar) return;
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    const rapidjson::Value& texture = dh->getSubDictionary_json(options, "textureData");
    const int type = dh->getIntValue_json(texture, "resourceType", 0);
    bar->loadTexture(resolveResourcePath(texture, "path", type), static_cast<Widget::TextureResType>(type));
    const bool scale9 = dh->getBooleanValue_json(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    const Rect insets = capInsetsFromJson(options);
    // The insets are read in any case but reach the bar only with nine-slice on, after the texture
    // and the flag are set.
    if (scale9) bar->setCapInsets(insets);
    // Comes after the texture and the insets, so that the stored size follows them.
    bar->setContentSize(Size(dh->getFloatValue_json(options, "width"), dh->getFloatValue_json(options, "height")));
    bar->setDirection(directionOf(dh->getIntValue_json(options, "direction")));
    // An absent percent means a full bar here; the XML writer starts from 80, and the binary
    // loader keeps the bar's current value.
    bar->setPercent(static_cast<float>(dh->getIntValue_json(options, "percent", 100)));
    setColorPropsFromJson(widget, options);
}

void LoadingBarReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    if (!bar || !loader || !options) return;
    WidgetReader::setPropsFromBinary(widget, loader, options);
    prepareBasicProperties(widget);
    Rect insets(0.0f, 0.0f, 0.0f, 0.0f);
    // The current percent is the fallback for a missing key. It loses its fraction on the way:
    // 33.7 comes back as 33.
    int percent = static_cast<int>(bar->getPercent());
    readOwnBinaryProps(widget, loader, options, [&](const std::string& key, const std::string& value, const stExpStudioNode* child) {
        // A true result means the key was an inset and has been stored in the rectangle, so there
        // is nothing left to compare.
        if (readCapInsetFromBinary(key, value, &insets)) return;
        if (key == "scale9Enable") {
            bar->setScale9Enabled(boolFromText(value));
        } else if (key == "textureData") {
            const int type = resourceTypeOfNode(loader, child);
            // A negative type means the node gives no usable image, and the bar keeps its texture.
            if (type >= 0) bar->loadTexture(resolveResourcePath(loader, child, type), static_cast<Widget::TextureResType>(type));
        } else if (key == "direction") {
            bar->setDirection(directionOf(intFromText(value)));
        } else if (key == "percent") {
            percent = intFromText(value);
        }
    });
    // Done after the loop, because scale9Enable may be stored behind the insets.
    if (bar->isScale9Enabled()) bar->setCapInsets(insets);
    bar->setPercent(static_cast<float>(percent));
    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> LoadingBarReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                               flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    // The common table must be complete before the bar's own table is begun, as flatbuffers tables
    // cannot be built inside each other.
    const auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(object, builder);
    int direction = 0;
    int percent = 80;
    for (const tinyxml2::XMLAttribute* a = object->FirstAttribute(); a; a = a->Next()) {
        if (std::strcmp(a->Name(), "ProgressType") == 0) {
            // Any text other than exactly "Left_To_Right" gives 1, while a missing attribute
            // leaves 0.
            direction = std::strcmp(a->Value(), "Left_To_Right") == 0 ? 0 : 1;
        } else if (std::strcmp(a->Name(), "ProgressInfo") == 0) {
            // Text that does not start with a number gives 0, not the starting value of 80.
            percent = std::atoi(a->Value());
        }
    }
    flatbuffers::Offset<csb::FileData> texture;
    for (const tinyxml2::XMLElement* child = object->FirstChildElement(); child; child = child->NextSiblingElement()) {
        // If several such elements exist, the last one is used.
        if (std::strcmp(child->Name(), "ImageFileData") == 0) texture = createFileDataFromXml(child, builder);
    }
    // Without an image element the helper is called with null, still ahead of the bar's table,
    // which takes the resulting offset.
    if (texture.IsNull()) texture = createFileDataFromXml(nullptr, builder);
    const auto options = csb::CreateLoadingBarOptions(
        *builder, flatbuffers::Offset<csb::CommonNodeOptions>(widgetOptions.o), texture, percent, direction);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void LoadingBarReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* bar = dynamic_cast<LoadingBar*>(node);
    const auto* options = reinterpret_cast<const csb::LoadingBarOptions*>(table);
    if (!bar || !options) return;
    std::string path;
    int type = 0;
    // If no path can be had from the file data, the bar keeps the texture it has.
    if (fileDataPath(options->textureData(), &path, &type)) {
        bar->loadTexture(path, static_cast<Widget::TextureResType>(type));
    }
    bar->setDirection(directionOf(options->direction()));
    bar->setPercent(static_cast<float>(options->percent()));
    // The common options follow the texture, so whatever they set is not overridden by loading it.
    if (const auto* common = options->widgetOptions()) {
        WidgetReader::getInstance()->setPropsFromFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(common));
    }
}

ge::Node* LoadingBarReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<LoadingBar>(options);
}

}  // namespace studio

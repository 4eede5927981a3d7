/*
 * Reads an image widget's texture and nine-slice settings from JSON, binary and flatbuffers, and
 * converts the editor's XML into the flatbuffers option table. Properties shared with other
 * widgets are left to WidgetReader, which runs before the image's own nine-slice size and insets
 * are applied. Insets reach the widget only when nine-slice is on, so each path settles the switch
 * first. The binary path meets its keys in stored order and therefore gathers the insets before
 * applying them.
 */
#include "studio/ImageViewReader.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"
#include "ui/ImageView.h"

namespace studio {

using ge::Rect;
using ge::Size;
using ge::ui::ImageView;
using ge::ui::Widget;

STUDIO_READER_INSTANCE(ImageViewReader)

std::string ImageViewReader::optionsType() const { return "ImageViewOptions"; }

// The common properties are applied even if the widget is not an image; only the part after the
// cast check needs one.
void ImageViewReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    auto* image = dynamic_cast<ImageView*>(widget);
    WidgetReader::setPropsFromJson(widget, options);
    if (!image) return;
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    const rapidjson::Value& file = dh->getSubDictionary_json(options, "fileNameData");
    const int type = dh->getIntValue_json(file, "resourceType", 0);
    const char* path = dh->getStringValue_json(file, "path", nullptr);
    // An absent or empty path leaves the current texture alone.
    if (path && path[0] != '\0') {
        image->loadTexture(resolveResourcePath(file, "path", type), static_cast<Widget::TextureResType>(type));
    }
    const bool scale9 = dh->getBooleanValue_json(options, "scale9Enable");
    image->setScale9Enabled(scale9);
    // The stored size is used only with nine-slice on, and a missing width or height then falls
    // back to 80. With just "scale9Width": 120 stored, the size becomes 120 by 80.
    if (scale9) {
        image->setContentSize(Size(dh->getFloatValue_json(options, "scale9Width", 80.0f),
                                   dh->getFloatValue_json(options, "scale9Height", 80.0f)));
        image->setCapInsets(capInsetsFromJson(options));
    }
    setColorPropsFromJson(widget, options);
}

void ImageViewReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    auto* image = dynamic_cast<ImageView*>(widget);
    if (!image || !loader || !options) return;
    WidgetReader::setPropsFromBinary(widget, loader, options);
    prepareBasicProperties(widget);
    // Inset keys arrive one at a time and possibly before "scale9Enable", so they are collected
    // here and set once after the pass. Those not stored remain 0.
    Rect insets(0.0f, 0.0f, 0.0f, 0.0f);
    readOwnBinaryProps(widget, loader, options, [&](const std::string& key, const std::string& value, const stExpStudioNode* child) {
        if (readCapInsetFromBinary(key, value, &insets)) return;
        if (key == "scale9Enable") {
            image->setScale9Enabled(boolFromText(value));
        } else if (key == "fileNameData") {
            const int type = resourceTypeOfNode(loader, child);
            // A negative type means the node names no usable kind of resource, and no texture is
            // loaded.
            if (type >= 0) {
                image->loadTexture(resolveResourcePath(loader, child, type), static_cast<Widget::TextureResType>(type));
            }
        } else if (key == "scale9Width") {
            // Width and height are separate keys, so each one replaces its own half and keeps the
            // other as it is at that moment. This makes their order irrelevant to the final size.
            image->setContentSize(Size(floatFromText(value), image->getContentSize().height));
        } else if (key == "scale9Height") {
            image->setContentSize(Size(image->getContentSize().width, floatFromText(value)));
        }
    });
    if (image->isScale9Enabled()) image->setCapInsets(insets);
    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> ImageViewReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                              flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(object, builder);
    bool scale9 = false;
    float insetX = 0.0f, insetY = 0.0f, insetWidth = 0.0f, insetHeight = 0.0f;
    // Attributes are read before the child elements because the "Size" child is used only if the
    // nine-slice switch is already known to be on. With it off, the stored nine-slice size stays 0
    // by 0.
    for (const tinyxml2::XMLAttribute* a = object->FirstAttribute(); a; a = a->Next()) {
        const std::string key = a->Name();
        // Converted for every attribute, whatever its kind; text that is not a number gives 0, and
        // only the four inset branches use the result.
        const float number = static_cast<float>(std::atof(a->Value()));
        if (key == "Scale9Enable") {
            scale9 = std::strcmp(a->Value(), "True") == 0;
        } else if (key == "Scale9OriginX") {
            insetX = number;
        } else if (key == "Scale9OriginY") {
            insetY = number;
        } else if (key == "Scale9Width") {
            insetWidth = number;
        } else if (key == "Scale9Height") {
            insetHeight = number;
        }
    }
    csb::SizeData scale9Size(0, 0);
    flatbuffers::Offset<csb::FileData> file;
    for (const tinyxml2::XMLElement* child = object->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == "Size" && scale9) {
            scale9Size = csb::SizeData(static_cast<float>(child->FloatAttribute("X")),
                                       static_cast<float>(child->FloatAttribute("Y")));
        } else if (name == "FileData") {
            // With several FileData children the last one is stored.
            file = createFileDataFromXml(child, builder);
        }
    }
    // An offset of zero means no FileData child was found. The helper is then called with a null
    // element, so the file field still takes what it builds for that case.
    if (file.IsNull()) file = createFileDataFromXml(nullptr, builder);
    // Insets and size are flatbuffers structs, copied into the option table itself, so passing the
    // addresses of locals is enough. The file and common tables are separate and must be finished
    // before this create call.
    const csb::CapInsetsData capInsets(insetX, insetY, insetWidth, insetHeight);
    const auto options = csb::CreateImageViewOptions(
        *builder, flatbuffers::Offset<csb::CommonNodeOptions>(widgetOptions.o), file, &capInsets, &scale9Size, scale9);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ImageViewReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* image = dynamic_cast<ImageView*>(node);
    const auto* options = reinterpret_cast<const csb::ImageViewOptions*>(table);
    if (!image || !options) return;
    std::string path;
    int type = 0;
    // The path and type are filled in by fileDataPath; when it answers false, no texture is loaded
    // and the rest still applies.
    if (fileDataPath(options->fileNameData(), &path, &type)) {
        image->loadTexture(path, static_cast<Widget::TextureResType>(type));
    }
    image->setScale9Enabled(options->scale9Enabled());
    if (const auto* common = options->widgetOptions()) {
        WidgetReader::getInstance()->setPropsFromFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(common));
    }
    // Placed after the common options so that the nine-slice size has the last word over any size
    // set there. Both automatic size modes are switched off before the stored size goes in. Size
    // and insets are each optional in the table, and a missing one leaves the widget's current
    // value.
    if (options->scale9Enabled()) {
        image->setUnifySizeEnabled(false);
        image->ignoreContentAdaptWithSize(false);
        if (const auto* size = options->scale9Size()) image->setContentSize(Size(size->width(), size->height()));
        if (const auto* insets = options->capInsets()) {
            image->setCapInsets(Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        }
    }
}

ge::Node* ImageViewReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<ImageView>(options);
}

}  // namespace studio

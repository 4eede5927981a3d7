/*
 * Loads a character-map label from JSON, from a binary node tree or from a FlatBuffers table, and
 * writes that table from the editor's XML. Each loading path gathers its values in a local Atlas,
 * whose applyTo checks the cell size and passes everything on at once. The common widget
 * properties go through WidgetReader, before the label's own in JSON and after them in
 * FlatBuffers. The table written by createOptionsFromXml is the one setPropsFromFlatBuffers reads
 * back, so a field changed in one has to change in the other. No values are kept here between
 * calls.
 */
#include "studio/TextAtlasReader.h"

#include <tinyxml2.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "core/NamedFile.h"
#include "core/Log.h"
#include "studio/GUIReader.h"
#include "studio-base/DictionaryHelper.h"
#include "ui/Text.h"

namespace studio {

using ge::ui::TextAtlas;
using ge::ui::Widget;

namespace {

// The five values the label takes in one call. Cell sizes come as floats
// from text; one that is not a whole size (negative, not a number, beyond
// an int) is logged and nothing is applied.
struct Atlas {
    std::string text;
    std::string charMap;
    // The 24 x 32 default counts where a key may be missing without being noticed, as in the
    // binary form; the JSON path names the same numbers itself, and the FlatBuffers path
    // overwrites both.
    float itemWidth = 24.0f;
    float itemHeight = 32.0f;
    std::string startCharMap;

    void applyTo(TextAtlas* label) const {
        // As a float, INT_MAX rounds up to 2147483648, one more than an int holds, so the
        // comparison has to be strict for the casts below to stay defined. Zero passes, and a
        // fraction is cut off: 24.7 becomes 24.
        auto usable = [](float side) { return std::isfinite(side) && side >= 0.0f && side < static_cast<float>(INT_MAX); };
        if (!usable(itemWidth) || !usable(itemHeight)) {
            ge::log("studio: TextAtlas cell %f x %f is not a size; the label is left as it was",
                    static_cast<double>(itemWidth), static_cast<double>(itemHeight));
            return;
        }
        label->setProperty(text, charMap, static_cast<int>(itemWidth), static_cast<int>(itemHeight), startCharMap);
    }
};

std::string uiFileFolder() {
    GUIReader* reader = GUIReader::getInstance();
    return reader ? reader->getFilePath() : std::string();
}

}  // namespace

STUDIO_READER_INSTANCE(TextAtlasReader)

std::string TextAtlasReader::optionsType() const { return "TextAtlasOptions"; }

// The common properties are set before the class check, so a widget that is no TextAtlas still
// receives them and only the label part is skipped.
void TextAtlasReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    auto* label = dynamic_cast<TextAtlas*>(widget);
    WidgetReader::setPropsFromJson(widget, options);
    if (!label) return;
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    const rapidjson::Value& charMap = dh->getSubDictionary_json(options, "charMapFileData");
    const int type = dh->getIntValue_json(charMap, "resourceType", 0);
    // A missing resource type counts as 0, a file. Type 1 is only logged and any other value
    // passes silently; in both cases the label's text and cells stay as they were, while the
    // colours below are still applied.
    if (type == 0) {
        Atlas atlas;
        const char* path = dh->getStringValue_json(charMap, "path", "");
        // An empty path is left empty rather than joined to the UI folder, which would turn the
        // folder itself into an image name.
        if (path[0] != '\0') atlas.charMap = ge::namedFileName(path, uiFileFolder());
        atlas.text = dh->getStringValue_json(options, "stringValue", "12345678");
        atlas.itemWidth = static_cast<float>(dh->getIntValue_json(options, "itemWidth", 24));
        atlas.itemHeight = static_cast<float>(dh->getIntValue_json(options, "itemHeight", 32));
        atlas.startCharMap = dh->getStringValue_json(options, "startCharMap", "");
        atlas.applyTo(label);
    } else if (type == 1) {
        ge::log("Wrong res type of LabelAtlas!");
    }
    setColorPropsFromJson(widget, options);
}

void TextAtlasReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    auto* label = dynamic_cast<TextAtlas*>(widget);
    if (!label || !loader || !options) return;
    prepareBasicProperties(widget);
    Atlas atlas;
    int type = 0;
    // Keys arrive one at a time and in stored order, so the callback only collects them; the label
    // is set after the last one, when image, text and cell size are all known.
    readOwnBinaryProps(widget, loader, options, [&](const std::string& key, const std::string& value,
                                                    const stExpStudioNode* child) {
        if (key == "stringValue") {
            atlas.text = value;
        } else if (key == "charMapFileData") {
            // A node without its type (fewer than three children) names no image.
            const int stored = resourceTypeOfNode(loader, child);
            type = stored < 0 ? 0 : stored;
            atlas.charMap = stored < 0 ? std::string() : resolveResourcePath(loader, child, stored);
        } else if (key == "itemWidth") {
            atlas.itemWidth = floatFromText(value);
        } else if (key == "itemHeight") {
            atlas.itemHeight = floatFromText(value);
        } else if (key == "startCharMap") {
            atlas.startCharMap = value;
        }
    });
    // The type is still 0 if no charMapFileData key was met, so the text and cell size are then
    // applied with an empty image name. Any other stored type leaves the label untouched.
    if (type == 0) atlas.applyTo(label);
    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextAtlasReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                              flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    // The common options must be finished before the label's table is begun, because a
    // FlatBufferBuilder cannot build one table inside another.
    const auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(object, builder);
    std::string text = "0123456789";
    std::string startCharMap;
    // A cell size missing from the XML is stored as 0, not as the 24 x 32 of the other forms, and
    // 0 is accepted again when the table is loaded.
    int itemWidth = 0, itemHeight = 0;
    for (const tinyxml2::XMLAttribute* a = object->FirstAttribute(); a; a = a->Next()) {
        const std::string key = a->Name();
        if (key == "LabelText") {
            text = a->Value();
        } else if (key == "CharWidth") {
            itemWidth = std::atoi(a->Value());
        } else if (key == "CharHeight") {
            itemHeight = std::atoi(a->Value());
        } else if (key == "StartChar") {
            startCharMap = a->Value();
        }
    }
    // The glyph image is a file whatever its "Type" says.
    std::string path, plist;
    // With several image children the last one wins completely: if it has no Path, the path of an
    // earlier one is cleared too.
    for (const tinyxml2::XMLElement* image = object->FirstChildElement("LabelAtlasFileImage_CNB"); image;
         image = image->NextSiblingElement("LabelAtlasFileImage_CNB")) {
        path = image->Attribute("Path") ? image->Attribute("Path") : "";
        plist = image->Attribute("Plist") ? image->Attribute("Plist") : "";
    }
    const auto charMap = csb::CreateFileData(*builder, builder->CreateString(path), builder->CreateString(plist), 0);
    const auto options = csb::CreateTextAtlasOptions(
        *builder, flatbuffers::Offset<csb::CommonNodeOptions>(widgetOptions.o), charMap, builder->CreateString(text),
        builder->CreateString(startCharMap), itemWidth, itemHeight);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextAtlasReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* label = dynamic_cast<TextAtlas*>(node);
    const auto* options = reinterpret_cast<const csb::TextAtlasOptions*>(table);
    if (!label || !options) return;
    auto text = [](const flatbuffers::String* s) { return s ? s->str() : std::string(); };
    Atlas atlas;
    // An absent string in the table becomes empty text; the placeholder digits of the JSON path
    // are not used here.
    atlas.text = text(options->stringValue());
    atlas.charMap = options->charMapFileData() ? text(options->charMapFileData()->path()) : std::string();
    atlas.itemWidth = static_cast<float>(options->itemWidth());
    atlas.itemHeight = static_cast<float>(options->itemHeight());
    atlas.startCharMap = text(options->startCharMap());
    atlas.applyTo(label);
    if (const auto* common = options->widgetOptions()) {
        // The call goes to WidgetReader's own instance, since the same virtual call on this object
        // would enter this method again.
        WidgetReader::getInstance()->setPropsFromFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(common));
    }
}

ge::Node* TextAtlasReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<TextAtlas>(options);
}

}  // namespace studio

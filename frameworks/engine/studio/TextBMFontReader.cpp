/*
 * Sets the font file and text of a bitmap-font label from JSON, a binary node tree or a
 * FlatBuffers table, and writes that table from editor XML. Unlike the atlas reader, it gives each
 * value to the label as soon as it is read. An empty font path leaves the label's font alone in
 * all three loading paths, while a missing text is treated differently in each. Common widget
 * properties are left to WidgetReader.
 */
#include "studio/TextBMFontReader.h"

#include <tinyxml2.h>

#include <new>

#include "studio/GUIReader.h"
#include "studio-base/DictionaryHelper.h"
#include "ui/Text.h"

namespace studio {

using ge::ui::TextBMFont;
using ge::ui::Widget;

STUDIO_READER_INSTANCE(TextBMFontReader)

std::string TextBMFontReader::optionsType() const { return "TextBMFontOptions"; }

void TextBMFontReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    auto* label = dynamic_cast<TextBMFont*>(widget);
    WidgetReader::setPropsFromJson(widget, options);
    if (!label) return;
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    // The font is a file beside the UI file whatever its resource type says.
    const char* path = dh->getStringValue_json(dh->getSubDictionary_json(options, "fileNameData"), "path", "");
    // Without this test an empty path would be resolved against the UI folder and the folder
    // passed on as a font.
    if (path[0] != '\0') {
        GUIReader* reader = GUIReader::getInstance();
        label->setFntFile(ge::namedFileName(path, reader ? reader->getFilePath() : std::string()));
    }
    // A missing text is replaced by the default here, so the label's earlier string never survives
    // a JSON load.
    label->setString(dh->getStringValue_json(options, "text", "Text Label"));
    setColorPropsFromJson(widget, options);
}

void TextBMFontReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    auto* label = dynamic_cast<TextBMFont*>(widget);
    if (!label || !loader || !options) return;
    prepareBasicProperties(widget);
    // Only the keys that are present change the label: with no text key, the string it already had
    // remains.
    readOwnBinaryProps(widget, loader, options, [&](const std::string& key, const std::string& value,
                                                    const stExpStudioNode* child) {
        // The type is tested before the path is resolved: a sprite frame (1) or a node without a
        // type (negative) leaves the current font in place.
        if (key == "fileNameData") {
            // Only a file of its own is a font; a node without its type is none.
            if (resourceTypeOfNode(loader, child) != 0) return;
            const std::string path = resolveResourcePath(loader, child, 0);
            if (!path.empty()) label->setFntFile(path);
        } else if (key == "text") {
            label->setString(value);
        }
    });
    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextBMFontReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                               flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(object, builder);
    const char* labelText = object->Attribute("LabelText");
    // The default is used only when the attribute is absent; LabelText="" is stored as an empty
    // string.
    const std::string text = labelText ? labelText : "Fnt Text Label";
    // The font is a file whatever its "Type" says.
    std::string path, plist;
    // Each further font child replaces both path and plist, so a last child without a Path leaves
    // the stored path empty, and loading then sets no font.
    for (const tinyxml2::XMLElement* font = object->FirstChildElement("LabelBMFontFile_CNB"); font;
         font = font->NextSiblingElement("LabelBMFontFile_CNB")) {
        path = font->Attribute("Path") ? font->Attribute("Path") : "";
        plist = font->Attribute("Plist") ? font->Attribute("Plist") : "";
    }
    const auto fontFile = csb::CreateFileData(*builder, builder->CreateString(path), builder->CreateString(plist), 0);
    const auto options = csb::CreateTextBMFontOptions(
        *builder, flatbuffers::Offset<csb::CommonNodeOptions>(widgetOptions.o), fontFile, builder->CreateString(text));
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextBMFontReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* label = dynamic_cast<TextBMFont*>(node);
    const auto* options = reinterpret_cast<const csb::TextBMFontOptions*>(table);
    if (!label || !options) return;
    const csb::FileData* font = options->fileNameData();
    // The table and its path may each be absent, so both pointers are tested before the length.
    if (font && font->path() && font->path()->size() > 0) label->setFntFile(font->path()->str());
    // Absent text clears the label here, unlike the JSON default and the binary form, which keeps
    // the old string.
    label->setString(options->text() ? options->text()->str() : std::string());
    if (const auto* common = options->widgetOptions()) {
        WidgetReader::getInstance()->setPropsFromFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(common));
    }
}

ge::Node* TextBMFontReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<TextBMFont>(options);
}

}  // namespace studio

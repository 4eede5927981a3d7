/*
 * Configures a text input from JSON, from binary key and value pairs or from a FlatBuffers table,
 * and builds that table from the attributes of an editor element. JSON and FlatBuffers read a
 * whole record, so they can skip the length and the mask text when their switches are off; the
 * binary path sees one key at a time and applies each as it comes. The FlatBuffers path ends by
 * fixing the size, which has to follow the common properties set by WidgetReader. Nothing is
 * remembered between calls.
 */
#include "studio/TextFieldReader.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "studio-base/DictionaryHelper.h"
#include "text/Label.h"
#include "ui/TextField.h"

namespace studio {

using ge::Size;
using ge::ui::TextField;
using ge::ui::Widget;

STUDIO_READER_INSTANCE(TextFieldReader)

std::string TextFieldReader::optionsType() const { return "TextFieldOptions"; }

void TextFieldReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    auto* field = dynamic_cast<TextField*>(widget);
    WidgetReader::setPropsFromJson(widget, options);
    if (!field) return;
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    // Unlike the text below, a missing place-holder is not replaced by a default: the field keeps
    // the one it has.
    if (dh->checkObjectExist_json(options, "placeHolder")) {
        field->setPlaceHolder(dh->getStringValue_json(options, "placeHolder", "input words here"));
    }
    field->setString(dh->getStringValue_json(options, "text", "Text Tield"));
    field->setFontSize(dh->getIntValue_json(options, "fontSize", 20));
    field->setFontName(dh->getStringValue_json(options, "fontName", ""));
    // The touch size is set only when both sides are stored; one side alone is ignored, whereas
    // the binary form accepts it.
    if (dh->checkObjectExist_json(options, "touchSizeWidth") && dh->checkObjectExist_json(options, "touchSizeHeight")) {
        field->setTouchSize(
            Size(dh->getFloatValue_json(options, "touchSizeWidth"), dh->getFloatValue_json(options, "touchSizeHeight")));
    }
    const bool maxLengthEnabled = dh->getBooleanValue_json(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    // The length is read only with the limit switched on, so the default of 10 never reaches a
    // field that has no limit.
    if (maxLengthEnabled) field->setMaxLength(dh->getIntValue_json(options, "maxLength", 10));
    const bool passwordEnabled = dh->getBooleanValue_json(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    // As with the length, the mask text is left alone unless password mode is on; a missing one
    // then becomes an asterisk.
    if (passwordEnabled) field->setPasswordStyleText(dh->getStringValue_json(options, "passwordStyleText", "*"));
    setColorPropsFromJson(widget, options);
}

void TextFieldReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    auto* field = dynamic_cast<TextField*>(widget);
    if (!field || !loader || !options) return;
    prepareBasicProperties(widget);
    readOwnBinaryProps(widget, loader, options,
                       [&](const std::string& key, const std::string& value, const stExpStudioNode*) {
        if (key == "placeHolder") {
            field->setPlaceHolder(value);
        } else if (key == "text") {
            field->setString(value);
        } else if (key == "fontSize") {
            field->setFontSize(intFromText(value));
        } else if (key == "fontName") {
            field->setFontName(value);
        } else if (key == "touchSizeWidth") {
            // Width and height come as separate keys, so each call takes the other side from the
            // field. From 0 x 0, a width of 200 gives 200 x 0 and a height of 50 then gives 200 x
            // 50; the opposite order ends the same.
            field->setTouchSize(Size(floatFromText(value), field->getTouchSize().height));
        } else if (key == "touchSizeHeight") {
            field->setTouchSize(Size(field->getTouchSize().width, floatFromText(value)));
        } else if (key == "maxLengthEnable") {
            field->setMaxLengthEnabled(boolFromText(value));
        } else if (key == "maxLength") {
            // The length is applied even if the limit is off, because the maxLengthEnable key may
            // still be to come.
            field->setMaxLength(intFromText(value));
        } else if (key == "passwordEnable") {
            field->setPasswordEnabled(boolFromText(value));
        } else if (key == "passwordStyleText") {
            field->setPasswordStyleText(value.c_str());
        }
    });
    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextFieldReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                              flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    // This nested table has to be complete before CreateTextFieldOptions starts its own; the same
    // holds for the strings and the font resource created further down.
    const auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(object, builder);
    std::string fontName, text;
    // These starting values are what gets stored for attributes the element lacks. The text starts
    // empty, so a new field shows its place-holder rather than a sample text.
    std::string placeHolder = "Text Field";
    std::string passwordStyleText = "*";
    int fontSize = 20, maxLength = 10;
    bool maxLengthEnabled = false, passwordEnabled = false, customSize = false;
    for (const tinyxml2::XMLAttribute* a = object->FirstAttribute(); a; a = a->Next()) {
        const std::string key = a->Name();
        const char* value = a->Value();
        if (key == "PlaceHolderText") {
            placeHolder = value;
        } else if (key == "LabelText") {
            text = value;
        } else if (key == "FontSize") {
            fontSize = std::atoi(value);
        } else if (key == "FontName") {
            fontName = value;
        } else if (key == "MaxLengthEnable") {
            // Only the exact spelling "True" switches a flag on; "true" or "1" is stored as false.
            maxLengthEnabled = std::strcmp(value, "True") == 0;
        } else if (key == "MaxLengthText") {
            // A value without leading digits gives 0 from atoi, not the default of 10, which
            // stands only when the attribute is missing.
            maxLength = std::atoi(value);
        } else if (key == "PasswordEnable") {
            passwordEnabled = std::strcmp(value, "True") == 0;
        } else if (key == "PasswordStyleText") {
            passwordStyleText = value;
        } else if (key == "IsCustomSize") {
            customSize = std::strcmp(value, "True") == 0;
        }
    }
    // Every "FontResource" child counts, the last one winning; the font is a
    // file whatever its "Type" says.
    std::string fontPath, fontPlist;
    for (const tinyxml2::XMLElement* font = object->FirstChildElement("FontResource"); font;
         font = font->NextSiblingElement("FontResource")) {
        fontPath = font->Attribute("Path") ? font->Attribute("Path") : "";
        fontPlist = font->Attribute("Plist") ? font->Attribute("Plist") : "";
    }
    const auto fontResource =
        csb::CreateFileData(*builder, builder->CreateString(fontPath), builder->CreateString(fontPlist), 0);
    const auto options = csb::CreateTextFieldOptions(
        *builder, flatbuffers::Offset<csb::CommonNodeOptions>(widgetOptions.o), fontResource,
        builder->CreateString(fontName), fontSize, builder->CreateString(text), builder->CreateString(placeHolder),
        passwordEnabled, builder->CreateString(passwordStyleText), maxLengthEnabled, maxLength, 0, 0, customSize);
    // An Offset's type parameter exists only at compile time, so wrapping the same number again
    // gives the caller the common Table type without touching the buffer.
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextFieldReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* field = dynamic_cast<TextField*>(node);
    const auto* options = reinterpret_cast<const csb::TextFieldOptions*>(table);
    if (!field || !options) return;
    // FlatBuffers returns null for a string that was not stored; this turns it into empty text
    // before any setter sees it.
    auto text = [](const flatbuffers::String* s) { return s ? s->str() : std::string(); };
    field->setPlaceHolder(text(options->placeHolder()));
    field->setString(text(options->text()));
    field->setFontSize(options->fontSize());
    field->setFontName(text(options->fontName()));
    field->setMaxLengthEnabled(options->maxLengthEnabled());
    // The switch is set either way, but the stored length is passed on only when it is on, as in
    // the JSON path.
    if (options->maxLengthEnabled()) field->setMaxLength(options->maxLength());
    field->setPasswordEnabled(options->passwordEnabled());
    // The temporary string lives until the end of this statement, so the pointer is valid for the
    // length of the call.
    if (options->passwordEnabled()) field->setPasswordStyleText(text(options->passwordStyleText()).c_str());
    const csb::FileData* font = options->fontResource();
    // This must stay after the font name above: a font file with a path replaces the named font,
    // and an empty path leaves the name in force.
    if (font && font->path() && font->path()->size() > 0) field->setFontName(font->path()->str());
    const csb::CommonNodeOptions* common = options->widgetOptions();
    if (common) {
        WidgetReader::getInstance()->setPropsFromFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(common));
    }
    // A field keeps the size it was given in the editor, its text wrapping
    // inside it.
    field->setUnifySizeEnabled(false);
    // The fixed size is switched on for every field, where TextReader follows the stored
    // custom-size flag instead.
    field->ignoreContentAdaptWithSize(false);
    if (!field->isIgnoreContentAdaptWithSize()) {
        // The renderer is reached through its base type, so the cast also covers a field whose
        // renderer is not a Label; the line-break setting is then skipped.
        if (auto* label = dynamic_cast<ge::Label*>(field->getVirtualRenderer())) label->setLineBreakWithoutSpace(true);
        // The size is set again here, after content fitting is off, because the common properties
        // were applied while the field could still be sizing itself to its text.
        if (common && common->size()) field->setContentSize(Size(common->size()->width(), common->size()->height()));
    }
}

ge::Node* TextFieldReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<TextField>(options);
}

}  // namespace studio

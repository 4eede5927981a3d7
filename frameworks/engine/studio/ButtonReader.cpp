/*
 * Fills a Button from JSON options, from a binary tree of text values or from a FlatBuffers table,
 * and writes such a table from XML. Properties common to all widgets are left to WidgetReader, and
 * each path adds the button's textures, title and scale9 settings. The paths differ in when the
 * shared part runs: first for JSON and binary, after the button's own properties for FlatBuffers.
 * In all three the scale9 size is set after the textures are loaded.
 */
#include "studio/ButtonReader.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"
#include "ui/Button.h"

namespace studio {

using ge::Color3B;
using ge::Rect;
using ge::Size;
using ge::ui::Button;
using ge::ui::Widget;

namespace {

// Wraps instead of clamping: 256 becomes 0 and -1 becomes 255.
uint8_t low8(int value) { return static_cast<uint8_t>(value); }

}  // namespace

STUDIO_READER_INSTANCE(ButtonReader)

std::string ButtonReader::optionsType() const { return "ButtonOptions"; }

// The shared properties are applied even when the widget is not a Button; what follows is then
// skipped. Missing keys give a white title of size 14 with an empty font name, while a missing
// "text" leaves the button's title as it is.
void ButtonReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    auto* button = dynamic_cast<Button*>(widget);
    WidgetReader::setPropsFromJson(widget, options);
    if (!button) return;
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    const bool scale9 = dh->getBooleanValue_json(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    loadTextureFromJson(button, &Button::loadTextureNormal, options, "normalData");
    loadTextureFromJson(button, &Button::loadTexturePressed, options, "pressedData");
    loadTextureFromJson(button, &Button::loadTextureDisabled, options, "disabledData");
    if (scale9) {
        button->setCapInsets(capInsetsFromJson(options, 0.0f));
        // The size needs both keys; with just one of them the size from the earlier steps stays.
        if (dh->checkObjectExist_json(options, "scale9Width") && dh->checkObjectExist_json(options, "scale9Height")) {
            button->setContentSize(Size(dh->getFloatValue_json(options, "scale9Width"),
                                        dh->getFloatValue_json(options, "scale9Height")));
        }
    }
    button->setTitleColor(Color3B(low8(dh->getIntValue_json(options, "textColorR", 255)),
                                  low8(dh->getIntValue_json(options, "textColorG", 255)),
                                  low8(dh->getIntValue_json(options, "textColorB", 255))));
    button->setTitleFontSize(static_cast<float>(dh->getIntValue_json(options, "fontSize", 14)));
    button->setTitleFontName(dh->getStringValue_json(options, "fontName", ""));
    if (const char* text = dh->getStringValue_json(options, "text", nullptr)) button->setTitleText(text);
    setColorPropsFromJson(widget, options);
}

// Values arrive as text, one key at a time and in any order. Settings that need several keys
// (insets, scale9 size, title colour) are therefore collected in locals and applied after the
// loop, while single-key settings go to the button at once. A file with just textColorR 128 gives
// the colour (128, 255, 255).
void ButtonReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    auto* button = dynamic_cast<Button*>(widget);
    if (!button || !loader || !options) return;
    WidgetReader::setPropsFromBinary(widget, loader, options);
    prepareBasicProperties(widget);
    Rect insets(0.0f, 0.0f, 0.0f, 0.0f);
    Size scale9Size(0.0f, 0.0f);
    int titleR = 255, titleG = 255, titleB = 255;
    readOwnBinaryProps(widget, loader, options, [&](const std::string& key, const std::string& value, const stExpStudioNode* child) {
        // Inset keys are taken here first and stored in the local rectangle, so the chain below
        // does not see them.
        if (readCapInsetFromBinary(key, value, &insets)) return;
        if (key == "scale9Enable") {
            button->setScale9Enabled(boolFromText(value));
        } else if (key == "normalData") {
            loadTextureFromBinary(button, &Button::loadTextureNormal, loader, child);
        } else if (key == "pressedData") {
            loadTextureFromBinary(button, &Button::loadTexturePressed, loader, child);
        } else if (key == "disabledData") {
            loadTextureFromBinary(button, &Button::loadTextureDisabled, loader, child);
        } else if (key == "text") {
            button->setTitleText(value);
        } else if (key == "scale9Width") {
            scale9Size.width = floatFromText(value);
        } else if (key == "scale9Height") {
            scale9Size.height = floatFromText(value);
        } else if (key == "textColorR") {
            titleR = intFromText(value);
        } else if (key == "textColorG") {
            titleG = intFromText(value);
        } else if (key == "textColorB") {
            titleB = intFromText(value);
        } else if (key == "fontSize") {
            button->setTitleFontSize(floatFromText(value));
        } else if (key == "fontName") {
            button->setTitleFontName(value);
        }
    });
    applyBasicProperties(widget);
    // Asks the button rather than a local flag, so the key's place among the others does not
    // matter. The size is set after applyBasicProperties, so this is the one that stands.
    if (button->isScale9Enabled()) {
        button->setCapInsets(insets);
        button->setContentSize(scale9Size);
    }
    button->setTitleColor(Color3B(low8(titleR), low8(titleG), low8(titleB)));
}

// Writes the button's table and returns its offset with the type erased; setPropsFromFlatBuffers
// casts it back to ButtonOptions. FlatBuffers cannot nest the building of tables and strings, so
// the shared options, file data and strings are all finished before the button's own table is
// started. A null element or builder gives offset 0.
flatbuffers::Offset<flatbuffers::Table> ButtonReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                           flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(object, builder);
    bool scale9 = false;
    bool displayState = true;
    float insetX = 0.0f, insetY = 0.0f, insetWidth = 0.0f, insetHeight = 0.0f;
    std::string text;
    std::string fontName;
    int fontSize = 14;
    for (const tinyxml2::XMLAttribute* a = object->FirstAttribute(); a; a = a->Next()) {
        const std::string key = a->Name();
        const char* value = a->Value();
        if (key == "Scale9Enable") {
            // Just the exact text "True" switches this on; "true" or "1" counts as false.
            scale9 = std::strcmp(value, "True") == 0;
        } else if (key == "Scale9OriginX") {
            insetX = static_cast<float>(std::atof(value));
        } else if (key == "Scale9OriginY") {
            insetY = static_cast<float>(std::atof(value));
        } else if (key == "Scale9Width") {
            insetWidth = static_cast<float>(std::atof(value));
        } else if (key == "Scale9Height") {
            insetHeight = static_cast<float>(std::atof(value));
        } else if (key == "ButtonText") {
            text = value;
        } else if (key == "FontSize") {
            fontSize = std::atoi(value);
        } else if (key == "FontName") {
            fontName = value;
        } else if (key == "DisplayState") {
            displayState = std::strcmp(value, "True") == 0;
        }
    }
    csb::SizeData scale9Size(0, 0);
    csb::ColorData textColor(255, 255, 255, 255);
    for (const tinyxml2::XMLElement* child = object->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        // The scale9 flag is known here because the attributes were read before the children.
        // Without scale9 the stored size stays 0 by 0, and the reading side ignores it.
        if (name == "Size" && scale9) {
            scale9Size = csb::SizeData(child->FloatAttribute("X"), child->FloatAttribute("Y"));
        } else if (name == "TextColor") {
            // The first component is alpha, fixed at 255; a missing colour attribute also counts
            // as 255.
            textColor = csb::ColorData(255, low8(child->IntAttribute("R", 255)), low8(child->IntAttribute("G", 255)),
                                       low8(child->IntAttribute("B", 255)));
        }
    }
    const auto normal = createFileDataFromXml(object, "NormalFileData", builder);
    const auto pressed = createFileDataFromXml(object, "PressedFileData", builder);
    const auto disabled = createFileDataFromXml(object, "DisabledFileData", builder);
    const auto font = createFileDataFromXml(object, "FontResource", builder, /*recordsSheet=*/false);
    const csb::CapInsetsData capInsets(insetX, insetY, insetWidth, insetHeight);
    // Insets, colour and size are passed by address because they are FlatBuffers structs, which
    // are stored inside the table itself, unlike the offsets for strings and file data.
    const auto options = csb::CreateButtonOptions(
        *builder, flatbuffers::Offset<csb::CommonNodeOptions>(widgetOptions.o), normal, pressed, disabled, font,
        builder->CreateString(text), builder->CreateString(fontName), fontSize, &textColor, &capInsets, &scale9Size,
        scale9, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Applies the button's own properties, then the shared ones, then the scale9 insets and size. The
// order matters at the end: a size set by the shared options is replaced by the scale9 size.
// Fields that can be absent from the table come back as null and are tested before use.
void ButtonReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* button = dynamic_cast<Button*>(node);
    const auto* options = reinterpret_cast<const csb::ButtonOptions*>(table);
    if (!button || !options) return;
    button->setScale9Enabled(options->scale9Enabled());
    loadTextureFromFileData(button, &Button::loadTextureNormal, options->normalData());
    loadTextureFromFileData(button, &Button::loadTexturePressed, options->pressedData());
    loadTextureFromFileData(button, &Button::loadTextureDisabled, options->disabledData());
    if (const auto* color = options->textColor()) button->setTitleColor(Color3B(color->r(), color->g(), color->b()));
    button->setTitleFontSize(static_cast<float>(options->fontSize()));
    if (options->fontName()) button->setTitleFontName(options->fontName()->str());
    const csb::FileData* font = options->fontResource();
    // A font file wins over the font name because it is set second; an empty path leaves the name
    // in force.
    if (font && font->path() && font->path()->size() > 0) button->setTitleFontName(font->path()->str());
    if (options->text()) button->setTitleText(options->text()->str());
    // One stored flag drives both the look and the response to touches, so a button saved as
    // disabled is also dimmed.
    button->setBright(options->displayState());
    button->setEnabled(options->displayState());
    if (const auto* common = options->widgetOptions()) {
        WidgetReader::getInstance()->setPropsFromFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(common));
    }
    if (options->scale9Enabled()) {
        // Both switches are turned off before the size is set, so that the widget uses the
        // explicit size below rather than one derived from its content.
        button->setUnifySizeEnabled(false);
        button->ignoreContentAdaptWithSize(false);
        if (const auto* insets = options->capInsets()) {
            button->setCapInsets(Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        }
        if (const auto* size = options->scale9Size()) button->setContentSize(Size(size->width(), size->height()));
    }
}

ge::Node* ButtonReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<Button>(options);
}

}  // namespace studio

/*
 * Loads a text label's string, font, area, alignment and touch scaling from JSON, a binary node
 * tree or a FlatBuffers table, and turns an editor element into that table. The loading paths
 * share applyArea and applyAlignments, which refuse bad numbers and leave the label's present
 * value. Fonts differ by form: JSON and binary names are looked up beside the UI file through
 * fontPathOf, while the FlatBuffers path takes the name as stored and lets a font resource
 * override it. There, the content size is settled last, after WidgetReader has set the common
 * properties.
 */
#include "studio/TextReader.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/NamedFile.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "studio/GUIReader.h"
#include "studio-base/DictionaryHelper.h"
#include "ui/Text.h"

namespace studio {

using ge::Size;
using ge::TextHAlignment;
using ge::TextVAlignment;
using ge::ui::Text;
using ge::ui::Widget;

namespace {

// A font stored beside the UI file is used from there; otherwise the name
// is a system font's.
std::string fontPathOf(const std::string& folder, const std::string& name) {
    // The candidate is only a guess until the file is found. An empty name is excluded because the
    // folder alone could pass for a match, and without FileUtils the name is returned unchanged.
    const std::string candidate = ge::namedFileName(name, folder);
    ge::FileUtils* files = ge::FileUtils::getInstance();
    return files && !name.empty() && files->isFileExist(candidate) ? candidate : name;
}

std::string uiFileFolder() {
    GUIReader* reader = GUIReader::getInstance();
    return reader ? reader->getFilePath() : std::string();
}

// Alignments are 0 to 2; another is logged and not applied.
void applyAlignments(Text* text, int horizontal, int vertical, bool hasHorizontal, bool hasVertical) {
    // The two flags let a caller set one axis without disturbing the other: the binary reader
    // passes 0 with a false flag for the axis it has no value for, and that 0 is never applied.
    if (hasHorizontal) {
        // The range is checked before the cast, so the label never receives an enum value outside
        // its three alignments. A stored 2 is applied, while 3 or -1 is logged.
        if (horizontal >= 0 && horizontal <= 2) {
            text->setTextHorizontalAlignment(static_cast<TextHAlignment>(horizontal));
        } else {
            ge::log("studio: Text horizontal alignment %d is not 0 to 2; it is kept", horizontal);
        }
    }
    if (hasVertical) {
        if (vertical >= 0 && vertical <= 2) {
            text->setTextVerticalAlignment(static_cast<TextVAlignment>(vertical));
        } else {
            ge::log("studio: Text vertical alignment %d is not 0 to 2; it is kept", vertical);
        }
    }
}

// Text areas are sizes: a negative or NaN side is logged and the area kept.
void applyArea(Text* text, const Size& area) {
    // The test is written as what is allowed because any comparison with NaN is false, which sends
    // NaN to the log; testing for a side below zero instead would let it through. Zero is
    // accepted.
    if (area.width >= 0.0f && area.height >= 0.0f) {
        text->setTextAreaSize(area);
    } else {
        ge::log("studio: Text area %f x %f is not a size; it is kept", static_cast<double>(area.width),
                static_cast<double>(area.height));
    }
}

// The result is the position of the name in the table, so the order of the names fixes the stored
// number: "HT_Right" gives 2, which applyAlignments later casts to the enum. An unknown name
// returns the value passed in.
int alignmentOf(const char* value, const char* const names[3], int current) {
    for (int i = 0; i < 3; ++i) {
        if (std::strcmp(value, names[i]) == 0) return i;
    }
    return current;
}

}  // namespace

STUDIO_READER_INSTANCE(TextReader)

std::string TextReader::optionsType() const { return "TextOptions"; }

void TextReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    auto* text = dynamic_cast<Text*>(widget);
    // Called before the class check, so the common properties reach the widget even when it is not
    // a Text.
    WidgetReader::setPropsFromJson(widget, options);
    if (!text) return;
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    text->setTouchScaleChangeEnabled(dh->getBooleanValue_json(options, "touchScaleEnable"));
    text->setFontSize(static_cast<float>(dh->getIntValue_json(options, "fontSize", 20)));
    // The lookup needs the folder of the UI file being read, so GUIReader has to hold that path by
    // the time this runs.
    text->setFontName(fontPathOf(uiFileFolder(), dh->getStringValue_json(options, "fontName", "")));
    text->setString(dh->getStringValue_json(options, "text", "Text Label"));
    // Both sides must be present, and they are judged together: 100 x -5 is refused as a whole and
    // the area stays as it was.
    if (dh->checkObjectExist_json(options, "areaWidth") && dh->checkObjectExist_json(options, "areaHeight")) {
        applyArea(text, Size(dh->getFloatValue_json(options, "areaWidth"), dh->getFloatValue_json(options, "areaHeight")));
    }
    // A missing key still yields a number from the getter, so its presence is passed separately;
    // otherwise a label without the key would have its alignment overwritten.
    applyAlignments(text, dh->getIntValue_json(options, "hAlignment"), dh->getIntValue_json(options, "vAlignment"),
                    dh->checkObjectExist_json(options, "hAlignment"), dh->checkObjectExist_json(options, "vAlignment"));
    setColorPropsFromJson(widget, options);
}

void TextReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    auto* text = dynamic_cast<Text*>(widget);
    if (!text || !loader || !options) return;
    prepareBasicProperties(widget);
    // The folder is fetched once for the whole node and captured by the callback, rather than
    // asked for at each font key.
    const std::string folder = uiFileFolder();
    readOwnBinaryProps(widget, loader, options,
                       [&](const std::string& key, const std::string& value, const stExpStudioNode*) {
        if (key == "touchScaleEnable") {
            text->setTouchScaleChangeEnabled(boolFromText(value));
        } else if (key == "fontSize") {
            text->setFontSize(static_cast<float>(intFromText(value)));
        } else if (key == "fontName") {
            text->setFontName(fontPathOf(folder, value));
        } else if (key == "text") {
            text->setString(value);
        } else if (key == "areaWidth") {
            // Each side arrives under its own key and is joined with the other side of the current
            // area. From 0 x 0, a width of 120 gives 120 x 0 and a height of 40 then 120 x 40. A
            // bad side is refused alone, so the good one still takes effect.
            applyArea(text, Size(floatFromText(value), text->getTextAreaSize().height));
        } else if (key == "areaHeight") {
            applyArea(text, Size(text->getTextAreaSize().width, floatFromText(value)));
        } else if (key == "hAlignment") {
            applyAlignments(text, intFromText(value), 0, true, false);
        } else if (key == "vAlignment") {
            applyAlignments(text, 0, intFromText(value), false, true);
        }
    });
    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                         flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    // The order in these tables is the stored number of each alignment and must stay in step with
    // the enums that applyAlignments casts to.
    static const char* const kHorizontal[3] = {"HT_Left", "HT_Center", "HT_Right"};
    static const char* const kVertical[3] = {"VT_Top", "VT_Center", "VT_Bottom"};
    // The common options are written first because the builder allows no table to be started while
    // another is open.
    const auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(object, builder);
    std::string fontName;
    std::string text = "Text Label";
    // What the element does not state is stored with these values; an area of 0 x 0 means that
    // none was given, and loading skips it.
    int fontSize = 20, areaWidth = 0, areaHeight = 0, hAlignment = 0, vAlignment = 0;
    bool touchScale = false, customSize = false;
    for (const tinyxml2::XMLAttribute* a = object->FirstAttribute(); a; a = a->Next()) {
        const std::string key = a->Name();
        const char* value = a->Value();
        if (key == "TouchScaleChangeAble") {
            touchScale = std::strcmp(value, "True") == 0;
        } else if (key == "LabelText") {
            text = value;
        } else if (key == "FontSize") {
            fontSize = std::atoi(value);
        } else if (key == "FontName") {
            fontName = value;
        } else if (key == "AreaWidth") {
            areaWidth = std::atoi(value);
        } else if (key == "AreaHeight") {
            areaHeight = std::atoi(value);
        } else if (key == "HorizontalAlignmentType") {
            // An unknown name keeps the value so far, which is 0 (left) unless changed earlier, so
            // the number written here is always 0 to 2.
            hAlignment = alignmentOf(value, kHorizontal, hAlignment);
        } else if (key == "VerticalAlignmentType") {
            vAlignment = alignmentOf(value, kVertical, vAlignment);
        } else if (key == "IsCustomSize") {
            customSize = std::strcmp(value, "True") == 0;
        }
    }
    // A font is a file whatever its "Type" says.
    std::string fontPath, fontPlist;
    // The last font child decides both strings; one without a Path clears an earlier path, and the
    // font name then applies on loading.
    for (const tinyxml2::XMLElement* font = object->FirstChildElement("FontResource"); font;
         font = font->NextSiblingElement("FontResource")) {
        fontPath = font->Attribute("Path") ? font->Attribute("Path") : "";
        fontPlist = font->Attribute("Plist") ? font->Attribute("Plist") : "";
    }
    const auto fontResource =
        csb::CreateFileData(*builder, builder->CreateString(fontPath), builder->CreateString(fontPlist), 0);
    const auto options = csb::CreateTextOptions(
        *builder, flatbuffers::Offset<csb::CommonNodeOptions>(widgetOptions.o), fontResource,
        builder->CreateString(fontName), fontSize, builder->CreateString(text), areaWidth, areaHeight, hAlignment,
        vAlignment, touchScale, customSize);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* text = dynamic_cast<Text*>(node);
    const auto* options = reinterpret_cast<const csb::TextOptions*>(table);
    if (!text || !options) return;
    text->setTouchScaleChangeEnabled(options->touchScaleEnable());
    text->setFontSize(static_cast<float>(options->fontSize()));
    // The stored name is used as it stands, with no search beside the UI file; the font resource
    // further down may replace it.
    text->setFontName(options->fontName() ? options->fontName()->str() : std::string());
    text->setString(options->text() ? options->text()->str() : std::string());
    const Size area(static_cast<float>(options->areaWidth()), static_cast<float>(options->areaHeight()));
    // A 0 x 0 area stands for no area and leaves the label's own. One zero side is enough to count
    // as given: 0 x 30 is applied.
    if (!area.equals(Size::ZERO)) applyArea(text, area);
    // Both flags are true because a table field always yields a number, its default if it was not
    // stored; the range check still guards against others.
    applyAlignments(text, options->hAlignment(), options->vAlignment(), true, true);
    const csb::FileData* font = options->fontResource();
    // Set after the name above so that a font file wins whenever its path is not empty.
    if (font && font->path() && font->path()->size() > 0) text->setFontName(font->path()->str());
    const csb::CommonNodeOptions* common = options->widgetOptions();
    if (common) {
        WidgetReader::getInstance()->setPropsFromFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(common));
    }
    text->setUnifySizeEnabled(false);
    // A custom size turns content fitting off; without one, the label takes its size from its text
    // and the stored size is not applied below.
    text->ignoreContentAdaptWithSize(!options->isCustomSize());
    // The size is applied only once fitting is off and after the common properties. With a custom
    // size of 200 x 60 the label ends at exactly that, whatever its text measures.
    if (!text->isIgnoreContentAdaptWithSize() && common && common->size()) {
        text->setContentSize(Size(common->size()->width(), common->size()->height()));
    }
}

ge::Node* TextReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<Text>(options);
}

}  // namespace studio

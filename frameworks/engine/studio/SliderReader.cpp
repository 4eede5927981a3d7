/*
 * Loads slider settings from the three stored forms and writes the FlatBuffers one from editor
 * XML. These paths share kTextures, which ties a texture's stored key and editor element to the
 * Slider call that loads it. WidgetReader's common properties come before the slider's own in
 * JSON, around them in the binary node form and after them in the FlatBuffers form. JSON and
 * binary nodes can set the width from a length when nine-slice is on; the FlatBuffers table
 * written here holds neither value.
 */
#include "studio/SliderReader.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"
#include "ui/Slider.h"

namespace studio {

using ge::Size;
using ge::ui::Slider;
using ge::ui::Widget;

namespace {

// The textures in stored order: key, editor element, load operation.
struct Texture {
    const char* key;
    const char* element;
    WidgetReader::TextureLoad<Slider> load;
};

// The row order matters: setPropsFromJson loads row 0 before it applies the length and rows 1 to 4
// after, and the FlatBuffers code pairs row i with the file field in the same position. Moving a
// row would send a texture to the wrong part, and a new row also needs the loops and arrays of 5
// extended.
const Texture kTextures[] = {
    {"barFileNameData", "BackGroundData", &Slider::loadBarTexture},
    {"ballNormalData", "BallNormalData", &Slider::loadSlidBallTextureNormal},
    {"ballPressedData", "BallPressedData", &Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", "BallDisabledData", &Slider::loadSlidBallTextureDisabled},
    {"progressBarData", "ProgressBarData", &Slider::loadProgressBarTexture},
};

// A bar length that is negative or not a number gives no width change.
bool usableLength(float length) {
    if (std::isfinite(length) && length >= 0.0f) return true;
    ge::log("studio: Slider length %f is not a size; the width is kept", static_cast<double>(length));
    return false;
}

// Changes the width alone. A length of 0 is accepted, while -3 or NaN leaves the slider as it is.
void applyLength(Slider* slider, float length) {
    if (usableLength(length)) slider->setContentSize(Size(length, slider->getContentSize().height));
}

}  // namespace

STUDIO_READER_INSTANCE(SliderReader)

std::string SliderReader::optionsType() const { return "SliderOptions"; }

void SliderReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    auto* slider = dynamic_cast<Slider*>(widget);
    WidgetReader::setPropsFromJson(widget, options);
    if (!slider) return;
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    const bool scale9 = dh->getBooleanValue_json(options, "scale9Enable");
    slider->setScale9Enabled(scale9);
    slider->setPercent(static_cast<float>(dh->getIntValue_json(options, "percent")));
    const float length = dh->getFloatValue_json(options, "length", 290.0f);
    // The bar is loaded before the length is applied, so the length replaces whatever width the
    // slider has at that point. Without nine-slice the stored length is read but not used.
    loadTextureFromJson(slider, kTextures[0].load, options, kTextures[0].key);
    if (scale9) applyLength(slider, length);
    for (size_t i = 1; i < 5; ++i) loadTextureFromJson(slider, kTextures[i].load, options, kTextures[i].key);
    setColorPropsFromJson(widget, options);
}

void SliderReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider || !loader || !options) return;
    prepareBasicProperties(widget);
    // Percent and length wait in locals until the children are read, because the length depends on
    // the nine-slice switch, which may come after it. A node without "percent" gives the slider
    // its current percent back.
    int percent = slider->getPercent();
    float length = 0.0f;
    readOwnBinaryProps(widget, loader, options, [&](const std::string& key, const std::string& value, const stExpStudioNode* child) {
        if (key == "scale9Enable") {
            slider->setScale9Enabled(boolFromText(value));
        } else if (key == "percent") {
            percent = intFromText(value);
        } else if (key == "length") {
            length = floatFromText(value);
        } else {
            // The loader is given the child node itself, not its value text. A key that matches no
            // row changes nothing.
            for (const Texture& texture : kTextures) {
                if (key == texture.key) loadTextureFromBinary(slider, texture.load, loader, child);
            }
        }
    });
    if (slider->isScale9Enabled()) applyLength(slider, length);
    slider->setPercent(static_cast<float>(percent));
    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> SliderReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                           flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(object, builder);
    const char* percentText = object->Attribute("PercentInfo");
    const char* display = object->Attribute("DisplayState");
    const int percent = percentText ? std::atoi(percentText) : 0;
    // An absent DisplayState counts as on, as does "True"; other text is off. An absent
    // PercentInfo, or one that does not start with a number, gives 0.
    const bool displayState = !display || std::strcmp(display, "True") == 0;
    flatbuffers::Offset<csb::FileData> files[5];
    // The file tables must be complete before CreateSliderOptions starts its own table, since
    // FlatBuffers does not allow nested building.
    for (size_t i = 0; i < 5; ++i) files[i] = createFileDataFromXml(object, kTextures[i].element, builder);
    const auto options =
        csb::CreateSliderOptions(*builder, flatbuffers::Offset<csb::CommonNodeOptions>(widgetOptions.o), files[0],
                                 files[1], files[2], files[3], files[4], percent, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SliderReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* slider = dynamic_cast<Slider*>(node);
    const auto* options = reinterpret_cast<const csb::SliderOptions*>(table);
    if (!slider || !options) return;
    slider->setPercent(static_cast<float>(options->percent()));
    // Listed in the order of kTextures, so that files[i] goes to the load call of row i.
    const csb::FileData* files[] = {options->barFileNameData(), options->ballNormalData(), options->ballPressedData(),
                                    options->ballDisabledData(), options->progressBarData()};
    for (size_t i = 0; i < 5; ++i) loadTextureFromFileData(slider, kTextures[i].load, files[i]);
    // The one stored flag sets both states. The common options follow, so where they touch the
    // same property their value stands.
    slider->setBright(options->displayState());
    slider->setEnabled(options->displayState());
    if (const auto* common = options->widgetOptions()) {
        WidgetReader::getInstance()->setPropsFromFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(common));
    }
}

ge::Node* SliderReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<Slider>(options);
}

}  // namespace studio

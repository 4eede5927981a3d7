/*
 * Fills check boxes from the three stored forms and turns the editor's XML into the flatbuffers
 * form. One table, kImages, ties each image's stored key and editor element to its load call, and
 * every form's path walks it. createOptionsFromXml and setPropsFromFlatBuffers are two ends of one
 * format: the first writes files and states into the option table, the second reads them back in
 * the same order. The JSON and flatbuffers paths hand the common widget properties to
 * WidgetReader.
 */
#include "studio/CheckBoxReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "studio-base/StudioLoader.h"
#include "ui/CheckBox.h"

namespace studio {

using ge::ui::CheckBox;
using ge::ui::Widget;

namespace {

// The five images: stored key, editor element, load operation.
struct Image {
    const char* key;
    const char* element;
    WidgetReader::TextureLoad<CheckBox> load;
};

// Row order matters: createOptionsFromXml builds files[i] from row i and setPropsFromFlatBuffers
// loads files[i] with row i's operation, both with a fixed count of five. Row 2, for example, is
// frontCrossData on both sides. Adding or moving a row means changing both functions.
const Image kImages[] = {
    {"backGroundBoxData", "NormalBackFileData", &CheckBox::loadTextureBackGround},
    {"backGroundBoxSelectedData", "PressedBackFileData", &CheckBox::loadTextureBackGroundSelected},
    {"frontCrossData", "NodeNormalFileData", &CheckBox::loadTextureFrontCross},
    {"backGroundBoxDisabledData", "DisableBackFileData", &CheckBox::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", "NodeDisableFileData", &CheckBox::loadTextureFrontCrossDisabled},
};

}  // namespace

STUDIO_READER_INSTANCE(CheckBoxReader)

std::string CheckBoxReader::optionsType() const { return "CheckBoxOptions"; }

// Any text other than these three gives 1, the empty one included. Case counts, so "normal" gives
// 1.
int CheckBoxReader::resourceTypeFromText(const std::string& typeText) const {
    return typeText == "Normal" || typeText == "Default" || typeText == "MarkedSubImage" ? 0 : 1;
}

void CheckBoxReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    auto* box = dynamic_cast<CheckBox*>(widget);
    WidgetReader::setPropsFromJson(widget, options);
    if (!box) return;
    for (const Image& image : kImages) loadTextureFromJson(box, image.load, options, image.key);
    setColorPropsFromJson(widget, options);
}

void CheckBoxReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    auto* box = dynamic_cast<CheckBox*>(widget);
    if (!box || !loader || !options) return;
    prepareBasicProperties(widget);
    readOwnBinaryProps(widget, loader, options, [&](const std::string& key, const std::string& /*value*/, const stExpStudioNode* child) {
        for (const Image& image : kImages) {
            // Keys outside kImages load nothing here. The five keys differ, so at most one row
            // matches.
            if (key == image.key) loadTextureFromBinary(box, image.load, loader, child);
        }
    });
    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> CheckBoxReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                             flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    // Flatbuffers cannot build one table inside another, so the common options and the five file
    // tables are finished before CreateCheckBoxOptions starts its own.
    const auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(object, builder);
    const char* checked = object->Attribute("CheckedState");
    const char* display = object->Attribute("DisplayState");
    // A missing attribute means unchecked but displayed. When present, only the exact text "True"
    // counts as true.
    const bool checkedState = checked && std::strcmp(checked, "True") == 0;
    const bool displayState = !display || std::strcmp(display, "True") == 0;
    flatbuffers::Offset<csb::FileData> files[5];
    for (size_t i = 0; i < 5; ++i) files[i] = createFileDataFromXml(object, kImages[i].element, builder);
    const auto options =
        csb::CreateCheckBoxOptions(*builder, flatbuffers::Offset<csb::CommonNodeOptions>(widgetOptions.o), files[0],
                                   files[1], files[2], files[3], files[4], checkedState, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void CheckBoxReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* box = dynamic_cast<CheckBox*>(node);
    const auto* options = reinterpret_cast<const csb::CheckBoxOptions*>(table);
    if (!box || !options) return;
    const csb::FileData* files[] = {options->backGroundBoxData(), options->backGroundBoxSelectedData(),
                                    options->frontCrossData(), options->backGroundBoxDisabledData(),
                                    options->frontCrossDisabledData()};
    for (size_t i = 0; i < 5; ++i) loadTextureFromFileData(box, kImages[i].load, files[i]);
    box->setSelected(options->selectedState());
    box->setBright(options->displayState());
    box->setEnabled(options->displayState());
    // The common options come last, so where they touch the same state as the calls above, their
    // value stands.
    if (const auto* common = options->widgetOptions()) {
        WidgetReader::getInstance()->setPropsFromFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(common));
    }
}

ge::Node* CheckBoxReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<CheckBox>(options);
}

}  // namespace studio

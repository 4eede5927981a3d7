/*
 * Checks FlatBuffers studio documents piece by piece. readDocument loads the bytes and has
 * verifyDocument check the root table; a walk over the nodes then takes a verifier from
 * walkVerifier, passes an entry to verifyEntry before reading it, and checks its option table by
 * class or type name. Class names turn into option type names, and those into check functions, so
 * optionsTypeOf and optionsVerifierOf have to know the same set of types. A name without a match
 * ends in a refusal, not in a cast.
 */
#include "studio-base/CsbVerifier.h"

#include "studio-base/CsbDocument_generated.h"
#include "studio-base/EditorClassNames.h"

#include <limits>

#include "core/Data.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"

namespace studio::csb {

namespace {

// The editor's older class names and the converter's "ObjectData" ending.
std::string canonicalClass(const std::string& className) {
    std::string name = className;
    // Cuts from the first "ObjectData" to the end, so "PanelObjectData" becomes "Panel". The cut
    // comes before the renaming because older names are matched whole: uncut, the name would pass
    // through unchanged and find no option type.
    const size_t suffix = name.find("ObjectData");
    if (suffix != std::string::npos) name.erase(suffix);
    return widgetClassOfEditorClass(name);
}

// The template argument decides which fields are checked; the cast itself changes no data. The
// instances share one signature, which lets optionsVerifierOf hand them out as plain function
// pointers.
template <class Options>
bool verifyAs(flatbuffers::Verifier& verifier, const flatbuffers::Table* table) {
    return verifier.VerifyTable(reinterpret_cast<const Options*>(table));
}

}  // namespace

// "LabelObjectData" becomes "Label", then "Text", then "TextOptions". A class added to the list
// also needs a line in optionsVerifierOf, or its tables are refused.
std::string optionsTypeOf(const std::string& className) {
    const std::string name = canonicalClass(className);
    if (name == "Node" || name == "Widget") return "CommonNodeOptions";
    if (name == "SimpleAudio") return "ComAudioOptions";
    static const char* const kClasses[] = {"SingleNode", "Sprite",    "Particle",   "GameMap",  "ProjectNode",
                                           "Button",     "CheckBox",  "ImageView",  "TextBMFont", "Text",
                                           "TextField",  "TextAtlas", "LoadingBar", "Slider",   "Layout",
                                           "PageView",   "ScrollView", "ListView"};
    for (const char* known : kClasses) {
        if (name == known) return name + "Options";
    }
    return "";
}

OptionsVerifier optionsVerifierOf(const std::string& type) {
    if (type == "CommonNodeOptions") return &verifyAs<CommonNodeOptions>;
    if (type == "SingleNodeOptions") return &verifyAs<SingleNodeOptions>;
    if (type == "SpriteOptions") return &verifyAs<SpriteOptions>;
    if (type == "ParticleOptions") return &verifyAs<ParticleOptions>;
    if (type == "GameMapOptions") return &verifyAs<GameMapOptions>;
    if (type == "ProjectNodeOptions") return &verifyAs<ProjectNodeOptions>;
    if (type == "ComAudioOptions") return &verifyAs<ComAudioOptions>;
    if (type == "ButtonOptions") return &verifyAs<ButtonOptions>;
    if (type == "CheckBoxOptions") return &verifyAs<CheckBoxOptions>;
    if (type == "ImageViewOptions") return &verifyAs<ImageViewOptions>;
    if (type == "TextBMFontOptions") return &verifyAs<TextBMFontOptions>;
    if (type == "TextOptions") return &verifyAs<TextOptions>;
    if (type == "TextFieldOptions") return &verifyAs<TextFieldOptions>;
    if (type == "TextAtlasOptions") return &verifyAs<TextAtlasOptions>;
    if (type == "LoadingBarOptions") return &verifyAs<LoadingBarOptions>;
    if (type == "SliderOptions") return &verifyAs<SliderOptions>;
    if (type == "LayoutOptions") return &verifyAs<LayoutOptions>;
    if (type == "PageViewOptions") return &verifyAs<PageViewOptions>;
    if (type == "ScrollViewOptions") return &verifyAs<ScrollViewOptions>;
    if (type == "ListViewOptions") return &verifyAs<ListViewOptions>;
    return nullptr;
}

bool verifyOptionsAs(flatbuffers::Verifier& verifier, const std::string& type, const flatbuffers::Table* table) {
    const OptionsVerifier verify = optionsVerifierOf(type);
    // The null test on the table is needed because VerifyTable accepts a null pointer as an absent
    // optional field; without it a missing option table would pass.
    return table && verify && verify(verifier, table);
}

bool verifyOptions(flatbuffers::Verifier& verifier, const std::string& className, const flatbuffers::Table* table) {
    return verifyOptionsAs(verifier, optionsTypeOf(className), table);
}

flatbuffers::Verifier walkVerifier(const uint8_t* data, size_t size) {
    flatbuffers::Verifier::Options options;
    options.max_tables = std::numeric_limits<flatbuffers::uoffset_t>::max();
    return flatbuffers::Verifier(data, size, options);
}

bool verifyDocument(const uint8_t* data, size_t size) {
    // A buffer shorter than the root offset would be read past its end below, so the size is
    // tested before anything is read.
    if (!data || size < sizeof(flatbuffers::uoffset_t) || size >= FLATBUFFERS_MAX_BUFFER_SIZE) return false;
    flatbuffers::Verifier verifier(data, size);
    // In a 100-byte buffer a root offset of 100 or more is refused here; VerifyTableStart then
    // checks the table header that the offset leads to.
    if (flatbuffers::ReadScalar<flatbuffers::uoffset_t>(data) >= size) return false;
    // Absent fields pass the checks below, so a reader still has to test the getters for null. An
    // offset is verified before its getter is followed, which is why the order within the chain
    // matters.
    const CsbDocument* document = GetCsbDocument(data);
    const auto* table = reinterpret_cast<const flatbuffers::Table*>(document);
    // The generated verifier would walk the whole node tree, recursively and
    // at most 64 tables deep; the tree is verified as it is walked instead.
    return table->VerifyTableStart(verifier) && table->VerifyOffset(verifier, CsbDocument::VT_SPRITESHEETS) &&
           verifier.VerifyVector(document->spriteSheets()) && verifier.VerifyVectorOfStrings(document->spriteSheets()) &&
           table->VerifyOffset(verifier, CsbDocument::VT_SHEETIMAGES) &&
           verifier.VerifyVector(document->sheetImages()) && verifier.VerifyVectorOfStrings(document->sheetImages()) &&
           table->VerifyOffset(verifier, CsbDocument::VT_NODETREE) &&
           table->VerifyOffset(verifier, CsbDocument::VT_ACTION) && verifier.VerifyTable(document->action()) &&
           verifier.EndTable();
}

std::shared_ptr<const ge::Data> readDocument(const std::string& fullPath, const std::string& shownName) {
    return ge::LoadBudget::readOnce<ge::Data>("studio document", fullPath, [&]() -> std::shared_ptr<const ge::Data> {
        ge::LoadBudget::Scope document(shownName);  // its refusal names it, nested or not
        auto data = std::make_shared<ge::Data>(ge::FileUtils::getInstance()->getDataFromFile(fullPath));
        if (data->isNull()) return nullptr;  // the file reader's line named the file
        if (!verifyDocument(data->getBytes(), static_cast<size_t>(data->getSize()))) {
            ge::LoadBudget::refuse("studio: not a valid studio document (truncated or damaged)");
            return nullptr;
        }
        // Tables and strings taken from the document point into these bytes, so a reader has to
        // hold the shared pointer for as long as it uses them.
        return data;
    });
}

bool verifyEntry(flatbuffers::Verifier& verifier, const NodeTree* entry) {
    if (!entry) return false;
    // VerifyVector checks the extent of the child list only, so a walk calls verifyEntry again for
    // the children. EndTable closes the nesting level that VerifyTableStart opened, so a deep walk
    // does not use up the verifier's depth limit.
    const auto* table = reinterpret_cast<const flatbuffers::Table*>(entry);
    return table->VerifyTableStart(verifier) && table->VerifyOffset(verifier, NodeTree::VT_CLASSNAME) &&
           verifier.VerifyString(entry->classname()) && table->VerifyOffset(verifier, NodeTree::VT_CHILDREN) &&
           verifier.VerifyVector(entry->children()) && table->VerifyOffset(verifier, NodeTree::VT_OPTIONS) &&
           verifier.VerifyTable(entry->options()) && table->VerifyOffset(verifier, NodeTree::VT_CUSTOMCLASSNAME) &&
           verifier.VerifyString(entry->customClassName()) && verifier.EndTable();
}

}  // namespace studio::csb

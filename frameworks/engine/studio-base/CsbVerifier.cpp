#include "studio-base/CsbVerifier.h"

#include "studio-base/CsbDocument_generated.h"
#include "studio-base/EditorClassNames.h"

namespace studio::csb {

namespace {

// The editor's older class names and the converter's "ObjectData" ending.
std::string canonicalClass(const std::string& className) {
    std::string name = className;
    const size_t suffix = name.find("ObjectData");
    if (suffix != std::string::npos) name.erase(suffix);
    return widgetClassOfEditorClass(name);
}

template <class Options>
bool verifyAs(flatbuffers::Verifier& verifier, const flatbuffers::Table* table) {
    return verifier.VerifyTable(reinterpret_cast<const Options*>(table));
}

bool verifyTree(flatbuffers::Verifier& verifier, const NodeTree* node) {
    if (!node) return true;
    const std::string className = node->classname() ? node->classname()->str() : std::string();
    if (const Options* options = node->options()) {
        const auto* data = reinterpret_cast<const flatbuffers::Table*>(options->data());
        if (data && !verifyOptions(verifier, className, data)) return false;
    }
    if (const auto* children = node->children()) {
        for (const NodeTree* child : *children) {
            if (!verifyTree(verifier, child)) return false;
        }
    }
    return true;
}

}  // namespace

std::string optionsTypeOf(const std::string& className) {
    const std::string name = canonicalClass(className);
    if (name == "Node") return "CommonNodeOptions";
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

bool verifyOptions(flatbuffers::Verifier& verifier, const std::string& className, const flatbuffers::Table* table) {
    if (!table) return false;
    const std::string type = optionsTypeOf(className);
    if (type == "CommonNodeOptions") return verifyAs<CommonNodeOptions>(verifier, table);
    if (type == "SingleNodeOptions") return verifyAs<SingleNodeOptions>(verifier, table);
    if (type == "SpriteOptions") return verifyAs<SpriteOptions>(verifier, table);
    if (type == "ParticleOptions") return verifyAs<ParticleOptions>(verifier, table);
    if (type == "GameMapOptions") return verifyAs<GameMapOptions>(verifier, table);
    if (type == "ProjectNodeOptions") return verifyAs<ProjectNodeOptions>(verifier, table);
    if (type == "ComAudioOptions") return verifyAs<ComAudioOptions>(verifier, table);
    if (type == "ButtonOptions") return verifyAs<ButtonOptions>(verifier, table);
    if (type == "CheckBoxOptions") return verifyAs<CheckBoxOptions>(verifier, table);
    if (type == "ImageViewOptions") return verifyAs<ImageViewOptions>(verifier, table);
    if (type == "TextBMFontOptions") return verifyAs<TextBMFontOptions>(verifier, table);
    if (type == "TextOptions") return verifyAs<TextOptions>(verifier, table);
    if (type == "TextFieldOptions") return verifyAs<TextFieldOptions>(verifier, table);
    if (type == "TextAtlasOptions") return verifyAs<TextAtlasOptions>(verifier, table);
    if (type == "LoadingBarOptions") return verifyAs<LoadingBarOptions>(verifier, table);
    if (type == "SliderOptions") return verifyAs<SliderOptions>(verifier, table);
    if (type == "LayoutOptions") return verifyAs<LayoutOptions>(verifier, table);
    if (type == "PageViewOptions") return verifyAs<PageViewOptions>(verifier, table);
    if (type == "ScrollViewOptions") return verifyAs<ScrollViewOptions>(verifier, table);
    if (type == "ListViewOptions") return verifyAs<ListViewOptions>(verifier, table);
    return verifyAs<AnyOptions>(verifier, table);
}

bool verifyDocument(const uint8_t* data, size_t size) {
    if (!data || size < sizeof(flatbuffers::uoffset_t)) return false;
    flatbuffers::Verifier verifier(data, size);
    if (!VerifyCsbDocumentBuffer(verifier)) return false;
    return verifyTree(verifier, GetCsbDocument(data)->nodeTree());
}

}  // namespace studio::csb

/*
 * Makes one node from a component description and hangs it under the component's owner. serialize
 * reads the fields, resolves the paths and chooses by resource type: 1 makes a sprite from a sheet
 * frame, 0 goes to fileNode, which picks a builder by class name and file suffix. The result is
 * kept in _render only if it fits the load budget. onEnter and onExit add and remove whatever
 * _render holds at that moment, so a node set after onEnter is not added until the next one.
 */
#include "studio-scenes/ComRender.h"

#include <cctype>

#include "armature/Armature.h"
#include "armature/ArmatureAnimation.h"
#include "armature/ArmatureDataManager.h"
#include "core/LoadBudget.h"
#include "scene/DrawnTree.h"
#include "core/JsonReader.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"
#include "effects/ParticleSystemQuad.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "studio/GUIReader.h"
#include "studio-scenes/ComponentFields.h"
#include "tilemaps/TMXTiledMap.h"
#include "ui/Widget.h"

namespace studio {

namespace {
// Case matters here, unlike with upperSuffix: "a.PNG" does not end with ".png". The size test
// keeps the subtraction from wrapping round when the text is shorter than the suffix.
bool endsWith(const std::string& text, const char* suffix) {
    const std::string s = suffix;
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// The text from the last '.' on, upper-cased; the whole text without one.
std::string upperSuffix(const std::string& path) {
    const auto dot = path.rfind('.');
    std::string suffix = dot == std::string::npos ? path : path.substr(dot);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // plain chars of non-ASCII names can have.
    for (char& c : suffix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return suffix;
}

// An empty name stays empty instead of being looked up, so a description without a plist is later
// caught by the search for ".plist".
std::string fullPath(const std::string& file) {
    return file.empty() ? std::string() : ge::FileUtils::getInstance()->fullPathForFilename(file);
}

// The name of the first armature of an armature file, or "" (logged for a
// JSON file that does not parse).
std::string armatureName(const std::string& path) {
    const std::string suffix = upperSuffix(path);
    auto* files = ge::FileUtils::getInstance();
    if (suffix == ".JSON" || suffix == ".EXPORTJSON") {
        rapidjson::Document document;
        if (!ge::json::parseDocument(files->getStringFromFile(path), &document)) {
            ge::log("read json file[%s] error!\n", path.c_str());
            return {};
        }
        DictionaryHelper* dh = DictionaryHelper::getInstance();
        const rapidjson::Value& first = dh->getSubDictionary_json(document, "armature_data", 0);
        const char* name = dh->getStringValue_json(first, "name");
        return name ? name : "";
    }
    if (suffix == ".CSB") {
        ge::Data data = files->getDataFromFile(path);
        StudioLoader loader;
        if (data.isNull() || !loader.ReadStudioBinBuff(data.getBytes(), static_cast<size_t>(data.getSize())))
            return {};
        const stExpStudioNode* root = loader.GetRootNode();
        if (!root || root->GetType(&loader) != 3) return {};
        // Finds the "armature_data" attribute, then the "name" member of its first entry. Without
        // a first entry the inner loop is skipped and the name is empty, which armatureNode treats
        // as a failure.
        for (int i = 0; i < root->GetChildNum(); ++i) {
            const stExpStudioNode* attribute = root->GetChildAt(&loader, i);
            if (std::string(attribute->GetName(&loader)) != "armature_data") continue;
            const stExpStudioNode* first = attribute->GetChildAt(&loader, 0);
            for (int j = 0; first && j < first->GetChildNum(); ++j) {
                const stExpStudioNode* member = first->GetChildAt(&loader, j);
                if (std::string(member->GetName(&loader)) == "name") return member->GetValue(&loader);
            }
            return {};
        }
    }
    return {};
}

// The file is registered with the data manager before Armature::create, which is given only the
// name and not the path. A movement is played only when the description names one; without it the
// armature is returned as created.
ge::Node* armatureNode(const ComponentFields& fields, const std::string& path) {
    const std::string name = armatureName(path);
    if (name.empty()) return nullptr;
    ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
    auto* armature = Armature::create(name);
    if (armature && !fields.movement.empty() && armature->getAnimation())
        armature->getAnimation()->play(fields.movement, -1, -1);
    return armature;
}

// Picks the builder by class name, then checks the suffix. Sprites, maps and particles need the
// exact lower-case suffix, while UI and armature files match in any case: "menu.Json" becomes
// ".JSON" and loads as a widget, but "hero.PNG" gives no sprite. An unknown class or suffix gives
// null, which makes serialize return false.
ge::Node* fileNode(const ComponentFields& fields, const std::string& path) {
    const std::string& kind = fields.className;
    if (kind == "GESprite") {
        if (endsWith(path, ".png") || endsWith(path, ".pvr.gez")) return ge::Sprite::create(path);
        return nullptr;
    }
    if (kind == "GETMXTiledMap") {
        if (endsWith(path, ".tmx")) return ge::TMXTiledMap::create(path);
        return nullptr;
    }
    if (kind == "GEParticleSystemQuad") {
        if (!endsWith(path, ".plist")) return nullptr;
        auto* particles = ge::ParticleSystemQuad::create(path);
        // Places the system at its parent's origin, whatever position create left it with.
        if (particles) particles->setPosition(0.0f, 0.0f);
        return particles;
    }
    if (kind == "GUIComponent") {
        const std::string suffix = upperSuffix(path);
        if (suffix == ".JSON" || suffix == ".EXPORTJSON") return GUIReader::getInstance()->widgetFromJsonFile(path.c_str());
        if (suffix == ".CSB") return GUIReader::getInstance()->widgetFromBinaryFile(path.c_str());
        return nullptr;
    }
    if (kind == "GEArmature") return armatureNode(fields, path);
    return nullptr;
}
}  // namespace

ComRender::ComRender() { setName("GEComRender"); }

ComRender* ComRender::create() { return ge::createWith<ComRender>(&ComRender::init); }

// The given name replaces the constructor's default; a null name becomes "", since a std::string
// cannot be built from null.
ComRender* ComRender::create(ge::Node* node, const char* name) {
    auto* component = create();
    if (!component) return nullptr;
    component->setNode(node);
    component->setName(name ? name : "");
    return component;
}

ge::Ref* ComRender::createInstance() { return create(); }

void ComRender::onEnter() {
    if (_owner && _render) _owner->addChild(_render.get());
}

// _render keeps its own reference after the removal, so the same node can be added again by a
// later onEnter.
void ComRender::onExit() {
    if (_owner && _render) _owner->removeChild(_render.get(), true);
}

// The budget scope is opened first so that it covers the whole build and can then judge the
// finished tree. In a render component's binary description the file data is at position 4. A path
// or a plist is enough to go on; with neither, only the name has been set.
bool ComRender::serialize(void* data) {
    ge::LoadBudget::Scope budget("a render component", ge::LoadBudget::Names::Content);
    ComponentFields fields;
    if (!fields.read(static_cast<const ComponentDescription*>(data), 4)) return false;
    setName(fields.name.empty() ? fields.className : fields.name);
    if (!fields.hasPath && !fields.hasPlist) return false;
    const std::string path = fullPath(fields.path);
    const std::string plist = fullPath(fields.plist);
    ge::Node* node = nullptr;
    if (fields.resourceType == 1) {
        if (fields.className != "GESprite") return false;
        // The sheet's texture: the sheet's name with its last ".plist" and
        // what follows replaced by ".png" (ui.plist and ui.plist.old give
        // ui.png; a folder named a.plist.d is left alone).
        const auto at = plist.rfind(".plist");
        if (at == std::string::npos) return false;
        // The sheet's frames have to be in the cache before the next line asks for one of them by
        // name.
        ge::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist, plist.substr(0, at) + ".png");
        node = ge::Sprite::createWithSpriteFrameName(path);
    } else if (fields.resourceType == 0) {
        node = fileNode(fields, path);
    }
    // Resource types other than 0 and 1, including the -1 of a missing one, arrive here with a
    // null node. On failure _render keeps what it held before.
    if (!node || !ge::loadedTreeFits(budget, node)) return false;
    _render = node;
    return true;
}

}  // namespace studio

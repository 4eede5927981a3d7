/*
 * Builds node trees from studio files: flatbuffer documents (.csb), JSON node files, and editor
 * XML that is converted to a flatbuffer document first. The two formats have separate walks:
 * loadNodeTree looks up a reader object by class name, while loadJsonNode looks up a member
 * function in a table filled by init. Either walk can meet an entry that names another file and so
 * start a nested load. The loader's handler node, JSON folder, version and path prefix belong to
 * the load under way, so LoadState puts them back after a nested one. _filesInLoad holds the files
 * being read, which stops a file from embedding itself.
 */
#include "studio-nodes/CSLoader.h"

#include <array>
#include <new>
#include <string_view>

#include "core/NamedFile.h"
#include "core/LoadBudget.h"
#include "core/JsonReader.h"
#include "core/Data.h"
#include "core/FileIdentity.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/LogLevel.h"
#include "core/ObjectFactory.h"
#include "core/RefPtr.h"
#include "core/ScriptEngine.h"
#include "core/SingletonCalls.h"
#include "effects/ParticleSystemQuad.h"
#include "scene/Component.h"
#include "scene/DrawnTree.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "studio/ActionTimelineData.h"
#include "studio/GUIReader.h"
#include "studio/NodeReader.h"
#include "studio/StudioXmlConverter.h"
#include "studio/WidgetPropertiesReader.h"
#include "studio-base/CsbDocument_generated.h"
#include "studio-base/CsbVerifier.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/EditorClassNames.h"
#include "studio-nodes/ActionTimelineCache.h"
#include "studio-nodes/ComAudio.h"
#include "studio-nodes/NodeReaders.h"
#include "tilemaps/TMXTiledMap.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextField.h"

namespace ge {

using studio::timeline::ActionTimeline;
using studio::timeline::ActionTimelineCache;

CSLoader* CSLoader::_instance = nullptr;

namespace {
// The loads under way: a script's destroy during one (a custom widget's
// create function) waits for the outermost to return.
SingletonCalls s_loads(&CSLoader::destroyInstance);

// Node trees keep at most this many levels; deeper entries are left out.
constexpr int kMaxTreeDepth = 200;

studio::DictionaryHelper* dictionary() { return studio::DictionaryHelper::getInstance(); }

// Without a dot the whole name comes back, so a file called just "json" counts as JSON. The search
// takes the last dot anywhere in the path: "ui/main.v2.csb" gives "csb", but "scenes.v2/main"
// gives "v2/main". Case is kept, so "MAIN.CSB" matches none of the suffixes tested below.
std::string suffixOf(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(dot + 1);
}

// A flatbuffers string field that was not written reads as a null pointer; callers get an empty
// string for it and test only empty().
std::string stringOf(const flatbuffers::String* text) { return text ? text->str() : std::string(); }

// A missing key and an empty text look the same to the callers, which treat both as "not given".
std::string jsonString(const rapidjson::Value& value, const char* key) {
    const char* text = dictionary()->getStringValue_json(value, key, nullptr);
    return text ? text : "";
}

// A JSON node file read and parsed in place, kept for the whole load: every
// sub-graph of the load that names the file builds from the same document.
struct ParsedNodeFile {
    // Declared before the document, so it is destroyed after it. The struct is made once on the
    // heap and shared from there: moving or changing this string would leave the document's values
    // pointing at the wrong bytes.
    std::string content;  // the document's strings point into it
    rapidjson::Document document;
    // Stays false when the text did not parse; loadNodeWithFile then builds no tree and gives the
    // timeline cache nothing.
    bool parsed = false;
};

}  // namespace

// What a nested load changes and gives back when it ends.
struct CSLoader::LoadState {
    // Copies the current values and changes none of them. The code that opens the scope sets what
    // its own load needs afterwards, so every return path gives the outer load its values back.
    explicit LoadState(CSLoader* loader)
        : loader(loader),
          handlerNode(loader->_handlerNode),
          jsonPath(loader->_jsonPath),
          geVersion(loader->_geVersion),
          pathPrefix(loader->_pathPrefix) {
        // The UI reader's folder lives in another singleton, but a nested JSON load changes it
        // through createNodeFromJson, so it is saved along with the loader's own fields.
        if (studio::GUIReader* reader = studio::GUIReader::getInstance()) uiFilePath = reader->getFilePath();
    }
    // Writes through the loader pointer, so the loader must outlive this object. The entry points
    // declare their SingletonCalls::Scope before it: locals end in reverse order, so the values
    // are restored before a postponed destroy can run.
    ~LoadState() {
        loader->_handlerNode = handlerNode;
        loader->_jsonPath = jsonPath;
        loader->_geVersion = geVersion;
        loader->_pathPrefix = pathPrefix;
        if (studio::GUIReader* reader = studio::GUIReader::getInstance()) reader->setFilePath(uiFilePath);
    }
    CSLoader* loader;
    Node* handlerNode;
    std::string jsonPath;
    std::string geVersion;
    std::string pathPrefix;
    std::string uiFilePath;
};

// Construction registers the factory types and init fills the loader tables; both happen again
// when the loader is asked for after destroyInstance. The result can be null, because the
// allocation does not throw.
CSLoader* CSLoader::getInstance() {
    if (!_instance) {
        _instance = new (std::nothrow) CSLoader();
        if (_instance) _instance->init();
    }
    return _instance;
}

void CSLoader::destroyInstance() {
    // While a load is running this only notes the request: s_loads calls this function again once
    // the outermost load has returned. Deleting the loader here would pull it from under the walk
    // that is still using it.
    if (s_loads.deferDestroy()) return;
    // Not reference counted: a script's value of it is emptied (core/ScriptEngine.h).
    ScriptEngineManager::uncountedObjectEnded(_instance);
    delete _instance;
    _instance = nullptr;
    // The kept timelines go with the loader, so the next load reads its timeline files again.
    ActionTimelineCache::destroyInstance();
}

// The registered names are a contract with readerOfClass, which appends "Reader" to the widget
// class name and asks the factory for the result: "Sprite", if toWidgetClassName leaves it as it
// is, becomes "SpriteReader". A class without such a registered name is left out of flatbuffer
// trees, with its children.
CSLoader::CSLoader() {
    ObjectFactory* factory = ObjectFactory::getInstance();
    if (!factory) return;
    factory->registerType(ObjectFactory::TInfo("NodeReader", &studio::NodeReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("SingleNodeReader", &studio::SingleNodeReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("SpriteReader", &studio::SpriteReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ParticleReader", &studio::ParticleReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("GameMapReader", &studio::GameMapReader::createInstance));
    // The converter finds the audio reader by name too.
    factory->registerType(ObjectFactory::TInfo("ComAudioReader", &studio::ComAudioReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ComAudio", &studio::ComAudio::createInstance));
    studio::registerWidgetReaderTypes();
    // The widget classes, by their names.
    studio::GUIReader::getInstance();
}

// Fills the tables that loadJsonNode and loadJsonComponent search by class name. The lambdas
// capture this, so they may not be used after the loader is gone. An entry class that is not added
// here is refused even if the object factory knows it.
void CSLoader::init() {
    using namespace std::placeholders;
    auto add = [this](const char* name, NodeLoader loader) { _nodeLoaders.emplace(name, std::move(loader)); };
    add("Node", [this](const rapidjson::Value& o) { return loadJsonPlainNode(o); });
    add("SubGraph", [this](const rapidjson::Value& o) { return loadJsonSubGraph(o); });
    add("Sprite", [this](const rapidjson::Value& o) { return loadJsonSprite(o); });
    add("Particle", [this](const rapidjson::Value& o) { return loadJsonParticle(o); });
    add("TMXTiledMap", [this](const rapidjson::Value& o) { return loadJsonTileMap(o); });
    // These are the same names as in isWidgetClassName and the two lists have to change together.
    // A name only in this one would reach loadJsonWidget and be tried there as a custom class.
    for (const char* widget : {"LabelAtlas", "LabelBMFont", "Panel", "Button", "CheckBox", "ImageView", "TextAtlas",
                               "TextBMFont", "Text", "LoadingBar", "TextField", "Slider", "Layout", "ScrollView",
                               "ListView", "PageView", "Widget", "Label"}) {
        add(widget, [this](const rapidjson::Value& o) { return loadJsonWidget(o); });
    }
    _componentLoaders.emplace("ComAudio", [this](const rapidjson::Value& o) { return loadJsonAudioComponent(o); });
}

std::string CSLoader::toWidgetClassName(const std::string& name) { return studio::widgetClassOfEditorClass(name); }

// ------------------------------------------------------------------ entry points

Node* CSLoader::createNode(const std::string& fileName, const std::string& pathPrefix) {
    // Opened before anything else, so it closes last: the loader and the state saved below stay
    // valid until this function has finished with them.
    SingletonCalls::Scope load(s_loads);
    CSLoader* loader = getInstance();
    if (!loader) return nullptr;
    const std::string suffix = suffixOf(fileName);
    // The prefix holds for this load only: what is read afterwards (a UI
    // file's fonts) is not prefixed.
    LoadState state(loader);
    // Set only after LoadState has copied the old value; the other way round the new prefix would
    // be what gets "restored" and it would leak into later loads.
    loader->_pathPrefix = pathPrefix;
    LoadBudget::Scope budget(fileName);
    Node* node = nullptr;
    if (suffix == "csb") {
        node = loader->loadFlatBuffersFile(fileName);
    } else if (suffix == "json" || suffix == "ExportJson") {
        node = loader->createNodeFromJson(fileName);
    } else {
        // Leaves node null, so a name with another suffix ends as a refusal recorded under this
        // file's name and a null result.
        LoadBudget::refuse("studio: not a node file createNode reads (.csb, .json or .ExportJson)");
    }
    return loadedTreeFits(budget, node) ? node : nullptr;
}

// Gives a clone of the kept action, so the caller may run it on its own node. Nothing of the node
// tree is built, and a name with another suffix gives null without a refusal, unlike createNode.
ActionTimeline* CSLoader::createTimeline(const std::string& fileName) {
    LoadBudget::Scope budget(fileName);
    const std::string suffix = suffixOf(fileName);
    logDebug("suffix = %s", suffix.c_str());
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    if (!cache) return nullptr;
    if (suffix == "csb") return cache->createActionWithFlatBuffersFile(fileName);
    if (suffix == "json" || suffix == "ExportJson") return cache->createActionFromJson(fileName);
    return nullptr;
}

Node* CSLoader::createNodeWithFlatBuffersFile(const std::string& fileName) {
    SingletonCalls::Scope load(s_loads);
    LoadState state(this);
    LoadBudget::Scope budget(fileName);
    Node* node = loadFlatBuffersFile(fileName);
    return loadedTreeFits(budget, node) ? node : nullptr;
}

// Compares files by identity rather than by the path text, so a second spelling of the same file
// is still recognised. Only files being read at this moment count: two siblings may embed the same
// file one after the other, while A naming B naming A stops at the second A. When it gives false
// the caller must not call leaveFile, since that would remove the entry of the outer load that is
// still running.
bool CSLoader::enterFile(const std::string& fullPath) {
    if (_filesInLoad.count(fileIdentity(fullPath))) {
        log("studio: %s embeds itself; the nested copy is left out", fullPath.c_str());
        return false;
    }
    if (_filesInLoad.size() >= static_cast<size_t>(kMaxNestedFiles)) {
        log("studio: %s: node files nest deeper than %d; left out", fullPath.c_str(), kMaxNestedFiles);
        return false;
    }
    _filesInLoad.insert(fileIdentity(fullPath));
    return true;
}

// Each successful enterFile needs exactly one call of this. A skipped one would make later loads
// of the same file look like self-embedding and would use up one nesting level for good.
void CSLoader::leaveFile(const std::string& fullPath) { _filesInLoad.erase(fileIdentity(fullPath)); }

Node* CSLoader::loadFlatBuffersFile(const std::string& fileName) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    if (!files->isFileExist(fullPath)) {
        LoadBudget::refuse("studio: no such file");
        return nullptr;
    }
    // Held until the walk has ended, because the node tree, its strings and its option tables are
    // pointers into these bytes.
    const std::shared_ptr<const Data> data = studio::csb::readDocument(fullPath, fileName);
    if (!data) return nullptr;
    if (!enterFile(fullPath)) return nullptr;
    // Taken after the early returns, just before the handler is cleared. Callbacks inside this
    // file therefore look for their handler in its own tree, and the outer file gets its own
    // handler back on return.
    LoadState state(this);
    _handlerNode = nullptr;
    Node* node = walkDocument(data->getBytes(), static_cast<size_t>(data->getSize()), false);
    leaveFile(fullPath);
    return node;
}

// Also the way nested files are read in simulator mode: loadProjectNode calls it again for each
// project node. The file is converted to a flatbuffer document in memory, which is verified and
// then walked just like a .csb file.
Node* CSLoader::createNodeWithFlatBuffersForSimulator(const std::string& xmlFileName) {
    SingletonCalls::Scope load(s_loads);
    studio::StudioXmlConverter* converter = studio::StudioXmlConverter::getInstance();
    if (!converter) return nullptr;
    converter->_simulatorMode = true;
    LoadBudget::Scope budget(xmlFileName);
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(xmlFileName);
    if (!enterFile(fullPath)) return nullptr;
    // Each conversion has its own buffer, alive until its walk ends.
    const auto builder = converter->convertXmlFile(xmlFileName);
    Node* node = nullptr;
    // A failed conversion gives no builder, so that is tested before the buffer is touched. Both
    // failures end in the log line below, and leaveFile still runs, because enterFile has already
    // succeeded.
    if (builder && studio::csb::verifyDocument(builder->GetBufferPointer(), builder->GetSize())) {
        LoadState state(this);
        _handlerNode = nullptr;
        node = walkDocument(builder->GetBufferPointer(), builder->GetSize(), true);
    } else {
        log("studio: %s gives no document", xmlFileName.c_str());
    }
    leaveFile(fullPath);
    return loadedTreeFits(budget, node) ? node : nullptr;
}

// ------------------------------------------------------------- the document walk

Node* CSLoader::walkDocument(const uint8_t* data, size_t size, bool simulator) {
    // One verifier serves the whole walk and is handed down by reference, as the entries are
    // checked one by one when they are reached.
    flatbuffers::Verifier verifier = studio::csb::walkVerifier(data, size);
    // Readers a script registers may be made per request: none is kept
    // beyond a walk.
    _classReaders.clear();
    // It points into the map just cleared and has to be dropped together with it. A nested file's
    // walk clears both as well, so the outer walk may not keep a ClassReader reference across the
    // loading of a project node.
    _lastClassReader = nullptr;
    return loadNodeTree(studio::csb::GetCsbDocument(data)->nodeTree(), 0, simulator, verifier);
}

// Three steps, cheapest first: the class asked for last, then the map, then the object factory.
// Runs of siblings of one class are answered by a single string comparison. A class without a
// reader is stored too, with a null reader, so the factory is not asked again for it during this
// walk.
const CSLoader::ClassReader& CSLoader::readerOfClass(const std::string& className) {
    if (_lastClassReader && className == _lastClassName) return *_lastClassReader;
    _lastClassName = className;
    auto found = _classReaders.find(className);
    if (found != _classReaders.end()) {
        _lastClassReader = &found->second;
        return found->second;
    }
    ClassReader entry;
    entry.readerName = toWidgetClassName(className) + "Reader";
    Ref* object = ObjectFactory::getInstance()->createObject(entry.readerName);
    entry.reader = dynamic_cast<studio::NodeReaderProtocol*>(object);
    // The options type and its check are looked up once per class here, so loadNodeTree need not
    // find them again for each entry.
    if (entry.reader) {
        entry.optionsType = entry.reader->optionsType();
        entry.verify = studio::csb::optionsVerifierOf(entry.optionsType);
    }
    _lastClassReader = &_classReaders.emplace(className, std::move(entry)).first->second;
    return *_lastClassReader;
}

// The option table of an entry, verified as `type` (by `verify`, the check
// of that type); logs and gives false when it is not one.
static bool optionsAre(flatbuffers::Verifier& verifier, studio::csb::OptionsVerifier verify, const std::string& type,
                       const flatbuffers::Table* options, const std::string& className) {
    // No options at all passes, so callers must cope with a null table. A table whose type has no
    // check is refused, because nothing would vouch for its layout before a reader casts it.
    if (!options || (verify && verify(verifier, options))) return true;
    LoadBudget::refuse("studio: the options of a %s entry are not a %s table%s; the entry and its children are left out",
        className.c_str(), type.empty() ? "known" : type.c_str(), type.empty() ? " (its reader names none)" : "");
    return false;
}

// For the two classes loadNodeTree handles by itself, which have no ClassReader holding the check
// ready.
static bool optionsAre(flatbuffers::Verifier& verifier, const std::string& type, const flatbuffers::Table* options,
                       const std::string& className) {
    return optionsAre(verifier, studio::csb::optionsVerifierOf(type), type, options, className);
}

// Loads the file a project node names and puts its root in the entry's place. Null when the entry
// names no file, the file is not found or it gives no tree; the entry's children are then left out
// too.
Node* CSLoader::loadProjectNode(const studio::csb::NodeTree* tree, const flatbuffers::Table* table, bool simulator) {
    (void)tree;
    const auto* options = reinterpret_cast<const studio::csb::ProjectNodeOptions*>(table);
    const std::string stored = options ? stringOf(options->fileName()) : std::string();
    if (stored.empty()) return nullptr;
    // The prefix is joined as plain text with no separator added: "res/" and "Button.csb" give
    // "res/Button.csb", while "res" would give "resButton.csb". The simulator takes the name
    // exactly as stored.
    const std::string fileName = simulator ? stored : _pathPrefix + stored;
    // What is wrong with the nested file names it and the file naming it.
    LoadBudget::Scope nested(fileName);
    if (!FileUtils::getInstance()->isFileExist(fileName)) {
        LoadBudget::refuse("studio: the project node file is not found");
        return nullptr;
    }
    Node* node = nullptr;
    {
        LoadState state(this);  // the nested load gives back the handler and paths
        node = simulator ? createNodeWithFlatBuffersForSimulator(fileName) : loadFlatBuffersFile(fileName);
    }
    // A nested file that gave nothing says so once, named with this one.
    if (!loadedTreeFits(nested, node) || !node) return nullptr;
    // Runs after the nested tree is complete, so the placement given in the outer file is applied
    // over what the nested root brought along.
    studio::ProjectNodeReader::getInstance()->setPropsFromFlatBuffers(node, table);
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    // The cache hands out a clone for a .csb file, so two project nodes naming the same file play
    // independently. In simulator mode the action is read anew from the XML each time.
    ActionTimeline* action = !cache ? nullptr
                             : simulator ? cache->createActionWithFlatBuffersForSimulator(fileName)
                                         : cache->createActionWithFlatBuffersFile(fileName);
    // A nested file without a timeline is no failure; its node is still returned and merely has
    // nothing to play.
    if (action) {
        node->runAction(action);
        action->gotoFrameAndPlay(0);
    }
    return node;
}

// Does the casts once per parent instead of once per child. At most one of the two pointers is
// set; with both null the child is added in the plain way.
CSLoader::ChildSlot CSLoader::childSlotOf(Node* node) {
    ChildSlot slot;
    slot.pages = dynamic_cast<ui::PageView*>(node);
    if (!slot.pages) slot.items = dynamic_cast<ui::ListView*>(node);
    return slot;
}

void CSLoader::addChildTo(Node* node, Node* child) { addChildTo(childSlotOf(node), node, child); }

// A page view takes only layouts and a list view only widgets. A child of another kind is dropped
// without a message, and nothing here keeps a reference to it.
void CSLoader::addChildTo(const ChildSlot& slot, Node* node, Node* child) {
    if (slot.pages) {
        if (auto* page = dynamic_cast<ui::Layout*>(child)) slot.pages->addPage(page);
    } else if (slot.items) {
        if (auto* item = dynamic_cast<ui::Widget*>(child)) slot.items->pushBackCustomItem(item);
    } else {
        node->addChild(child);
    }
}

// Builds one entry and then its children, depth first. Null means the entry and everything below
// it is left out, while its siblings still load. The entry is verified before any of its fields is
// read, and each child is verified in its own call, so one damaged entry costs only its own
// branch.
Node* CSLoader::loadNodeTree(const studio::csb::NodeTree* tree, int depth, bool simulator,
                             flatbuffers::Verifier& verifier) {
    if (!tree || !LoadBudget::charge(LoadBudget::Kind::Node)) return nullptr;
    // The root has depth 0, so entries at depths 0 to 199 are built and one at 200 is left out.
    // This bounds the recursion for a document whose nesting is under the file's control.
    if (depth >= kMaxTreeDepth) {
        log("studio: node tree deeper than %d levels; the entries below that level are left out", kMaxTreeDepth);
        return nullptr;
    }
    if (!studio::csb::verifyEntry(verifier, tree)) {
        LoadBudget::refuse("studio: a damaged entry of the node tree; it and its children are left out");
        return nullptr;
    }
    std::string className = stringOf(tree->classname());
    // The options are stored as a byte vector, and this cast proves nothing about the content. No
    // field of the table may be read until optionsAre has accepted it as the type the reader
    // expects.
    const flatbuffers::Table* options =
        tree->options() ? reinterpret_cast<const flatbuffers::Table*>(tree->options()->data()) : nullptr;
    Node* node = nullptr;
    if (className == "ProjectNode") {
        if (!optionsAre(verifier, studio::ProjectNodeReader::getInstance()->optionsType(), options, className)) {
            return nullptr;
        }
        node = loadProjectNode(tree, options, simulator);
    } else if (className == "SimpleAudio") {
        studio::ComAudioReader* reader = studio::ComAudioReader::getInstance();
        if (!optionsAre(verifier, reader->optionsType(), options, className)) return nullptr;
        // The node is only a carrier for the audio component. It is kept without one when the
        // component cannot be made, so the entry's children still have a parent.
        node = simulator ? Node::create() : static_cast<Node*>(ui::Widget::create());
        if (node) {
            if (studio::ComAudio* audio = reader->createComAudioFromOptions(options)) {
                node->addComponent(audio);
                reader->setPropsFromFlatBuffers(node, options);
            }
        }
    } else {
        if (!simulator) {
            const std::string custom = stringOf(tree->customClassName());
            // The custom class replaces the stock one for the reader lookup, so a reader for it
            // must be registered under its own name. The simulator stays with the stock class.
            if (!custom.empty()) className = custom;
        }
        const ClassReader& classReader = readerOfClass(className);
        studio::NodeReaderProtocol* reader = classReader.reader;
        if (!reader) {
            log("studio: no reader %s for class %s; the entry and its children are left out",
                classReader.readerName.c_str(), className.c_str());
            return nullptr;
        }
        // The table is handed over only as the type the reader reads.
        if (!optionsAre(verifier, classReader.verify, classReader.optionsType, options, className)) return nullptr;
        // Only the copied reader pointer is used from here on, not the classReader reference. An
        // ordinary entry without options makes no node.
        node = options ? reader->createNodeFromFlatBuffers(options) : nullptr;
        if (auto* widget = dynamic_cast<ui::Widget*>(node)) {
            // Done before the handler is assigned below, so the node that becomes the handler is
            // not offered itself as one. The widgets made after it in the same file are.
            bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, _handlerNode);
        }
        // The first node made through a reader becomes the handler for the rest of the file.
        // Project nodes and audio nodes take other branches and do not become it.
        if (node && !_handlerNode) _handlerNode = node;
    }
    if (!node) return nullptr;
    const auto* children = tree->children();
    if (children && children->size() > 0) {
        const ChildSlot slot = childSlotOf(node);
        for (const studio::csb::NodeTree* childTree : *children) {
            if (Node* child = loadNodeTree(childTree, depth + 1, simulator, verifier)) addChildTo(slot, node, child);
        }
    }
    return node;
}

// The type selects both the lookup on the handler and the kind of listener set on the sender. True
// only when a listener was set: a handler without the callback protocol, or one that does not know
// the name, leaves the widget as it was.
bool CSLoader::bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                            Node* handler) {
    // Most widgets name no callback: no handler is looked for then.
    if (!sender || (callbackType != "Click" && callbackType != "Touch" && callbackType != "Event")) return false;
    auto* callbacks = dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(handler);
    if (!callbacks) return false;
    if (callbackType == "Click") {
        auto callback = callbacks->locateClickCallback(callbackName);
        if (!callback) return false;
        sender->addClickEventListener(callback);
        return true;
    }
    if (callbackType == "Touch") {
        auto callback = callbacks->locateTouchCallback(callbackName);
        if (!callback) return false;
        sender->addTouchEventListener(callback);
        return true;
    }
    if (callbackType == "Event") {
        auto callback = callbacks->locateEventCallback(callbackName);
        if (!callback) return false;
        sender->addStudioEventListener(callback);
        return true;
    }
    return false;
}

// -------------------------------------------------------------------- JSON files

Node* CSLoader::createNodeFromJson(const std::string& fileName) {
    SingletonCalls::Scope load(s_loads);
    std::string folder;
    if (_recordJsonPath) folder = documentFolder(fileName);
    if (studio::GUIReader* reader = studio::GUIReader::getInstance()) reader->setFilePath(folder);
    _jsonPath = folder;
    LoadBudget::Scope budget(fileName);
    Node* node = loadNodeWithFile(fileName);
    return loadedTreeFits(budget, node) ? node : nullptr;
}

// Reads the tree and also puts the file's timeline into the cache, both from one parsed document.
// A sub-graph named several times in a load gets a new tree each time but is parsed once.
Node* CSLoader::loadNodeWithFile(const std::string& fileName) {
    SingletonCalls::Scope load(s_loads);
    LoadBudget::Scope budget(fileName);
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    if (!enterFile(fullPath)) return nullptr;
    // One parse per load serves the tree and the file's timeline.
    const std::shared_ptr<const ParsedNodeFile> file =
        LoadBudget::readOnce<ParsedNodeFile>("node file", fullPath, [&]() -> std::shared_ptr<const ParsedNodeFile> {
            auto read = std::make_shared<ParsedNodeFile>();
            read->content = files->getStringFromFile(fullPath);
            read->parsed = parseNodeFile(read->content, &read->document);
            return read;
        });
    // Held past the timeline read below, which may drain nothing but is
    // free to run script callbacks in the future.
    // A file that does not read or parse was refused in its one line: no
    // tree is looked for in it.
    RefPtr<Node> node(file->parsed ? loadNodeWithDocument(file->document) : nullptr);
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    // A text that does not parse gives the cache nothing to keep.
    if (cache && file->parsed) cache->loadAnimationActionWithDocument(fileName, file->document);
    leaveFile(fullPath);
    return loadedTreeFits(budget, node.get()) ? node.get() : nullptr;
}

// The parser rewrites the content and leaves strings pointing into it, so the content must outlive
// the document. After a failure the document is an empty object, so member lookups on it are still
// valid and find nothing.
bool CSLoader::parseNodeFile(std::string& content, rapidjson::Document* document) {
    std::string error;
    if (json::parseDocumentInPlace(content, document, &error)) return true;
    LoadBudget::refuse("studio: node file does not parse: %s", error.c_str());
    document->SetObject();
    return false;
}

Node* CSLoader::loadNodeWithContent(const std::string& content) {
    SingletonCalls::Scope load(s_loads);
    // The text's sub-graphs and everything they name are one load.
    LoadBudget::Scope budget("a node file text", ge::LoadBudget::Names::Content);
    // The in-place parse overwrites its input, so it works on a copy of the caller's text.
    // Declared ahead of the document, it also outlives it.
    std::string text = content;
    rapidjson::Document document;
    Node* node = parseNodeFile(text, &document) ? loadNodeWithDocument(document) : nullptr;
    return loadedTreeFits(budget, node) ? node : nullptr;
}

// The version has to be stored before the walk starts, since loadJsonNode reads it to decide
// whether child widgets are moved. The walk returns a reference that belongs to the caller;
// autorelease gives it up, so whoever wants to keep the tree must retain it.
Node* CSLoader::loadNodeWithDocument(const rapidjson::Document& document) {
    _geVersion = jsonString(document, "geVersion");
    const rapidjson::Value& tree = dictionary()->getSubDictionary_json(document, "nodeTree");
    Node* root = loadJsonNode(tree, 0);
    if (root) root->autorelease();
    return root;
}

// Answers the node with one reference for the caller (or null).
Node* CSLoader::loadJsonNode(const rapidjson::Value& entry, int depth) {
    if (!LoadBudget::charge(LoadBudget::Kind::Node)) return nullptr;
    // The entry's three members found in one pass (the children array once,
    // not once per child).
    enum Key { kClassname, kOptions, kChildren, kKeys };
    static constexpr std::array<std::string_view, kKeys> kNames = {"classname", "options", "children"};
    const studio::DictionaryHelper::Members<kKeys> member(entry, kNames);
    const std::string className = studio::DictionaryHelper::stringOf(member[kClassname], "");
    if (depth > kMaxTreeDepth) {
        log("studio: node tree deeper than %d levels; the rest is left out", kMaxTreeDepth);
        return nullptr;
    }
    auto loader = _nodeLoaders.find(className);
    if (loader == _nodeLoaders.end()) {
        // An entry no loader makes: the file's damage, said through its load.
        LoadBudget::refuse("Not supported NodeType: %s", className.c_str());
        return nullptr;
    }
    const rapidjson::Value& options = member[kOptions];
    // A loader that makes nothing said why (a nested file its own line).
    Node* node = loader->second(options);
    if (!node) return nullptr;
    // Holds the node while its components and children are built, whatever happens to the
    // autorelease pool meanwhile. This is the reference the caller has to give back.
    node->retain();
    // Components are listed inside the options, not beside them as the children are. One with an
    // unknown type is skipped without a message.
    const int components = dictionary()->getArrayCount_json(options, "components", 0);
    for (int i = 0; i < components; ++i) {
        if (Component* component = loadJsonComponent(dictionary()->getSubDictionary_json(options, "components", i))) {
            node->addComponent(component);
        }
    }
    const rapidjson::Value& children = member[kChildren];
    const rapidjson::SizeType count = children.IsArray() ? children.Size() : 0;
    if (count == 0) return node;
    // The parent's kind, found once for all its children.
    const ChildSlot slot = childSlotOf(node);
    auto* parentWidget = dynamic_cast<ui::Widget*>(node);
    // In files of a version other than "3.x", a widget inside a widget that is not a layout is
    // placed relative to the parent's anchor point. Such children are shifted below; all others
    // keep their stored position.
    const bool movesWidgets = _geVersion != "3.x" && parentWidget && !dynamic_cast<ui::Layout*>(node);
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        Node* child = loadJsonNode(children[i], depth + 1);
        if (!child) continue;
        if (slot.pages || slot.items) {
            addChildTo(slot, node, child);
        } else {
            auto* childWidget = movesWidgets ? dynamic_cast<ui::Widget*>(child) : nullptr;
            if (childWidget) {
                const Vec2 anchor = parentWidget->getAnchorPoint();
                if (childWidget->getPositionType() == ui::Widget::PositionType::PERCENT) {
                    // A percent position is a fraction of the parent, and so is the anchor, so the
                    // two simply add up: (0.1, 0.2) under an anchor of (0.5, 0.5) becomes (0.6,
                    // 0.7).
                    childWidget->setPositionPercent(childWidget->getPositionPercent() + anchor);
                    childWidget->setPosition(childWidget->getPosition() + parentWidget->getAnchorPointInPoints());
                } else {
                    const Size size = parentWidget->getContentSize();
                    // Moves the origin from the parent's anchor to its lower left corner. With a
                    // 200 by 100 parent anchored at (0.5, 0.5), a child at (-20, 10) ends at (-20
                    // + 100, 10 + 50) = (80, 60).
                    childWidget->setPosition(Vec2(childWidget->getPosition().x + size.width * anchor.x,
                                                  childWidget->getPosition().y + size.height * anchor.y));
                }
            }
            node->addChild(child);
        }
        // Gives back the reference loadJsonNode returned. A child that was added is now held by
        // its parent; one that a page or list view did not take has no owner left here.
        child->release();
    }
    return node;
}

Component* CSLoader::loadJsonComponent(const rapidjson::Value& object) {
    auto loader = _componentLoaders.find(jsonString(object, "componentType"));
    return loader == _componentLoaders.end() ? nullptr : loader->second(object);
}

// Most values are applied only when they differ from the default, which matters for a sub-graph:
// its root already has properties from its own file, and an entry scale of 1 leaves a root scaled
// to 2 as it is. The tag and the user object are replaced every time.
void CSLoader::applyJsonNodeProperties(Node* node, const rapidjson::Value& options) {
    using studio::DictionaryHelper;
    enum Key { kWidth, kHeight, kX, kY, kScaleX, kScaleY, kRotation, kRotationSkewX, kRotationSkewY, kSkewX, kSkewY,
               kAnchorX, kAnchorY, kOpacity, kRed, kGreen, kBlue, kZOrder, kTag, kActionTag, kVisible, kKeys };
    // The order must match the Key values above, which index the found members. A name inserted in
    // only one of the two lists shifts every later property onto its neighbour's value.
    static constexpr std::array<std::string_view, kKeys> kNames = {
        "width",         "height", "x",     "y",            "scaleX",       "scaleY",  "rotation",
        "rotationSkewX", "rotationSkewY", "skewX", "skewY", "anchorPointX", "anchorPointY", "opacity",
        "colorR",        "colorG", "colorB", "ZOrder",      "tag",          "actionTag", "visible"};
    const DictionaryHelper::Members<kKeys> member(options, kNames);
    const float width = DictionaryHelper::floatOf(member[kWidth], 0.0f);
    const float height = DictionaryHelper::floatOf(member[kHeight], 0.0f);
    const float x = DictionaryHelper::floatOf(member[kX], 0.0f);
    const float y = DictionaryHelper::floatOf(member[kY], 0.0f);
    const float anchorX = DictionaryHelper::floatOf(member[kAnchorX], 0.5f);
    const float anchorY = DictionaryHelper::floatOf(member[kAnchorY], 0.5f);
    // The colour and opacity numbers are cut to eight bits, not clamped: 300 becomes 44 and -1
    // becomes 255.
    const auto opacity = static_cast<uint8_t>(DictionaryHelper::intOf(member[kOpacity], 255));
    const auto red = static_cast<uint8_t>(DictionaryHelper::intOf(member[kRed], 255));
    const auto green = static_cast<uint8_t>(DictionaryHelper::intOf(member[kGreen], 255));
    const auto blue = static_cast<uint8_t>(DictionaryHelper::intOf(member[kBlue], 255));
    const int zOrder = DictionaryHelper::intOf(member[kZOrder], 0);
    const int tag = DictionaryHelper::intOf(member[kTag], 0);
    const int actionTag = DictionaryHelper::intOf(member[kActionTag], 0);
    // The default is false, so an entry that does not state "visible" gives a hidden node.
    const bool visible = DictionaryHelper::booleanOf(member[kVisible], false);

    if (x != 0 || y != 0) node->setPosition(Vec2(x, y));
    // The properties of one number, each set only when it differs from its default.
    struct Scalar {
        Key key;
        float unset;
        void (Node::*set)(float);
    };
    static constexpr Scalar kScalars[] = {
        {kScaleX, 1.0f, &Node::setScaleX},
        {kScaleY, 1.0f, &Node::setScaleY},
        {kRotation, 0.0f, &Node::setRotation},
        {kRotationSkewX, 0.0f, &Node::setRotationSkewX},
        {kRotationSkewY, 0.0f, &Node::setRotationSkewY},
        {kSkewX, 0.0f, &Node::setSkewX},
        {kSkewY, 0.0f, &Node::setSkewY},
    };
    for (const Scalar& scalar : kScalars) {
        const float value = DictionaryHelper::floatOf(member[scalar.key], scalar.unset);
        if (value != scalar.unset) (node->*scalar.set)(value);
    }
    if (anchorX != 0.5f || anchorY != 0.5f) node->setAnchorPoint(Vec2(anchorX, anchorY));
    if (width != 0 || height != 0) node->setContentSize(Size(width, height));
    if (zOrder != 0) node->setLocalZOrder(zOrder);
    if (!visible) node->setVisible(false);
    if (opacity != 255) node->setOpacity(opacity);
    if (red != 255 || green != 255 || blue != 255) node->setColor(Color3B(red, green, blue));
    node->setTag(tag);
    // Carries the number by which the timeline finds the nodes it moves.
    node->setUserObject(studio::timeline::ActionTimelineData::create(actionTag));
}

Node* CSLoader::loadJsonPlainNode(const rapidjson::Value& options) {
    Node* node = Node::create();
    if (node) applyJsonNodeProperties(node, options);
    return node;
}

// Builds the named file through createNode, so it may be JSON or .csb and goes through the same
// nesting checks. Without a file name the entry is a plain node. The entry's own properties are
// applied last, over those of the nested root.
Node* CSLoader::loadJsonSubGraph(const rapidjson::Value& options) {
    const std::string fileName = jsonString(options, "fileName");
    Node* node = nullptr;
    if (fileName.empty()) {
        node = Node::create();
    } else {
        // Without this the outer file's later sprites would be looked for in the nested file's
        // folder, and its later widgets placed by the nested file's version.
        LoadState state(this);  // the nested file's folder and version stay its own
        node = createNode(fileName, "");
    }
    if (node) applyJsonNodeProperties(node, options);
    return node;
}

// A frame already in the sprite frame cache wins over an image file of the same name. If neither
// gives a sprite, an untextured one takes its place, so the entry's position and children are not
// lost.
Node* CSLoader::loadJsonSprite(const rapidjson::Value& options) {
    const std::string fileName = jsonString(options, "fileName");
    Sprite* sprite = nullptr;
    if (!fileName.empty()) {
        SpriteFrameCache* frames = SpriteFrameCache::getInstance();
        if (SpriteFrame* frame = frames ? frames->getSpriteFrameByName(fileName) : nullptr) {
            sprite = Sprite::createWithSpriteFrame(frame);
        } else {
            sprite = Sprite::create(namedFileName(fileName, _jsonPath));
        }
        if (!sprite) {
            sprite = Sprite::create();
            log("filePath is empty. Create a sprite with no texture");
        }
    } else {
        sprite = Sprite::create();
    }
    if (!sprite) return nullptr;
    applyJsonNodeProperties(sprite, options);
    if (dictionary()->getBooleanValue_json(options, "flipX", false)) sprite->setFlippedX(true);
    if (dictionary()->getBooleanValue_json(options, "flipY", false)) sprite->setFlippedY(true);
    return sprite;
}

Node* CSLoader::loadJsonParticle(const rapidjson::Value& options) {
    ParticleSystemQuad* particles = ParticleSystemQuad::create(jsonString(options, "plistFile"));
    if (!particles) return nullptr;
    // Replaces the count from the particle file after it has been read; an entry without
    // "particleNum" therefore sets it to 0.
    particles->setTotalParticles(dictionary()->getIntValue_json(options, "particleNum", 0));
    applyJsonNodeProperties(particles, options);
    return particles;
}

// A map file wins over inline map text, and the inline text counts only together with its resource
// path. With neither, the entry is left out along with its children.
Node* CSLoader::loadJsonTileMap(const rapidjson::Value& options) {
    const std::string tmxFile = jsonString(options, "tmxFile");
    const std::string tmxString = jsonString(options, "tmxString");
    const std::string resourcePath = jsonString(options, "resourcePath");
    if (!tmxFile.empty()) return TMXTiledMap::create(tmxFile);
    if (!tmxString.empty() && !resourcePath.empty()) return TMXTiledMap::createWithXML(tmxString, resourcePath);
    return nullptr;
}

bool CSLoader::isWidgetClassName(const std::string& name) {
    static const char* const kNames[] = {"Panel",      "Button",   "CheckBox",  "ImageView", "TextAtlas", "LabelAtlas",
                                         "LabelBMFont", "TextBMFont", "Text",    "LoadingBar", "TextField", "Slider",
                                         "Layout",     "ScrollView", "ListView", "PageView",  "Widget",    "Label"};
    for (const char* known : kNames) {
        if (name == known) return true;
    }
    return false;
}

// Makes a trial object just to see its type, and loadJsonWidget then makes another for the tree. A
// custom class's create function therefore runs twice for each entry and should have no lasting
// side effects.
bool CSLoader::isCustomWidgetClass(const std::string& name) {
    return dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(name)) != nullptr;
}

// Picks the stock reader for a custom widget from the class it derives from. The first cast that
// succeeds decides, so a base class tested above its subclass would hide the subclass's reader.
std::string CSLoader::widgetReaderNameFor(ui::Widget* widget) {
    if (dynamic_cast<ui::Button*>(widget)) return "ButtonReader";
    if (dynamic_cast<ui::CheckBox*>(widget)) return "CheckBoxReader";
    if (dynamic_cast<ui::ImageView*>(widget)) return "ImageViewReader";
    if (dynamic_cast<ui::TextAtlas*>(widget)) return "TextAtlasReader";
    if (dynamic_cast<ui::TextBMFont*>(widget)) return "TextBMFontReader";
    if (dynamic_cast<ui::Text*>(widget)) return "TextReader";
    if (dynamic_cast<ui::LoadingBar*>(widget)) return "LoadingBarReader";
    if (dynamic_cast<ui::Slider*>(widget)) return "SliderReader";
    if (dynamic_cast<ui::TextField*>(widget)) return "TextFieldReader";
    if (dynamic_cast<ui::ListView*>(widget)) return "ListViewReader";
    if (dynamic_cast<ui::PageView*>(widget)) return "PageViewReader";
    if (dynamic_cast<ui::ScrollView*>(widget)) return "ScrollViewReader";
    if (dynamic_cast<ui::Layout*>(widget)) return "LayoutReader";
    return "WidgetReader";
}

// The class comes from the options, not from the entry: an entry of class "Widget" may name a
// custom class there, which is how custom widgets get past the loader table. The stock reader sets
// the common properties, then a custom widget receives its own.
Node* CSLoader::loadJsonWidget(const rapidjson::Value& options) {
    const char* classText = dictionary()->getStringValue_json(options, "classname", nullptr);
    if (!classText) return nullptr;
    const std::string className = classText;
    ObjectFactory* factory = ObjectFactory::getInstance();
    ui::Widget* widget = nullptr;
    RefPtr<studio::WidgetPropertiesReader0300> properties =
        RefPtr<studio::WidgetPropertiesReader0300>::adopt(new (std::nothrow) studio::WidgetPropertiesReader0300());
    if (!properties) return nullptr;
    if (isWidgetClassName(className)) {
        const std::string widgetClass = toWidgetClassName(className);
        widget = dynamic_cast<ui::Widget*>(factory->createObject(widgetClass));
        auto* reader = dynamic_cast<studio::WidgetReaderProtocol*>(factory->createObject(widgetClass + "Reader"));
        // A stock widget whose reader is not registered is still returned, just without the
        // properties that reader would set. The custom branch below gives up in that case.
        if (widget && reader) properties->applyReaderPropsFromJson(reader, widget, options);
    } else if (isCustomWidgetClass(className)) {
        widget = dynamic_cast<ui::Widget*>(factory->createObject(className));
        auto* reader = widget ? dynamic_cast<studio::WidgetReaderProtocol*>(
                                    factory->createObject(widgetReaderNameFor(widget)))
                              : nullptr;
        if (!widget || !reader) {
            log("Widget or WidgetReader doesn't exists!!!  Please check your protocol buffers file.");
            return nullptr;
        }
        properties->applyReaderPropsFromJson(reader, widget, options);
        rapidjson::Document custom;
        std::string error;
        if (!json::parseDocument(jsonString(options, "customProperty"), &custom, &error)) {
            log("GetParseError %s\n", error.c_str());
            // Custom properties that do not parse are replaced by an empty object, so the widget
            // is kept and its handler still runs, only with no values.
            custom.SetObject();
        }
        properties->applyCustomPropsFromJson(className, widget, custom);
    }
    if (!widget) return nullptr;
    const float rotationSkewX = dictionary()->getFloatValue_json(options, "rotationSkewX", 0.0f);
    const float rotationSkewY = dictionary()->getFloatValue_json(options, "rotationSkewY", 0.0f);
    const float skewX = dictionary()->getFloatValue_json(options, "skewX", 0.0f);
    const float skewY = dictionary()->getFloatValue_json(options, "skewY", 0.0f);
    // Set after the readers have run, so a non-zero value here overrides whatever they chose; zero
    // leaves their value alone.
    if (rotationSkewX != 0) widget->setRotationSkewX(rotationSkewX);
    if (rotationSkewY != 0) widget->setRotationSkewY(rotationSkewY);
    if (skewX != 0) widget->setSkewX(skewX);
    if (skewY != 0) widget->setSkewY(skewY);
    widget->setUserObject(
        studio::timeline::ActionTimelineData::create(dictionary()->getIntValue_json(options, "actionTag", 0)));
    return widget;
}

// A component is disabled and does not loop unless the entry says otherwise. The key
// "comAudioloop" is spelled with a small l and has to match the files exactly.
Component* CSLoader::loadJsonAudioComponent(const rapidjson::Value& object) {
    studio::ComAudio* audio = studio::ComAudio::create();
    if (!audio) return nullptr;
    audio->setName(jsonString(object, "componentName"));
    audio->setEnabled(dictionary()->getBooleanValue_json(object, "componentEnabled", false));
    audio->setFile(jsonString(object, "comAudioFilePath").c_str());
    audio->setLoop(dictionary()->getBooleanValue_json(object, "comAudioloop", false));
    return audio;
}

}  // namespace ge

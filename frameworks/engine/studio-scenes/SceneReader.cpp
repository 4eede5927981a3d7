/*
 * Builds a node tree from a scene file and keeps its root for later lookups by tag.
 * createNodeWithSceneFile opens a load budget, lets readSceneFile pick the JSON or binary path by
 * suffix, then checks the finished tree against that budget before handing it out. Both paths
 * treat an object alike: read its components, choose its node, apply its properties, attach the
 * components and go on to its children. A render component on the root is read but not attached.
 * The reader is a singleton whose constructor registers the component classes that createComponent
 * later asks the object factory for.
 */
#include "studio-scenes/SceneReader.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "audio/SimpleAudioEngine.h"
#include "core/LoadBudget.h"
#include "core/JsonReader.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "core/ScriptEngine.h"
#include "core/SingletonCalls.h"
#include "core/Utils.h"
#include "scene/Component.h"
#include "scene/DrawnTree.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"
#include "studio-nodes/ComAudio.h"
#include "studio-nodes/ComponentDescription.h"
#include "studio-scenes/ComAttribute.h"
#include "studio-scenes/ComController.h"
#include "studio-scenes/ComRender.h"
#include "studio-scenes/TriggerMng.h"

namespace studio {

namespace {
SceneReader* s_instance = nullptr;
// The reads under way: a script run by one (a UI file's custom widget) that
// destroys the reader has the destroy wait for the outermost read.
ge::SingletonCalls s_reads(&SceneReader::destroyInstance);
// The node type a binary scene's root must report before it is read as an object.
constexpr int kObjectKind = 3;
// Attribute positions of the binary form.
constexpr int kRootGameObjects = 11;
constexpr int kRootComponents = 15;
// A count, not a position: 16 attributes cover positions 0 to 15, so both root positions above
// exist once a root has passed this minimum.
constexpr int kRootAttributes = 16;
constexpr int kObjectClass = 1;
constexpr int kObjectChildren = 12;
constexpr int kObjectComponents = 13;
// Also a count: 14 attributes cover positions 0 to 13, enough for the children at 12 and the
// components at 13.
constexpr int kObjectAttributes = 14;
constexpr int kComponentClass = 1;

// Takes the text from the last dot on, dot included, in upper case: "maps/Intro.Json" gives
// ".JSON". A name without a dot gives an empty string, which matches neither format. The cast to
// unsigned char is needed because toupper is undefined for negative characters.
std::string upperSuffix(const std::string& name) {
    const auto dot = name.rfind('.');
    std::string suffix = dot == std::string::npos ? std::string() : name.substr(dot);
    for (char& c : suffix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return suffix;
}

// A null node reads as an empty name or value, so callers can compare a missing attribute with
// strcmp and simply get no match.
const char* nameOf(StudioLoader* loader, const stExpStudioNode* node) { return node ? node->GetName(loader) : ""; }
const char* valueOf(StudioLoader* loader, const stExpStudioNode* node) { return node ? node->GetValue(loader) : ""; }

// Depth first, each child tested before its own descendants. With children A (tag 1, holding C
// with tag 5) and B (tag 5), a search for 5 returns C, since A's subtree is finished before B is
// looked at. The parent's own tag is not tested; getNodeByTag does that.
ge::Node* findNodeByTag(ge::Node* parent, int tag) {
    for (auto* child : parent->getChildren()) {
        if (child->getTag() == tag) return child;
        if (ge::Node* found = findNodeByTag(child, tag)) return found;
    }
    return nullptr;
}
}  // namespace

// Matches whole names, case included. The component names returned must stay equal to those
// registered in SceneReader's constructor, because createComponent passes them to the factory as
// they are. An unlisted name gives an empty string, which createComponent turns into null without
// asking the factory.
std::string componentClassNameFor(const std::string& editorClassName) {
    static const char* const kRender[] = {"GESprite", "GETMXTiledMap", "GEParticleSystemQuad", "GEArmature",
                                          "GUIComponent"};
    for (const char* name : kRender) {
        if (editorClassName == name) return "ComRender";
    }
    if (editorClassName == "GEComAudio" || editorClassName == "SBackgroundAudio") return "ComAudio";
    if (editorClassName == "GEComController") return "ComController";
    if (editorClassName == "GEComAttribute") return "ComAttribute";
    if (editorClassName == "GEScene") return "Scene";
    return "";
}

SceneReader* SceneReader::getInstance() {
    if (!s_instance) s_instance = new SceneReader();
    return s_instance;
}

// While a read is under way deferDestroy returns true and nothing is torn down yet. The reader
// itself goes last, and the script side is told before the delete, while the pointer is still
// valid. Clearing s_instance lets the next getInstance make a fresh reader.
void SceneReader::destroyInstance() {
    if (s_reads.deferDestroy()) return;
    DictionaryHelper::destroyInstance();
    TriggerMng::destroyInstance();
    simpleaudio::SimpleAudioEngine::end();
    // Not reference counted: a script's value of it is emptied (core/ScriptEngine.h).
    ge::ScriptEngineManager::uncountedObjectEnded(s_instance);
    delete s_instance;
    s_instance = nullptr;
}

SceneReader::SceneReader() {
    auto* factory = ge::ObjectFactory::getInstance();
    factory->registerType(ge::ObjectFactory::TInfo("ComAttribute", &ComAttribute::createInstance));
    factory->registerType(ge::ObjectFactory::TInfo("ComRender", &ComRender::createInstance));
    factory->registerType(ge::ObjectFactory::TInfo("ComAudio", &ComAudio::createInstance));
    factory->registerType(ge::ObjectFactory::TInfo("ComController", &ComController::createInstance));
}

SceneReader::~SceneReader() = default;

// Null for an editor class with no mapping and for a factory result that is not a Component.
// Callers take null as an entry without a component, not as a reason to stop the load.
ge::Component* SceneReader::createComponent(const std::string& editorClassName) {
    const std::string className = componentClassNameFor(editorClassName);
    if (className.empty()) return nullptr;
    return dynamic_cast<ge::Component*>(ge::ObjectFactory::getInstance()->createObject(className));
}

// Does nothing without a target. The target is also called for entries that yielded no component,
// so it must accept null; the JSON path passes a null description as well.
void SceneReader::invokeTarget(ge::Ref* component, void* description) {
    if (_target) _target(component, description);
}

// Also null during a load until the new root is stored, since readSceneFile lets the old tree go
// first.
ge::Node* SceneReader::getNodeByTag(int tag) {
    if (!_node) return nullptr;
    if (_node->getTag() == tag) return _node.get();
    return findNodeByTag(_node.get(), tag);
}

// The budget scope has to be open before the read, since nodes are charged while they are made. A
// scene found too large once built is given up whole: _node is dropped along with the null result,
// so getNodeByTag cannot reach it either.
ge::Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attach) {
    ge::SingletonCalls::Scope read(s_reads);
    ge::LoadBudget::Scope budget(fileName);
    _rendersBeside.clear();
    ge::Node* node = readSceneFile(fileName, attach);
    bool fits = ge::loadedTreeFits(budget, node);
    // Render nodes kept in components are not children of their owners, so they get a check of
    // their own after the one for the tree. The loop stops at the first that does not fit, and
    // does nothing in a nested load or when there is no tree.
    for (const auto& [owner, render] : _rendersBeside) {
        if (!fits || !budget.outermost() || !node) break;
        fits = ge::drawnTreeFits(render.get(), owner.get());
    }
    // The pairs hold counted references and would otherwise keep both nodes alive until the next
    // load.
    _rendersBeside.clear();
    if (fits) return node;
    _node = nullptr;
    return nullptr;
}

// Both formats drop the previous root before reading, so a file that cannot be read leaves _node
// null instead of an older scene. Triggers are parsed last, when the tree is complete. The
// returned pointer is the one _node holds.
ge::Node* SceneReader::readSceneFile(const std::string& fileName, AttachComponentType attach) {
    const std::string suffix = upperSuffix(fileName);
    auto* files = ge::FileUtils::getInstance();
    if (suffix == ".JSON") {
        _node = nullptr;
        // Read in place: `text` outlives the document.
        std::string text = files->getStringFromFile(files->fullPathForFilename(fileName));
        rapidjson::Document document;
        std::string error;
        if (!ge::json::parseDocumentInPlace(text, &document, &error)) {
            ge::LoadBudget::refuse("SceneReader: not JSON: %s", error.c_str());
            return nullptr;
        }
        // An array or a bare value is valid JSON too, but the lookups by key below need an object.
        if (!document.IsObject()) {
            ge::LoadBudget::refuse("SceneReader: the scene is not a JSON object");
            return nullptr;
        }
        _node = createObjectFromJson(document, nullptr, attach);
        if (!_node) {
            const char* className = DictionaryHelper::getInstance()->getStringValue_json(document, "classname");
            ge::LoadBudget::refuse("SceneReader: the scene's root is of class \"%.64s\", not GENode",
                                   className ? className : "");
            return nullptr;
        }
        // _node is already set here, so a condition or action that looks up nodes by tag while it
        // is being made finds the new scene.
        TriggerMng::getInstance()->parse(document);
        return _node.get();
    }
    if (suffix == ".CSB") {
        _node = nullptr;
        ge::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
        if (data.isNull()) return nullptr;  // the file reader's line named the file
        StudioLoader loader;
        if (!loader.ReadStudioBinBuff(data.getBytes(), static_cast<size_t>(data.getSize()))) {
            ge::LoadBudget::refuse("SceneReader: not a binary scene, or cut short or damaged");
            return nullptr;
        }
        const stExpStudioNode* root = loader.GetRootNode();
        if (!root || root->GetType(&loader) != kObjectKind || root->GetChildNum() == 0) {
            ge::LoadBudget::refuse("SceneReader: the scene's root is missing or empty");
            return nullptr;
        }
        // Positions 11 and 15 are read below with no further check of the count, so a shorter root
        // is refused here.
        if (root->GetChildNum() < kRootAttributes) {
            ge::LoadBudget::refuse("SceneReader: the scene's root has %d attributes, fewer than %d",
                                   root->GetChildNum(), kRootAttributes);
            return nullptr;
        }
        const stExpStudioNode* attributes = root->GetChildArray(&loader);
        ge::RefPtr<ge::Node> node = ge::Node::create();
        ge::Vector<ge::Component*> kept;
        const stExpStudioNode* components = root->GetChildAt(&loader, kRootComponents);
        // The name test doubles as a null test: nameOf gives an empty string for a missing node,
        // so components can be dereferenced inside. A root with another attribute at this position
        // is taken to have no components.
        if (std::strcmp(nameOf(&loader, components), "components") == 0) {
            ComponentDescription description;
            for (int i = 0; i < components->GetChildNum(); ++i) {
                const stExpStudioNode* entry = components->GetChildAt(&loader, i);
                const stExpStudioNode* classNode = entry ? entry->GetChildAt(&loader, kComponentClass) : nullptr;
                ge::Component* component = nullptr;
                if (classNode && std::strcmp(nameOf(&loader, classNode), "classname") == 0) {
                    const char* className = valueOf(&loader, classNode);
                    component = createComponent(className);
                    ge::log("classname = %s", className);
                    if (component) {
                        description = {nullptr, entry, &loader};
                        if (!component->serialize(&description)) {
                            component = nullptr;
                        } else if (!dynamic_cast<ComRender*>(component)) {
                            // The root stays a plain node, so a render component on it is read and
                            // reported to the target but not kept.
                            kept.pushBack(component);
                        }
                    }
                }
                invokeTarget(component, &description);
            }
        }
        applyNodePropertiesFromBinary(&loader, root, node.get());
        // Added after the properties, so a component joins a node that already has its position,
        // tag and name.
        for (auto* component : kept) node->addComponent(component);
        const stExpStudioNode* children = root->GetChildAt(&loader, kRootGameObjects);
        for (int i = 0; children && i < children->GetChildNum(); ++i)
            createObjectFromBinary(&loader, children->GetChildAt(&loader, i), node.get(), attach);
        TriggerMng::getInstance()->parse(&loader, attributes, root->GetChildNum());
        _node = node;
        return _node.get();
    }
    ge::LoadBudget::refuse("read file error: not a scene file (.json or .csb)");
    return nullptr;
}

// Reads one object and, by recursion, those below it. A null parent marks the root. The result is
// null, with nothing added to the parent, for a class other than GENode or when the budget refuses
// another node. Components are read before a child's node is chosen, because in RenderNode mode
// the render component may supply it.
ge::Node* SceneReader::createObjectFromJson(const rapidjson::Value& object, ge::Node* parent,
                                            AttachComponentType attach) {
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    const char* className = dh->getStringValue_json(object, "classname");
    if (!className || std::strcmp(className, "GENode") != 0) return nullptr;
    if (!ge::LoadBudget::charge(ge::LoadBudget::Kind::Node)) return nullptr;

    ge::RefPtr<ge::Node> node;
    // The root does not take its node from a render component, so it can be made before the
    // components are read.
    if (!parent) node = ge::Node::create();
    ComRender* render = nullptr;
    ge::Vector<ge::Component*> kept;
    // Holds the render component while only a raw pointer refers to it, since it may not enter
    // kept.
    ge::RefPtr<ComRender> heldRender;
    const int count = dh->getArrayCount_json(object, "components");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& entry = dh->getSubDictionary_json(object, "components", i);
        // A null entry ends the list: components before it stay, those after it are not looked at.
        if (entry.IsNull()) break;
        const char* entryClass = dh->getStringValue_json(entry, "classname");
        ge::Component* component = createComponent(entryClass ? entryClass : "");
        ge::log("classname = %s", entryClass ? entryClass : "");
        if (component) {
            ComponentDescription description{&entry, nullptr, nullptr};
            if (!component->serialize(&description)) {
                component = nullptr;
            } else if (auto* asRender = dynamic_cast<ComRender*>(component)) {
                // With several render components the last one wins. An earlier one is not in kept,
                // and heldRender lets it go here.
                render = asRender;
                heldRender = asRender;
            } else {
                kept.pushBack(component);
            }
        }
        invokeTarget(component, nullptr);
    }
    if (parent) {
        // In RenderNode mode the component's node becomes the object itself and the component is
        // not attached. Otherwise, or when the component has no node, the object gets a plain node
        // and the component is kept on it.
        if (render && attach != AttachComponentType::NewNode && render->getNode()) {
            node = render->getNode();  // held here while the component lets it go
            render->setNode(nullptr);
        } else {
            node = ge::Node::create();
            if (render) keepRenderBeside(node.get(), render, kept);
        }
        parent->addChild(node.get());
    }
    applyNodePropertiesFromJson(object, node.get());
    // These had to wait in kept until the node was chosen above.
    for (auto* component : kept) node->addComponent(component);
    const int children = dh->getArrayCount_json(object, "gameobjects");
    for (int i = 0; i < children; ++i) {
        const rapidjson::Value& child = dh->getSubDictionary_json(object, "gameobjects", i);
        if (child.IsNull()) break;
        createObjectFromJson(child, node.get(), attach);
    }
    // Read as whole numbers: a _width of 960 and a _height of 640 give a content size of 960 by
    // 640. This applies to whichever object carries the key, not just the root.
    if (dh->checkObjectExist_json(object, "CanvasSize")) {
        const rapidjson::Value& canvas = dh->getSubDictionary_json(object, "CanvasSize");
        node->setContentSize(ge::Size(static_cast<float>(dh->getIntValue_json(canvas, "_width")),
                                      static_cast<float>(dh->getIntValue_json(canvas, "_height"))));
    }
    // Autoreleased like every node the engine makes; a child is held by its
    // parent by now.
    ge::Node* result = node.get();
    result->retain();
    result->autorelease();
    return result;
}

// The component is only queued here; the caller attaches it with the others. In RenderNode mode
// this is reached only when the component has no node, so pairs are noted in NewNode mode alone.
void SceneReader::keepRenderBeside(ge::Node* owner, ComRender* render, ge::Vector<ge::Component*>& kept) {
    kept.pushBack(render);
    if (render->getNode()) _rendersBeside.emplace_back(owner, render->getNode());
}

// Sets all nine properties whether or not their keys are present. A node supplied by a render
// component therefore loses its own values: without a "scalex" key its horizontal scale becomes 1.
void SceneReader::applyNodePropertiesFromJson(const rapidjson::Value& object, ge::Node* node) {
    // Must keep the order of kNames, as each value is looked up by its index; kKeys is the number
    // of names.
    enum Key { kX, kY, kVisible, kTag, kZOrder, kScaleX, kScaleY, kRotation, kName, kKeys };
    static constexpr std::array<std::string_view, kKeys> kNames = {"x",      "y",      "visible",  "objecttag", "zorder",
                                                                   "scalex", "scaley", "rotation", "name"};
    const DictionaryHelper::Members<kKeys> member(object, kNames);
    node->setPosition(DictionaryHelper::floatOf(member[kX]), DictionaryHelper::floatOf(member[kY]));
    node->setVisible(DictionaryHelper::intOf(member[kVisible], 1) != 0);
    node->setTag(DictionaryHelper::intOf(member[kTag], -1));
    node->setLocalZOrder(DictionaryHelper::intOf(member[kZOrder]));
    node->setScaleX(DictionaryHelper::floatOf(member[kScaleX], 1.0f));
    node->setScaleY(DictionaryHelper::floatOf(member[kScaleY], 1.0f));
    node->setRotation(DictionaryHelper::floatOf(member[kRotation]));
    node->setName(DictionaryHelper::stringOf(member[kName], ""));
}

// Counterpart of createObjectFromJson for objects below the root, which readSceneFile builds
// itself. Too few attributes, a class other than GENode or a refused charge gives null, and the
// caller goes on with the next object.
ge::Node* SceneReader::createObjectFromBinary(StudioLoader* loader, const stExpStudioNode* object, ge::Node* parent,
                                              AttachComponentType attach) {
    if (!object) return nullptr;
    if (object->GetChildNum() < kObjectAttributes) {
        ge::log("SceneReader: a scene object has %d attributes, fewer than %d", object->GetChildNum(),
                kObjectAttributes);
        return nullptr;
    }
    if (std::strcmp(valueOf(loader, object->GetChildAt(loader, kObjectClass)), "GENode") != 0) return nullptr;
    if (!ge::LoadBudget::charge(ge::LoadBudget::Kind::Node)) return nullptr;

    ComRender* render = nullptr;
    ge::RefPtr<ComRender> heldRender;
    ge::Vector<ge::Component*> kept;
    const stExpStudioNode* components = object->GetChildAt(loader, kObjectComponents);
    if (std::strcmp(nameOf(loader, components), "components") == 0) {
        ComponentDescription description;
        for (int i = 0; i < components->GetChildNum(); ++i) {
            const stExpStudioNode* entry = components->GetChildAt(loader, i);
            const stExpStudioNode* classNode = entry ? entry->GetChildAt(loader, kComponentClass) : nullptr;
            ge::Component* component = nullptr;
            if (classNode && std::strcmp(nameOf(loader, classNode), "classname") == 0) {
                const char* className = valueOf(loader, classNode);
                component = createComponent(className);
                ge::log("classname = %s", className);
                if (component) {
                    // The description points to the loader, a local of readSceneFile, so neither
                    // the component nor the target may keep it beyond the load.
                    description = {nullptr, entry, loader};
                    if (!component->serialize(&description)) {
                        component = nullptr;
                    } else if (auto* asRender = dynamic_cast<ComRender*>(component)) {
                        render = asRender;
                        heldRender = asRender;
                    } else {
                        kept.pushBack(component);
                    }
                }
            }
            invokeTarget(component, &description);
        }
    }
    ge::RefPtr<ge::Node> node;
    if (render && attach != AttachComponentType::NewNode && render->getNode()) {
        // Taken into node before the component lets go of it, so the render node keeps a reference
        // throughout.
        node = render->getNode();
        render->setNode(nullptr);
    } else {
        node = ge::Node::create();
        if (render) keepRenderBeside(node.get(), render, kept);
    }
    if (parent) parent->addChild(node.get());
    applyNodePropertiesFromBinary(loader, object, node.get());
    for (auto* component : kept) node->addComponent(component);
    const stExpStudioNode* children = object->GetChildAt(loader, kObjectChildren);
    for (int i = 0; children && i < children->GetChildNum(); ++i)
        createObjectFromBinary(loader, children->GetChildAt(loader, i), node.get(), attach);
    ge::Node* result = node.get();
    // This count outlasts the local reference that ends at return, and autorelease gives it back
    // later.
    result->retain();
    result->autorelease();
    return result;
}

// Goes through the attributes by name and changes just the properties present. Unlike the JSON
// path, an absent one leaves the node as it was, so a node supplied by a render component keeps
// its own value. If a name occurs twice the later one wins, and other names, such as "components",
// are passed over.
void SceneReader::applyNodePropertiesFromBinary(StudioLoader* loader, const stExpStudioNode* object, ge::Node* node) {
    const int count = object->GetChildNum();
    for (int i = 0; i < count; ++i) {
        const stExpStudioNode* attribute = object->GetChildAt(loader, i);
        const char* key = nameOf(loader, attribute);
        const char* value = valueOf(loader, attribute);
        if (std::strcmp(key, "x") == 0) {
            node->setPositionX(static_cast<float>(ge::utils::atof(value)));
        } else if (std::strcmp(key, "y") == 0) {
            node->setPositionY(static_cast<float>(ge::utils::atof(value)));
        } else if (std::strcmp(key, "visible") == 0) {
            // atoi gives 0 for text that does not start with a number, so such a value hides the
            // node just as "0" does.
            node->setVisible(std::atoi(value) != 0);
        } else if (std::strcmp(key, "objecttag") == 0) {
            node->setTag(std::atoi(value));
        } else if (std::strcmp(key, "zorder") == 0) {
            node->setLocalZOrder(std::atoi(value));
        } else if (std::strcmp(key, "scalex") == 0) {
            node->setScaleX(static_cast<float>(ge::utils::atof(value)));
        } else if (std::strcmp(key, "scaley") == 0) {
            node->setScaleY(static_cast<float>(std::atof(value)));
        } else if (std::strcmp(key, "rotation") == 0) {
            node->setRotation(static_cast<float>(ge::utils::atof(value)));
        } else if (std::strcmp(key, "name") == 0) {
            node->setName(value);
        }
    }
}

}  // namespace studio

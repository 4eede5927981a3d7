#pragma once
// The entry point that turns the editor's node files into node trees:
// studio documents (".csb", verified, then walked through the node readers
// found by class name), JSON node files ("json", "ExportJson") and, for
// running straight from the editor, editor XML documents converted in
// memory. It routes timeline files to the timeline cache by the same suffix
// rule. Main thread only; loads nest (project nodes, sub-graphs), and each
// nested load gives back the state of the load around it.
#include <functional>
#include <set>
#include <string>
#include <unordered_map>

#include <flatbuffers/flatbuffers.h>
#include <rapidjson/document.h>

#include "studio-base/CsbVerifier.h"
#include "ui/Widget.h"

namespace studio {
class NodeReaderProtocol;
namespace csb {
struct NodeTree;
}
namespace timeline {
class ActionTimeline;
}

// A node that hands out widget callbacks by name; an empty callable means
// it has none of that name.
class WidgetCallBackHandlerProtocol {
public:
    virtual ~WidgetCallBackHandlerProtocol() = default;
    virtual ge::ui::Widget::ccWidgetTouchCallback locateTouchCallback(const std::string& callBackName) = 0;
    virtual ge::ui::Widget::ccWidgetClickCallback locateClickCallback(const std::string& callBackName) = 0;
    virtual ge::ui::Widget::ccWidgetEventCallback locateEventCallback(const std::string& callBackName) = 0;
};

}  // namespace studio

namespace ge {

class Component;
namespace ui {
class ListView;
class PageView;
}  // namespace ui

class CSLoader {
public:
    using NodeLoader = std::function<Node*(const rapidjson::Value&)>;
    using ComponentLoader = std::function<Component*(const rapidjson::Value&)>;

    // A file that embeds itself, directly or not, or nests deeper than this,
    // is refused.
    static constexpr int kMaxNestedFiles = 32;

    static CSLoader* getInstance();
    static void destroyInstance();

    CSLoader();
    void init();
    void purge() {}

    // By suffix: "csb" or "json" / "ExportJson"; anything else is null.
    // `pathPrefix` is put before the file names of nested project nodes.
    static Node* createNode(const std::string& fileName, const std::string& pathPrefix = "");
    static studio::timeline::ActionTimeline* createTimeline(const std::string& fileName);

    Node* createNodeWithFlatBuffersFile(const std::string& fileName);
    // An editor XML document, converted in memory.
    Node* createNodeWithFlatBuffersForSimulator(const std::string& xmlFileName);

    // JSON node files.
    Node* createNodeFromJson(const std::string& fileName);
    Node* loadNodeWithFile(const std::string& fileName);
    Node* loadNodeWithContent(const std::string& content);

    // Binds a widget's named callback of type "Click", "Touch" or "Event"
    // to the handler's; false when nothing was bound.
    bool bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                      Node* handler);

    void setJsonPath(const std::string& jsonPath) { _jsonPath = jsonPath; }
    const std::string& getJsonPath() const { return _jsonPath; }
    void setRecordJsonPath(bool record) { _recordJsonPath = record; }
    bool isRecordJsonPath() const { return _recordJsonPath; }
    const std::string& getPathPrefix() const { return _pathPrefix; }
    const std::string& getGeVersion() const { return _geVersion; }

    static std::string toWidgetClassName(const std::string& name);

private:
    struct LoadState;
    friend struct LoadState;

    Node* loadFlatBuffersFile(const std::string& fileName);
    // Walks a verified document's node tree (verifying each entry as it is reached).
    Node* walkDocument(const uint8_t* data, size_t size, bool simulator);
    Node* loadNodeTree(const studio::csb::NodeTree* tree, int depth, bool simulator, flatbuffers::Verifier& verifier);
    Node* loadProjectNode(const studio::csb::NodeTree* tree, const flatbuffers::Table* options, bool simulator);
    // How a parent takes its children (pages, list items or plain
    // children), found once per parent.
    struct ChildSlot {
        ui::PageView* pages = nullptr;
        ui::ListView* items = nullptr;
    };
    static ChildSlot childSlotOf(Node* node);
    void addChildTo(Node* node, Node* child);
    void addChildTo(const ChildSlot& slot, Node* node, Node* child);
    // The reader of an entry class and the check of its option table, found
    // once per class and walk (readers are shared objects; the names, the
    // factory's table and the type names are not looked up per entry).
    struct ClassReader {
        std::string readerName;
        studio::NodeReaderProtocol* reader = nullptr;
        std::string optionsType;
        studio::csb::OptionsVerifier verify = nullptr;
    };
    const ClassReader& readerOfClass(const std::string& className);

    // JSON
    // Parses a node file's text in place (the document points into
    // `content`); a text that does not parse is logged and leaves an empty
    // object (false); the line names the file of the load (LoadBudget::refuse).
    static bool parseNodeFile(std::string& content, rapidjson::Document* document);
    Node* loadNodeWithDocument(const rapidjson::Document& document);
    Node* loadJsonNode(const rapidjson::Value& entry, int depth);
    Component* loadJsonComponent(const rapidjson::Value& json);
    void applyJsonNodeProperties(Node* node, const rapidjson::Value& options);
    Node* loadJsonPlainNode(const rapidjson::Value& options);
    Node* loadJsonSubGraph(const rapidjson::Value& options);
    Node* loadJsonSprite(const rapidjson::Value& options);
    Node* loadJsonParticle(const rapidjson::Value& options);
    Node* loadJsonTileMap(const rapidjson::Value& options);
    Node* loadJsonWidget(const rapidjson::Value& options);
    Component* loadJsonAudioComponent(const rapidjson::Value& json);
    static bool isWidgetClassName(const std::string& name);
    static bool isCustomWidgetClass(const std::string& name);
    static std::string widgetReaderNameFor(ui::Widget* widget);

    // Entering a file: refused when it is already being loaded or too deep.
    bool enterFile(const std::string& fullPath);
    void leaveFile(const std::string& fullPath);

    std::unordered_map<std::string, NodeLoader> _nodeLoaders;
    std::unordered_map<std::string, ComponentLoader> _componentLoaders;
    bool _recordJsonPath = true;
    std::string _jsonPath;
    std::string _geVersion;
    std::string _pathPrefix;
    Node* _handlerNode = nullptr;  // not retained; set only during a load
    std::set<std::string> _filesInLoad;
    std::unordered_map<std::string, ClassReader> _classReaders;  // of the current walk
    // The class asked for last and its entry in _classReaders (entries
    // mostly repeat their sibling's class); emptied with the table.
    std::string _lastClassName;
    const ClassReader* _lastClassReader = nullptr;

    static CSLoader* _instance;
};

}  // namespace ge

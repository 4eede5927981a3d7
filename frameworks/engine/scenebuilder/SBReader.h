#pragma once
// The reader of builder documents (.sbi): header, string cache, sequences
// and the node tree, with embedded sub-documents read by child readers.
// Each node record's class name picks a node loader (NodeLoaderLibrary.h)
// that makes the node and reads its properties; every document gets its own
// animation manager, left as the user object of the document's root.
//
// Reading is bounds-checked from start to end: a damaged or cut document
// (a field past the end, a cache index past the cache, a gamma code with
// more than 32 leading zeros, a class without a loader, nesting deeper than
// kMaxNodeDepth, a sub-document that embeds itself) gives null with a log
// line instead of a partial tree.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/Data.h"
#include "core/Map.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "core/math/Geometry.h"
#include "scene/Node.h"
#include "scenebuilder/SBAnimationManager.h"
#include "scenebuilder/SBInterfaces.h"
#include "scenebuilder/SBStream.h"

namespace scenebuilder {

class NodeLoaderLibrary;

// The placeholder of an embedded sub-document while its parent is read.
class SBFile : public ge::Node {
public:
    static SBFile* create();
    ge::Node* getEmbeddedRoot() const { return _embeddedRoot.get(); }
    void setEmbeddedRoot(ge::Node* root) { _embeddedRoot = root; }

private:
    ge::RefPtr<ge::Node> _embeddedRoot;
};

class SBReader : public ge::Ref {
public:
    using AnimationManagerMap = ge::Map<ge::Node*, SBAnimationManager*>;

    static constexpr int kVersion = 5;
    static constexpr int kMaxNodeDepth = 256;
    static constexpr int kMaxDocumentDepth = 16;

    SBReader(NodeLoaderLibrary* library, SBMemberVariableAssigner* assigner = nullptr,
             SBSelectorResolver* resolver = nullptr, NodeLoaderListener* listener = nullptr);
    explicit SBReader(SBReader* parentReader);
    SBReader();
    ~SBReader() override;

    // A reader always has a manager: null is refused and the current one kept.
    void setAnimationManager(SBAnimationManager* manager) {
        if (manager) _animationManager = manager;
    }
    SBAnimationManager* getAnimationManager() const { return _animationManager.get(); }
    void setSBRootPath(const std::string& path) { _sbRootPath = path; }
    const std::string& getSBRootPath() const { return _sbRootPath; }
    static void setResolutionScale(float scale);
    static float getResolutionScale();

    ge::Node* readNodeTreeFromFile(const std::string& fileName);
    ge::Node* readNodeTreeFromFile(const std::string& fileName, ge::Ref* owner);
    ge::Node* readNodeTreeFromFile(const std::string& fileName, ge::Ref* owner, const ge::Size& parentSize);
    ge::Node* readNodeTreeFromData(std::shared_ptr<ge::Data> data, ge::Ref* owner, const ge::Size& parentSize);
    ge::Node* readDocument(bool cleanUp, std::shared_ptr<AnimationManagerMap> animationManagers);
    // Reads the sub-document named by a placeholder's property (the root
    // path before it, its extension replaced by ".sbi") with a child reader;
    // its root, or null.
    ge::Node* readSubDocument(const std::string& fileName, ge::Node* placeholderParent);

    // Stream primitives. A cache reference past the cache fails the read.
    int readInt(bool isSigned) { return _stream.readInt(isSigned); }
    float readFloat() { return _stream.readFloat(); }
    unsigned char readByte() { return _stream.readByte(); }
    bool readBool() { return _stream.readBool(); }
    std::string readUTF8() { return _stream.readUTF8(); }
    std::string readCacheRef();
    // Null (and the read failed) once the load's key frames are spent.
    SBKeyframe* readKeyframe(PropertyType type);
    bool readCallbackKeyframesForSeq(SBSequence* sequence);
    bool readSoundKeyframesForSeq(SBSequence* sequence);
    // True once a read went wrong; the reader gives null from then on.
    bool hasFailed() const { return _stream.failed(); }
    void fail() { _stream.fail(); }

    ge::Ref* getOwner() const { return _owner.get(); }
    bool isScriptControlled() const { return _scriptControlled; }
    std::set<std::string>* getAnimatedPropertyNames() const { return _animatedProps.get(); }
    std::set<std::string>& getLoadedSheets() { return _loadedSpriteSheets; }
    SBSelectorResolver* getSelectorResolver() const { return _selectorResolver; }
    SBMemberVariableAssigner* getMemberVariableAssigner() const { return _memberVariableAssigner; }
    std::shared_ptr<AnimationManagerMap> getAnimationManagers() const { return _animationManagers; }
    void setAnimationManagers(std::shared_ptr<AnimationManagerMap> map) { _animationManagers = std::move(map); }

    void addOwnerOutletName(const std::string& name) { _ownerOutletNames.push_back(name); }
    void addOwnerOutletNode(ge::Node* node);
    void recordOwnerCallbackName(const std::string& name) { _ownerCallbackNames.push_back(name); }
    void recordOwnerCallbackNode(ge::Node* node);
    void addOwnerCallbackControlEvents(int events) { _ownerCallbackControlEvents.push_back(ge::Value(events)); }
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(ge::Node* node);
    void addDocumentCallbackControlEvents(int events);
    ge::ValueVector getOwnerOutletNames() const;
    ge::ValueVector getOwnerCallbackNames() const;
    ge::Vector<ge::Node*>& getOwnerOutletNodes() { return _ownerOutletNodes; }
    ge::Vector<ge::Node*>& getOwnerCallbackNodes() { return _ownerCallbackNodes; }
    ge::ValueVector& getOwnerCallbackControlEvents() { return _ownerCallbackControlEvents; }
    ge::Vector<ge::Node*>& getNodesWithAnimationManagers() { return _nodesWithAnimationManagers; }
    ge::Vector<SBAnimationManager*>& getAnimationManagersForNodes() { return _animationManagersForNodes; }

    static bool endsWith(const std::string& text, const std::string& suffix);
    static std::string lastPathComponent(const std::string& path);
    static std::string removePathExtension(const std::string& path);

private:
    void initReader();
    ge::Node* readNodeTree(ge::Node* parent, int depth);
    bool readHeader();
    bool readStringCache();
    bool readSequences();
    void assignOutlet(int memberType, const std::string& memberName, ge::Node* node);
    void takeData(std::shared_ptr<const ge::Data> data);

    std::shared_ptr<const ge::Data> _data;
    const unsigned char* _bytes = nullptr;
    SBStream _stream;
    std::vector<std::string> _stringCache;
    std::set<std::string> _loadedSpriteSheets;
    ge::RefPtr<ge::Ref> _owner;
    ge::RefPtr<SBAnimationManager> _animationManager;
    std::shared_ptr<AnimationManagerMap> _animationManagers;
    std::unique_ptr<std::set<std::string>> _animatedProps;
    ge::RefPtr<NodeLoaderLibrary> _nodeLoaderLibrary;
    NodeLoaderListener* _nodeLoaderListener = nullptr;
    SBMemberVariableAssigner* _memberVariableAssigner = nullptr;
    SBSelectorResolver* _selectorResolver = nullptr;
    std::vector<std::string> _ownerOutletNames;
    ge::Vector<ge::Node*> _ownerOutletNodes;
    ge::Vector<ge::Node*> _nodesWithAnimationManagers;
    ge::Vector<SBAnimationManager*> _animationManagersForNodes;
    std::vector<std::string> _ownerCallbackNames;
    ge::Vector<ge::Node*> _ownerCallbackNodes;
    ge::ValueVector _ownerCallbackControlEvents;
    std::string _sbRootPath;
    bool _scriptControlled = false;
    // The documents being read by this reader and its parents (full paths),
    // so a document that embeds itself is refused, and how deep this one is.
    std::shared_ptr<std::set<std::string>> _openDocuments;
    // The file being read, which the load's lines name (empty for bytes
    // handed in: "a builder document").
    std::string _documentName;
    const std::string& documentName() const;
    int _documentDepth = 0;
};

}  // namespace scenebuilder

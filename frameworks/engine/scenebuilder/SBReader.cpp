/*
 * Parses a binary builder document into a node tree plus the animation manager that plays its
 * timelines. readNodeTreeFromFile loads the bytes, readNodeTreeFromData starts the read, and
 * readDocument takes header, string cache, sequences and recursive node records in stream order.
 * That order is fixed: records have no skip lengths, and names are indexes into the cache read
 * before them. A bad field marks the stream failed, which loops and callers test in order to
 * unwind with null. Embedded documents use a child reader that shares the set of open documents
 * and the manager map, and the outermost call installs the collected managers.
 */
#include "scenebuilder/SBReader.h"

#include <cstring>

#include "audio/SimpleAudioEngine.h"
#include "core/NamedFile.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "scene/DrawnTree.h"
#include "core/Log.h"
#include "core/legacy/__Array.h"
#include "core/legacy/__String.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "scenebuilder/NodeLoader.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scenebuilder/SBPositioning.h"

namespace scenebuilder {

namespace {
constexpr char kMagic[4] = {'i', 'b', 'c', 'c'};

// Recurses through the whole tree, embedded documents included. It has to run before the managers
// are installed, because it would wipe them too.
void clearUserObjects(ge::Node* node) {
    node->setUserObject(nullptr);
    for (auto* child : node->getChildren()) clearUserObjects(child);
}

ge::Size windowSize() { return ge::Director::getInstance()->getWinSize(); }
}  // namespace

SBFile* SBFile::create() { return ge::createWith<SBFile>(); }

SBReader::SBReader(NodeLoaderLibrary* library, SBMemberVariableAssigner* assigner, SBSelectorResolver* resolver,
                   NodeLoaderListener* listener)
    : _nodeLoaderLibrary(library),
      _nodeLoaderListener(listener),
      _memberVariableAssigner(assigner),
      _selectorResolver(resolver) {
    initReader();
}

// Builds the reader of an embedded document. The set of open documents is shared through its
// pointer, so parent and child see the same paths, and the depth grows by one per level.
// initReader comes last because it makes a new set only when none was taken over. The child still
// gets an animation manager of its own. A null parent gives a reader with no library or fallbacks.
SBReader::SBReader(SBReader* parentReader) {
    if (parentReader) {
        _loadedSpriteSheets = parentReader->_loadedSpriteSheets;
        _nodeLoaderLibrary = parentReader->_nodeLoaderLibrary;
        _nodeLoaderListener = parentReader->_nodeLoaderListener;
        _memberVariableAssigner = parentReader->_memberVariableAssigner;
        _selectorResolver = parentReader->_selectorResolver;
        _sbRootPath = parentReader->_sbRootPath;
        _openDocuments = parentReader->_openDocuments;
        _documentDepth = parentReader->_documentDepth + 1;
    }
    initReader();
}

SBReader::SBReader() { initReader(); }

SBReader::~SBReader() {
    _ownerOutletNames.clear();
    _ownerCallbackNames.clear();
    _stringCache.clear();
}

void SBReader::initReader() {
    _animationManager = ge::RefPtr<SBAnimationManager>::adopt(new SBAnimationManager());
    // The window size is only a starting value: both ways of reading a document replace it before
    // parsing begins.
    _animationManager->setRootContainerSize(windowSize());
    if (!_openDocuments) _openDocuments = std::make_shared<std::set<std::string>>();
}

void SBReader::setResolutionScale(float scale) { scenebuilder::setResolutionScale(scale); }
float SBReader::getResolutionScale() { return scenebuilder::resolutionScale(); }

// The length test comes first because the sizes are unsigned: for a text shorter than the suffix
// the subtraction would wrap to a huge offset.
bool SBReader::endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "ui/icons/a.png" gives "a.png", a path without a slash comes back whole, and one that ends in a
// slash gives an empty string.
std::string SBReader::lastPathComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SBReader::removePathExtension(const std::string& path) {
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

ge::Node* SBReader::readNodeTreeFromFile(const std::string& fileName) {
    return readNodeTreeFromFile(fileName, nullptr, windowSize());
}

ge::Node* SBReader::readNodeTreeFromFile(const std::string& fileName, ge::Ref* owner) {
    return readNodeTreeFromFile(fileName, owner, windowSize());
}

// Resolves the name, loads the bytes and reads them as the outermost document. Both "menu" and
// "menu.sbi" lead to "menu.sbi". An empty name returns null before a budget scope is opened.
ge::Node* SBReader::readNodeTreeFromFile(const std::string& fileName, ge::Ref* owner, const ge::Size& parentSize) {
    if (fileName.empty()) return nullptr;
    ge::LoadBudget::Scope budget(fileName);
    std::string name = fileName;
    if (!endsWith(name, ".sbi")) name += ".sbi";
    auto* files = ge::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(name);
    auto data = std::make_shared<ge::Data>(files->getDataFromFile(path));
    // The path stays in the set for the whole read, so that an embedded document naming this same
    // file is refused by readSubDocument instead of recursing without end. It is erased whether or
    // not the read succeeded, which lets the file be read again later.
    _openDocuments->insert(path);
    _documentName = path;
    ge::Node* root = readNodeTreeFromData(std::move(data), owner, parentSize);
    // The name is only valid for this read; once cleared, data handed in directly is reported
    // under the general name from documentName.
    _documentName.clear();
    _openDocuments->erase(path);
    return ge::loadedTreeFits(budget, root) ? root : nullptr;
}

const std::string& SBReader::documentName() const {
    // Static, because the function returns a reference and a local string would be gone by the
    // time the caller used it.
    static const std::string handedIn = "a builder document";
    return _documentName.empty() ? handedIn : _documentName;
}

// The three members change together: _bytes and the stream point into the buffer that _data keeps
// alive. Null data leaves a null pointer and a length of zero, which readHeader turns into a
// failed read.
void SBReader::takeData(std::shared_ptr<const ge::Data> data) {
    _data = std::move(data);
    _bytes = _data ? _data->getBytes() : nullptr;
    _stream.reset(_bytes, _bytes ? static_cast<size_t>(_data->getSize()) : 0);
}

ge::Node* SBReader::readNodeTreeFromData(std::shared_ptr<ge::Data> data, ge::Ref* owner, const ge::Size& parentSize) {
    takeData(std::move(data));
    // A null owner keeps the one set earlier instead of clearing it.
    if (owner) _owner = owner;
    _animationManager->setRootContainerSize(parentSize);
    _animationManager->_owner = _owner.get();

    // Sub-documents are read inside this call and share its budget.
    ge::LoadBudget::Scope budget(documentName());
    auto managers = std::make_shared<AnimationManagerMap>();
    // Passing true makes this the outermost read, which clears the user objects of the finished
    // tree. The new map is handed down to embedded documents, so it ends up with one entry per
    // document root.
    ge::Node* root = readDocument(true, managers);
    if (!ge::loadedTreeFits(budget, root)) root = nullptr;
    // An id of -1 means that no sequence starts by itself. Embedded documents start theirs in
    // readSubDocument, so only this document's own manager is run here.
    if (root && _animationManager->getAutoPlaySequenceId() != -1)
        _animationManager->runAnimationsForSequenceIdTweenDuration(_animationManager->getAutoPlaySequenceId(), 0.0f);

    if (root) {
        // This has to follow readDocument, whose clean-up resets user objects over the whole tree.
        // The map also holds the roots of embedded documents, so each of them gets its own manager
        // back. For script-controlled documents the two lists are filled in step: the manager at
        // an index belongs to the node at that index.
        for (const auto& [node, manager] : *_animationManagers) {
            node->setUserObject(manager);
            if (_scriptControlled) {
                _nodesWithAnimationManagers.pushBack(node);
                _animationManagersForNodes.pushBack(manager);
            }
        }
    }
    return root;
}

bool SBReader::readHeader() {
    if (!_bytes) return false;  // the file reader's line named the file
    char magic[4];
    if (!_stream.readBytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) {
        ge::LoadBudget::refuse("SBReader: not a builder document (it does not start with \"ibcc\")");
        return false;
    }
    const int version = readInt(false);
    // A stream that already failed skips this test, so a truncated file is reported below as cut
    // short and not as a version mismatch.
    if (!_stream.failed() && version != kVersion) {
        ge::LoadBudget::refuse("WARNING! Incompatible sbi file version (file: %d reader: %d)", version, kVersion);
        return false;
    }
    // The flag has to be known before the node tree is read because it changes the layout:
    // script-controlled records carry a controller name after the class name.
    _scriptControlled = readBool();
    _animationManager->_scriptControlled = _scriptControlled;
    if (_stream.failed()) {
        ge::LoadBudget::refuse("SBReader: the document is cut short in its header");
        return false;
    }
    return true;
}

bool SBReader::readStringCache() {
    // The count comes from the file and is not checked against its size; the failed() test in the
    // loop is what stops a count larger than the data.
    const uint32_t count = static_cast<uint32_t>(readInt(false));
    for (uint32_t i = 0; i < count && !_stream.failed(); ++i) _stringCache.push_back(readUTF8());
    return !_stream.failed();
}

// Reads an index and returns a copy of the cached string. Failure also returns an empty string, so
// callers must test the stream to tell it from a name that really is empty. The index is compared
// unsigned: a stored -1 becomes 4294967295 and is caught by the same range test as any other index
// past the end.
std::string SBReader::readCacheRef() {
    const uint32_t index = static_cast<uint32_t>(readInt(false));
    if (_stream.failed()) return {};
    if (index >= _stringCache.size()) {
        ge::LoadBudget::refuse("SBReader: string reference %u past the cache of %zu strings", index,
                               _stringCache.size());
        _stream.fail();
        return {};
    }
    // Each reference copies the text: one cached name can be named many times.
    if (!ge::LoadBudget::charge(ge::LoadBudget::Kind::StringByte, _stringCache[index].size())) {
        _stream.fail();
        return {};
    }
    return _stringCache[index];
}

// Each sequence is stored as duration, name, id, chained id, callback keyframes and sound
// keyframes, and the auto-play id follows the last one. A sequence is added to the manager only
// after both channels were read, so one with a broken channel is dropped. The vector is the
// manager's own, taken by reference.
bool SBReader::readSequences() {
    auto& sequences = _animationManager->getSequences();
    const uint32_t count = static_cast<uint32_t>(readInt(false));
    for (uint32_t i = 0; i < count && !_stream.failed(); ++i) {
        auto sequence = ge::RefPtr<SBSequence>::adopt(new SBSequence());
        sequence->setDuration(readFloat());
        sequence->setName(readCacheRef().c_str());
        sequence->setSequenceId(readInt(false));
        sequence->setChainedSequenceId(readInt(true));
        if (!readCallbackKeyframesForSeq(sequence.get())) return false;
        if (!readSoundKeyframesForSeq(sequence.get())) return false;
        sequences.pushBack(sequence.get());
    }
    _animationManager->setAutoPlaySequenceId(readInt(true));
    return !_stream.failed();
}

bool SBReader::readCallbackKeyframesForSeq(SBSequence* sequence) {
    const uint32_t count = static_cast<uint32_t>(readInt(false));
    // Zero keyframes is a valid, empty channel: it returns true and the sequence is given no
    // callback channel.
    if (count == 0 || _stream.failed()) return !_stream.failed();
    // The whole count is charged before the loop, so an oversized count is refused before a single
    // keyframe is allocated.
    if (!ge::LoadBudget::charge(ge::LoadBudget::Kind::KeyFrame, count)) {
        _stream.fail();
        return false;
    }
    auto channel = ge::RefPtr<SBSequenceProperty>::adopt(new SBSequenceProperty());
    for (uint32_t i = 0; i < count && !_stream.failed(); ++i) {
        const float time = readFloat();
        const std::string callbackName = readCacheRef();
        const int callbackType = readInt(false);
        // The name is copied once more for the keyframe, and for scripts.
        const size_t copies = _scriptControlled ? 2 : 1;
        if (!_stream.failed() && !ge::LoadBudget::charge(ge::LoadBudget::Kind::StringByte, copies * callbackName.size()))
            _stream.fail();
        // Leaving here keeps a half-read keyframe out of both the channel and the script list.
        if (_stream.failed()) break;
        auto keyframe = ge::RefPtr<SBKeyframe>::adopt(new SBKeyframe());
        keyframe->setTime(time);
        keyframe->setValue(ge::Value(ge::ValueVector{ge::Value(callbackName), ge::Value(callbackType)}));
        // Scripts find a callback under a joined key: type 1 with the name "onDone" is listed as
        // "1:onDone".
        if (_scriptControlled)
            _animationManager->getKeyframeCallbacks().push_back(
                ge::Value(std::to_string(callbackType) + ":" + callbackName));
        channel->getKeyframes().pushBack(keyframe.get());
    }
    if (sequence) sequence->setCallbackChannel(channel.get());
    return !_stream.failed();
}

bool SBReader::readSoundKeyframesForSeq(SBSequence* sequence) {
    const uint32_t count = static_cast<uint32_t>(readInt(false));
    if (count == 0 || _stream.failed()) return !_stream.failed();
    if (!ge::LoadBudget::charge(ge::LoadBudget::Kind::KeyFrame, count)) {
        _stream.fail();
        return false;
    }
    auto channel = ge::RefPtr<SBSequenceProperty>::adopt(new SBSequenceProperty());
    for (uint32_t i = 0; i < count && !_stream.failed(); ++i) {
        const float time = readFloat();
        const std::string soundFile = readCacheRef();
        const float pitch = readFloat();
        const float pan = readFloat();
        const float gain = readFloat();
        if (_stream.failed()) break;
        // The sound is decoded now, charged to this load, so that playing
        // the key frame finds it decoded and reads no file.
        if (!soundFile.empty()) simpleaudio::SimpleAudioEngine::getInstance()->preloadEffect(soundFile.c_str());
        // Decoding can use up the budget without the stream noticing, so the overrun is turned
        // into a stream failure, which is what the loops and callers test.
        if (ge::LoadBudget::exceeded()) {
            _stream.fail();
            break;
        }
        auto keyframe = ge::RefPtr<SBKeyframe>::adopt(new SBKeyframe());
        keyframe->setTime(time);
        keyframe->setValue(
            ge::Value(ge::ValueVector{ge::Value(soundFile), ge::Value(pitch), ge::Value(pan), ge::Value(gain)}));
        channel->getKeyframes().pushBack(keyframe.get());
    }
    if (sequence) sequence->setSoundChannel(channel.get());
    return !_stream.failed();
}

// Reads one keyframe: time, easing type, optional easing value, then a value whose layout depends
// on the property type. It returns null only when the budget refuses the keyframe; data that runs
// out midway still returns an object, and the caller has to check the stream.
SBKeyframe* SBReader::readKeyframe(PropertyType type) {
    if (!ge::LoadBudget::charge(ge::LoadBudget::Kind::KeyFrame)) {
        _stream.fail();
        return nullptr;
    }
    auto* keyframe = ge::createWith<SBKeyframe>();
    keyframe->setTime(readFloat());
    const int easingType = readInt(false);
    keyframe->setEasingType(easingType);
    // Only easing types 2 to 7 have an option stored after them. Type 3 consumes one more float,
    // while types 1 and 8 consume none and get 0; reading one for them would shift every later
    // field.
    keyframe->setEasingOpt(easingType >= 2 && easingType <= 7 ? readFloat() : 0.0f);

    switch (type) {
        case PropertyType::Position:
        case PropertyType::ScaleLock:
        case PropertyType::FloatXY: {
            const float x = readFloat();
            const float y = readFloat();
            keyframe->setValue(ge::Value(ge::ValueVector{ge::Value(x), ge::Value(y)}));
            break;
        }
        case PropertyType::Degrees: keyframe->setValue(ge::Value(readFloat())); break;
        case PropertyType::Check: keyframe->setValue(ge::Value(readBool())); break;
        case PropertyType::Byte: keyframe->setValue(ge::Value(readByte())); break;
        case PropertyType::Color3: {
            const unsigned char r = readByte();
            const unsigned char g = readByte();
            const unsigned char b = readByte();
            keyframe->setValue(ge::Value(ge::ValueMap{{"r", ge::Value(r)}, {"g", ge::Value(g)}, {"b", ge::Value(b)}}));
            break;
        }
        case PropertyType::SpriteFrame: {
            const std::string sheet = readCacheRef();
            const std::string file = readCacheRef();
            // Both names are consumed before this test, and nothing is loaded from names that a
            // failed read left empty.
            if (_stream.failed()) break;
            ge::SpriteFrame* frame = nullptr;
            // With a sheet, the file names a frame inside it. Without one, the file is an image of
            // its own and the frame covers the entire texture.
            if (!sheet.empty()) {
                const std::string sheetPath = ge::namedFileName(sheet, ge::folderAsDocument(_sbRootPath));
                auto* frames = ge::SpriteFrameCache::getInstance();
                // A sheet is added once per reader. A child reader starts with a copy of this set,
                // so sheets that its parent had already added are not parsed again.
                if (!_loadedSpriteSheets.count(sheetPath)) {
                    frames->addSpriteFramesWithFile(sheetPath);
                    _loadedSpriteSheets.insert(sheetPath);
                }
                frame = frames->getSpriteFrameByName(file);
            } else {
                auto* texture = ge::Director::getInstance()->getTextureCache()->addImage(ge::namedFileName(file, ge::folderAsDocument(_sbRootPath)));
                if (texture)
                    frame = ge::SpriteFrame::createWithTexture(
                        texture, ge::Rect(ge::Vec2::ZERO, texture->getContentSize()));
            }
            // The frame is still null here if the image gave no texture; the keyframe is kept with
            // its time and easing.
            keyframe->setObject(frame);
            break;
        }
        // A type without a case reads no value, so the next field is expected right after the
        // easing data.
        default: break;
    }
    return keyframe;
}

void SBReader::addOwnerOutletNode(ge::Node* node) {
    if (node) _ownerOutletNodes.pushBack(node);
}

void SBReader::recordOwnerCallbackNode(ge::Node* node) {
    if (node) _ownerCallbackNodes.pushBack(node);
}

void SBReader::addDocumentCallbackName(const std::string& name) { _animationManager->addDocumentCallbackName(name); }
void SBReader::addDocumentCallbackNode(ge::Node* node) { _animationManager->addDocumentCallbackNode(node); }
void SBReader::addDocumentCallbackControlEvents(int events) {
    _animationManager->addDocumentCallbackControlEvents(events);
}

// Builds a new list on each call, so changes to the result do not reach the reader's own names.
ge::ValueVector SBReader::getOwnerOutletNames() const {
    ge::ValueVector names;
    for (const auto& name : _ownerOutletNames) names.emplace_back(name);
    return names;
}

ge::ValueVector SBReader::getOwnerCallbackNames() const {
    ge::ValueVector names;
    for (const auto& name : _ownerCallbackNames) names.emplace_back(name);
    return names;
}

// Reads one document from the current stream, for the outermost and for embedded documents alike.
// Each stage needs the one before it. The finished root is entered in the map with this reader's
// manager, and a null map is replaced by a new one. cleanUp is false for an embedded document
// because the outermost pass later walks its nodes as well.
ge::Node* SBReader::readDocument(bool cleanUp, std::shared_ptr<AnimationManagerMap> animationManagers) {
    ge::LoadBudget::Scope budget(documentName());
    _animationManagers = animationManagers ? std::move(animationManagers) : std::make_shared<AnimationManagerMap>();
    if (!readHeader()) return nullptr;
    if (!readStringCache() || !readSequences()) {
        ge::LoadBudget::refuse("SBReader: the document ends or is damaged before its node tree");
        return nullptr;
    }
    ge::Node* root = readNodeTree(nullptr, 0);
    if (_stream.failed()) {
        ge::LoadBudget::refuse("SBReader: the document's node tree is cut short or damaged");
        return nullptr;
    }
    if (root) {
        _animationManagers->insert(root, _animationManager.get());
        if (cleanUp) clearUserObjects(root);
    }
    return ge::loadedTreeFits(budget, root) ? root : nullptr;
}

// Hands a node to whatever declared an outlet for it; member type 0 means there is none.
// Script-controlled documents only record name and node, in the manager for the document root and
// in the reader for other types. Otherwise the target itself is asked first, and the reader's
// fallback assigner only if the target is no assigner or did not take the node.
void SBReader::assignOutlet(int memberType, const std::string& memberName, ge::Node* node) {
    if (memberType == 0) return;
    if (_scriptControlled) {
        if (memberType == static_cast<int>(TargetType::DocumentRoot)) {
            _animationManager->addDocumentOutletName(memberName);
            _animationManager->addDocumentOutletNode(node);
        } else {
            addOwnerOutletName(memberName);
            addOwnerOutletNode(node);
        }
        return;
    }
    ge::Ref* target = nullptr;
    if (memberType == static_cast<int>(TargetType::DocumentRoot))
        target = _animationManager->getRootNode();
    else if (memberType == static_cast<int>(TargetType::Owner))
        target = _owner.get();
    if (!target) return;
    bool assigned = false;
    if (auto* assigner = dynamic_cast<SBMemberVariableAssigner*>(target))
        assigned = assigner->assignOutlet(target, memberName.c_str(), node);
    if (!assigned && _memberVariableAssigner)
        _memberVariableAssigner->assignOutlet(target, memberName.c_str(), node);
}

// Reads one node record and, recursively, its children. The stored order is class name, controller
// name if script-controlled, member type, member name if the type is not 0, animated sequences,
// properties, child count and children. Null together with a failed stream ends the whole read,
// since the position in the data can no longer be trusted.
ge::Node* SBReader::readNodeTree(ge::Node* parent, int depth) {
    // The root has depth 0, and a record at exactly kMaxNodeDepth is still read. The limit bounds
    // the recursion, whose depth the file decides.
    if (depth > kMaxNodeDepth) {
        ge::LoadBudget::refuse("SBReader: node tree deeper than %d levels", kMaxNodeDepth);
        _stream.fail();
        return nullptr;
    }
    if (!ge::LoadBudget::charge(ge::LoadBudget::Kind::Node)) {
        _stream.fail();
        return nullptr;
    }
    const std::string className = readCacheRef();
    std::string controllerName;
    if (_scriptControlled) controllerName = readCacheRef();
    std::string memberName;
    const int memberType = readInt(false);
    if (memberType != 0) memberName = readCacheRef();
    if (_stream.failed()) return nullptr;

    NodeLoader* loader = _nodeLoaderLibrary ? _nodeLoaderLibrary->getNodeLoader(className.c_str()) : nullptr;
    if (!loader) {
        // The fields that follow belong to this record: reading on would
        // misread them, so the whole read stops here.
        ge::LoadBudget::refuse("no corresponding node loader for %s", className.c_str());
        _stream.fail();
        return nullptr;
    }
    // Held for the read: the loader's node is autoreleased, and the record
    // may be replaced by an embedded root below.
    ge::RefPtr<ge::Node> node = loader->loadNode(parent, this);
    if (!node) {
        _stream.fail();
        return nullptr;
    }
    // A parent is loaded before its children, so the first node to arrive here is the document's
    // root. Outlets aimed at the root depend on this being set early.
    if (!_animationManager->getRootNode()) _animationManager->setRootNode(node.get());
    if (_scriptControlled && node.get() == _animationManager->getRootNode())
        _animationManager->setDocumentControllerName(controllerName);

    // Collects the names animated in any sequence of this node, so they are there while
    // parseProperties runs. It is reset before the children are read, as each child builds a set
    // of its own.
    _animatedProps = std::make_unique<std::set<std::string>>();
    SBAnimationManager::SequencesById sequences;
    const uint32_t sequenceCount = static_cast<uint32_t>(readInt(false));
    for (uint32_t i = 0; i < sequenceCount && !_stream.failed(); ++i) {
        const int sequenceId = readInt(false);
        SBAnimationManager::PropertyMap properties;
        const uint32_t propertyCount = static_cast<uint32_t>(readInt(false));
        for (uint32_t j = 0; j < propertyCount && !_stream.failed(); ++j) {
            auto property = ge::RefPtr<SBSequenceProperty>::adopt(new SBSequenceProperty());
            property->setName(readCacheRef().c_str());
            property->setType(readInt(false));
            _animatedProps->insert(property->getName());
            const uint32_t keyframeCount = static_cast<uint32_t>(readInt(false));
            for (uint32_t k = 0; k < keyframeCount && !_stream.failed(); ++k) {
                if (SBKeyframe* keyframe = readKeyframe(static_cast<PropertyType>(property->getType())))
                    property->getKeyframes().pushBack(keyframe);
            }
            properties.insert(property->getName(), property.get());
        }
        // If a sequence id occurs twice in one record, the later property map replaces the earlier
        // one.
        sequences[sequenceId] = std::move(properties);
    }
    if (_stream.failed()) return nullptr;
    if (!sequences.empty()) _animationManager->addNode(node.get(), sequences);

    loader->parseProperties(node.get(), parent, this);
    if (_stream.failed()) return nullptr;

    bool replacedPlaceholder = false;
    // An embedded document takes the place of its placeholder. The placeholder's position,
    // rotation, scale and tag, and the animations this document gives it, move to the embedded
    // root, which is then treated as this record's node.
    if (auto* placeholder = dynamic_cast<SBFile*>(node.get())) {
        if (ge::Node* embedded = placeholder->getEmbeddedRoot()) {
            embedded->setPosition(placeholder->getPosition());
            embedded->setRotation(placeholder->getRotation());
            embedded->setScaleX(placeholder->getScaleX());
            embedded->setScaleY(placeholder->getScaleY());
            embedded->setTag(placeholder->getTag());
            embedded->setVisible(true);
            _animationManager->moveAnimationsFromNode(placeholder, embedded);
            // The embedded root needs a hold of its own before the placeholder lets go of it. The
            // root check comes before node is reassigned, because that may destroy the placeholder
            // and the manager's weak root would then read as null.
            ge::RefPtr<ge::Node> keep = embedded;
            placeholder->setEmbeddedRoot(nullptr);
            if (_animationManager->getRootNode() == placeholder) _animationManager->setRootNode(keep.get());
            node = keep;
            replacedPlaceholder = true;
        }
    }

    // Done after the replacement, so the outlet receives the embedded root and not the discarded
    // placeholder.
    assignOutlet(memberType, memberName, node.get());

    auto& customProperties = loader->getCustomProperties();
    if (!customProperties.empty() && !_scriptControlled) {
        // Custom properties are offered only to a node that is itself an assigner; the reader's
        // fallback is asked for each property such a node declines.
        if (auto* assigner = dynamic_cast<SBMemberVariableAssigner*>(node.get())) {
            for (const auto& [name, value] : customProperties) {
                const bool taken = assigner->assignCustomProperty(node.get(), name.c_str(), value);
                if (!taken && _memberVariableAssigner)
                    _memberVariableAssigner->assignCustomProperty(node.get(), name.c_str(), value);
            }
        }
    }
    _animatedProps.reset();

    const uint32_t childCount = static_cast<uint32_t>(readInt(false));
    for (uint32_t i = 0; i < childCount && !_stream.failed(); ++i) {
        ge::Node* child = readNodeTree(node.get(), depth + 1);
        if (_stream.failed()) return nullptr;
        // The child's own subtree is complete before it is attached, with the z order and tag it
        // already carries.
        if (child) node->addChild(child, child->getLocalZOrder(), child->getTag());
    }
    if (_stream.failed()) return nullptr;

    // An embedded root was already announced when its own document was read, so a second notice is
    // skipped. For other nodes, the node's own listener takes precedence over the reader's.
    if (!replacedPlaceholder) {
        if (auto* listener = dynamic_cast<NodeLoaderListener*>(node.get()))
            listener->notifyNodeLoaded(node.get(), loader);
        else if (_nodeLoaderListener)
            _nodeLoaderListener->notifyNodeLoaded(node.get(), loader);
    }
    // Handed back autoreleased, as the loader made it.
    ge::Node* result = node.get();
    // The local hold ends on return. This extra reference, released later by the autorelease pool,
    // keeps the node alive until the caller has attached or held it.
    result->retain();
    result->autorelease();
    return result;
}

// Reads a document named by a property of another one and returns its root, not yet attached to a
// parent. The child reader adds to this reader's manager map, which is how the outermost call
// later finds the embedded manager.
ge::Node* SBReader::readSubDocument(const std::string& fileName, ge::Node* placeholderParent) {
    ge::LoadBudget::Scope budget(fileName);
    // The stored extension is swapped for the binary one: "menu.xyz" becomes "menu.sbi".
    const std::string name = removePathExtension(ge::namedFileName(fileName, ge::folderAsDocument(_sbRootPath))) + ".sbi";
    auto* files = ge::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(name);
    // If A embeds B and B embeds A, A's path is still in the shared set when B asks for it, so the
    // inner request is refused. The depth test bounds long chains of different files. A refusal
    // returns null without failing this reader's stream.
    if (_openDocuments->count(path) || _documentDepth + 1 > kMaxDocumentDepth) {
        ge::log("SBReader: refusing to embed %s inside itself or too deep", name.c_str());
        return nullptr;
    }
    // Read once per load however many properties name it; each use is
    // charged for what it builds as it is read again below.
    std::shared_ptr<const ge::Data> data =
        ge::LoadBudget::readOnce<ge::Data>("builder document", path, [&]() -> std::shared_ptr<const ge::Data> {
            return std::make_shared<ge::Data>(files->getDataFromFile(path));
        });

    auto child = ge::RefPtr<SBReader>::adopt(new SBReader(this));
    child->_documentName = path;
    // Percentages and corner-relative values in the embedded document are measured against the
    // placeholder's parent, or against this document's container when there is no parent.
    child->_animationManager->setRootContainerSize(placeholderParent ? placeholderParent->getContentSize()
                                                                     : _animationManager->getRootContainerSize());
    child->takeData(std::move(data));
    child->_owner = _owner;
    child->_animationManager->_owner = _owner.get();

    _openDocuments->insert(path);
    ge::Node* root = child->readDocument(false, _animationManagers);
    // Erased before the result is tested, so a failed read does not block the file, and one
    // document can be embedded several times side by side.
    _openDocuments->erase(path);
    if (!root) return nullptr;
    if (child->_animationManager->getAutoPlaySequenceId() != -1)
        child->_animationManager->runAnimationsForSequenceIdTweenDuration(
            child->_animationManager->getAutoPlaySequenceId(), 0.0f);

    // With no owner to receive them, the child's owner callbacks and outlets are passed up one
    // level. Repeated at each level, this brings them to the outermost reader. The loops stop at
    // the shorter list, so a name is copied only with a node at the same index.
    if (child->_scriptControlled && _scriptControlled && !_owner) {
        const auto& callbackNodes = child->_ownerCallbackNodes;
        for (size_t i = 0; i < child->_ownerCallbackNames.size() && i < callbackNodes.size(); ++i) {
            recordOwnerCallbackName(child->_ownerCallbackNames[i]);
            recordOwnerCallbackNode(callbackNodes.at(i));
        }
        const auto& outletNodes = child->_ownerOutletNodes;
        for (size_t i = 0; i < child->_ownerOutletNames.size() && i < outletNodes.size(); ++i) {
            addOwnerOutletName(child->_ownerOutletNames[i]);
            addOwnerOutletNode(outletNodes.at(i));
        }
    }
    return ge::loadedTreeFits(budget, root) ? root : nullptr;
}

}  // namespace scenebuilder

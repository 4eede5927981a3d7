#pragma once
// The player of one builder document's timelines. The reader fills it while
// it reads the document and leaves it as the user object of the document's
// root. Running a sequence returns every animated node to its base values,
// runs each animated property's keyframes as eased actions, runs the
// sequence's callback and sound channels on the root, and at the end records
// the sequence as completed and starts the chained one.
//
// The root is not retained (it holds the manager as its user object) and
// neither is the owner: both are weak, null once they end. The manager never
// touches the root from its destructor, and the completion action keeps the
// manager alive while it is queued.
#include <string>
#include <unordered_map>

#include "actions/ActionInstant.h"
#include "core/Map.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/WeakRef.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "core/math/Geometry.h"
#include "scenebuilder/SBInterfaces.h"
#include "scenebuilder/SBSequence.h"

namespace ge {
class Node;
class Sequence;
class FiniteTimeAction;
class ActionInterval;
}  // namespace ge

namespace scenebuilder {

class SBAnimationManager : public ge::Ref {
public:
    using PropertyMap = ge::Map<std::string, SBSequenceProperty*>;
    using SequencesById = std::unordered_map<int, PropertyMap>;

    SBAnimationManager();
    ~SBAnimationManager() override;
    virtual bool init() { return true; }

    bool _scriptControlled = false;
    ge::WeakRef<ge::Ref> _owner;  // not retained; null once it ends

    ge::Vector<SBSequence*>& getSequences() { return _sequences; }
    void setSequences(const ge::Vector<SBSequence*>& sequences);
    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }
    ge::Node* getRootNode() const { return _rootNode.get(); }
    void setRootNode(ge::Node* node);
    const ge::Size& getRootContainerSize() const { return _rootContainerSize; }
    void setRootContainerSize(const ge::Size& size) { _rootContainerSize = size; }
    // The node's content size, or the root container size for no node.
    ge::Size getContainerSize(ge::Node* node) const;
    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }
    std::string getDocumentControllerName() const { return _documentControllerName; }

    void addNode(ge::Node* node, const SequencesById& sequences);
    void setBaseValue(const ge::Value& value, ge::Node* node, const std::string& propertyName);
    void setObject(ge::Ref* object, ge::Node* node, const std::string& propertyName);
    void moveAnimationsFromNode(ge::Node* fromNode, ge::Node* toNode);

    void addDocumentOutletName(const std::string& name) { _documentOutletNames.push_back(ge::Value(name)); }
    void addDocumentOutletNode(ge::Node* node);
    void addDocumentCallbackName(const std::string& name) { _documentCallbackNames.push_back(ge::Value(name)); }
    void addDocumentCallbackNode(ge::Node* node);
    void addDocumentCallbackControlEvents(int events) { _documentCallbackControlEvents.push_back(ge::Value(events)); }
    ge::ValueVector& getDocumentOutletNames() { return _documentOutletNames; }
    ge::Vector<ge::Node*>& getDocumentOutletNodes() { return _documentOutletNodes; }
    ge::ValueVector& getDocumentCallbackNames() { return _documentCallbackNames; }
    ge::Vector<ge::Node*>& getDocumentCallbackNodes() { return _documentCallbackNodes; }
    ge::ValueVector& getDocumentCallbackControlEvents() { return _documentCallbackControlEvents; }
    ge::ValueVector& getKeyframeCallbacks() { return _keyframeCallbacks; }
    void setKeyframeCallFunc(ge::CallFunc* callFunc, const std::string& callbackName);

    void runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration);
    void runAnimationsForSequenceNamed(const char* name);
    int getSequenceId(const char* name) const;
    float getSequenceDuration(const char* name) const;
    const char* getRunningSequenceName() const;
    std::string getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }
    ge::Sequence* actionForCallbackChannel(SBSequenceProperty* channel);
    ge::Sequence* actionForSoundChannel(SBSequenceProperty* channel);
    void debug() {}

    // What the reader and the node loaders ask of the manager.
    SBSequence* sequenceForId(int id) const;
    ge::Ref* objectForProperty(ge::Node* node, const std::string& propertyName) const;
    const ge::Value* baseValue(ge::Node* node, const std::string& propertyName) const;

    // The action of one keyframe segment (from may be null: the segment
    // starts at time 0), and the ease its starting keyframe names.
    ge::ActionInterval* actionForKeyframes(SBKeyframe* from, SBKeyframe* to, const std::string& name, ge::Node* node);
    ge::ActionInterval* easedAction(ge::ActionInterval* action, int easingType, float easingOption);

private:
    void applyAnimatedProperty(const std::string& name, ge::Node* node, const ge::Value& value, ge::Ref* object,
                               float tweenDuration);
    void applyFirstFrame(ge::Node* node, SBSequenceProperty* property, float tweenDuration);
    void runPropertyKeyframes(ge::Node* node, SBSequenceProperty* property, float tweenDuration);
    void onSequenceCompleted();
    // The reference type stored as element 2 of a position or scale base
    // value; -1 when there is none.
    int referenceType(ge::Node* node, const std::string& name) const;

    ge::Vector<SBSequence*> _sequences;
    // Animated nodes other than the root are held while the manager lives,
    // so a node a script removed from the tree is still there to animate.
    struct NodeAnimations {
        ge::RefPtr<ge::Node> hold;
        SequencesById sequences;
    };
    std::unordered_map<ge::Node*, NodeAnimations> _nodeSequences;
    std::unordered_map<ge::Node*, std::unordered_map<std::string, ge::Value>> _baseValues;
    std::unordered_map<ge::Node*, std::unordered_map<std::string, ge::RefPtr<ge::Ref>>> _objects;
    int _autoPlaySequenceId = 0;
    ge::WeakRef<ge::Node> _rootNode;  // not retained; null once it ends
    ge::Size _rootContainerSize;
    SBSequence* _runningSequence = nullptr;
    ge::ValueVector _documentOutletNames;
    ge::Vector<ge::Node*> _documentOutletNodes;
    ge::ValueVector _documentCallbackNames;
    ge::Vector<ge::Node*> _documentCallbackNodes;
    ge::ValueVector _documentCallbackControlEvents;
    ge::ValueVector _keyframeCallbacks;
    ge::Map<std::string, ge::CallFunc*> _keyframeCallFuncs;
    std::string _documentControllerName;
    std::string _lastCompletedSequenceName;
};

}  // namespace scenebuilder

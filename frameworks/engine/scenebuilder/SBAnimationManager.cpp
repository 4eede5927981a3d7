/*
 * Plays named sequences on a tree of nodes by turning stored keyframes into engine actions. Per
 * node it keeps the keyframed properties of each sequence, plus base values and objects for
 * properties that a sequence leaves alone. Starting a sequence stops the old actions, puts each
 * registered node into its opening state, queues the remaining keyframes, and runs the completion
 * timer, callbacks and sounds on the root. When the timer fires, the chained sequence, if there is
 * one, starts the same way. The root must be set before nodes are added, and base values must be
 * in place before a run, because they also say how positions and scales are to be read.
 */
#include "scenebuilder/SBAnimationManager.h"

#include <set>

#include "actions/ActionEase.h"
#include "actions/ActionInterval.h"
#include "core/Log.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scenebuilder/SBPositioning.h"

namespace scenebuilder {

namespace {
// A value that is no map gives black, and a missing channel counts as 0: a map with r 255 and g
// 128 but no b gives (255, 128, 0).
ge::Color3B colorOf(const ge::Value& value) {
    if (value.getType() != ge::Value::Type::MAP) return {0, 0, 0};
    const auto& map = value.asValueMap();
    auto byte = [&](const char* key) -> uint8_t {
        auto it = map.find(key);
        return it == map.end() ? 0 : it->second.asByte();
    };
    return {byte("r"), byte("g"), byte("b")};
}

// The two numbers of an [x, y] value; false when the value has no such shape.
bool pairOf(const ge::Value& value, float* x, float* y) {
    if (value.getType() != ge::Value::Type::VECTOR) return false;
    const auto& vector = value.asValueVector();
    // Longer vectors are accepted, since a position or scale may carry its reference type as a
    // third element, which `referenceType` reads. On failure the outputs keep what the caller put
    // in them.
    if (vector.size() < 2) return false;
    *x = vector[0].asFloat();
    *y = vector[1].asFloat();
    return true;
}
}  // namespace

SBAnimationManager::SBAnimationManager() { init(); }

SBAnimationManager::~SBAnimationManager() {
    // The root may be in its own destruction (it holds this manager as its
    // user object): it is not touched here.
    _rootNode = nullptr;
}

// Call this before `addNode` and `moveAnimationsFromNode`: both compare against the root to decide
// whether to hold a node.
void SBAnimationManager::setRootNode(ge::Node* node) { _rootNode = node; }

void SBAnimationManager::setSequences(const ge::Vector<SBSequence*>& sequences) {
    // Passing the manager's own list back in changes nothing, so the assignment is skipped.
    if (&sequences == &_sequences) return;
    _sequences = sequences;
}

// A node without a parent, such as the root of a tree not yet attached, has its position resolved
// against the stored root container size.
ge::Size SBAnimationManager::getContainerSize(ge::Node* node) const {
    return node ? node->getContentSize() : _rootContainerSize;
}

// Makes a node part of later runs; base values or objects alone are not enough, because a run
// walks only `_nodeSequences`. Adding the same node again replaces its sequences and does not
// merge them.
void SBAnimationManager::addNode(ge::Node* node, const SequencesById& sequences) {
    if (!node) return;
    auto& entry = _nodeSequences[node];
    // The root already holds this manager as its user object, so holding it in return would form a
    // cycle that keeps both alive.
    if (node != _rootNode) entry.hold = node;
    entry.sequences = sequences;
}

// Records the value a property returns to when the running sequence does not animate it. For
// "position" and "scale" it matters even when they are animated, as its third element supplies the
// reference type for the keyframes too.
void SBAnimationManager::setBaseValue(const ge::Value& value, ge::Node* node, const std::string& propertyName) {
    if (!node) return;
    _baseValues[node][propertyName] = value;
}

void SBAnimationManager::setObject(ge::Ref* object, ge::Node* node, const std::string& propertyName) {
    if (!node || !object) return;
    _objects[node][propertyName] = object;
}

// The result points into the map, so it must not be kept past a change to that node's entry.
const ge::Value* SBAnimationManager::baseValue(ge::Node* node, const std::string& propertyName) const {
    auto nodeIt = _baseValues.find(node);
    if (nodeIt == _baseValues.end()) return nullptr;
    auto it = nodeIt->second.find(propertyName);
    return it == nodeIt->second.end() ? nullptr : &it->second;
}

ge::Ref* SBAnimationManager::objectForProperty(ge::Node* node, const std::string& propertyName) const {
    auto nodeIt = _objects.find(node);
    if (nodeIt == _objects.end()) return nullptr;
    auto it = nodeIt->second.find(propertyName);
    return it == nodeIt->second.end() ? nullptr : it->second.get();
}

// Hands the stored animation data from one node to another, replacing whatever the target had in
// each map where the source has an entry. Actions already running on the source are not
// transferred.
void SBAnimationManager::moveAnimationsFromNode(ge::Node* fromNode, ge::Node* toNode) {
    if (!fromNode || !toNode || fromNode == toNode) return;
    if (auto it = _baseValues.find(fromNode); it != _baseValues.end()) {
        _baseValues[toNode] = std::move(it->second);
        // Erased by key and not through `it`, because inserting the target's entry may invalidate
        // iterators if the map is a hashed one.
        _baseValues.erase(fromNode);
    }
    if (auto it = _objects.find(fromNode); it != _objects.end()) {
        _objects[toNode] = std::move(it->second);
        _objects.erase(fromNode);
    }
    if (auto it = _nodeSequences.find(fromNode); it != _nodeSequences.end()) {
        // Only the sequences are carried over; the hold is made anew, since the old one refers to
        // the source node. The old entry is erased once its data is out, and the source is not
        // used after that.
        NodeAnimations moved;
        moved.sequences = std::move(it->second.sequences);
        if (toNode != _rootNode) moved.hold = toNode;
        _nodeSequences.erase(it);
        _nodeSequences[toNode] = std::move(moved);
    }
}

void SBAnimationManager::addDocumentOutletNode(ge::Node* node) {
    if (node) _documentOutletNodes.pushBack(node);
}

void SBAnimationManager::addDocumentCallbackNode(ge::Node* node) {
    if (node) _documentCallbackNodes.pushBack(node);
}

// For script-controlled playback the name has to be in the form that `actionForCallbackChannel`
// builds: target type, colon, callback name. A callback "onHit" with target type 2 is looked up as
// "2:onHit". A null call removes the entry.
void SBAnimationManager::setKeyframeCallFunc(ge::CallFunc* callFunc, const std::string& callbackName) {
    if (!callFunc) {
        _keyframeCallFuncs.erase(callbackName);
        return;
    }
    _keyframeCallFuncs.insert(callbackName, callFunc);
}

SBSequence* SBAnimationManager::sequenceForId(int id) const {
    for (auto* sequence : _sequences) {
        if (sequence->getSequenceId() == id) return sequence;
    }
    return nullptr;
}

// Returns the first match, or -1 when there is none. A null name is compared as an empty string,
// as building a `std::string` from null is not allowed.
int SBAnimationManager::getSequenceId(const char* name) const {
    const std::string wanted = name ? name : "";
    for (auto* sequence : _sequences) {
        if (wanted == sequence->getName()) return sequence->getSequenceId();
    }
    return -1;
}

// An unknown name gives 0, which a caller cannot tell apart from a sequence of zero length.
float SBAnimationManager::getSequenceDuration(const char* name) const {
    const int id = getSequenceId(name);
    if (id == -1) return 0.0f;
    auto* sequence = sequenceForId(id);
    return sequence ? sequence->getDuration() : 0.0f;
}

// Null when nothing is running, including after a sequence has completed without a chained one.
// The text belongs to the sequence, so copy it if it has to outlast that.
const char* SBAnimationManager::getRunningSequenceName() const {
    return _runningSequence ? _runningSequence->getName() : nullptr;
}

// Reads the type from the base value, not from the keyframe: a base of [10, 20, 1] gives 1, while
// [10, 20], a non-vector or no base value gives -1.
int SBAnimationManager::referenceType(ge::Node* node, const std::string& name) const {
    const ge::Value* base = baseValue(node, name);
    if (!base || base->getType() != ge::Value::Type::VECTOR) return -1;
    const auto& vector = base->asValueVector();
    return vector.size() > 2 ? vector[2].asInt() : -1;
}

// Builds the action that leads to the `to` keyframe. Only the time of `from` is used, not its
// value, so the node must already be in the starting state; `applyFirstFrame` sees to that for the
// first segment. A null result means nothing can be animated, and callers skip it.
ge::ActionInterval* SBAnimationManager::actionForKeyframes(SBKeyframe* from, SBKeyframe* to, const std::string& name,
                                                          ge::Node* node) {
    if (!to) return nullptr;
    // Keyframes at 0.5 and 1.25 give a duration of 0.75. Without `from`, the whole time of `to` is
    // the duration, which is how `applyAnimatedProperty` requests a tween.
    const float duration = to->getTime() - (from ? from->getTime() : 0.0f);
    const ge::Value& value = to->getValue();
    if (name == "rotationX") return SBRotateXTo::create(duration, value.asFloat());
    if (name == "rotationY") return SBRotateYTo::create(duration, value.asFloat());
    if (name == "rotation") return SBRotateTo::create(duration, value.asFloat());
    if (name == "opacity") return ge::FadeTo::create(duration, value.asByte());
    if (name == "color") {
        const ge::Color3B color = colorOf(value);
        return ge::TintTo::create(duration, color.r, color.g, color.b);
    }
    if (name == "visible") {
        // Visibility cannot be blended, so the action waits out the segment and switches at its
        // end. The casts give both branches one common type, which the conditional operator needs.
        ge::FiniteTimeAction* change = value.asBool() ? static_cast<ge::FiniteTimeAction*>(ge::Show::create())
                                                      : static_cast<ge::FiniteTimeAction*>(ge::Hide::create());
        return ge::Sequence::createWithTwoActions(ge::DelayTime::create(duration), change);
    }
    if (name == "displayFrame") {
        auto* frame = dynamic_cast<ge::SpriteFrame*>(to->getObject());
        return ge::Sequence::createWithTwoActions(ge::DelayTime::create(duration), SBSetSpriteFrame::create(frame));
    }
    float x = 0.0f;
    float y = 0.0f;
    if (name == "position") {
        if (!pairOf(value, &x, &y)) return nullptr;
        // The target is worked out once, from the parent's size at this moment; if the parent is
        // resized while the action runs, the target does not follow.
        const ge::Vec2 target =
            resolvePosition({x, y}, referenceType(node, name), getContainerSize(node->getParent()), name);
        return ge::MoveTo::create(duration, target);
    }
    if (name == "scale") {
        if (!pairOf(value, &x, &y)) return nullptr;
        // With a resolution scale of 2, a keyframe of [0.5, 1] becomes a target of (1, 2). Other
        // reference types leave the numbers as they are.
        if (referenceType(node, name) == static_cast<int>(ScaleType::MultiplyResolution)) {
            x *= resolutionScale();
            y *= resolutionScale();
        }
        return ge::ScaleTo::create(duration, x, y);
    }
    if (name == "skew") {
        if (!pairOf(value, &x, &y)) return nullptr;
        return ge::SkewTo::create(duration, x, y);
    }
    ge::log("SBReader: Failed to create animation for property: %s", name.c_str());
    return nullptr;
}

// Sets a property at once, or moves it there over `tweenDuration` when that is positive. Both
// paths resolve position and scale through the same reference type.
void SBAnimationManager::applyAnimatedProperty(const std::string& name, ge::Node* node, const ge::Value& value,
                                               ge::Ref* object, float tweenDuration) {
    if (!node) return;
    if (tweenDuration > 0.0f) {
        // A temporary keyframe lets the tween reuse `actionForKeyframes`: its time is the tween
        // length, and with no keyframe before it that becomes the action's duration.
        ge::RefPtr<SBKeyframe> keyframe = ge::RefPtr<SBKeyframe>::adopt(new SBKeyframe());
        keyframe->setObject(object);
        keyframe->setValue(value);
        keyframe->setTime(tweenDuration);
        keyframe->setEasingType(static_cast<int>(EasingType::Linear));
        if (auto* action = actionForKeyframes(nullptr, keyframe.get(), name, node)) node->runAction(action);
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    if (name == "position") {
        if (pairOf(value, &x, &y))
            node->setPosition(
                resolvePosition({x, y}, referenceType(node, name), getContainerSize(node->getParent()), name));
    } else if (name == "scale") {
        if (pairOf(value, &x, &y)) applyScaleWithType(node, x, y, referenceType(node, name), name);
    } else if (name == "skew") {
        if (pairOf(value, &x, &y)) {
            node->setSkewX(x);
            node->setSkewY(y);
        }
    } else if (name == "rotation") {
        // A null value arrives when a property has neither keyframes nor a base value, or when
        // only an object is being applied. The node then keeps its current rotation; converting
        // the null would overwrite it.
        if (!value.isNull()) node->setRotation(value.asFloat());
    } else if (name == "rotationX") {
        if (!value.isNull()) node->setRotationSkewX(value.asFloat());
    } else if (name == "rotationY") {
        if (!value.isNull()) node->setRotationSkewY(value.asFloat());
    } else if (name == "opacity") {
        if (!value.isNull()) node->setOpacity(value.asByte());
    } else if (name == "displayFrame") {
        auto* sprite = dynamic_cast<ge::Sprite*>(node);
        auto* frame = dynamic_cast<ge::SpriteFrame*>(object);
        if (sprite && frame) sprite->setSpriteFrame(frame);
    } else if (name == "color") {
        if (value.getType() == ge::Value::Type::MAP) node->setColor(colorOf(value));
    } else if (name == "visible") {
        if (!value.isNull()) node->setVisible(value.asBool());
    } else {
        ge::log("unsupported property name is %s", name.c_str());
    }
}

// Brings the property to its opening state. The first keyframe's value is used even if its time is
// later than 0: for a first keyframe at 0.5 the value shows from the start and holds until then. A
// property without keyframes falls back to its base value and object.
void SBAnimationManager::applyFirstFrame(ge::Node* node, SBSequenceProperty* property, float tweenDuration) {
    const std::string name = property->getName();
    auto& keyframes = property->getKeyframes();
    if (!keyframes.empty()) {
        SBKeyframe* first = keyframes.at(0);
        applyAnimatedProperty(name, node, first->getValue(), first->getObject(), tweenDuration);
        return;
    }
    const ge::Value* base = baseValue(node, name);
    // The conditional yields a temporary copy, so the value stays valid even if applying it
    // changes `_baseValues`.
    applyAnimatedProperty(name, node, base ? *base : ge::Value(), objectForProperty(node, name), tweenDuration);
}

// Queues the segments between keyframes as one action sequence per property, so the properties of
// a node run side by side. With fewer than two keyframes there is no segment, and
// `applyFirstFrame` has done all the work.
void SBAnimationManager::runPropertyKeyframes(ge::Node* node, SBSequenceProperty* property, float tweenDuration) {
    auto& keyframes = property->getKeyframes();
    if (keyframes.size() < 2) return;
    ge::Vector<ge::FiniteTimeAction*> actions;
    // Keyframes at 0.5, 1.0 and 2.0 with a tween of 0.25 give a wait of 0.75, then segments of 0.5
    // and 1.0, ending at 2.25. The tween started by `applyFirstFrame` takes up the first 0.25 of
    // the wait.
    const float firstDelay = keyframes.at(0)->getTime() + tweenDuration;
    if (firstDelay > 0.0f) actions.pushBack(ge::DelayTime::create(firstDelay));
    const std::string name = property->getName();
    for (size_t i = 0; i + 1 < keyframes.size(); ++i) {
        SBKeyframe* from = keyframes.at(i);
        if (auto* action = actionForKeyframes(from, keyframes.at(i + 1), name, node)) {
            // Easing belongs to the keyframe where a segment starts, so the easing of the last
            // keyframe has no effect.
            if (auto* eased = easedAction(action, from->getEasingType(), from->getEasingOpt())) actions.pushBack(eased);
        }
    }
    if (!actions.empty()) {
        if (auto* sequence = ge::Sequence::create(actions)) node->runAction(sequence);
    }
}

ge::ActionInterval* SBAnimationManager::easedAction(ge::ActionInterval* action, int easingType, float easingOption) {
    // "visible" and "displayFrame" come as a delay followed by an instant change; easing would
    // bend the delay and move the moment of the switch, so these sequences pass through unchanged.
    if (!action || dynamic_cast<ge::Sequence*>(action)) return action;
    switch (static_cast<EasingType>(easingType)) {
        case EasingType::Instant: return SBEaseInstant::create(action);
        case EasingType::Linear: return action;
        case EasingType::In: return ge::EaseIn::create(action, easingOption);
        case EasingType::Out: return ge::EaseOut::create(action, easingOption);
        case EasingType::InOut: return ge::EaseInOut::create(action, easingOption);
        case EasingType::ElasticIn: return ge::EaseElasticIn::create(action, easingOption);
        case EasingType::ElasticOut: return ge::EaseElasticOut::create(action, easingOption);
        case EasingType::ElasticInOut: return ge::EaseElasticInOut::create(action, easingOption);
        // The bounce and back curves take no option, so a stored easing option has no effect on
        // them.
        case EasingType::BounceIn: return ge::EaseBounceIn::create(action);
        case EasingType::BounceOut: return ge::EaseBounceOut::create(action);
        case EasingType::BounceInOut: return ge::EaseBounceInOut::create(action);
        case EasingType::BackIn: return ge::EaseBackIn::create(action);
        case EasingType::BackOut: return ge::EaseBackOut::create(action);
        case EasingType::BackInOut: return ge::EaseBackInOut::create(action);
    }
    // An unknown type still plays, without easing, so the segment keeps its place and length in
    // the timeline.
    ge::log("SBReader: Unkown easing type %d", easingType);
    return action;
}

// Starts a sequence, first tweening the nodes into its opening state if `tweenDuration` is
// positive. The id is looked up only after the nodes have been handled, so an unknown id still
// stops their actions and returns them to their base values before it is logged and nothing is
// left running.
void SBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration) {
    if (!_rootNode) {
        ge::log("SBReader: no root node to run sequence %d on", sequenceId);
        return;
    }
    // The completion timer, callbacks and sounds of the previous run live on the root. Stopping
    // them keeps an interrupted sequence from completing later and starting its chained one. The
    // root may not be registered itself, so the loop below cannot be relied on for this.
    _rootNode->stopAllActions();
    // A copy: applying a property may reach script code that changes the map.
    std::vector<ge::Node*> nodes;
    nodes.reserve(_nodeSequences.size());
    for (auto& entry : _nodeSequences) nodes.push_back(entry.first);
    for (ge::Node* node : nodes) {
        // An earlier pass may have removed this node, and its pointer may then be dead, so the
        // entry is looked up again before the node is touched.
        auto found = _nodeSequences.find(node);
        if (found == _nodeSequences.end()) continue;
        node->stopAllActions();
        PropertyMap properties;
        if (auto it = found->second.sequences.find(sequenceId); it != found->second.sequences.end())
            properties = it->second;
        // Collects the names this sequence covers, including those without keyframes, so the two
        // loops below do not overwrite what `applyFirstFrame` has just set.
        std::set<std::string> animated;
        for (const auto& [name, property] : properties) {
            animated.insert(name);
            applyFirstFrame(node, property, tweenDuration);
            runPropertyKeyframes(node, property, tweenDuration);
        }
        if (auto it = _baseValues.find(node); it != _baseValues.end()) {
            // Undoes what an earlier sequence left behind: if that one faded the opacity and this
            // one only moves the node, the opacity returns to its base value. The loop walks a
            // copy because applying may change the map.
            const auto values = it->second;
            for (const auto& [name, value] : values) {
                if (!animated.count(name)) applyAnimatedProperty(name, node, value, nullptr, tweenDuration);
            }
        }
        if (auto it = _objects.find(node); it != _objects.end()) {
            const auto objects = it->second;
            for (const auto& [name, object] : objects) {
                // Only the object is passed, with a null value, so it serves "displayFrame", which
                // takes its frame from the object.
                if (!animated.count(name)) applyAnimatedProperty(name, node, ge::Value(), object.get(), tweenDuration);
            }
        }
    }

    SBSequence* sequence = sequenceForId(sequenceId);
    if (!sequence) {
        ge::log("SBReader: no sequence with id %d", sequenceId);
        _runningSequence = nullptr;
        return;
    }
    auto* completion = ge::CallFunc::create(this, static_cast<ge::SEL_CallFunc>(&SBAnimationManager::onSequenceCompleted));
    // The timer includes the tween, since the keyframes are shifted by it: a sequence of 2.0 with
    // a tween of 0.25 completes after 2.25.
    _rootNode->runAction(
        ge::Sequence::createWithTwoActions(ge::DelayTime::create(sequence->getDuration() + tweenDuration), completion));
    if (auto* channel = sequence->getCallbackChannel()) {
        if (auto* action = actionForCallbackChannel(channel)) _rootNode->runAction(action);
    }
    if (auto* channel = sequence->getSoundChannel()) {
        if (auto* action = actionForSoundChannel(channel)) _rootNode->runAction(action);
    }
    // `onSequenceCompleted` takes the name and the chained id from here and returns early when it
    // is null, so this must be set before the timer fires.
    _runningSequence = sequence;
}

// An unknown name turns into id -1 and follows the unknown-id path of the method above, which
// resets the nodes and logs.
void SBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration) {
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tweenDuration);
}

void SBAnimationManager::runAnimationsForSequenceNamed(const char* name) {
    runAnimationsForSequenceNamedTweenDuration(name, 0.0f);
}

// Turns a callback channel into one action sequence of waits and calls. Each keyframe value is a
// vector of callback name and target type. The result is null if nothing was added, and the caller
// then runs no action.
ge::Sequence* SBAnimationManager::actionForCallbackChannel(SBSequenceProperty* channel) {
    if (!channel) return nullptr;
    ge::Vector<ge::FiniteTimeAction*> actions;
    float lastTime = 0.0f;
    for (auto* keyframe : channel->getKeyframes()) {
        const float time = keyframe->getTime();
        // Times are absolute, waits are relative: keyframes at 0.5, 0.5 and 1.2 give a wait of
        // 0.5, two calls, a wait of 0.7 and a third call. The wait is added before the checks that
        // may skip a keyframe, so a skipped one does not pull later ones forward.
        if (time - lastTime > 0.0f) actions.pushBack(ge::DelayTime::create(time - lastTime));
        lastTime = time;
        const ge::Value& value = keyframe->getValue();
        if (value.getType() != ge::Value::Type::VECTOR || value.asValueVector().size() < 2) continue;
        const std::string callbackName = value.asValueVector()[0].asString();
        const int targetType = value.asValueVector()[1].asInt();
        if (_scriptControlled) {
            const std::string key = std::to_string(targetType) + ":" + callbackName;
            if (auto* callFunc = _keyframeCallFuncs.at(key)) {
                // A clone is queued because the registered call is shared: several keyframes can
                // use the same key, and each run builds its actions again.
                if (auto* clone = callFunc->clone()) actions.pushBack(clone);
            }
            continue;
        }
        ge::Ref* target = nullptr;
        if (targetType == static_cast<int>(TargetType::DocumentRoot))
            target = _rootNode;
        else if (targetType == static_cast<int>(TargetType::Owner))
            target = _owner;
        // Any other target type, or an owner that is not set, leaves no target, and the keyframe
        // is passed over without a log.
        if (!target) continue;
        if (callbackName.empty()) {
            ge::log("Unexpected empty selector.");
            continue;
        }
        SEL_CallFuncN handler = nullptr;
        // The target must itself implement `SBSelectorResolver`, as it is asked to resolve the
        // name to one of its own methods. Otherwise the handler stays null and the keyframe is
        // logged and skipped.
        if (auto* resolver = dynamic_cast<SBSelectorResolver*>(target))
            handler = resolver->resolveCallFuncCallback(target, callbackName.c_str());
        if (!handler) {
            ge::log("Skipping selector '%s' since no SBSelectorResolver is present.", callbackName.c_str());
            continue;
        }
        // Captured by value, so the target stays alive for as long as the queued action can still
        // call it.
        ge::RefPtr<ge::Ref> heldTarget = target;
        actions.pushBack(ge::CallFuncN::create([heldTarget, handler](ge::Node* node) {
            (heldTarget.get()->*handler)(node);
        }));
    }
    if (actions.empty()) return nullptr;
    return ge::Sequence::create(actions);
}

// Builds waits and sounds in the same way as the callback channel. Keyframes at 1.0 and 1.5 give a
// wait of 1.0, a sound, a wait of 0.5 and a sound; a value with fewer than four fields adds its
// wait but no sound.
ge::Sequence* SBAnimationManager::actionForSoundChannel(SBSequenceProperty* channel) {
    if (!channel) return nullptr;
    ge::Vector<ge::FiniteTimeAction*> actions;
    float lastTime = 0.0f;
    for (auto* keyframe : channel->getKeyframes()) {
        const float time = keyframe->getTime();
        if (time - lastTime > 0.0f) actions.pushBack(ge::DelayTime::create(time - lastTime));
        lastTime = time;
        const ge::Value& value = keyframe->getValue();
        if (value.getType() != ge::Value::Type::VECTOR || value.asValueVector().size() < 4) continue;
        const auto& fields = value.asValueVector();
        actions.pushBack(
            SBSoundEffect::create(fields[0].asString(), fields[1].asFloat(), fields[2].asFloat(), fields[3].asFloat()));
    }
    if (actions.empty()) return nullptr;
    return ge::Sequence::create(actions);
}

// Runs when the root's timer ends. It records the finished name before starting the chained
// sequence, so that name is already in place when the next run begins. A sequence chained to its
// own id repeats until another run replaces it or the root's actions are stopped.
void SBAnimationManager::onSequenceCompleted() {
    if (!_runningSequence) return;
    const std::string name = _runningSequence->getName();
    const int chained = _runningSequence->getChainedSequenceId();
    // Cleared before chaining, because the chained run sets this field itself; clearing it
    // afterwards would make that run look stopped and cut the chain at its completion.
    _runningSequence = nullptr;
    _lastCompletedSequenceName = name;
    if (chained != -1) runAnimationsForSequenceIdTweenDuration(chained, 0.0f);
}

}  // namespace scenebuilder

/*
 * Reads key frames from JSON or binary records, turns them into actions and plays or seeks them on
 * widgets. An ActionObject makes an ActionNode per record; the node files its frames by kind,
 * finds its widget by action tag, and then setUnitTime builds the track, since durations depend on
 * the unit time. Playing seeks to time 0, runs the nodes' tracks and schedules a check that ends
 * or restarts the animation once the nodes report done. Seeking bypasses the built track and works
 * straight from the frame lists. Loading stops early when the shared load budget is exceeded.
 */
#include "studio/ActionObject.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "core/Director.h"
#include "core/LoadBudget.h"
#include "core/Scheduler.h"
#include "core/Utils.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"
#include "ui/Helper.h"
#include "ui/Widget.h"

namespace studio {

using ge::Vec2;

namespace {

// Frame indices come from files: their differences are taken in 64 bits.
float frameSpan(int from, int to) { return static_cast<float>(static_cast<int64_t>(to) - from); }

// atoi gives 0 for text that does not start with a number, and reads "12px" as 12.
int textInt(const char* text) { return std::atoi(text); }
float textFloat(const char* text) { return static_cast<float>(ge::utils::atof(text)); }
// Keeps the low eight bits rather than clamping: 300 becomes 44 and -1 becomes 255.
uint8_t low8(int value) { return static_cast<uint8_t>(value); }

// Sets what every frame of one record shares and files the frame by kind.
void fileFrame(ActionNode* node, ActionFrame* frame, int index, int easing, const std::vector<float>& parameters) {
    frame->setFrameIndex(index);
    frame->setEasingType(easing);
    frame->setEasingParameter(parameters);
    node->addFrame(frame);
}

// Every frame of a UI document is made here, charged to the load first:
// shared child lists can name one frame list many times.
template <class Frame>
Frame* makeFrame() {
    // Charging before allocating means a refused frame costs no memory. Callers must take null,
    // from the budget or from a failed allocation, as "skip this frame".
    if (!ge::LoadBudget::charge(ge::LoadBudget::Kind::KeyFrame)) return nullptr;
    auto* frame = new (std::nothrow) Frame();
    if (frame) frame->autorelease();
    return frame;
}

}  // namespace

// ================================================================ ActionNode

ActionNode::ActionNode() : _frameLists(kKeyframeMax) {}

ActionNode::~ActionNode() = default;

// Step lengths are fixed when the track is built, so a new unit time needs a rebuild. Loading also
// relies on this call to build the track the first time, so frames and target must be in place
// before it.
void ActionNode::setUnitTime(float unitTime) {
    _unitTime = unitTime;
    buildActionSpawn();
}

// Appends without sorting: the first and last index, the track and the seek all read a list in the
// order it was filled, so frames must arrive by ascending index. A track already built does not
// change until buildActionSpawn runs again. Null and unknown kinds are ignored.
void ActionNode::addFrame(ActionFrame* frame) {
    if (!frame) return;
    const int kind = frame->getFrameType();
    if (kind < 0 || kind >= kKeyframeMax) return;
    _frameLists[kind].pushBack(frame);
}

void ActionNode::deleteFrame(ActionFrame* frame) {
    if (!frame) return;
    const int kind = frame->getFrameType();
    if (kind < 0 || kind >= kKeyframeMax) return;
    _frameLists[kind].eraseObject(frame);
}

void ActionNode::clearAllFrame() {
    for (auto& list : _frameLists) list.clear();
}

// Takes the smallest front index over the non-empty lists. With move frames at 5 and 20 and fade
// frames at 0 and 10 the result is 0, and getLastFrameIndex gives 20. A node without frames gives
// 0 for both, hence a span of 0.
int ActionNode::getFirstFrameIndex() {
    bool found = false;
    int first = INT_MAX;
    for (const auto& list : _frameLists) {
        if (list.empty()) continue;
        found = true;
        first = std::min(first, list.front()->getFrameIndex());
    }
    return found ? first : 0;
}

int ActionNode::getLastFrameIndex() {
    bool found = false;
    int last = INT_MIN;
    for (const auto& list : _frameLists) {
        if (list.empty()) continue;
        found = true;
        last = std::max(last, list.back()->getFrameIndex());
    }
    return found ? last : 0;
}

// One JSON record can yield frames of several kinds, which share its index, easing and parameters.
// The first key of a group decides: "positionx" makes a move frame even if "positiony" is missing,
// while "positiony" alone makes none.
void ActionNode::initWithDictionary(const rapidjson::Value& record, ge::Ref* root) {
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    setActionTag(dh->getIntValue_json(record, "ActionTag"));
    const int frames = dh->getArrayCount_json(record, "actionframelist");
    for (int i = 0; i < frames && !ge::LoadBudget::exceeded(); ++i) {
        const rapidjson::Value& frame = dh->getDictionaryFromArray_json(record, "actionframelist", i);
        const int index = dh->getIntValue_json(frame, "frameid");
        const int easing = dh->getIntValue_json(frame, "tweenType");
        std::vector<float> parameters;
        const int count = dh->getArrayCount_json(frame, "tweenParameter");
        for (int p = 0; p < count; ++p) parameters.push_back(dh->getFloatValueFromArray_json(frame, "tweenParameter", p, 0.0f));

        if (dh->checkObjectExist_json(frame, "positionx")) {
            if (auto* move = makeFrame<ActionMoveFrame>()) {
                move->setPosition(Vec2(dh->getFloatValue_json(frame, "positionx"), dh->getFloatValue_json(frame, "positiony")));
                fileFrame(this, move, index, easing, parameters);
            }
        }
        if (dh->checkObjectExist_json(frame, "scalex")) {
            if (auto* scale = makeFrame<ActionScaleFrame>()) {
                scale->setScaleX(dh->getFloatValue_json(frame, "scalex"));
                scale->setScaleY(dh->getFloatValue_json(frame, "scaley"));
                fileFrame(this, scale, index, easing, parameters);
            }
        }
        if (dh->checkObjectExist_json(frame, "rotation")) {
            if (auto* rotation = makeFrame<ActionRotationFrame>()) {
                rotation->setRotation(dh->getFloatValue_json(frame, "rotation"));
                fileFrame(this, rotation, index, easing, parameters);
            }
        }
        if (dh->checkObjectExist_json(frame, "opacity")) {
            if (auto* fade = makeFrame<ActionFadeFrame>()) {
                fade->setOpacity(dh->getIntValue_json(frame, "opacity"));
                fileFrame(this, fade, index, easing, parameters);
            }
        }
        if (dh->checkObjectExist_json(frame, "colorr")) {
            if (auto* tint = makeFrame<ActionTintFrame>()) {
                tint->setColor(ge::Color3B(low8(dh->getIntValue_json(frame, "colorr")),
                                           low8(dh->getIntValue_json(frame, "colorg")),
                                           low8(dh->getIntValue_json(frame, "colorb"))));
                fileFrame(this, tint, index, easing, parameters);
            }
        }
    }
    // Comes after the tag was read, because the widget is looked up by that tag.
    bindTargetFromRoot(root);
}

// The members may come in any order, so the first pass just notes the tag and the frame list, and
// the frames are read afterwards. If a key occurs twice, the last one counts.
void ActionNode::initWithBinary(StudioLoader* loader, const stExpStudioNode* record, ge::Ref* root) {
    if (!loader || !record) return;
    const stExpStudioNode* frameList = nullptr;
    const stExpStudioNode* members = record->GetChildArray(loader);
    for (int i = 0; i < record->GetChildNum(); ++i) {
        const char* key = members[i].GetName(loader);
        if (std::strcmp(key, "ActionTag") == 0) {
            setActionTag(textInt(members[i].GetValue(loader)));
        } else if (std::strcmp(key, "actionframelist") == 0) {
            frameList = members + i;
        }
    }
    const int frameCount = frameList ? frameList->GetChildNum() : 0;
    const stExpStudioNode* frames = frameList ? frameList->GetChildArray(loader) : nullptr;
    for (int f = 0; f < frameCount && !ge::LoadBudget::exceeded(); ++f) {
        // A record's frames are closed by their last key; the keys before it
        // (index, easing, the first coordinate, green and blue) apply to the
        // frames closed after them.
        int index = 0;
        // These locals start afresh for each record, so nothing carries over to the next. Keys
        // frameid 10, positionx 5, positiony 7 file a move frame to (5, 7) at index 10; a colorr
        // that comes before colorg and colorb is filed with 255 for both.
        int easing = 0;
        std::vector<float> parameters;
        float positionX = 0.0f;
        float scaleX = 0.0f;
        int green = 255;
        int blue = 255;
        const stExpStudioNode* keys = frames[f].GetChildArray(loader);
        for (int k = 0; k < frames[f].GetChildNum(); ++k) {
            const char* key = keys[k].GetName(loader);
            const char* value = keys[k].GetValue(loader);
            if (std::strcmp(key, "frameid") == 0) {
                index = textInt(value);
            } else if (std::strcmp(key, "tweenType") == 0) {
                easing = textInt(value);
            } else if (std::strcmp(key, "tweenParameter") == 0) {
                parameters.clear();
                const stExpStudioNode* values = keys[k].GetChildArray(loader);
                for (int p = 0; p < keys[k].GetChildNum(); ++p) parameters.push_back(textFloat(values[p].GetValue(loader)));
            } else if (std::strcmp(key, "positionx") == 0) {
                positionX = textFloat(value);
            } else if (std::strcmp(key, "positiony") == 0) {
                if (auto* move = makeFrame<ActionMoveFrame>()) {
                    move->setPosition(Vec2(positionX, textFloat(value)));
                    fileFrame(this, move, index, easing, parameters);
                }
            } else if (std::strcmp(key, "scalex") == 0) {
                scaleX = textFloat(value);
            } else if (std::strcmp(key, "scaley") == 0) {
                if (auto* scale = makeFrame<ActionScaleFrame>()) {
                    scale->setScaleX(scaleX);
                    scale->setScaleY(textFloat(value));
                    fileFrame(this, scale, index, easing, parameters);
                }
            } else if (std::strcmp(key, "rotation") == 0) {
                if (auto* rotation = makeFrame<ActionRotationFrame>()) {
                    rotation->setRotation(textFloat(value));
                    fileFrame(this, rotation, index, easing, parameters);
                }
            } else if (std::strcmp(key, "opacity") == 0) {
                if (auto* fade = makeFrame<ActionFadeFrame>()) {
                    fade->setOpacity(textInt(value));
                    fileFrame(this, fade, index, easing, parameters);
                }
            } else if (std::strcmp(key, "colorb") == 0) {
                blue = textInt(value);
            } else if (std::strcmp(key, "colorg") == 0) {
                green = textInt(value);
            } else if (std::strcmp(key, "colorr") == 0) {
                if (auto* tint = makeFrame<ActionTintFrame>()) {
                    tint->setColor(ge::Color3B(low8(textInt(value)), low8(green), low8(blue)));
                    fileFrame(this, tint, index, easing, parameters);
                }
            }
        }
    }
    bindTargetFromRoot(root);
}

// Leaves the earlier target in place when the root is no widget or the tag is not found under it.
// A node that never gets a target builds no track.
void ActionNode::bindTargetFromRoot(ge::Ref* root) {
    auto* widget = dynamic_cast<ge::ui::Widget*>(root);
    if (!widget) return;
    if (ge::ui::Widget* found = ge::ui::Helper::seekActionWidgetByActionTag(widget, _actionTag)) _object = found;
}

ge::Node* ActionNode::getTargetNode() { return dynamic_cast<ge::Node*>(_object.get()); }

// Each kind becomes a sequence with one step per pair of neighbouring frames: indices 0, 10 and 25
// at a unit time of 0.1 give steps of 1.0 and 1.5. The first frame is no step, so a list with a
// single frame adds nothing to the track; play shows it through its seek to time 0. Without a
// target this returns null and leaves the members alone.
ge::Spawn* ActionNode::buildActionSpawn() {
    if (!getTargetNode()) return nullptr;
    ge::Vector<ge::FiniteTimeAction*> tracks;
    for (const auto& list : _frameLists) {
        ge::Vector<ge::FiniteTimeAction*> steps;
        for (size_t i = 1; i < list.size(); ++i) {
            ActionFrame* previous = list.at(i - 1);
            ActionFrame* current = list.at(i);
            const float duration = _unitTime * frameSpan(previous->getFrameIndex(), current->getFrameIndex());
            if (ge::ActionInterval* step = current->getAction(duration)) steps.pushBack(step);
        }
        if (steps.empty()) continue;
        if (ge::Sequence* sequence = ge::Sequence::create(steps)) tracks.pushBack(sequence);
    }
    // Both are reset before the empty check, so a node whose frames were cleared does not keep an
    // outdated track, and _action is not left wrapping the old spawn.
    _action = nullptr;
    _actionSpawn = nullptr;
    if (tracks.empty()) return nullptr;
    _actionSpawn = ge::Spawn::create(tracks);
    return _actionSpawn.get();
}

bool ActionNode::hasPlayableTrack() const {
    return _object && _actionSpawn && _actionSpawn->getDuration() > 0.0f;
}

// Wraps the built spawn in a new sequence for each run, so isActionDone and stopAction refer to
// this run. The nullptr ends the argument list of Sequence::create.
void ActionNode::playAction() {
    if (!_object || !_actionSpawn) return;
    _action = ge::Sequence::create(_actionSpawn.get(), nullptr);
    runActionOnTarget();
}

void ActionNode::runActionOnTarget() {
    ge::Node* node = getTargetNode();
    if (node && _action) node->runAction(_action.get());
}

void ActionNode::stopAction() {
    ge::Node* node = getTargetNode();
    if (node && _action) node->stopAction(_action.get());
}

// A node without an action counts as done, so one with no track does not hold up the end of the
// whole animation.
bool ActionNode::isActionDone() { return !_action || _action->isDone(); }

// Applies one action by hand: it is started on the widget and updated once to the given progress,
// where 0 is the start and 1 the end, without going through runAction. A missing frame, action or
// widget makes this a no-op.
void ActionNode::easeToFrame(float duration, float progress, ActionFrame* from, ActionFrame* to) {
    if (!to) return;
    ge::ActionInterval* action = to->getAction(duration, from);
    ge::Node* node = getTargetNode();
    if (!action || !node) return;
    action->startWithTarget(node);
    action->update(progress);
}

// Seeks each kind on its own by finding the first frame at or after the time. With unit time 0.1,
// frames 0 and 10 and a time of 0.25, the frame at 1.0 is found and the progress is 0.25 / 1.0 =
// 0.25. Before the first frame, that frame's state applies; past the last frame nothing is applied
// and the widget keeps what it has.
bool ActionNode::updateActionToTime(float time) {
    for (const auto& list : _frameLists) {
        for (size_t i = 0; i < list.size(); ++i) {
            ActionFrame* frame = list.at(i);
            const float frameTime = static_cast<float>(frame->getFrameIndex()) * _unitTime;
            // The exact comparison holds for play's time 0 and a frame at index 0: both sides are
            // exactly 0 for a finite unit time.
            if (frameTime == time) {
                easeToFrame(1.0f, 1.0f, nullptr, frame);
                break;
            }
            if (frameTime > time) {
                if (i == 0) {
                    easeToFrame(1.0f, 1.0f, nullptr, frame);
                    break;
                }
                ActionFrame* previous = list.at(i - 1);
                const float duration = _unitTime * frameSpan(previous->getFrameIndex(), frame->getFrameIndex());
                const float previousTime = static_cast<float>(previous->getFrameIndex()) * _unitTime;
                // Keeps a zero or negative duration out of the division below.
                if (!(duration > 0.0f)) {
                    // Two frames at one index (or no unit time): the later frame holds.
                    easeToFrame(1.0f, 1.0f, nullptr, frame);
                    break;
                }
                // Puts the widget on the previous frame's state first, so that the blend started
                // next finds it there and does not begin from wherever the widget stood before the
                // seek.
                easeToFrame(duration, 1.0f, nullptr, previous);
                easeToFrame(duration, (time - previousTime) / duration, previous, frame);
                break;
            }
        }
    }
    return true;
}

// ============================================================= ActionObject

ActionObject::ActionObject() {
    // The scheduler is held by reference from here on, so the destructor can still unschedule.
    // Without a director it stays null, and play runs the actions with no check for their end.
    if (ge::Director* director = ge::Director::getInstance()) _scheduler = director->getScheduler();
}

ActionObject::~ActionObject() {
    // Without this the scheduler would go on calling a destroyed object.
    if (_scheduler) _scheduler->unschedule(GE_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
}

void ActionObject::setUnitTime(float unitTime) {
    _unitTime = unitTime;
    for (ActionNode* node : _actionNodeList) node->setUnitTime(_unitTime);
}

// The node takes over the object's unit time, which also builds its track; give it its frames and
// target first.
void ActionObject::addActionNode(ActionNode* node) {
    if (!node) return;
    _actionNodeList.pushBack(node);
    node->setUnitTime(_unitTime);
}

void ActionObject::removeActionNode(ActionNode* node) {
    if (!node) return;
    const ssize_t index = _actionNodeList.getIndex(node);
    if (index >= 0) _actionNodeList.erase(index);
}

// The unit time is read before the nodes, because each one gets it right after its own init, when
// frames and target exist and the track can be built.
void ActionObject::initWithDictionary(const rapidjson::Value& record, ge::Ref* root) {
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    setName(dh->getStringValue_json(record, "name", ""));
    setLoop(dh->getBooleanValue_json(record, "loop"));
    setUnitTime(dh->getFloatValue_json(record, "unittime"));
    float longest = 0.0f;
    const int count = dh->getArrayCount_json(record, "actionnodelist");
    for (int i = 0; i < count && !ge::LoadBudget::exceeded(); ++i) {
        auto* node = new (std::nothrow) ActionNode();
        if (!node) continue;
        node->autorelease();
        node->initWithDictionary(dh->getDictionaryFromArray_json(record, "actionnodelist", i), root);
        node->setUnitTime(_unitTime);
        _actionNodeList.pushBack(node);
        // Measures from each node's own first frame: frames 10 to 30 count as 20, so with a unit
        // time of 0.1 the total time is 2.0, not 3.0.
        longest = std::max(longest, frameSpan(node->getFirstFrameIndex(), node->getLastFrameIndex()));
    }
    _totalTime = _unitTime * longest;
}

void ActionObject::initWithBinary(StudioLoader* loader, const stExpStudioNode* record, ge::Ref* root) {
    if (!loader || !record) return;
    const stExpStudioNode* nodeList = nullptr;
    const stExpStudioNode* members = record->GetChildArray(loader);
    for (int i = 0; i < record->GetChildNum(); ++i) {
        const char* key = members[i].GetName(loader);
        const char* value = members[i].GetValue(loader);
        if (std::strcmp(key, "name") == 0) {
            setName(value);
        } else if (std::strcmp(key, "loop") == 0) {
            setLoop(textInt(value) == 1);
        } else if (std::strcmp(key, "unittime") == 0) {
            setUnitTime(textFloat(value));
        } else if (std::strcmp(key, "actionnodelist") == 0) {
            nodeList = members + i;
        }
    }
    // The nodes wait until all members are read, since the unit time may stand after the node list
    // in the file. Without a node list the total time keeps its former value.
    if (!nodeList) return;
    float longest = 0.0f;
    const stExpStudioNode* records = nodeList->GetChildArray(loader);
    for (int i = 0; i < nodeList->GetChildNum() && !ge::LoadBudget::exceeded(); ++i) {
        auto* node = new (std::nothrow) ActionNode();
        if (!node) continue;
        node->autorelease();
        node->initWithBinary(loader, records + i, root);
        node->setUnitTime(_unitTime);
        _actionNodeList.pushBack(node);
        longest = std::max(longest, frameSpan(node->getFirstFrameIndex(), node->getLastFrameIndex()));
    }
    _totalTime = _unitTime * longest;
}

// stop comes first, so a replay does not leave the old actions running. The seek to time 0 puts
// widgets on their first frames, because the tracks begin with the step towards the second frame.
// The callback of an earlier play is kept, which is how a looping animation calls it after each
// cycle.
void ActionObject::play() {
    stop();
    ++_requests;
    updateToFrameByTime(0.0f);
    for (ActionNode* node : _actionNodeList) node->playAction();
    _playing = true;
    if (_scheduler) {
        _scheduler->schedule(GE_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this, 0.0f,
                             ge::kRepeatForever, 0.0f, false);
    }
}

// The callback is stored after play, which is soon enough because the check that uses it runs
// later, from the scheduler. A null callback clears an earlier one.
void ActionObject::play(ge::CallFunc* callback) {
    play();
    _callback = callback;
}

void ActionObject::pause() { _playing = false; }

// Ends the run without calling the callback. The raised request count tells a
// simulationActionUpdate in progress that it has been overruled.
void ActionObject::stop() {
    ++_requests;
    for (ActionNode* node : _actionNodeList) node->stopAction();
    _playing = false;
    if (_scheduler) _scheduler->unschedule(GE_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
}

// Moves the widgets without touching the running actions or the playing flag.
void ActionObject::updateToFrameByTime(float time) {
    _currentTime = time;
    for (ActionNode* node : _actionNodeList) node->updateActionToTime(time);
}

void ActionObject::simulationActionUpdate(float) {
    for (ActionNode* node : _actionNodeList) {
        if (!node->isActionDone()) return;
    }
    // The callback may release this object (a script dropping its UI).
    ge::RefPtr<ActionObject> keep(this);
    // A local reference, because the callback may replace _callback by calling play with another
    // one while it is still executing.
    ge::RefPtr<ge::CallFunc> callback = _callback;
    // play raises the count by two and stop by one, so such a call inside the callback shows as a
    // difference: 2 after a first play, 3 once the callback has called stop.
    const unsigned requests = _requests;
    if (callback) callback->execute();
    // A play or stop the callback asked for stands.
    if (_requests != requests) return;
    // Asked after the callback, which may have changed the nodes or their tracks.
    const bool playable =
        std::any_of(_actionNodeList.begin(), _actionNodeList.end(), [](ActionNode* n) { return n->hasPlayableTrack(); });
    if (_loop && playable) {
        play();
    } else {
        _playing = false;
        if (_scheduler) _scheduler->unschedule(GE_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
    }
}

}  // namespace studio

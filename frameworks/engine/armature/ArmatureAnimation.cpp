/*
 * Drives one armature's movements on two parallel kinds of clock: the player's own, inherited from
 * ProcessBase, and a tween for each bone that has a track in the movement. play() starts both with
 * the same transition, length, loop and easing values and refills _tweens, the list that update,
 * pause, resume, stop and gotoAndPlay walk. When the player's clock reaches the end of a stage,
 * handleProgress picks the next stage, queues a movement event and, on completion, asks the
 * playlist for its next entry. Listeners are called at the end of update, after the tweens have
 * moved. Without animation data set beforehand, play calls are refused.
 */
#include "armature/ArmatureAnimation.h"

#include <cmath>

#include "armature/Armature.h"
#include "armature/Bone.h"
#include "armature/Tween.h"
#include "core/Log.h"

namespace studio {

// Gives null when init refuses. The result is autoreleased, so whoever wants to keep it has to
// retain it.
ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
    auto* animation = new ArmatureAnimation();
    if (!animation->init(armature)) {
        delete animation;
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

ArmatureAnimation::~ArmatureAnimation() = default;

bool ArmatureAnimation::init(Armature* armature) {
    _armature = armature;
    _tweens.clear();
    return true;
}

// Queued movement events hold a plain Armature pointer, so they are dropped here instead of being
// delivered after the armature has gone. With _armature and _currentMovement null, later calls to
// play and gotoAndPlay are refused with a log line.
void ArmatureAnimation::detachArmature() {
    for (Tween* tween : _tweens) tween->stop();
    _tweens.clear();
    _frameEventQueue.clear();
    _movementEventQueue.clear();
    _armature = nullptr;
    _currentMovement = nullptr;
    _playlistActive = false;
    ProcessBase::stop();
}

// The scale spreads down through nested armatures, because each child's player runs this same
// method on its own bones. Without an armature the value is still stored, and the next play takes
// it from _speedScale.
void ArmatureAnimation::setSpeedScale(float speedScale) {
    if (speedScale == _speedScale) return;
    _speedScale = speedScale;
    _timeScale = speedScale;
    if (!_armature) return;
    for (const auto& [name, bone] : _armature->getBoneDic()) {
        bone->getTween()->setTimeScale(speedScale);
        if (Armature* child = bone->getChildArmature(); child && child->getAnimation()) {
            child->getAnimation()->setSpeedScale(speedScale);
        }
    }
}

void ArmatureAnimation::play(const std::string& movementName, int transitionFrames, int loop) {
    MovementData* movement = _animationData ? _animationData->getMovement(movementName) : nullptr;
    if (!_armature) {
        ge::log("studio: the player's armature is gone; \"%s\" is not played", movementName.c_str());
        return;
    }
    if (!movement) {
        ge::log("studio: the armature has no movement named \"%s\"", movementName.c_str());
        return;
    }
    // The armature stays alive while its bones start moving (a key frame may
    // start movements of nested armatures, whose listeners run later).
    ge::RefPtr<Armature> armature(_armature);
    _currentMovement = movement;
    _durationFrames = movement->duration;
    _movementID = movementName;
    _timeScale = _speedScale;

    // Only -1 selects the movement's own transition, so 0 means no transition frames. For loop,
    // below, any negative value selects the movement's own setting.
    if (transitionFrames == -1) transitionFrames = movement->transitionFrames;
    const int tween = movement->tweenFrames != 0 ? movement->tweenFrames : _durationFrames;
    const int easing = movement->easing;
    if (loop < 0) loop = movement->loop ? 1 : 0;

    // A direct play ends a running playlist. When the playlist itself makes the call,
    // playNextInPlaylist sets the flag again afterwards.
    _playlistActive = false;
    ProcessBase::play(transitionFrames, tween, loop, easing);
    // A movement without duration has no stage to enter: handleProgress completes it directly,
    // with no Started event and even if a loop was asked for.
    if (_durationFrames == 0) {
        _loopState = SingleFrame;
    } else {
        _loopState = loop != 0 ? EnterLoop : EnterOnce;
        _tweenFrames = tween;
    }

    _tweens.clear();
    // Bones may change under a display change: walk a copy of the map.
    const ge::Map<std::string, Bone*> bones = _armature->getBoneDic();
    for (const auto& [name, bone] : bones) {
        MovementBoneData* track = movement->getMovementBoneData(bone->getName());
        Tween* boneTween = bone->getTween();
        if (track && !track->frames.empty()) {
            _tweens.pushBack(boneTween);
            // This writes into the animation record itself, not into a copy. The value comes from
            // the movement alone, so a repeated play writes the same number again.
            track->duration = static_cast<float>(_durationFrames);
            boneTween->play(track, transitionFrames, tween, loop, easing);
            boneTween->setTimeScale(_timeScale);
            if (Armature* child = bone->getChildArmature(); child && child->getAnimation()) {
                child->getAnimation()->setSpeedScale(_timeScale);
            }
        } else if (!bone->isIgnoreMovementBoneData()) {
            bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            boneTween->stop();
        }
    }
    // The weak reference is tested again, as the player may have been detached while the bones
    // were started.
    if (_armature) _armature->update(0.0f);
}

void ArmatureAnimation::playWithIndex(int index, int transitionFrames, int loop) {
    if (!_animationData || index < 0 || index >= static_cast<int>(_animationData->movementNames.size())) {
        ge::log("studio: the armature has no movement at index %d", index);
        return;
    }
    play(_animationData->movementNames[static_cast<size_t>(index)], transitionFrames, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& names, int transitionFrames, bool loop) {
    if (names.empty()) {
        ge::log("studio: a list of movements to play is empty");
        return;
    }
    // The whole list is checked before any state changes, so a refused list leaves the current
    // movement and the earlier playlist as they were.
    for (const std::string& name : names) {
        if (!_animationData || !_animationData->getMovement(name)) {
            ge::log("studio: the armature has no movement named \"%s\"", name.c_str());
            return;
        }
    }
    _playlist = names;
    _playlistLoops = loop;
    _playlistTransitionFrames = transitionFrames;
    _playlistActive = true;
    _playlistIndex = 0;
    playNextInPlaylist();
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& indexes, int transitionFrames, bool loop) {
    std::vector<std::string> names;
    names.reserve(indexes.size());
    for (int index : indexes) {
        if (!_animationData || index < 0 || index >= static_cast<int>(_animationData->movementNames.size())) {
            ge::log("studio: the armature has no movement at index %d", index);
            return;
        }
        names.push_back(_animationData->movementNames[static_cast<size_t>(index)]);
    }
    // An empty index list passes the loop untouched and is refused by playWithNames.
    playWithNames(names, transitionFrames, loop);
}

void ArmatureAnimation::playPlaylistEntry(size_t index) {
    // play() disarms the list; the entry is copied because a listener may
    // replace the list while the movement starts.
    const std::string name = _playlist[index];
    // Loop 0 is passed explicitly: a movement whose own setting is to loop would never complete,
    // and completion is what moves the list on.
    play(name, _playlistTransitionFrames, 0);
}

void ArmatureAnimation::playNextInPlaylist() {
    if (!_playlistActive || _playlist.empty()) return;
    if (_playlistLoops) {
        if (_playlistIndex >= _playlist.size()) _playlistIndex = 0;
        // _playlistIndex names the entry to play next and is advanced before the movement starts.
        // In a looping list of three, playing entry 2 stores 0; without looping it stores 3, and
        // the next call plays nothing.
        const size_t index = _playlistIndex;
        _playlistIndex = index + 1 >= _playlist.size() ? 0 : index + 1;
        playPlaylistEntry(index);
    } else if (_playlistIndex < _playlist.size()) {
        const size_t index = _playlistIndex++;
        playPlaylistEntry(index);
    }
    // play() has just cleared the flag; without setting it again the list would end after one
    // entry.
    _playlistActive = true;
}

void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    if (!_currentMovement || frameIndex < 0 || frameIndex >= _currentMovement->duration) {
        ge::log("Please ensure you have played a movement, and the frameIndex is in the range.");
        return;
    }
    // The old value is saved, not assumed false: a frame listener that seeks runs with suppression
    // already on, and it has to stay on until that listener returns.
    const bool suppressed = _suppressFrameEvents;
    _suppressFrameEvents = true;
    _playing = true;
    _complete = false;
    _paused = false;
    seekFrame(frameIndex);
    // A movement of one frame has nothing to seek through.
    _progress = _currentMovement->duration > 1
                    ? static_cast<float>(frameIndex) / static_cast<float>(_currentMovement->duration - 1)
                    : 0.0f;
    _frameTime = static_cast<float>(_stageFrames) * _progress;
    for (Tween* tween : _tweens) tween->gotoAndPlay(frameIndex);
    if (_armature) _armature->update(0.0f);
    _suppressFrameEvents = suppressed;
}

void ArmatureAnimation::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    // The pause has to follow the seek, because gotoAndPlay clears _paused.
    pause();
}

void ArmatureAnimation::pause() {
    for (Tween* tween : _tweens) tween->pause();
    ProcessBase::pause();
}

void ArmatureAnimation::resume() {
    for (Tween* tween : _tweens) tween->resume();
    ProcessBase::resume();
}

void ArmatureAnimation::stop() {
    for (Tween* tween : _tweens) tween->stop();
    // With the list empty, resume and update have no tweens to touch until the next play.
    _tweens.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::update(float dt) {
    ge::RefPtr<ArmatureAnimation> self(this);  // a listener may replace the armature's player
    ProcessBase::update(dt);
    // A listener or a nested play may change the list while it is walked.
    const ge::Vector<Tween*> tweens = _tweens;
    for (Tween* tween : tweens) tween->update(dt);
    deliverEvents();
}

void ArmatureAnimation::deliverEvents() {
    if (_frameEventQueue.empty() && _movementEventQueue.empty()) return;
    // A listener that removes the armature from its scene must not free it
    // while events are still being delivered.
    ge::RefPtr<Armature> keep(_armature);
    while (!_frameEventQueue.empty()) {
        // The event is taken out of the queue before its listener runs, so a listener may queue
        // more events or clear the queue through detachArmature. Events added to this queue
        // meanwhile are delivered in the same pass.
        QueuedFrameEvent event = std::move(_frameEventQueue.front());
        _frameEventQueue.pop_front();
        _suppressFrameEvents = true;
        if (_frameEventListener) {
            FrameEventListener listener = _frameEventListener;  // the listener may replace itself
            listener(event.bone.get(), event.eventName, event.keyFrameIndex, event.currentFrameIndex);
        }
        _suppressFrameEvents = false;
    }
    while (!_movementEventQueue.empty()) {
        QueuedMovementEvent event = std::move(_movementEventQueue.front());
        _movementEventQueue.pop_front();
        if (_movementEventListener) {
            MovementEventListener listener = _movementEventListener;
            listener(event.armature, event.type, event.movementName);
        }
    }
}

void ArmatureAnimation::handleProgress() {
    if (_progress < 1.0f) return;
    switch (_loopState) {
    case SingleFrame:
    case Once:
        _progress = 1.0f;
        _complete = true;
        _playing = false;
        // The event copies _movementID, so it has to be queued before the playlist starts its next
        // movement and overwrites the name.
        queueMovementEvent(_armature, Completed, _movementID);
        playNextInPlaylist();
        break;
    case EnterOnce:
        _loopState = Once;
        // Time beyond the transition is carried into the movement. With a 10-frame transition,
        // progress 1.2 and 20 tween frames, the frame time becomes 2 and the progress 0.1.
        _frameTime = (_progress - 1.0f) * static_cast<float>(_stageFrames);
        _progress = _tweenFrames > 0 ? _frameTime / static_cast<float>(_tweenFrames) : 1.0f;
        if (_progress >= 1.0f) break;  // completion comes with the next update
        _stageFrames = _tweenFrames;
        queueMovementEvent(_armature, Started, _movementID);
        break;
    case EnterLoop:
        _loopState = Looping;
        _progress = std::fmod(_progress, 1.0f);
        // The frame time is wrapped by the length of the stage just left, so this comes before
        // _stageFrames changes. The new length is at least 1, which keeps the loop stage from
        // having no frames.
        _frameTime = _stageFrames != 0 ? std::fmod(_frameTime, static_cast<float>(_stageFrames)) : 0.0f;
        _stageFrames = _tweenFrames > 1 ? _tweenFrames : 1;
        queueMovementEvent(_armature, Started, _movementID);
        break;
    default:
        // Looping arrives here at the end of each pass. The remainder is kept so that the loop
        // does not drift: 31.5 in a stage of 30 becomes 1.5.
        _frameTime = _stageFrames != 0 ? std::fmod(_frameTime, static_cast<float>(_stageFrames)) : 0.0f;
        queueMovementEvent(_armature, LoopCompleted, _movementID);
        break;
    }
}

void ArmatureAnimation::setAnimationData(AnimationData* data) {
    if (_animationData.get() != data) _animationData = data;
}

int ArmatureAnimation::getMovementCount() const { return _animationData ? _animationData->getMovementCount() : 0; }

// The name itself is kept after completion, so a later gotoAndPlay, which clears _complete, makes
// it visible again.
std::string ArmatureAnimation::getCurrentMovementID() const { return _complete ? std::string() : _movementID; }

void ArmatureAnimation::setMovementEventCallFunc(MovementEventListener listener) {
    _movementEventListener = std::move(listener);
}

void ArmatureAnimation::setFrameEventCallFunc(FrameEventListener listener) { _frameEventListener = std::move(listener); }

void ArmatureAnimation::queueMovementEvent(Armature* armature, MovementEventType type, const std::string& movementName) {
    // Without a listener nothing is stored, so one set later does not hear of earlier events.
    if (!_movementEventListener) return;
    _movementEventQueue.push_back(QueuedMovementEvent{armature, type, movementName});
}

void ArmatureAnimation::queueFrameEvent(Bone* bone, const std::string& eventName, int keyFrameIndex,
                                        int currentFrameIndex) {
    // The suppression flag is not looked at here; a caller that should respect it asks
    // isSuppressingFrameEvents first.
    if (!_frameEventListener) return;
    _frameEventQueue.push_back(QueuedFrameEvent{ge::RefPtr<Bone>(bone), eventName, keyFrameIndex, currentFrameIndex});
}

}  // namespace studio

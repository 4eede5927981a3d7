#include "studio-timeline/Timeline.h"

#include <algorithm>
#include <new>

#include "core/LoadBudget.h"
#include "scene/Node.h"

namespace studio::timeline {

Timeline* Timeline::create() {
    auto* timeline = new (std::nothrow) Timeline();
    if (timeline) timeline->autorelease();
    return timeline;
}

Timeline::~Timeline() {
    for (Frame* frame : _frames) {
        frame->setTimeline(nullptr);
        frame->setNode(nullptr);
    }
}

// A frame added within a load (read or cloned) is charged to it.
void Timeline::addFrame(Frame* frame) {
    if (!frame || !ge::LoadBudget::charge(ge::LoadBudget::Kind::KeyFrame)) return;
    _frames.pushBack(frame);
    frame->setTimeline(this);
    frame->setNode(_node.get());
    _framesChanged = true;
}

void Timeline::insertFrame(Frame* frame, int index) {
    if (!frame || !ge::LoadBudget::charge(ge::LoadBudget::Kind::KeyFrame)) return;
    const size_t at = index < 0 ? 0 : (static_cast<size_t>(index) > _frames.size() ? _frames.size() : index);
    _frames.insert(at, frame);
    frame->setTimeline(this);
    frame->setNode(_node.get());
    _framesChanged = true;
}

void Timeline::removeFrame(Frame* frame) {
    const ssize_t index = _frames.getIndex(frame);
    if (index < 0) return;
    if (_currentKeyFrame == frame) _currentKeyFrame = nullptr;
    frame->setTimeline(nullptr);
    frame->setNode(nullptr);
    _frames.erase(static_cast<size_t>(index));
    _framesChanged = true;
}

void Timeline::setNode(ge::Node* node) {
    _node = node;
    for (Frame* frame : _frames) frame->setNode(node);
}

Timeline* Timeline::clone() {
    Timeline* timeline = create();
    if (!timeline) return nullptr;
    timeline->_actionTag = _actionTag;
    for (Frame* frame : _frames) {
        if (ge::LoadBudget::exceeded()) break;
        timeline->addFrame(frame->clone());
    }
    return timeline;
}

void Timeline::gotoFrame(int frameIndex) {
    if (_frames.empty()) return;
    ge::RefPtr<Timeline> self(this);  // an event listener may let the timeline go
    if (_framesChanged) settleFrames();
    seekKeyFrame(frameIndex);
    apply(frameIndex);
}

void Timeline::stepToFrame(int frameIndex) {
    if (_frames.empty()) return;
    ge::RefPtr<Timeline> self(this);
    if (_framesChanged) settleFrames();
    advanceKeyFrame(frameIndex);
    apply(frameIndex);
}

// Frames added or moved since the last step go back in frame order (those
// at one number keep the order they were added in), and the walk resumes
// from where playback is: the next frame after the current key frame, or
// the first frame when playback is still below it.
void Timeline::settleFrames() {
    _framesChanged = false;
    const auto byNumber = [](const Frame* a, const Frame* b) { return a->getFrameIndex() < b->getFrameIndex(); };
    if (!std::is_sorted(_frames.begin(), _frames.end(), byNumber)) {
        std::stable_sort(_frames.begin(), _frames.end(), byNumber);
    }
    const size_t count = _frames.size();
    if (count == 0) return;
    const unsigned int position = static_cast<unsigned int>(_currentKeyFrameIndex);
    const ssize_t current = _currentKeyFrame ? _frames.getIndex(_currentKeyFrame) : -1;
    size_t next = 0;
    if (current >= 0) {
        next = position < _currentKeyFrame->getFrameIndex() ? static_cast<size_t>(current)
                                                            : static_cast<size_t>(current) + 1;
    } else {
        while (next < count && _frames.at(next)->getFrameIndex() <= position) ++next;
    }
    if (next >= count) next = 0;
    _toIndex = static_cast<int>(next);
    _fromIndex = current >= 0 ? static_cast<int>(current) : (next > 0 ? static_cast<int>(next) - 1 : 0);
    const unsigned int nextNumber = _frames.at(next)->getFrameIndex();
    _betweenDuration = nextNumber > position ? static_cast<int>(nextNumber - position) : 0;
}

void Timeline::apply(int frameIndex) {
    if (!_currentKeyFrame) return;
    const float percent = _betweenDuration != 0
                              ? static_cast<float>(static_cast<double>(frameIndex) - _currentKeyFrameIndex) /
                                    static_cast<float>(_betweenDuration)
                              : 0.0f;
    _currentKeyFrame->apply(percent);
}

void Timeline::enter(Frame* from, Frame* to, int frameIndex) {
    ge::RefPtr<Frame> hold(from);
    _currentKeyFrame = from;
    from->onEnter(to, frameIndex);
}

void Timeline::seekKeyFrame(int frameIndex) {
    const size_t count = _frames.size();
    if (count == 0) return;
    const unsigned int target = static_cast<unsigned int>(frameIndex);
    Frame* first = _frames.at(0);
    Frame* last = _frames.at(count - 1);
    Frame* from = nullptr;
    Frame* to = nullptr;
    bool enterAgain = false;
    if (target < first->getFrameIndex()) {
        enterAgain = static_cast<unsigned int>(_currentKeyFrameIndex) >= first->getFrameIndex();
        from = to = first;
        _currentKeyFrameIndex = 0;
        // Playback is below the first key frame: the next frame playing
        // forward reaches is the first one itself.
        _fromIndex = 0;
        _toIndex = 0;
        _betweenDuration = static_cast<int>(first->getFrameIndex());
    } else if (target >= last->getFrameIndex()) {
        from = to = last;
        _fromIndex = static_cast<int>(count - 1);
        _toIndex = 0;
        _currentKeyFrameIndex = static_cast<int>(last->getFrameIndex());
        _betweenDuration = 0;
    } else {
        // Frames in ascending order hold `target` in exactly one interval;
        // out of order, the search may find none and nothing is entered.
        long low = 0;
        long high = static_cast<long>(count) - 1;
        long found = -1;
        while (low <= high) {
            const long mid = (low + high) / 2;
            const unsigned int at = _frames.at(mid)->getFrameIndex();
            if (at <= target && target < _frames.at(mid + 1)->getFrameIndex()) {
                found = mid;
                break;
            }
            if (at > target) {
                high = mid - 1;
            } else {
                low = mid + 1;
            }
        }
        if (found < 0) return;
        _fromIndex = static_cast<int>(found);
        _toIndex = _fromIndex + 1;
        from = _frames.at(_fromIndex);
        to = _frames.at(_toIndex);
        if (found == 0) enterAgain = static_cast<unsigned int>(_currentKeyFrameIndex) < from->getFrameIndex();
        _currentKeyFrameIndex = static_cast<int>(from->getFrameIndex());
        _betweenDuration = static_cast<int>(to->getFrameIndex() - from->getFrameIndex());
    }
    if (dynamic_cast<const EventFrame*>(from)) {
        // An event belongs to its own frame: a jump plays only the frame it
        // lands on, so it raises the event only when it lands there (again
        // too: a loop or a combo that jumps back to it raises it again).
        _currentKeyFrame = from;
        if (from->getFrameIndex() == target) enter(from, to, frameIndex);
    } else if (enterAgain || from != _currentKeyFrame) {
        enter(from, to, frameIndex);
    }
}

void Timeline::advanceKeyFrame(int frameIndex) {
    if (_currentKeyFrame && static_cast<long long>(_currentKeyFrameIndex) <= frameIndex &&
        frameIndex < static_cast<long long>(_currentKeyFrameIndex) + _betweenDuration) {
        return;
    }
    // Behind the current key frame is not forward: walking on would wrap
    // round through the frames after it. It is a jump.
    if (_currentKeyFrame && frameIndex < _currentKeyFrameIndex) {
        seekKeyFrame(frameIndex);
        return;
    }
    const size_t count = _frames.size();
    if (count == 0) return;
    Frame* first = _frames.at(0);
    Frame* last = _frames.at(count - 1);
    Frame* from = nullptr;
    Frame* to = nullptr;
    if (static_cast<unsigned int>(frameIndex) < first->getFrameIndex()) {
        from = to = first;
        _currentKeyFrameIndex = 0;
        _fromIndex = 0;
        _toIndex = 0;  // as a jump below it: the first frame comes next
        _betweenDuration = static_cast<int>(first->getFrameIndex());
    } else {
        unsigned int target = static_cast<unsigned int>(frameIndex);
        if (target >= last->getFrameIndex()) {
            if (_currentKeyFrame && static_cast<unsigned int>(_currentKeyFrameIndex) >= last->getFrameIndex()) return;
            target = last->getFrameIndex();
        }
        // Walk forward from the frame after the current one, entering the
        // frames passed that ask for it. At most one lap: frames out of
        // order must not keep the walk going.
        bool stopped = false;
        for (size_t lap = 0; lap <= count && !stopped; ++lap) {
            if (static_cast<size_t>(_toIndex) >= _frames.size()) _toIndex = 0;
            _fromIndex = _toIndex;
            from = _frames.at(_fromIndex);
            if (!from) return;
            _currentKeyFrameIndex = static_cast<int>(from->getFrameIndex());
            _toIndex = static_cast<size_t>(_fromIndex) + 1 >= _frames.size() ? 0 : _fromIndex + 1;
            to = _frames.at(_toIndex);
            const unsigned int at = from->getFrameIndex();
            if (at == target || (at < target && target < to->getFrameIndex())) {
                stopped = true;
            } else if (from->isEnterWhenPassed()) {
                ge::RefPtr<Frame> hold(from);
                from->onEnter(to, static_cast<int>(at));
                // A listener may have changed the frames.
                if (_frames.getIndex(from) != _fromIndex) return;
            }
        }
        if (!stopped) return;
        if (static_cast<size_t>(_fromIndex) + 1 == _frames.size()) to = from;
        _betweenDuration = static_cast<int>(to->getFrameIndex() - from->getFrameIndex());
    }
    enter(from, to, frameIndex);
}

}  // namespace studio::timeline

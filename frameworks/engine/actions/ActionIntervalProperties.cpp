// The interval actions that change one property of their target.
#include <algorithm>
#include <cmath>

#include "actions/ActionInterval.h"
#include "core/Log.h"
#include "scene/Node.h"

namespace ge {

namespace {


// An angle folded into (-360, 360) and the short way from there to a goal.
float shortestTurn(float& start, float goal) {
    // The start is rewritten in place because the caller interpolates from it: a node at 730 is
    // measured from 10. The goal is used as given. From 350 to 10 the raw difference is -340,
    // which becomes 20, so the node turns on through 360 instead of nearly all the way back.
    start = std::fmod(start, 360.0f);
    float diff = goal - start;
    if (diff > 180.0f) diff -= 360.0f;
    if (diff < -180.0f) diff += 360.0f;
    return diff;
}

// The result is cut toward zero, not rounded: 0 to 255 at 0.5 gives 127. A falling change works
// the same way, 200 to 100 at 0.25 giving 175. The value stays between the two bytes as long as t
// is within 0 to 1.
uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    return static_cast<uint8_t>(static_cast<float>(from) + (static_cast<float>(to) - from) * t);
}

// The clamp comes before the cast because converting a float that does not fit the byte type is
// undefined in C++.
uint8_t clampByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

Vec2 xy(const Vec3& v) { return Vec2(v.x, v.y); }

}  // namespace


// --- MoveBy / MoveTo ---

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    // The 2D form stores a z of 0 and clears _is3D, which decides which setter update calls and
    // which overload clone and reverse go through.
    return createWith<MoveBy>([&](MoveBy* move) {
        const bool made = move->initWithDuration(duration, Vec3(delta.x, delta.y, 0.0f));
        move->_is3D = false;
        return made;
    });
}

MoveBy* MoveBy::create(float duration, const Vec3& delta) {
    return createWith<MoveBy>([&](MoveBy* move) {
        const bool made = move->initWithDuration(duration, delta);
        move->_is3D = true;
        return made;
    });
}

// Positions are not touched here. They are read when the action starts, so it can be created long
// before the node reaches the place it moves from.
bool MoveBy::initWithDuration(float duration, const Vec3& delta) {
    ActionInterval::initWithDuration(duration);
    _delta = delta;
    return true;
}

// The overload follows _is3D; passing the Vec3 of a 2D move would turn the copy into one that
// writes z as well.
MoveBy* MoveBy::clone() const { return _is3D ? create(_duration, _delta) : create(_duration, xy(_delta)); }

// The reverse is relative too: it takes the offset back from wherever the target stands when it
// starts, not from a recorded end position.
MoveBy* MoveBy::reverse() const { return _is3D ? create(_duration, -_delta) : create(_duration, -xy(_delta)); }

// Both positions begin equal, so the first update sees outside movement only if the node was moved
// after this call. MoveTo builds on this method and needs a fresh _startPosition from it.
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startPosition = target->getPosition3D();
    _previousPosition = _startPosition;
}

void MoveBy::update(float time) {
    if (!_target) return;
    // Moves made by others since the last step shift our start as well.
    Vec3 current = _target->getPosition3D();
    // The gap between where the node is and where this action last put it is movement from
    // elsewhere. Adding it lets several moves share one node: with a start of 0 and a delta of
    // 100, if another action adds 5 after time 0.5, the node is at 55, the start becomes 5 and
    // time 0.6 gives 65.
    _startPosition += current - _previousPosition;
    Vec3 position = _startPosition + _delta * time;
    if (_is3D) {
        _target->setPosition3D(position);
    } else {
        // The 2D setter gets no z, so the z just read from the node is recorded in place of the
        // computed one. The next step then sees just the z changes made in between.
        _target->setPosition(xy(position));
        position.z = current.z;
    }
    // This must be the value just written. With the old one left in place, the next update would
    // take this action's own step for outside movement and count it twice.
    _previousPosition = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return createWith<MoveTo>([&](MoveTo* move) {
        // The zero offset holds the place until startWithTarget, since the real one depends on
        // where the node is by then. The goal stays in _endPosition, which clone and each new
        // start read.
        const bool made = move->initWithDuration(duration, Vec3());
        move->_endPosition = Vec3(position.x, position.y, 0.0f);
        return made;
    });
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    return createWith<MoveTo>([&](MoveTo* move) {
        const bool made = move->initWithDuration(duration, Vec3());
        move->_endPosition = position;
        move->_is3D = true;
        return made;
    });
}

MoveTo* MoveTo::clone() const {
    return _is3D ? create(_duration, _endPosition) : create(_duration, xy(_endPosition));
}

MoveTo* MoveTo::reverse() const {
    // A goal alone does not tell where the node came from, so there is nothing to build. Callers
    // that reverse an action they did not choose have to check for null.
    log("ge: MoveTo::reverse: an absolute move cannot be reversed");
    return nullptr;
}

void MoveTo::startWithTarget(Node* target) {
    // The relative start runs first because it fills _startPosition. From 30 to a goal of 100 the
    // offset is 70, and from then on the move is a relative one, so outside movement shifts the
    // landing point as well.
    MoveBy::startWithTarget(target);
    if (!target) return;
    _delta = _endPosition - _startPosition;
    // A 2D goal carries a z of 0, so for a node at z 5 the subtraction gives -5. Dropping it keeps
    // the node's depth out of the move.
    if (!_is3D) _delta.z = 0.0f;
}

// --- JumpBy / JumpTo ---

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    return createWith<JumpBy>(&JumpBy::initWithDuration, duration, delta, height, jumps);
}

bool JumpBy::initWithDuration(float duration, const Vec2& delta, float height, int jumps) {
    ActionInterval::initWithDuration(duration);
    _delta = delta;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const { return create(_duration, _delta, _height, _jumps); }
// Only the offset changes sign. The height is kept, so the way back hops in the same direction as
// the way out.
JumpBy* JumpBy::reverse() const { return create(_duration, -_delta, _height, _jumps); }

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startPosition = target->getPosition();
    _previousPosition = _startPosition;
}

void JumpBy::update(float time) {
    if (!_target) return;
    // Each hop is a parabola of the given height over its share of the time.
    float hop = std::fmod(time * static_cast<float>(_jumps), 1.0f);
    // The factor 4 makes the parabola peak at exactly the height when hop is 0.5. For a height of
    // 40 and 2 jumps, time 0.25 gives a rise of 40; at time 1 hop wraps to 0 and just _delta.y is
    // left. With 0 jumps hop stays 0 and the path is a straight line.
    float y = _height * 4.0f * hop * (1.0f - hop) + _delta.y * time;
    float x = _delta.x * time;
    Vec2 current = _target->getPosition();
    // Outside movement is added to the start before the offset is applied, as in MoveBy::update,
    // so a jump can run along with other moves.
    _startPosition += current - _previousPosition;
    Vec2 position = _startPosition + Vec2(x, y);
    _target->setPosition(position);
    _previousPosition = position;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    return createWith<JumpTo>([&](JumpTo* jump) {
        const bool made = jump->initWithDuration(duration, Vec2(), height, jumps);
        jump->_endPosition = position;
        return made;
    });
}

JumpTo* JumpTo::clone() const { return create(_duration, _endPosition, _height, _jumps); }

JumpTo* JumpTo::reverse() const {
    log("ge: JumpTo::reverse: an absolute jump cannot be reversed");
    return nullptr;
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // This replaces the zero offset given at creation. At time 1 the node then lands on
    // _endPosition, provided nothing else moved it on the way.
    if (target) _delta = _endPosition - _startPosition;
}

// --- BezierBy / BezierTo ---

namespace {

// The four weights sum to 1; at t 0.5 they are 1/8, 3/8, 3/8 and 1/8. At 0 only a counts and at 1
// only d, so the curve meets both ends exactly. The callers pass 0 for a because their points are
// relative to the start.
float cubicBezier(float a, float b, float c, float d, float t) {
    float u = 1.0f - t;
    return u * u * u * a + 3.0f * t * u * u * b + 3.0f * t * t * u * c + t * t * t * d;
}

}  // namespace

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    return createWith<BezierBy>(&BezierBy::initWithDuration, duration, config);
}

bool BezierBy::initWithDuration(float duration, const BezierConfig& config) {
    ActionInterval::initWithDuration(duration);
    _config = config;
    return true;
}

BezierBy* BezierBy::clone() const { return create(_duration, _config); }

BezierBy* BezierBy::reverse() const {
    // The same curve walked from its end, relative to that end.
    BezierConfig back;
    // For an end of (100, 0) and control points (20, 50) and (80, 50), the way back ends at (-100,
    // 0) with control points (-20, 50) and (-80, 50). They swap places because the one next to the
    // old end is now met first.
    back.endPosition = -_config.endPosition;
    back.controlPoint_1 = _config.controlPoint_2 - _config.endPosition;
    back.controlPoint_2 = _config.controlPoint_1 - _config.endPosition;
    return create(_duration, back);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startPosition = target->getPosition();
    _previousPosition = _startPosition;
}

void BezierBy::update(float time) {
    if (!_target) return;
    const BezierConfig& c = _config;
    float x = cubicBezier(0.0f, c.controlPoint_1.x, c.controlPoint_2.x, c.endPosition.x, time);
    float y = cubicBezier(0.0f, c.controlPoint_1.y, c.controlPoint_2.y, c.endPosition.y, time);
    Vec2 current = _target->getPosition();
    // The curve gives offsets from the start, so the start can take in outside movement before
    // they are added.
    _startPosition += current - _previousPosition;
    Vec2 position = _startPosition + Vec2(x, y);
    _target->setPosition(position);
    _previousPosition = position;
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return createWith<BezierTo>([&](BezierTo* bezier) {
        const bool made = bezier->initWithDuration(duration, config);
        // The absolute points are kept apart from _config, which each start overwrites with
        // relative ones. Clone reads _toConfig, so a copy made from a running action still gets
        // absolute points.
        bezier->_toConfig = config;
        return made;
    });
}

BezierTo* BezierTo::clone() const { return create(_duration, _toConfig); }

BezierTo* BezierTo::reverse() const {
    log("ge: BezierTo::reverse: an absolute curve cannot be reversed");
    return nullptr;
}

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    if (!target) return;
    // Reading from _toConfig keeps a second start from subtracting twice. An end at x 300 is 200
    // away from a start at 100; started again from 250, it is 50 away.
    _config.controlPoint_1 = _toConfig.controlPoint_1 - _startPosition;
    _config.controlPoint_2 = _toConfig.controlPoint_2 - _startPosition;
    _config.endPosition = _toConfig.endPosition - _startPosition;
}

// --- ScaleTo / ScaleBy ---

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale, scale); }
// The z scale is a goal here as well: it is animated to 1, whatever the node had before.
ScaleTo* ScaleTo::create(float duration, float sx, float sy) { return create(duration, sx, sy, 1.0f); }

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz) {
    return createWith<ScaleTo>(&ScaleTo::initWithDuration, duration, sx, sy, sz);
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz) {
    ActionInterval::initWithDuration(duration);
    _end = Vec3(sx, sy, sz);
    return true;
}

ScaleTo* ScaleTo::clone() const { return create(_duration, _end.x, _end.y, _end.z); }

ScaleTo* ScaleTo::reverse() const {
    log("ge: ScaleTo::reverse: an absolute scale cannot be reversed");
    return nullptr;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _start = Vec3(target->getScaleX(), target->getScaleY(), target->getScaleZ());
    _delta = _end - _start;
}

// Each step writes a value worked out from the recorded start and does not read the node back. A
// scale set by someone else during the run is therefore overwritten, unlike a position during a
// move.
void ScaleTo::update(float time) {
    if (!_target) return;
    _target->setScaleX(_start.x + _delta.x * time);
    _target->setScaleY(_start.y + _delta.y * time);
    _target->setScaleZ(_start.z + _delta.z * time);
}

ScaleBy* ScaleBy::create(float duration, float scale) { return create(duration, scale, scale, scale); }
// As a factor, the z of 1 leaves the node's z scale as it was, where the same overload of ScaleTo
// would drive it to 1.
ScaleBy* ScaleBy::create(float duration, float sx, float sy) { return create(duration, sx, sy, 1.0f); }

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz) {
    return createWith<ScaleBy>(&ScaleBy::initWithDuration, duration, sx, sy, sz);
}

ScaleBy* ScaleBy::clone() const { return create(_duration, _end.x, _end.y, _end.z); }

ScaleBy* ScaleBy::reverse() const {
    // One zero axis is enough to refuse, as its inverse would be infinite and the original scale
    // cannot be recovered from 0. Otherwise a factor of 4 is undone by 0.25.
    if (_end.x == 0.0f || _end.y == 0.0f || _end.z == 0.0f) {
        log("ge: ScaleBy::reverse: a scale by 0 cannot be reversed");
        return nullptr;
    }
    return create(_duration, 1.0f / _end.x, 1.0f / _end.y, 1.0f / _end.z);
}

void ScaleBy::startWithTarget(Node* target) {
    // The start of ScaleTo is passed over because it would take _end for a goal. Here _end holds
    // factors: a start of 2 and a factor of 3 aim at 6, so the delta is 4, which ScaleTo::update
    // can apply unchanged.
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _start = Vec3(target->getScaleX(), target->getScaleY(), target->getScaleZ());
    _delta = Vec3(_start.x * _end.x, _start.y * _end.y, _start.z * _end.z) - _start;
}

// --- RotateTo / RotateBy ---

RotateTo* RotateTo::create(float duration, float angle) { return create(duration, angle, angle); }

RotateTo* RotateTo::create(float duration, float angleX, float angleY) {
    return createWith<RotateTo>(&RotateTo::initWithDuration, duration, Vec3(angleX, angleY, 0.0f), false);
}

RotateTo* RotateTo::create(float duration, const Vec3& angle3D) {
    return createWith<RotateTo>(&RotateTo::initWithDuration, duration, angle3D, true);
}

bool RotateTo::initWithDuration(float duration, const Vec3& angles, bool is3D) {
    ActionInterval::initWithDuration(duration);
    _dst = angles;
    _is3D = is3D;
    return true;
}

RotateTo* RotateTo::clone() const { return _is3D ? create(_duration, _dst) : create(_duration, _dst.x, _dst.y); }

RotateTo* RotateTo::reverse() const {
    log("ge: RotateTo::reverse: an absolute rotation cannot be reversed");
    return nullptr;
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    if (_is3D) {
        _start = target->getRotation3D();
        _diff.z = shortestTurn(_start.z, _dst.z);
    } else {
        // A 2D rotation lives in the x and y members, one for each rotation skew of the node. The
        // z members are set to 0 and update leaves them out.
        _start = Vec3(target->getRotationSkewX(), target->getRotationSkewY(), 0.0f);
        _diff.z = 0.0f;
    }
    // The call changes _start too, so update begins from the folded angle: a node at 370 bound for
    // 20 starts at 10 and turns by 10.
    _diff.x = shortestTurn(_start.x, _dst.x);
    _diff.y = shortestTurn(_start.y, _dst.y);
}

void RotateTo::update(float time) {
    if (!_target) return;
    if (_is3D) {
        _target->setRotation3D(_start + _diff * time);
    } else {
        _target->setRotationSkewX(_start.x + _diff.x * time);
        _target->setRotationSkewY(_start.y + _diff.y * time);
    }
}

RotateBy* RotateBy::create(float duration, float deltaAngle) { return create(duration, deltaAngle, deltaAngle); }

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY) {
    return createWith<RotateBy>(&RotateBy::initWithDuration, duration, Vec3(deltaAngleX, deltaAngleY, 0.0f), false);
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    return createWith<RotateBy>(&RotateBy::initWithDuration, duration, deltaAngle3D, true);
}

bool RotateBy::initWithDuration(float duration, const Vec3& angles, bool is3D) {
    ActionInterval::initWithDuration(duration);
    // The angles are kept as given, without folding, so a delta of 720 makes two full turns.
    _delta = angles;
    _is3D = is3D;
    return true;
}

RotateBy* RotateBy::clone() const { return _is3D ? create(_duration, _delta) : create(_duration, _delta.x, _delta.y); }

RotateBy* RotateBy::reverse() const {
    // The flag travels with the overload, so undoing a 2D turn does not go through setRotation3D.
    return _is3D ? create(_duration, -_delta) : create(_duration, -_delta.x, -_delta.y);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _start = _is3D ? target->getRotation3D() : Vec3(target->getRotationSkewX(), target->getRotationSkewY(), 0.0f);
}

void RotateBy::update(float time) {
    if (!_target) return;
    if (_is3D) {
        _target->setRotation3D(_start + _delta * time);
    } else {
        _target->setRotationSkewX(_start.x + _delta.x * time);
        _target->setRotationSkewY(_start.y + _delta.y * time);
    }
}

// --- SkewTo / SkewBy ---

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    return createWith<SkewTo>(&SkewTo::initWithDuration, duration, skewX, skewY);
}

bool SkewTo::initWithDuration(float duration, float skewX, float skewY) {
    ActionInterval::initWithDuration(duration);
    _end = Vec2(skewX, skewY);
    return true;
}

SkewTo* SkewTo::clone() const { return create(_duration, _end.x, _end.y); }

SkewTo* SkewTo::reverse() const {
    log("ge: SkewTo::reverse: an absolute skew cannot be reversed");
    return nullptr;
}

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _start = Vec2(target->getSkewX(), target->getSkewY());
    // No shorter way is looked for, unlike in RotateTo: a skew from -170 to 170 runs through 0 and
    // covers 340.
    _delta = _end - _start;
}

void SkewTo::update(float time) {
    if (!_target) return;
    _target->setSkewX(_start.x + _delta.x * time);
    _target->setSkewY(_start.y + _delta.y * time);
}

SkewBy* SkewBy::create(float duration, float deltaSkewX, float deltaSkewY) {
    return createWith<SkewBy>(&SkewBy::initWithDuration, duration, deltaSkewX, deltaSkewY);
}

SkewBy* SkewBy::clone() const { return create(_duration, _end.x, _end.y); }
SkewBy* SkewBy::reverse() const { return create(_duration, -_end.x, -_end.y); }

void SkewBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _start = Vec2(target->getSkewX(), target->getSkewY());
    // Here _end is the change itself, not a goal, so it is copied without subtracting the start.
    // That lets SkewTo::update serve both actions.
    _delta = _end;
}

// --- ResizeTo / ResizeBy ---

ResizeTo* ResizeTo::create(float duration, const Size& size) {
    return createWith<ResizeTo>(&ResizeTo::initWithDuration, duration, size);
}

bool ResizeTo::initWithDuration(float duration, const Size& size) {
    ActionInterval::initWithDuration(duration);
    _end = size;
    return true;
}

ResizeTo* ResizeTo::clone() const { return create(_duration, _end); }

ResizeTo* ResizeTo::reverse() const {
    log("ge: ResizeTo::reverse: an absolute size cannot be reversed");
    return nullptr;
}

void ResizeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _start = target->getContentSize();
    // The members may be negative, as this is a difference and not a size. A width going from 200
    // to 50 has a delta of -150 and stands at 125 at time 0.5.
    _delta = Size(_end.width - _start.width, _end.height - _start.height);
}

void ResizeTo::update(float time) {
    if (!_target) return;
    _target->setContentSize(Size(_start.width + _delta.width * time, _start.height + _delta.height * time));
}

ResizeBy* ResizeBy::create(float duration, const Size& delta) {
    return createWith<ResizeBy>(&ResizeBy::initWithDuration, duration, delta);
}

ResizeBy* ResizeBy::clone() const { return create(_duration, _end); }
// The negated size is a change as well: a width of 100 grown by 50 is brought back from 150 to
// 100.
ResizeBy* ResizeBy::reverse() const { return create(_duration, Size(-_end.width, -_end.height)); }

void ResizeBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _start = target->getContentSize();
    // The change is taken over as it is; the start of ResizeTo would have subtracted the current
    // size from it.
    _delta = _end;
}

// --- Blink ---

Blink* Blink::create(float duration, int blinks) {
    return createWith<Blink>([&](Blink* blink) {
        const bool made = blink->initWithDuration(duration);
        blink->_times = blinks;
        return made;
    });
}

Blink* Blink::clone() const { return create(_duration, _times); }
// The pattern is not mirrored: the reverse also begins each blink hidden.
Blink* Blink::reverse() const { return create(_duration, _times); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // A run can be cut short in a hidden half, so stop needs the visibility the node had before
    // the first blink.
    if (target) _originalVisible = target->isVisible();
}

void Blink::stop() {
    // This goes ahead of the base stop because it works through _target.
    if (_target) _target->setVisible(_originalVisible);
    ActionInterval::stop();
}

void Blink::update(float time) {
    // A count of 0 would divide by zero below. Once the action is done the node is left alone, and
    // stop settles its visibility.
    if (!_target || _times <= 0 || isDone()) return;
    // Hidden in the first half of each blink, shown in the second.
    float slice = 1.0f / static_cast<float>(_times);
    // With 4 blinks a slice is 0.25 long. Time 0.3 has a phase of 0.05, under the half of 0.125,
    // so the node is hidden; time 0.4 has a phase of 0.15 and shows it.
    float phase = std::fmod(time, slice);
    _target->setVisible(phase > slice / 2.0f);
}

// --- FadeTo / FadeIn / FadeOut ---

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return createWith<FadeTo>(&FadeTo::initWithDuration, duration, opacity);
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const { return create(_duration, _toOpacity); }

FadeTo* FadeTo::reverse() const {
    log("ge: FadeTo::reverse: an absolute fade cannot be reversed");
    return nullptr;
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Besides feeding update, this is the opacity a linked reverse fade later asks for through
    // getFromOpacity.
    if (target) _fromOpacity = target->getOpacity();
}

void FadeTo::update(float time) {
    if (_target) _target->setOpacity(lerpByte(_fromOpacity, _toOpacity, time));
}

FadeIn::~FadeIn() = default;

FadeIn* FadeIn::create(float duration) {
    return createWith<FadeIn>(&FadeIn::initWithDuration, duration, 255);
}

void FadeIn::setReverseAction(FadeTo* action) { _reverseAction = action; }

// Just the duration is handed on; a link made with setReverseAction does not pass to the copy.
FadeIn* FadeIn::clone() const { return create(_duration); }

FadeTo* FadeIn::reverse() const {
    FadeOut* back = FadeOut::create(_duration);
    // The reverse gets a link to this action instead of an opacity, because that opacity is known
    // only once this action has started. The cast is needed since reverse is const and the link
    // takes a non-const pointer.
    back->setReverseAction(const_cast<FadeIn*>(this));
    return back;
}

void FadeIn::startWithTarget(Node* target) {
    // The base start records _fromOpacity, then the goal is chosen anew on each start. If the
    // linked fade out began at 128, this one ends at 128 and not at 255, so the linked action has
    // to have started earlier.
    FadeTo::startWithTarget(target);
    // As the reverse of a fade out, come back to where that one began.
    _toOpacity = _reverseAction ? _reverseAction->getFromOpacity() : 255;
}

FadeOut::~FadeOut() = default;

FadeOut* FadeOut::create(float duration) {
    return createWith<FadeOut>(&FadeOut::initWithDuration, duration, 0);
}

void FadeOut::setReverseAction(FadeTo* action) { _reverseAction = action; }

FadeOut* FadeOut::clone() const { return create(_duration); }

FadeTo* FadeOut::reverse() const {
    FadeIn* back = FadeIn::create(_duration);
    // The same link the other way round: the fade out returns to the opacity at which this fade in
    // began.
    back->setReverseAction(const_cast<FadeOut*>(this));
    return back;
}

void FadeOut::startWithTarget(Node* target) {
    FadeTo::startWithTarget(target);
    // Without a link the fade ends at 0; linked to a fade in that began at 40, it ends at 40.
    _toOpacity = _reverseAction ? _reverseAction->getFromOpacity() : 0;
}

// --- TintTo / TintBy ---

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return create(duration, Color3B(red, green, blue));
}

TintTo* TintTo::create(float duration, const Color3B& color) {
    return createWith<TintTo>([&](TintTo* tint) {
        const bool made = tint->initWithDuration(duration);
        tint->_to = color;
        return made;
    });
}

TintTo* TintTo::clone() const { return create(_duration, _to); }

TintTo* TintTo::reverse() const {
    log("ge: TintTo::reverse: an absolute tint cannot be reversed");
    return nullptr;
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read on each start, so a repeated run sets out from the colour the node has by then.
    if (target) _from = target->getColor();
}

void TintTo::update(float time) {
    if (!_target) return;
    _target->setColor(Color3B(lerpByte(_from.r, _to.r, time), lerpByte(_from.g, _to.g, time),
                              lerpByte(_from.b, _to.b, time)));
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    return createWith<TintBy>([&](TintBy* tint) {
        const bool made = tint->initWithDuration(duration);
        // The changes are signed 16-bit values because a channel may fall or rise by its full 255,
        // which a colour byte cannot express.
        tint->_deltaR = deltaRed;
        tint->_deltaG = deltaGreen;
        tint->_deltaB = deltaBlue;
        return made;
    });
}

TintBy* TintBy::clone() const { return create(_duration, _deltaR, _deltaG, _deltaB); }

TintBy* TintBy::reverse() const {
    // Negating an int16_t gives an int in C++, hence the casts back.
    return create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                  static_cast<int16_t>(-_deltaB));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    const Color3B& color = target->getColor();
    _fromR = color.r;
    _fromG = color.g;
    _fromB = color.b;
}

void TintBy::update(float time) {
    // Each step adds to the recorded start and not to the clamped colour, so no rounding builds
    // up. A channel at 200 with a change of 100 is at 250 at time 0.5 and would reach 300 at time
    // 1, where it is held at 255.
    if (!_target) return;
    // Channels stop at 0 and 255 rather than wrapping around.
    _target->setColor(Color3B(clampByte(_fromR + _deltaR * time), clampByte(_fromG + _deltaG * time),
                              clampByte(_fromB + _deltaB * time)));
}

}  // namespace ge

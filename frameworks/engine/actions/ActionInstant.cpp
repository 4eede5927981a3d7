#include "actions/ActionInstant.h"

#include "core/Log.h"
#include "scene/Node.h"
#include "scene/Sprite.h"

namespace ge {

namespace {

template <typename T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

}  // namespace

void ActionInstant::step(float dt) { update(1.0f); }

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float time) {
    if (_target) _target->setVisible(true);
}
Show* Show::clone() const { return create(); }
ActionInstant* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float time) {
    if (_target) _target->setVisible(false);
}
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float time) {
    if (_target) _target->setVisible(!_target->isVisible());
}
ToggleVisibility* ToggleVisibility::clone() const { return create(); }
ToggleVisibility* ToggleVisibility::reverse() const { return create(); }

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* action = new RemoveSelf();
    action->_cleanup = cleanup;
    return autoreleased(action);
}
void RemoveSelf::update(float time) {
    if (_target) _target->removeFromParentAndCleanup(_cleanup);
}
RemoveSelf* RemoveSelf::clone() const { return create(_cleanup); }
RemoveSelf* RemoveSelf::reverse() const { return create(_cleanup); }

Place* Place::create(const Vec2& position) {
    auto* action = new Place();
    action->_position = position;
    return autoreleased(action);
}
void Place::update(float time) {
    if (_target) _target->setPosition(_position);
}
Place* Place::clone() const { return create(_position); }
Place* Place::reverse() const { return create(_position); }

namespace {

Sprite* spriteTarget(Node* target, const char* who) {
    if (!target) return nullptr;
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (!sprite) log("ge: %s: the target is not a sprite", who);
    return sprite;
}

}  // namespace

FlipX* FlipX::create(bool flipX) {
    auto* action = new FlipX();
    action->_flipX = flipX;
    return autoreleased(action);
}
void FlipX::update(float time) {
    if (Sprite* sprite = spriteTarget(_target, "FlipX")) sprite->setFlippedX(_flipX);
}
FlipX* FlipX::clone() const { return create(_flipX); }
FlipX* FlipX::reverse() const { return create(!_flipX); }

FlipY* FlipY::create(bool flipY) {
    auto* action = new FlipY();
    action->_flipY = flipY;
    return autoreleased(action);
}
void FlipY::update(float time) {
    if (Sprite* sprite = spriteTarget(_target, "FlipY")) sprite->setFlippedY(_flipY);
}
FlipY* FlipY::clone() const { return create(_flipY); }
FlipY* FlipY::reverse() const { return create(!_flipY); }

CallFunc* CallFunc::create(const std::function<void()>& func) {
    auto* action = new CallFunc();
    action->_function = func;
    return autoreleased(action);
}

CallFunc* CallFunc::create(Ref* selectorTarget, SEL_CallFunc selector) {
    auto* action = new CallFunc();
    action->setTargetCallback(selectorTarget);
    action->_selector = selector;
    return autoreleased(action);
}

CallFunc::~CallFunc() {
    if (_selectorTarget) _selectorTarget->release();
}

void CallFunc::setTargetCallback(Ref* selectorTarget) {
    if (selectorTarget == _selectorTarget) return;
    if (selectorTarget) selectorTarget->retain();
    if (_selectorTarget) _selectorTarget->release();
    _selectorTarget = selectorTarget;
}

void CallFunc::execute() {
    if (_selectorTarget && _selector) {
        (_selectorTarget->*_selector)();
    } else if (_function) {
        _function();
    }
}

void CallFunc::update(float time) { execute(); }

CallFunc* CallFunc::clone() const {
    auto* copy = new CallFunc();
    copy->_function = _function;
    copy->setTargetCallback(_selectorTarget);
    copy->_selector = _selector;
    return autoreleased(copy);
}

CallFunc* CallFunc::reverse() const { return clone(); }

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func) {
    auto* action = new CallFuncN();
    action->_functionN = func;
    return autoreleased(action);
}

void CallFuncN::execute() {
    if (_functionN) _functionN(_target);
}

CallFuncN* CallFuncN::clone() const { return create(_functionN); }

}  // namespace ge

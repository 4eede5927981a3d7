/*
 * Does one thing to a node, such as showing, placing or removing it, or calls a function, all
 * within a single step. ActionInstant::step turns the step into update(1), and the concrete
 * action's update does the work; the node actions do nothing when _target is null. The clone
 * methods pass on the stored settings. A reverse is the opposite action for Show, Hide and the
 * flips, and an equal action for the others.
 */
#include "actions/ActionInstant.h"

#include "core/Log.h"
#include "scene/Node.h"
#include "scene/Sprite.h"

namespace ge {

// dt is ignored, and no earlier call is remembered: a second step does the work again, which for
// ToggleVisibility would undo the first.
void ActionInstant::step(float dt) { update(1.0f); }

Show* Show::create() { return createWith<Show>(); }
void Show::update(float time) {
    if (_target) _target->setVisible(true);
}
Show* Show::clone() const { return create(); }
ActionInstant* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return createWith<Hide>(); }
void Hide::update(float time) {
    if (_target) _target->setVisible(false);
}
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return createWith<ToggleVisibility>(); }
void ToggleVisibility::update(float time) {
    if (_target) _target->setVisible(!_target->isVisible());
}
ToggleVisibility* ToggleVisibility::clone() const { return create(); }
ToggleVisibility* ToggleVisibility::reverse() const { return create(); }

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return createWith<RemoveSelf>([&](RemoveSelf* action) {
        action->_cleanup = cleanup;
        return true;
    });
}
void RemoveSelf::update(float time) {
    if (_target) _target->removeFromParentAndCleanup(_cleanup);
}
RemoveSelf* RemoveSelf::clone() const { return create(_cleanup); }
// The reverse does not put the node back; it removes it as well.
RemoveSelf* RemoveSelf::reverse() const { return create(_cleanup); }

Place* Place::create(const Vec2& position) {
    return createWith<Place>([&](Place* action) {
        action->_position = position;
        return true;
    });
}
void Place::update(float time) {
    if (_target) _target->setPosition(_position);
}
Place* Place::clone() const { return create(_position); }
// The previous position is not recorded, so the reverse places the node at the same point.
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
    return createWith<FlipX>([&](FlipX* action) {
        action->_flipX = flipX;
        return true;
    });
}
void FlipX::update(float time) {
    if (Sprite* sprite = spriteTarget(_target, "FlipX")) sprite->setFlippedX(_flipX);
}
FlipX* FlipX::clone() const { return create(_flipX); }
// Gives the opposite flag, not the state before the action: after FlipX(true) on a sprite that was
// already flipped, the reverse leaves it unflipped.
FlipX* FlipX::reverse() const { return create(!_flipX); }

FlipY* FlipY::create(bool flipY) {
    return createWith<FlipY>([&](FlipY* action) {
        action->_flipY = flipY;
        return true;
    });
}
void FlipY::update(float time) {
    if (Sprite* sprite = spriteTarget(_target, "FlipY")) sprite->setFlippedY(_flipY);
}
FlipY* FlipY::clone() const { return create(_flipY); }
FlipY* FlipY::reverse() const { return create(!_flipY); }

CallFunc* CallFunc::create(const std::function<void()>& func) {
    return createWith<CallFunc>([&](CallFunc* action) {
        action->_function = func;
        return true;
    });
}

CallFunc* CallFunc::create(Ref* selectorTarget, SEL_CallFunc selector) {
    return createWith<CallFunc>([&](CallFunc* action) {
        action->setTargetCallback(selectorTarget);
        action->_selector = selector;
        return true;
    });
}

CallFunc::~CallFunc() = default;

void CallFunc::setTargetCallback(Ref* selectorTarget) { _selectorTarget = selectorTarget; }

void CallFunc::execute() {
    // The selector pair wins over _function. When its target or selector is null the call falls
    // back to _function, and with neither set it does nothing.
    if (_selectorTarget && _selector) {
        (_selectorTarget.get()->*_selector)();
    } else if (_function) {
        _function();
    }
}

void CallFunc::update(float time) { execute(); }

CallFunc* CallFunc::clone() const {
    return createWith<CallFunc>([&](CallFunc* copy) {
        // Both kinds of callback are copied, so the clone works whichever create made the
        // original.
        copy->_function = _function;
        copy->setTargetCallback(_selectorTarget.get());
        copy->_selector = _selector;
        return true;
    });
}

CallFunc* CallFunc::reverse() const { return clone(); }

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func) {
    return createWith<CallFuncN>([&](CallFuncN* action) {
        action->_functionN = func;
        return true;
    });
}

void CallFuncN::execute() {
    // _target is passed on without a null test, so the function itself has to allow for a null
    // node.
    if (_functionN) _functionN(_target);
}

CallFuncN* CallFuncN::clone() const { return create(_functionN); }

}  // namespace ge

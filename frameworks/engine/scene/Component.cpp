/*
 * A component base whose enter, exit and update hooks send script events when the script type
 * allows it, and otherwise do nothing.
 */
#include "scene/Component.h"

#include "core/ScriptEngine.h"
#include "scene/Node.h"

namespace ge {

namespace {
enum ComponentAction { kComponentOnEnter = 0, kComponentOnExit = 1, kComponentOnUpdate = 2 };
}  // namespace

Component::Component() {
    // The type is read once, here: an engine installed later does not change what this component
    // forwards.
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Component* Component::create() { return createWith<Component>(&Component::init); }

bool Component::init() { return true; }

void Component::onEnter() {
    if (_scriptType == kScriptTypeOther) sendScriptEvent(kComponentOnEnter);
}

void Component::onExit() {
    if (_scriptType == kScriptTypeOther) sendScriptEvent(kComponentOnExit);
}

void Component::update(float delta) {
    if (_scriptType == kScriptTypeOther) sendScriptEvent(kComponentOnUpdate);
}

bool Component::serialize(void* data) { return true; }

void Component::sendScriptEvent(int action) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) return;
    if (engine->isCalledFromScript()) {
        // The script itself made this call: do not echo it back.
        engine->setCalledFromScript(false);
        // The flag is used up by this one event, so the next hook is sent again unless the script
        // sets it anew.
        return;
    }
    // The data holds the address of the parameter, so it is valid only until this call returns.
    BasicScriptData data{this, &action};
    ScriptEvent event{kComponentEvent, &data};
    engine->sendEvent(&event);
}

void Component::setOwner(Node* owner) { _owner = owner; }

}  // namespace ge

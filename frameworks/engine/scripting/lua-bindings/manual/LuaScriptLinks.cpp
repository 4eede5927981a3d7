#include "scripting/lua-bindings/manual/LuaScriptLinks.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Director.h"
#include "core/FrameScope.h"
#include "core/RefPtr.h"
#include "scene/Action.h"
#include "scene/Component.h"
#include "scene/Node.h"
#include "scene/ProtectedNode.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"

namespace ge::lua {
namespace {

struct ScriptHoldings {
    // References the scripts took and have not given back.
    unsigned int references = 0;
    // Every node a script named as this action's target. All of them, not
    // only the last: a composite action hands its target to the actions
    // inside it, which may still point at an earlier one.
    std::vector<RefPtr<Node>> targets;
};

using HoldingsMap = std::unordered_map<const Ref*, ScriptHoldings>;

HoldingsMap& holdings() {
    static HoldingsMap map;
    return map;
}

void holdTarget(Action* action, Node* target) {
    if (!target) return;
    auto& targets = holdings()[action].targets;
    if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.emplace_back(target);
}

}  // namespace

void retainFromScript(Ref* object) {
    object->retain();
    ++holdings()[object].references;
}

void releaseFromScript(lua_State* L, Ref* object) {
    auto it = holdings().find(object);
    if (it == holdings().end() || it->second.references == 0) {
        raise(L, "ge.Ref:release would free an object that an autorelease pool still holds");
        return;
    }
    --it->second.references;
    // The entry stays while the object lives (it may hold targets); the
    // release may free the object, which drops it.
    object->release();
}

void adoptByScript(Ref* object) {
    if (object) ++holdings()[object].references;
}

void setParentFromScript(lua_State* L, Node* node, Node* parent) {
    if (parent != node->getParent()) raise(L, "ge.Node:setParent: a node gets its parent through addChild; refused");
}

void mainLoopFromScript(lua_State* L, Director* director) {
    if (FrameScope::refuses(FrameStage::Loop)) {
        raise(L, "ge.Director:mainLoop: called inside a frame; refused");
        return;
    }
    director->mainLoop();
}

void drawSceneFromScript(lua_State* L, Director* director) {
    if (FrameScope::refuses(FrameStage::Draw)) {
        raise(L, "ge.Director:drawScene: called inside a frame; refused");
        return;
    }
    director->drawScene();
}

void setOwnerFromScript(lua_State* L, Component* component, Node* owner) {
    if (owner != component->getOwner()) {
        raise(L, "ge.Component:setOwner: a component gets its owner through addComponent; refused");
    }
}

namespace {

// Raises for a part with a parent; returns false for nothing to remove.
bool mayRemove(lua_State* L, const Node* child, const char* function) {
    if (!child || !child->getParent()) return false;
    if (const Node* owner = child->getPartOwner()) {
        // The owner's name is copied out first: no string is alive while the
        // error leaves the function.
        char ownerName[64];
        std::snprintf(ownerName, sizeof ownerName, "%s", owner->getDescription().c_str());
        raise(L, "%s: the node is a part of its %s and stays; refused", function, ownerName);
        return false;
    }
    return true;
}

}  // namespace

void removeChildFromScript(lua_State* L, Node* node, Node* child, bool cleanup) {
    if (mayRemove(L, child, "ge.Node:removeChild")) node->removeChild(child, cleanup);
}

void removeChildByTagFromScript(lua_State* L, Node* node, int tag, bool cleanup) {
    Node* child = node->getChildByTag(tag);
    if (child && !mayRemove(L, child, "ge.Node:removeChildByTag")) return;
    node->removeChildByTag(tag, cleanup);  // logs a tag not found
}

void removeChildByNameFromScript(lua_State* L, Node* node, const std::string& name, bool cleanup) {
    Node* child = node->getChildByName(name);
    if (child && !mayRemove(L, child, "ge.Node:removeChildByName")) return;
    node->removeChildByName(name, cleanup);  // logs a name not found
}

void removeFromParentFromScript(lua_State* L, Node* node, bool cleanup) {
    if (mayRemove(L, node, "ge.Node:removeFromParent")) node->removeFromParentAndCleanup(cleanup);
}

void removeProtectedChildFromScript(lua_State* L, ProtectedNode* node, Node* child, bool cleanup) {
    if (mayRemove(L, child, "ge.ProtectedNode:removeProtectedChild")) node->removeProtectedChild(child, cleanup);
}

void removeProtectedChildByTagFromScript(lua_State* L, ProtectedNode* node, int tag, bool cleanup) {
    Node* child = node->getProtectedChildByTag(tag);
    if (child && !mayRemove(L, child, "ge.ProtectedNode:removeProtectedChildByTag")) return;
    node->removeProtectedChildByTag(tag, cleanup);
}

void startActionFromScript(Action* action, Node* target) {
    holdTarget(action, target);
    action->startWithTarget(target);
}

void setActionTargetFromScript(Action* action, Node* target) {
    holdTarget(action, target);
    action->setTarget(target);
}

void setActionOriginalTargetFromScript(Action* action, Node* target) {
    holdTarget(action, target);
    action->setOriginalTarget(target);
}

void checkBatchSprite(lua_State* L, SpriteBatchNode* batch, Sprite* sprite, const char* function) {
    // Below the batch through sprites only, and a sprite of its own.
    const Node* node = sprite;
    while (node && node->getParent() != batch) {
        node = node->getParent();
        if (node && !dynamic_cast<const Sprite*>(node)) node = nullptr;
    }
    if (!node || sprite->getBatchNode() != batch) {
        raise(L, "ge.SpriteBatchNode:%s: the sprite is not drawn by this batch node", function);
    }
}

void forgetScriptLinks(Ref* object) {
    auto& map = holdings();
    auto it = map.find(object);
    if (it == map.end()) return;
    // Moved out first: a target freed here comes back through this function.
    ScriptHoldings gone = std::move(it->second);
    map.erase(it);
}

void releaseAllScriptLinks() {
    HoldingsMap gone;
    gone.swap(holdings());
    gone.clear();
}

}  // namespace ge::lua

#pragma once
// What scripts hold of engine objects, kept in one place. The engine's own
// holders do not count script references apart from theirs, and keep some
// pointers without a reference, trusting the object they name to outlive
// them; a script could break both trusts. So:
// - a script gives back only the references it took (retain), never the
//   engine's, a parent's or a pool's;
// - a parent or an owner, which the engine derives from its tree, cannot be
//   changed from a script;
// - an action's target named by a script is held for as long as the action
//   lives.
// Entries go when their object is freed (forgetScriptLinks).
#include <string>

struct lua_State;

namespace ge {
class Action;
class Component;
class Director;
class Node;
class ProtectedNode;
class Ref;
class Sprite;
class SpriteBatchNode;
}  // namespace ge

namespace ge::lua {

// `ge.Ref:retain`: a reference the script may release later.
void retainFromScript(Ref* object);
// `ge.Ref:release`: gives back one reference the scripts took (retain, or
// one handed to them as their own: adoptByScript). Any other release raises
// "ge.Ref:release would free an object that an autorelease pool still
// holds" and changes nothing.
void releaseFromScript(lua_State* L, Ref* object);
// A binding that hands the script a reference of its own (an object made
// for the caller and not autoreleased) counts it as the script's.
void adoptByScript(Ref* object);
template <class T>
T* adoptedByScript(T* object) {
    adoptByScript(object);
    return object;
}

// `ge.Node:setParent`: raises unless `parent` already is the node's parent
// (a node gets its parent through addChild).
void setParentFromScript(lua_State* L, Node* node, Node* parent);
// `ge.Component:setOwner`: raises unless `owner` already is the component's
// owner (a component gets its owner through addComponent).
void setOwnerFromScript(lua_State* L, Component* component, Node* owner);

// The explicit removals of a script: a part a node made for itself
// (Node::markAsPartOf) raises "<function>: the node is a part of its <owner>
// and stays; refused" and nothing changes; any other node is removed as the
// engine's function does. The removeAll forms need no check: they leave the
// parts in place.
void removeChildFromScript(lua_State* L, Node* node, Node* child, bool cleanup);
void removeChildByTagFromScript(lua_State* L, Node* node, int tag, bool cleanup);
void removeChildByNameFromScript(lua_State* L, Node* node, const std::string& name, bool cleanup);
void removeFromParentFromScript(lua_State* L, Node* node, bool cleanup);
void removeProtectedChildFromScript(lua_State* L, ProtectedNode* node, Node* child, bool cleanup);
void removeProtectedChildByTagFromScript(lua_State* L, ProtectedNode* node, int tag, bool cleanup);

// `ge.Action:startWithTarget`, `setTarget` and `setOriginalTarget`: the
// action holds `target` until the action itself is freed.
void startActionFromScript(Action* action, Node* target);
void setActionTargetFromScript(Action* action, Node* target);
void setActionOriginalTargetFromScript(Action* action, Node* target);

// The atlas functions of `ge.SpriteBatchNode` (appendChild,
// insertQuadFromSprite, removeSpriteFromAtlas, the atlas indices) take only a
// sprite below the batch in its tree: the batch reads its children as
// sprites, and one it drew without holding would keep a pointer to the
// batch. Raises "ge.SpriteBatchNode:<function>: the sprite is not drawn by
// this batch node" for any other (nil too).
void checkBatchSprite(lua_State* L, SpriteBatchNode* batch, Sprite* sprite, const char* function);

// `ge.Director:mainLoop` and `drawScene`: a script runs inside a frame (a
// scheduled function, a node's update, an action's callback, a listener),
// and a frame inside the frame is refused (core/FrameScope.h): raises
// "ge.Director:<function>: called inside a frame; refused" and nothing runs.
void mainLoopFromScript(lua_State* L, Director* director);
void drawSceneFromScript(lua_State* L, Director* director);

// Called as an object with a Lua box is freed: drops its entry (its script
// references, the targets it held).
void forgetScriptLinks(Ref* object);
// Drops every entry (the Lua engine is closing).
void releaseAllScriptLinks();

}  // namespace ge::lua

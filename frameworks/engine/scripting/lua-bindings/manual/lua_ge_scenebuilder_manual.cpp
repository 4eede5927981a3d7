// Hand-written functions of the builder's Lua classes. Every object a script
// hands in is checked against its Lua type first; names read from documents
// (controllers, outlets, callbacks) reach scripts as plain strings for their
// own tables, never as code.
#include "scripting/lua-bindings/manual/lua_ge_scenebuilder_manual.h"

#include <cmath>

#include "actions/ActionInstant.h"
#include "core/Director.h"
#include "core/legacy/__String.h"
#include "effects/ParticleSystemQuad.h"
#include "extension/Control.h"
#include "extension/ControlButton.h"
#include "menus/Menu.h"
#include "menus/MenuItem.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "scenebuilder/NodeLoaderLibrary.h"
#include "scenebuilder/SBAnimationManager.h"
#include "scenebuilder/SBReader.h"
#include "scripting/lua-bindings/generated/lua_ge_scenebuilder_auto.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/SBProxy.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"
#include "text/Label.h"
#include "ui/Scale9Sprite.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

// Lets scripts load builder documents and connect Lua functions to the nodes in them. A script
// gets a reader from the proxy and either hands it back to the proxy's readSBFromFile, which can
// make the proxy the owner, or calls the reader's load with an owner and size of its own; both
// push the root node. getNodeTypeName then tells the script which Lua type a node has, and
// setCallback ties a function to a menu item or control through ScriptHandlerMgr. The module
// function at the end installs the generated bindings first and these after them.
SBProxy* SBProxy::create() { return ge::createWith<SBProxy>(&SBProxy::init); }

namespace {

using HandlerType = ge::ScriptHandlerMgr::HandlerType;
using scenebuilder::SBAnimationManager;
using scenebuilder::SBReader;

// Control event bit n is stored under kind 7 + n, so bit 3 becomes kind 10. This needs the control
// kinds in HandlerType to stay consecutive and in the order of the event bits.
constexpr int kControlKindBase = static_cast<int>(HandlerType::CONTROL_TOUCH_DOWN);  // 7

// The engine object at `index` when it is one of `luaType` (or derived);
// null for nil, a freed object or another type.
template <class T>
T* objectAt(lua_State* L, int index, const char* luaType, const char* function) {
    // A missing or nil argument is answered before the type check, so optional objects can be left
    // out; callers see the same null for these and for a wrong type.
    if (lua_gettop(L) < index || lua_isnil(L, index)) return nullptr;
    T* object = nullptr;
    if (!luaval_to_object<T>(L, index, luaType, &object, function)) return nullptr;
    return object;
}

ge::Node* readFile(SBReader* reader, const std::string& file, ge::Ref* owner) {
    // The window size serves as the parent size here; scripts that need another size use load with
    // three arguments.
    return reader->readNodeTreeFromFile(file, owner, ge::Director::getInstance()->getWinSize());
}

// ---- ge.SBProxy -----------------------------------------------------------------------

int proxyCreateSBReader(lua_State* L) {
    auto* self = ge::lua::checkSelf<SBProxy>(L, "ge.SBProxy", "lua_ge_scenebuilder_SBProxy_createSBReader");
    (void)self;
    auto* reader = new SBReader(scenebuilder::NodeLoaderLibrary::getInstance());
    // Hands the creating reference to the autorelease pool, so no code here deletes the reader.
    reader->autorelease();
    object_to_luaval<SBReader>(L, "ge.SBReader", reader);
    return 1;
}

int proxyReadSBFromFile(lua_State* L) {
    auto* self = ge::lua::checkSelf<SBProxy>(L, "ge.SBProxy", "lua_ge_scenebuilder_SBProxy_readSBFromFile");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 3) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n",
                              "ge.SBReader:readSBFromFile", argc, 2);
    }
    // The type is tested first because lua_tostring would also accept a number and change it to a
    // string in place on the stack.
    const char* file = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    auto* reader = objectAt<SBReader>(L, 3, "ge.SBReader", "ge.SBProxy:readSBFromFile");
    // The owner flag is optional: left out or nil means true, so the proxy becomes the owner. Only
    // an explicit false turns it off; in Lua the number 0 counts as true.
    const bool setOwner = argc < 3 || lua_isnil(L, 4) ? true : lua_toboolean(L, 4) != 0;
    ge::Node* root = nullptr;
    // Without a valid reader and a non-empty name nothing is read, and the null root is still
    // pushed as the single result.
    if (reader && file && *file) root = readFile(reader, file, setOwner ? self : nullptr);
    object_to_luaval<ge::Node>(L, "ge.Node", root);
    return 1;
}

// The Lua type of a loaded node, tested most derived first.
const char* nodeTypeName(ge::Ref* node) {
    // The first match wins, so a derived class must stay above its base: with Layer tested before
    // LayerColor, a color layer would be reported as "ge.Layer". Put a new type above every class
    // it derives from. An object that matches none of these, such as a plain Node, gives the
    // string "No Support", not nil.
    if (dynamic_cast<ge::Label*>(node)) return "ge.Label";
    if (dynamic_cast<ge::Sprite*>(node)) return "ge.Sprite";
    if (dynamic_cast<ge::extension::ControlButton*>(node)) return "ge.ControlButton";
    if (dynamic_cast<ge::LayerGradient*>(node)) return "ge.LayerGradient";
    if (dynamic_cast<ge::LayerColor*>(node)) return "ge.LayerColor";
    if (dynamic_cast<ge::ui::Scale9Sprite*>(node)) return "geui.Scale9Sprite";
    if (dynamic_cast<ge::Menu*>(node)) return "ge.Menu";
    if (dynamic_cast<ge::MenuItemAtlasFont*>(node)) return "ge.MenuItemAtlasFont";
    if (dynamic_cast<ge::MenuItemFont*>(node)) return "ge.MenuItemFont";
    if (dynamic_cast<ge::MenuItemLabel*>(node)) return "ge.MenuItemLabel";
    if (dynamic_cast<ge::MenuItemImage*>(node)) return "ge.MenuItemImage";
    if (dynamic_cast<ge::MenuItemToggle*>(node)) return "ge.MenuItemToggle";
    if (dynamic_cast<ge::MenuItemSprite*>(node)) return "ge.MenuItemSprite";
    if (dynamic_cast<ge::MenuItem*>(node)) return "ge.MenuItem";
    if (dynamic_cast<ge::Layer*>(node)) return "ge.Layer";
    if (dynamic_cast<ge::__String*>(node)) return "ge.String";
    if (dynamic_cast<ge::ParticleSystemQuad*>(node)) return "ge.ParticleSystemQuad";
    return "No Support";
}

int proxyGetNodeTypeName(lua_State* L) {
    ge::lua::checkSelf<SBProxy>(L, "ge.SBProxy", "lua_ge_scenebuilder_SBProxy_getNodeTypeName");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        return ge::lua::raise(L, " %s has wrong number of arguments: %d, was expecting %d\n",
                              "ge.SBProxy:getNodeTypeName", argc, 1);
    }
    // Asked for as a Ref and not a Node because the names tested include ge::__String. A null
    // result is answered with nil and never reaches nodeTypeName.
    auto* node = objectAt<ge::Ref>(L, 2, "ge.Ref", "ge.SBProxy:getNodeTypeName");
    if (!node) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, nodeTypeName(node));
    return 1;
}

// A number at `index` truncated toward zero; `fallback` for none or NaN.
int truncatedInt(lua_State* L, int index, int fallback) {
    // Only a real Lua number is read; a missing argument, nil or a numeric string such as "4"
    // gives the fallback.
    if (lua_gettop(L) < index || lua_type(L, index) != LUA_TNUMBER) return fallback;
    const double value = lua_tonumber(L, index);
    // NaN, infinities and values beyond the int range give 0, since casting them to int is
    // undefined in C++. The bounds are open so that values which truncate into range pass:
    // 2147483647.9 becomes 2147483647 and -2147483648.5 becomes -2147483648.
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0) return 0;
    return static_cast<int>(value);
}

// node, f[, events]: f for a menu item's activation (kind 1) or, for a
// control, for every event bit set (kind 7 + bit), one function reference
// per kind.
int proxySetCallback(lua_State* L) {
    ge::lua::checkSelf<SBProxy>(L, "ge.SBProxy", "lua_ge_scenebuilder_SBProxy_setCallback");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 3) {
        return ge::lua::raise(L, " %s has wrong number of arguments: %d, was expecting %d\n",
                              "ge.SBProxy:setCallback", argc, 2);
    }
    auto* node = objectAt<ge::Node>(L, 2, "ge.Node", "ge.SBProxy:setCallback");
    // Without a usable number the mask is 1, so only event bit 0 is connected.
    const int events = argc == 3 ? truncatedInt(L, 4, 1) : 1;
    if (!node) return 0;
    auto* handlers = ge::ScriptHandlerMgr::getInstance();
    // A menu item has a single kind, so the event mask is ignored for it and the function returns
    // before the control branch.
    if (auto* item = dynamic_cast<ge::MenuItem*>(node)) {
        handlers->addObjectHandler(item, toluafix_ref_function(L, 3, 0), HandlerType::MENU_CLICKED);
        return 0;
    }
    if (auto* control = dynamic_cast<ge::extension::Control*>(node)) {
        for (int bit = 0; bit < ge::extension::Control::kEventBits; ++bit) {
            // With events = 5, bits 0 and 2 are set and the function is registered under kinds 7
            // and 9. Bits from kEventBits upward are not looked at, and a mask of 0 registers
            // nothing.
            if (!(events & (1 << bit))) continue;
            handlers->addObjectHandler(control, toluafix_ref_function(L, 3, 0),
                                       static_cast<HandlerType>(kControlKindBase + bit));
        }
    }
    return 0;
}

// ---- ge.SBReader:load and ge.SBAnimationManager:setCallFuncForLuaCallbackNamed ------------

int readerLoad(lua_State* L) {
    auto* self = ge::lua::checkSelf<SBReader>(L, "ge.SBReader", "lua_ge_scenebuilder_SBReader_load");
    const int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 3) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n", "ge.SBReader:load",
                              argc, 1);
    }
    std::string file;
    // A file argument that is not accepted as a string ends the call with no return value, before
    // any reading starts.
    if (!luaval_to_std_string(L, 2, &file, "ge.SBReader:load")) return 0;
    ge::Node* root = nullptr;
    // The argument count picks the reader overload: the file alone, file and owner, or file, owner
    // and parent size.
    if (argc == 1) {
        root = self->readNodeTreeFromFile(file);
    } else {
        // Passing nil gives a null owner, which is how a script can set the parent size without
        // naming an owner.
        auto* owner = objectAt<ge::Ref>(L, 3, "ge.Ref", "ge.SBReader:load");
        if (argc == 2) {
            root = self->readNodeTreeFromFile(file, owner);
        } else {
            ge::Size parentSize;
            // A size that cannot be converted stops the call before the file is read, and the
            // script gets no value.
            if (!luaval_to_size(L, 4, &parentSize, "ge.SBReader:load")) return 0;
            root = self->readNodeTreeFromFile(file, owner, parentSize);
        }
    }
    object_to_luaval<ge::Node>(L, "ge.Node", root);
    return 1;
}

int managerSetCallFuncForLuaCallbackNamed(lua_State* L) {
    auto* self = ge::lua::checkSelf<SBAnimationManager>(
        L, "ge.SBAnimationManager", "lua_ge_scenebuilder_SBAnimationManager_setCallFuncForLuaCallbackNamed");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n",
                              "ge.SBAnimationManager:setCallFuncForLuaCallbackNamed", argc, 2);
    }
    // Nil or an object of another type gives null, which is passed on to the manager as it is.
    auto* callFunc = objectAt<ge::CallFunc>(L, 2, "ge.CallFunc", "ge.SBAnimationManager:setCallFuncForLuaCallbackNamed");
    // A name that is not a string becomes an empty one, so the manager is not handed a null
    // pointer. The text belongs to the Lua string at index 3, which stays on the stack during the
    // call below.
    const char* name = lua_type(L, 3) == LUA_TSTRING ? lua_tostring(L, 3) : "";
    self->setKeyframeCallFunc(callFunc, name);
    return 0;
}

}  // namespace

namespace ge::lua {

int register_all_ge_scenebuilder_manual(lua_State* L) {
    // A null state registers nothing, since every step below works on it.
    if (!L) return 0;
    addClassFunctions(L, "ge.SBProxy",
                      {{"createSBReader", proxyCreateSBReader},
                       {"readSBFromFile", proxyReadSBFromFile},
                       {"getNodeTypeName", proxyGetNodeTypeName},
                       {"setCallback", proxySetCallback}});
    addClassFunction(L, "ge.SBReader", "load", readerLoad);
    addClassFunction(L, "ge.SBAnimationManager", "setCallFuncForLuaCallbackNamed",
                     managerSetCallFuncForLuaCallbackNamed);
    return 0;
}

int register_scenebuilder_module(lua_State* L) {
    // Registration goes ahead only when the global _G holds a table; otherwise both steps are
    // skipped.
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_ge_scenebuilder(L);
        // Second on purpose: these functions are added to the classes that the generated step sets
        // up.
        register_all_ge_scenebuilder_manual(L);
    }
    // Takes the value of _G off again, whether or not it was a table.
    lua_pop(L, 1);
    return 1;
}

}  // namespace ge::lua

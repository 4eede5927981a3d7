// Hand-written menu functions: the item's tap handler, which activation
// reaches through the script engine, and the creation functions of the menu
// and its items, which take their items or images as a list.
#include <string>
#include <vector>

#include "menus/Menu.h"
#include "menus/MenuItem.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/lua_ge_manual.h"

namespace {

using ge::MenuItem;
using ge::lua::wrongCount;
using HandlerType = ge::ScriptHandlerMgr::HandlerType;

// item:registerScriptTapHandler(f): f(tag, item) after each activation.
int lua_ge_MenuItem_registerScriptTapHandler(lua_State* L) {
    const char* binding = "lua_ge_MenuItem_registerScriptTapHandler";
    MenuItem* self = ge::lua::checkSelf<MenuItem>(L, "ge.MenuItem", binding);
    // The item itself sits at index 1, so the arguments are counted from the stack top less one:
    // item:registerScriptTapHandler(f) has a top of 2 and an argc of 1.
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, "ge.MenuItem:registerScriptTapHandler", argc, 1);
    tolua_Error err;
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err)) return ge::lua::invalidArguments(L, binding);
    // The reference keeps the Lua function reachable under an integer handle. It is taken after
    // the count and type checks, so a refused call leaves no reference behind.
    int handler = toluafix_ref_function(L, 2, 0);
    // The handler is filed under the address of the item's Ref base. The unregister function makes
    // the same cast; keep the two alike, since pointers to different bases of one object can
    // differ and the lookup would then miss.
    ge::ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<ge::Ref*>(self), handler,
                                                          HandlerType::MENU_CLICKED);
    return 0;
}

// item:unregisterScriptTapHandler(): removes the tap handler by the same key and kind it was added
// with. It takes no arguments, not even the function that was registered.
int lua_ge_MenuItem_unregisterScriptTapHandler(lua_State* L) {
    const char* binding = "lua_ge_MenuItem_unregisterScriptTapHandler";
    MenuItem* self = ge::lua::checkSelf<MenuItem>(L, "ge.MenuItem", binding);
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "ge.MenuItem:unregisterScriptTapHandler", argc, 0);
    ge::ScriptHandlerMgr::getInstance()->removeObjectHandler(static_cast<ge::Ref*>(self), HandlerType::MENU_CLICKED);
    return 0;
}

// The arguments from index 2 on, or the elements of a single table, as
// objects of the Lua type; false when one is not a live object of it.
template <typename T>
bool objectArguments(lua_State* L, const char* type, std::vector<T*>* out) {
    int argc = lua_gettop(L) - 1;
    // By default the range covers the plain arguments: three items give a top of 4 and the indices
    // 2 to 4. With no arguments last is 1, the loop below does not run and the result is an empty
    // list, not a failure.
    int first = 2, last = argc + 1;
    // Only a table that is the sole argument is taken as the list; a table next to other arguments
    // goes through the object conversion like the rest.
    if (argc == 1 && lua_istable(L, 2) && !lua_isuserdata(L, 2)) {
        int count = static_cast<int>(lua_objlen(L, 2));
        // A C function is promised only a small number of free stack slots, so room for the whole
        // list is asked for before its elements are pushed. Lua raises an error here when the
        // stack cannot grow that far.
        luaL_checkstack(L, count, type);
        // The elements are pushed above the table at index 2, so a list of three lands at the
        // indices 3 to 5, which is what first and last are set to. An empty table gives last = 2
        // and nothing is read.
        for (int i = 1; i <= count; ++i) lua_rawgeti(L, 2, i);
        first = 3;
        last = 2 + count;
    }
    for (int i = first; i <= last; ++i) {
        T* object = nullptr;
        // A conversion that succeeds but yields null is refused as well, so the list never holds a
        // null pointer. Objects read before the failure stay in the output, which the callers then
        // discard.
        if (!luaval_to_object(L, i, type, &object) || !object) return false;
        out->push_back(object);
    }
    return true;
}

// Copies the pointers, in order, into the container type that the menu and toggle creation
// functions take.
ge::Vector<MenuItem*> toVector(const std::vector<MenuItem*>& items) {
    ge::Vector<MenuItem*> vector;
    for (MenuItem* item : items) vector.pushBack(item);
    return vector;
}

// ge.Menu:create(item, ...) or create({item, ...}).
int lua_ge_Menu_create(lua_State* L) {
    std::vector<MenuItem*> items;
    // There is no count check because any number of items is accepted, including none, which makes
    // the menu from an empty vector.
    if (!objectArguments(L, "ge.MenuItem", &items)) return ge::lua::invalidArguments(L, "lua_ge_Menu_create");
    object_to_luaval(L, "ge.Menu", ge::Menu::createWithArray(toVector(items)));
    return 1;
}

// ge.MenuItemToggle:create(item, ...) or create({item, ...}): showing the first.
int lua_ge_MenuItemToggle_create(lua_State* L) {
    std::vector<MenuItem*> items;
    if (!objectArguments(L, "ge.MenuItem", &items)) {
        return ge::lua::invalidArguments(L, "lua_ge_MenuItemToggle_create");
    }
    // No C++ callback is given; a script sets its own handler with registerScriptTapHandler.
    object_to_luaval(L, "ge.MenuItemToggle", ge::MenuItemToggle::createWithCallback(nullptr, toVector(items)));
    return 1;
}

// ge.MenuItemLabel:create(label).
int lua_ge_MenuItemLabel_create(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, "ge.MenuItemLabel:create", argc, 1);
    ge::Node* label = nullptr;
    if (!luaval_to_object(L, 2, "ge.Node", &label) || !label) {
        return ge::lua::invalidArguments(L, "lua_ge_MenuItemLabel_create");
    }
    object_to_luaval(L, "ge.MenuItemLabel", ge::MenuItemLabel::create(label));
    return 1;
}

// ge.MenuItemFont:create([text]).
int lua_ge_MenuItemFont_create(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc > 1) return wrongCount(L, "ge.MenuItemFont:create", argc, 1);
    std::string text;
    // Index 2 is read only when an argument was passed; without one the text stays empty and the
    // item is created with that.
    if (argc == 1 && !luaval_to_std_string(L, 2, &text, "ge.MenuItemFont:create")) {
        return ge::lua::invalidArguments(L, "lua_ge_MenuItemFont_create");
    }
    object_to_luaval(L, "ge.MenuItemFont", ge::MenuItemFont::create(text));
    return 1;
}

// ge.MenuItemSprite:create(normal, selected [, disabled]).
int lua_ge_MenuItemSprite_create(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc < 2 || argc > 3) return wrongCount(L, "ge.MenuItemSprite:create", argc, 3);
    // An image that is not given stays null: create(normal, selected) leaves images[2] null, and
    // create(normal, nil, disabled) leaves images[1] null.
    ge::Node* images[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < argc; ++i) {
        // An explicit nil is skipped before the conversion, so it means "no image" here and is not
        // reported as a wrong argument.
        if (lua_isnil(L, 2 + i)) continue;
        if (!luaval_to_object(L, 2 + i, "ge.Node", &images[i])) {
            return ge::lua::invalidArguments(L, "lua_ge_MenuItemSprite_create");
        }
    }
    object_to_luaval(L, "ge.MenuItemSprite", ge::MenuItemSprite::create(images[0], images[1], images[2]));
    return 1;
}

// ge.MenuItemImage:create() or create(normal, selected [, disabled]): file names.
int lua_ge_MenuItemImage_create(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    // The form without arguments has to be handled before the count check below, which would
    // refuse a count of 0.
    if (argc == 0) {
        object_to_luaval(L, "ge.MenuItemImage", ge::MenuItemImage::create());
        return 1;
    }
    if (argc < 2 || argc > 3) return wrongCount(L, "ge.MenuItemImage:create", argc, 3);
    // With two names the third stays an empty string. Unlike the sprite form, nil gets no special
    // treatment and goes to the string converter.
    std::string files[3];
    for (int i = 0; i < argc; ++i) {
        if (!luaval_to_std_string(L, 2 + i, &files[i], "ge.MenuItemImage:create")) {
            return ge::lua::invalidArguments(L, "lua_ge_MenuItemImage_create");
        }
    }
    object_to_luaval(L, "ge.MenuItemImage", ge::MenuItemImage::create(files[0], files[1], files[2]));
    return 1;
}

// menu:alignItemsInColumns(n, ...) and menu:alignItemsInRows(n, ...).
template <void (ge::Menu::*Align)(const ge::ValueVector&)>
int alignItems(lua_State* L, const char* binding) {
    ge::Menu* self = ge::lua::checkSelf<ge::Menu>(L, "ge.Menu", binding);
    int argc = lua_gettop(L) - 1;
    ge::ValueVector counts;
    // The call menu:alignItemsInColumns(2, 3) has a top of 3, so the indices 2 and 3 are read and
    // counts becomes {2, 3}. Without arguments an empty vector is passed on.
    for (int i = 2; i <= argc + 1; ++i) {
        // Lua also counts a string that converts to a number as a number, so "3" is accepted. A
        // refusal returns before the menu is touched.
        if (!lua_isnumber(L, i)) return ge::lua::invalidArguments(L, binding);
        counts.push_back(ge::Value(static_cast<int>(lua_tointeger(L, i))));
    }
    (self->*Align)(counts);
    return 0;
}

int lua_ge_Menu_alignItemsInColumns(lua_State* L) {
    return alignItems<&ge::Menu::alignItemsInColumnsWithArray>(L, "lua_ge_Menu_alignItemsInColumns");
}

int lua_ge_Menu_alignItemsInRows(lua_State* L) {
    return alignItems<&ge::Menu::alignItemsInRowsWithArray>(L, "lua_ge_Menu_alignItemsInRows");
}

}  // namespace

// Adds the functions above to their classes under the names scripts call. A null state registers
// nothing, and the result is 0 in either case.
int register_ge_menus_manual(lua_State* L) {
    if (!L) return 0;
    ge::lua::addClassFunctions(L, "ge.MenuItem",
                               {{"registerScriptTapHandler", lua_ge_MenuItem_registerScriptTapHandler},
                                {"unregisterScriptTapHandler", lua_ge_MenuItem_unregisterScriptTapHandler}});
    ge::lua::addClassFunctions(L, "ge.Menu",
                               {{"create", lua_ge_Menu_create},
                                {"alignItemsInColumns", lua_ge_Menu_alignItemsInColumns},
                                {"alignItemsInRows", lua_ge_Menu_alignItemsInRows}});
    ge::lua::addClassFunction(L, "ge.MenuItemToggle", "create", lua_ge_MenuItemToggle_create);
    ge::lua::addClassFunction(L, "ge.MenuItemLabel", "create", lua_ge_MenuItemLabel_create);
    ge::lua::addClassFunction(L, "ge.MenuItemFont", "create", lua_ge_MenuItemFont_create);
    ge::lua::addClassFunction(L, "ge.MenuItemSprite", "create", lua_ge_MenuItemSprite_create);
    ge::lua::addClassFunction(L, "ge.MenuItemImage", "create", lua_ge_MenuItemImage_create);
    return 0;
}

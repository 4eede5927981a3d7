// Hand-written extension functions. Control events reach Lua functions kept
// in the handler registry under the control and kind 7 + bit. Scroll and
// table views reach theirs (kind 21 + k) through three bridge objects that
// the views see as their delegate or data source: each looks the handler up
// by the view at the moment of the call and holds nothing else, so one
// process-wide instance of each serves every view, and replacing a view's
// user object cannot leave the view pointing at a freed bridge.
#include "scripting/lua-bindings/manual/lua_ge_extension_manual.h"

#include <cmath>

#include "extension/Control.h"
#include "extension/ScrollView.h"
#include "extension/TableView.h"
#include "scripting/lua-bindings/generated/lua_ge_extension_auto.h"
#include "scripting/lua-bindings/manual/LuaAssetsManagerDelegate.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

using ge::extension::Control;
using ge::extension::ScrollView;
using ge::extension::TableView;
using ge::extension::TableViewCell;
using HandlerType = ge::ScriptHandlerMgr::HandlerType;

// Control events and view events share one registry, so their kinds must not meet. The event bits
// 0 to 8 give kinds 7 to 15, which stay below the 21 where the view kinds start.
constexpr int kControlKindBase = static_cast<int>(HandlerType::CONTROL_TOUCH_DOWN);  // 7
// A script passes k counted from this base, so k = 0 is the scroll handler and k = 2 is kind 23.
constexpr int kViewKindBase = static_cast<int>(HandlerType::SCROLLVIEW_SCROLL);      // 21

HandlerType kindOf(int value) { return static_cast<HandlerType>(value); }

// The registry is keyed by object address and kind. The bridges read a result of 0 as "no function
// registered" and then skip the call.
int handlerOf(void* object, HandlerType kind) {
    return ge::ScriptHandlerMgr::getInstance()->getObjectHandler(object, kind);
}

// Null while there is no engine, so callers test the result before they push anything.
ge::LuaStack* luaStack() {
    ge::LuaEngine* engine = ge::LuaEngine::getInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

// A number at `index` truncated toward zero (0 for anything else).
int truncatedInt(lua_State* L, int index) {
    // A missing argument gives the default 0. A numeric string such as "3" still counts, because
    // Lua converts it.
    const double value = tolua_tonumber(L, index, 0);
    // Casting a double that does not fit an int is undefined, so the range is tested first. The
    // limits are those of the truncated value: 2147483647.9 still becomes 2147483647 and
    // -2147483648.5 becomes -2147483648, while 4294967295 gives 0. The separate finite test is
    // needed because NaN compares false with both limits.
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0) return 0;
    return static_cast<int>(value);
}

// --- bridges ----------------------------------------------------------------------------

class LuaScrollViewDelegate : public ge::Ref, public ge::extension::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView* view) override { send(view, HandlerType::SCROLLVIEW_SCROLL); }
    void scrollViewDidZoom(ScrollView* view) override { send(view, HandlerType::SCROLLVIEW_ZOOM); }

private:
    // A common event carrying only the handler: the function gets "".
    static void send(ScrollView* view, HandlerType kind) {
        // The view serves only as the lookup key here. It is not passed on, so a function shared
        // by several scroll views cannot tell from its argument which one moved.
        if (!view) return;
        const int handler = handlerOf(view, kind);
        ge::LuaEngine* engine = ge::LuaEngine::getInstance();
        if (handler == 0 || !engine) return;
        // The data and the event live in this stack frame and the event points at the data, so
        // both are valid only until sendEvent returns.
        ge::CommonScriptData data(handler, "");
        ge::ScriptEvent event{ge::kCommonEvent, &data};
        engine->sendEvent(&event);
    }
};

// Unlike the plain scroll bridge, this one pushes its arguments and calls the function itself,
// because handlers of a table need the objects. The same scroll kind therefore gives a function ""
// under one bridge and the view under the other.
class LUA_TableViewDelegate : public ge::Ref, public ge::extension::TableViewDelegate {
public:
    // Scroll and zoom have no cell, so null is passed and the function gets the view as its only
    // argument.
    void scrollViewDidScroll(ScrollView* view) override { call(view, nullptr, HandlerType::SCROLLVIEW_SCROLL); }
    void scrollViewDidZoom(ScrollView* view) override { call(view, nullptr, HandlerType::SCROLLVIEW_ZOOM); }
    void tableCellTouched(TableView* table, TableViewCell* cell) override {
        // A null cell means "no cell argument" to call(), so without this test a touch with no
        // cell would reach the function looking like a scroll, with the view alone.
        if (cell) call(table, cell, HandlerType::TABLECELL_TOUCHED);
    }
    void tableCellHighlight(TableView* table, TableViewCell* cell) override {
        if (cell) call(table, cell, HandlerType::TABLECELL_HIGHLIGHT);
    }
    void tableCellUnhighlight(TableView* table, TableViewCell* cell) override {
        if (cell) call(table, cell, HandlerType::TABLECELL_UNHIGHLIGHT);
    }
    void tableCellWillRecycle(TableView* table, TableViewCell* cell) override {
        if (cell) call(table, cell, HandlerType::TABLECELL_WILL_RECYCLE);
    }

private:
    // The function gets the view (as its run-time class) and the cell.
    static void call(ScrollView* view, TableViewCell* cell, HandlerType kind) {
        if (!view) return;
        const int handler = handlerOf(view, kind);
        ge::LuaStack* stack = luaStack();
        // Both tests come before the first push, so leaving early puts nothing on the Lua stack.
        if (handler == 0 || !stack) return;
        stack->pushObject(view, "ge.TableView");
        // This count has to match the number of values pushed, since it tells the stack how many
        // of them are arguments: 1 for scroll and zoom, 2 for the cell events.
        int args = 1;
        if (cell) {
            stack->pushObject(cell, "ge.TableViewCell");
            args = 2;
        }
        stack->executeFunctionByHandler(handler, args);
        stack->clean();
    }
};

// Each answer starts from a default that the reader overwrites only when a function was found and
// called. A table without handlers therefore reports no cells, a zero size and a null cell.
class LUA_TableViewDataSource : public ge::Ref, public ge::extension::TableViewDataSource {
public:
    // The function answers (height, width): the first result is the height.
    ge::Size tableCellSizeForIndex(TableView* table, ssize_t idx) override {
        ge::Size size = ge::Size::ZERO;
        // Two results are requested, and the last one returned lies on top, so the width is read
        // first. A function that returns 60, 320 gives a cell 320 wide and 60 high. A result that
        // is not a number reads as 0.
        call(table, HandlerType::TABLECELL_SIZE_FOR_INDEX, &idx, 2, [&](lua_State* L, int) {
            size.width = static_cast<float>(tolua_tonumber(L, -1, 0));
            lua_pop(L, 1);
            size.height = static_cast<float>(tolua_tonumber(L, -1, 0));
            lua_pop(L, 1);
        });
        return size;
    }
    // Anything but a table view cell reads as none.
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        TableViewCell* cell = nullptr;
        call(table, HandlerType::TABLECELL_AT_INDEX, &idx, 1, [&](lua_State* L, int) {
            const int top = lua_gettop(L);
            TableViewCell* found = nullptr;
            // The conversion writes to a separate variable, and the cell is taken from it only on
            // success, so a failed conversion leaves the answer null.
            if (luaval_to_object<TableViewCell>(L, top, "ge.TableViewCell", &found, "tableCellAtIndex")) cell = found;
            lua_pop(L, 1);
        });
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView* table) override {
        ssize_t count = 0;
        // A null index means the function is called with the table alone.
        call(table, HandlerType::TABLEVIEW_NUMS_OF_CELLS, nullptr, 1, [&](lua_State* L, int) {
            const double value = tolua_tonumber(L, -1, 0);
            // The test comes before the cast because a NaN, infinite or huge double has no defined
            // integer value. The limit lies just below 2^53, up to which a double holds every
            // whole number exactly. A result of 12.7 counts as 12, and a negative number passes
            // through with its sign.
            count = std::isfinite(value) && std::fabs(value) < 9.0e15 ? static_cast<ssize_t>(value) : 0;
            lua_pop(L, 1);
        });
        return count;
    }

private:
    // Calls the function with the table and, if given, the index, then hands its results to the
    // reader, which has to pop as many values as were requested. The readers capture their
    // caller's locals by reference, so they must not be kept for later.
    static void call(TableView* table, HandlerType kind, const ssize_t* idx, int results,
                     const std::function<void(lua_State*, int)>& reader) {
        if (!table) return;
        // The key is the address of the TableView, while registration uses the same object as a
        // ScrollView. The two agree only as long as the ScrollView part sits at the start of a
        // TableView.
        const int handler = handlerOf(table, kind);
        ge::LuaStack* stack = luaStack();
        if (handler == 0 || !stack) return;
        stack->pushObject(table, "ge.TableView");
        int args = 1;
        if (idx) {
            // The index goes to Lua unchanged, with no shift to Lua's counting from one.
            lua_pushnumber(stack->getLuaState(), static_cast<lua_Number>(*idx));
            args = 2;
        }
        stack->executeFunction(handler, args, results, reader);
        stack->clean();
    }
};

// The bridge is made on first use, and later calls return the same object. That is enough for any
// number of views because the class has no fields.
LuaScrollViewDelegate* scrollViewDelegate() {
    static LuaScrollViewDelegate* bridge = new LuaScrollViewDelegate();  // never freed: views may point at it
    return bridge;
}
LUA_TableViewDelegate* tableViewDelegate() {
    static LUA_TableViewDelegate* bridge = new LUA_TableViewDelegate();
    return bridge;
}
// Shared by setDataSource and create, so a table made from Lua already has this source.
LUA_TableViewDataSource* tableViewDataSource() {
    static LUA_TableViewDataSource* bridge = new LUA_TableViewDataSource();
    return bridge;
}

// --- ge.Control ------------------------------------------------------------------------------

// f, mask: f for every event whose bit (0 to 8) is set; each kind holds its
// own reference, so dropping one kind leaves the others working.
int lua_ge_extension_Control_registerControlEventHandler(lua_State* L) {
    auto* self = ge::lua::checkSelf<Control>(L, "ge.Control", "lua_ge_extension_Control_registerControlEventHandler");
    // The object itself is argument 1, so it is left out of the count and the script's own
    // arguments start at index 2.
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return ge::lua::raise(L, "%s function of Control has wrong number of arguments: %d, was expecting %d\n",
                              "ge.Control:registerControlEventHandler", argc, 2);
    }
    const int mask = truncatedInt(L, 3);
    // A mask of 33 (1 + 32) registers the function for bits 0 and 5, which are kinds 7 and 12. A
    // mask of 0 registers nothing, and bits past the last event are ignored.
    for (int bit = 0; bit < Control::kEventBits; ++bit) {
        if (!(mask & (1 << bit))) continue;
        const int handler = toluafix_ref_function(L, 2, 0);
        ge::ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler, kindOf(kControlKindBase + bit));
    }
    return 0;
}

// mask: the handler of the lowest set bit only.
int lua_ge_extension_Control_unregisterControlEventHandler(lua_State* L) {
    auto* self = ge::lua::checkSelf<Control>(L, "ge.Control", "lua_ge_extension_Control_unregisterControlEventHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        return ge::lua::raise(L, "%s function of Control  has wrong number of arguments: %d, was expecting %d\n",
                              "ge.Control:unregisterControlEventHandler", argc, 1);
    }
    const int mask = truncatedInt(L, 2);
    // With a mask of 6 (2 + 4) the loop stops at bit 1 and removes kind 8, while bit 2 keeps its
    // handler. Dropping several kinds takes one call for each.
    for (int bit = 0; bit < Control::kEventBits; ++bit) {
        if (mask & (1 << bit)) {
            ge::ScriptHandlerMgr::getInstance()->removeObjectHandler(self, kindOf(kControlKindBase + bit));
            break;
        }
    }
    return 0;
}

// --- ge.ScrollView and ge.TableView ----------------------------------------------------------------

// f, k: f under kind 21 + k.
int registerViewHandler(lua_State* L, ScrollView* self, const char* format, const char* name) {
    // Shared by scroll and table views, which differ in the wording of the error. The format must
    // take a string and two integers, in that order.
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return ge::lua::raise(L, format, name, argc, 2);
    // The reference is taken only after the argument count has been checked, so a call with the
    // wrong count leaves none behind. A value that is not a function gives 0, which the bridges
    // treat as no handler.
    const int handler = toluafix_ref_function(L, 2, 0);
    // A k that is not a number reads as 0 and so selects the scroll kind, 21.
    const int kind = kViewKindBase + truncatedInt(L, 3);
    ge::ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler, kindOf(kind));
    return 0;
}

int unregisterViewHandler(lua_State* L, ScrollView* self, const char* format, const char* name) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return ge::lua::raise(L, format, name, argc, 1);
    // The kind is worked out just as in registration, so a script passes the same k to remove what
    // it registered.
    const int kind = kViewKindBase + truncatedInt(L, 2);
    ge::ScriptHandlerMgr::getInstance()->removeObjectHandler(self, kindOf(kind));
    return 0;
}

int lua_ge_extension_ScrollView_setDelegate(lua_State* L) {
    auto* self = ge::lua::checkSelf<ScrollView>(L, "ge.ScrollView", "lua_ge_extension_ScrollView_setDelegate");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return ge::lua::raise(L, "'setDelegate' function of ScrollView wrong number of arguments: %d, was expecting %d\n",
                              argc, 0);
    }
    // Handlers may be registered before or after this call, since the bridge looks them up anew
    // for each event.
    self->setDelegate(scrollViewDelegate());
    return 0;
}

int lua_ge_extension_ScrollView_registerScriptHandler(lua_State* L) {
    auto* self = ge::lua::checkSelf<ScrollView>(L, "ge.ScrollView", "lua_ge_extension_ScrollView_registerScriptHandler");
    return registerViewHandler(L, self, "%s function of ScrollView has wrong number of arguments: %d, was expecting %d\n",
                               "ge.ScrollView:registerScriptHandler");
}

int lua_ge_extension_ScrollView_unregisterScriptHandler(lua_State* L) {
    auto* self =
        ge::lua::checkSelf<ScrollView>(L, "ge.ScrollView", "lua_ge_extension_ScrollView_unregisterScriptHandler");
    return unregisterViewHandler(L, self,
                                 "%s function of ScrollView  has wrong number of arguments: %d, was expecting %d\n",
                                 "ge.ScrollView:unregisterScriptHandler");
}

int lua_ge_extension_TableView_registerScriptHandler(lua_State* L) {
    auto* self = ge::lua::checkSelf<TableView>(L, "ge.TableView", "lua_ge_extension_TableView_registerScriptHandler");
    return registerViewHandler(L, self, "%s has wrong number of arguments: %d, was expecting %d\n",
                               "ge.TableView:registerScriptHandler");
}

int lua_ge_extension_TableView_unregisterScriptHandler(lua_State* L) {
    auto* self = ge::lua::checkSelf<TableView>(L, "ge.TableView", "lua_ge_extension_TableView_unregisterScriptHandler");
    return unregisterViewHandler(L, self, "%s has wrong number of arguments: %d, was expecting %d\n",
                                 "ge.TableView:unregisterScriptHandler");
}

int lua_ge_extension_TableView_setDelegate(lua_State* L) {
    auto* self = ge::lua::checkSelf<TableView>(L, "ge.TableView", "lua_ge_extension_TableView_setDelegate");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return ge::lua::raise(L, "'setDelegate' function of TableView wrong number of arguments: %d, was expecting %d\n",
                              argc, 0);
    }
    // Tables need their own bridge: it also forwards the touch, highlight and recycle events of
    // cells, which the scroll view's bridge does not have.
    self->setDelegate(tableViewDelegate());
    return 0;
}

int lua_ge_extension_TableView_setDataSource(lua_State* L) {
    auto* self = ge::lua::checkSelf<TableView>(L, "ge.TableView", "lua_ge_extension_TableView_setDataSource");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return ge::lua::raise(L,
                              "'setDataSource' function of TableView wrong number of arguments: %d, was expecting %d\n",
                              argc, 0);
    }
    self->setDataSource(tableViewDataSource());
    return 0;
}

// (size[, container]): a table view whose data source is the Lua one.
int lua_ge_extension_TableView_create(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2) {
        return ge::lua::raise(L, "'create' function of TableView wrong number of arguments: %d, was expecting %d\n",
                              argc, 1);
    }
    // The class is argument 1 of the colon call, so the size is at index 2 and the container at 3.
    ge::Size size = ge::Size::ZERO;
    luaval_to_size(L, 2, &size, "ge.TableView:create");
    ge::Node* container = nullptr;
    // An omitted container and an explicit nil are treated alike: both pass null to the table's
    // create.
    if (argc == 2 && !lua_isnil(L, 3)) {
        luaval_to_object<ge::Node>(L, 3, "ge.Node", &container, "ge.TableView:create");
    }
    TableView* table = TableView::create(tableViewDataSource(), size, container);
    // Returning no values makes the call read as nil in a Lua assignment.
    if (!table) return 0;
    // The script has not received the table yet, so it cannot have registered its functions, and a
    // count asked for now comes back as 0. The script registers its handlers on the returned table
    // and then reloads it to get its cells.
    table->reloadData();
    object_to_luaval<TableView>(L, "ge.TableView", table);
    return 1;
}

}  // namespace

int register_all_ge_extension_manual(lua_State* L) {
    if (!L) return 0;
    // The numbers controls take and send, by name (ge.Control.State.HIGHLIGHTED).
    using ge::extension::Control;
    using ge::lua::named;
    ge::lua::addClassConstants(L, "ge.Control", "State",
                               {named("NORMAL", Control::State::NORMAL),
                                named("HIGHLIGHTED", Control::State::HIGHLIGHTED),
                                named("DISABLED", Control::State::DISABLED)});
    using E = Control::EventType;
    ge::lua::addClassConstants(
        L, "ge.Control", "EventType",
        {named("TOUCH_DOWN", E::TOUCH_DOWN), named("DRAG_INSIDE", E::DRAG_INSIDE), named("DRAG_OUTSIDE", E::DRAG_OUTSIDE),
         named("DRAG_ENTER", E::DRAG_ENTER), named("DRAG_EXIT", E::DRAG_EXIT), named("TOUCH_UP_INSIDE", E::TOUCH_UP_INSIDE),
         named("TOUCH_UP_OUTSIDE", E::TOUCH_UP_OUTSIDE), named("TOUCH_CANCEL", E::TOUCH_CANCEL),
         named("VALUE_CHANGED", E::VALUE_CHANGED)});
    ge::lua::addClassFunctions(
        L, "ge.Control",
        {{"registerControlEventHandler", lua_ge_extension_Control_registerControlEventHandler},
         {"unregisterControlEventHandler", lua_ge_extension_Control_unregisterControlEventHandler}});
    ge::lua::addClassFunction(L, "ge.AssetsManager", "setDelegate", ge::lua::lua_ge_extension_AssetsManager_setDelegate);
    ge::lua::addClassFunctions(L, "ge.ScrollView",
                               {{"setDelegate", lua_ge_extension_ScrollView_setDelegate},
                                {"registerScriptHandler", lua_ge_extension_ScrollView_registerScriptHandler},
                                {"unregisterScriptHandler", lua_ge_extension_ScrollView_unregisterScriptHandler}});
    ge::lua::addClassFunctions(L, "ge.TableView",
                               {{"setDelegate", lua_ge_extension_TableView_setDelegate},
                                {"setDataSource", lua_ge_extension_TableView_setDataSource},
                                {"create", lua_ge_extension_TableView_create},
                                {"registerScriptHandler", lua_ge_extension_TableView_registerScriptHandler},
                                {"unregisterScriptHandler", lua_ge_extension_TableView_unregisterScriptHandler}});
    // The manifest-based asset manager's functions and constants are added from here, so a caller
    // of this function need not register them separately.
    register_assets_manager_ex_manual(L);
    return 0;
}

int register_extension_module(lua_State* L) {
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The generated registration runs first because the hand-written step adds functions and
        // constants to its classes.
        register_all_ge_extension(L);
        register_all_ge_extension_manual(L);
    }
    // Balances the lua_getglobal above on both paths, whether or not the globals table was found.
    lua_pop(L, 1);
    return 1;
}

/*
 * Connects widgets and focus listeners to Lua functions, and gives scripts table-based margins,
 * the image view's grey state and the widgets' enumeration values. Widget listener bindings go
 * through one template, which checks the call, references the function and installs a callback;
 * when an event fires, that callback pushes the sender and the event number and runs the function
 * by its handler id. Focus listeners work by id too, but their closure holds only the number,
 * while the handler manager holds the reference. The two register functions at the end put all of
 * this into the Lua classes.
 */
#include "scripting/lua-bindings/manual/lua_ge_ui_manual.h"

#include <functional>
#include <memory>

#include "scene/EventListenerFocus.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaFunctionRef.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"
#include "ui/CheckBox.h"
#include "ui/EditBox.h"
#include "ui/ImageView.h"
#include "ui/LayoutParameter.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/Widget.h"

namespace {

using ge::Ref;
using ge::ScriptHandlerMgr;
namespace ui = ge::ui;

// --- widget listeners ------------------------------------------------------
//
// Each registration keeps the Lua function under a handler id registered for
// the widget (a new custom kind each time, released when the widget goes).
// The installed callback calls it through a second reference that it shares
// with its copies: a clone of the widget copies the callback, so the
// function lives while any widget still calls it, also after the original
// went, and is released with the last copy. A later registration replaces
// the callback the widget calls.

void handleUIEvent(int handler, Ref* sender, int event) {
    // Events can fire while no script engine exists; they are then dropped.
    ge::LuaEngine* engine = ge::LuaEngine::getInstance();
    if (!engine) return;
    ge::LuaStack* stack = engine->getLuaStack();
    // The push order is the order of the Lua function's parameters, sender and then event, and the
    // 2 given to the call below must match the number of pushes.
    stack->pushObject(sender, "ge.Ref");
    stack->pushInt(event);
    // Leaves the stack as it was, so a handler raised inside a binding call
    // (a script's setSelected) keeps that call's arguments.
    stack->executeFunctionByHandler(handler, 2);
}

using FunctionRef = std::shared_ptr<ge::lua::LuaFunctionRef>;

// Adapts a shared function reference to the callback type of one widget class. Only the event
// enumeration differs between the classes, and it is reduced to an int before it reaches Lua, so
// one template serves them all.
template <class EventType>
std::function<void(Ref*, EventType)> uiCallback(const FunctionRef& function) {
    // Capturing the shared pointer by value makes each copy of the std::function one more owner of
    // the Lua reference; a captured C++ reference would dangle as soon as registerListener
    // returned.
    return [function](Ref* sender, EventType event) {
        // The listener may replace this callback while it runs.
        FunctionRef keep = function;
        // If the script registers another listener from inside this call, the widget's
        // std::function may be overwritten and the captured `function` destroyed with it. From
        // here on only `keep` is used, so the handler id stays valid until the call is over.
        handleUIEvent(keep->handler(), sender, static_cast<int>(event));
    };
}

// One listener function: the widget class, its names and how the callback is
// installed on the widget.
template <class W>
int registerListener(lua_State* L, const char* luaType, const char* binding, const char* countMessage,
                     void (*install)(W* widget, const FunctionRef& function)) {
    // Checks the receiver before the arguments, so a call on the wrong kind of object is reported
    // as that and not as a wrong count.
    auto* self = ge::lua::checkSelf<W>(L, luaType, binding);
    // Index 1 holds the widget itself, so it is taken off the count: widget:addEventListener(f)
    // has a stack of 2 and argc 1.
    const int argc = lua_gettop(L) - 1;
    // countMessage must hold exactly two %d, filled with the count received and then the count
    // expected.
    if (argc != 1) return ge::lua::raise(L, countMessage, argc, 1);
    // The function at index 2 is referenced twice, here for the handler manager and below for the
    // LuaFunctionRef. The two ids have separate lifetimes; with a single shared id, the release
    // for the original widget would take the function away from clones that still call it.
    const int handler = toluafix_ref_function(L, 2, 0);
    // The pointer is converted to Ref* before void* so that the key is the address of the Ref
    // part. With multiple inheritance, a W* cast straight to void* could be a different address
    // and would not match a lookup made through Ref*.
    ScriptHandlerMgr::getInstance()->addCustomHandler(static_cast<void*>(static_cast<Ref*>(self)), handler);
    install(self, std::make_shared<ge::lua::LuaFunctionRef>(toluafix_ref_function(L, 2, 0)));
    return 0;
}

// The lambda captures nothing, which is what lets it convert to the plain function pointer that
// registerListener takes. The Lua function reaches it as the parameter `h`. The other listener
// bindings are built the same way.
int lua_ge_Widget_addTouchEventListener(lua_State* L) {
    return registerListener<ui::Widget>(
        L, "geui.Widget", "lua_ge_Widget_addTouchEventListener",
        "'addTouchEventListener' function of Widget has wrong number of arguments: %d, was expecting %d\n",
        [](ui::Widget* w, const FunctionRef& h) { w->addTouchEventListener(uiCallback<ui::Widget::TouchEventType>(h)); });
}

// The script's function gets the check box as sender and a number that it can compare with
// geui.CheckBox.EventType.SELECTED or UNSELECTED.
int lua_ge_CheckBox_addEventListener(lua_State* L) {
    return registerListener<ui::CheckBox>(
        L, "geui.CheckBox", "lua_ge_CheckBox_addEventListener",
        "'addEventListener' function of CheckBox has wrong number of arguments: %d, was expecting %d\n",
        [](ui::CheckBox* w, const FunctionRef& h) { w->addEventListener(uiCallback<ui::CheckBox::EventType>(h)); });
}

// The event argument says only that the percentage changed; the value itself is not passed, so the
// script has to ask the sender for it.
int lua_ge_Slider_addEventListener(lua_State* L) {
    return registerListener<ui::Slider>(
        L, "geui.Slider", "lua_ge_Slider_addEventListener",
        "'addEventListener' function of Slider has wrong number of arguments: %d, was expecting %d\n",
        [](ui::Slider* w, const FunctionRef& h) { w->addEventListener(uiCallback<ui::Slider::EventType>(h)); });
}

// One function receives both the input-method events and the text edits, told apart by the values
// of geui.TextField.EventType.
int lua_ge_TextField_addEventListener(lua_State* L) {
    return registerListener<ui::TextField>(
        L, "geui.TextField", "lua_ge_TextField_addEventListener",
        "'addEventListener' function of TextField has wrong number of arguments: %d, was expecting %d\n",
        [](ui::TextField* w, const FunctionRef& h) { w->addEventListener(uiCallback<ui::TextField::EventType>(h)); });
}

// Its one published event is TURNING; the callback carries no page number, only the page view as
// sender.
int lua_ge_PageView_addEventListener(lua_State* L) {
    return registerListener<ui::PageView>(
        L, "geui.PageView", "lua_ge_PageView_addEventListener",
        "'addEventListener' function of PageView has wrong number of arguments: %d, was expecting %d\n",
        [](ui::PageView* w, const FunctionRef& h) { w->addEventListener(uiCallback<ui::PageView::EventType>(h)); });
}

int lua_ge_ScrollView_addEventListener(lua_State* L) {
    return registerListener<ui::ScrollView>(
        L, "geui.ScrollView", "lua_ge_ScrollView_addEventListener",
        "'addEventListener' function of ScrollView has wrong number of arguments: %d, was expecting %d\n",
        [](ui::ScrollView* w, const FunctionRef& h) {
            // Names the callback type explicitly, the same type that the list view's scroll
            // binding uses to choose its overload.
            w->addEventListener(ui::ScrollView::ccScrollViewCallback(uiCallback<ui::ScrollView::EventType>(h)));
        });
}

// A list view's addEventListener is its item selection; its scroll events
// come through addScrollViewEventListener. The two are independent.
int lua_ge_ListView_addEventListener(lua_State* L) {
    return registerListener<ui::ListView>(
        L, "geui.ListView", "lua_ge_ListView_addEventListener",
        "'addEventListener' function of ListView has wrong number of arguments: %d, was expecting %d\n",
        [](ui::ListView* w, const FunctionRef& h) {
            // A list view accepts two callback types under the name addEventListener. The cast
            // picks the item selection one, whose events are the values of
            // geui.ListView.EventType.
            w->addEventListener(ui::ListView::ccListViewCallback(uiCallback<ui::ListView::EventType>(h)));
        });
}

int lua_ge_ListView_addScrollViewEventListener(lua_State* L) {
    return registerListener<ui::ListView>(
        L, "geui.ListView", "lua_ge_ListView_addScrollViewEventListener",
        "'addScrollViewEventListener' function of ListView has wrong number of arguments: %d, was expecting %d\n",
        [](ui::ListView* w, const FunctionRef& h) {
            // The same method name as in the binding above, but this cast picks the scroll
            // overload. Its events are numbered by geui.ScrollView.EventType, not by the list
            // view's own table.
            w->addEventListener(ui::ScrollView::ccScrollViewCallback(uiCallback<ui::ScrollView::EventType>(h)));
        });
}

// --- layout parameter margin -------------------------------------------------

// parameter:setMargin({left =, top =, right =, bottom =}): missing fields are 0.
int lua_ge_LayoutParameter_setMargin(lua_State* L) {
    // The receiver is the layout parameter, not the widget that uses it.
    auto* self = ge::lua::checkSelf<ui::LayoutParameter>(L, "geui.LayoutParameter", "lua_ge_LayoutParameter_setMargin");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        return ge::lua::raise(
            L, "'setMargin' function of LayoutParameter has wrong number of arguments: %d, was expecting %d\n", argc, 1);
    }
    ui::Margin margin;
    // `fields` and `keys` are parallel: entry i of one belongs to entry i of the other, so a
    // change to the order or length of either must be made in both, and in the loop's limit.
    float* fields[] = {&margin.left, &margin.top, &margin.right, &margin.bottom};
    const char* keys[] = {"left", "top", "right", "bottom"};
    // Traced with {left = 5, top = 10}: turn 0 finds 5 and stores it in margin.left, turn 1 stores
    // 10 in margin.top, and turns 2 and 3 find nil and leave right and bottom untouched.
    for (int i = 0; i < 4; ++i) {
        lua_pushstring(L, keys[i]);
        lua_gettable(L, 2);  // a value that cannot be indexed raises Lua's error here
        // lua_tonumber accepts numeric strings, so "12" is stored as 12, while a value that is no
        // number, such as true, is stored as 0 without an error.
        if (!lua_isnil(L, -1)) *fields[i] = static_cast<float>(lua_tonumber(L, -1));
        // Removes the fetched value, which had replaced the key, so the stack is level again
        // before the next turn.
        lua_pop(L, 1);
    }
    // Applied only after the four reads, so an error raised while reading a field leaves the
    // parameter's margin as it was.
    self->setMargin(margin);
    return 0;
}

// The counterpart of setMargin: it returns a new table with the same four keys, so a script can
// read a margin, change one field and pass the table back. Changing the table alone does not
// affect the parameter.
int lua_ge_LayoutParameter_getMargin(lua_State* L) {
    auto* self = ge::lua::checkSelf<ui::LayoutParameter>(L, "geui.LayoutParameter", "lua_ge_LayoutParameter_getMargin");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return ge::lua::raise(
            L, "'getMargin' function of LayoutParameter has wrong number of arguments: %d, was expecting %d\n", argc, 0);
    }
    const ui::Margin margin = self->getMargin();
    // Reserves room for four named fields and no array part, so filling the table need not grow
    // it.
    lua_createtable(L, 0, 4);
    const std::pair<const char*, float> fields[] = {
        {"left", margin.left}, {"top", margin.top}, {"right", margin.right}, {"bottom", margin.bottom}};
    for (const auto& [key, value] : fields) {
        lua_pushstring(L, key);
        lua_pushnumber(L, value);
        // With the key and value on top, the table is at -3. lua_rawset pops both, which leaves
        // the table on top for the next turn and, in the end, as the return value.
        lua_rawset(L, -3);
    }
    return 1;
}

// --- edit box script handler -------------------------------------------------

const char* const kEditBoxCount = "%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n";

// editBox:registerScriptEditBoxHandler(f): f(eventName, editBox) for "began",
// "changed", "ended" and "return". Anything but a function clears it.
int tolua_ge_EditBox_registerScriptEditBoxHandler(lua_State* L) {
    auto* self = ge::lua::checkSelf<ui::EditBox>(L, "geui.EditBox", "tolua_ge_EditBox_registerScriptEditBoxHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return ge::lua::raise(L, kEditBoxCount, "geui.EditBox:registerScriptEditBoxHandler", argc, 1);
    // Unlike the widget listeners, no handler manager entry and no shared reference is made here;
    // the edit box is given the id directly.
    self->registerScriptEditBoxHandler(toluafix_ref_function(L, 2, 0));
    return 0;
}

// Takes no arguments, since an edit box is given one script handler at a time through this pair of
// functions and there is no need to say which to remove.
int tolua_ge_EditBox_unregisterScriptEditBoxHandler(lua_State* L) {
    auto* self = ge::lua::checkSelf<ui::EditBox>(L, "geui.EditBox", "tolua_ge_EditBox_unregisterScriptEditBoxHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return ge::lua::raise(L, kEditBoxCount, "geui.EditBox:unregisterScriptEditBoxHandler", argc, 0);
    self->unregisterScriptEditBoxHandler();
    return 0;
}

// --- image view grey state ---------------------------------------------------

int lua_ge_ImageView_isGrey(lua_State* L) {
    auto* self = ge::lua::checkSelf<ui::ImageView>(L, "geui.ImageView", "lua_ge_ImageView_isGrey");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return ge::lua::wrongCount(L, "geui.ImageView:isGrey", argc, 0);
    // Pushed as a Lua boolean, so it can be tested directly; a number would not do, since 0 counts
    // as true in Lua.
    lua_pushboolean(L, self->isGrey());
    return 1;
}

// imageView:setGrey(flag) returns the image view, so calls chain.
int lua_ge_ImageView_setGrey(lua_State* L) {
    auto* self = ge::lua::checkSelf<ui::ImageView>(L, "geui.ImageView", "lua_ge_ImageView_setGrey");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return ge::lua::wrongCount(L, "geui.ImageView:setGrey", argc, 1);
    bool grey = false;
    // A flag that does not convert ends the call here, before setGrey, so the image keeps its
    // state.
    if (!luaval_to_boolean(L, 2, &grey, "geui.ImageView:setGrey")) {
        return ge::lua::invalidArguments(L, "lua_ge_ImageView_setGrey");
    }
    self->setGrey(grey);
    // Cuts the stack down to index 1, the image view the method was called on. The script thus
    // gets back the very value it used, without another push of the object.
    lua_settop(L, 1);
    return 1;
}

// --- focus listener -----------------------------------------------------------

const char* const kFocusCount = "%s has wrong number of arguments: %d, was expecting %d\n";

// Calls `handler` with the widgets losing and gaining the focus (nil for none).
void callFocusHandler(int handler, ui::Widget* lost, ui::Widget* gained) {
    // As with widget events, a focus change without a script engine is dropped.
    ge::LuaEngine* engine = ge::LuaEngine::getInstance();
    if (!engine) return;
    ge::LuaStack* stack = engine->getLuaStack();
    // The callback is started by the engine and not by a Lua call, so it has no state of its own
    // and takes the one belonging to the engine's stack.
    lua_State* L = stack->getLuaState();
    // The losing widget is pushed first and the gaining one second, which is the parameter order
    // that the Lua function sees.
    object_to_luaval<ui::Widget>(L, "geui.Widget", lost);
    object_to_luaval<ui::Widget>(L, "geui.Widget", gained);
    stack->executeFunctionByHandler(handler, 2);
}

// Keeps `handler` as the listener's focus handler (kind 57, releasing the
// one before) and points its callback at it.
void setFocusHandler(ge::EventListenerFocus* listener, int handler) {
    // The key is the listener's address as a Ref together with the focus kind. cloneFocusHandler
    // looks the id up by the same pair, so both places have to keep the same casts.
    ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<void*>(static_cast<Ref*>(listener)), handler,
                                                      ScriptHandlerMgr::HandlerType::EVENT_FOCUS);
    // Captures just the number, so this closure does not keep the Lua function alive; the
    // manager's entry does. Copying onFocusChanged to another listener would therefore tie that
    // one to this listener's entry, which is why cloning goes through a second id.
    listener->onFocusChanged = [handler](ui::Widget* lost, ui::Widget* gained) {
        callFocusHandler(handler, lost, gained);
    };
}

// Called on the class, so index 1 holds the class and not an instance; that is why no receiver is
// checked here, unlike in the two methods below.
int tolua_ge_EventListenerFocus_create(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return ge::lua::raise(L, kFocusCount, "ge.EventListenerFocus:create", argc, 0);
    ge::EventListenerFocus* listener = ge::EventListenerFocus::create();
    // Returning 0 means no results, so the script sees nil when no listener could be created.
    if (!listener) return 0;
    object_to_luaval<ge::EventListenerFocus>(L, "ge.EventListenerFocus", listener);
    return 1;
}

// Registering again on the same listener replaces the earlier function: the manager's entry and
// the callback are both switched to the new id, so the two do not drift apart.
int tolua_ge_EventListenerFocus_registerScriptHandler(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::EventListenerFocus>(L, "ge.EventListenerFocus",
                                                            "tolua_ge_EventListenerFocus_registerScriptHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return ge::lua::raise(L, kFocusCount, "ge.EventListenerFocus:registerScriptHandler", argc, 1);
    setFocusHandler(self, toluafix_ref_function(L, 2, 0));
    return 0;
}

// The clone calls the same Lua function through an id of its own, so each
// works on after the other is gone. Nothing else of the source is copied.
void cloneFocusHandler(ge::EventListenerFocus* source, ge::EventListenerFocus* clone) {
    // Finds the id that setFocusHandler stored for the source; the closure in onFocusChanged
    // cannot be asked for it.
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(
        static_cast<void*>(static_cast<Ref*>(source)), ScriptHandlerMgr::HandlerType::EVENT_FOCUS);
    // 0 stands for no handler. The clone of a listener without one is simply left without a
    // callback, which is not an error.
    if (handler == 0) return;
    ge::LuaEngine* engine = ge::LuaEngine::getInstance();
    if (!engine) return;
    // Makes a second id for the same Lua function. If the source's id were 12 and the copy's 31,
    // releasing 12 with the source would leave 31 callable for the clone.
    const int copy = engine->reallocateScriptHandler(handler);
    if (copy == 0) return;
    // Uses the same path as a registration from a script, so the copied id is stored under the
    // clone's own address and is released by the same rules.
    setFocusHandler(clone, copy);
}

int tolua_ge_EventListenerFocus_clone(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::EventListenerFocus>(L, "ge.EventListenerFocus",
                                                            "tolua_ge_EventListenerFocus_clone");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return ge::lua::raise(L, kFocusCount, "ge.EventListenerFocus:clone", argc, 0);
    ge::EventListenerFocus* clone = ge::EventListenerFocus::create();
    if (!clone) return 0;
    // The handler is attached before the clone is handed to the script, which therefore gets a
    // listener that is ready to use. The script still receives the clone if the source had no
    // handler to copy.
    cloneFocusHandler(self, clone);
    object_to_luaval<ge::EventListenerFocus>(L, "ge.EventListenerFocus", clone);
    return 1;
}

}  // namespace

namespace {

using ge::lua::named;

// The numbers the widgets' listeners receive and their setters take, by
// the names of the engine's enumerations (geui.Widget.TouchEventType.ENDED).
void addWidgetConstants(lua_State* L) {
    using ge::lua::addClassConstants;
    using W = ui::Widget;
    // These are the values that handleUIEvent passes as its event number. The strings are what
    // scripts spell out, so they have to stay the same even if a C++ enumerator is renamed.
    addClassConstants(L, "geui.Widget", "TouchEventType",
                      {named("BEGAN", W::TouchEventType::BEGAN), named("MOVED", W::TouchEventType::MOVED),
                       named("ENDED", W::TouchEventType::ENDED), named("CANCELED", W::TouchEventType::CANCELED)});
    // This table and the three after it are not listener events; they hold values for the widget's
    // properties and setters.
    addClassConstants(L, "geui.Widget", "TextureResType",
                      {named("LOCAL", W::TextureResType::LOCAL), named("PLIST", W::TextureResType::PLIST)});
    addClassConstants(L, "geui.Widget", "SizeType",
                      {named("ABSOLUTE", W::SizeType::ABSOLUTE), named("PERCENT", W::SizeType::PERCENT)});
    addClassConstants(L, "geui.Widget", "PositionType",
                      {named("ABSOLUTE", W::PositionType::ABSOLUTE), named("PERCENT", W::PositionType::PERCENT)});
    addClassConstants(L, "geui.Widget", "BrightStyle",
                      {named("NONE", W::BrightStyle::NONE), named("NORMAL", W::BrightStyle::NORMAL),
                       named("HIGHLIGHT", W::BrightStyle::HIGHLIGHT)});
    addClassConstants(L, "geui.CheckBox", "EventType",
                      {named("SELECTED", ui::CheckBox::EventType::SELECTED),
                       named("UNSELECTED", ui::CheckBox::EventType::UNSELECTED)});
    addClassConstants(L, "geui.Slider", "EventType",
                      {named("ON_PERCENTAGE_CHANGED", ui::Slider::EventType::ON_PERCENTAGE_CHANGED)});
    using TF = ui::TextField::EventType;
    addClassConstants(L, "geui.TextField", "EventType",
                      {named("ATTACH_WITH_IME", TF::ATTACH_WITH_IME), named("DETACH_WITH_IME", TF::DETACH_WITH_IME),
                       named("INSERT_TEXT", TF::INSERT_TEXT), named("DELETE_BACKWARD", TF::DELETE_BACKWARD)});
    addClassConstants(L, "geui.PageView", "EventType", {named("TURNING", ui::PageView::EventType::TURNING)});
    // Covers item selection only. A function added with addScrollViewEventListener gets numbers
    // from the geui.ScrollView.EventType table instead, and the two sets must not be compared with
    // each other.
    addClassConstants(L, "geui.ListView", "EventType",
                      {named("ON_SELECTED_ITEM_START", ui::ListView::EventType::ON_SELECTED_ITEM_START),
                       named("ON_SELECTED_ITEM_END", ui::ListView::EventType::ON_SELECTED_ITEM_END)});
    using G = ui::ListView::Gravity;
    addClassConstants(L, "geui.ListView", "Gravity",
                      {named("LEFT", G::LEFT), named("RIGHT", G::RIGHT), named("CENTER_HORIZONTAL", G::CENTER_HORIZONTAL),
                       named("TOP", G::TOP), named("BOTTOM", G::BOTTOM), named("CENTER_VERTICAL", G::CENTER_VERTICAL)});
    using SE = ui::ScrollView::EventType;
    // Serves two listeners: the scroll view's own addEventListener and the list view's
    // addScrollViewEventListener.
    addClassConstants(L, "geui.ScrollView", "EventType",
                      {named("SCROLL_TO_TOP", SE::SCROLL_TO_TOP), named("SCROLL_TO_BOTTOM", SE::SCROLL_TO_BOTTOM),
                       named("SCROLL_TO_LEFT", SE::SCROLL_TO_LEFT), named("SCROLL_TO_RIGHT", SE::SCROLL_TO_RIGHT),
                       named("SCROLLING", SE::SCROLLING), named("BOUNCE_TOP", SE::BOUNCE_TOP),
                       named("BOUNCE_BOTTOM", SE::BOUNCE_BOTTOM), named("BOUNCE_LEFT", SE::BOUNCE_LEFT),
                       named("BOUNCE_RIGHT", SE::BOUNCE_RIGHT)});
    using SD = ui::ScrollView::Direction;
    addClassConstants(L, "geui.ScrollView", "Direction",
                      {named("NONE", SD::NONE), named("VERTICAL", SD::VERTICAL), named("HORIZONTAL", SD::HORIZONTAL),
                       named("BOTH", SD::BOTH)});
    using LT = ui::Layout::Type;
    addClassConstants(L, "geui.Layout", "Type",
                      {named("ABSOLUTE", LT::ABSOLUTE), named("VERTICAL", LT::VERTICAL),
                       named("HORIZONTAL", LT::HORIZONTAL), named("RELATIVE", LT::RELATIVE)});
    using BG = ui::Layout::BackGroundColorType;
    addClassConstants(L, "geui.Layout", "BackGroundColorType",
                      {named("NONE", BG::NONE), named("SOLID", BG::SOLID), named("GRADIENT", BG::GRADIENT)});
    addClassConstants(L, "geui.Layout", "ClippingType",
                      {named("STENCIL", ui::Layout::ClippingType::STENCIL),
                       named("SCISSOR", ui::Layout::ClippingType::SCISSOR)});
    // A loading bar has its own Direction, unrelated to geui.ScrollView.Direction although the
    // name is the same.
    addClassConstants(L, "geui.LoadingBar", "Direction",
                      {named("LEFT", ui::LoadingBar::Direction::LEFT), named("RIGHT", ui::LoadingBar::Direction::RIGHT)});
}

}  // namespace

// Adds the constants first and then the functions. The class names here must match the ones passed
// to checkSelf in each binding, since a method placed in another class would reject its own
// receiver.
int register_all_ge_ui_manual(lua_State* L) {
    addWidgetConstants(L);
    using ge::lua::addClassFunctions;
    addClassFunctions(L, "geui.Widget", {{"addTouchEventListener", lua_ge_Widget_addTouchEventListener}});
    addClassFunctions(L, "geui.CheckBox", {{"addEventListener", lua_ge_CheckBox_addEventListener}});
    addClassFunctions(L, "geui.Slider", {{"addEventListener", lua_ge_Slider_addEventListener}});
    addClassFunctions(L, "geui.TextField", {{"addEventListener", lua_ge_TextField_addEventListener}});
    addClassFunctions(L, "geui.PageView", {{"addEventListener", lua_ge_PageView_addEventListener}});
    addClassFunctions(L, "geui.ScrollView", {{"addEventListener", lua_ge_ScrollView_addEventListener}});
    // The list view gets two entries because its selection and scroll callbacks are separate; the
    // other widgets with listeners get one each.
    addClassFunctions(L, "geui.ListView", {{"addEventListener", lua_ge_ListView_addEventListener},
                                           {"addScrollViewEventListener", lua_ge_ListView_addScrollViewEventListener}});
    addClassFunctions(L, "geui.LayoutParameter", {{"setMargin", lua_ge_LayoutParameter_setMargin},
                                                  {"getMargin", lua_ge_LayoutParameter_getMargin}});
    addClassFunctions(L, "geui.EditBox",
                      {{"registerScriptEditBoxHandler", tolua_ge_EditBox_registerScriptEditBoxHandler},
                       {"unregisterScriptEditBoxHandler", tolua_ge_EditBox_unregisterScriptEditBoxHandler}});
    addClassFunctions(L, "geui.ImageView", {{"isGrey", lua_ge_ImageView_isGrey}, {"setGrey", lua_ge_ImageView_setGrey}});
    return 0;
}

// Separate from register_all_ge_ui_manual, which does not call it: the focus listener's functions
// exist in Lua only after this has run as well.
void register_focus_listener_manual(lua_State* L) {
    ge::lua::addClassFunctions(L, "ge.EventListenerFocus",
                               {{"create", tolua_ge_EventListenerFocus_create},
                                {"registerScriptHandler", tolua_ge_EventListenerFocus_registerScriptHandler},
                                {"clone", tolua_ge_EventListenerFocus_clone}});
}

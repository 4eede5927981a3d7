// Hand-written functions of the engine-service classes: script timers of
// the scheduler, listeners that call Lua, the settings singleton, whole-file
// reads, the live touches of the view, the camera's unprojection and
// console commands written in Lua.
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/Console.h"
#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/EventKeyboard.h"
#include "core/KeyCodes.h"
#include "core/EventMouse.h"
#include "core/FileUtils.h"
#include "core/Scheduler.h"
#include "core/Touch.h"
#include "core/UserDefault.h"
#include "platform-linux/GLView.h"
#include "scene/Camera.h"
#include "scene/EventListenerAcceleration.h"
#include "scene/EventListenerCustom.h"
#include "scene/EventListenerKeyboard.h"
#include "scene/EventListenerMouse.h"
#include "scene/EventListenerTouch.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaServicesSupport.h"
#include "scripting/lua-bindings/manual/LuaUncountedBoxes.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/lua_ge_manual.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

namespace {

using ge::EventListener;
using ge::LuaStack;
using ge::Ref;
using HandlerType = ge::ScriptHandlerMgr::HandlerType;

using ge::lua::wrongCount;

// The tolua_Error record is thrown away, so callers learn only yes or no and raise their own
// argument error. Each caller runs this check before toluafix_ref_function, so a value that is not
// a function never gets a handler id.
bool isFunction(lua_State* L, int index) {
    tolua_Error err;
    return toluafix_isfunction(L, index, "LUA_FUNCTION", 0, &err);
}

// --- scheduler -----------------------------------------------------------------

// scheduler:scheduleScriptFunc(f, interval, paused) -> entry id; f receives
// the time since its last call.
int lua_ge_Scheduler_scheduleScriptFunc(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::Scheduler>(L, "ge.Scheduler", "lua_ge_Scheduler_scheduleScriptFunc");
    // The receiver of the colon call sits in stack slot 1 and is not counted:
    // scheduler:scheduleScriptFunc(f, 0.5, false) has a top of 4, which gives argc 3. The script's
    // arguments therefore start at slot 2 throughout these bindings.
    int argc = lua_gettop(L) - 1;
    if (argc != 3) return wrongCount(L, "ge.Scheduler:scheduleScriptFunc", argc, 3);
    double interval = 0;
    bool paused = false;
    if (!isFunction(L, 2) || !luaval_to_number(L, 3, &interval) || !luaval_to_boolean(L, 4, &paused)) {
        return ge::lua::invalidArguments(L, "lua_ge_Scheduler_scheduleScriptFunc");
    }
    // The function is referenced only after every argument has passed, so a rejected call leaves
    // no reference behind. From here on the scheduler knows the Lua function only by this integer.
    int handler = toluafix_ref_function(L, 2, 0);
    // The interval is narrowed from Lua's double to float. The number pushed is the entry id,
    // which is what unscheduleScriptEntry expects back; it is not the handler id taken above.
    tolua_pushnumber(L, self->scheduleScriptFunc(handler, static_cast<float>(interval), paused));
    return 1;
}

// Takes the entry id that scheduleScriptFunc returned. The id must convert to a 32-bit integer,
// otherwise the call raises before the scheduler is touched.
int lua_ge_Scheduler_unscheduleScriptEntry(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::Scheduler>(L, "ge.Scheduler", "lua_ge_Scheduler_unscheduleScriptEntry");
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, "ge.Scheduler:unscheduleScriptEntry", argc, 1);
    int entryId = 0;
    if (!luaval_to_int32(L, 2, &entryId)) return ge::lua::invalidArguments(L, "lua_ge_Scheduler_unscheduleScriptEntry");
    self->unscheduleScriptEntry(entryId);
    return 0;
}

int lua_ge_Scheduler_unscheduleAllScriptEntry(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::Scheduler>(L, "ge.Scheduler", "lua_ge_Scheduler_unscheduleAllScriptEntry");
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "ge.Scheduler:unscheduleAllScriptEntry", argc, 0);
    // No ids are needed here: this one call covers the script entries of the whole scheduler,
    // including those that other scripts have made.
    self->unscheduleAllScriptEntries();
    return 0;
}

// --- listeners that call Lua -----------------------------------------------------
//
// listener:registerScriptHandler(f, kind) keeps f as the listener's handler
// of that kind (ScriptHandlerMgr kinds) and points the matching callback at
// it; the callbacks look the handler up through the listener they belong
// to, so a clone gets callbacks of its own.

int callHandler(Ref* listener, HandlerType kind, const std::function<int(LuaStack*)>& push) {
    // The int is the handler's result. Only the touch-began callback in installOneByOne uses it;
    // the other callbacks drop it.
    return ge::lua::callScriptHandler(listener, kind, push);
}

// Builds the push step for the single-touch callbacks. The order of the pushes is the order of the
// Lua parameters, and the returned 2 must match the number of values pushed. The lambda holds bare
// pointers, so it has to run while the dispatch that supplied the touch and event is still going
// on.
std::function<int(LuaStack*)> touchAndEvent(ge::Touch* touch, ge::Event* event) {
    return [touch, event](LuaStack* stack) {
        stack->pushObject(touch, "ge.Touch");
        stack->pushObject(event, "ge.Event");
        return 2;
    };
}

// Sets just the one callback that belongs to the kind, so a script can register began and ended in
// separate calls without either disturbing the other. Each callback carries its kind and uses it
// to find the right Lua function when the event arrives.
void installOneByOne(ge::EventListenerTouchOneByOne* listener, HandlerType kind) {
    // The owner is held as a plain Ref pointer, not a counted one: the callback is stored inside
    // the listener, so a counted reference would keep the listener alive through itself. It is
    // also the pointer type under which the handler is filed.
    Ref* owner = listener;
    switch (kind) {
        case HandlerType::EVENT_TOUCH_BEGAN:
            // A true result claims the touch.
            listener->onTouchBegan = [owner, kind](ge::Touch* touch, ge::Event* event) {
                // The integer result is turned into the bool that onTouchBegan must return: 0
                // leaves the touch unclaimed, and any other value claims it.
                return callHandler(owner, kind, touchAndEvent(touch, event)) != 0;
            };
            break;
        case HandlerType::EVENT_TOUCH_MOVED:
            listener->onTouchMoved = [owner, kind](ge::Touch* t, ge::Event* e) { callHandler(owner, kind, touchAndEvent(t, e)); };
            break;
        case HandlerType::EVENT_TOUCH_ENDED:
            listener->onTouchEnded = [owner, kind](ge::Touch* t, ge::Event* e) { callHandler(owner, kind, touchAndEvent(t, e)); };
            break;
        case HandlerType::EVENT_TOUCH_CANCELLED:
            listener->onTouchCancelled = [owner, kind](ge::Touch* t, ge::Event* e) {
                callHandler(owner, kind, touchAndEvent(t, e));
            };
            break;
        // A kind outside the four cases changes nothing. listenerRegisterScriptHandler has already
        // rejected such numbers by range.
        default: break;
    }
}

// The four callbacks have the same signature and return nothing, so one lambda is built with the
// kind captured and copied into the single slot that the kind selects.
void installAllAtOnce(ge::EventListenerTouchAllAtOnce* listener, HandlerType kind) {
    Ref* owner = listener;
    auto call = [owner, kind](const std::vector<ge::Touch*>& touches, ge::Event* event) {
        // The vector is captured by reference, so this push step is valid only during the call to
        // callHandler and must not be stored for later.
        callHandler(owner, kind, [&touches, event](LuaStack* stack) {
            lua_State* L = stack->getLuaState();
            lua_createtable(L, static_cast<int>(touches.size()), 0);
            // Lua arrays start at 1, so two touches land at indices 1 and 2 and the script can use
            // ipairs or the length operator on the table.
            int index = 1;
            for (ge::Touch* touch : touches) {
                stack->pushObject(touch, "ge.Touch");
                // With the touch on top, the table is at -2. lua_rawseti pops the touch, so the
                // table is back on top for the next round and for the event pushed after the loop.
                lua_rawseti(L, -2, index++);
            }
            stack->pushObject(event, "ge.Event");
            // Two arguments, however many touches there are: the table counts as one and the event
            // is the other.
            return 2;
        });
    };
    switch (kind) {
        case HandlerType::EVENT_TOUCHES_BEGAN: listener->onTouchesBegan = call; break;
        case HandlerType::EVENT_TOUCHES_MOVED: listener->onTouchesMoved = call; break;
        case HandlerType::EVENT_TOUCHES_ENDED: listener->onTouchesEnded = call; break;
        case HandlerType::EVENT_TOUCHES_CANCELLED: listener->onTouchesCancelled = call; break;
        default: break;
    }
}

// The Lua function receives the key code as a plain number and then the event. Pressed and
// released share one lambda body; the captured kind is what separates them when the handler is
// looked up.
void installKeyboard(ge::EventListenerKeyboard* listener, HandlerType kind) {
    Ref* owner = listener;
    auto call = [owner, kind](int keyCode, ge::Event* event) {
        callHandler(owner, kind, [keyCode, event](LuaStack* stack) {
            stack->pushInt(keyCode);
            stack->pushObject(event, "ge.Event");
            return 2;
        });
    };
    if (kind == HandlerType::EVENT_KEYBOARD_PRESSED) listener->onKeyPressed = call;
    if (kind == HandlerType::EVENT_KEYBOARD_RELEASED) listener->onKeyReleased = call;
}

// Mouse handlers get a single argument, the event, so the push step returns 1. Position, button or
// scroll data is not passed separately.
void installMouse(ge::EventListenerMouse* listener, HandlerType kind) {
    Ref* owner = listener;
    auto call = [owner, kind](ge::Event* event) {
        callHandler(owner, kind, [event](LuaStack* stack) {
            stack->pushObject(event, "ge.Event");
            return 1;
        });
    };
    switch (kind) {
        case HandlerType::EVENT_MOUSE_DOWN: listener->onMouseDown = call; break;
        case HandlerType::EVENT_MOUSE_UP: listener->onMouseUp = call; break;
        case HandlerType::EVENT_MOUSE_MOVE: listener->onMouseMove = call; break;
        case HandlerType::EVENT_MOUSE_SCROLL: listener->onMouseScroll = call; break;
        default: break;
    }
}

// What distinguishes the four listener kinds that take handlers.
template <class T>
struct ListenerKind;

// The primary template is declared but never defined, so using the listener functions with a class
// that has no specialization fails to compile. A new listener kind needs the same four members:
// the Lua type name, the first and last handler kind, and an install function.
template <>
struct ListenerKind<ge::EventListenerTouchOneByOne> {
    static constexpr const char* luaType = "ge.EventListenerTouchOneByOne";
    // The bounds are used as a closed range, both for checking a script's number and for the loop
    // in listenerClone. The enumerators from first to last must therefore stay contiguous and
    // belong to this listener kind alone.
    static constexpr HandlerType first = HandlerType::EVENT_TOUCH_BEGAN;
    static constexpr HandlerType last = HandlerType::EVENT_TOUCH_CANCELLED;
    static void install(ge::EventListenerTouchOneByOne* l, HandlerType k) { installOneByOne(l, k); }
};
template <>
struct ListenerKind<ge::EventListenerTouchAllAtOnce> {
    static constexpr const char* luaType = "ge.EventListenerTouchAllAtOnce";
    static constexpr HandlerType first = HandlerType::EVENT_TOUCHES_BEGAN;
    static constexpr HandlerType last = HandlerType::EVENT_TOUCHES_CANCELLED;
    static void install(ge::EventListenerTouchAllAtOnce* l, HandlerType k) { installAllAtOnce(l, k); }
};
// This range runs from pressed to released. Unlike the switch in the other installers,
// installKeyboard tests the two kinds with separate ifs, so a kind added to the range also needs a
// line there.
template <>
struct ListenerKind<ge::EventListenerKeyboard> {
    static constexpr const char* luaType = "ge.EventListenerKeyboard";
    static constexpr HandlerType first = HandlerType::EVENT_KEYBOARD_PRESSED;
    static constexpr HandlerType last = HandlerType::EVENT_KEYBOARD_RELEASED;
    static void install(ge::EventListenerKeyboard* l, HandlerType k) { installKeyboard(l, k); }
};
template <>
struct ListenerKind<ge::EventListenerMouse> {
    static constexpr const char* luaType = "ge.EventListenerMouse";
    static constexpr HandlerType first = HandlerType::EVENT_MOUSE_DOWN;
    static constexpr HandlerType last = HandlerType::EVENT_MOUSE_SCROLL;
    static void install(ge::EventListenerMouse* l, HandlerType k) { installMouse(l, k); }
};

// "ge.X:function" for messages, "lua_ge_X_function" for binding names.
template <class T>
std::string messageName(const char* function) {
    // For the mouse listener and "clone" this gives "ge.EventListenerMouse:clone", the form a
    // script author would recognise in an error.
    return std::string(ListenerKind<T>::luaType) + ":" + function;
}
template <class T>
std::string bindingName(const char* function) {
    // Replaces the one character at index 2, the dot after "ge", so "ge.EventListenerMouse" with
    // "clone" becomes "lua_ge_EventListenerMouse_clone". This relies on the type name starting
    // with a two-letter module name and a dot.
    return "lua_" + std::string(ListenerKind<T>::luaType).replace(2, 1, "_") + "_" + function;
}

template <class T>
int listenerCreate(lua_State* L) {
    // create is called on the class, as in ge.EventListenerMouse:create(), so slot 1 holds the
    // class table. It is left out of the count just like an instance, but there is no native self
    // to check.
    int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ",
                              messageName<T>("create").c_str(), argc, 0);
    }
    object_to_luaval<T>(L, ListenerKind<T>::luaType, T::create());
    return 1;
}

template <class T>
int listenerRegisterScriptHandler(lua_State* L) {
    // Kept in a named string because its c_str() is needed twice, by checkSelf and by the argument
    // error further down.
    const std::string binding = bindingName<T>("registerScriptHandler");
    auto* self = ge::lua::checkSelf<T>(L, ListenerKind<T>::luaType, binding.c_str());
    int argc = lua_gettop(L) - 1;
    if (argc != 2) return wrongCount(L, messageName<T>("registerScriptHandler").c_str(), argc, 2);
    int kindNumber = 0;
    // The tests run left to right, so kindNumber is compared only once it has been converted. A
    // keyboard listener accepts 38, its first kind, and refuses 37; a touch kind passed to a
    // keyboard listener fails in the same way.
    if (!isFunction(L, 2) || !luaval_to_int32(L, 3, &kindNumber) ||
        kindNumber < static_cast<int>(ListenerKind<T>::first) || kindNumber > static_cast<int>(ListenerKind<T>::last)) {
        return ge::lua::invalidArguments(L, binding.c_str());
    }
    auto kind = static_cast<HandlerType>(kindNumber);
    int handler = toluafix_ref_function(L, 2, 0);
    // The cast to Ref comes first because the void pointer is the lookup key. With base classes
    // involved, a pointer to T and a pointer to its Ref part may have different addresses, and the
    // callbacks look up with the Ref one. listenerClone has to use the same pair of casts.
    ge::ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<void*>(static_cast<Ref*>(self)), handler, kind);
    // Installed after the handler is filed, so the callback has something to find from its first
    // event on.
    ListenerKind<T>::install(self, kind);
    return 0;
}

// A clone calls the same Lua functions through handler ids of its own.
template <class T>
int listenerClone(lua_State* L) {
    const std::string binding = bindingName<T>("clone");
    auto* self = ge::lua::checkSelf<T>(L, ListenerKind<T>::luaType, binding.c_str());
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, messageName<T>("clone").c_str(), argc, 0);
    // A null clone skips the copying of handlers and goes straight to object_to_luaval.
    T* clone = self->clone();
    if (clone) {
        ge::ScriptHandlerMgr* handlers = ge::ScriptHandlerMgr::getInstance();
        ge::LuaEngine* engine = ge::LuaEngine::getInstance();
        // Walks every kind the class can have, not just those in use, because the registry is
        // asked for one kind at a time.
        for (int k = static_cast<int>(ListenerKind<T>::first); k <= static_cast<int>(ListenerKind<T>::last); ++k) {
            auto kind = static_cast<HandlerType>(k);
            int handler = handlers->getObjectHandler(static_cast<void*>(static_cast<Ref*>(self)), kind);
            // An id of 0 means the original has no handler of this kind, so the clone's callback
            // for it is left alone. Without an engine no ids can be copied, and the clone is
            // returned without handlers of its own.
            if (handler == 0 || !engine) continue;
            // The clone needs a separate id so that giving up one listener's handler does not take
            // the function away from the other. If no id can be had, this kind is skipped and the
            // loop goes on with the next.
            int copy = engine->reallocateScriptHandler(handler);
            if (copy == 0) continue;
            handlers->addObjectHandler(static_cast<void*>(static_cast<Ref*>(clone)), copy, kind);
            // The original's callbacks have the original captured as owner, so the clone cannot
            // rely on them. Installing again captures the clone, whose handler was filed just
            // above.
            ListenerKind<T>::install(clone, kind);
        }
    }
    object_to_luaval<T>(L, ListenerKind<T>::luaType, clone);
    return 1;
}

// ge.EventListenerCustom:create(name, f): f receives each event of that name.
int lua_ge_EventListenerCustom_create(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ",
                              "ge.EventListenerCustom:create", argc, 2);
    }
    std::string name;
    // The name is in slot 2 and the function in slot 3. Both are checked before the reference is
    // taken.
    if (!luaval_to_std_string(L, 2, &name) || !isFunction(L, 3)) {
        return ge::lua::invalidArguments(L, "lua_ge_EventListenerCustom_create");
    }
    // The listener owns the reference; an engine-made clone shares the id
    // and finds nothing once the owner is gone.
    int handler = toluafix_ref_function(L, 3, 0);
    // The id is captured by value and called directly, with no lookup through the listener as in
    // the touch, key and mouse callbacks. It must therefore exist before create is called, since
    // the listener does not exist yet when the lambda is built.
    ge::EventListenerCustom* listener = ge::EventListenerCustom::create(name, [handler](ge::EventCustom* event) {
        ge::lua::callScriptFunction(handler, [event](LuaStack* stack) {
            stack->pushObject(event, "ge.EventCustom");
            return 1;
        });
    });
    if (listener) {
        // Filing the id under the listener ties the reference to it; the callback itself does not
        // need this entry to find the function.
        ge::ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<void*>(static_cast<Ref*>(listener)), handler,
                                                              HandlerType::EVENT_CUSTOM);
    } else {
        // With no listener to file the id under, nothing else would release the reference taken
        // above, so it is dropped here.
        toluafix_remove_function_by_refid(L, handler);
    }
    object_to_luaval<ge::EventListenerCustom>(L, "ge.EventListenerCustom", listener);
    return 1;
}

// ge.EventListenerAcceleration:create(f): f receives a table {x, y, z,
// timestamp} and the event.
int lua_ge_EventListenerAcceleration_create(lua_State* L) {
    // Same order as the custom listener: check, take the reference, create, then file the id or
    // release it. The only argument is the function, as there is no event name to give.
    int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ",
                              "ge.EventListenerAcceleration:create", argc, 1);
    }
    if (!isFunction(L, 2)) return ge::lua::invalidArguments(L, "lua_ge_EventListenerAcceleration_create");
    int handler = toluafix_ref_function(L, 2, 0);
    auto* listener =
        ge::EventListenerAcceleration::create([handler](ge::Acceleration* acceleration, ge::Event* event) {
            ge::lua::callScriptFunction(handler, [acceleration, event](LuaStack* stack) {
                lua_State* S = stack->getLuaState();
                // Room for four named fields and no array part, so the table does not have to grow
                // while it is filled. A new table is made for each event, so a script may keep one
                // without seeing it change later.
                lua_createtable(S, 0, 4);
                const std::pair<const char*, double> fields[] = {{"x", acceleration->x},
                                                                 {"y", acceleration->y},
                                                                 {"z", acceleration->z},
                                                                 {"timestamp", acceleration->timestamp}};
                for (const auto& [key, value] : fields) {
                    lua_pushstring(S, key);
                    lua_pushnumber(S, value);
                    // At this point the value is at -1, the key at -2 and the table at -3.
                    // lua_rawset pops the key and value, which leaves the table on top for the
                    // next field.
                    lua_rawset(S, -3);
                }
                stack->pushObject(event, "ge.Event");
                // The filled table is still on the stack beneath the event, so the handler is
                // called with these two arguments.
                return 2;
            });
        });
    if (listener) {
        ge::ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<void*>(static_cast<Ref*>(listener)), handler,
                                                              HandlerType::EVENT_ACC);
    } else {
        toluafix_remove_function_by_refid(L, handler);
    }
    object_to_luaval<ge::EventListenerAcceleration>(L, "ge.EventListenerAcceleration", listener);
    return 1;
}

// --- singletons, files, view, camera -------------------------------------------

int lua_ge_UserDefault_getInstance(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ",
                              "ge.UserDefault:getInstance", argc, 0);
    }
    // The settings object is pushed through pushUncounted, while the listeners in these bindings
    // go through object_to_luaval. Keep to this path when changing the function.
    ge::lua::pushUncounted(L, ge::UserDefault::getInstance(), "ge.UserDefault");
    return 1;
}

// The whole file, zero bytes included.
int lua_ge_FileUtils_getStringFromFile(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::FileUtils>(L, "ge.FileUtils", "lua_ge_FileUtils_getStringFromFile");
    int argc = lua_gettop(L) - 1;
    if (argc != 1) return wrongCount(L, "ge.FileUtils:getStringFromFile", argc, 1);
    std::string name;
    if (!luaval_to_std_string(L, 2, &name)) return ge::lua::invalidArguments(L, "lua_ge_FileUtils_getStringFromFile");
    ge::Data data = self->getDataFromFile(name);
    // The length is passed explicitly, so a file of the three bytes a, 0, b becomes a Lua string
    // of length 3 instead of stopping at the zero. Lua makes its own copy, which is why the local
    // Data may be destroyed on return.
    lua_pushlstring(L, reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
    return 1;
}

int lua_ge_GLView_getAllTouches(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::GLView>(L, "ge.GLView", "lua_ge_GLView_getAllTouches");
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "ge.GLView:getAllTouches", argc, 0);
    // The pointers are copied into a local vector, so the Lua table is a snapshot: touches that
    // start or end later do not change a table the script already holds.
    std::vector<ge::Touch*> touches = self->getAllTouches();
    lua_createtable(L, static_cast<int>(touches.size()), 0);
    int index = 1;
    for (ge::Touch* touch : touches) {
        object_to_luaval<ge::Touch>(L, "ge.Touch", touch);
        // Stores the touch pushed just before and pops it. Indices start at 1, and with no touches
        // the script gets an empty table, not nil.
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

// camera:unproject(viewportSize, src) -> the Vec3 in world space of the
// screen point src (x, y in pixels from the top left, z the depth 0..1).
int lua_ge_Camera_unproject(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::Camera>(L, "ge.Camera", "lua_ge_Camera_unproject");
    int argc = lua_gettop(L) - 1;
    if (argc != 2) return wrongCount(L, "ge.Camera:unproject", argc, 2);
    ge::Size viewport;
    ge::Vec3 src;
    // Slot 2 must convert to a size and slot 3 to a vector; if either fails, the error is raised
    // before the camera is asked.
    if (!luaval_to_size(L, 2, &viewport) || !luaval_to_vec3(L, 3, &src)) {
        return ge::lua::invalidArguments(L, "lua_ge_Camera_unproject");
    }
    ge::Vec3 dst;
    // The result comes back through the last pointer. src and dst are separate variables, so the
    // input is not overwritten while it is being read.
    self->unproject(viewport, &src, &dst);
    vec3_to_luaval(L, dst);
    return 1;
}

// console:addCommand({name = ..., help = ...}, f): f(fd, args) runs on the
// main thread (at the scheduler's next update) for each use of the command,
// never on the console's own thread. A command of the same name is replaced
// and its function released.
int lua_ge_Console_addCommand(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::Console>(L, "ge.Console", "lua_ge_Console_addCommand");
    int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d", "ge.Console:addCommand",
                              argc, 2);
    }
    ge::ValueMap fields;
    // Indexing with "name" inserts a default value if the key is missing, so a missing name and an
    // empty one are both judged by the empty-string test. The map is a local copy, and the
    // script's table is not altered.
    if (!luaval_to_gevaluemap(L, 2, &fields) || !isFunction(L, 3) || fields["name"].asString().empty()) {
        return ge::lua::invalidArguments(L, "lua_ge_Console_addCommand");
    }
    // Static, so the ids outlive the call and a later addCommand can find the one it replaces. The
    // key includes the console, so two consoles can each have a command of the same name without
    // releasing each other's function.
    static std::map<std::pair<ge::Console*, std::string>, int> handlers;
    const std::string name = fields["name"].asString();
    int handler = toluafix_ref_function(L, 3, 0);
    // Indexing creates the entry with 0 if it is new, and 0 stands for no handler. Adding "fps"
    // first finds 0 and stores, say, 7; adding "fps" again finds 7, releases it and stores the new
    // id through the same reference.
    int& slot = handlers[{self, name}];
    if (slot != 0) {
        if (ge::LuaEngine* engine = ge::LuaEngine::getInstance()) engine->removeScriptHandler(slot);
    }
    slot = handler;
    ge::Console::Command command;
    command.name = name;
    // The help text is optional: a missing key yields the string form of a default value and is
    // not treated as an error.
    command.help = fields["help"].asString();
    command.callback = [handler](int fd, const std::string& args) {
        ge::LuaEngine* engine = ge::LuaEngine::getInstance();
        // The engine is looked up at each use and not captured, so a command used when there is no
        // engine does nothing.
        if (!engine) return;
        LuaStack* stack = engine->getLuaStack();
        stack->pushInt(fd);
        // The length is passed along so that the argument text does not depend on a terminating
        // zero. Together with fd this makes the two arguments announced in the next call, whose
        // result is ignored.
        stack->pushString(args.c_str(), static_cast<int>(args.size()));
        stack->executeFunctionByHandler(handler, 2);
    };
    self->addCommandOnMainThread(command);
    return 0;
}

// Whether the process runs 64-bit code.
int lua_ge_Application_isIOS64bit(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 0) return wrongCount(L, "ge.Application:isIOS64bit", argc, 0);
    // The pointer size is fixed when the program is built, so this is true for any 64-bit build,
    // whatever the platform, and false for a 32-bit build on a 64-bit machine. The receiver is not
    // checked because nothing is read from it.
    tolua_pushboolean(L, sizeof(void*) == 8);
    return 1;
}

// Each instantiation makes three separate C functions with the class's type name and kind range
// built in, so no lookup of the listener kind happens at run time.
template <class T>
void addListenerFunctions(lua_State* L) {
    ge::lua::addClassFunctions(L, ListenerKind<T>::luaType,
                 {{"create", listenerCreate<T>},
                  {"registerScriptHandler", listenerRegisterScriptHandler<T>},
                  {"clone", listenerClone<T>}});
}

// ge.KeyCode: the engine's key codes by name ("KEY_A" = 124).
void registerKeyCodes(lua_State* L) {
    // Names and numbers both come from keyCodeNames, so a key added to that list reaches scripts
    // without a change here.
    ge::lua::NamedNumbers values;
    for (const ge::KeyCodeName& key : ge::keyCodeNames()) values.emplace_back(key.name, key.code);
    ge::lua::addModuleConstants(L, "ge", "KeyCode", values);
}

// ge.Handler: the handler kinds scripts pass to registerScriptHandler and
// the script handler registry ("EVENT_KEYBOARD_PRESSED" = 38).
void registerHandlerKinds(lua_State* L) {
    using H = ge::ScriptHandlerMgr::HandlerType;
    // The strings are what scripts write, while the numbers are taken from the enum. Renumbering
    // the enum therefore carries through to scripts that use the names, but not to scripts with
    // literal numbers. A new kind stays invisible to Lua until it gets a row here.
    const std::pair<const char*, H> kinds[] = {
        {"NODE", H::NODE},
        {"MENU_CLICKED", H::MENU_CLICKED},
        {"CALLFUNC", H::CALLFUNC},
        {"SCHEDULE", H::SCHEDULE},
        {"TOUCHES", H::TOUCHES},
        {"KEYPAD", H::KEYPAD},
        {"ACCELEROMETER", H::ACCELEROMETER},
        {"CONTROL_TOUCH_DOWN", H::CONTROL_TOUCH_DOWN},
        {"CONTROL_VALUE_CHANGED", H::CONTROL_VALUE_CHANGED},
        {"WEBSOCKET_OPEN", H::WEBSOCKET_OPEN},
        {"WEBSOCKET_MESSAGE", H::WEBSOCKET_MESSAGE},
        {"WEBSOCKET_CLOSE", H::WEBSOCKET_CLOSE},
        {"WEBSOCKET_ERROR", H::WEBSOCKET_ERROR},
        {"GL_NODE_DRAW", H::GL_NODE_DRAW},
        {"SCROLLVIEW_SCROLL", H::SCROLLVIEW_SCROLL},
        {"SCROLLVIEW_ZOOM", H::SCROLLVIEW_ZOOM},
        {"TABLECELL_TOUCHED", H::TABLECELL_TOUCHED},
        {"TABLECELL_HIGHLIGHT", H::TABLECELL_HIGHLIGHT},
        {"TABLECELL_UNHIGHLIGHT", H::TABLECELL_UNHIGHLIGHT},
        {"TABLECELL_WILL_RECYCLE", H::TABLECELL_WILL_RECYCLE},
        {"TABLECELL_SIZE_FOR_INDEX", H::TABLECELL_SIZE_FOR_INDEX},
        {"TABLECELL_AT_INDEX", H::TABLECELL_AT_INDEX},
        {"TABLEVIEW_NUMS_OF_CELLS", H::TABLEVIEW_NUMS_OF_CELLS},
        {"XMLHTTPREQUEST_READY_STATE_CHANGE", H::XMLHTTPREQUEST_READY_STATE_CHANGE},
        {"ASSETSMANAGER_PROGRESS", H::ASSETSMANAGER_PROGRESS},
        {"ASSETSMANAGER_SUCCESS", H::ASSETSMANAGER_SUCCESS},
        {"ASSETSMANAGER_ERROR", H::ASSETSMANAGER_ERROR},
        {"STUDIO_EVENT_LISTENER", H::STUDIO_EVENT_LISTENER},
        {"ARMATURE_EVENT", H::ARMATURE_EVENT},
        {"EVENT_ACC", H::EVENT_ACC},
        {"EVENT_CUSTOM", H::EVENT_CUSTOM},
        {"EVENT_KEYBOARD_PRESSED", H::EVENT_KEYBOARD_PRESSED},
        {"EVENT_KEYBOARD_RELEASED", H::EVENT_KEYBOARD_RELEASED},
        {"EVENT_TOUCH_BEGAN", H::EVENT_TOUCH_BEGAN},
        {"EVENT_TOUCH_MOVED", H::EVENT_TOUCH_MOVED},
        {"EVENT_TOUCH_ENDED", H::EVENT_TOUCH_ENDED},
        {"EVENT_TOUCH_CANCELLED", H::EVENT_TOUCH_CANCELLED},
        {"EVENT_TOUCHES_BEGAN", H::EVENT_TOUCHES_BEGAN},
        {"EVENT_TOUCHES_MOVED", H::EVENT_TOUCHES_MOVED},
        {"EVENT_TOUCHES_ENDED", H::EVENT_TOUCHES_ENDED},
        {"EVENT_TOUCHES_CANCELLED", H::EVENT_TOUCHES_CANCELLED},
        {"EVENT_MOUSE_DOWN", H::EVENT_MOUSE_DOWN},
        {"EVENT_MOUSE_UP", H::EVENT_MOUSE_UP},
        {"EVENT_MOUSE_MOVE", H::EVENT_MOUSE_MOVE},
        {"EVENT_MOUSE_SCROLL", H::EVENT_MOUSE_SCROLL},
        // What the contact listener's registerScriptHandler takes (the
        // registry's number + 1; the separate kind shares SCHEDULE_UPDATE's).
        {"EVENT_PHYSICS_CONTACT_BEGIN", static_cast<H>(ge::kScriptContactBegin)},
        {"EVENT_PHYSICS_CONTACT_PRESOLVE", static_cast<H>(ge::kScriptContactPreSolve)},
        {"EVENT_PHYSICS_CONTACT_POSTSOLVE", static_cast<H>(ge::kScriptContactPostSolve)},
        {"EVENT_PHYSICS_CONTACT_SEPARATE", static_cast<H>(ge::kScriptContactSeparate)},
        {"SCHEDULE_UPDATE", H::SCHEDULE_UPDATE},
        {"EVENT_FOCUS", H::EVENT_FOCUS},
        {"SKEL_ANIMATION_START", H::SKEL_ANIMATION_START},
        {"SKEL_ANIMATION_END", H::SKEL_ANIMATION_END},
        {"SKEL_ANIMATION_COMPLETE", H::SKEL_ANIMATION_COMPLETE},
        {"SKEL_ANIMATION_EVENT", H::SKEL_ANIMATION_EVENT}};
    ge::lua::NamedNumbers values;
    // Every kind is turned back into an int, including the contact constants that were cast to the
    // enum only to fit the array's type, so their numbers reach Lua unchanged.
    for (const auto& [name, kind] : kinds) values.emplace_back(name, static_cast<int>(kind));
    ge::lua::addModuleConstants(L, "ge", "Handler", values);
}

}  // namespace

int register_ge_services_manual(lua_State* L) {
    registerKeyCodes(L);
    registerHandlerKinds(L);
    // ge.ResolutionPolicy: the policies of ge.GLView:setDesignResolutionSize.
    using P = ge::ResolutionPolicy;
    // The Lua names differ from the engine's enumerators, and this table is the link between them:
    // EXACT_FIT is STRETCH, NO_BORDER is COVER and SHOW_ALL is FIT. The rows must be matched by
    // meaning, not by spelling.
    ge::lua::addModuleConstants(L, "ge", "ResolutionPolicy",
                      {{"EXACT_FIT", static_cast<int>(P::STRETCH)},
                       {"NO_BORDER", static_cast<int>(P::COVER)},
                       {"SHOW_ALL", static_cast<int>(P::FIT)},
                       {"FIXED_HEIGHT", static_cast<int>(P::KEEP_HEIGHT)},
                       {"FIXED_WIDTH", static_cast<int>(P::KEEP_WIDTH)},
                       {"UNKNOWN", static_cast<int>(P::UNSET)}});
    // The last Lua name is singular, unscheduleAllScriptEntry, although the native method it calls
    // is unscheduleAllScriptEntries. Scripts depend on the spelling given here.
    ge::lua::addClassFunctions(L, "ge.Scheduler",
                 {{"scheduleScriptFunc", lua_ge_Scheduler_scheduleScriptFunc},
                  {"unscheduleScriptEntry", lua_ge_Scheduler_unscheduleScriptEntry},
                  {"unscheduleAllScriptEntry", lua_ge_Scheduler_unscheduleAllScriptEntry}});
    addListenerFunctions<ge::EventListenerTouchOneByOne>(L);
    addListenerFunctions<ge::EventListenerTouchAllAtOnce>(L);
    addListenerFunctions<ge::EventListenerKeyboard>(L);
    addListenerFunctions<ge::EventListenerMouse>(L);
    // Only create is added for the custom and acceleration listeners: they receive their function
    // at creation, so registerScriptHandler and the handler-copying clone are not added for them.
    ge::lua::addClassFunctions(L, "ge.EventListenerCustom", {{"create", lua_ge_EventListenerCustom_create}});
    ge::lua::addClassFunctions(L, "ge.EventListenerAcceleration", {{"create", lua_ge_EventListenerAcceleration_create}});
    ge::lua::addClassFunctions(L, "ge.UserDefault", {{"getInstance", lua_ge_UserDefault_getInstance}});
    ge::lua::addClassFunctions(L, "ge.FileUtils", {{"getStringFromFile", lua_ge_FileUtils_getStringFromFile}});
    ge::lua::addClassFunctions(L, "ge.GLView", {{"getAllTouches", lua_ge_GLView_getAllTouches}});
    ge::lua::addClassFunctions(L, "ge.Camera", {{"unproject", lua_ge_Camera_unproject}});
    ge::lua::addClassFunctions(L, "ge.Application", {{"isIOS64bit", lua_ge_Application_isIOS64bit}});
    ge::lua::addClassFunctions(L, "ge.Console", {{"addCommand", lua_ge_Console_addCommand}});
    // Returns 0 because, when treated as a Lua C function, it leaves no results for the caller;
    // the work is done through changes to the Lua tables.
    return 0;
}

// Hand-written action creators: Sequence and Spawn from any number of
// actions, CallFunc around a Lua function, and the spline and Bezier actions
// from a table of points; the camera's reverse and the orbit's spherical radius.
#include <memory>

#include "actions/ActionCamera.h"
#include "actions/ActionCatmullRom.h"
#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/lua_ge_manual.h"

namespace ge {

// A CallFunc that calls a Lua function (held by reference id) with the node
// running it; the reference goes when the action is freed.
class LuaCallFunc : public CallFunc {
public:
    static LuaCallFunc* create(int handler) {
        return createWith<LuaCallFunc>([handler](LuaCallFunc* action) {
            action->_handler = handler;
            return true;
        });
    }
    ~LuaCallFunc() override {
        if (LuaEngine* engine = LuaEngine::getInstance()) engine->removeScriptHandler(_handler);
    }
    void execute() override {
        LuaEngine* engine = LuaEngine::getInstance();
        if (!engine || !_handler) return;
        LuaStack* stack = engine->getLuaStack();
        int args = 0;
        if (_target) {
            stack->pushObject(_target, "ge.Node");
            args = 1;
        }
        stack->executeFunctionByHandler(_handler, args);
    }
    // The copy shares the Lua function under a reference of its own.
    LuaCallFunc* clone() const override {
        LuaEngine* engine = LuaEngine::getInstance();
        if (!engine) return nullptr;
        lua_State* L = engine->getLuaStack()->getLuaState();
        toluafix_get_function_by_refid(L, _handler);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            return nullptr;
        }
        int handler = toluafix_ref_function(L, lua_gettop(L), 0);
        lua_pop(L, 1);
        return create(handler);
    }

private:
    int _handler = 0;
};

}  // namespace ge

namespace {

// The actions given either as arguments 2.. or as one table at 2.
bool readActions(lua_State* L, ge::Vector<ge::FiniteTimeAction*>* actions) {
    int argc = lua_gettop(L) - 1;
    if (argc == 1 && lua_istable(L, 2) && !lua_isuserdata(L, 2)) {
        return luaval_to_gevector(L, 2, actions, "");
    }
    for (int i = 2; i <= argc + 1; ++i) {
        ge::FiniteTimeAction* action = nullptr;
        if (!luaval_to_object(L, i, "ge.FiniteTimeAction", &action) || !action) return false;
        actions->pushBack(action);
    }
    return true;
}

template <typename T>
int createGroup(lua_State* L, const char* luaType, const char* binding) {
    ge::Vector<ge::FiniteTimeAction*> actions;
    if (!readActions(L, &actions)) return ge::lua::invalidArguments(L, binding);
    T* group = T::create(actions);  // null (and a log line) for an empty list
    object_to_luaval(L, luaType, group);
    return 1;
}

int lua_ge_Sequence_create(lua_State* L) {
    return createGroup<ge::Sequence>(L, "ge.Sequence", "lua_ge_Sequence_create");
}

int lua_ge_Spawn_create(lua_State* L) { return createGroup<ge::Spawn>(L, "ge.Spawn", "lua_ge_Spawn_create"); }

int lua_ge_CallFunc_create(lua_State* L) {
    int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ", "ge.CallFunc:create",
                              argc, 1);
    }
    tolua_Error err;
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err)) return ge::lua::invalidArguments(L, "lua_ge_CallFunc_create");
    int handler = toluafix_ref_function(L, 2, 0);
    object_to_luaval(L, "ge.CallFunc", static_cast<ge::CallFunc*>(ge::LuaCallFunc::create(handler)));
    return 1;
}

// A table of {x, y} points at `index`; null when it is not one.
ge::PointArray* readPoints(lua_State* L, int index) {
    ge::Vec2* raw = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(L, index, &raw, &count)) return nullptr;
    std::unique_ptr<ge::Vec2[]> owned(raw);
    ge::PointArray* points = ge::PointArray::create(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) points->addControlPoint(owned[i]);
    return points;
}

// create(duration, points[, tension]) of a spline class; an empty table
// gives nil.
template <typename T, bool withTension>
int createSpline(lua_State* L, const char* luaType, const char* messageName, const char* binding) {
    const int expected = withTension ? 3 : 2;
    int argc = lua_gettop(L) - 1;
    if (argc != expected) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ", messageName, argc,
                              expected);
    }
    double duration = 0.0;
    double tension = 0.0;
    bool ok = luaval_to_number(L, 2, &duration, messageName);
    ge::PointArray* points = readPoints(L, 3);
    ok &= points != nullptr;
    if constexpr (withTension) ok &= luaval_to_number(L, 4, &tension, messageName);
    if (!ok) return ge::lua::invalidArguments(L, binding);
    T* action = nullptr;
    if constexpr (withTension) {
        action = T::create(static_cast<float>(duration), points, static_cast<float>(tension));
    } else {
        action = T::create(static_cast<float>(duration), points);
    }
    object_to_luaval(L, luaType, action);
    return 1;
}

int lua_ge_CardinalSplineBy_create(lua_State* L) {
    return createSpline<ge::CardinalSplineBy, true>(L, "ge.CardinalSplineBy", "ge.CardinalSplineBy:create",
                                                    "lua_ge_CardinalSplineBy_create");
}

int lua_ge_CatmullRomTo_create(lua_State* L) {
    return createSpline<ge::CatmullRomTo, false>(L, "ge.CatmullRomTo", "ge.CatmullRomTo:create",
                                                 "lua_ge_CatmullRomTo_create");
}

int lua_ge_CatmullRomBy_create(lua_State* L) {
    return createSpline<ge::CatmullRomBy, false>(L, "ge.CatmullRomBy", "ge.CatmullRomBy:create",
                                                 "lua_ge_CatmullRomBy_create");
}

// create(duration, {controlPoint1, controlPoint2, end}) of a Bezier class:
// relative to the start for BezierBy, absolute for BezierTo. Points past the
// third are not read; fewer than three raise the "invalid arguments" error.
template <typename T>
int createBezier(lua_State* L, const char* luaType, const char* messageName, const char* binding) {
    int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d\n ", messageName, argc, 2);
    }
    double duration = 0.0;
    ge::Vec2* raw = nullptr;
    int count = 0;
    bool ok = luaval_to_number(L, 2, &duration, messageName);
    ok &= luaval_to_array_of_vec2(L, 3, &raw, &count, messageName);
    std::unique_ptr<ge::Vec2[]> points(raw);
    if (!ok || count < 3) return ge::lua::invalidArguments(L, binding);
    ge::BezierConfig config;
    config.controlPoint_1 = points[0];
    config.controlPoint_2 = points[1];
    config.endPosition = points[2];
    object_to_luaval(L, luaType, T::create(static_cast<float>(duration), config));
    return 1;
}

int lua_ge_BezierBy_create(lua_State* L) {
    return createBezier<ge::BezierBy>(L, "ge.BezierBy", "ge.BezierBy:create", "lua_ge_BezierBy_create");
}

int lua_ge_BezierTo_create(lua_State* L) {
    return createBezier<ge::BezierTo>(L, "ge.BezierTo", "ge.BezierTo:create", "lua_ge_BezierTo_create");
}

// The reverse of a camera action is a time reversal, which has no Lua class
// of its own: it arrives as an interval action.
int lua_ge_ActionCamera_reverse(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::ActionCamera>(L, "ge.ActionCamera", "lua_ge_ActionCamera_reverse");
    int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d \n",
                              "ge.ActionCamera:reverse", argc, 0);
    }
    object_to_luaval(L, "ge.ActionInterval", self->reverse());
    return 1;
}

// () -> radius, zenith, azimuth (radians).
int lua_ge_OrbitCamera_sphericalRadius(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::OrbitCamera>(L, "ge.OrbitCamera", "lua_ge_OrbitCamera_sphericalRadius");
    int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return ge::lua::raise(L, "%s has wrong number of arguments: %d, was expecting %d \n",
                              "ge.OrbitCamera:sphericalRadius", argc, 0);
    }
    float radius = 0.0f, zenith = 0.0f, azimuth = 0.0f;
    self->sphericalRadius(&radius, &zenith, &azimuth);
    lua_pushnumber(L, radius);
    lua_pushnumber(L, zenith);
    lua_pushnumber(L, azimuth);
    return 3;
}

}  // namespace

int register_ge_actions_manual(lua_State* L) {
    if (!L) return 0;
    ge::lua::addClassFunction(L, "ge.Sequence", "create", lua_ge_Sequence_create);
    ge::lua::addClassFunction(L, "ge.Spawn", "create", lua_ge_Spawn_create);
    ge::lua::addClassFunction(L, "ge.CallFunc", "create", lua_ge_CallFunc_create);
    ge::lua::addClassFunction(L, "ge.CardinalSplineBy", "create", lua_ge_CardinalSplineBy_create);
    ge::lua::addClassFunction(L, "ge.CatmullRomTo", "create", lua_ge_CatmullRomTo_create);
    ge::lua::addClassFunction(L, "ge.CatmullRomBy", "create", lua_ge_CatmullRomBy_create);
    ge::lua::addClassFunction(L, "ge.BezierBy", "create", lua_ge_BezierBy_create);
    ge::lua::addClassFunction(L, "ge.BezierTo", "create", lua_ge_BezierTo_create);
    ge::lua::addClassFunction(L, "ge.ActionCamera", "reverse", lua_ge_ActionCamera_reverse);
    ge::lua::addClassFunction(L, "ge.OrbitCamera", "sphericalRadius", lua_ge_OrbitCamera_sphericalRadius);
    return 0;
}

// The physics functions that take point arrays or materials, call back into
// Lua (world queries, contact handlers) or publish constants; added to the
// generated physics classes.
#include "scripting/lua-bindings/manual/lua_ge_physics_manual.h"
#include "scripting/lua-bindings/manual/LuaPhysicsConversions.h"

#include <cstdlib>
#include <functional>
#include <type_traits>
#include <vector>

#include "core/Log.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaServicesSupport.h"
#include "scripting/lua-bindings/manual/LuaStack.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/LuaUncountedBoxes.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "tolua++.h"
}

namespace {

using ge::LuaStack;
using ge::PhysicsMaterial;
using ge::Vec2;
using HandlerType = ge::ScriptHandlerMgr::HandlerType;

// Bridges Lua calls to the physics engine: each binding takes its arguments from stack index 2
// upward, index 1 being the class or object the function was called on, converts them, calls the
// engine and pushes at most one result. The point-list functions share PointList and readPoints,
// and the creators go through one template, so a change there reaches all of them. Callbacks come
// in two lifetimes: a world query holds its Lua function only until the binding returns, while a
// contact handler's id is stored in the listener's std::function and registered with
// ScriptHandlerMgr. The register function at the end installs the bindings and publishes the
// constants.
constexpr const char* kMethodCount = "%s has wrong number of arguments: %d, was expecting %d \n";
constexpr const char* kClassCount = "%s has wrong number of arguments: %d, was expecting %d\n ";


// A point list read from `index`, freed on every path.
struct PointList {
    // Filled by luaval_to_array_of_vec2 and released with delete[], so whatever fills it must
    // allocate with new[]. A null pointer is fine, since delete[] ignores it. The struct can still
    // be copied implicitly and two copies would free the same array, so pass it by pointer or
    // reference.
    ge::Vec2* points = nullptr;
    int count = 0;
    ~PointList() { delete[] points; }
};

// Converts the Lua table into the caller's PointList. A null array is logged but does not by
// itself make the result false: false comes back only when the conversion failed and left a count
// other than 0. A caller can therefore get true with null points and a count of 0, and passes that
// pair on to the engine.
bool readPoints(lua_State* L, int index, PointList* list, const char* function) {
    const bool ok = luaval_to_array_of_vec2(L, index, &list->points, &list->count, function);
    if (!list->points) {
        ge::log("lua: ERROR: File %s: Line: %d, Function: %s", __FILE__, __LINE__, function);
        ge::log("Invalid Native Object");
    }
    return ok || list->count == 0;
}

// The point-list creators: points [, material [, offset or border]].
template <typename Result, typename Extra, typename Create>
int createFromPoints(lua_State* L, const char* name, const char* binding, const char* luaType,
                     const PhysicsMaterial& defaultMaterial, Extra defaultExtra, Create create) {
    // Index 1 holds the class the function was called on, so one is taken off: a call with points
    // and a material has a stack top of 3 and an argc of 2.
    const int argc = lua_gettop(L) - 1;
    // luaL_error does not return here, so the count is checked before the PointList exists and
    // owns memory.
    if (argc < 1 || argc > 3) return luaL_error(L, kClassCount, name, argc, 2);
    PointList list;
    bool ok = readPoints(L, 2, &list, binding);
    // Start from the caller's defaults, so arguments left out need no further handling: argc 1
    // uses both defaults, argc 2 replaces only the material.
    PhysicsMaterial material = defaultMaterial;
    Extra extra = defaultExtra;
    // The conversion stands to the left of "&& ok" so that it runs even after an earlier argument
    // failed; the other way round, short-circuiting would skip it.
    if (argc >= 2) ok = luaval_to_physics_material(L, 3, &material) && ok;
    if (argc >= 3) {
        // The type of the last argument is settled at compile time: a float Extra is read as a
        // border width, and any other Extra must be a Vec2, because the else branch hands its
        // address to luaval_to_vec2.
        if constexpr (std::is_same_v<Extra, float>) {
            // luaval_to_number writes a double, so the border is read into a temporary and then
            // narrowed to float.
            double border = 0;
            ok = luaval_to_number(L, 4, &border, binding) && ok;
            extra = static_cast<float>(border);
        } else {
            ok = luaval_to_vec2(L, 4, &extra, binding) && ok;
        }
    }
    // With a failed conversion nothing is created and the script receives no value; the list is
    // released by its destructor.
    if (!ok) return 0;
    // The array still belongs to the PointList and is freed as this function returns, so the
    // create function must not keep the pointer.
    object_to_luaval<Result>(L, luaType, create(list.points, list.count, material, extra));
    return 1;
}


int lua_ge_physics_PhysicsBody_createPolygon(lua_State* L) {
    // Vec2 as Extra makes the optional third argument an offset, with Vec2::ZERO when it is left
    // out.
    return createFromPoints<ge::PhysicsBody, Vec2>(L, "createPolygon", "lua_ge_physics_PhysicsBody_createPolygon",
                                                   "ge.PhysicsBody", ge::PHYSICSBODY_MATERIAL_DEFAULT, Vec2::ZERO,
                                                   &ge::PhysicsBody::createPolygon);
}

int lua_ge_physics_PhysicsBody_createEdgeChain(lua_State* L) {
    // float as Extra makes the optional third argument a border width, 1.0 when it is left out.
    return createFromPoints<ge::PhysicsBody, float>(L, "createEdgeChain", "lua_ge_physics_PhysicsBody_createEdgeChain",
                                                    "ge.PhysicsBody", ge::PHYSICSBODY_MATERIAL_DEFAULT, 1.0f,
                                                    &ge::PhysicsBody::createEdgeChain);
}

int lua_ge_physics_PhysicsBody_createEdgePolygon(lua_State* L) {
    return createFromPoints<ge::PhysicsBody, float>(L, "createEdgePolygon",
                                                    "lua_ge_physics_PhysicsBody_createEdgePolygon", "ge.PhysicsBody",
                                                    ge::PHYSICSBODY_MATERIAL_DEFAULT, 1.0f,
                                                    &ge::PhysicsBody::createEdgePolygon);
}

int lua_ge_physics_PhysicsShapePolygon_create(lua_State* L) {
    // The shape creators start from PHYSICSSHAPE_MATERIAL_DEFAULT, where the body creators above
    // start from PHYSICSBODY_MATERIAL_DEFAULT.
    return createFromPoints<ge::PhysicsShapePolygon, Vec2>(L, "create", "lua_ge_physics_PhysicsShapePolygon_create",
                                                           "ge.PhysicsShapePolygon", ge::PHYSICSSHAPE_MATERIAL_DEFAULT,
                                                           Vec2::ZERO, &ge::PhysicsShapePolygon::create);
}

int lua_ge_physics_PhysicsShapeEdgePolygon_create(lua_State* L) {
    return createFromPoints<ge::PhysicsShapeEdgePolygon, float>(
        L, "create", "lua_ge_physics_PhysicsShapeEdgePolygon_create", "ge.PhysicsShapeEdgePolygon",
        ge::PHYSICSSHAPE_MATERIAL_DEFAULT, 1.0f, &ge::PhysicsShapeEdgePolygon::create);
}

int lua_ge_physics_PhysicsShapeEdgeChain_create(lua_State* L) {
    return createFromPoints<ge::PhysicsShapeEdgeChain, float>(
        L, "create", "lua_ge_physics_PhysicsShapeEdgeChain_create", "ge.PhysicsShapeEdgeChain",
        ge::PHYSICSSHAPE_MATERIAL_DEFAULT, 1.0f, &ge::PhysicsShapeEdgeChain::create);
}

int lua_ge_physics_PhysicsShape_recenterPoints(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 2) return luaL_error(L, kClassCount, "recenterPoints", argc, 2);
    PointList list;
    bool ok = readPoints(L, 2, &list, "lua_ge_physics_PhysicsShape_recenterPoints");
    Vec2 center;
    // Without a second argument the default-constructed center is used. With one, it is converted
    // even if the points failed, and both results must be good.
    if (argc == 2) ok = luaval_to_vec2(L, 3, &center, "lua_ge_physics_PhysicsShape_recenterPoints") && ok;
    if (!ok) return 0;
    // Works in place on the C++ copy of the points, and that same array is then pushed as a new
    // table. The table the script passed in is not changed, so the script has to use the returned
    // one.
    ge::PhysicsShape::recenterPoints(list.points, list.count, center);
    vec2_array_to_luaval(L, list.points, list.count);
    return 1;
}

int lua_ge_physics_PhysicsShape_getPolyonCenter(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return luaL_error(L, kClassCount, "getPolyonCenter", argc, 2);
    PointList list;
    // There is only this one argument, so a failed read ends the call at once with no return
    // value.
    if (!readPoints(L, 2, &list, "lua_ge_physics_PhysicsShape_getPolyonCenter")) return 0;
    vec2_to_luaval(L, ge::PhysicsShape::getPolyonCenter(list.points, list.count));
    return 1;
}

int lua_ge_physics_PhysicsShapePolygon_calculateArea(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return luaL_error(L, kClassCount, "calculateArea", argc, 2);
    PointList list;
    if (!readPoints(L, 2, &list, "lua_ge_physics_PhysicsShapePolygon_calculateArea")) return 0;
    tolua_pushnumber(L, ge::PhysicsShapePolygon::calculateArea(list.points, list.count));
    return 1;
}

int lua_ge_physics_PhysicsShapePolygon_calculateMoment(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return luaL_error(L, kClassCount, "calculateMoment", argc, 3);
    double mass = 0;
    bool ok = luaval_to_number(L, 2, &mass, "lua_ge_physics_PhysicsShapePolygon_calculateMoment");
    // The mass comes first in Lua, so the points are at index 3 here instead of 2. Both arguments
    // are converted before the combined check below.
    PointList list;
    ok = readPoints(L, 3, &list, "lua_ge_physics_PhysicsShapePolygon_calculateMoment") && ok;
    if (!ok) return 0;
    tolua_pushnumber(L, ge::PhysicsShapePolygon::calculateMoment(static_cast<float>(mass), list.points, list.count));
    return 1;
}

// getPoints of the polygon and edge kinds: a new point list.
template <typename Shape>
int shapePoints(lua_State* L, const char* luaType, const char* binding) {
    // Instance method: the object at index 1 is checked against luaType before its arguments are
    // counted.
    auto* self = ge::lua::checkSelf<Shape>(L, luaType, binding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return luaL_error(L, kMethodCount, "getPoints", argc, 1);
    // Held in a named local so that the buffer behind data() stays alive while the Lua table is
    // being filled.
    std::vector<Vec2> points = self->getPoints();
    vec2_array_to_luaval(L, points.data(), static_cast<int>(points.size()));
    return 1;
}

int lua_ge_physics_PhysicsShapePolygon_getPoints(lua_State* L) {
    return shapePoints<ge::PhysicsShapePolygon>(L, "ge.PhysicsShapePolygon", "lua_ge_physics_PhysicsShapePolygon_getPoints");
}
int lua_ge_physics_PhysicsShapeBox_getPoints(lua_State* L) {
    return shapePoints<ge::PhysicsShapeBox>(L, "ge.PhysicsShapeBox", "lua_ge_physics_PhysicsShapeBox_getPoints");
}
int lua_ge_physics_PhysicsShapeEdgePolygon_getPoints(lua_State* L) {
    return shapePoints<ge::PhysicsShapeEdgePolygon>(L, "ge.PhysicsShapeEdgePolygon",
                                                    "lua_ge_physics_PhysicsShapeEdgePolygon_getPoints");
}
int lua_ge_physics_PhysicsShapeEdgeBox_getPoints(lua_State* L) {
    return shapePoints<ge::PhysicsShapeEdgeBox>(L, "ge.PhysicsShapeEdgeBox", "lua_ge_physics_PhysicsShapeEdgeBox_getPoints");
}
int lua_ge_physics_PhysicsShapeEdgeChain_getPoints(lua_State* L) {
    return shapePoints<ge::PhysicsShapeEdgeChain>(L, "ge.PhysicsShapeEdgeChain",
                                                  "lua_ge_physics_PhysicsShapeEdgeChain_getPoints");
}

int lua_ge_physics_PhysicsBody_getJoints(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::PhysicsBody>(L, "ge.PhysicsBody", "lua_ge_physics_PhysicsBody_getJoints");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return luaL_error(L, kMethodCount, "getJoints", argc, 0);
    lua_newtable(L);
    int index = 1;
    for (ge::PhysicsJoint* joint : self->getJoints()) {
        // Null entries are skipped and index moves on only after a store, so the Lua list has no
        // holes: the joints A, null, B become {A, B} at keys 1 and 2.
        if (!joint) continue;
        object_to_luaval<ge::PhysicsJoint>(L, "ge.PhysicsJoint", joint);
        // The joint just pushed is on top and the table sits below it at -2; lua_rawseti pops the
        // joint, leaving the table on top for the next round and for the return.
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

int lua_ge_physics_PhysicsWorld_getScene(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::PhysicsWorld>(L, "ge.PhysicsWorld", "lua_ge_physics_PhysicsWorld_getScene");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) return luaL_error(L, kMethodCount, "getScene", argc, 0);
    // getScene gives a reference, so its address is taken for the push.
    object_to_luaval<ge::Scene>(L, "ge.Scene", &self->getScene());
    return 1;
}

// The answer of a Lua function called by a query or a contact handler: a
// value whose integer part is not 0.
bool answer(int value) { return value != 0; }

// Holds a function reference for the length of one query.
struct QueryFunction {
    // Kept so that the destructor can release the reference in the same state that created it.
    lua_State* L;
    // 0 stands for no reference, and the destructor then has nothing to remove.
    int handler;
    QueryFunction(lua_State* state, int index) : L(state) {
        tolua_Error err;
        // An argument that is not a function gives handler 0 instead of raising an error, and the
        // query that follows still runs with that id.
        handler = toluafix_isfunction(L, index, "LUA_FUNCTION", 0, &err) ? toluafix_ref_function(L, index, 0) : 0;
    }
    ~QueryFunction() {
        if (handler) toluafix_remove_function_by_refid(L, handler);
    }
};

int lua_ge_physics_PhysicsWorld_rayCast(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::PhysicsWorld>(L, "ge.PhysicsWorld", "lua_ge_physics_PhysicsWorld_rayCast");
    const int argc = lua_gettop(L) - 1;
    if (argc != 3) return luaL_error(L, kMethodCount, "rayCast", argc, 4);
    // Takes the reference before the points are read. If a point then fails to convert, the early
    // return still releases it through the destructor.
    QueryFunction function(L, 2);
    Vec2 start, end;
    if (!luaval_to_vec2(L, 3, &start, "lua_ge_physics_PhysicsWorld_rayCast") ||
        !luaval_to_vec2(L, 4, &end, "lua_ge_physics_PhysicsWorld_rayCast")) {
        return 0;
    }
    // The lambda captures the plain id and not the QueryFunction, because a copied QueryFunction
    // would remove the reference when that copy was destroyed. The original lives until this
    // binding returns, after the rayCast call below.
    const int handler = function.handler;
    self->rayCast(
        [handler](ge::PhysicsWorld& world, const ge::PhysicsRayCastInfo& info, void*) {
            // callScriptFunction receives a function that pushes the arguments and returns how
            // many there are; answer then turns the script's result into the bool handed back to
            // the engine.
            return answer(ge::lua::callScriptFunction(handler, [&](LuaStack* stack) {
                lua_State* S = stack->getLuaState();
                object_to_luaval<ge::PhysicsWorld>(S, "ge.PhysicsWorld", &world);
                // The hit is passed as one table. Each lua_setfield below pops the value it
                // stores, so the table is back on top before the next field is pushed.
                lua_newtable(S);
                object_to_luaval<ge::PhysicsShape>(S, "ge.PhysicsShape", info.shape);
                lua_setfield(S, -2, "shape");
                vec2_to_luaval(S, info.start);
                lua_setfield(S, -2, "start");
                vec2_to_luaval(S, info.end);
                // The key is "ended" because end is a reserved word in Lua, so info.end would not
                // parse in a script.
                lua_setfield(S, -2, "ended");
                vec2_to_luaval(S, info.contact);
                lua_setfield(S, -2, "contact");
                vec2_to_luaval(S, info.normal);
                lua_setfield(S, -2, "normal");
                lua_pushnumber(S, info.fraction);
                lua_setfield(S, -2, "fraction");
                // Two arguments are left on the stack, the world and the info table, since the
                // fields were popped into the table.
                return 2;
            }));
        },
        start, end, nullptr);
    return 0;
}

// queryRect and queryPoint: the world and the shape found.
bool callShapeQuery(int handler, ge::PhysicsWorld& world, ge::PhysicsShape& shape) {
    // Shared by both shape queries, so their Lua functions get the same two arguments in the same
    // order and their results are read the same way.
    return answer(ge::lua::callScriptFunction(handler, [&](LuaStack* stack) {
        object_to_luaval<ge::PhysicsWorld>(stack->getLuaState(), "ge.PhysicsWorld", &world);
        stack->pushObject(&shape, "ge.PhysicsShape");
        return 2;
    }));
}

int lua_ge_physics_PhysicsWorld_queryRect(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::PhysicsWorld>(L, "ge.PhysicsWorld", "lua_ge_physics_PhysicsWorld_queryRect");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return luaL_error(L, kMethodCount, "queryRect", argc, 3);
    // As in rayCast, the function is at index 2 and the geometry follows it; the reference is
    // released on the failed-rect return as well as after the query.
    QueryFunction function(L, 2);
    ge::Rect rect;
    if (!luaval_to_rect(L, 3, &rect, "lua_ge_physics_PhysicsWorld_queryRect")) return 0;
    const int handler = function.handler;
    self->queryRect([handler](ge::PhysicsWorld& w, ge::PhysicsShape& s, void*) { return callShapeQuery(handler, w, s); },
                    rect, nullptr);
    return 0;
}

int lua_ge_physics_PhysicsWorld_queryPoint(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::PhysicsWorld>(L, "ge.PhysicsWorld", "lua_ge_physics_PhysicsWorld_queryPoint");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return luaL_error(L, kMethodCount, "queryPoint", argc, 3);
    QueryFunction function(L, 2);
    Vec2 point;
    if (!luaval_to_vec2(L, 3, &point, "lua_ge_physics_PhysicsWorld_queryPoint")) return 0;
    const int handler = function.handler;
    // Only the handler id is captured, leaving the reference with the local QueryFunction.
    self->queryPoint([handler](ge::PhysicsWorld& w, ge::PhysicsShape& s, void*) { return callShapeQuery(handler, w, s); },
                     point, nullptr);
    return 0;
}

// listener:registerScriptHandler(f, kind), kinds 53 (begin) to 56 (separate).
int tolua_ge_EventListenerPhysicsContact_registerScriptHandler(lua_State* L) {
    auto* self = ge::lua::checkSelf<ge::EventListenerPhysicsContact>(
        L, "ge.EventListenerPhysicsContact", "tolua_ge_EventListenerPhysicsContact_registerScriptHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return luaL_error(L, "'registerScriptHandler' has wrong number of arguments: %d, was expecting %d\n", argc, 2);
    }
    tolua_Error err;
    // Taken before the kind is known to be valid, which is why the rejecting branch below has to
    // give it back.
    const int handler = toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) ? toluafix_ref_function(L, 2, 0) : 0;
    // A value that cannot be read as a number becomes 0, which lies outside 53 to 56 and is
    // rejected by the range check. Fractions are cut off, so 53.9 counts as 53.
    const int kind = static_cast<int>(tolua_tonumber(L, 3, 0));
    if (kind < ge::kScriptContactBegin || kind > ge::kScriptContactSeparate) {
        // Nothing has been registered yet, so this is the only place that can release the
        // reference for a rejected kind.
        if (handler) toluafix_remove_function_by_refid(L, handler);
        return 0;
    }
    // The pointer is converted to Ref* before void*, so the manager is keyed by the address of the
    // Ref base. Once void* the type is lost, so code looking this handler up must go through the
    // same conversion. From here on the reference is not released in this function.
    ge::ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<void*>(static_cast<ge::Ref*>(self)), handler,
                                                          static_cast<HandlerType>(kind));
    // The solve records live for the length of the handler: their boxes are
    // emptied when it returns, so a script that keeps one gets an error.
    auto contactAndRecord = [](ge::PhysicsContact& contact, const char* recordType, const void* record) {
        // The inner lambda holds the contact by reference and the record by pointer, so it is
        // valid only during the engine callback that made it. Each handler below passes it
        // straight to callScriptFunction and does not store it.
        return [&contact, recordType, record](LuaStack* stack) {
            stack->pushObject(&contact, "ge.PhysicsContact");
            // Begin and separate pass no record, so their Lua function gets the contact alone; the
            // two solve kinds get the contact and the record.
            if (!record) return 1;
            ge::lua::pushUncounted(stack->getLuaState(), record, recordType);
            return 2;
        };
    };
    // A guard whose destructor reports that the record is finished. Being a local of the handler,
    // it does so after the Lua function has returned, whichever way the handler is left.
    struct RecordEnds {
        const void* record;
        ~RecordEnds() { ge::ScriptEngineManager::uncountedObjectEnded(record); }
    };
    switch (kind) {
        case ge::kScriptContactBegin:
            // Stored in the listener and run long after this binding has returned, so everything
            // is captured by value: the handler id and the helper, which has no captures of its
            // own.
            self->onContactBegin = [handler, contactAndRecord](ge::PhysicsContact& contact) {
                return answer(ge::lua::callScriptFunction(handler, contactAndRecord(contact, nullptr, nullptr)));
            };
            break;
        case ge::kScriptContactPreSolve:
            self->onContactPreSolve = [handler, contactAndRecord](ge::PhysicsContact& contact,
                                                                  ge::PhysicsContactPreSolve& solve) {
                // Declared before the call so that it is destroyed after it: the script's answer
                // is worked out first, and only then is the record's box emptied.
                RecordEnds ends{&solve};
                return answer(ge::lua::callScriptFunction(
                    handler, contactAndRecord(contact, "ge.PhysicsContactPreSolve", &solve)));
            };
            break;
        case ge::kScriptContactPostSolve:
            self->onContactPostSolve = [handler, contactAndRecord](ge::PhysicsContact& contact,
                                                                   const ge::PhysicsContactPostSolve& solve) {
                RecordEnds ends{&solve};
                // The result of the Lua function is dropped here, unlike in begin and pre-solve,
                // whose answers go back to the engine.
                ge::lua::callScriptFunction(handler, contactAndRecord(contact, "ge.PhysicsContactPostSolve", &solve));
            };
            break;
        // The range check above leaves only kScriptContactSeparate for this branch. If another
        // kind is added to the range, it needs its own case or it will land here.
        default:
            self->onContactSeparate = [handler, contactAndRecord](ge::PhysicsContact& contact) {
                ge::lua::callScriptFunction(handler, contactAndRecord(contact, nullptr, nullptr));
            };
            break;
    }
    return 0;
}

}  // namespace

// Adds the functions to the class tables by name, so it has to run after the generated
// registration has set those classes up.
int register_all_ge_physics_manual(lua_State* L) {
    using ge::lua::addClassFunctions;
    addClassFunctions(L, "ge.PhysicsBody",
                      {{"getJoints", lua_ge_physics_PhysicsBody_getJoints},
                       {"createPolygon", lua_ge_physics_PhysicsBody_createPolygon},
                       {"createEdgeChain", lua_ge_physics_PhysicsBody_createEdgeChain},
                       {"createEdgePolygon", lua_ge_physics_PhysicsBody_createEdgePolygon}});
    // These two are called on the base shape class and work on a point list alone, without a shape
    // object.
    addClassFunctions(L, "ge.PhysicsShape",
                      {{"recenterPoints", lua_ge_physics_PhysicsShape_recenterPoints},
                       {"getPolyonCenter", lua_ge_physics_PhysicsShape_getPolyonCenter}});
    // Box shapes get only getPoints here, while the polygon and edge chain classes below also get
    // a create that takes a point list.
    addClassFunctions(L, "ge.PhysicsShapeBox", {{"getPoints", lua_ge_physics_PhysicsShapeBox_getPoints}});
    addClassFunctions(L, "ge.PhysicsShapeEdgeBox", {{"getPoints", lua_ge_physics_PhysicsShapeEdgeBox_getPoints}});
    addClassFunctions(L, "ge.PhysicsShapePolygon",
                      {{"getPoints", lua_ge_physics_PhysicsShapePolygon_getPoints},
                       {"create", lua_ge_physics_PhysicsShapePolygon_create},
                       {"calculateArea", lua_ge_physics_PhysicsShapePolygon_calculateArea},
                       {"calculateMoment", lua_ge_physics_PhysicsShapePolygon_calculateMoment}});
    addClassFunctions(L, "ge.PhysicsShapeEdgePolygon",
                      {{"getPoints", lua_ge_physics_PhysicsShapeEdgePolygon_getPoints},
                       {"create", lua_ge_physics_PhysicsShapeEdgePolygon_create}});
    addClassFunctions(L, "ge.PhysicsShapeEdgeChain",
                      {{"getPoints", lua_ge_physics_PhysicsShapeEdgeChain_getPoints},
                       {"create", lua_ge_physics_PhysicsShapeEdgeChain_create}});
    addClassFunctions(L, "ge.PhysicsWorld",
                      {{"getScene", lua_ge_physics_PhysicsWorld_getScene},
                       {"queryPoint", lua_ge_physics_PhysicsWorld_queryPoint},
                       {"queryRect", lua_ge_physics_PhysicsWorld_queryRect},
                       {"rayCast", lua_ge_physics_PhysicsWorld_rayCast}});
    addClassFunctions(L, "ge.EventListenerPhysicsContact",
                      {{"registerScriptHandler", tolua_ge_EventListenerPhysicsContact_registerScriptHandler}});

    // The debug-draw masks on the world's class table.
    luaL_getmetatable(L, "ge.PhysicsWorld");
    // The lookup pushes nil when no class is registered under this name; the check then skips the
    // masks, as setting a field on nil would raise a Lua error.
    if (lua_istable(L, -1)) {
        const std::pair<const char*, int> masks[] = {
            {"DEBUGDRAW_NONE", ge::PhysicsWorld::DEBUGDRAW_NONE},   {"DEBUGDRAW_SHAPE", ge::PhysicsWorld::DEBUGDRAW_SHAPE},
            {"DEBUGDRAW_JOINT", ge::PhysicsWorld::DEBUGDRAW_JOINT}, {"DEBUGDRAW_CONTACT", ge::PhysicsWorld::DEBUGDRAW_CONTACT},
            {"DEBUGDRAW_ALL", ge::PhysicsWorld::DEBUGDRAW_ALL},
        };
        for (const auto& [name, value] : masks) {
            lua_pushnumber(L, value);
            // Pops the number and stores it in the class table, so scripts read the mask as a
            // field of the class.
            lua_setfield(L, -2, name);
        }
    }
    // Removes whatever the lookup pushed, table or nil, so the stack is balanced in both cases.
    lua_pop(L, 1);

    // Published as a global and not as a class field, so scripts use the bare name.
    lua_pushnumber(L, ge::PHYSICS_INFINITY);
    lua_setglobal(L, "PHYSICS_INFINITY");
    return 0;
}

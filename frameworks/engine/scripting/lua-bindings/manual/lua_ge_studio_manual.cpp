/*
 * Connects Lua to the studio timeline, armature and GUI reader classes. The link functions let a
 * script set a back pointer only where the owning side already agrees, or clear it with null.
 * Callback setters turn a Lua function into a reference: timeline callbacks share it and call it
 * directly, while armature callbacks and loads go through LuaArmatureWrapper, the handler registry
 * and the engine's event dispatch. In both cases the engine is looked up when the event fires. The
 * register functions at the end attach the functions to their Lua classes.
 */
#include "scripting/lua-bindings/manual/lua_ge_studio_manual.h"

#include <memory>
#include <new>
#include <string>

#include "armature/Armature.h"
#include "armature/ArmatureAnimation.h"
#include "armature/ArmatureDataManager.h"
#include "armature/BatchNode.h"
#include "armature/Bone.h"
#include "armature/DecorativeDisplay.h"
#include "armature/DisplayManager.h"
#include "armature/Skin.h"
#include "armature/Tween.h"
#include "scripting/lua-bindings/manual/CustomGUIReader.h"
#include "scripting/lua-bindings/manual/LuaBindingSupport.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaFunctionRef.h"
#include "studio-nodes/ActionTimelineCache.h"
#include "studio-nodes/CSLoader.h"
#include "studio-scenes/SceneReader.h"
#include "studio-timeline/ActionTimeline.h"

extern "C" {
#include "lua.h"
}

using studio::timeline::ActionTimeline;
using studio::timeline::ActionTimelineCache;

namespace ge::lua {

// The timeline's frame list decides: the frame must be in it before the back pointer is set, so
// the two sides cannot disagree. A null timeline skips the check and clears the link.
void setFrameTimelineFromScript(lua_State* L, studio::timeline::Frame* frame, studio::timeline::Timeline* timeline) {
    if (timeline && !timeline->getFrames().contains(frame)) {
        raise(L, "studio.Frame:setTimeline: the frame is not one of that timeline's frames");
        return;
    }
    frame->setTimeline(timeline);
}

// The same rule one level up: the action must already list the timeline, so a script adds it there
// first. Null detaches it without a check.
void setTimelineActionFromScript(lua_State* L, studio::timeline::Timeline* timeline,
                                 studio::timeline::ActionTimeline* action) {
    if (action && !action->getTimelines().contains(timeline)) {
        raise(L, "studio.Timeline:setActionTimeline: the timeline is not one of that action's timelines");
        return;
    }
    timeline->setActionTimeline(action);
}

// Sets just the upward pointer and does not add the bone to the parent's children, which is why it
// must be among them already.
void linkBoneParentFromScript(lua_State* L, studio::Bone* bone, studio::Bone* parent) {
    if (parent && !parent->getChildBones().contains(bone)) {
        raise(L, "studio.Bone:setParentBone: the bone is not a child bone of that bone");
        return;
    }
    bone->setParentBone(parent);
}

void linkBoneArmatureFromScript(lua_State* L, studio::Bone* bone, studio::Armature* armature) {
    // Looked up by name but compared by pointer, so sharing a name is not enough: if the armature
    // holds a different bone called "arm", linking this "arm" to it is an error.
    if (armature && armature->getBoneDic().at(bone->getName()) != bone) {
        raise(L, "studio.Bone:setArmature: the bone is not one of that armature's bones");
        return;
    }
    bone->setArmature(armature);
}

// The downward link has to exist first: the bone must already have this armature as its child
// armature. A null bone clears the link.
void linkArmatureParentFromScript(lua_State* L, studio::Armature* armature, studio::Bone* bone) {
    if (bone && bone->getChildArmature() != armature) {
        raise(L, "studio.Armature:setParentBone: the armature is not that bone's child armature");
        return;
    }
    armature->setParentBone(bone);
}

// Membership is read from the scene tree, so the armature has to be added to the batch node before
// this call.
void linkArmatureBatchNodeFromScript(lua_State* L, studio::Armature* armature, studio::BatchNode* batchNode) {
    if (batchNode && armature->getParent() != batchNode) {
        raise(L, "studio.Armature:setBatchNode: the armature is not a child of that batch node");
        return;
    }
    armature->setBatchNode(batchNode);
}

// The tween is compared with its own present animation, so the values accepted are that same
// animation or null; a script cannot move a tween to another player.
void linkTweenAnimationFromScript(lua_State* L, studio::Tween* tween, studio::ArmatureAnimation* animation) {
    if (animation && tween->getAnimation() != animation) {
        raise(L, "studio.Tween:setAnimation: a tween plays only for its bone's armature");
        return;
    }
    tween->setAnimation(animation);
}

// Searches the bone's display list for the skin, passing over empty entries. A bone without a
// display manager shows nothing, so it is refused like one that lists other displays; a null bone
// skips the search and clears the link.
void linkSkinBoneFromScript(lua_State* L, studio::Skin* skin, studio::Bone* bone) {
    bool shown = false;
    if (bone && bone->getDisplayManager()) {
        for (studio::DecorativeDisplay* display : bone->getDisplayManager()->getDecorativeDisplayList()) {
            if (display && display->getDisplay() == skin) shown = true;
        }
    }
    if (bone && !shown) {
        raise(L, "studio.Skin:setBone: the skin is not one of that bone's displays");
        return;
    }
    skin->setBone(bone);
}

namespace {

// Filled with the qualified function name, the count received and the count expected, in that
// order.
constexpr const char* kClassCountText = "%s has wrong number of arguments: %d, was expecting %d\n ";

// Index 1 holds the object or class before the colon, so three stack values mean two arguments, at
// indices 2 and 3.
int argCount(lua_State* L) { return lua_gettop(L) - 1; }

// The function at `index` as a reference owned by the callbacks that share
// it (0 inside when the value is not a function); released with the last.
std::shared_ptr<LuaFunctionRef> functionAt(lua_State* L, int index) {
    // Shared because std::function copies its lambda along with the captures. If each copy owned
    // the reference, the first one destroyed would release a function the others still call.
    return std::make_shared<LuaFunctionRef>(toluafix_ref_function(L, index, 0));
}

// --- ge.CSLoader ----------------------------------------------------------------

// A value that is not text gives no result and no error.
int lua_ge_csloader_CSLoader_createTimeline(lua_State* L) {
    int argc = argCount(L);
    if (argc != 1) return raise(L, kClassCountText, "ge.CSLoader:createTimeline", argc, 1);
    std::string fileName;
    if (!luaval_to_std_string(L, 2, &fileName, "ge.CSLoader:createTimeline")) return 0;
    object_to_luaval<ActionTimeline>(L, "studio.ActionTimeline", CSLoader::createTimeline(fileName));
    return 1;
}

// --- timelines ----------------------------------------------------------------------

int lua_ge_ActionTimelineCache_getInstance(lua_State* L) {
    int argc = argCount(L);
    if (argc != 0) return raise(L, kClassCountText, "studio.ActionTimelineCache:getInstance", argc, 0);
    object_to_luaval<ActionTimelineCache>(L, "studio.ActionTimelineCache", ActionTimelineCache::getInstance());
    return 1;
}

// Timeline callbacks run on the Lua engine's own state, whichever coroutine
// installed them.
int lua_ge_ActionTimeline_setFrameEventCallFunc(lua_State* L) {
    auto* self = checkSelf<ActionTimeline>(L, "studio.ActionTimeline", "lua_ge_ActionTimeline_setFrameEventCallFunc");
    int argc = argCount(L);
    // The count is checked before functionAt takes a reference, so a call refused here leaves none
    // behind.
    if (argc != 1) {
        return raise(L,
                     "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: %d, "
                     "was expecting %d\n",
                     argc, 1);
    }
    auto function = functionAt(L, 2);
    // The capture ties the reference to the callback: it lasts as long as the timeline keeps this
    // callback or a copy of it.
    self->setFrameEventCallFunc([function](studio::timeline::Frame* frame) {
        // Asked for at each event, not captured, because a timeline can still be running when no
        // engine is installed; the event is then dropped.
        LuaEngine* engine = LuaFunctionRef::installedEngine();
        if (!engine) return;
        LuaStack* stack = engine->getLuaStack();
        // The type name is looked up for this particular frame, with "studio.Frame" as the
        // fallback, so a script can get the methods of the frame's own class.
        stack->pushObject(frame, getLuaTypeName(frame, "studio.Frame"));
        // One argument, the frame pushed just above; this count must match the number of values
        // pushed.
        stack->executeFunctionByHandler(function->handler(), 1);
    });
    return 0;
}

int lua_ge_ActionTimeline_setLastFrameCallFunc(lua_State* L) {
    auto* self = checkSelf<ActionTimeline>(L, "studio.ActionTimeline", "lua_ge_ActionTimeline_setLastFrameCallFunc");
    int argc = argCount(L);
    if (argc != 1) {
        return raise(L,
                     "'setLastFrameCallFunc' function of ActionTimeline has wrong number of arguments: %d, "
                     "was expecting %d\n",
                     argc, 1);
    }
    auto function = functionAt(L, 2);
    // The last-frame notification carries no data, so nothing is pushed and the function runs with
    // 0 arguments.
    self->setLastFrameCallFunc([function] {
        LuaEngine* engine = LuaFunctionRef::installedEngine();
        if (!engine) return;
        engine->getLuaStack()->executeFunctionByHandler(function->handler(), 0);
    });
    return 0;
}

// --- armatures -----------------------------------------------------------------------

// The engine-side target of an armature callback: the Lua function is kept in
// the handler registry under kind 35 for the wrapper, and events reach it
// through the Lua engine's event dispatch. A wrapper takes its handler with
// it when it goes, so a later object at the same address never inherits it.
class LuaArmatureWrapper : public Ref {
public:
    // The result is autoreleased, so a caller that needs it beyond the current pool must hold it,
    // as the event setters do with a RefPtr. It is null when allocation fails.
    static LuaArmatureWrapper* create(int handler) {
        auto* wrapper = new (std::nothrow) LuaArmatureWrapper();
        if (!wrapper) return nullptr;
        wrapper->autorelease();
        // Without a function (nil given) the wrapper is an empty listener.
        if (handler != 0) {
            // The key is the wrapper's own address. The destructor and dispatch use the same
            // pointer, so storing, finding and removing meet at one entry.
            ScriptHandlerMgr::getInstance()->addObjectHandler(wrapper, handler,
                                                              ScriptHandlerMgr::HandlerType::ARMATURE_EVENT);
        }
        return wrapper;
    }
    ~LuaArmatureWrapper() override {
        // Uses existingInstance because a wrapper may be destroyed when there is no registry;
        // there is then nothing to remove.
        if (ScriptHandlerMgr* handlers = ScriptHandlerMgr::existingInstance()) handlers->removeObjectAllHandlers(this);
    }

    // The share of the pending loads that have finished.
    void addArmatureFileInfoAsyncCallback(float percent) {
        // The event points at the local percent value, so it is valid only while dispatch runs and
        // must not be kept by a receiver.
        ArmatureWrapperEvent event{ArmatureWrapperEvent::kAsyncLoadPercent, &percent};
        dispatch(&event);
    }

    void dispatch(ArmatureWrapperEvent* event) {
        LuaEngine* engine = LuaFunctionRef::installedEngine();
        if (!engine) return;
        // The wrapper's address goes along as the object, which lets the engine find the function
        // stored for it; the event is the payload.
        BasicScriptData data{this, event};
        engine->handleEvent(ScriptHandlerMgr::HandlerType::ARMATURE_EVENT, &data);
    }

private:
    LuaArmatureWrapper() = default;
};

// Movement and frame events of an armature's player. The callback holds the
// wrapper; both go when the player's callback is replaced or the player is
// freed.
int lua_ge_ArmatureAnimation_setMovementEventCallFunc(lua_State* L) {
    auto* self = checkSelf<studio::ArmatureAnimation>(L, "studio.ArmatureAnimation",
                                                      "lua_ge_ArmatureAnimation_setMovementEventCallFunc");
    int argc = argCount(L);
    if (argc != 1) {
        return raise(L,
                     "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of arguments: %d, "
                     "was expecting %d\n",
                     argc, 1);
    }
    // The RefPtr keeps the wrapper past the autorelease pool, and the lambda below copies it. With
    // a plain pointer the wrapper would be gone by the time a movement event arrived.
    RefPtr<LuaArmatureWrapper> wrapper(LuaArmatureWrapper::create(toluafix_ref_function(L, 2, 0)));
    if (!wrapper) return 0;
    self->setMovementEventCallFunc([wrapper](studio::Armature* armature, studio::MovementEventType type,
                                             const std::string& movementId) {
        // Both structs live on the stack and one points into the other, so they hold only until
        // dispatch returns. The event type crosses as a plain integer.
        ArmatureMovementEvent movement{armature, static_cast<int>(type), movementId};
        ArmatureWrapperEvent event{ArmatureWrapperEvent::kMovementEvent, &movement};
        wrapper->dispatch(&event);
    });
    return 0;
}

int lua_ge_ArmatureAnimation_setFrameEventCallFunc(lua_State* L) {
    auto* self = checkSelf<studio::ArmatureAnimation>(L, "studio.ArmatureAnimation",
                                                      "lua_ge_ArmatureAnimation_setFrameEventCallFunc");
    int argc = argCount(L);
    if (argc != 1) {
        return raise(L,
                     "'setFrameEventCallFunc' function of ArmatureAnimation has wrong number of arguments: %d, "
                     "was expecting %d\n",
                     argc, 1);
    }
    RefPtr<LuaArmatureWrapper> wrapper(LuaArmatureWrapper::create(toluafix_ref_function(L, 2, 0)));
    if (!wrapper) return 0;
    // Takes the same route as movement events, under kFrameEvent: that tag tells the receiver
    // which struct the pointer leads to, so tag and struct must be changed together.
    self->setFrameEventCallFunc([wrapper](studio::Bone* bone, const std::string& eventName, int originIndex,
                                          int currentIndex) {
        ArmatureFrameEvent frame{bone, eventName, originIndex, currentIndex};
        ArmatureWrapperEvent event{ArmatureWrapperEvent::kFrameEvent, &frame};
        wrapper->dispatch(&event);
    });
    return 0;
}

// Any value, read as a Lua truth value.
int lua_ge_Bone_setIgnoreMovementBoneData(lua_State* L) {
    auto* self = checkSelf<studio::Bone>(L, "studio.Bone", "lua_ge_Bone_setIgnoreMovementBoneData");
    int argc = argCount(L);
    if (argc != 1) {
        return raise(L,
                     "'setIgnoreMovementBoneData' function of Bone  has wrong number of arguments: %d, "
                     "was expecting %d\n",
                     argc, 1);
    }
    // Lua's truth rule applies: nil and false turn the setting off, while 0 and the empty string
    // turn it on.
    self->setIgnoreMovementBoneData(lua_toboolean(L, 2) != 0);
    return 0;
}

int lua_ge_Bone_getIgnoreMovementBoneData(lua_State* L) {
    auto* self = checkSelf<studio::Bone>(L, "studio.Bone", "lua_ge_Bone_getIgnoreMovementBoneData");
    int argc = argCount(L);
    if (argc != 0) {
        return raise(L,
                     "'getIgnoreMovementBoneData' function of Bone  has wrong number of arguments: %d, "
                     "was expecting %d\n",
                     argc, 0);
    }
    lua_pushboolean(L, self->isIgnoreMovementBoneData());
    return 1;
}

// A path is text or a number; nil is the empty path.
bool pathAt(lua_State* L, int index, std::string* path) {
    // The conditional covers the whole "or": text, numbers and nil go on to the conversion, and
    // other values such as tables give false without being converted.
    return lua_isstring(L, index) || lua_isnil(L, index) ? luaval_to_std_string(L, index, path) : false;
}

int lua_ge_ArmatureDataManager_addArmatureFileInfoAsync(lua_State* L) {
    constexpr const char* kName = "lua_ge_ArmatureDataManager_addArmatureFileInfoAsync";
    auto* self = checkSelf<studio::ArmatureDataManager>(L, "studio.ArmatureDataManager", kName);
    int argc = argCount(L);
    // Two forms exist: (config, f) and (image, plist, config, f). Three arguments fit neither and
    // are refused.
    if (argc != 2 && argc != 4) {
        return raise(L,
                     "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: "
                     "%d, was expecting %d\n",
                     argc, 1);
    }
    std::string imagePath, plistPath, configPath;
    // In the short form the single path is the config file, so the other two strings stay empty
    // and unused.
    bool ok = argc == 4 ? pathAt(L, 2, &imagePath) && pathAt(L, 3, &plistPath) && pathAt(L, 4, &configPath)
                        : pathAt(L, 2, &configPath);
    // Paths are checked before the function reference is taken, so an invalid call has no
    // reference to release.
    if (!ok) return invalidArguments(L, kName);
    // The function is the last argument in both forms. Counting self, that is index argc + 1: 3
    // with two arguments, 5 with four.
    auto* wrapper = LuaArmatureWrapper::create(toluafix_ref_function(L, argc + 1, 0));
    if (!wrapper) return 0;
    // The cast turns a member of the wrapper into a member pointer of the Ref base. It may be
    // called only on a LuaArmatureWrapper, so callback and wrapper have to be passed as a pair.
    auto callback = static_cast<SEL_SCHEDULE>(&LuaArmatureWrapper::addArmatureFileInfoAsyncCallback);
    // This function keeps no hold on the wrapper beyond its autorelease; for progress to reach the
    // script, the manager must retain its target while it loads.
    if (argc == 4) {
        self->addArmatureFileInfoAsync(imagePath, plistPath, configPath, wrapper, callback);
    } else {
        self->addArmatureFileInfoAsync(configPath, wrapper, callback);
    }
    return 0;
}

// --- custom GUI readers ----------------------------------------------------------------

int lua_ge_studio_CustomGUIReader_create(lua_State* L) {
    int argc = argCount(L);
    std::string className;
    // The class name is tested together with the count, so a table as the first of three arguments
    // is reported with the same message as a missing argument. A number passes, as Lua converts it
    // to text.
    if (argc != 3 || !lua_isstring(L, 2) || !luaval_to_std_string(L, 2, &className)) {
        return raise(L, "%s has wrong number of arguments: %d, was expecting %d", "studio.CustomGUIReader:create",
                     argc, 3);
    }
    // The creating function is at index 3 and the one for properties at index 4; both references
    // are handed to the reader.
    int createHandler = toluafix_ref_function(L, 3, 0);
    int propertiesHandler = toluafix_ref_function(L, 4, 0);
    auto* reader = studio::CustomGUIReader::create(className, createHandler, propertiesHandler);
    object_to_luaval<studio::CustomGUIReader>(L, "studio.CustomGUIReader", reader);
    return 1;
}

}  // namespace
}  // namespace ge::lua

int register_csloader_manual(lua_State* L) {
    ge::lua::addClassFunction(L, "ge.CSLoader", "createTimeline", ge::lua::lua_ge_csloader_CSLoader_createTimeline);
    return 0;
}

int register_studio_manual_functions(lua_State* L) {
    // With a null state nothing is registered and the result is still 0, so the return value does
    // not tell the two cases apart.
    if (!L) return 0;
    using namespace ge::lua;
    addClassFunctions(L, "studio.ArmatureAnimation",
                      {{"setMovementEventCallFunc", lua_ge_ArmatureAnimation_setMovementEventCallFunc},
                       {"setFrameEventCallFunc", lua_ge_ArmatureAnimation_setFrameEventCallFunc}});
    addClassFunction(L, "studio.ArmatureDataManager", "addArmatureFileInfoAsync",
                     lua_ge_ArmatureDataManager_addArmatureFileInfoAsync);
    addClassFunctions(L, "studio.Bone",
                      {{"setIgnoreMovementBoneData", lua_ge_Bone_setIgnoreMovementBoneData},
                       {"getIgnoreMovementBoneData", lua_ge_Bone_getIgnoreMovementBoneData}});
    addClassFunction(L, "studio.ActionTimelineCache", "getInstance", lua_ge_ActionTimelineCache_getInstance);
    addClassFunctions(L, "studio.ActionTimeline",
                      {{"setFrameEventCallFunc", lua_ge_ActionTimeline_setFrameEventCallFunc},
                       {"setLastFrameCallFunc", lua_ge_ActionTimeline_setLastFrameCallFunc}});
    return 0;
}

// Builds the class with tolua's nested modules: global table, then studio, then CustomGUIReader.
// Each beginmodule needs its endmodule, three of each here, or later registrations would land in
// the wrong table.
int register_all_ge_studio_manual(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "studio", 0);
    tolua_beginmodule(L, "studio");
    // The type has to be known to tolua before tolua_cclass can tie it to its base, ge.Ref. The
    // null at the end of that call means no collector, so Lua's garbage collection does not delete
    // the reader.
    tolua_usertype(L, "studio.CustomGUIReader");
    tolua_cclass(L, "CustomGUIReader", "studio.CustomGUIReader", "ge.Ref", nullptr);
    tolua_beginmodule(L, "CustomGUIReader");
    // Goes into the module opened last, so it has to stand between the begin and end of
    // CustomGUIReader to become studio.CustomGUIReader:create.
    tolua_function(L, "create", ge::lua::lua_ge_studio_CustomGUIReader_create);
    tolua_endmodule(L);
    // Links the C++ runtime type name to the Lua type, so a reader can be matched to its Lua class
    // from the object itself.
    ge::lua::registerLuaTypeName(typeid(studio::CustomGUIReader).name(), "CustomGUIReader", "studio.CustomGUIReader");
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

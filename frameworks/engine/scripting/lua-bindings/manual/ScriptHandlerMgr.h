#pragma once
// Lua handlers registered for engine objects, by object and handler kind.
// The function ids come from toluafix_ref_function; releasing an entry frees
// its function through the script engine. Main thread only.
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

struct lua_State;

namespace ge {

class ScriptHandlerMgr {
public:
    enum class HandlerType : int {
        NODE = 0,
        MENU_CLICKED = 1,
        CALLFUNC = 2,
        SCHEDULE = 3,
        TOUCHES = 4,
        KEYPAD = 5,
        ACCELEROMETER = 6,
        CONTROL_TOUCH_DOWN = 7,  // control events: 7 + bit, bits 0..8
        CONTROL_VALUE_CHANGED = 15,
        WEBSOCKET_OPEN = 16,
        WEBSOCKET_MESSAGE = 17,
        WEBSOCKET_CLOSE = 18,
        WEBSOCKET_ERROR = 19,
        GL_NODE_DRAW = 20,
        SCROLLVIEW_SCROLL = 21,
        SCROLLVIEW_ZOOM = 22,
        TABLECELL_TOUCHED = 23,
        TABLECELL_HIGHLIGHT = 24,
        TABLECELL_UNHIGHLIGHT = 25,
        TABLECELL_WILL_RECYCLE = 26,
        TABLECELL_SIZE_FOR_INDEX = 27,
        TABLECELL_AT_INDEX = 28,
        TABLEVIEW_NUMS_OF_CELLS = 29,
        XMLHTTPREQUEST_READY_STATE_CHANGE = 30,
        ASSETSMANAGER_PROGRESS = 31,
        ASSETSMANAGER_SUCCESS = 32,
        ASSETSMANAGER_ERROR = 33,
        STUDIO_EVENT_LISTENER = 34,
        ARMATURE_EVENT = 35,
        EVENT_ACC = 36,
        EVENT_CUSTOM = 37,
        EVENT_KEYBOARD_PRESSED = 38,
        EVENT_KEYBOARD_RELEASED = 39,
        EVENT_TOUCH_BEGAN = 40,
        EVENT_TOUCH_MOVED = 41,
        EVENT_TOUCH_ENDED = 42,
        EVENT_TOUCH_CANCELLED = 43,
        EVENT_TOUCHES_BEGAN = 44,
        EVENT_TOUCHES_MOVED = 45,
        EVENT_TOUCHES_ENDED = 46,
        EVENT_TOUCHES_CANCELLED = 47,
        EVENT_MOUSE_DOWN = 48,
        EVENT_MOUSE_UP = 49,
        EVENT_MOUSE_MOVE = 50,
        EVENT_MOUSE_SCROLL = 51,
        EVENT_PHYSICS_CONTACT_BEGIN = 52,
        EVENT_PHYSICS_CONTACT_PRESOLVE = 53,
        EVENT_PHYSICS_CONTACT_POSTSOLVE = 54,
        EVENT_PHYSICS_CONTACT_SEPARATE = 55,
        SCHEDULE_UPDATE = 56,  // a node's per-frame update handler
        EVENT_FOCUS = 57,
        // A skel animation node's start, end, complete and keyed-event handlers.
        SKEL_ANIMATION_START = 64,
        SKEL_ANIMATION_END = 65,
        SKEL_ANIMATION_COMPLETE = 66,
        SKEL_ANIMATION_EVENT = 67,
        EVENT_CUSTOM_BEGAN = 10000,
    };

    using HandlerPair = std::pair<HandlerType, int>;
    using VecHandlerPairs = std::vector<HandlerPair>;

    static ScriptHandlerMgr* getInstance();
    // The registry when one exists (for owners going at shutdown), else null.
    static ScriptHandlerMgr* existingInstance();
    static void destroyInstance();

    // Replaces the object's handler of that kind (releasing the old id).
    void addObjectHandler(void* object, int handler, HandlerType type);
    void removeObjectHandler(void* object, HandlerType type);
    // The id of the object's first handler of that kind, 0 when none.
    int getObjectHandler(void* object, HandlerType type) const;
    void removeObjectAllHandlers(void* object);
    // Appends a handler under a new kind (10000 for the first) and returns it.
    HandlerType addCustomHandler(void* object, int handler);

    size_t objectCount() const { return _mapObjectHandlers.size(); }

private:
    ScriptHandlerMgr() = default;
    std::unordered_map<void*, VecHandlerPairs> _mapObjectHandlers;
};

// The kinds the physics contact listener's registerScriptHandler takes, as
// scripts pass them: one above the registry's EVENT_PHYSICS_CONTACT_*
// numbers, so the separate kind shares 56 with SCHEDULE_UPDATE. `ge.Handler`
// gives scripts these under the EVENT_PHYSICS_CONTACT_* names.
constexpr int kScriptContactBegin = 53;
constexpr int kScriptContactPreSolve = 54;
constexpr int kScriptContactPostSolve = 55;
constexpr int kScriptContactSeparate = 56;

// Registers the Lua class "ScriptHandlerMgr" in the global table.
int tolua_script_handler_mgr_open(lua_State* L);

}  // namespace ge

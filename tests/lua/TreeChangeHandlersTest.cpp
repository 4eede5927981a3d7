// A node's "enter" and "exit" handlers run while the tree is being changed:
// a child being removed, a parent being added to, a scene being replaced.
// A game's handler often changes the tree again from there: a dialog's
// content closes the dialog as it leaves, a node removes itself a second
// time, takes a sibling that is leaving too, moves elsewhere, puts a node
// beside itself (a hero's shadow) or in its parent's parent. Whatever the
// handler does, nothing is used after it is freed (ASan), and the tree stays
// whole: every live node is listed once by its parent, lists only children
// that name it, and runs exactly when it stands in the running scene (its
// update ticks); no node is entered again while it runs. The scripts go
// through the real bindings, as a game writes them.
#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "LuaFrameSupport.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "core/Ref.h"
#include "core/WeakRef.h"
#include "scene/Node.h"
#include "scene/ProtectedNode.h"
#include "scene/Scene.h"

namespace ge::test {
namespace {

// Where the handler runs: the change the test makes (a Lua statement), and
// the frames it takes to finish (scene changes happen in a frame).
struct TreeChange {
    const char* name;
    const char* event;  // the handler acts on this event
    // The links the tree has before the change (a Lua table of the nodes
    // already under their parent); the change makes the others.
    const char* links;
    const char* change;
    int frames;
    // The change brings in `scene`, built without being pushed first.
    bool sceneComesIn;
};

constexpr const char* kWholeTree = "{holder = true, dialog = true, content = true, sibling = true}";

std::ostream& operator<<(std::ostream& out, const TreeChange& row) { return out << row.name; }

// What the handler does: the same tree changes, from inside.
struct HandlerAct {
    const char* name;
    const char* code;
};

const HandlerAct kActs[] = {
    {"removes the parent", "dialog:removeFromParent()"},
    {"removes itself", "content:removeFromParent()"},
    {"removes a sibling", "sibling:removeFromParent()"},
    {"removes the grandparent", "holder:removeFromParent()"},
    {"empties the parent", "dialog:removeAllChildren()"},
    {"moves itself elsewhere",
     "if content:getParent() ~= other then "
     "content:retain() content:removeFromParent() other:addChild(content) content:release() end"},
    // Additions: a hero putting its shadow beside itself, a dialog's content
    // adding a badge. `added()` makes a node with a child, both with
    // handlers, the node with a scheduled update.
    {"adds to the parent", "dialog:addChild(added())"},
    {"adds to a sibling", "sibling:addChild(added())"},
    {"adds to the grandparent", "holder:addChild(added())"},
    {"adds to itself", "content:addChild(added())"},
    {"adds to the parent and removes it", "local node = added() dialog:addChild(node) node:removeFromParent()"},
    {"moves its sibling to the parent's end",
     "if sibling:getParent() == dialog then "
     "sibling:retain() sibling:removeFromParent() dialog:addChild(sibling) sibling:release() end"},
    // A handler moving another node to the overlay layer: the node moved
    // hears its hooks once per pass wherever it is in its own.
    {"moves its sibling elsewhere",
     "if sibling:getParent() ~= other then "
     "sibling:retain() sibling:removeFromParent() other:addChild(sibling) sibling:release() end"},
    {"moves the parent elsewhere",
     "if dialog:getParent() ~= other then "
     "dialog:retain() dialog:removeFromParent() other:addChild(dialog) dialog:release() end"},
};

// The scene changes add these two: a handler that changes the scene again.
const HandlerAct kSceneActs[] = {
    {"replaces the scene again", "director:replaceScene(ge.Scene:create())"},
    {"pops the scene", "director:popScene()"},
};

const char* const kParentKinds[] = {"ge.Node", "geui.Layout", "geui.ListView"};

class TreeChangeHandlers : public LuaFrameTest, public ::testing::WithParamInterface<TreeChange> {
protected:
    void SetUp() override {
        LuaFrameTest::SetUp();
        lua::register_lua_modules(L, [](lua_State*) {});
        // Two scenes stay under the one each case pushes, so that a case
        // may replace or pop its own and its handler pop once more. `build`
        // makes, in `scene`:
        //   holder > dialog (the parent kind) > content (tag 7) > inner
        //                                     > sibling
        //   other
        // with the links `links` names (the others left to the change, which
        // calls `letGo` once it made them: the script holds those nodes
        // until then), and content's handler doing `act` on `trigger` while
        // `armed`; `events` counts each node's events.
        ok(R"(
            director = ge.Director:getInstance()
            base = ge.Scene:create()
            director:runWithScene(base)
            floor = ge.Scene:create()
            director:pushScene(floor)
            -- Counts each node's events and follows its passes: a pass is
            -- "enter", at most one "enterTransitionFinish", at most one
            -- "exitTransitionStart", then "exit". A hook heard out of its
            -- pass (a second "enter" before the "exit", an "exit" with no
            -- "enter", a second hook of the same pass) is a fault.
            function counted(name, node)
                watched[name] = node
                return function(event)
                    local key = name .. ":" .. event
                    events[key] = (events[key] or 0) + 1
                    journal[#journal + 1] = key
                    local state = states[name] or {}
                    states[name] = state
                    local function fault(text) faults[#faults + 1] = name .. " " .. text end
                    if event == "enter" then
                        if state.inside then fault("entered twice") end
                        state.inside = true
                        state.finished = false
                        state.exitStarted = false
                    elseif event == "enterTransitionFinish" then
                        if not state.inside then fault("finished entering while out") end
                        if state.finished then fault("finished entering twice") end
                        state.finished = true
                    elseif event == "exitTransitionStart" then
                        if not state.inside then fault("started its exit transition while out") end
                        if state.exitStarted then fault("started its exit transition twice") end
                        state.exitStarted = true
                    elseif event == "exit" then
                        if not state.inside then fault("left while out") end
                        state.inside = false
                    end
                end
            end
            -- A node whose last "enter" is not matched by an "exit" runs,
            -- and one that runs heard an "enter" not matched yet.
            function unbalanced()
                local found = {}
                for name, node in pairs(watched) do
                    local inside = states[name] and states[name].inside or false
                    if inside ~= (not tolua.isnull(node) and node:isRunning()) then
                        found[#found + 1] = name .. (inside and " heard enter without exit but stopped"
                                                      or " runs without an enter it heard")
                    end
                end
                table.sort(found)
                return table.concat(found, "; ")
            end
            -- A node a handler adds, with a child; both watched, the node
            -- ticking while it runs. The script holds it until the case ends.
            function added()
                local name = "added" .. (#addedNodes + 1)
                local node = ge.Node:create()
                local child = ge.Node:create()
                node:setName(name)
                node:addChild(child)
                node:registerScriptHandler(counted(name, node))
                child:registerScriptHandler(counted(name .. "child", child))
                node:scheduleUpdateWithPriorityLua(function() ticked[name] = true end, 0)
                node:retain()
                addedNodes[#addedNodes + 1] = node
                return node
            end
            function build(kind, links)
                events = {}
                states = {}
                watched = {}
                journal = {}
                faults = {}
                ticked = {}
                addedNodes = {}
                kept = {}
                holder = ge.Node:create()
                dialog = kind == "geui.Layout" and geui.Layout:create()
                    or kind == "geui.ListView" and geui.ListView:create() or ge.Node:create()
                content = ge.Node:create()
                content:setName("content")
                inner = ge.Node:create()
                sibling = ge.Node:create()
                other = ge.Node:create()
                content:addChild(inner)
                inner:registerScriptHandler(counted("inner", inner))
                sibling:registerScriptHandler(counted("sibling", sibling))
                dialog:registerScriptHandler(counted("dialog", dialog))
                local contentEvents = counted("content", content)
                content:registerScriptHandler(function(event)
                    contentEvents(event)
                    if armed and event == trigger then act() end
                end)
                local function link(name, node, parent, ...)
                    if links[name] then
                        parent:addChild(node, ...)
                    else
                        node:retain()
                        kept[#kept + 1] = node
                    end
                end
                link("holder", holder, scene)
                link("dialog", dialog, holder)
                link("content", content, dialog, 0, 7)
                link("sibling", sibling, dialog)
                scene:addChild(other)
            end
            function letGo()
                for _, node in ipairs(kept) do node:release() end
                kept = {}
            end
        )");
        frame();
    }

    // Runs the row with every act, in every parent kind.
    void runEveryAct(const std::vector<HandlerAct>& acts) {
        const TreeChange& row = GetParam();
        for (const char* kind : kParentKinds) {
            for (const HandlerAct& act : acts) {
                SCOPED_TRACE(std::string(row.name) + ": a handler on \"" + row.event + "\" that " + act.name +
                             ", under " + kind);
                runCase(row, kind, act);
                if (HasFatalFailure()) return;
            }
        }
    }

private:
    void runCase(const TreeChange& row, const char* kind, const HandlerAct& act) {
        ok("scene = ge.Scene:create()");
        if (!row.sceneComesIn) {
            ok("director:pushScene(scene)");
            frame();
        }
        ok(std::string("build('") + kind + "', " + row.links + ")");
        // A tree built in an earlier frame is held by nothing but itself (and
        // the scene): the frame let go of what made it. The pushed scene is
        // held by that frame until the change.
        if (!row.sceneComesIn) frame();
        ok(std::string("trigger = '") + row.event + "'; act = function() " + act.code + " end; armed = true");
        std::vector<WeakRef<Node>> nodes = {global<Node>("holder"),  global<Node>("dialog"),
                                            global<Node>("content"), global<Node>("inner"),
                                            global<Node>("sibling"), global<Node>("other")};
        for (const WeakRef<Node>& node : nodes) ASSERT_NE(node.get(), nullptr);

        ok(std::string(row.change) + " letGo()");
        for (int i = 0; i < row.frames; ++i) frame();
        // What was let go of during the change goes with the pool.
        PoolManager::getInstance()->getCurrentPool()->clear();
        frame();

        // The nodes the handler added, wherever they are now (the script
        // holds them).
        const int addedCount = std::stoi(eval("#addedNodes"));
        for (int i = 1; i <= addedCount; ++i) {
            ok("picked = addedNodes[" + std::to_string(i) + "]");
            nodes.emplace_back(global<Node>("picked"));
        }
        expectWholeTree(nodes);
        const std::string hooks = "hooks heard: " + eval("table.concat(journal, ' ')");
        EXPECT_EQ(eval("table.concat(faults, '; ')"), "") << hooks;
        EXPECT_EQ(eval("unbalanced()"), "") << hooks;
        // A node added in the running scene runs: its scheduled update ticked
        // in the frame since.
        EXPECT_EQ(eval("(function() local missed = {} for _, node in ipairs(addedNodes) do "
                       "if node:isRunning() and not ticked[node:getName()] then missed[#missed + 1] = node:getName() end "
                       "end return table.concat(missed, ' ') end)()"),
                  "")
            << "added nodes whose update never ran";
        // Each node left once each time it entered: a second exit would run
        // the handler, and the node's children's, again.
        for (const char* name : {"content", "inner", "sibling"}) {
            const std::string entered = std::string("(events['") + name + ":enter'] or 0)";
            for (const char* event : {"exit", "exitTransitionStart"}) {
                const std::string left = std::string("(events['") + name + ":" + event + "'] or 0)";
                EXPECT_EQ(eval(left + " <= " + entered), "true")
                    << name << " " << event << " ran " << eval(left) << " times, entered " << eval(entered);
            }
        }

        // Back to the two scenes below, the handlers quiet.
        ok("armed = false");
        for (const WeakRef<Node>& node : nodes) {
            if (Node* alive = node.get(); alive && alive->getParent()) alive->removeFromParent();
        }
        ok("for _, node in ipairs(addedNodes) do node:release() end addedNodes = {} picked = nil");
        ok("director:popToRootScene()");
        frame();
        ASSERT_EQ(director()->getRunningScene(), global<Scene>("base"));
        // Every node left: each "enter" had its "exit", once.
        const std::string allHooks = "once the case's nodes left; hooks heard: " + eval("table.concat(journal, ' ')");
        EXPECT_EQ(eval("table.concat(faults, '; ')"), "") << allHooks;
        EXPECT_EQ(eval("unbalanced()"), "") << allHooks;
        ok("floor = ge.Scene:create() director:pushScene(floor)");
        frame();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Every live node agrees with its parent and its children, and runs
    // exactly when it stands in the running scene.
    void expectWholeTree(const std::vector<WeakRef<Node>>& nodes) {
        Scene* running = director()->getRunningScene();
        ASSERT_NE(running, nullptr);
        std::vector<Node*> walk = {running};
        for (const WeakRef<Node>& node : nodes) {
            if (node.get()) walk.push_back(node.get());
        }
        for (size_t i = 0; i < walk.size(); ++i) {
            Node* node = walk[i];
            for (Node* child : childrenOf(node)) {
                EXPECT_EQ(child->getParent(), node) << "a node listed by a parent it does not name";
                if (std::find(walk.begin(), walk.end(), child) == walk.end()) walk.push_back(child);
            }
            if (Node* parent = node->getParent()) {
                const std::vector<Node*> siblings = childrenOf(parent);
                EXPECT_EQ(std::count(siblings.begin(), siblings.end(), node), 1)
                    << "a node not listed once by the parent it names";
            }
            const Node* root = node;
            while (root->getParent()) root = root->getParent();
            EXPECT_EQ(node->isRunning(), root == running) << "a node running out of the running scene, or stopped in it";
        }
    }

    static std::vector<Node*> childrenOf(Node* node) {
        std::vector<Node*> all(node->getChildren().begin(), node->getChildren().end());
        // A scroll view answers its inner container's children: the lists
        // it holds itself are its protected ones and its own.
        if (auto* protectedNode = dynamic_cast<ProtectedNode*>(node)) {
            all.assign(protectedNode->Node::getChildren().begin(), protectedNode->Node::getChildren().end());
            for (Node* child : protectedNode->getProtectedChildren()) all.push_back(child);
        }
        return all;
    }
};

// "removeChild keeping it" -> removeChildKeepingIt
template <class Row>
std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    bool wordStart = false;
    for (const char* c = info.param.name; *c; ++c) {
        const auto letter = static_cast<unsigned char>(*c);
        if (!std::isalnum(letter)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(letter)) : *c;
        wordStart = false;
    }
    return name;
}

std::vector<HandlerAct> treeActs() { return {std::begin(kActs), std::end(kActs)}; }

std::vector<HandlerAct> sceneActs() {
    std::vector<HandlerAct> acts = treeActs();
    acts.insert(acts.end(), std::begin(kSceneActs), std::end(kSceneActs));
    return acts;
}

// Content's "exit" or "exitTransitionStart" handler runs inside each way of
// taking it off its parent.
class ExitHandlers : public TreeChangeHandlers {};

TEST_P(ExitHandlers, ChangeTheTreeAndLeaveItWhole) { runEveryAct(treeActs()); }

const TreeChange kRemovals[] = {
    {"removeChild", "exit", kWholeTree, "dialog:removeChild(content)", 0, false},
    {"removeChild keeping it", "exitTransitionStart", kWholeTree, "dialog:removeChild(content, false)", 0, false},
    {"removeChildByTag", "exit", kWholeTree, "dialog:removeChildByTag(7)", 0, false},
    {"removeChildByName", "exitTransitionStart", kWholeTree, "dialog:removeChildByName('content')", 0, false},
    {"removeFromParent", "exit", kWholeTree, "content:removeFromParent()", 0, false},
    {"removeFromParent keeping it", "exitTransitionStart", kWholeTree, "content:removeFromParent(false)", 0, false},
    {"removeAllChildren", "exit", kWholeTree, "dialog:removeAllChildren()", 0, false},
    {"removeAllChildren keeping them", "exitTransitionStart", kWholeTree, "dialog:removeAllChildren(false)", 0, false},
    {"the grandparent removed", "exit", kWholeTree, "holder:removeFromParent()", 0, false},
    {"the scene emptied", "exitTransitionStart", kWholeTree, "scene:removeAllChildren()", 0, false},
};
INSTANTIATE_TEST_SUITE_P(Removals, ExitHandlers, ::testing::ValuesIn(kRemovals), rowName<TreeChange>);

// The running scene's handlers run as the Director changes scenes: the
// frame that follows hands the old scene over.
class SceneChangeHandlers : public TreeChangeHandlers {};

TEST_P(SceneChangeHandlers, ChangeTheTreeOrTheSceneAndLeaveItWhole) { runEveryAct(sceneActs()); }

const TreeChange kSceneChanges[] = {
    {"replaceScene", "exit", kWholeTree, "director:replaceScene(ge.Scene:create())", 1, false},
    {"replaceScene at the transition start", "exitTransitionStart", kWholeTree,
     "director:replaceScene(ge.Scene:create())", 1, false},
    {"pushScene", "exit", kWholeTree, "director:pushScene(ge.Scene:create())", 1, false},
    {"popScene", "exitTransitionStart", kWholeTree, "director:popScene()", 1, false},
    {"a transition", "exit", kWholeTree, "director:replaceScene(ge.TransitionFade:create(0.05, ge.Scene:create()))",
     8, false},
    {"a transition starting", "exitTransitionStart", kWholeTree,
     "director:replaceScene(ge.TransitionFade:create(0.05, ge.Scene:create()))", 8, false},
};
INSTANTIATE_TEST_SUITE_P(Scenes, SceneChangeHandlers, ::testing::ValuesIn(kSceneChanges), rowName<TreeChange>);

// Content's "enter" or "enterTransitionFinish" handler runs inside the
// addition that brings it into the running scene.
class EnterHandlers : public TreeChangeHandlers {};

TEST_P(EnterHandlers, ChangeTheTreeAndLeaveItWhole) { runEveryAct(treeActs()); }

const TreeChange kAdditions[] = {
    {"addChild", "enter", "{holder = true, dialog = true, sibling = true}", "dialog:addChild(content, 0, 7)", 0, false},
    {"addChild finishing", "enterTransitionFinish", "{holder = true, dialog = true, sibling = true}",
     "dialog:addChild(content, 0, 7)", 0, false},
    {"the grandparent added", "enter", "{dialog = true, content = true, sibling = true}", "scene:addChild(holder)", 0, false},
    {"a pushed scene entering", "enter", kWholeTree, "director:pushScene(scene)", 1, true},
    {"the grandparent added finishing", "enterTransitionFinish", "{dialog = true, content = true, sibling = true}",
     "scene:addChild(holder)", 0, false},
    {"a replaced scene entering", "enter", kWholeTree, "director:replaceScene(scene)", 1, true},
    {"a transition bringing the scene in", "enter", kWholeTree,
     "director:replaceScene(ge.TransitionFade:create(0.05, scene))", 8, true},
    {"a transition finishing", "enterTransitionFinish", kWholeTree,
     "director:replaceScene(ge.TransitionFade:create(0.05, scene))", 8, true},
};
INSTANTIATE_TEST_SUITE_P(Additions, EnterHandlers, ::testing::ValuesIn(kAdditions), rowName<TreeChange>);

// The last scene popped by the exit handler of the scene a pop is taking
// away: the Director ends at the next loop, and the scene that was to come
// next, popped with it, is not run.
TEST_F(TreeChangeHandlers, AnExitHandlerPoppingTheLastSceneEndsTheDirector) {
    ok(R"(
        director:popToRootScene()
        scene = ge.Scene:create()
        scene:registerScriptHandler(function(event) if event == "exit" then director:popScene() end end)
        director:pushScene(scene)
    )");
    frame();
    ASSERT_EQ(director()->getRunningScene(), global<Scene>("scene"));
    ok("director:popScene()");
    frame();  // the scene leaves; its handler pops the base
    frame();  // the end
    EXPECT_EQ(director()->getRunningScene(), nullptr);
}

}  // namespace
}  // namespace ge::test

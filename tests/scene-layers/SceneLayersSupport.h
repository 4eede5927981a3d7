/*
 * Runs the director on an artificial clock and turns the events that layers send to scripts into
 * short strings. Tests that need a window or touches call runScene first, then drive the fake view
 * it leaves in `view`. Events that reach the script engine are appended to one list, which tests
 * compare with the expected text, while `answer` sets the reply the layer gets back.
 */
#pragma once
// A fresh Director per test, and a node that writes what happens to it into
// a shared journal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTest.h"
#include "FakeGLView.h"
#include "RecordingNode.h"
#include "core/Director.h"
#include "scene/EventDispatcher.h"
#include "platform-linux/GLView.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/ScriptEngine.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace layertest {

class DirectorTest : public ge::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Each reading is 16667 later than the one before, so time depends on the number of
        // readings and not on the speed of the machine. The lambda uses the fixture's `clock`, so
        // the fixture must outlive its use.
        director->setFrameClock([this](int64_t* now) {
            clock += 16667;
            *now = clock;
            return true;
        });
    }
    // A running scene with a touch view of 200 x 200 (frames clear the pool).
    ge::Scene* runScene() {
        view = ge::test::FakeGLView::create(200, 200);
        // The fixture's own reference keeps the view alive when the frames below empty the pool;
        // TearDown gives it back.
        view->retain();
        director->setOpenGLView(view);
        ge::Scene* scene = ge::Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
        director->mainLoop();
        EXPECT_EQ(director->getRunningScene(), scene);
        return scene;
    }
    void TearDown() override {
        // The director is torn down first, while the view still exists. The view is null in tests
        // that never called runScene.
        EngineTest::TearDown();
        if (view) view->release();
    }
    ge::test::FakeGLView* view = nullptr;
    int64_t clock = 0;
};

// A script engine of the Lua kind that writes down the events it gets.
class RecordingScriptEngine : public ge::ScriptEngineProtocol {
public:
    ge::ScriptType getScriptType() override { return ge::kScriptTypeLua; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(int, const char*) override { return false; }
    // Builds one string per event: "type4:0" for a touch, "type5:0:1" for a batch with its size,
    // "type6:7" for a key. Other kinds, such as "type7", carry the type alone.
    int sendEvent(ge::ScriptEvent* event) override {
        std::string entry = "type" + std::to_string(event->type);
        if (event->type == ge::kTouchEvent) {
            entry += ":" + std::to_string(static_cast<ge::TouchScriptData*>(event->data)->actionType);
        } else if (event->type == ge::kTouchesEvent) {
            auto* data = static_cast<ge::TouchesScriptData*>(event->data);
            entry += ":" + std::to_string(data->actionType) + ":" + std::to_string(data->touches->size());
        } else if (event->type == ge::kKeypadEvent) {
            auto* data = static_cast<ge::BasicScriptData*>(event->data);
            entry += ":" + std::to_string(*static_cast<int*>(data->value));
        }
        events.push_back(entry);
        return answer;
    }

    std::vector<std::string> events;
    int answer = 1;
};
using Journal = std::vector<std::string>;

using JournalNode = ge::test::RecordingNode;

}  // namespace layertest

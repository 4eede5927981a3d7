// A scene's triggers: handed to the script engine as JSON text when there
// is one, built and listening for their events when there is none.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "core/ObjectFactory.h"
#include "core/ScriptEngine.h"
#include "studio-scenes/TriggerMng.h"

namespace {

using scenetest::StudioSceneTest;

// Runs trigger lists through the studio reader or the trigger manager, then fires custom events
// and checks which conditions and actions ran. The test classes are built by name through the
// object factory, so no test holds a pointer to them; they report into this list and take their
// verdict from the flag below. Whether a script engine is set decides which path a scene's
// triggers take, so each test settles that before loading anything.
std::vector<std::string> g_heard;
bool g_conditionHolds = true;

class TestCondition : public studio::BaseTriggerCondition {
public:
    static ge::Ref* createInstance() { return ge::createWith<TestCondition>(); }
    bool check() override {
        g_heard.push_back("check");
        return g_conditionHolds;
    }
};

class TestAction : public studio::BaseTriggerAction {
public:
    static ge::Ref* createInstance() { return ge::createWith<TestAction>(); }
    void run() override { g_heard.push_back("run"); }
};

class ConfigEngine : public ge::ScriptEngineProtocol {
public:
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ge::ScriptEvent*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(int type, const char* text) override {
        // The text is copied because the tests read it after the call has returned; null is stored
        // as an empty string.
        configs.emplace_back(type, text ? text : "");
        return true;
    }
    std::vector<std::pair<int, std::string>> configs;
};

class TriggersTest : public StudioSceneTest {
protected:
    void SetUp() override {
        StudioSceneTest::SetUp();
        auto* factory = ge::ObjectFactory::getInstance();
        // The registered strings must match the "classname" values in the trigger data, since
        // objects are looked up by them.
        factory->registerType(ge::ObjectFactory::TInfo("TestCondition", &TestCondition::createInstance));
        factory->registerType(ge::ObjectFactory::TInfo("TestAction", &TestAction::createInstance));
        // These are globals shared by all tests in the process, so entries from an earlier test
        // would otherwise be counted here.
        g_heard.clear();
        g_conditionHolds = true;
    }
    // Triggers listen under their event id written as decimal text: id 9 is fired as "9".
    void dispatch(const char* event) { stage->director->getEventDispatcher()->dispatchCustomEvent(event); }
    static std::string jqTriggers() {
        return ge::FileUtils::getInstance()->getStringFromFile(scenetest::fixturePath("triggers.jq.json"));
    }
};

TEST_F(TriggersTest, AScriptEngineGetsTheTriggerListAsJson) {
    auto* engine = new ConfigEngine();
    ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    rapidjson::Document expected;
    expected.Parse(jqTriggers().c_str());
    ASSERT_FALSE(expected.HasParseError());
    for (const char* file : {"scene.json", "scene.csb"}) {
        engine->configs.clear();
        ASSERT_NE(reader->createNodeWithSceneFile(file), nullptr) << file;
        ASSERT_EQ(engine->configs.size(), 1u) << file;
        EXPECT_EQ(engine->configs[0].first, 1);
        // Comparing parsed documents ignores spacing and member order, which the two scene forms
        // need not share.
        rapidjson::Document got;
        got.Parse(engine->configs[0].second.c_str());
        EXPECT_TRUE(got == expected) << file << ": " << engine->configs[0].second;
        // Reals stay reals and whole numbers ints, in both forms.
        const auto& items = got[0]["conditions"][0]["dataitems"];
        // RapidJSON's == compares by value when either number is a double, so 1 equals 1.0 there;
        // only these checks notice a changed type.
        EXPECT_TRUE(items[0]["value"].IsDouble()) << file;
        EXPECT_TRUE(items[1]["value"].IsInt()) << file;
        EXPECT_TRUE(items[2]["value"].IsString()) << file;
    }
    // No trigger object was built.
    EXPECT_EQ(studio::TriggerMng::getInstance()->getTriggerObj(1), nullptr);
    dispatch("3");
    EXPECT_TRUE(g_heard.empty());
    ge::ScriptEngineManager::getInstance()->removeScriptEngine();
}

TEST_F(TriggersTest, WithoutAScriptEngineTriggersReactToTheirEvents) {
    ge::ScriptEngineManager::getInstance()->removeScriptEngine();
    for (const char* file : {"scene.json", "scene.csb"}) {
        // The manager outlives a scene load. Without this, the binary scene's triggers would meet
        // the JSON scene's ids, already taken, and be dropped.
        studio::TriggerMng::getInstance()->removeAll();
        g_heard.clear();
        g_conditionHolds = true;
        ASSERT_NE(reader->createNodeWithSceneFile(file), nullptr) << file;
        ASSERT_NE(studio::TriggerMng::getInstance()->getTriggerObj(1), nullptr);
        dispatch("3");
        EXPECT_EQ(g_heard, (std::vector<std::string>{"check", "run"})) << file;
        // The condition is still asked but now refuses, so the second event adds "check" without
        // "run": three entries in total.
        g_conditionHolds = false;
        dispatch("3");
        EXPECT_EQ(g_heard, (std::vector<std::string>{"check", "run", "check"})) << file;
        dispatch("-1");  // trigger 2's event id -1 registered nothing
        EXPECT_EQ(g_heard.size(), 3u) << file;
        // Removing the triggers unregisters their listeners.
        studio::TriggerMng::getInstance()->removeAll();
        dispatch("3");
        EXPECT_EQ(g_heard.size(), 3u) << file;
    }
}

TEST_F(TriggersTest, ASecondTriggerWithATakenIdIsDroppedNotLeftListening) {
    ge::ScriptEngineManager::getInstance()->removeScriptEngine();
    rapidjson::Document scene;
    scene.Parse(R"({"Triggers": [
        {"id": 4, "actions": [{"classname": "TestAction"}], "events": [{"id": 9}]},
        {"id": 4, "actions": [{"classname": "TestAction"}, {"classname": "TestAction"}], "events": [{"id": 9}]},
        {"id": 5, "conditions": [{"classname": "Missing"}], "actions": [{"classname": "TestAction"}],
         "events": [{"id": 8}]}]})");
    ge::test::LogCapture log;
    studio::TriggerMng::getInstance()->parse(scene);
    dispatch("9");
    // The action counts tell the outcomes apart: the first trigger alone gives one "run", the
    // second alone would give two, and both listening three. With no conditions listed, the
    // actions run unconditionally.
    EXPECT_EQ(g_heard, std::vector<std::string>{"run"});
    EXPECT_TRUE(log.contains("class Missing can not be implemented!"));
    dispatch("8");  // the missing condition is left out
    // One "run" from event 9 plus one from event 8.
    EXPECT_EQ(g_heard.size(), 2u);
}

}  // namespace

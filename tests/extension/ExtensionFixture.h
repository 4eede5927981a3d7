#pragma once
// A headless stage with a running scene for the extension views and
// controls: touches injected through the platform view by id (GL points,
// converted to pixels from the top left), solid-colour sprites, and a
// stand-in script engine that records the control events it is offered.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "platform-linux/GLViewImpl.h"
#include "renderer/Texture2D.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace exttest {

// Records what the engine offers: "control:<mask>" per control event.
class RecordingScriptEngine : public ge::ScriptEngineProtocol {
public:
    explicit RecordingScriptEngine(std::string* log) : _log(log) {}
    ge::ScriptType getScriptType() override { return ge::kScriptTypeLua; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ge::ScriptEvent* event) override {
        if (event->type == ge::kControlEvent) {
            auto* data = static_cast<ge::BasicScriptData*>(event->data);
            *_log += "lua:" + std::to_string(*static_cast<int*>(data->value)) + ",";
        }
        return 0;
    }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(int, const char*) override { return false; }

private:
    std::string* _log;
};

class ExtensionTest : public ::testing::Test {
protected:
    explicit ExtensionTest(int width = 64, int height = 64) : _width(width), _height(height) {}

    void SetUp() override {
        setenv("FONTCONFIG_FILE", (std::string(GE_TEST_FIXTURES) + "/fonts/fonts.conf").c_str(), 0);
        ge::setLogToStdout(false);
        stage = std::make_unique<ge::test::WindowStage>(_width, _height);
        ASSERT_TRUE(stage->ok()) << stage->error();
        scene = stage->runScene();
        if (!scene->isRunning()) stage->frame();
        ASSERT_TRUE(scene->isRunning());
    }
    void TearDown() override {
        ge::ScriptEngineManager::getInstance()->removeScriptEngine();
        stage.reset();
    }

    // Touch `id` at GL point (x, y): "began", "moved", "ended" or "cancelled".
    void touch(const char* phase, float x, float y, intptr_t id = 1) {
        float px = x;
        float py = static_cast<float>(_height) - y;
        const std::string p = phase;
        if (p == "began") stage->view->handleTouchesBegin(1, &id, &px, &py);
        if (p == "moved") stage->view->handleTouchesMove(1, &id, &px, &py);
        if (p == "ended") stage->view->handleTouchesEnd(1, &id, &px, &py);
        if (p == "cancelled") stage->view->handleTouchesCancel(1, &id, &px, &py);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) stage->frame();
    }
    // An opaque sprite of one colour.
    static ge::Sprite* solid(int width, int height, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255,
                             uint8_t a = 255) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = a;
        }
        auto* texture = new ge::Texture2D();
        texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), ge::Texture2D::PixelFormat::RGBA8888,
                              width, height, ge::Size(static_cast<float>(width), static_cast<float>(height)));
        ge::Sprite* sprite = ge::Sprite::createWithTexture(texture);
        texture->release();
        return sprite;
    }
    // Installs the recording script engine: controls made afterwards are
    // script controls.
    void useRecordingScriptEngine() {
        ge::ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&events));
    }

    std::unique_ptr<ge::test::WindowStage> stage;
    ge::Scene* scene = nullptr;
    std::string events;
    int _width;
    int _height;
};

}  // namespace exttest

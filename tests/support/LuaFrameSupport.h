#pragma once
// A Lua engine with the Director drawing into a headless GL view: scripts
// build scenes through "ge" and the test steps frames and reads pixels back.
#include <optional>
#include <string>

#include "LuaTestSupport.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "WindowStage.h"

namespace ge::test {

class LuaFrameTest : public LuaTest {
protected:
    static constexpr int kSide = 64;

    // The resource root the test reads from; the sprite fixtures by default.
    virtual std::string resourceFolder() const { return std::string(GE_TEST_FIXTURES) + "/sprite"; }

    void SetUp() override {
        LuaTest::SetUp();
        root.emplace(resourceFolder());
        stage.emplace(kSide, kSide, "lua frames");
        ASSERT_TRUE(stage->ok()) << stage->error();
    }

    void TearDown() override {
        if (stage) {
            stage.reset();  // resets the engine, the Lua engine with it
        } else {
            LuaTest::TearDown();
        }
        root.reset();
    }

    // One frame, 1/60 s after the last.
    void frame() { stage->frame(); }

    RGBA pixel(int x, int y) const { return stage->pixel(x, y); }

    std::optional<ResourceRoot> root;
    std::optional<WindowStage> stage;
};

}  // namespace ge::test

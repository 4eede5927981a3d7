// Script calls queue draw work before the frame's render (a visit into a
// render texture, a save, a render texture's own pass), and the script may
// then let the object go in the same tick: the queued work holds what it
// touches until the render has run it. Each call of the table is followed by
// each way an object goes, then a frame is drawn; what was drawn into a
// render texture is read back where the texture outlives the object.
#include <filesystem>
#include <optional>
#include <string>

#include "LuaFrameSupport.h"
#include "SettingsFolder.h"

namespace ge::test {
namespace {

class QueuedDrawLifetime : public LuaFrameTest {
protected:
    std::string resourceFolder() const override { return std::string(GE_TEST_FIXTURES); }

    void SetUp() override {
        LuaFrameTest::SetUp();
        std::filesystem::create_directories(writable.path() / "writable");
        settings.emplace(writable.str());
        ok(R"(
            scene = ge.Scene:create()
            ge.Director:getInstance():runWithScene(scene)
        )");
        frame();  // the first frame after the start is skipped by design
        frame();
    }

    void TearDown() override {
        ok("if rt and not tolua.isnull(rt) then rt:removeFromParent() rt:release() end");
        settings.reset();
        LuaFrameTest::TearDown();
    }

    // A new running scene with an empty holder node, and a render texture
    // the script keeps out of every scene; the frame drains the autorelease
    // pool, so that what the script lets go of next ends at once.
    void freshScene() {
        ok(R"(
            if rt and not tolua.isnull(rt) then rt:removeFromParent(); rt:release() end
            scene = ge.Scene:create()
            ge.Director:getInstance():replaceScene(scene)
            holder = ge.Node:create()
            scene:addChild(holder)
            rt = ge.RenderTexture:create(16, 16)
            rt:retain()
        )");
    }

    // The render texture shown in the middle of the running scene.
    RGBA renderTextureCentre() {
        ok(R"(
            rt:setPosition(32, 32)
            ge.Director:getInstance():getRunningScene():addChild(rt)
        )");
        frame();
        return pixel(32, 32);
    }

    TempDir writable;
    std::optional<SettingsFolder> settings;
};

const RGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

struct QueueingCall {
    const char* name;
    const char* make;   // makes `obj`
    const char* queue;  // queues work that touches `obj`
    // Non-zero: the colour the render texture shows once the frame is drawn.
    RGBA drawn;
};

struct WayOut {
    const char* name;
    bool inScene;      // `obj` is put under `holder` in the running scene
    const char* code;  // lets `obj` go in the tick that queued the work
};

const QueueingCall kCalls[] = {
    {"a layer drawn into a render texture (a transition's capture)",
     "obj = ge.LayerColor:create({r = 255, g = 0, b = 0, a = 255})",
     "rt:beginWithClear(0, 0, 0, 1) obj:visit() rt:endToLua()", kRed},
    {"a sprite drawn into a render texture", "obj = ge.Sprite:create('sprite/green2.png') obj:setScale(32)",
     "rt:beginWithClear(0, 0, 0, 1) obj:visit() rt:endToLua()", kGreen},
    {"a system-font label visited", "obj = ge.Label:createWithSystemFont('score 0', 'sans', 20)", "obj:visit()", {}},
    {"a TTF label visited", "obj = ge.Label:createWithTTF('score 0', 'fonts/mono.ttf', 16)", "obj:visit()", {}},
    {"a draw node visited",
     "obj = ge.DrawNode:create() obj:drawSolidRect({x = 0, y = 0}, {x = 8, y = 8}, {r = 1, g = 1, b = 1, a = 1})",
     "obj:visit()", {}},
    {"a clipping node visited",
     "local stencil = ge.DrawNode:create() "
     "stencil:drawSolidRect({x = 0, y = 0}, {x = 8, y = 8}, {r = 1, g = 1, b = 1, a = 1}) "
     "obj = ge.ClippingNode:create(stencil) obj:addChild(ge.LayerColor:create({r = 0, g = 0, b = 255, a = 255}))",
     "obj:visit()", {}},
    {"a render texture saved", "obj = ge.RenderTexture:create(8, 8)", "obj:saveToFile('queued.png')", {}},
    {"a render texture's own pass", "obj = ge.RenderTexture:create(8, 8)",
     "obj:beginWithClear(0, 1, 0, 1) ge.Sprite:create('sprite/red2.png'):visit() obj:endToLua()", {}},
    {"a render texture cleared", "obj = ge.RenderTexture:create(8, 8)", "obj:clear(0, 0, 1, 1)", {}},
};

const WayOut kWays[] = {
    {"removeFromParent", true, "obj:removeFromParent()"},
    {"removeAllChildren", true, "holder:removeAllChildren()"},
    {"replaceScene", true, "ge.Director:getInstance():replaceScene(ge.Scene:create())"},
    {"the script's last reference dropped", false, "obj:release()"},
};

TEST_F(QueuedDrawLifetime, WorkQueuedByAScriptCallHoldsItsObjectHoweverTheObjectGoesInTheSameTick) {
    for (const QueueingCall& call : kCalls) {
        for (const WayOut& way : kWays) {
            SCOPED_TRACE(std::string(call.name) + ", then " + way.name);
            freshScene();
            ok(call.make);
            ok(way.inScene ? "holder:addChild(obj)" : "obj:retain()");
            frame();
            ok(std::string(call.queue) + "\n" + way.code);
            frame();
            EXPECT_EQ(eval("tolua.isnull(obj)"), "true") << "the object outlived the frame";
            if (call.drawn[3] != 0) {
                EXPECT_EQ(renderTextureCentre(), call.drawn);
            }
        }
    }
}

// A node changed after its visit, in the same tick, frees what its queued
// commands read (a label's text sprite or glyph pages, a clipping node's
// stencil) while the node itself lives on: the frame draws what was visited
// or the new state, never freed memory.
TEST_F(QueuedDrawLifetime, ANodeChangedAfterItsVisitDrawsWithoutReadingWhatTheChangeFreed) {
    struct Change {
        const char* name;
        const char* make;
        const char* change;
    };
    const Change changes[] = {
        {"a score label's text", "obj = ge.Label:createWithSystemFont('score 0', 'sans', 20)",
         "obj:setString('score 100')"},
        {"a label's system font size", "obj = ge.Label:createWithSystemFont('score 0', 'sans', 20)",
         "obj:setSystemFontSize(30)"},
        {"a TTF label's text, grown past its pages' room", "obj = ge.Label:createWithTTF('0', 'fonts/mono.ttf', 16)",
         "obj:setString(string.rep('score 100 ', 40)) obj:getContentSize()"},
        {"a TTF label turned into a system-font one", "obj = ge.Label:createWithTTF('score', 'fonts/mono.ttf', 16)",
         "obj:setSystemFontSize(30) obj:getContentSize()"},
        {"a clipping node's stencil",
         "local stencil = ge.DrawNode:create() "
         "stencil:drawSolidRect({x = 0, y = 0}, {x = 8, y = 8}, {r = 1, g = 1, b = 1, a = 1}) "
         "obj = ge.ClippingNode:create(stencil) obj:addChild(ge.LayerColor:create({r = 0, g = 0, b = 255, a = 255}))",
         "obj:setStencil(ge.DrawNode:create())"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        freshScene();
        ok(change.make);
        ok("holder:addChild(obj)");
        frame();
        ok(std::string("rt:beginWithClear(0, 0, 0, 1) obj:visit() rt:endToLua()\n") + change.change);
        frame();
        // What was visited (or the new state) lies in the texture: the
        // node's middle fills its lower left corner, drawn and not black.
        renderTextureCentre();
        int drawn = 0;
        for (int y = 24; y < 40; ++y) {
            for (int x = 24; x < 40; ++x) {
                const RGBA p = pixel(x, y);
                if (p[0] != 0 || p[1] != 0 || p[2] != 0) ++drawn;
            }
        }
        EXPECT_GT(drawn, 0) << "nothing was drawn into the render texture";
    }
}

// A node's own buffer that its queued command reads (a particle system's
// quads, an atlas node's atlas) replaced after the visit, in the same tick:
// the old buffer is freed only once the frame has been rendered.
struct BufferChange {
    const char* name;
    const char* make;    // makes `obj`
    const char* change;  // gives up what obj's queued command reads
};

const BufferChange kBufferChanges[] = {
    // Hidden after its visit: the frame's own visit leaves the queued command as it was.
    {"particles_grown", "obj = ge.ParticleFire:create()",
     "obj:setTotalParticles(obj:getTotalParticles() + 100) obj:setVisible(false)"},
    {"particles_joining_a_batch", "obj = ge.ParticleFire:create()",
     "local batch = ge.ParticleBatchNode:createWithTexture(obj:getTexture()) holder:addChild(batch) "
     "obj:retain() obj:removeFromParent() batch:addChild(obj) obj:release()"},
    {"atlas_node_given_another_atlas", "obj = ge.LabelAtlas:_create('00', 'sprite/red2.png', 1, 1, 48)",
     "obj:setTextureAtlas(ge.LabelAtlas:_create('00', 'sprite/green2.png', 1, 1, 48):getTextureAtlas())"},
};

class QueuedBuffers : public QueuedDrawLifetime, public ::testing::WithParamInterface<BufferChange> {};

TEST_P(QueuedBuffers, ABufferAQueuedCommandReadsIsGivenUpOnlyAfterTheRender) {
    const BufferChange& change = GetParam();
    freshScene();
    ok(change.make);
    ok("holder:addChild(obj)");
    frame();
    frame();  // particles are under way
    ok(std::string("obj:visit()\n") + change.change);
    frame();
    frame();
    EXPECT_EQ(eval("tolua.isnull(obj)"), "false");
}

INSTANTIATE_TEST_SUITE_P(Changes, QueuedBuffers, ::testing::ValuesIn(kBufferChanges),
                         [](const ::testing::TestParamInfo<BufferChange>& info) { return info.param.name; });

}  // namespace
}  // namespace ge::test

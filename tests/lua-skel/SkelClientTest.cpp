// A game script in the client: a skel animation node created, played and
// heard from Lua, and the captured frame shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ClientRun.h"
#include "TestSupport.h"
#include "core/Ref.h"
#include "renderer/Image.h"

namespace ge::test {
namespace {

namespace fs = std::filesystem;

// Runs the built client as a separate process on a temporary resource folder, then judges it by
// two things it leaves behind: the printed output, which shows that the handlers ran, and the last
// captured frame, which shows that the skeleton was drawn.
TEST(SkelClient, AScriptPlaysASkeletonAndHearsItsEvents) {
    ASSERT_TRUE(fs::exists(clientPath())) << "ge-client is not built: " << clientPath();
    TempDir dir;
    fs::path resources = dir.path() / "resources";
    fs::create_directories(resources / "src");
    for (const char* name : {"hero.json", "hero.atlas", "hero.png", "other.png"})
        fs::copy_file(fs::path(GE_TEST_FIXTURES) / "skel" / name, resources / name);
    // The stream is a temporary, so main.lua is flushed and closed at the end of this statement,
    // before the client starts. Both handlers are registered before the animation is set, so no
    // event can be missed.
    std::ofstream(resources / "src" / "main.lua")
        << "local scene = ge.Scene:create()\n"
        << "local hero = skel.SkeletonAnimation:create('hero.json', 'hero.atlas')\n"
        << "hero:setPosition(32, 16)\n"
        << "hero:registerSkelEventHandler(function(e)\n"
        << "  print(string.format('skel %s %d %s %d', e.type, e.trackIndex, e.animation, e.loopCount))\n"
        << "end, 2)\n"
        << "hero:registerSkelEventHandler(function(e)\n"
        << "  print(string.format('skel event %s [%s]', e.eventData.name, e.eventData.stringValue))\n"
        << "end, 3)\n"
        << "hero:setAnimation(0, 'walk', true)\n"
        << "scene:addChild(hero)\n"
        << "ge.Director:getInstance():runWithScene(scene)\n";
    // The run must be long enough for the walk to finish its first loop, or the "complete" line
    // would be absent. The 64 x 64 size is what the pixel arithmetic below relies on.
    ClientRun run = runClient("--resources '" + resources.string() + "' --writable '" + (dir.path() / "w").string() +
                              "' --capture-dir '" + (dir.path() / "frames").string() +
                              "' --frames 70 --width 64 --height 64");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[LUA ERROR]"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("skel complete 0 walk 1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("skel event step [left]"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("skel event beep []"), std::string::npos) << run.output;

    AutoreleasePool pool;
    Image image;
    ASSERT_TRUE(image.initWithImageFileFullPath((dir.path() / "frames" / "frame-00070.png").string()));
    // The pixel at x 38, y 12 from the bottom lies in row 64 - 1 - 12 = 51 from the top, so it is
    // pixel 51 x 64 + 38 = 3302. The byte offset depends on the format: 13208 with alpha, 9906
    // without.
    const int channels = image.hasAlpha() ? 4 : 3;
    // The body's red, left of the glow (rows are stored top first).
    const unsigned char* body = image.getData() + ((64 - 1 - 12) * 64 + 38) * channels;
    EXPECT_GT(body[0], 200);
    EXPECT_LT(body[1], 80);
}

}  // namespace
}  // namespace ge::test

// A game script in the client: a UI file's action played by the studio
// action manager, a node file's timeline with its events, and a widget
// class written in Lua, on the client's stepped clock; the captured frame
// shows where the action ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ClientRun.h"
#include "StudioFiles.h"
#include "TestSupport.h"
#include "core/Ref.h"
#include "renderer/Image.h"

namespace ge::test {
namespace {

namespace fs = std::filesystem;

// The client is run through its command line, so the script reports by print: each callback writes
// a line, and the test looks for those lines in the collected output, then at the pixels of the
// last captured frame.
TEST(StudioClient, AScriptPlaysEditorFilesAndHearsThem) {
    ASSERT_TRUE(fs::exists(clientPath())) << "ge-client is not built: " << clientPath();
    TempDir dir;
    fs::path resources = dir.path() / "resources";
    fs::create_directories(resources / "src");
    // Each stream is a temporary that ends with its statement, so the files are flushed and closed
    // before the client starts.
    std::ofstream(resources / "slide.json") << kSlide;
    std::ofstream(resources / "custom.json") << kCustom;
    // Binary mode keeps bytes that look like line ends from being translated on platforms that do
    // so.
    std::ofstream(resources / "hero.csb", std::ios::binary) << heroCsb();
    std::ofstream(resources / "src" / "main.lua") << R"(
local scene = ge.Scene:create()
ge.Director:getInstance():runWithScene(scene)
studio.CustomGUIReader:create('MyW', function() return geui.Button:create() end,
    function(name, widget, json) print('custom ' .. name .. ' ' .. tolua.type(widget) .. ' ' .. json) end)
studio.GUIReader:getInstance():widgetFromJsonFile('custom.json')
local root = studio.GUIReader:getInstance():widgetFromJsonFile('slide.json')
scene:addChild(root)
studio.ActionManagerEx:getInstance():playActionByName('slide.json', 'slide',
    ge.CallFunc:create(function() print('slide done') end))
local hero = ge.CSLoader:createNode('hero.csb')
scene:addChild(hero)
local timeline = ge.CSLoader:createTimeline('hero.csb')
timeline:setFrameEventCallFunc(function(frame) print('event ' .. tolua.type(frame) .. ' ' .. frame:getEvent()) end)
timeline:setLastFrameCallFunc(function() print('timeline end') end)
hero:runAction(timeline)
timeline:gotoFrameAndPlay(0, false)
)";
    // The sizes and frame count are tied to the checks below: the pixel arithmetic assumes 64 by
    // 64, and the image is opened by the number of frame 90. Both animations must end within these
    // frames.
    ClientRun run = runClient("--resources '" + resources.string() + "' --writable '" + (dir.path() / "w").string() +
                              "' --capture-dir '" + (dir.path() / "frames").string() +
                              "' --frames 90 --width 64 --height 64");
    // Fatal, since without a finished run neither the output nor the frame is worth checking; the
    // output checks after it each report on their own.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[LUA ERROR]"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(R"(custom MyW geui.Button {"a":1,"b":[2,3]})"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("event studio.EventFrame step"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("timeline end"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("slide done"), std::string::npos) << run.output;

    AutoreleasePool pool;
    Image image;
    ASSERT_TRUE(image.initWithImageFileFullPath((dir.path() / "frames" / "frame-00090.png").string()));
    // Bytes per pixel, the stride for the lookup below: (44, 24) is row 64 - 1 - 24 = 39, so pixel
    // 39 * 64 + 44 = 2540, times channels.
    const int channels = image.hasAlpha() ? 4 : 3;
    // Rows are stored top first: the red box ended at (40, 20) to (48, 28).
    auto at = [&](int x, int y) { return image.getData() + ((64 - 1 - y) * 64 + x) * channels; };
    // The centre of the box's end position, with loose bounds instead of an exact colour.
    EXPECT_GT(at(44, 24)[0], 200);
    EXPECT_LT(at(44, 24)[2], 60);
    EXPECT_GT(at(4, 4)[2], 200) << "the box left the origin";
}

}  // namespace
}  // namespace ge::test

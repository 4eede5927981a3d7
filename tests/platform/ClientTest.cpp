#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>
#include <string>

#include "StoreText.h"
#include "ClientRun.h"
#include "TestSupport.h"
#include "core/FileUtils.h"
#include "core/Ref.h"
#include "renderer/Image.h"

namespace {

namespace fs = std::filesystem;

using ge::test::clientPath;
using ge::test::runClient;
using RunResult = ge::test::ClientRun;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(clientPath())) << "ge-client is not built: " << clientPath();
        // A game that does nothing, for the tests that write none.
        dir.write("resources/src/main.lua", "-- nothing to do\n");
    }

    std::string folders() const {
        return "--resources '" + (dir.path() / "resources").string() + "' --writable '" +
               (dir.path() / "writable").string() + "' --capture-dir '" + captures().string() + "'";
    }
    fs::path captures() const { return dir.path() / "frames"; }

    // A game built with the channel SDK: its settings in the information
    // dictionary, beside `more` of it, and the SDK's own property list.
    void writeChannelSdkSettings(const std::string& more = "") {
        dir.write("resources/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + more +
                      "<key>ChannelSDK</key><dict><key>ChannelType</key><integer>7</integer></dict>"
                      "</dict></plist>\n");
        dir.write("resources/KS.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>KESTRO_APPID</key><string>5</string><key>KESTRO_GAMEID</key><string>77</string>"
                  "</dict></plist>\n");
    }

    ge::test::TempDir dir;
};

TEST_F(ClientTest, RunsSteppedFramesHeadlessAndWritesTheLastFrame) {
    // A screen that turns from red towards yellow in a second.
    fs::create_directories(dir.path() / "resources" / "src");
    std::ofstream(dir.path() / "resources" / "src" / "main.lua")
        << "local scene = ge.Scene:create()\n"
        << "local colour = ge.LayerColor:create({r = 255, g = 0, b = 0, a = 255})\n"
        << "colour:runAction(ge.TintTo:create(1, 255, 255, 0))\n"
        << "scene:addChild(colour)\n"
        << "ge.Director:getInstance():runWithScene(scene)\n";
    RunResult run = runClient(folders() + " --frames 7 --capture-every 3 --width 64 --height 48");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("7 frames run"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[LUA ERROR]"), std::string::npos) << run.output;

    // Every third frame, and the last.
    for (const char* name : {"frame-00003.png", "frame-00006.png", "frame-00007.png"}) {
        EXPECT_TRUE(fs::exists(captures() / name)) << name;
    }
    EXPECT_FALSE(fs::exists(captures() / "frame-00005.png"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "writable"));

    ge::AutoreleasePool pool;
    ge::Image image;
    ASSERT_TRUE(image.initWithImageFileFullPath((captures() / "frame-00007.png").string()));
    EXPECT_EQ(image.getWidth(), 64);
    EXPECT_EQ(image.getHeight(), 48);
    // A few updates in, the corners are red with a little green.
    const int channels = image.hasAlpha() ? 4 : 3;
    for (int index : {0, 64 * 48 - 1}) {
        const unsigned char* pixel = image.getData() + index * channels;
        EXPECT_EQ(pixel[0], 255) << index;
        EXPECT_GT(pixel[1], 0) << index;
        EXPECT_LT(pixel[1], 64) << index;
        EXPECT_EQ(pixel[2], 0) << index;
    }
}

TEST_F(ClientTest, RealTimeModeStopsAfterItsFrames) {
    RunResult run = runClient(folders() + " --realtime --frames 5 --width 16 --height 16");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(captures() / "frame-00005.png"));
}

TEST_F(ClientTest, WithoutEglItSaysSoAndFails) {
    // No EGL vendor library can be found, so no display and no context.
    RunResult run = runClient(folders() + " --frames 2", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json");
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("OpenGL ES 2 is not available"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(captures() / "frame-00002.png"));
}

// What a user sees when something is wrong, before or while the game
// starts: the exit code (2 for the command line, 1 when the game cannot
// run), the message on standard error, and whether the game's script ran.
TEST_F(ClientTest, ExitCodesAndMessagesTellWhatWentWrong) {
    dir.write("a-file", "not a folder");
    const std::string resources = (dir.path() / "resources").string();
    const std::string aFile = (dir.path() / "a-file").string();
    struct Case {
        const char* what;
        const char* script;  // src/main.lua, none when null
        std::string arguments;
        int exitCode;
        std::vector<std::string> errors;  // in standard error
        bool scriptRuns;                  // "the script ran" printed
    };
    const Case cases[] = {
        {"a syntax error", "print('the script ran')\nlocal x = = 1\n", "", 1,
         {"[LUA ERROR] src/main.lua:2:", "the game's entry script failed"}, false},
        {"an error at the top level", "print('the script ran')\nlocal function fail() error('out of gems') end\nfail()\n",
         "", 1, {"[LUA ERROR] src/main.lua:2: out of gems", "stack traceback:", "in main chunk"}, true},
        {"a missing entry script", nullptr, "", 1, {"cannot open script file 'src/main.lua'"}, false},
        {"an error in a handler keeps the game going",
         "print('the script ran')\n"
         "ge.Director:getInstance():getScheduler():scheduleScriptFunc(function() error('in a tick') end, 0, false)\n",
         "", 0, {"in a tick", "stack traceback:"}, true},
        {"no resource folder", "print('the script ran')\n", "--resources '" + resources + "/none'", 2,
         {"the resource folder " + resources + "/none does not exist"}, false},
        {"a file as the resource folder", "print('the script ran')\n", "--resources '" + aFile + "'", 2,
         {"the resource folder " + aFile + " is not a folder"}, false},
        {"a writable folder that cannot be made", "print('the script ran')\n",
         "--writable '" + aFile + "/writable'", 2, {"the writable folder " + aFile + "/writable cannot be made"},
         false},
        {"an unknown option", "print('the script ran')\n", "--bogus", 2,
         {"unknown option --bogus", "ge-client --help lists the options"}, false},
        {"an option without its value", "print('the script ran')\n", "--width", 2, {"--width needs a value"}, false},
        {"a size past its bound", "print('the script ran')\n", "--height 99999999", 2,
         {"--height wants a whole number from 1 to 16384, not \"99999999\""}, false},
        {"a count of 0", "print('the script ran')\n", "--frames 0", 2,
         {"--frames wants a whole number from 1 to 1073741824, not \"0\""}, false},
        {"a count past what fits", "print('the script ran')\n", "--capture-every 99999999999999999999", 2,
         {"--capture-every wants a whole number from 1"}, false},
        {"a scale that is no number", "print('the script ran')\n", "--scale x", 2,
         {"--scale wants a number above 0 and at most 8, not \"x\""}, false},
        {"an SDK server that is no web address", "print('the script ran')\n", "--sdk-server file:///etc", 2,
         {"--sdk-server wants an http:// or https:// address, not \"file:///etc\""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() / "resources");
        fs::create_directories(dir.path() / "resources" / "src");
        if (c.script) dir.write("resources/src/main.lua", c.script);
        // The case's own arguments come last: they override the folders.
        RunResult run = ge::test::runClientSeparately(folders() + " --frames 3 --width 16 --height 16 " + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
        for (const std::string& error : c.errors) EXPECT_NE(run.errors.find(error), std::string::npos) << run.errors;
        // Lua errors are on standard error only.
        EXPECT_EQ(run.output.find("[LUA ERROR]"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("the script ran") != std::string::npos, c.scriptRuns) << run.output;
        // Only a game that ran its frames says so (on standard error, with
        // the client's other lines).
        EXPECT_EQ(run.errors.find("3 frames run") != std::string::npos, c.exitCode == 0) << run.errors;
    }
    RunResult help = runClient("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--capture-every"), std::string::npos);
}

// Without --writable, one game's stored data never meets another's: each
// has a folder of its own in the data home, named by config.json's "name"
// (made safe as one folder name) or else by its resource folder.
TEST_F(ClientTest, EachGameHasAWritableFolderOfItsOwnByDefault) {
    const std::string script =
        "local store = ge.UserDefault:getInstance()\n"
        "store:setStringForKey('game', GAME)\n"
        "store:flush()\n";
    dir.write("games/gem-fall/src/main.lua", "local GAME = 'gem fall'\n" + script);
    dir.write("games/other/src/main.lua", "local GAME = 'star dust'\n" + script);
    dir.write("games/other/config.json", R"({"init_cfg": {"name": "Star/../Dust"}})");
    const std::string environment =
        "env -u GE_WRITABLE_PATH -u GE_RESOURCE_ROOT XDG_DATA_HOME='" + (dir.path() / "data").string() + "'";
    for (const char* game : {"gem-fall", "other"}) {
        RunResult run = runClient("--resources '" + (dir.path() / "games" / game).string() +
                                      "' --frames 1 --width 16 --height 16",
                                  environment);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // A headless run without --capture-dir says that it writes no frames.
        EXPECT_NE(run.output.find("no --capture-dir: the frames are not written"), std::string::npos) << run.output;
    }
    const fs::path home = dir.path() / "data" / "ge-client";
    EXPECT_NE(readFile(home / "gem-fall" / "user-defaults.xml").find("gem fall"), std::string::npos);
    EXPECT_NE(readFile(home / "Star_.._Dust" / "user-defaults.xml").find("star dust"), std::string::npos);
    EXPECT_FALSE(fs::exists(home / "user-defaults.xml"));
}

// A run that played sound through both audio engines ends both at exit,
// so the shared output closes and the process exits 0 (an open output made
// the audio library abort the exit). A game that ends the Director ends its
// sound there, before the scheduler the audio engine uses goes (the
// sanitizer build aborted at exit on the freed scheduler).
TEST_F(ClientTest, ARunThatPlayedSoundThroughBothEnginesExitsCleanly) {
    fs::create_directories(dir.path() / "resources" / "src");
    {
        // One second of a 440 Hz tone: 16-bit mono PCM at 22050 Hz.
        const uint32_t rate = 22050, samples = rate;
        std::vector<int16_t> pcm(samples);
        for (uint32_t i = 0; i < samples; ++i) pcm[i] = static_cast<int16_t>(8000 * ((i / 25) % 2 ? 1 : -1));
        std::ofstream wav(dir.path() / "resources" / "tone.wav", std::ios::binary);
        auto put32 = [&](uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
        auto put16 = [&](uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
        wav << "RIFF";
        put32(36 + samples * 2);
        wav << "WAVEfmt ";
        put32(16);
        put16(1);
        put16(1);
        put32(rate);
        put32(rate * 2);
        put16(2);
        put16(16);
        wav << "data";
        put32(samples * 2);
        wav.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(samples * 2));
    }
    const char* const kEndAtTheThirdFrame =
        "local frames = 0\n"
        "ge.Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
        "  frames = frames + 1\n"
        "  if frames == 3 then ge.Director:getInstance():endToLua() end\n"
        "end, 0, false)\n";
    for (const char* ending : {"", kEndAtTheThirdFrame}) {
        std::ofstream(dir.path() / "resources" / "src" / "main.lua")
            << "geexp.AudioEngine:play2d('tone.wav', true)\n"
            << "ge.SimpleAudioEngine:getInstance():playEffect('tone.wav')\n"
            << "ge.Director:getInstance():runWithScene(ge.Scene:create())\n"
            << ending;
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(ending);
            RunResult result = runClient(folders() + " --frames 20 --width 16 --height 16", "ALSOFT_DRIVERS=null");
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_EQ(result.output.find("[LUA ERROR]"), std::string::npos) << result.output;
        }
    }
}

// A start removes what killed writes left in the writable folder and the
// folders below it (the update's storage), even when the game writes
// nothing: temporaries linked for their rename and, from a file system
// without unnamed files, uniquely named ones however young. Other files
// stay, and so does a temporary whose writer is alive (holds its lock).
TEST_F(ClientTest, AStartRemovesWhatAKilledWriteLeftInTheWritableFolder) {
    const std::vector<std::string> abandoned = {"user-defaults.xml.ge-tmp", "hot/project.manifest.ge-tmp",
                                                "hot/assets/a.png.ge-tmp-Qx81Za0b", "saved.plist.ge-tmp-AbCdEf12"};
    for (const std::string& name : abandoned) dir.write("writable/" + name, "half");
    dir.write("writable/notes.tmp", "the game's own");
    dir.write("writable/hot/live.bin.ge-tmp-LiveLive", "a live writer's");
    const int held = ::open((dir.path() / "writable/hot/live.bin.ge-tmp-LiveLive").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    RunResult result = runClient(folders() + " --frames 2 --width 16 --height 16");
    ::close(held);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    for (const std::string& name : abandoned) EXPECT_FALSE(fs::exists(dir.path() / "writable" / name)) << name;
    EXPECT_EQ(readFile(dir.path() / "writable" / "notes.tmp"), "the game's own");
    EXPECT_EQ(readFile(dir.path() / "writable/hot/live.bin.ge-tmp-LiveLive"), "a live writer's");
}

// Values the game stored without a flush are written at every normal end:
// when the frames run out and when the game ends the Director.
TEST_F(ClientTest, StoredValuesAreWrittenWhenTheGameEnds) {
    const std::pair<const char*, const char*> kEndings[] = {
        {"the frames run out", ""},
        {"the Director ends", "ge.Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
                              "  ge.Director:getInstance():endToLua()\n"
                              "end, 0, false)\n"},
    };
    for (const auto& [ending, script] : kEndings) {
        SCOPED_TRACE(ending);
        fs::remove_all(dir.path() / "writable");
        dir.write("resources/src/main.lua", std::string("ge.UserDefault:getInstance():setIntegerForKey('best', 42)\n"
                                                        "ge.Director:getInstance():runWithScene(ge.Scene:create())\n") +
                                                script);
        RunResult result = runClient(folders() + " --frames 3 --width 16 --height 16");
        EXPECT_EQ(result.exitCode, 0) << result.output;
        const std::string stored = ge::test::readStoreText((dir.path() / "writable" / "user-defaults.xml").string());
        EXPECT_NE(stored.find("key=\"best\">42<"), std::string::npos) << stored;
    }
}

TEST_F(ClientTest, TheEntryScriptSeesTheRegisteredModulesFromItsFirstLine) {
    fs::create_directories(dir.path() / "resources" / "src");
    std::ofstream(dir.path() / "resources" / "src" / "main.lua")
        << "print('modules: ' .. type(package.preload['socket.core']) .. ' ' .. type(require('socket').bind) ..\n"
        << "      ' ' .. type(require('socket.http').request) .. ' ' .. type(pmx and pmx.Sdk) .. ' ' ..\n"
        << "      md5.sumhexa('') .. ' ' .. json.encode({1, 2}))\n";
    RunResult run = runClient(folders() + " --frames 1 --width 16 --height 16");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("modules: function function function table d41d8cd98f00b204e9800998ecf8427e [1,2]"),
              std::string::npos)
        << run.output;
}

TEST_F(ClientTest, AUrlGivenAtLaunchReachesTheReceivers) {
    RunResult run = runClient(folders() + " --frames 1 --width 16 --height 16 --open-url 'demo://open?token=secret'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The operations SDK's facade takes every URL; the URL is never logged.
    EXPECT_NE(run.output.find("the URL given at launch was taken"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("secret"), std::string::npos) << run.output;
}

TEST_F(ClientTest, APaymentResultUrlGivenAtLaunchReachesThePaymentApp) {
    // A game built with the channel SDK: its payment app answers on the
    // game's own scheme. Nothing waits for a payment, so the result is read
    // and then dropped.
    writeChannelSdkSettings();
    RunResult run = runClient(folders() + " --frames 1 --width 16 --height 16 --open-url "
                                          "'KestroAliPayScheme77://safepay/?resultStatus=9000&memo=paid%20secret'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("the URL given at launch was taken"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("payment app result 9000 with no payment waiting"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("secret"), std::string::npos) << run.output;

    // Another game's scheme is not this game's payment result.
    run = runClient(folders() + " --frames 1 --width 16 --height 16 --open-url "
                                "'KestroAliPayScheme78://safepay/?resultStatus=9000'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("payment app result"), std::string::npos) << run.output;
}

TEST_F(ClientTest, TheFoldersFromTheCommandLineSurviveAFileUtilsRecreatedByAScript) {
    const fs::path resources = dir.path() / "resources";
    fs::create_directories(resources / "src");
    std::ofstream(resources / "data.txt") << "from the resources";
    std::ofstream(resources / "src" / "main.lua")
        << "ge.FileUtils:destroyInstance()\n"
        << "local fu = ge.FileUtils:getInstance()\n"
        << "fu:writeToFile({text = fu:getStringFromFile('data.txt')}, fu:getWritablePath() .. 'note.plist')\n";
    // Neither the environment nor the default folder may stand in for them.
    const std::string environment = "env -u GE_RESOURCE_ROOT -u GE_WRITABLE_PATH XDG_DATA_HOME='" +
                                    (dir.path() / "data-home").string() + "'";
    RunResult run = runClient(folders() + " --frames 2 --width 16 --height 16", environment);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[LUA ERROR]"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir.path() / "data-home" / "ge-client" / "note.plist"));
    ASSERT_TRUE(fs::exists(dir.path() / "writable" / "note.plist")) << run.output;
    const std::string notePath = (dir.path() / "writable" / "note.plist").string();
    ge::ValueMap note = ge::FileUtils::getInstance()->getValueMapFromFile(notePath);
    EXPECT_EQ(note["text"].asString(), "from the resources");
}

// A launcher may name the writable folder through "..", on the command line
// or in the environment: the game's saves land in the folder and stay
// there for its next run.
TEST_F(ClientTest, AWritableFolderNamedThroughDotDotTakesTheGamesSaves) {
    dir.write("resources/src/main.lua",
              "local fu = ge.FileUtils:getInstance()\n"
              "local folder = fu:getWritablePath()\n"
              "local read = fu:getValueMapFromFile(folder .. 'saves/slot.plist')\n"
              "print('saves: before ' .. tostring(read.coins))\n"
              "print('saves: made ' .. tostring(fu:createDirectory(folder .. 'saves')) ..\n"
              "      ' written ' .. tostring(fu:writeToFile({coins = 7}, folder .. 'saves/new.plist')) ..\n"
              "      ' renamed ' .. tostring(fu:renameFile(folder .. 'saves/', 'new.plist', 'slot.plist')) ..\n"
              "      ' removed ' .. tostring(fu:writeToFile({}, folder .. 'saves/gone.plist') and\n"
              "                              fu:removeFile(folder .. 'saves/gone.plist')))\n"
              "print('saves: folder ' .. folder)\n");
    fs::create_directories(dir.path() / "work");
    ge::test::WorkingFolder working(dir.path() / "work");
    const std::string resources = "--resources '" + (dir.path() / "resources").string() + "'";
    const std::string frames = " --frames 1 --width 16 --height 16";
    const std::string clean = "env -u GE_WRITABLE_PATH XDG_DATA_HOME='" + (dir.path() / "data-home").string() + "'";
    struct Launch {
        std::string arguments;
        std::string environment;
        fs::path folder;
    } launches[] = {
        {resources + " --writable ../game-a" + frames, clean, dir.path() / "game-a"},
        {resources + " --writable '" + dir.str() + "/work/./../game-b/'" + frames, clean, dir.path() / "game-b"},
        {resources + frames, clean + " GE_WRITABLE_PATH=../game-c//", dir.path() / "game-c"},
    };
    for (const Launch& launch : launches) {
        SCOPED_TRACE(launch.arguments + " with " + launch.environment);
        for (const char* before : {"nil", "7"}) {
            RunResult run = runClient(launch.arguments, launch.environment);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            EXPECT_NE(run.output.find(std::string("saves: before ") + before), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("saves: made true written true renamed true removed true"), std::string::npos)
                << run.output;
            EXPECT_NE(run.output.find("saves: folder " + launch.folder.string() + "/\n"), std::string::npos)
                << run.output;
            EXPECT_EQ(run.output.find("refused a path"), std::string::npos) << run.output;
            EXPECT_TRUE(fs::exists(launch.folder / "saves" / "slot.plist")) << run.output;
        }
    }
}

// Waits until `done` holds, checking every 10 ms for up to 20 s.
template <typename Predicate>
bool eventually(Predicate done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST_F(ClientTest, ATerminalStopSendsTheAppToTheBackgroundAndContinueBringsItBack) {
    // The entry script notes what the app tells it about the background.
    const fs::path resources = dir.path() / "resources";
    const fs::path notes = dir.path() / "background.txt";
    fs::create_directories(resources / "src");
    std::ofstream(resources / "src" / "main.lua")
        << "local f = io.open('" << notes.string() << "', 'a') f:write('ready\\n') f:close()\n"
        << "function __G__ONBACKGROUND__(entering)\n"
        << "  local f = io.open('" << notes.string() << "', 'a')\n"
        << "  f:write(tostring(entering), '\\n')\n"
        << "  f:close()\n"
        << "end\n";

    const std::string client = clientPath().string();
    const std::string resourcesArg = resources.string();
    const std::string writableArg = (dir.path() / "writable").string();
    const std::string logPath = (dir.path() / "client.log").string();
    std::vector<const char*> argv = {client.c_str(), "--realtime",  "--width", "16", "--height", "16",
                                     "--resources",  resourcesArg.c_str(), "--writable", writableArg.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, client.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // A failed check below must not leave the client running (or stopped).
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            kill(pid, SIGCONT);
            waitpid(pid, nullptr, 0);
        }
    } reaper{pid};

    // Once the script ran (its hook is defined, the client handles the stop), stop it.
    ASSERT_TRUE(eventually([&] { return readFile(notes) == "ready\n"; })) << readFile(logPath);
    kill(pid, SIGTSTP);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << readFile(logPath);
    EXPECT_EQ(readFile(notes), "ready\ntrue\n");

    kill(pid, SIGCONT);
    EXPECT_TRUE(eventually([&] { return readFile(notes) == "ready\ntrue\nfalse\n"; })) << readFile(notes);
    kill(pid, SIGTERM);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    reaper.pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(logPath);
}

// A script that prints each touch and key it hears with the frames drawn
// so far, from a listener that hears them whatever the scene.
constexpr const char* kEventPrinter =
    "local director = ge.Director:getInstance()\n"
    "local function note(what) print('heard ' .. what .. ' after ' .. director:getTotalFrames()) end\n"
    "local touches = ge.EventListenerTouchOneByOne:create()\n"
    "for kind, phase in pairs({[40] = 'began', [41] = 'moved', [42] = 'ended', [43] = 'cancelled'}) do\n"
    "  touches:registerScriptHandler(function(touch)\n"
    "    local at = touch:getLocation()\n"
    "    note(phase .. ' ' .. at.x .. ',' .. at.y .. ' #' .. touch:getId())\n"
    "    return true\n"
    "  end, kind)\n"
    "end\n"
    "director:getEventDispatcher():addEventListenerWithFixedPriority(touches, 1)\n"
    "local keys = ge.EventListenerKeyboard:create()\n"
    "keys:registerScriptHandler(function(code) note('pressed ' .. code) end, 38)\n"
    "keys:registerScriptHandler(function(code) note('released ' .. code) end, 39)\n"
    "director:getEventDispatcher():addEventListenerWithFixedPriority(keys, 1)\n"
    "director:runWithScene(ge.Scene:create())\n";

TEST_F(ClientTest, ReplaysTouchesAndKeysBeforeTheirFrames) {
    dir.write("resources/src/main.lua", kEventPrinter);
    const std::string input = dir.write("input.txt",
                                        "# a comment, then a blank line\n"
                                        "\n"
                                        "3 touch began 10 20\n"
                                        "4 touch moved 100 200 \n"
                                        "5 touch began 300 400 5\n"
                                        "5 touch cancelled 300 400 5\r\n"
                                        "5 touch ended 100 200\n"
                                        "6 key pressed 7\n"
                                        "  7   key   released   7\n"
                                        "99 key pressed 8\n");
    RunResult run = runClient(folders() + " --frames 7 --input '" + input + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Screen points from the top left reach the scripts in GL points from
    // the bottom left (the screen is 1136 high), mapped to the design size
    // as a real touch is (within a point here); the second finger is a
    // touch of its own. Events come in file order, those of frame N one
    // frame after those of frame N - 1.
    struct Heard {
        std::string what;
        float x = 0, y = 0;
        int frame = 0;
    };
    const Heard expected[] = {{"began #0", 10, 1116, 0},     {"moved #0", 100, 936, 1},    {"began #1", 300, 736, 2},
                              {"cancelled #1", 300, 736, 2}, {"ended #0", 100, 936, 2},    {"pressed 7", 0, 0, 3},
                              {"released 7", 0, 0, 4}};
    std::vector<Heard> heard;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        Heard h;
        char what[32] = {};
        char id[8] = {};
        if (std::sscanf(line.c_str(), "heard %31s %f,%f %7s after %d", what, &h.x, &h.y, id, &h.frame) == 5) {
            h.what = std::string(what) + " " + id;
        } else if (std::sscanf(line.c_str(), "heard %31s %7s after %d", what, id, &h.frame) == 3) {
            h.what = std::string(what) + " " + id;
            h.x = h.y = 0;
        } else {
            continue;
        }
        heard.push_back(h);
    }
    ASSERT_EQ(heard.size(), std::size(expected)) << run.output;
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].what, expected[i].what) << i;
        EXPECT_NEAR(heard[i].x, expected[i].x, 1.0f) << i;
        EXPECT_NEAR(heard[i].y, expected[i].y, 1.0f) << i;
        EXPECT_EQ(heard[i].frame - heard[0].frame, expected[i].frame) << i;
    }
    // A line past the last frame is never delivered.
    EXPECT_EQ(run.output.find("pressed 8"), std::string::npos) << run.output;
}

// Lines for the frames before the first scene has entered (it enters during
// frame 2) wait for it: a node's listeners hear them, in file order, before
// frame 3, with the lines due then.
TEST_F(ClientTest, InputOfTheFirstFramesReachesTheSceneOnceItHasEntered) {
    dir.write("resources/src/main.lua",
              "local director = ge.Director:getInstance()\n"
              "local scene = ge.Scene:create()\n"
              "local layer = ge.Layer:create()\n"
              "scene:addChild(layer)\n"
              "local function note(what) print('heard ' .. what .. ' at ' .. director:getTotalFrames()) end\n"
              "local touches = ge.EventListenerTouchOneByOne:create()\n"
              "touches:registerScriptHandler(function() note('began') return true end, 40)\n"
              "touches:registerScriptHandler(function() note('ended') end, 42)\n"
              "director:getEventDispatcher():addEventListenerWithSceneGraphPriority(touches, layer)\n"
              "local keys = ge.EventListenerKeyboard:create()\n"
              "keys:registerScriptHandler(function(code) note('pressed ' .. code) end, 38)\n"
              "director:getEventDispatcher():addEventListenerWithSceneGraphPriority(keys, layer)\n"
              "director:runWithScene(scene)\n");
    const std::string input = dir.write("input.txt",
                                        "1 key pressed 7\n"
                                        "2 touch began 10 20\n"
                                        "3 touch ended 10 20\n"
                                        "4 key pressed 8\n");
    RunResult run = runClient(folders() + " --frames 5 --input '" + input + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> heard;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("heard ", 0) == 0) heard.push_back(line);
    }
    // Frames 1 to 3 together, frame 4 one frame later.
    ASSERT_EQ(heard.size(), 4u) << run.output;
    const std::string first = heard[0].substr(heard[0].rfind(' ') + 1);
    const std::string next = std::to_string(std::stoi(first) + 1);
    const std::vector<std::string> expected = {"heard pressed 7 at " + first, "heard began at " + first,
                                               "heard ended at " + first, "heard pressed 8 at " + next};
    EXPECT_EQ(heard, expected) << run.output;
}

// The client's lines about replayed lines that reached no listener, and
// the one about lines never delivered, in the order written.
std::vector<std::string> replayReports(const std::string& output) {
    std::vector<std::string> reports;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("reached no listener") != std::string::npos ||
            line.find("never delivered") != std::string::npos) {
            reports.push_back(line);
        }
    }
    return reports;
}

// The lines of the game's output that start with `prefix`.
std::vector<std::string> linesStarting(const std::string& output, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
}

// Where the channel SDK's log-in sheet marks its chosen mode: the centre
// of the accent-coloured bar (40 points wide) under the mode buttons, in
// screen points from the left; -1 when none shows.
float loginModeMarker(const fs::path& capture) {
    ge::AutoreleasePool pool;
    ge::Image image;
    if (!image.initWithImageFileFullPath(capture.string())) return -1;
    const int channels = image.hasAlpha() ? 4 : 3;
    const auto accent = [&](int x, int y) {
        const unsigned char* p = image.getData() + (y * image.getWidth() + x) * channels;
        return p[0] > 200 && p[1] > 90 && p[1] < 140 && p[2] < 60;
    };
    for (int y = 0; y < image.getHeight(); ++y) {
        int run = 0;
        for (int x = 0; x <= image.getWidth(); ++x) {
            if (x < image.getWidth() && accent(x, y)) {
                ++run;
                continue;
            }
            // The bar, not a title's stroke nor a wide orange button.
            if (run >= 30 && run <= 60) return static_cast<float>(x) - static_cast<float>(run) / 2.0f;
            run = 0;
        }
    }
    return -1;
}

// A game whose first screen is the SDK's: it opens the channel SDK's log-in
// sheet before any scene runs. The replayed taps reach the sheet as a
// player's would: the one of frame 1 (nothing was shown before it) once the
// sheet has been drawn, before frame 2, the one of frame 4 before frame 4;
// the sheet takes them, so the game's own listener hears none.
TEST_F(ClientTest, ReplayedTapsReachAnSdkSheetOpenedBeforeAnyScene) {
    // The plug-in aggregator's plug-in takes the game's log-in to the channel.
    writeChannelSdkSettings("<key>PluginAggregator</key><dict><key>Plugins</key><array>"
                            "<dict><key>name</key><string>Plugin</string></dict></array></dict>");
    dir.write("resources/src/main.lua",
              "local director = ge.Director:getInstance()\n"
              "local touches = ge.EventListenerTouchOneByOne:create()\n"
              "touches:registerScriptHandler(function() print('GAME heard a touch') return true end, 40)\n"
              "director:getEventDispatcher():addEventListenerWithFixedPriority(touches, 1)\n"
              "pmx.Sdk.init()\n"
              "pmx.Sdk.openLogin()\n");
    // The three mode buttons sit 100 points apart across the 300-point
    // panel, centred on the 400 x 600 screen.
    const std::string input = dir.write("input.txt",
                                        "1 touch began 190 215\n"
                                        "1 touch ended 190 215\n"
                                        "4 touch began 290 215\n"
                                        "4 touch ended 290 215\n");
    RunResult run = runClient(folders() + " --frames 4 --capture-every 1 --width 400 --height 600 --input '" +
                              input + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const float first = loginModeMarker(captures() / "frame-00001.png");
    ASSERT_GT(first, 0.0f) << run.output;
    EXPECT_NEAR(loginModeMarker(captures() / "frame-00002.png") - first, 100.0f, 2.0f) << run.output;
    EXPECT_NEAR(loginModeMarker(captures() / "frame-00003.png") - first, 100.0f, 2.0f) << run.output;
    EXPECT_NEAR(loginModeMarker(captures() / "frame-00004.png") - first, 200.0f, 2.0f) << run.output;
    EXPECT_EQ(run.output.find("GAME heard"), std::string::npos) << run.output;
    EXPECT_EQ(replayReports(run.output), std::vector<std::string>{}) << run.output;
}

// Each line that no listener took is logged once with its line and frame:
// a touch the scene's listener declines and its end, a key and a mouse
// move nothing listens to. What a listener took is not; the lines the run
// ended before are counted in one line.
TEST_F(ClientTest, EachReplayedLineThatReachedNoListenerIsLoggedWithItsFrame) {
    dir.write("resources/src/main.lua",
              "local director = ge.Director:getInstance()\n"
              "local scene = ge.Scene:create()\n"
              "local layer = ge.Layer:create()\n"
              "scene:addChild(layer)\n"
              "local touches = ge.EventListenerTouchOneByOne:create()\n"
              "touches:registerScriptHandler(function(touch)\n"
              "  print(string.format('TOUCH offered %.0f', touch:getLocation().x))\n"
              "  return touch:getLocation().x < 100\n"
              "end, 40)\n"
              "touches:registerScriptHandler(function() print('TOUCH ended') end, 42)\n"
              "director:getEventDispatcher():addEventListenerWithSceneGraphPriority(touches, layer)\n"
              "director:runWithScene(scene)\n");
    const std::string input = dir.write("input.txt",
                                        "3 touch began 50 50\n"
                                        "3 touch ended 50 50\n"
                                        "4 touch began 150 50\n"
                                        "4 touch ended 150 50\n"
                                        "5 key pressed 30\n"
                                        "# a comment counts as a line\n"
                                        "6 mouse move 10 10\n"
                                        "9 key pressed 30\n"
                                        "10 key released 30\n");
    RunResult run = runClient(folders() + " --frames 7 --width 200 --height 100 --input '" + input + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(linesStarting(run.output, "TOUCH "),
              (std::vector<std::string>{"TOUCH offered 50", "TOUCH ended", "TOUCH offered 150"}))
        << run.output;
    const std::string file = "ge-client: --input " + input + ": ";
    const std::vector<std::string> expected = {
        file + "line 3 (frame 4) reached no listener: \"4 touch began 150 50\"",
        file + "line 4 (frame 4) reached no listener: \"4 touch ended 150 50\"",
        file + "line 5 (frame 5) reached no listener: \"5 key pressed 30\"",
        file + "line 7 (frame 6) reached no listener: \"6 mouse move 10 10\"",
        file + "2 lines from line 8 (frame 9) never delivered: the run ended after frame 7",
    };
    EXPECT_EQ(replayReports(run.output), expected) << run.output;

    // A game that shows nothing gets nothing, and the run says so.
    dir.write("resources/src/main.lua", "-- nothing to show\n");
    run = runClient(folders() + " --frames 3 --width 16 --height 16 --input '" + input + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(replayReports(run.output),
              std::vector<std::string>{file + "8 lines from line 1 (frame 3) never delivered: nothing was shown (no "
                                              "scene entered and no SDK window was drawn)"})
        << run.output;
}

// A first scene shown through a transition: input is off until it has
// ended, for a window's touch as for a replayed one (the lines take the
// platform view's touch entry, the window's). The lines of frames 1 and 2,
// held until the transition showed, and those of frame 5 reach nothing and
// each says so; those after the transition reach the scene.
TEST_F(ClientTest, ReplayedLinesDuringAFirstTransitionGoWhereATouchGoesAndSaySoWhenNothingHeard) {
    dir.write("resources/src/main.lua",
              "local director = ge.Director:getInstance()\n"
              "local scene = ge.Scene:create()\n"
              "local layer = ge.Layer:create()\n"
              "scene:addChild(layer)\n"
              "local function note(what) print('HEARD ' .. what .. ' at ' .. director:getTotalFrames()) end\n"
              "local touches = ge.EventListenerTouchOneByOne:create()\n"
              "touches:registerScriptHandler(function() note('began') return true end, 40)\n"
              "touches:registerScriptHandler(function() note('ended') end, 42)\n"
              "director:getEventDispatcher():addEventListenerWithSceneGraphPriority(touches, layer)\n"
              "director:runWithScene(ge.TransitionFade:create(0.1, scene))\n");
    const std::string input = dir.write("input.txt",
                                        "1 touch began 10 20\n"
                                        "2 touch ended 10 20\n"
                                        "5 touch began 10 20\n"
                                        "5 touch ended 10 20\n"
                                        "16 touch began 10 20\n"
                                        "16 touch ended 10 20\n");
    RunResult run = runClient(folders() + " --frames 17 --width 200 --height 100 --input '" + input + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> heard = linesStarting(run.output, "HEARD ");
    ASSERT_EQ(heard.size(), 2u) << run.output;
    EXPECT_EQ(heard[0].rfind("HEARD began at ", 0), 0u) << run.output;
    EXPECT_EQ(heard[1].rfind("HEARD ended at ", 0), 0u) << run.output;
    const std::string file = "ge-client: --input " + input + ": ";
    const std::string off = " reached no listener (input is off while a scene transition runs): ";
    const std::vector<std::string> expected = {
        file + "line 1 (frame 1, held until frame 3, the first after something was shown)" + off +
            "\"1 touch began 10 20\"",
        file + "line 2 (frame 2, held until frame 3, the first after something was shown)" + off +
            "\"2 touch ended 10 20\"",
        file + "line 3 (frame 5)" + off + "\"5 touch began 10 20\"",
        file + "line 4 (frame 5)" + off + "\"5 touch ended 10 20\"",
    };
    EXPECT_EQ(replayReports(run.output), expected) << run.output;
}

// A multi-line edit box is left as on the phone: a touch outside it, or the
// back key, ends the editing; the back key that ends it reaches no listener.
TEST_F(ClientTest, ReplayedInputLeavesAnEditBoxByATouchOutsideOrTheBackKey) {
    const std::string input = dir.write("input.txt",
                                        "3 touch began 60 30\n"
                                        "3 touch ended 60 30\n"
                                        "4 touch began 150 80\n"  // outside the box
                                        "4 touch ended 150 80\n"
                                        "5 touch began 60 30\n"
                                        "5 touch ended 60 30\n"
                                        "6 key pressed 7\n"
                                        "6 key released 7\n"
                                        "7 key pressed 7\n"  // nothing edits: the game's back key
                                        "7 key released 7\n");
    const std::string game = std::string(GE_TEST_FIXTURES) + "/games/edit-box";
    RunResult run = runClient("--resources '" + game + "' --writable '" + (dir.path() / "writable").string() +
                              "' --width 200 --height 100 --frames 8 --input '" + input + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> heard;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("BOX ", 0) == 0 || line.rfind("KEY ", 0) == 0) heard.push_back(line);
    }
    const std::vector<std::string> expected = {"BOX began []", "BOX ended []", "BOX began []", "BOX ended []",
                                               "KEY pressed 7"};
    EXPECT_EQ(heard, expected) << run.output;
}

// What a captured frame shows inside a box given in screen pixels from the
// top left: per column, the sum of every channel of the column's pixels
// above what the box's own ground (10, 20, 30) gives, so text and caret
// alone count.
std::vector<long> shownByColumn(const fs::path& capture, int x0, int y0, int x1, int y1) {
    ge::AutoreleasePool pool;
    ge::Image image;
    std::vector<long> columns(static_cast<size_t>(x1 - x0), 0);
    if (!image.initWithImageFileFullPath(capture.string())) return columns;
    const int channels = image.hasAlpha() ? 4 : 3;
    for (int x = x0; x < x1 && x < image.getWidth(); ++x) {
        for (int y = y0; y < y1 && y < image.getHeight(); ++y) {
            const unsigned char* p = image.getData() + (y * image.getWidth() + x) * channels;
            columns[static_cast<size_t>(x - x0)] += p[0] + p[1] + p[2] - (10 + 20 + 30);
        }
    }
    return columns;
}

// The columns [from, to) of a box that show anything: the first and one
// past the last holding more than a faint fringe; -1 for none.
std::pair<int, int> shownColumns(const std::vector<long>& columns) {
    int first = -1, end = -1;
    for (size_t x = 0; x < columns.size(); ++x) {
        if (columns[x] < 300) continue;
        if (first < 0) first = static_cast<int>(x);
        end = static_cast<int>(x) + 1;
    }
    return {first, end};
}

long shownIn(const std::vector<long>& columns, int from, int to) {
    long sum = 0;
    for (int x = std::max(from, 0); x < to && x < static_cast<int>(columns.size()); ++x) sum += columns[static_cast<size_t>(x)];
    return sum;
}

// A name field filled by replayed keys: while the box is edited a key line
// types its key's character into it (no listener hears it), Return ends
// the editing and so does Escape; the box shows what is typed, and a caret
// after it, before Return. Once the editing ended, keys reach the game again.
TEST_F(ClientTest, ReplayedKeysFillAnEditedNameFieldAndReturnOrEscapeEndIt) {
    const std::string input = dir.write("input.txt",
                                        "3 touch began 50 25\n"
                                        "3 touch ended 50 25\n"
                                        "4 key pressed 93\n"  // A
                                        "4 key released 93\n"
                                        "5 key pressed 127\n"  // d
                                        "5 key released 127\n"
                                        "5 key pressed 124\n"  // a
                                        "5 key released 124\n"
                                        "6 key pressed 59\n"  // space
                                        "6 key pressed 83\n"  // 7
                                        "6 key pressed 60\n"  // !
                                        "8 key pressed 164\n"  // Return
                                        "8 key released 164\n"
                                        "9 touch began 50 25\n"
                                        "9 touch ended 50 25\n"
                                        "10 key pressed 76\n"  // 0
                                        "11 key pressed 6\n"  // Escape
                                        "11 key released 6\n"
                                        "12 key pressed 124\n");  // nothing edits: the game's key
    const std::string game = std::string(GE_TEST_FIXTURES) + "/games/name-box";
    RunResult run = runClient("--resources '" + game + "' --writable '" + (dir.path() / "writable").string() +
                              "' --capture-dir '" + captures().string() +
                              "' --capture-every 1 --width 200 --height 100 --frames 12 --input '" + input + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> heard = linesStarting(run.output, "BOX ");
    for (const std::string& key : linesStarting(run.output, "KEY ")) heard.push_back(key);
    const std::vector<std::string> expected = {
        "BOX began []",         "BOX changed [A]",         "BOX changed [Ad]",       "BOX changed [Ada]",
        "BOX changed [Ada ]",   "BOX changed [Ada 7]",     "BOX changed [Ada 7!]",   "BOX ended [Ada 7!]",
        "BOX return [Ada 7!]",  "BOX began [Ada 7!]",      "BOX changed [Ada 7!0]",  "BOX ended [Ada 7!0]",
        "BOX return [Ada 7!0]", "KEY pressed 124"};
    EXPECT_EQ(heard, expected) << run.output;
    // Every line reached the box or the game: none is reported.
    EXPECT_EQ(replayReports(run.output), std::vector<std::string>{}) << run.output;

    // The box covers x 10..130 and y 10..40 of the 200 x 100 frames; its
    // text starts 5 points in. A caret is a white bar 2 points wide and as
    // tall as the text (20 points): 2 x 20 x 3 x 255 above the ground.
    const long caret = 2 * 20 * 3 * 255;
    const std::vector<long> caretAlone = shownByColumn(captures() / "frame-00003.png", 10, 10, 130, 40);
    const std::vector<long> typing = shownByColumn(captures() / "frame-00007.png", 10, 10, 130, 40);
    const std::vector<long> ended = shownByColumn(captures() / "frame-00008.png", 10, 10, 130, 40);
    // An empty box being edited shows its caret at the start of the text.
    EXPECT_EQ(shownColumns(caretAlone), std::make_pair(5, 7)) << run.output;
    EXPECT_NEAR(shownIn(caretAlone, 0, 120), caret, caret / 10);
    // The text shows while it is typed as it shows once the editing ended,
    // with the caret after it.
    const auto [from, to] = shownColumns(ended);
    ASSERT_GE(from, 5);
    ASSERT_GT(to, from + 30);
    EXPECT_NEAR(shownIn(typing, 0, to), shownIn(ended, 0, to), shownIn(ended, 0, to) / 50);
    EXPECT_EQ(shownColumns(typing).first, from);
    EXPECT_NEAR(shownIn(typing, to, 120), caret, caret / 10);
    EXPECT_LE(shownColumns(typing).second, to + 8);
}

TEST_F(ClientTest, RefusesAnInputFileWithABadLineNamingTheLine) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"0 touch began 1 1\n", "line 1:"},
        {"x touch began 1 1\n", "line 1:"},
        {"1\n", "line 1:"},
        {"1 tap began 1 1\n", "line 1:"},
        {"1 touch pressed 1 1\n", "line 1:"},
        {"1 touch began 1\n", "line 1:"},
        {"1 touch began nan 1\n", "line 1:"},
        {"1 touch began 1 1e99\n", "line 1:"},
        {"1 touch began 1 1 -2\n", "line 1:"},
        {"1 touch began 1 1 2 junk\n", "line 1:"},
        {"1 key pressed\n", "line 1:"},
        {"1 key down 7\n", "line 1:"},
        {"1 key pressed 7 8\n", "line 1:"},
        {"1 key pressed 99999999999\n", "line 1:"},
        {"# fine\n\n1 key pressed 7\n1 key pressd 7\n", "line 4:"},
        {"3 key pressed 7\n2 key released 7\n", "line 2:"},
    };
    dir.write("resources/src/main.lua", "print('the script ran')\n");
    for (const Case& c : cases) {
        const std::string input = dir.write("input.txt", c.text);
        RunResult run = runClient(folders() + " --frames 1 --width 16 --height 16 --input '" + input + "'");
        EXPECT_EQ(run.exitCode, 2) << c.text << run.output;
        EXPECT_NE(run.output.find(std::string("--input ") + input + ": " + c.line), std::string::npos)
            << c.text << run.output;
        EXPECT_EQ(run.output.find("the script ran"), std::string::npos) << c.text << run.output;
    }
    RunResult missing = runClient(folders() + " --frames 1 --input '" + (dir.path() / "none.txt").string() + "'");
    EXPECT_EQ(missing.exitCode, 2) << missing.output;
    EXPECT_NE(missing.output.find("cannot read"), std::string::npos) << missing.output;
}

TEST_F(ClientTest, StatsReportTheMedianAndWorstFrameAndTheManifestUrlReachesScripts) {
    dir.write("resources/src/main.lua", "print('manifest: ' .. tostring(os.getenv('GE_UPDATE_MANIFEST')))\n");
    RunResult run = runClient(folders() + " --frames 5 --width 16 --height 16 --stats" +
                                  " --update-manifest 'http://127.0.0.1:1/project.manifest'",
                              "env -u GE_UPDATE_MANIFEST");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("manifest: http://127.0.0.1:1/project.manifest"), std::string::npos) << run.output;
    // The start-up (to the end of frame 2, the first drawn) on its own, then
    // frames 3 to 5.
    const size_t at = run.output.find("start-up ");
    ASSERT_NE(at, std::string::npos) << run.output;
    double startup = -1, median = -1, worst = -1;
    int frame = 0;
    ASSERT_EQ(std::sscanf(run.output.c_str() + at,
                          "start-up %lf ms (to the end of frame 2); ms per frame over 3 frames (from frame 3): "
                          "median %lf ms, worst %lf ms (frame %d)",
                          &startup, &median, &worst, &frame),
              4)
        << run.output;
    EXPECT_GT(startup, 0.0);
    EXPECT_GT(median, 0.0);
    EXPECT_GE(worst, median);
    EXPECT_GE(frame, 3);
    EXPECT_LE(frame, 5);

    // Without the option, and without stats, neither shows.
    RunResult plain = runClient(folders() + " --frames 1 --width 16 --height 16", "env -u GE_UPDATE_MANIFEST");
    EXPECT_NE(plain.output.find("manifest: nil"), std::string::npos) << plain.output;
    EXPECT_EQ(plain.output.find("ms per frame"), std::string::npos) << plain.output;
    EXPECT_EQ(plain.output.find("start-up"), std::string::npos) << plain.output;
}

// A label's atlas that only the font cache holds when the process ends (the
// label went, nothing purged the cache) stays the cache's: the leak check of
// a sanitizer build finds nothing lost at exit.
TEST_F(ClientTest, AnAtlasOnlyTheFontCacheHoldsAtExitIsNotLost) {
    fs::create_directories(dir.path() / "resources" / "src");
    fs::copy_file(fs::path(GE_SOURCE_DIR) / "demo" / "res" / "fonts" / "game.ttf",
                  dir.path() / "resources" / "game.ttf");
    std::ofstream(dir.path() / "resources" / "src" / "main.lua")
        << "local label = ge.Label:createWithTTF('Hi', 'game.ttf', 20)\n"
        << "label:enableOutline({r = 0, g = 0, b = 0, a = 255}, 2)\n"
        << "ge.Director:getInstance():runWithScene(ge.Scene:create())\n";
    RunResult run = runClient(folders() + " --frames 3 --width 16 --height 16");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[LUA ERROR]"), std::string::npos) << run.output;
}

}  // namespace

namespace {

// Mouse events with their button, GL location and wheel steps, and the
// touch the left button also is.
constexpr const char* kMousePrinter = R"(
local scene = ge.Scene:create()
local dispatcher = ge.Director:getInstance():getEventDispatcher()
local mouse = ge.EventListenerMouse:create()
local function report(kind)
    return function(event)
        local at = event:getLocation()
        print(string.format("MOUSE %s %d %.0f %.0f %g %g", kind, event:getMouseButton(), at.x, at.y,
                            event:getScrollX(), event:getScrollY()))
    end
end
mouse:registerScriptHandler(report("down"), ge.Handler.EVENT_MOUSE_DOWN)
mouse:registerScriptHandler(report("up"), ge.Handler.EVENT_MOUSE_UP)
mouse:registerScriptHandler(report("move"), ge.Handler.EVENT_MOUSE_MOVE)
mouse:registerScriptHandler(report("scroll"), ge.Handler.EVENT_MOUSE_SCROLL)
dispatcher:addEventListenerWithFixedPriority(mouse, 1)
local touches = ge.EventListenerTouchOneByOne:create()
touches:registerScriptHandler(function(touch)
    local at = touch:getLocation()
    print(string.format("TOUCH began %.0f %.0f", at.x, at.y))
    return true
end, ge.Handler.EVENT_TOUCH_BEGAN)
touches:registerScriptHandler(function(touch)
    local at = touch:getLocation()
    print(string.format("TOUCH ended %.0f %.0f", at.x, at.y))
end, ge.Handler.EVENT_TOUCH_ENDED)
dispatcher:addEventListenerWithFixedPriority(touches, 2)
ge.Director:getInstance():runWithScene(scene)
)";

}  // namespace

// The mouse replayed as the window's mouse: moves, buttons at a place (the
// left one also a touch), wheel steps where the cursor is.
TEST_F(ClientTest, ReplaysTheMouseAsTheWindowsMouse) {
    dir.write("resources/src/main.lua", kMousePrinter);
    const std::string input = dir.write("input.txt",
                                        "2 mouse move 10 20\n"
                                        "3 mouse down 0 30 40\n"
                                        "3 mouse move 50 60\n"
                                        "4 mouse up 0 50 60\n"
                                        "4 mouse down 1 70 80\n"
                                        "4 mouse up 1 70 80\n"
                                        "5 mouse scroll 0 -2\n");
    RunResult run = ge::test::runClientSeparately(folders() + " --frames 6 --width 200 --height 100 --input '" +
                                                  input + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    std::vector<std::string> heard;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("MOUSE ", 0) == 0 || line.rfind("TOUCH ", 0) == 0) heard.push_back(line);
    }
    // GL points from the bottom left of the 200 x 100 screen.
    const std::vector<std::string> expected = {
        "MOUSE move -1 10 80 0 0", "MOUSE move -1 30 60 0 0", "MOUSE down 0 30 60 0 0", "TOUCH began 30 60",
        "MOUSE move 0 50 40 0 0",  "MOUSE up 0 50 40 0 0",    "TOUCH ended 50 40",      "MOUSE move -1 70 20 0 0",
        "MOUSE down 1 70 20 0 0",  "MOUSE up 1 70 20 0 0",    "MOUSE scroll -1 70 20 0 -2",
    };
    EXPECT_EQ(heard, expected) << run.output;
}

// `ge-client DIR` runs the game in DIR; standard output carries the game's
// print and nothing else; a game without SDK settings hears nothing of them.
TEST_F(ClientTest, TheFolderArgumentRunsTheGameAndStdoutIsTheGamesOutputAlone) {
    dir.write("game/src/main.lua", "print('first line')\nprint('second', 2)\n");
    RunResult run = ge::test::runClientSeparately("'" + (dir.path() / "game").string() + "' --writable '" +
                                                  (dir.path() / "writable").string() + "' --frames 3 --width 16 --height 16");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "first line\nsecond\t2\n");
    EXPECT_NE(run.errors.find("3 frames run"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("no --capture-dir"), std::string::npos) << run.errors;
    for (const char* word : {"SDK", "sdk", "Info.plist"}) {
        EXPECT_EQ(run.errors.find(word), std::string::npos) << word << "\n" << run.errors;
    }

    RunResult two = ge::test::runClientSeparately("'" + (dir.path() / "game").string() + "' '" +
                                                  (dir.path() / "game").string() + "' --frames 1");
    EXPECT_EQ(two.exitCode, 2);
    EXPECT_NE(two.errors.find("one game folder at a time"), std::string::npos) << two.errors;
}

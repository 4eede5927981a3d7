#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>

#include "TestSupport.h"
#include "core/FileUtils.h"
#include "core/Ref.h"
#include "renderer/Image.h"

namespace {

namespace fs = std::filesystem;

// The client is built beside the tests: <build>/frameworks/runtime-src/app-linux.
fs::path clientPath() {
    fs::path self = fs::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "frameworks" / "runtime-src" / "app-linux" / "ge-client";
}

struct RunResult {
    int exitCode = -1;
    std::string output;
};

// Runs the client with the arguments (and environment assignments placed
// before it), collecting standard output and error.
RunResult runClient(const std::string& arguments, const std::string& environment = "") {
    RunResult result;
    const std::string command = environment + " '" + clientPath().string() + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    size_t count = 0;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), count);
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(clientPath())) << "ge-client is not built: " << clientPath(); }

    std::string folders() const {
        return "--resources '" + (dir.path() / "resources").string() + "' --writable '" +
               (dir.path() / "writable").string() + "' --capture-dir '" + captures().string() + "'";
    }
    fs::path captures() const { return dir.path() / "frames"; }

    ge::test::TempDir dir;
};

TEST_F(ClientTest, RunsSteppedFramesHeadlessAndWritesTheLastFrame) {
    // The demo game as resources.
    const std::string arguments = "--resources '" + (fs::path(GE_SOURCE_DIR) / "demo").string() + "' --writable '" +
                                  (dir.path() / "writable").string() + "' --capture-dir '" + captures().string() + "'";
    RunResult run = runClient(arguments + " --frames 7 --capture-every 3 --width 64 --height 48");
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
    // The demo's colour cycle starts at red and turns towards yellow: a few
    // updates in, the corners are red with a little green.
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

TEST_F(ClientTest, RejectsBadArguments) {
    for (const char* arguments : {"--frames 0", "--frames x", "--width", "--capture-every -1", "--bogus"}) {
        RunResult run = runClient(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments << "\n" << run.output;
    }
    RunResult help = runClient("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--capture-every"), std::string::npos);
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

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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

}  // namespace

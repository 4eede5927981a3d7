// The example game of docs/getting-started.md, run as its readers run it:
// headless until its round ends (three balls missed or caught), and again
// quitting with the back key through endToLua.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ClientRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

class GettingStartedGameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(ge::test::clientPath())) << ge::test::clientPath(); }

    ge::test::ClientRun play(const std::string& more) const {
        const fs::path game = fs::path(GE_SOURCE_DIR) / "docs" / "examples" / "catch";
        return ge::test::runClient("--resources '" + game.string() + "' --writable '" +
                                       (dir.path() / "writable").string() + "' " + more,
                                   "env -u GE_WRITABLE_PATH");
    }

    ge::test::TempDir dir;
};

TEST_F(GettingStartedGameTest, ARoundEndsAndItsBestScoreIsStored) {
    // A ball takes about four seconds to fall: three go by in 900 frames.
    ge::test::ClientRun run = play("--frames 900");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[LUA ERROR]"), std::string::npos) << run.output;
    const size_t over = run.output.find("catch: game over, score ");
    ASSERT_NE(over, std::string::npos) << run.output;
    int score = -1, best = -1;
    ASSERT_EQ(std::sscanf(run.output.c_str() + over, "catch: game over, score %d, best %d", &score, &best), 2);
    EXPECT_GE(score, 0);
    EXPECT_EQ(best, score);
    std::ifstream stored(dir.path() / "writable" / "user-defaults.xml");
    std::stringstream text;
    text << stored.rdbuf();
    EXPECT_NE(text.str().find("catch.best"), std::string::npos) << text.str();
}

TEST_F(GettingStartedGameTest, TheBackKeyQuitsThroughTheDirector) {
    const std::string input = dir.write("input.txt", "30 key pressed 7\n31 key released 7\n");
    ge::test::ClientRun run = play("--frames 600 --input '" + input + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[LUA ERROR]"), std::string::npos) << run.output;
    // The run ended with the Director, long before its 600 frames.
    int frames = 0;
    const size_t at = run.output.find(" frames run");
    ASSERT_NE(at, std::string::npos) << run.output;
    const size_t start = run.output.rfind("ge: ", at);
    ASSERT_EQ(std::sscanf(run.output.c_str() + start, "ge: %d frames run", &frames), 1) << run.output;
    EXPECT_LT(frames, 40) << run.output;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The guide shows the script the suite runs, whole.
TEST_F(GettingStartedGameTest, TheGuideShowsTheScriptItRuns) {
    const std::string script = readFile(fs::path(GE_SOURCE_DIR) / "docs" / "examples" / "catch" / "src" / "main.lua");
    ASSERT_FALSE(script.empty());
    EXPECT_NE(readFile(fs::path(GE_SOURCE_DIR) / "docs" / "getting-started.md").find("```lua\n" + script + "```"),
              std::string::npos);
}

}  // namespace

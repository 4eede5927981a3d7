// The demo game, run by the client as scripts/run runs it: the scripted
// play of demo/input.txt scores, keeps the best score for the next run,
// draws what it should where it should, and draws it the same every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "StoreText.h"
#include "../network/NetworkTestSupport.h"
#include "ClientRun.h"
#include "TestSupport.h"
#include "core/Ref.h"
#include "renderer/Image.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

// A frame of the capture folder, read with the engine's image reader.
class Frame {
public:
    explicit Frame(const fs::path& path) : _image(new ge::Image()) {
        _loaded = _image->initWithImageFileFullPath(path.string());
    }
    ~Frame() { _image->release(); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    bool loaded() const { return _loaded; }
    int width() const { return _image->getWidth(); }
    int height() const { return _image->getHeight(); }
    // (x, y) from the top left.
    Rgb at(int x, int y) const {
        const int channels = _image->hasAlpha() ? 4 : 3;
        const unsigned char* p = _image->getData() + (static_cast<size_t>(y) * width() + x) * channels;
        return {p[0], p[1], p[2]};
    }
    // Whether the box [x0, x1) x [y0, y1) holds a pixel whose channels are
    // each within `tolerance` of the colour.
    bool holds(int x0, int y0, int x1, int y1, Rgb colour, int tolerance) const {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (near(at(x, y), colour, tolerance)) return true;
            }
        }
        return false;
    }
    static bool near(Rgb a, Rgb b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }

private:
    ge::Image* _image;
    bool _loaded = false;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DemoGameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(ge::test::clientPath())) << ge::test::clientPath(); }

    // The demo with its scripted input for `frames` frames, writing every
    // `every`-th frame; no update manifest.
    ge::test::ClientRun play(const std::string& name, int frames, int every) const {
        const fs::path demo = fs::path(GE_SOURCE_DIR) / "demo";
        return ge::test::runClient("--resources '" + demo.string() + "' --writable '" + writable(name).string() +
                                       "' --capture-dir '" + captures(name).string() + "' --input '" +
                                       (demo / "input.txt").string() + "' --frames " + std::to_string(frames) +
                                       " --capture-every " + std::to_string(every),
                                   "env -u GE_UPDATE_MANIFEST");
    }
    fs::path writable(const std::string& name) const { return dir.path() / name / "writable"; }
    fs::path captures(const std::string& name) const { return dir.path() / name / "frames"; }

    static constexpr Rgb kTitleYellow{255, 220, 60};
    static constexpr Rgb kWhite{255, 255, 255};

    ge::test::TempDir dir;
    ge::AutoreleasePool pool;
};

TEST_F(DemoGameTest, TheScriptedPlayScoresAndTheNextRunReadsTheBestScore) {
    ge::test::ClientRun run = play("first", 300, 180);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[LUA ERROR]"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("demo: best score so far 0\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("demo: no update manifest given; the update check is skipped"), std::string::npos);
    // The sound button, tapped twice on the title screen.
    const size_t paused = run.output.find("demo: the music pauses\n");
    ASSERT_NE(paused, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("demo: the music plays\n", paused), std::string::npos) << run.output;
    // Five gems caught, two missed on the platforms; the back key ends it.
    EXPECT_NE(run.output.find("demo: score 50\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("demo: score 60"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("demo: game over, score 50, best 50\n"), std::string::npos) << run.output;
    const std::string store = ge::test::readStoreText((writable("first") / "user-defaults.xml").string());
    EXPECT_NE(store.find("<int key=\"demo.bestScore\">50</int>"), std::string::npos) << store;

    {
        // In the level, a few frames after the third catch.
        Frame frame(captures("first") / "frame-00180.png");
        ASSERT_TRUE(frame.loaded());
        ASSERT_EQ(frame.width(), 640);
        ASSERT_EQ(frame.height(), 1136);
        EXPECT_TRUE(Frame::near(frame.at(8, 696), {70, 80, 120}, 4));     // the left platform's bricks
        EXPECT_TRUE(Frame::near(frame.at(200, 1012), {70, 170, 60}, 4));  // the grass
        EXPECT_TRUE(Frame::near(frame.at(600, 1100), {110, 72, 40}, 4));  // the earth
        // The player, caught up with the third gem at x 416: both sides of its body.
        EXPECT_TRUE(Frame::near(frame.at(395, 969), {245, 140, 40}, 8));
        EXPECT_TRUE(Frame::near(frame.at(437, 969), {245, 140, 40}, 8));
        // Sparks over its head, and the score's white letters at the top left.
        EXPECT_TRUE(frame.holds(340, 820, 500, 906, kWhite, 20));
        EXPECT_TRUE(frame.holds(0, 0, 250, 80, kWhite, 8));
    }
    {
        // Back on the title screen.
        Frame frame(captures("first") / "frame-00300.png");
        ASSERT_TRUE(frame.loaded());
        EXPECT_TRUE(Frame::near(frame.at(5, 5), {90, 169, 249}, 4));
        EXPECT_TRUE(frame.holds(60, 260, 580, 380, kTitleYellow, 6));
    }

    // The next run starts with the best score of the first.
    ge::test::ClientRun again = ge::test::runClient(
        "--resources '" + (fs::path(GE_SOURCE_DIR) / "demo").string() + "' --writable '" +
            writable("first").string() + "' --capture-dir '" + captures("again").string() +
            "' --frames 2 --capture-every 1",
        "env -u GE_UPDATE_MANIFEST");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("demo: best score so far 50\n"), std::string::npos) << again.output;
    // Frame 1 follows the launch with a zero time step and draws nothing;
    // frame 2 is the title screen: the sky's top and the yellow title.
    Frame first(captures("again") / "frame-00001.png");
    ASSERT_TRUE(first.loaded());
    EXPECT_TRUE(Frame::near(first.at(5, 5), {0, 0, 0}, 0));
    Frame title(captures("again") / "frame-00002.png");
    ASSERT_TRUE(title.loaded());
    EXPECT_TRUE(Frame::near(title.at(5, 5), {90, 169, 249}, 4));
    EXPECT_TRUE(Frame::near(title.at(320, 1130), {70, 41, 121}, 4));
    EXPECT_TRUE(title.holds(60, 260, 580, 380, kTitleYellow, 6));
}

TEST_F(DemoGameTest, TheSameRunTwiceGivesTheSameFrames) {
    for (const char* name : {"one", "two"}) {
        ge::test::ClientRun run = play(name, 300, 60);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    for (int frame = 60; frame <= 300; frame += 60) {
        char file[32];
        std::snprintf(file, sizeof file, "frame-%05d.png", frame);
        const std::string one = readFile(captures("one") / file);
        ASSERT_FALSE(one.empty()) << file;
        EXPECT_TRUE(one == readFile(captures("two") / file)) << file;
    }
}

// With three-digit scores the top line's score, time and best stay apart:
// the demo with 110 points a catch, in the level after the third catch.
TEST_F(DemoGameTest, ThreeDigitScoresKeepTheTopLineApart) {
    const fs::path game = dir.path() / "demo";
    fs::copy(fs::path(GE_SOURCE_DIR) / "demo", game, fs::copy_options::recursive);
    std::string script = readFile(game / "src" / "game.lua");
    const size_t points = script.find("local CATCH_POINTS = 10\n");
    ASSERT_NE(points, std::string::npos);
    script.replace(points, std::string("local CATCH_POINTS = 10").size(), "local CATCH_POINTS = 110");
    std::ofstream(game / "src" / "game.lua") << script;
    ge::test::ClientRun run = ge::test::runClient(
        "--resources '" + game.string() + "' --writable '" + writable("wide").string() + "' --capture-dir '" +
            captures("wide").string() + "' --input '" + (game / "input.txt").string() +
            "' --frames 180 --capture-every 180",
        "env -u GE_UPDATE_MANIFEST");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_NE(run.output.find("demo: score 330\n"), std::string::npos) << run.output;

    // The columns of the top band holding each label's fill colour.
    Frame frame(captures("wide") / "frame-00180.png");
    ASSERT_TRUE(frame.loaded());
    struct Span {
        Rgb colour;
        int first = 1 << 20, last = -1;
    } score{kWhite}, time{{255, 230, 120}}, best{{180, 255, 180}};
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            for (Span* span : {&score, &time, &best}) {
                if (!Frame::near(frame.at(x, y), span->colour, 8)) continue;
                span->first = std::min(span->first, x);
                span->last = std::max(span->last, x);
            }
        }
    }
    for (const Span* span : {&score, &time, &best}) ASSERT_GE(span->last, 0) << "a label of the top line is missing";
    EXPECT_GE(score.first, 10);
    EXPECT_LT(score.last + 10, time.first) << "the score runs into the time";
    EXPECT_LT(time.last + 10, best.first) << "the time runs into the best score";
    EXPECT_LE(best.last, frame.width() - 10);
}

// The update check asks the manifest given on the command line, served by a
// local peer: a newer version, the same one, and no manifest at all. The
// URL never reaches the log.
TEST_F(DemoGameTest, TheUpdateCheckReadsTheManifestGivenOnTheCommandLine) {
    dir.write("peer/newer.manifest", R"({"packageUrl": "http://127.0.0.1/", "version": "1.1.0", "assets": {}})");
    dir.write("peer/same.manifest", R"({"packageUrl": "http://127.0.0.1/", "version": "1.0.0", "assets": {}})");
    ge::test::PeerProcess peer({"http", (dir.path() / "peer").string()});
    ASSERT_GT(peer.port(), 0);
    const fs::path demo = fs::path(GE_SOURCE_DIR) / "demo";
    const std::pair<const char*, const char*> cases[] = {
        {"/newer.manifest", "demo: an update is available: version 1.1.0\n"},
        {"/same.manifest", "demo: the game is up to date (version 1.0.0)\n"},
        {"/none.manifest", "demo: the update check failed (event 1)\n"},
    };
    int run = 0;
    for (const auto& [path, expected] : cases) {
        const std::string name = "update" + std::to_string(++run);
        ge::test::ClientRun client = ge::test::runClient(
            "--resources '" + demo.string() + "' --writable '" + writable(name).string() + "' --frames 120 " +
            "--update-manifest '" + peer.url(path) + "'");
        ASSERT_EQ(client.exitCode, 0) << client.output;
        EXPECT_NE(client.output.find(expected), std::string::npos) << path << "\n" << client.output;
        EXPECT_EQ(client.output.find(path), std::string::npos) << client.output;
        EXPECT_EQ(client.output.find("[LUA ERROR]"), std::string::npos) << client.output;
    }
}

}  // namespace

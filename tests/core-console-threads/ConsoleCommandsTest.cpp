// The built-in commands, driven by a real TCP client; main-thread work runs
// when the test updates the Director's scheduler.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ConsoleFixture.h"
#include "EngineTest.h"
#include "core/MatrixLegacy.h"
#include "core/Version.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace consoletest {
namespace {

using Phase = ge::test::FakeGLView::Phase;

// Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
// string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ConsoleCommandsTest : public ConsoleTest {
protected:
    void SetUp() override {
        // The base fixture comes first because it supplies the port. The opening prompt is read
        // here so that the first command's answer does not begin with it.
        ConsoleTest::SetUp();
        client = std::make_unique<Client>(port);
        ASSERT_EQ(client->readUntil("> "), "> ");
    }
    // Sends a line and returns the answer through the next prompt.
    std::string command(const std::string& line) {
        // Commands that queue main-thread work answer with the bare prompt here; any text they
        // have comes later, once the scheduler has run.
        client->send(line);
        return client->readUntil("> ");
    }
    // The answer of a main-thread task: its text and its own prompt.
    std::string mainThreadAnswer(const std::string& terminator) { return client->readUntil(terminator, pumper()); }

    std::unique_ptr<Client> client;
};

TEST_F(ConsoleCommandsTest, UploadWritesTheDecodedFileAndSaysSo) {
    // In Base64, AAEC is the values 0, 0, 4 and 2 of six bits each, which join to the bytes 00 01
    // 02. The length 3 below is needed because the expected text starts with a zero byte.
    EXPECT_EQ(command("upload f.bin AAEC\n"), "upload: f.bin written\n> ");
    EXPECT_EQ(readFile(temp.path() / "f.bin"), std::string("\x00\x01\x02", 3));

    // An existing file is replaced whole; "\r\n" ends the body too.
    EXPECT_EQ(command("upload f.bin aGVsbG8h\r\n"), "upload: f.bin written\n> ");
    EXPECT_EQ(readFile(temp.path() / "f.bin"), "hello!");
}

TEST_F(ConsoleCommandsTest, UploadRefusesNamesThatAreNotPlain) {
    // The message has 27 characters, and the length of 28 takes in the zero byte that ends the
    // literal, because the console sends that byte too.
    const std::string refused = std::string("upload: invalid file name!\n", 28) + "> ";
    // What remains of each line after the refusal is read as the next line.
    for (const char* line : {"upload a/b AAEC\n", "upload ../ge-console-escape AAEC\n", "upload a\\b AAEC\n",
                             "upload .hidden AAEC\n", "upload .. AAEC\n", "upload  AAEC\n"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(command(line), refused);
        // Each refused line brings two answers, and both must be read here or the next round would
        // start with the wrong one.
        EXPECT_EQ(client->readUntil("> "), unknownCommand() + "> ");
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    // Had "../" been followed, the file would lie beside the temporary folder, where the check
    // above cannot see it.
    EXPECT_FALSE(std::filesystem::exists(temp.path().parent_path() / "ge-console-escape"));
}

TEST_F(ConsoleCommandsTest, UploadOfABrokenBodyLeavesNoFile) {
    // Not whole groups of four characters.
    EXPECT_EQ(command("upload g.bin AAE\n"), "upload: g.bin failed\n> ");
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "g.bin"));
    // "upload" not followed by a space.
    EXPECT_EQ(command("uploadx\n"), std::string("upload: invalid args! Type 'help' for options\n", 47) + "> ");
    EXPECT_EQ(client->readUntil("> "), unknownCommand() + "> ");  // the "\n" that was left
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST_F(ConsoleCommandsTest, TapDeliversBeginAndEndWithOneId) {
    EXPECT_EQ(command("touch tap 10 20\n"), "> ");
    EXPECT_TRUE(view->received.empty());  // queued for the main thread
    pump();
    ASSERT_EQ(view->received.size(), 2u);
    EXPECT_EQ(view->received[0].phase, Phase::BEGAN);
    EXPECT_EQ(view->received[1].phase, Phase::ENDED);
    EXPECT_EQ(view->received[0].id, view->received[1].id);
    for (const auto& record : view->received) {
        EXPECT_FLOAT_EQ(record.x, 10);
        EXPECT_FLOAT_EQ(record.y, 20);
    }
}

TEST_F(ConsoleCommandsTest, SwipeMovesOneUnitPerStepAlongTheLongerAxis) {
    // The longer side is 10 units, which gives a begin, nine moves and an end, 11 records in all.
    // The end carries the exact target and takes the place of a tenth move.
    EXPECT_EQ(command("touch swipe 0 0 10 2\n"), "> ");
    pump();
    const auto& records = view->received;
    ASSERT_EQ(records.size(), 11u);
    EXPECT_EQ(records.front().phase, Phase::BEGAN);
    EXPECT_FLOAT_EQ(records.front().x, 0);
    EXPECT_FLOAT_EQ(records.front().y, 0);
    float y = 0;
    for (int i = 1; i <= 9; ++i) {
        // Each step divides the full 2 by the steps still left, so y grows unevenly: 0.2 after the
        // first move, 0.2 + 2/9 = 0.4222 after the second. Rounding errors add up over the moves,
        // hence the fixed tolerance for y.
        y += 2.0f / static_cast<float>(11 - i);  // 2/10, 2/9, ... 2/2
        EXPECT_EQ(records[i].phase, Phase::MOVED);
        EXPECT_FLOAT_EQ(records[i].x, static_cast<float>(i));
        EXPECT_NEAR(records[i].y, y, 1e-5);
        EXPECT_EQ(records[i].id, records[0].id);
    }
    EXPECT_EQ(records.back().phase, Phase::ENDED);
    EXPECT_FLOAT_EQ(records.back().x, 10);
    EXPECT_FLOAT_EQ(records.back().y, 2);
}

TEST_F(ConsoleCommandsTest, SwipeShortOrHugeStaysBounded) {
    // Both sides are one unit long, so the single step is the end itself and no move is sent.
    EXPECT_EQ(command("touch swipe 5 5 6 4\n"), "> ");
    pump();
    ASSERT_EQ(view->received.size(), 2u);  // only a begin and an end
    view->received.clear();

    EXPECT_EQ(command("touch swipe 0 0 0 -1e30\n"), "> ");
    pump();
    // One unit per step would mean 1e30 moves. The count may not pass 1000 moves plus the begin
    // and the end, so the steps have to grow longer instead.
    ASSERT_LE(view->received.size(), 1002u);
    ASSERT_GE(view->received.size(), 2u);
    EXPECT_EQ(view->received.back().phase, Phase::ENDED);
    EXPECT_FLOAT_EQ(view->received.back().y, -1e30f);
    EXPECT_LT(view->received[view->received.size() - 2].y, -9e29f);  // the moves go the whole way
}

TEST_F(ConsoleCommandsTest, TouchRejectsBadArguments) {
    const std::string invalid = "touch: invalid arguments.\n> ";
    // Besides a wrong count and plain words, "2z" is refused: a number has to use up its whole
    // argument.
    for (const char* line : {"touch tap 10\n", "touch tap 10 x\n", "touch tap 10 20 30\n", "touch tap 1 2z\n",
                             "touch swipe 1 2 3\n", "touch swipe 1 2 3 four\n"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(command(line), invalid);
    }
    // An unknown directive gets no message, just the prompt. The pump at the end shows that none
    // of these lines queued a touch.
    EXPECT_EQ(command("touch poke 1 2\n"), "> ");
    EXPECT_EQ(command("touch -h\n"),
              "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n"
              "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n> ");
    pump();
    EXPECT_TRUE(view->received.empty());
}

TEST_F(ConsoleCommandsTest, FpsAndProjectionChangeOnTheMainThreadAndReport) {
    EXPECT_EQ(command("fps on\n"), "> ");
    pump();
    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_EQ(command("fps ON\n"), "> ");  // not "on": a query
    // The answer is made on the main thread, so the scheduler has to be pumped while the client
    // reads. It brings a prompt of its own after the one already read.
    EXPECT_EQ(mainThreadAnswer("FPS is: on\n> "), "FPS is: on\n> ");
    EXPECT_TRUE(director->isDisplayStats());
    director->setDisplayStats(false);

    EXPECT_EQ(command("projection 4d\n"), "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n> ");
    EXPECT_EQ(command("projection 2d\n"), "> ");
    pump();
    EXPECT_EQ(director->getProjection(), ge::Director::PROJECTION_2D);
    // Set directly, since the command accepts only 2d and 3d; the query must still be able to name
    // this projection.
    director->setProjection(ge::Director::PROJECTION_CUSTOM);
    EXPECT_EQ(command("projection\n"), "> ");
    EXPECT_EQ(mainThreadAnswer("custom\n> "), "Current projection: custom\n> ");
}

TEST_F(ConsoleCommandsTest, ResolutionSetsTheDesignSizeAndReports) {
    EXPECT_EQ(command("resolution 1024 768\n"), "> ");
    pump();
    EXPECT_EQ(view->getDesignResolutionSize().width, 1024);
    EXPECT_EQ(view->getDesignResolutionSize().height, 768);
    EXPECT_EQ(view->getResolutionPolicy(), ge::ResolutionPolicy::STRETCH);

    EXPECT_EQ(command("resolution\n"), "> ");
    // The first read pumps the scheduler until the text begins to arrive, and the second takes the
    // rest through the prompt without pumping.
    std::string report = mainThreadAnswer("size: ");
    report += client->readUntil("> ");
    EXPECT_NE(report.find("\t1024 x 768 (design resolution)\nResolution Policy: 0\n"), std::string::npos) << report;
}

TEST_F(ConsoleCommandsTest, ArgumentErrorsOfTextureAndFileUtils) {
    // These messages do not end in a line break, so the prompt follows on the same line.
    EXPECT_EQ(command("texture bogus\n"), "Unsupported argument: 'bogus'. Supported arguments: 'flush' or nothing> ");
    EXPECT_EQ(command("fileutils bogus\n"),
              "Unsupported argument: 'bogus'. Supported arguments: 'flush' or nothing> ");
    EXPECT_EQ(command("director nonsense\n"), "> ");
    std::string help = command("director -h\n");
    // Pins the help text by its length, 329 characters plus two for the prompt, so changing the
    // text means changing this number.
    EXPECT_EQ(help.size(), 329u + 2u);
    EXPECT_EQ(help.rfind("available director directives:\n", 0), 0u);
}

TEST_F(ConsoleCommandsTest, FileUtilsAndSceneGraphAnswerFromTheMainThread) {
    EXPECT_EQ(command("fileutils\n"), "> ");
    std::string listing = mainThreadAnswer("\nFull Path Cache:\n> ");
    EXPECT_EQ(listing.rfind("\nSearch Paths:\n", 0), 0u) << listing;
    EXPECT_NE(listing.find("\nWriteble Path:\n" + temp.str() + "/\n"), std::string::npos) << listing;

    EXPECT_EQ(command("scenegraph\n"), "> ");
    EXPECT_EQ(mainThreadAnswer("> "), "\nTotal Nodes: 0\n> ");  // no running scene
}

TEST_F(ConsoleCommandsTest, DirectorPauseAndResume) {
    EXPECT_EQ(command("director pause\n"), "> ");
    pump();
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(command("director resume\n"), "> ");
    // A paused scheduler does not run: its queue is emptied by a direct update.
    pump();
    EXPECT_FALSE(director->isPaused());
}

TEST(EngineVersion, IsTheFixedText) { EXPECT_STREQ(ge::geVersion(), "ge 3.3"); }

using MatrixLegacyTest = ge::test::EngineTest;

TEST_F(MatrixLegacyTest, CallsWorkOnTheModelViewStackOnly) {
    using ge::Director;
    using ge::Mat4;
    // The projection stack gets a matrix other than the identity, so a legacy call that reached it
    // by mistake would show in the comparison at the end.
    Mat4 projection;
    Mat4::createTranslation(1, 2, 3, &projection);
    director->loadMatrix(Director::MATRIX_STACK_PROJECTION, projection);
    const Mat4 before = director->getMatrix(Director::MATRIX_STACK_MODELVIEW);

    kmGLPushMatrix();
    kmGLTranslatef(10, 0, 0);
    // m[12] holds the x translation in the column-major layout of OpenAL, so moving by 10 along x
    // shows up there.
    EXPECT_FLOAT_EQ(director->getMatrix(Director::MATRIX_STACK_MODELVIEW).m[12], before.m[12] + 10);
    kmGLPopMatrix();
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_MODELVIEW), before);

    Mat4 scaled;
    Mat4::createScale(2, 2, 2, &scaled);
    kmGLLoadMatrix(&scaled);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_MODELVIEW), scaled);
    // Loading replaces the top matrix and does not multiply into it: after the scale by 2, loading
    // the identity leaves exactly the identity.
    kmGLLoadMatrix(&Mat4::IDENTITY);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_PROJECTION), projection);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_TEXTURE), Mat4::IDENTITY);
}

}  // namespace
}  // namespace consoletest

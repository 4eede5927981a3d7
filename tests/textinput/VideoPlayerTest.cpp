// The video player over a real clip decoded by the platform's movie player:
// frames on screen, events in order, commands without a source, the native
// frame, and sources that cannot be played.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../ui/UiFixture.h"
#include "VideoClip.h"
extern "C" {
#include <libavformat/version.h>
#include <libavutil/macros.h>
}

#include "core/SystemLibrary.h"
#include "platform-linux/MoviePlayer.h"
#include "scene/Sprite.h"
#include "ui/VideoPlayer.h"

namespace {

using ge::MoviePlayer;
using ge::experimental::ui::VideoPlayer;

using videotest::clipPath;

// Plays the test clip, and damaged copies of it, through the VideoPlayer widget and in two tests
// through MoviePlayer directly. The fixture fills the view with a 64 x 64 player and records its
// events as words in one string. Playback moves on with each stage frame, a sixtieth of a second,
// or by advance() when the movie player is used alone. Tests then compare the event string, the
// playing state and pixels read from the screen. Damaged files go to temporary directories, which
// are removed at teardown.
std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* name(VideoPlayer::EventType type) {
    switch (type) {
        case VideoPlayer::EventType::PLAYING: return "playing";
        case VideoPlayer::EventType::PAUSED: return "paused";
        case VideoPlayer::EventType::STOPPED: return "stopped";
        case VideoPlayer::EventType::COMPLETED: return "completed";
        case VideoPlayer::EventType::ERROR: return "error";
    }
    return "?";
}

// Allows 16 per channel, since decoding and colour conversion shift the values a little: 240, 10,
// 5 passes as red, while 238 in the first channel does not. Alpha is not compared.
bool near(const ge::test::RGBA& got, int r, int g, int b) {
    return std::abs(got[0] - r) <= 16 && std::abs(got[1] - g) <= 16 && std::abs(got[2] - b) <= 16;
}

// Gives the failure messages the actual colour, which near() alone would hide.
std::string describe(const ge::test::RGBA& p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

class VideoPlayerTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        player = VideoPlayer::create();
        ASSERT_NE(player, nullptr);
        player->setContentSize(ge::Size(64, 64));
        player->setPosition(ge::Vec2(32, 32));
        player->addEventListener([this](ge::Ref* sender, VideoPlayer::EventType type) {
            EXPECT_EQ(sender, player);
            events += std::string(name(type)) + ";";
        });
        scene->addChild(player);
        // Runs one frame so that the widget is in the scene and laid out before a test begins.
        stage->frame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) stage->frame();
    }
    // Writes the bytes to a file in a new directory and notes the path for removal at teardown.
    std::string tempFile(const std::string& leaf, const std::vector<char>& bytes) {
        // A writable array and not a pointer to a literal, because mkdtemp overwrites the X's in
        // place.
        char dir[] = "/tmp/ge-video-XXXXXX";
        const char* made = mkdtemp(dir);
        const std::string path = std::string(made ? made : "/tmp") + "/" + leaf;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when the path is returned.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        temps.push_back(path);
        return path;
    }
    void TearDown() override {
        // The base teardown comes first, so the files are removed after it has run.
        UiTest::TearDown();
        for (const std::string& path : temps) {
            std::remove(path.c_str());
            // The directory has to be empty for rmdir, so its file is deleted just before.
            rmdir(path.substr(0, path.find_last_of('/')).c_str());
        }
    }

    VideoPlayer* player = nullptr;
    std::vector<std::string> temps;
};

TEST_F(VideoPlayerTest, CommandsWithoutASourceDoNothing) {
    player->play();
    player->pause();
    player->resume();
    player->stop();
    player->seekTo(0.5f);
    player->setFullScreenEnabled(true);
    frames(2);
    EXPECT_EQ(events, "");
    EXPECT_FALSE(player->isPlaying());
    // The request for full screen made without a source is not remembered.
    EXPECT_FALSE(player->isFullScreenEnabled());
    EXPECT_EQ(player->getVideoView()->getMoviePlayer(), nullptr);
}

TEST_F(VideoPlayerTest, PlaysTheClipOnScreenToTheEnd) {
    // A missing clip reads as an empty vector, so the test stops here with the path and not later
    // with a puzzling colour.
    ASSERT_FALSE(readFile(clipPath()).empty()) << clipPath();
    player->setFileName(clipPath());
    player->play();
    // play() reports the event itself, before a frame has run.
    EXPECT_EQ(events, "playing;");
    EXPECT_TRUE(player->isPlaying());
    stage->frame();
    EXPECT_TRUE(near(stage->pixel(32, 32), 255, 0, 0)) << describe(stage->pixel(32, 32));
    frames(36);  // 0.6 s: the blue half
    EXPECT_TRUE(near(stage->pixel(32, 32), 0, 0, 255)) << describe(stage->pixel(32, 32));
    EXPECT_TRUE(near(stage->pixel(1, 62), 0, 0, 255));  // filled to the widget's corners
    // With the 37 frames already run this makes 67, about 1.12 seconds, so the clip has ended.
    frames(30);
    EXPECT_EQ(events, "playing;completed;stopped;");
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoPlayerTest, PauseResumeStopAndSeek) {
    player->setFileName(clipPath());
    player->play();
    frames(3);
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    // A full second's worth of frames, enough to finish the clip if it were still running.
    frames(60);  // paused: no progress, no completion
    player->resume();
    player->stop();
    player->resume();  // stopped, not paused: nothing
    frames(3);
    EXPECT_EQ(events, "playing;paused;playing;stopped;");
    EXPECT_FALSE(player->isPlaying());

    // Seeking also works on a stopped player. The next frame displays the picture at the new time,
    // first in the blue half and then back in the red one.
    player->seekTo(0.75f);
    stage->frame();
    EXPECT_TRUE(near(stage->pixel(32, 32), 0, 0, 255));
    player->seekTo(0.1f);
    stage->frame();
    EXPECT_TRUE(near(stage->pixel(32, 32), 255, 0, 0));
}

TEST_F(VideoPlayerTest, LeavingTheScenePausesAndEnteringResumes) {
    player->setFileName(clipPath());
    player->play();
    // The scene may hold the last reference, so the player is kept alive across the removal and
    // released once the scene holds it again.
    player->retain();
    player->removeFromParent();
    scene->addChild(player);
    player->release();
    // Leaving the scene while playing gives "paused", and entering it again resumes without a call
    // to resume().
    EXPECT_EQ(events, "playing;paused;playing;");
}

TEST_F(VideoPlayerTest, SourcesThatCannotBePlayedGiveAnError) {
    const std::vector<char> clip = readFile(clipPath());
    ASSERT_GT(clip.size(), 100u);
    // As long as the real clip but filled with one repeated byte, so the content and not the size
    // makes it unplayable.
    std::vector<char> garbage(clip.size(), '\x5a');
    std::vector<char> cut(clip.begin(), clip.begin() + static_cast<long>(clip.size() / 2));
    const std::string sources[] = {
        "/no/such/clip.mp4",
        tempFile("garbage.mp4", garbage),
        tempFile("empty.mp4", {}),
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        events.clear();
        player->setFileName(source);
        player->play();
        frames(3);
        // One error per attempt, even though three frames follow.
        EXPECT_EQ(events, "error;");
        EXPECT_FALSE(player->isPlaying());
    }
    // Cut in half: whatever the decoder makes of it, playback ends.
    events.clear();
    player->setFileName(tempFile("cut.mp4", cut));
    player->play();
    // One and a half seconds, longer than the whole clip.
    frames(90);
    // Where the cut falls decides what can be decoded, so an error or a completion is accepted.
    // What is fixed is that playback is over.
    EXPECT_TRUE(events == "error;" || events.find("completed;") != std::string::npos ||
                events.find("error;") != std::string::npos)
        << events;
    EXPECT_FALSE(player->isPlaying());
}

// FFmpeg is opened on the first video: without it the clip is unplayable,
// logged, and nothing else breaks. A fresh process: the libraries load once.
TEST(MoviePlayerLibraries, WithoutFFmpegAVideoIsUnplayable) {
    // This style starts the test program again for the child, so the child has no libraries loaded
    // yet, whatever ran before in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child marks libavformat as missing before it creates a movie player, then exits with 0
    // if the clip is unplayable and its duration is 0. The pattern also wants the load message
    // ahead of the word "unplayable"; (.|\n)* lets other lines stand between them.
    EXPECT_EXIT(
        {
            ge::systemlibrary::makeMissingForTesting("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR));
            MoviePlayer movie(clipPath(), MoviePlayer::SourceType::FILE);
            const bool unplayable = !movie.isPlayable() && movie.duration() == 0.0;
            std::fprintf(stderr, "%s\n", unplayable ? "unplayable" : "playable");
            std::exit(unplayable ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "video decoding is not available: cannot load libavformat(.|\n)*unplayable");
}

TEST_F(VideoPlayerTest, EveryTruncationAndMutationOfTheClipEndsQuietly) {
    const std::vector<char> clip = readFile(clipPath());
    ASSERT_GT(clip.size(), 100u);
    std::vector<std::vector<char>> variants;
    // Prefixes of 0, 37, 74 bytes and so on, so the empty file is among them.
    for (size_t length = 0; length < clip.size(); length += 37) {
        variants.emplace_back(clip.begin(), clip.begin() + static_cast<long>(length));
    }
    for (size_t at = 0; at < clip.size(); at += 29) {
        // Starts from a fresh copy each time, so a variant differs from the clip in a single byte.
        std::vector<char> mutated = clip;
        // XOR with a non-zero value changes the byte whatever it held.
        mutated[at] = static_cast<char>(mutated[at] ^ 0xA5);
        variants.push_back(std::move(mutated));
    }
    const std::string path = tempFile("variant.mp4", {});
    for (size_t i = 0; i < variants.size(); ++i) {
        // The variants share one path, and truncating drops what a longer predecessor left behind.
        // The stream closes at the end of the statement, before the movie player opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(variants[i].data(), static_cast<std::streamsize>(variants[i].size()));
        MoviePlayer movie(path, MoviePlayer::SourceType::FILE);
        int finished = 0;
        movie.setFinishCallback([&](MoviePlayer::FinishReason) { ++finished; });
        movie.play();
        // At most 40 steps of 0.05, which is 2 seconds or twice the clip's length. The bound keeps
        // the test finite if a variant does not finish.
        for (int step = 0; step < 40 && movie.playbackState() == MoviePlayer::PlaybackState::PLAYING; ++step) {
            movie.advance(0.05);
        }
        EXPECT_NE(movie.playbackState(), MoviePlayer::PlaybackState::PLAYING) << "variant " << i;
        // The callback must come exactly once, also for variants that cannot be played at all.
        EXPECT_EQ(finished, 1) << "variant " << i;
    }
}

TEST_F(VideoPlayerTest, TheNativeFrameFollowsTheWidgetOnScreen) {
    player->setContentSize(ge::Size(20, 10));
    player->setAnchorPoint(ge::Vec2::ZERO);
    player->setPosition(ge::Vec2(4, 8));
    stage->frame();
    const auto* view = player->getVideoView();
    // Top left of the view, y down: 64 - (8 + 10).
    EXPECT_EQ(view->left(), 4);
    EXPECT_EQ(view->top(), 46);
    EXPECT_EQ(view->width(), 20);
    EXPECT_EQ(view->height(), 10);
    player->setScale(2.0f);
    stage->frame();
    // The native frame takes the scaled size: 20 x 10 doubled.
    EXPECT_EQ(view->width(), 40);
    EXPECT_EQ(view->height(), 20);
}

TEST_F(VideoPlayerTest, SettingsMadeBeforeASourceApplyToIt) {
    // No movie player exists yet, so the widget has to keep this setting and pass it to the one it
    // makes later.
    player->setKeepAspectRatioEnabled(true);
    player->setURL("http://127.0.0.1:9/clip.mp4");
    // A URL and a file name can be read back through the same getter.
    EXPECT_EQ(player->getFileName(), "http://127.0.0.1:9/clip.mp4");
    player->setFileName(clipPath());
    ASSERT_NE(player->getVideoView()->getMoviePlayer(), nullptr);
    EXPECT_EQ(player->getVideoView()->getMoviePlayer()->scalingMode(), MoviePlayer::ScalingMode::ASPECT_FIT);
    player->setFullScreenEnabled(true);
    EXPECT_TRUE(player->isFullScreenEnabled());
    player->setVisible(false);
    // Hiding the widget reaches the movie view at once, without a frame in between.
    EXPECT_TRUE(player->getVideoView()->getMoviePlayer()->isViewHidden());
}

TEST_F(VideoPlayerTest, AListenerMayRemoveThePlayerWhenTheClipEnds) {
    player->setFileName(clipPath());
    player->addEventListener([this](ge::Ref*, VideoPlayer::EventType type) {
        events += std::string(name(type)) + ";";
        // The removal happens while the player is still reporting its completion, and nothing in
        // the callback uses the player afterwards.
        if (type == VideoPlayer::EventType::COMPLETED) player->removeFromParent();
    });
    player->play();
    frames(70);
    // The removal puts "paused" where "stopped" follows when a clip ends undisturbed.
    EXPECT_EQ(events, "playing;completed;paused;");  // leaving the scene paused it
}

TEST_F(VideoPlayerTest, ANewSourceFromAListenerReplacesThePlayingOne) {
    player->setFileName(clipPath());
    player->addEventListener([this](ge::Ref*, VideoPlayer::EventType type) {
        events += std::string(name(type)) + ";";
        // The size check bounds the restarts. One round of "playing;completed;" is 18 characters,
        // so 18 and 36 allow a new start and 54 does not.
        if (type == VideoPlayer::EventType::COMPLETED && events.size() < 40) {
            player->setFileName(clipPath());
            player->play();
        }
    });
    player->play();
    frames(70);
    // The first clip's "stopped" is missing because its source was replaced in the callback. The
    // second start comes about 60 frames in, so it is still playing after 70.
    EXPECT_EQ(events, "playing;completed;playing;");
    EXPECT_TRUE(player->isPlaying());
}

// A stream whose server takes the connection and never answers: setting it
// returns after a bounded wait, and playing it reports the error.
TEST_F(VideoPlayerTest, AStreamWhoseServerNeverAnswersEndsInAnError) {
    // Connections wait in the backlog: accepted by the system, never answered.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    // Closes the listening socket on each way out, including a failed ASSERT, which returns from
    // the test early. It is created after the check on the descriptor, so it holds a valid one.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{silent};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port was left at zero, so the system picks a free one, and getsockname below reads it
    // back for the URL.
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/clip.mp4";

    const auto started = std::chrono::steady_clock::now();
    player->setURL(url);
    const auto waited = std::chrono::steady_clock::now() - started;
    // setURL() waits for the stream to open before it returns, and this sets the upper limit for
    // that wait.
    EXPECT_LT(waited, std::chrono::seconds(20));
    // A movie player is created even when the stream fails to open; it is merely marked
    // unplayable.
    EXPECT_FALSE(player->getVideoView()->getMoviePlayer()->isPlayable());
    player->play();
    frames(2);
    // The failed opening is not reported by setURL(); the error arrives once playback is asked
    // for.
    EXPECT_EQ(events, "error;");
    EXPECT_FALSE(player->isPlaying());
}

}  // namespace

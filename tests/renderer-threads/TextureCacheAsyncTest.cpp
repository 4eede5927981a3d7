#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EngineTest.h"
#include "TestSupport.h"
#include "TextureTestSupport.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Scheduler.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace ge::test {
namespace {

// One answered request: the frame it came in, the texture (or null) and
// whether it ran on the main thread.
struct Answer {
    int frame;
    std::string file;
    Texture2D* texture;
    bool onMainThread;
};

class TextureCacheAsync : public GLTest {
protected:
    void TearDown() override {
        cache->release();
        cache = nullptr;
    }

    std::function<void(Texture2D*)> recorder(const std::string& file) {
        return [this, file](Texture2D* texture) {
            answers.push_back({frame, file, texture, std::this_thread::get_id() == mainThread});
        };
    }

    void request(const std::string& file) { cache->addImageAsync(file, recorder(file)); }

    void step() {
        ++frame;
        Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    }

    // Steps frames until `count` answers arrived or five seconds passed.
    void stepUntilAnswers(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (answers.size() < count && std::chrono::steady_clock::now() < deadline) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string fullPath(const std::string& name) const {
        return FileUtils::getInstance()->fullPathForFilename(name);
    }

    SpriteFixtureRoot root;
    TextureCache* cache = new TextureCache();
    std::vector<Answer> answers;
    int frame = 0;
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(TextureCacheAsync, ThreeRequestsAnswerInThreeSuccessiveFrames) {
    request("red2.png");
    request("green2.png");
    request("blue2.png");
    EXPECT_TRUE(answers.empty());
    cache->waitForQuit();  // the loader finishes what it holds before it stops

    for (int i = 0; i < 6; ++i) step();
    ASSERT_EQ(answers.size(), 3u);
    const char* files[] = {"red2.png", "green2.png", "blue2.png"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(answers[i].frame, answers[0].frame + i);
        EXPECT_EQ(answers[i].file, files[i]);
        EXPECT_TRUE(answers[i].onMainThread);
        ASSERT_NE(answers[i].texture, nullptr);
        EXPECT_EQ(cache->getTextureForKey(files[i]), answers[i].texture);
    }
    // Alive for the frame in which it was handed over: the cache's reference
    // plus one autoreleased.
    EXPECT_EQ(answers[2].texture->getReferenceCount(), 2u);

    // A request after the loader stopped starts it again.
    request("quadrants16.png");
    stepUntilAnswers(4);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_NE(answers[3].texture, nullptr);
}

TEST_F(TextureCacheAsync, CachedAndMissingFilesAnswerAtOnce) {
    Texture2D* cached = cache->addImage("red2.png");
    ASSERT_NE(cached, nullptr);
    request("red2.png");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].texture, cached);
    EXPECT_EQ(answers[0].frame, 0);

    LogCapture log;
    request("missing.png");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].texture, nullptr);
    EXPECT_TRUE(log.contains("addImageAsync,file missing.png not isExist"));

    // Empty callbacks are allowed on every path.
    cache->addImageAsync("red2.png", nullptr);
    cache->addImageAsync("missing.png", nullptr);
    cache->addImageAsync("green2.png", nullptr);
    cache->waitForQuit();
    step();
    step();
    EXPECT_NE(cache->getTextureForKey("green2.png"), nullptr);
}

TEST_F(TextureCacheAsync, ADecodeFailureAnswersNullAndTheLoaderGoesOn) {
    LogCapture log;
    request("broken.png");
    stepUntilAnswers(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].texture, nullptr);
    EXPECT_TRUE(answers[0].onMainThread);
    EXPECT_TRUE(log.contains("can not load: " + fullPath("broken.png")));
    EXPECT_EQ(cache->getTextureForKey("broken.png"), nullptr);

    request("green2.png");
    stepUntilAnswers(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(answers[1].texture, nullptr);
}

TEST_F(TextureCacheAsync, CancelAnswersNothingAndLaterRequestsAreServed) {
    // Decoded results waiting for the main thread are dropped.
    request("red2.png");
    request("green2.png");
    cache->waitForQuit();
    cache->cancelAllImageAsync();
    // Requests still queued or being decoded are dropped by the loader.
    request("blue2.png");
    request("quadrants16.png");
    request("grid4.png");
    cache->cancelAllImageAsync();
    cache->waitForQuit();
    for (int i = 0; i < 5; ++i) step();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(cache->getTextureForKey("red2.png"), nullptr);

    request("green2.png");
    stepUntilAnswers(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].file, "green2.png");
    EXPECT_NE(answers[0].texture, nullptr);
}

TEST_F(TextureCacheAsync, UnboundResultsAreCachedWithoutAnswer) {
    request("red2.png");
    request("green2.png");
    request("blue2.png");
    cache->waitForQuit();
    cache->unbindImageAsync("red2.png");
    for (int i = 0; i < 5 && !cache->getTextureForKey("red2.png"); ++i) step();
    EXPECT_TRUE(answers.empty());
    EXPECT_NE(cache->getTextureForKey("red2.png"), nullptr);

    step();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].file, "green2.png");

    request("grid4.png");
    cache->waitForQuit();
    cache->unbindAllImageAsync();
    for (int i = 0; i < 3; ++i) step();
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_NE(cache->getTextureForKey("blue2.png"), nullptr);
    EXPECT_NE(cache->getTextureForKey("grid4.png"), nullptr);
}

TEST_F(TextureCacheAsync, TwoRequestsForOneFileShareTheTexture) {
    request("red2.png");
    request("red2.png");
    cache->waitForQuit();
    for (int i = 0; i < 4; ++i) step();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(answers[0].texture, nullptr);
    EXPECT_EQ(answers[0].texture, answers[1].texture);
}

TEST_F(TextureCacheAsync, CallbacksMayRequestOrCancel) {
    // A callback that cancels everything, then one that asks for more: the
    // poll keeps its count straight and serves the new request.
    cache->addImageAsync("red2.png", [this](Texture2D*) {
        cache->cancelAllImageAsync();
        answers.push_back({frame, "red2.png", nullptr, true});
    });
    request("green2.png");
    stepUntilAnswers(1);
    ASSERT_EQ(answers.size(), 1u);

    cache->addImageAsync("blue2.png", [this](Texture2D* texture) {
        answers.push_back({frame, "blue2.png", texture, true});
        request("grid4.png");
    });
    stepUntilAnswers(3);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1].file, "blue2.png");
    EXPECT_EQ(answers[2].file, "grid4.png");
    EXPECT_NE(answers[2].texture, nullptr);
}

}  // namespace
}  // namespace ge::test
